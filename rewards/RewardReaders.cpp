/*
 * Builds the reward manager and its card widgets from scene JSON and registers the button actions
 * that call the manager. Each reader adds its component first, then fills the component's fields
 * from the entry. The order of the card list must survive reading, because effects are attached to
 * cards by position.
 */
#include "rewards/RewardReaders.h"

#include <string>

#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneReferences.h"
#include "platform/ui/Widgets.h"
#include "rewards/ChooseRewardManager.h"
#include "rewards/RewardPanel.h"

namespace curb {

namespace {

// One card of the list: {"rewardType": 3, "rewardLevel": 0, "description": key, "icon": sprite}.
// A broken entry keeps its place, so the cards after it keep their effects.
RewardInfo ReadCard(const Json& entry, size_t position) {
  // `position` counts from zero, so the first card is logged as 0.
  RewardInfo card;
  if (!entry.is_object()) {
    Log::Error("奖励卡牌数据无效: 第" + std::to_string(position) + "张");
    // -1 lies outside both enums, so the card matches no tier a draw can give.
    card.rewardType = static_cast<RewardType>(-1);
    card.rewardLevel = static_cast<RewardLevel>(-1);
    return card;
  }
  // The -1 default makes a missing field fail the checks below; a default of 0 would pass it off
  // as a basic KingOfLuck card.
  const int type = ReadInt(entry, "rewardType", -1);
  const int level = ReadInt(entry, "rewardLevel", -1);
  if (!IsValidRewardType(type)) Log::Error("奖励卡牌类型无效: 第" + std::to_string(position) + "张");
  // A card of an unknown tier is never drawn.
  if (!IsValidRewardLevel(level)) Log::Error("奖励卡牌等级无效: 第" + std::to_string(position) + "张");
  // Stored even when invalid: the error is logged, but the card still takes its place in the list.
  card.rewardType = static_cast<RewardType>(type);
  card.rewardLevel = static_cast<RewardLevel>(level);
  card.description = ReadString(entry, "description", "");
  card.icon = ReadString(entry, "icon", "");
  return card;
}

void ReadCards(const Json& data, std::vector<RewardInfo>& cards) {
  auto list = data.find("allRewards");
  // A scene without the list is accepted silently; only a list of the wrong kind is an error.
  if (list == data.end()) return;
  if (!list->is_array()) {
    Log::Error("奖励卡牌列表应为数组");
    return;
  }
  // The size before the push is the new card's index: with three cards read, the next is position
  // 3, the first of the VisitorRefresh effects.
  for (const Json& entry : *list) cards.push_back(ReadCard(entry, cards.size()));
}

// Wraps a manager method as a named action. The manager is looked up on the target at each call,
// so a target without one logs an error and nothing runs.
void AddRewardAction(ComponentRegistry& registry, const std::string& name, void (ChooseRewardManager::*operation)()) {
  // Both captures are copies because the action outlives this call and its `name` reference.
  registry.AddAction(name, [name, operation](GameObject& target, const Json&) {
    ChooseRewardManager* rewards = target.GetComponent<ChooseRewardManager>();
    if (!rewards) {
      Log::Error("点击动作的目标上没有对应组件: " + name + " (" + target.name + ")");
      return;
    }
    (rewards->*operation)();
  });
}

}  // namespace

void RegisterRewardReaders(ComponentRegistry& registry) {
  registry.Add("ChooseRewardManager", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* rewards = object.AddComponent<ChooseRewardManager>();
    ReadCards(data, rewards->allRewards);
    ComponentListRef<RewardPanel>(context, data, "rewardPanels", &rewards->rewardPanels);
    // The current value doubles as the default, so a missing key leaves the field as it was.
    rewards->baseBG = ReadString(data, "baseBG", rewards->baseBG);
    rewards->higherBG = ReadString(data, "higherBG", rewards->higherBG);
    rewards->topLevelBG = ReadString(data, "topLevelBG", rewards->topLevelBG);
    ComponentRef<Button>(context, data, "nextLevelButton", &rewards->nextLevelButton);
  });
  registry.Add("RewardPanel", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* panel = object.AddComponent<RewardPanel>();
    ComponentRef<Text>(context, data, "titleText", &panel->titleText);
    ComponentRef<Image>(context, data, "rewardIcon", &panel->rewardIcon);
    ComponentRef<Text>(context, data, "rewardInfoText", &panel->rewardInfoText);
    ComponentRef<Image>(context, data, "rewardBG", &panel->rewardBG);
    ComponentRef<Toggle>(context, data, "toggle", &panel->toggle);
    ObjectRef(context, data, "mask", &panel->mask);
    ObjectRef(context, data, "selectBG", &panel->selectBG);
  });

  // The action names are plain strings, so renaming a method does not rename its action.
  AddRewardAction(registry, "ChooseRewardManager.OnConfirmSelection", &ChooseRewardManager::OnConfirmSelection);
  AddRewardAction(registry, "ChooseRewardManager.OnSelectAll", &ChooseRewardManager::OnSelectAll);
  AddRewardAction(registry, "ChooseRewardManager.RefreshRewardByVideo", &ChooseRewardManager::RefreshRewardByVideo);
}

}  // namespace curb
