#include "level/VehicleGroupManager.h"

#include "platform/log/Log.h"

namespace curb {

std::string VehicleGroupManager::Init(int level) {
  Log::Info("关卡 " + std::to_string(level) + ": 使用场景中摆放的车辆");
  return {};
}

void VehicleGroupManager::RestartInit(int level, const std::string& levelName) {
  Log::Info("关卡 " + std::to_string(level) + " 重新开始: " + (levelName.empty() ? "场景中摆放的车辆" : levelName));
}

}  // namespace curb
