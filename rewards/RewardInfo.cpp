/*
 * Turns the reward enums into log names and language-table keys, and range-checks raw integers
 * before they are trusted as enum values.
 */
#include "rewards/RewardInfo.h"

namespace curb {

const char* RewardTypeName(RewardType type) {
  switch (type) {
    case RewardType::KingOfLuck: return "运气王";
    case RewardType::Manipulator: return "操作手";
    case RewardType::EfficiencyIsKing: return "效率为王";
    case RewardType::VisitorRefresh: return "宾至如归";
    case RewardType::VehicleRefresh: return "专业车队";
    case RewardType::VIP: return "VIP";
    case RewardType::TopCourtesy: return "顶级礼遇";
    case RewardType::SuperReinforcement: return "超级增援";
    case RewardType::QueueCuttingMoment: return "插队时刻";
    case RewardType::GatherAClique: return "呼朋唤友";
  }
  // Reached by a value cast from outside the enum, such as the -1 the scene reader stores for a
  // broken card.
  return "?";
}

const char* RewardLevelName(RewardLevel level) {
  switch (level) {
    case RewardLevel::Base: return "基础";
    case RewardLevel::Higher: return "高级";
    case RewardLevel::TopLevel: return "顶级";
  }
  return "?";
}

// Built from the number, not the name: VIP, value 5, gives "RewardType/5".
std::string RewardTypeKey(RewardType type) { return "RewardType/" + std::to_string(static_cast<int>(type)); }

bool IsValidRewardType(int value) { return value >= 0 && value < kRewardTypeCount; }
bool IsValidRewardLevel(int value) { return value >= 0 && value <= static_cast<int>(RewardLevel::TopLevel); }

}  // namespace curb
