/*
 * Sells props for coins and pays coins after a rewarded video. Both paths change only the player's
 * profile; the balance label follows through the profileChanged signal, so neither writes it
 * directly. Opening the panel also refreshes the label, since no signal may have come yet.
 */
#include "screens/StoreManager.h"

#include <string>

#include "core/PlayContext.h"
#include "economy/Constant.h"
#include "economy/PlayerPrefsManager.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/ui/Widgets.h"
#include "presentation/AudioManager.h"
#include "presentation/LocalizationManager.h"
#include "presentation/Feedback.h"

namespace curb {

void StoreManager::Awake() {
  UIManager::Awake();
  moneyShown_ = play_->profileChanged.Connect([this](ProfileValue which, int value) {
    if (which == ProfileValue::Money) ShowMoney(value);
  });
}

void StoreManager::ShowMoney(int money) {
  if (storeMoneyText) storeMoneyText->SetText(std::to_string(money));
}

void StoreManager::OpenOrClosePanel(bool openOrClose) {
  if (openOrClose && !HudActs()) return;
  // A shop opened before any change still shows the balance.
  if (const PlayerPrefsManager* profile = play_ ? play_->playerPrefsManager.get() : nullptr; openOrClose && profile)
    ShowMoney(profile->money());
  OpenOrClosePanel(storePanel, openOrClose, HostState::StorePanel, true);
}

void StoreManager::BuyTools(int index) {
  const Feedback feedback(play_);
  feedback.Sound(&AudioManager::coinClip);
  if (index < 1 || index > kPropCount) {
    Log::Warning("商店没有这个商品: " + std::to_string(index));
    return;
  }
  // Items count from 1 and the array from 0, so index 1 is kProps[0]; the range check above has to
  // come first.
  const PropInfo& item = kProps[static_cast<size_t>(index - 1)];
  PlayerPrefsManager* profile = play_ ? play_->playerPrefsManager.get() : nullptr;
  if (!profile) {
    Log::Error("没有玩家存档, 无法购买");
    return;
  }
  // A balance equal to the price is enough: 50 coins buy an item at 50 and leave 0.
  if (profile->money() < item.price) {
    feedback.PopupKey("Popup/BuyNoMoney");
    return;
  }
  profile->SetMoney(profile->money() - item.price);
  profile->SetPropNum(item.kind, profile->propNum(item.kind) + 1);
  feedback.PopupKey(item.boughtKey);
}

void StoreManager::GetMoney(int num) {
  // Checked before the video, so nobody watches one for no coins.
  if (num <= 0) {
    Log::Warning("视频金币奖励无效: " + std::to_string(num));
    return;
  }
  Constant* channel = play_ ? play_->constant.get() : nullptr;
  if (!channel) {
    Log::Error("没有渠道服务, 无法播放激励视频");
    return;
  }
  channel->openVideo([alive = gameObject().weak(), this, num, feedback = Feedback(play_)] {
    // The shop lives as long as its object: `this` is checked through `alive`.
    if (!World::Alive(alive)) return;
    PlayerPrefsManager* profile = play_->playerPrefsManager.get();
    if (!profile) return;
    // The balance is read when the video ends, not when it starts, so coins gained or spent in
    // between are kept.
    profile->SetMoney(profile->money() + num);
    feedback.Sound(&AudioManager::coinClip);
    feedback.Popup(LocalizeFormat("Popup/GotMoneyReward", {std::to_string(num)}));
  });
}

}  // namespace curb
