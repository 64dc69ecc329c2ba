#pragma once
// One reward card: what kind of reward it is, how strong, what it says and
// what it does. The card list is scene data; the effects are attached by
// position when the level scene starts (ChooseRewardManager).

#include <cstdint>
#include <functional>
#include <string>

namespace curb {

// Stored as integers in scene data; the values are fixed.
enum class RewardType : int32_t {
  KingOfLuck = 0,          // 运气王: better tiers in later draws
  Manipulator = 1,         // 操作手: a held prop is used for free now and then
  EfficiencyIsKing = 2,    // 效率为王: fewer vehicles in the next level
  VisitorRefresh = 3,      // 宾至如归: passenger-refresh props
  VehicleRefresh = 4,      // 专业车队: vehicle-refresh props
  VIP = 5,                 // VIP: VIP-slot props
  TopCourtesy = 6,         // 顶级礼遇: locked slots open
  SuperReinforcement = 7,  // 超级增援: free VIP lifts
  QueueCuttingMoment = 8,  // 插队时刻: arriving vehicles fill at once
  GatherAClique = 9,       // 呼朋唤友: arriving vehicles refresh the queue
};
inline constexpr int kRewardTypeCount = 10;

enum class RewardLevel : int32_t {
  Base = 0,      // 基础
  Higher = 1,    // 高级
  TopLevel = 2,  // 顶级
};

struct RewardInfo {
  RewardType rewardType = RewardType::KingOfLuck;
  RewardLevel rewardLevel = RewardLevel::Base;
  std::string description;  // language-table key of the card's text
  std::string icon;         // sprite name
  std::function<void()> effect;  // empty: the card cannot be applied
};

// The identifiers as the game's logs write them ("运气王", "顶级"); "?" when out of range.
const char* RewardTypeName(RewardType type);
const char* RewardLevelName(RewardLevel level);
// Language-table key of the type's name, the card title and the reward banner: "RewardType/<value>".
std::string RewardTypeKey(RewardType type);
bool IsValidRewardType(int value);
bool IsValidRewardLevel(int value);

}  // namespace curb
