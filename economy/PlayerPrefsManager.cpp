/*
 * Holds the player's values in memory and mirrors them to the key-value store. The setters change
 * the field first, then write, then raise an event where there is one, so listeners see the new
 * value both here and in the store. Init must run before the getters mean anything: it loads
 * through the same setters, which puts corrected values back into the store. Until then RecordRun,
 * fed by the run's level reports, ignores what it gets. UnLockProp builds on the level, flags and
 * counts that Init set.
 */
#include "economy/PlayerPrefsManager.h"

#include <algorithm>
#include <string>

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/storage/KeyValueStore.h"
#include "presentation/Feedback.h"
#include "presentation/LocalizationManager.h"

namespace curb {

PlayerPrefsManager::~PlayerPrefsManager() {
  // Gives up the same slot and claim as OnDestroy, so either path frees them. The context is
  // looked up afresh and checked, as it may no longer be there.
  LeaveSlot(&PlayContext::playerPrefsManager, *this);
  if (PlayContext* context = PlayContext::Find(world())) context->profile.Release(this);
}

void PlayerPrefsManager::Awake() {
  // A copy that does not get the slot stops here: play_ stays null, so it claims no profile, hears
  // no level reports and raises no events.
  if (!TakeSlot(&PlayContext::playerPrefsManager, *this)) return;
  play_ = &PlayContext::Of(world());
  play_->profile.Claim(this);
  runShown_ = play_->runChanged.Connect([this](RunValue which, int value) {
    // Level 5, for example, is recorded as stop 4.
    if (which == RunValue::Level) RecordRun(StopOf(value));
  });
}

void PlayerPrefsManager::OnDestroy() {
  runShown_.Disconnect();
  LeaveSlot(&PlayContext::playerPrefsManager, *this);
  if (PlayContext* context = PlayContext::Find(world())) context->profile.Release(this);
}

KeyValueStore* PlayerPrefsManager::Store() const { return world().store(); }

// Without a store the caller's field keeps its new value, but only in memory.
void PlayerPrefsManager::Write(const std::string& key, int value) const {
  KeyValueStore* store = Store();
  if (!store) {
    Log::Warning("存档不可用, 未保存 " + key);
    return;
  }
  store->SetInt(key, value);
  store->Save();
}

int PlayerPrefsManager::Read(const std::string& key, int fallback) const {
  KeyValueStore* store = Store();
  return store ? store->GetInt(key, fallback) : fallback;
}

namespace {
// With the money limits, -5 becomes 0 and 12000000 becomes 9999999. The correction is only
// returned here; storing it is left to the caller.
int Checked(const std::string& key, int value, int low, int high) {
  if (value >= low && value <= high) return value;
  const int clamped = value < low ? low : high;
  Log::Warning("存档中 " + key + " 的值 " + std::to_string(value) + " 超出范围 [" + std::to_string(low) + ", " +
               std::to_string(high) + "]，已改为 " + std::to_string(clamped));
  return clamped;
}
}  // namespace

int PlayerPrefsManager::ReadChecked(const std::string& key, int fallback, int low, int high) const {
  return Checked(key, Read(key, fallback), low, high);
}

int PlayerPrefsManager::ReadBestRun(KeyValueStore* store) {
  return store ? Checked("BestRun", store->GetInt("BestRun", 0), 0, kMaxLevel) : 0;
}

// Any non-zero integer is true, as the flags have always been read; a flag is never clamped.
bool PlayerPrefsManager::ReadFlag(const std::string& key) const { return Read(key, 0) != 0; }

void PlayerPrefsManager::Changed(ProfileValue which, int value) const {
  if (play_) play_->profileChanged.Raise(which, value);
}

void PlayerPrefsManager::SetMoney(int value) {
  _money = value;
  Write("Money", value);
  Changed(ProfileValue::Money, value);
}

void PlayerPrefsManager::SetLevel(int value) {
  _level = value;
  Write("Level", value);
}

void PlayerPrefsManager::SetPropNum(PropKind kind, int value) {
  if (!IsPropKind(kind)) {
    Log::Error("没有这种道具: " + std::to_string(static_cast<int>(kind)));
    return;
  }
  _propNums[PropIndex(kind)] = value;
  Write(std::string(PropOf(kind).storeKey), value);
  if (play_) play_->propCountChanged.Raise(kind, value);
}

// The count is updated before the gain is announced: holding 2 and gaining 3 raises
// propCountChanged with 5, then propGained with 3.
void PlayerPrefsManager::GainProps(PropKind kind, int num) {
  if (!IsPropKind(kind)) {
    Log::Error("没有这种道具: " + std::to_string(static_cast<int>(kind)));
    return;
  }
  SetPropNum(kind, propNum(kind) + num);
  if (play_) play_->propGained.Raise(kind, num);
}

void PlayerPrefsManager::SetReviveNum(int value) {
  _reviveNum = value;
  Write("ReviveNum", value);
  Changed(ProfileValue::ReviveNum, value);
}

void PlayerPrefsManager::SetGuideLevel1(bool value) {
  _guideLevel1 = value;
  Write("guideLevel1", value ? 1 : 0);
}
void PlayerPrefsManager::SetGuideLevel2(bool value) {
  _guideLevel2 = value;
  Write("guideLevel2", value ? 1 : 0);
}
void PlayerPrefsManager::SetGuideLevel3(bool value) {
  _guideLevel3 = value;
  Write("guideLevel3", value ? 1 : 0);
}
void PlayerPrefsManager::SetGuideLevel4(bool value) {
  _guideLevel4 = value;
  Write("guideLevel4", value ? 1 : 0);
}
void PlayerPrefsManager::SetSuperPropOpening(bool value) {
  _superPropOpening = value;
  Write("superPropOpening", value ? 1 : 0);
}

// If the play started with a best of 5, stop 6 raises BestRun and NewBest, and stop 7 raises
// BestRun alone. With a starting best of 0 NewBest is not raised. Before Init the best is still 0
// in memory, so recording then could overwrite a higher stored one.
void PlayerPrefsManager::RecordRun(int stop) {
  if (!loaded_ || stop <= _bestRun) return;
  _bestRun = std::min(stop, kMaxLevel);
  Write("BestRun", _bestRun);
  Changed(ProfileValue::BestRun, _bestRun);
  if (newBestThisPlay_ || bestAtPlayStart_ <= 0) return;
  newBestThisPlay_ = true;
  Changed(ProfileValue::NewBest, _bestRun);
}

void PlayerPrefsManager::Init() {
  SetMoney(ReadChecked("Money", kDefaultMoney, 0, kMaxMoney));
  SetLevel(ReadChecked("Level", kDefaultLevel, 1, kMaxLevel));
  SetGuideLevel1(ReadFlag("guideLevel1"));
  SetGuideLevel2(ReadFlag("guideLevel2"));
  SetGuideLevel3(ReadFlag("guideLevel3"));
  SetGuideLevel4(ReadFlag("guideLevel4"));
  // A player who finished the first tutorial level gets no more tutorial levels.
  if (guideLevel1()) {
    SetGuideLevel2(true);
    SetGuideLevel3(true);
    SetGuideLevel4(true);
  }
  SetSuperPropOpening(ReadFlag("superPropOpening"));
  // Prop counts are never read back: a scene start begins with none, or one
  // of each after a super prop start.
  const int props = superPropOpening() ? 1 : 0;
  for (const PropInfo& prop : kProps) SetPropNum(prop.kind, props);
  if (props > 0) {
    // Cleared in the store as well, so the next start does not grant the props again.
    SetSuperPropOpening(false);
    Feedback(play_).PopupKey("Popup/SuperPropOpening");
    // The "+1" follows the toast, over each count in the list's order.
    if (play_)
      for (const PropInfo& prop : kProps) play_->propGained.Raise(prop.kind, props);
  }
  // The default is also the upper limit: a stored 5 comes back as 3.
  SetReviveNum(ReadChecked("ReviveNum", kDefaultReviveNum, 0, kDefaultReviveNum));
  // A start of the level scene is a new play.
  _bestRun = ReadChecked("BestRun", 0, 0, kMaxLevel);
  Write("BestRun", _bestRun);
  // Kept apart from _bestRun, which rises during the play, so that RecordRun can tell whether
  // there was a best to pass.
  bestAtPlayStart_ = _bestRun;
  newBestThisPlay_ = false;
  loaded_ = true;
  Changed(ProfileValue::BestRun, _bestRun);
  if (KeyValueStore* store = Store()) store->Save();
}

// guideLevel2 doubles as the mark that the gift was made. Init sets it for a player with
// guideLevel1, who therefore gets the unlock without the gift. Otherwise one is added to each
// count Init left: 0 becomes 1, or 1 becomes 2 after a super prop start.
void PlayerPrefsManager::UnLockProp() {
  if (level() < 2) {
    propsUnlocked_ = false;
    Changed(ProfileValue::PropsUnlocked, 0);
    return;
  }
  if (!guideLevel2()) {
    for (const PropInfo& prop : kProps) {
      SetPropNum(prop.kind, propNum(prop.kind) + 1);
      Feedback(play_).Popup(LocalizeFormat(prop.gotKey, {"1"}));
    }
    SetGuideLevel2(true);
  }
  propsUnlocked_ = true;
  Changed(ProfileValue::PropsUnlocked, 1);
}

}  // namespace curb
