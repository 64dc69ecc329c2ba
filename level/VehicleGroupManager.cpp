#include "level/VehicleGroupManager.h"

#include <algorithm>

#include "level/VehicleGroup.h"
#include "platform/log/Log.h"
#include "vehicles/CarController.h"

namespace curb {

std::string VehicleGroupManager::Init(int level) {
  Log::Info("关卡 " + std::to_string(level) + ": 使用场景中摆放的车辆");
  return {};
}

void VehicleGroupManager::RestartInit(int level, const std::string& levelName) {
  Log::Info("关卡 " + std::to_string(level) + " 重新开始: " + (levelName.empty() ? "场景中摆放的车辆" : levelName));
}

void VehicleGroupManager::LeaveVehicleGroup(CarController& car) {
  VehicleGroup* group = car.currentVehicleGroup;
  car.currentVehicleGroup = nullptr;
  if (!group) return;
  std::vector<CarController*>& list = group->VehiclesOf(car.carType);
  list.erase(std::remove(list.begin(), list.end(), &car), list.end());
}

}  // namespace curb
