/*
 * Fills a reward card widget with a drawn reward, keeps its highlight and dimming in step with its
 * toggle, and animates it. Init resets the card and wires the toggle's listener to
 * UpdateBackground, which then reacts to picks, reaching the sibling cards through the manager's
 * rewardPanels. Both animations are tweens targeted at the card's game object, so starting one can
 * find and end the other.
 */
#include "rewards/RewardPanel.h"

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/UiTweens.h"
#include "platform/ui/Widgets.h"
#include "presentation/LocalizationManager.h"
#include "rewards/ChooseRewardManager.h"

namespace curb {

void RewardPanel::Awake() {
  // The scene search covers the case where this card wakes before the manager is registered in the
  // play context.
  ChooseRewardManager* live = PlayContext::Of(world()).chooseRewardManager.get();
  chooseRewardManager = live ? live : world().FindObjectOfType<ChooseRewardManager>();
  // The refresh animation fades the whole card.
  group_ = gameObject().GetComponent<CanvasGroup>();
  if (!group_) group_ = gameObject().AddComponent<CanvasGroup>();
}

void RewardPanel::Init(const RewardInfo& info) {
  if (toggle && toggle->group()) toggle->group()->allowSwitchOff = true;
  transform().SetLocalScale(Vector3(1));
  UpdateRewardInfo(info);
  if (toggle) {
    // Listeners come off before the toggle is cleared: otherwise a card left selected from the
    // last draw could run UpdateBackground(false) and dim itself right after UpdateRewardInfo
    // cleared its mask.
    toggle->onValueChanged.RemoveAllListeners();
    toggle->SetIsOn(false);
    toggle->onValueChanged.AddListener([this, alive = gameObject().weak()](bool isOn) {
      if (World::Alive(alive)) UpdateBackground(isOn);
    });
  } else {
    Log::Error("奖励卡牌没有选择开关: " + gameObject().name);
  }
  PlayRefreshAnimation();
}

void RewardPanel::UpdateRewardInfo(const RewardInfo& info) {
  rewardInfo = info;
  if (titleText) titleText->SetText(Localize(RewardTypeKey(info.rewardType)));
  if (rewardInfoText) rewardInfoText->SetText(Localize(info.description));
  if (rewardIcon) rewardIcon->sprite = info.icon;
  if (rewardBG) rewardBG->sprite = GetBackgroundSprite(info.rewardLevel);
  if (mask) mask->SetActive(false);
  if (selectBG) selectBG->SetActive(false);
}

std::string RewardPanel::GetBackgroundSprite(RewardLevel level) const {
  if (!chooseRewardManager) return {};
  switch (level) {
    case RewardLevel::Base: return chooseRewardManager->baseBG;
    case RewardLevel::Higher: return chooseRewardManager->higherBG;
    case RewardLevel::TopLevel: return chooseRewardManager->topLevelBG;
  }
  return {};
}

void RewardPanel::UpdateBackground(bool isSelected) {
  if (!isSelected) {
    if (selectBG) selectBG->SetActive(false);
    if (mask) mask->SetActive(true);
    return;
  }
  Log::Info(gameObject().name + "选中");
  // Once a card is picked the player can change it but not take it back.
  if (toggle && toggle->group()) toggle->group()->allowSwitchOff = false;
  // On the first pick the other toggles are already off and report no change, so the picked card
  // has to dim its siblings itself.
  if (chooseRewardManager) {
    for (RewardPanel* other : chooseRewardManager->rewardPanels)
      if (other && other != this && other->mask) other->mask->SetActive(true);
  }
  if (selectBG) selectBG->SetActive(true);
  if (mask) mask->SetActive(false);
  PlaySelectBounceAnimation();
}

void RewardPanel::PlayRefreshAnimation() {
  TweenManager& tweens = world().tweens();
  tweens.Kill(&gameObject());
  transform().SetLocalScale(Vector3(kRefreshStartScale));
  group_->SetAlpha(0);
  tweens.Sequence()
      ->Append(tweens.Scale(transform(), kRefreshPeakScale, kRefreshGrowSeconds)->SetEase(Ease::OutQuad))
      ->Join(FadeGroup(tweens, *group_, 1, kRefreshGrowSeconds))
      ->Append(tweens.Scale(transform(), 1.0f, kRefreshSettleSeconds)->SetEase(Ease::OutBack))
      ->SetTarget(&gameObject())
      ->SetUpdate(true);
}

// The bounce drives scale alone. Killing the refresh without completing it would leave the card at
// whatever alpha the fade had reached; completing it lands on alpha 1 and scale 1 before the
// bounce starts.
void RewardPanel::PlaySelectBounceAnimation() {
  TweenManager& tweens = world().tweens();
  // A card picked while it still fades in finishes that first.
  tweens.Kill(&gameObject(), true);
  tweens.Sequence()
      ->Append(tweens.Scale(transform(), kBounceScale, kBounceSeconds))
      ->Append(tweens.Scale(transform(), 1.0f, kBounceSeconds))
      ->SetTarget(&gameObject())
      ->SetUpdate(true);
}

}  // namespace curb
