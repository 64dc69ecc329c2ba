/*
 * Opens and closes the prompts of a level and settles what their buttons pay for. A revive runs in
 * a fixed order: check that it can be done, take the payment, then apply it and close the panel;
 * videos check again when they end, because the level may have changed. Most panels go through the
 * shared OpenOrClosePanel, while the VIP choice has its own animation and places a hold on the
 * run, which each way of closing it must release.
 */
#include "screens/TipsManager.h"

#include <string>
#include <utility>

#include "run/BusStopStotManager.h"
#include "run/GameManager.h"
#include "run/SpotParking.h"
#include "economy/Constant.h"
#include "economy/PlayerPrefsManager.h"
#include "level/VisitorSpawnManager.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/UiTweens.h"
#include "platform/ui/Widgets.h"
#include "presentation/AudioManager.h"
#include "presentation/LocalizationManager.h"
#include "presentation/PopupTextManager.h"
#include "presentation/Feedback.h"

namespace curb {

namespace {

// Logs when there is no profile, so callers only have to stop on null.
PlayerPrefsManager* Profile(const PlayContext* play) {
  PlayerPrefsManager* profile = play ? play->playerPrefsManager.get() : nullptr;
  if (!profile) Log::Error("没有玩家存档, 无法结算");
  return profile;
}

// A video's reward arrives later: the manager may be gone with its scene by then.
template <class F>
void AfterVideo(const PlayContext* play, GameObject& owner, F reward) {
  Constant* channel = play ? play->constant.get() : nullptr;
  if (!channel) {
    Log::Error("没有渠道服务, 无法播放激励视频");
    return;
  }
  // The rewards passed in capture the manager by raw pointer, so the alive check has to come
  // before the call.
  channel->openVideo([alive = owner.weak(), reward] {
    if (World::Alive(alive)) reward();
  });
}

}  // namespace

// Both lookups happen once and may find nothing, which is why later code tests these pointers
// before using them.
void TipsManager::Awake() {
  UIManager::Awake();
  busStopStotManager = world().FindObjectOfType<BusStopStotManager>();
  visitorSpawnManager = world().FindObjectOfType<VisitorSpawnManager>();
}

bool TipsManager::VipChoiceShowing() const { return vipPanel && vipPanel->activeSelf(); }

// Hides the choice at once, without the closing animation. Its tweens are killed first so they do
// not go on moving a hidden panel, and the hold is released here because no closing animation will
// do it. The result tells whether there was a choice to drop.
bool TipsManager::DropVipChoice() {
  if (!VipChoiceShowing()) return false;
  world().tweens().Kill(vipPanel);
  vipPanel->SetActive(false);
  if (LevelRun* game = Run()) game->Release(RunHold::VipChoice, vipPanel);
  return true;
}

void TipsManager::CloseUsePanel(PropKind which) {
  if (!IsPropKind(which)) return;
  GameObject* panel = usePanels[PropIndex(which)];
  // A panel that is already hidden is left alone, so no closing is reported for it.
  if (panel && panel->activeSelf()) OpenOrClosePanel(panel, false, HostState::PropUsePanel, true);
}

void TipsManager::OpenOrCloseRestart(bool b) {
  if (b && !HudActs()) return;
  OpenOrClosePanel(restartPanel, b, HostState::RestartPanel, true);
}

void TipsManager::OpenOrCloseUseProp(PropKind kind, bool b) {
  if (!IsPropKind(kind)) return;
  const size_t i = PropIndex(kind);
  if (b && giftButtons[i]) {
    const PlayerPrefsManager* profile = play_ ? play_->playerPrefsManager.get() : nullptr;
    const int guide = PropOf(kind).giftGuideLevel;
    // The gift shows only for a prop that has a guide level, and only until that guide is marked
    // done. GetPropReward applies the same test, so the button and the payout agree.
    giftButtons[i]->SetActive(profile && guide > 0 && !profile->guideLevel(guide));
  }
  OpenOrClosePanel(usePanels[i], b, HostState::PropUsePanel, true);
}

void TipsManager::OpenOrCloseSpotParkingRevive(bool b) {
  OpenOrClosePanel(spotParkingRevivePanel, b, HostState::SpotParkingRevivePanel, true);
  // The flag follows the request, not the animation, so it is already false while the panel is
  // still closing.
  spotParkingRevivePanelIsOpened = b;
}

void TipsManager::OpenOrCloseVisitorRevive(bool b) {
  OpenOrClosePanel(visitorRevivePanel, b, HostState::VisitorRefreshRevivePanel, true);
  visitorRevivePanelIsOpened = b;
}

void TipsManager::OpenOrCloseVipSpotParkingTipsPanel(bool b) {
  if (!vipPanel) {
    Log::Warning("VIP 选车面板未设置");
    return;
  }
  auto* group = vipPanel->GetComponent<CanvasGroup>();
  if (!group) group = vipPanel->AddComponent<CanvasGroup>();
  TweenManager& tweens = world().tweens();
  // An earlier animation must stop before a new one starts: a closing one left running would hide
  // the reopened panel and release its hold when it completes.
  tweens.Kill(vipPanel);
  if (b) {
    Feedback(world()).ReportState(HostState::RestartPanel);
    // The lot takes no normal tap until the panel has closed again.
    if (LevelRun* game = Run()) game->Hold(RunHold::VipChoice, vipPanel);
    vipPanel->SetActive(true);
    // Starts from nothing, so the tweens below have something to grow and fade in from.
    vipPanel->transform().SetLocalScale(Vector3(0));
    group->SetAlpha(0);
    tweens.Sequence()
        ->Append(tweens.Scale(vipPanel->transform(), 1.0f, kPanelSeconds)->SetEase(Ease::OutBack))
        ->Join(FadeGroup(tweens, *group, 1, kPanelSeconds))
        ->SetUpdate(true);
    return;
  }
  // The completion works on copies of the panel and context pointers, and does not capture the
  // manager.
  GameObject* panel = vipPanel;
  tweens.Sequence()
      ->Append(tweens.Scale(panel->transform(), 0.0f, kPanelSeconds)->SetEase(Ease::InBack))
      ->Join(FadeGroup(tweens, *group, 0, kPanelSeconds))
      ->SetUpdate(true)
      ->OnComplete([panel, play = play_] {
        panel->SetActive(false);
        // Ends the choice's hold only: a pausing panel or a level end that came in meanwhile still holds.
        if (LevelRun* game = play ? play->levelRun.get() : nullptr) game->Release(RunHold::VipChoice, panel);
      });
}

Routine TipsManager::OpenOrCloseWaittingUsePropRevive(bool b, std::function<void()> action) {
  OpenOrClosePanel(waittingUsePropRevivePanel, b, HostState::LastChancePanel, false);
  if (!b) co_return;
  // Zero is shown for a second too: counting from 3 shows 3, 2, 1, 0, and the action runs after
  // four seconds.
  for (int i = kCountdownFrom; i >= 0; --i) {
    if (waittingUsePropReviveCountDownText) waittingUsePropReviveCountDownText->SetText(LocalizeFormat("Tips/LastChanceCountdown", {std::to_string(i)}));
    co_await WaitForSeconds(1.0f);
  }
  if (action) action();
}

void TipsManager::StartLastChanceCountdown(std::function<void()> action) {
  // The action is moved into the coroutine's by-value parameter, so it lives as long as the
  // countdown does.
  StartCoroutine(OpenOrCloseWaittingUsePropRevive(true, std::move(action)));
}

void TipsManager::CloseLastChancePanels() {
  OpenOrClosePanel(waittingUsePropRevivePanel, false, HostState::None, false);
}

// ---------------------------------------------------------------- paying

bool TipsManager::PayMoney(int moneyNum) {
  PlayerPrefsManager* profile = Profile(play_);
  if (!profile) return false;
  // Subtracting a negative price would add coins: 100 - (-50) is 150.
  if (moneyNum < 0) {
    Log::Error("复活价格无效: " + std::to_string(moneyNum));
    return false;
  }
  // A price equal to the balance is accepted and leaves 0.
  if (profile->money() < moneyNum) {
    Feedback(world()).Popup(Localize("Popup/UnlockNoMoney"));
    return false;
  }
  profile->SetMoney(profile->money() - moneyNum);
  Feedback(world()).Sound(&AudioManager::coinClip);
  return true;
}

// No free revive left: the panel already shows its close and video buttons instead.
bool TipsManager::SpendRevive() {
  PlayerPrefsManager* profile = Profile(play_);
  // Taken only from a count of at least 1, so the stored number does not drop below zero here.
  if (!profile || profile->reviveNum() <= 0) return false;
  profile->SetReviveNum(profile->reviveNum() - 1);
  return true;
}

// ---------------------------------------------------------------- slot unlock

// Nothing is paid for a slot that is not there: the panel closes, and while
// the bus stop is still full the passenger refresh is the revive left.
bool TipsManager::CanUnlockSpotParking() {
  // More than a query: with no slot to unlock it shows a popup, closes this panel and may open the
  // other revive. Call it only when the player has really asked for the unlock.
  if (!busStopStotManager) {
    Log::Error("没有车位管理, 无法解锁车位");
    return false;
  }
  if (busStopStotManager->FindCanUnlockParking()) return true;
  Log::Warning("没有可以解锁的车位, 不收取费用");
  Feedback(world()).Popup(Localize("Popup/NoSlotToUnlock"));
  OpenOrCloseSpotParkingRevive(false);
  // The flag keeps the passenger panel from being opened a second time.
  if (!busStopStotManager->FindAvailableParking() && !visitorRevivePanelIsOpened) OpenOrCloseVisitorRevive(true);
  return false;
}

void TipsManager::FinishSpotParkingUnlock() {
  if (SpotParking* slot = busStopStotManager ? busStopStotManager->FindCanUnlockParking() : nullptr)
    slot->UnLockSpotParking();
  Feedback(world()).Popup(Localize("Popup/UnlockSuccess"));
  OpenOrCloseSpotParkingRevive(false);
}

void TipsManager::UnLockSpotParkingByMoney(int moneyNum) {
  // The slot check stands first, so a failed check ends the line before any coins are taken.
  if (!CanUnlockSpotParking() || !PayMoney(moneyNum)) return;
  FinishSpotParkingUnlock();
}

void TipsManager::UnLockSpotParkingByVideo() {
  if (!CanUnlockSpotParking()) return;
  AfterVideo(play_, gameObject(), [this] {
    // The slot may have been unlocked while the video played, so it is looked for again.
    if (CanUnlockSpotParking()) FinishSpotParkingUnlock();
  });
}

void TipsManager::UnLockSpotParkingByUse() {
  PlayerPrefsManager* profile = Profile(play_);
  // The count is tested before CanUnlockSpotParking, whose popup and panel changes should not
  // follow a tap that has no revive to spend. The revive itself is taken only once a slot is
  // known.
  if (!profile || profile->reviveNum() <= 0) return;
  if (!CanUnlockSpotParking() || !SpendRevive()) return;
  FinishSpotParkingUnlock();
}

// ---------------------------------------------------------------- passenger revive

bool TipsManager::CanReviveVisitors() const {
  if (visitorSpawnManager) return true;
  Log::Error("没有游客生成管理, 无法刷新游客");
  return false;
}

// Uses the spawn manager without a test; callers must have passed CanReviveVisitors.
void TipsManager::FinishVisitorRevive() {
  visitorSpawnManager->VisitorRefresh();
  Feedback(world()).Popup(Localize("Popup/VisitorReviveSuccess"));
  OpenOrCloseVisitorRevive(false);
}

void TipsManager::UsingVisitorReviveByMoney(int moneyNum) {
  if (!CanReviveVisitors() || !PayMoney(moneyNum)) return;
  FinishVisitorRevive();
}

void TipsManager::UsingVisitorReviveByVideo() {
  if (!CanReviveVisitors()) return;
  AfterVideo(play_, gameObject(), [this] {
    if (CanReviveVisitors()) FinishVisitorRevive();
  });
}

void TipsManager::UsingVisitorReviveByUse() {
  // No early count test is needed here as in the slot unlock, because CanReviveVisitors changes no
  // panels.
  if (!CanReviveVisitors() || !SpendRevive()) return;
  FinishVisitorRevive();
}

// ---------------------------------------------------------------- tutorial gifts

void TipsManager::GetPropReward(PropKind kind, int num) {
  if (!IsPropKind(kind)) return;
  const PropInfo& prop = PropOf(kind);
  if (PlayerPrefsManager* profile = Profile(play_);
      profile && prop.giftGuideLevel > 0 && !profile->guideLevel(prop.giftGuideLevel)) {
    // Marking the guide done makes the gift a single one: with 2 props and a gift of 3 the first
    // tap gives 5, and a second tap adds nothing.
    profile->SetGuideLevel(prop.giftGuideLevel, true);
    profile->SetPropNum(kind, profile->propNum(kind) + num);
    Feedback(world()).Popup(LocalizeFormat(prop.gotKey, {std::to_string(num)}));
  }
  // Closes the prompt even when no gift was due.
  OpenOrClosePanel(usePanels[PropIndex(kind)], false, HostState::PropUsePanel, true);
}

// ---------------------------------------------------------------- reward banner

void TipsManager::ShowCurrentReward(const std::string& rewardName, bool b) {
  // A banner still fading out counts as hidden, so a new reward brings it back.
  const bool showing = rewardBannerShown_ && currentRewardPanel && currentRewardPanel->activeSelf();
  if (!showing) {
    OpenOrClosePanel(currentRewardPanel, b, HostState::None, false);
    rewardBannerShown_ = b;
  } else if (!b) {
    // Returns without touching the text, so the banner fades out with the reward it was showing.
    // If it is already up and stays up, only the text below changes.
    OpenOrClosePanel(currentRewardPanel, false, HostState::None, false);
    rewardBannerShown_ = false;
    return;
  }
  if (currentRewardText) currentRewardText->SetText(LocalizeFormat("Tips/RewardInProgress", {rewardName}));
}

}  // namespace curb
