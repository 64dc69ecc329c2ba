/*
 * Runs the shop: it shows the balance, sells props for coins and pays coins for a watched video. A
 * purchase goes from a button index to a table row, which supplies the price, the profile
 * accessors to call and the success message. The balance and prop counts live in the profile, so
 * both buying and rewards read and write them there.
 */
#include "economy/StoreManager.h"

#include <string>

#include "economy/Constant.h"
#include "economy/PlayerPrefsManager.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/ui/Widgets.h"
#include "presentation/AudioManager.h"
#include "presentation/LocalizationManager.h"
#include "presentation/PopupTextManager.h"

namespace curb {

namespace {

void PlayCoinSound() {
  if (AudioManager* audio = AudioManager::instance) audio->PlayOneShot(audio->coinClip);
}

void Popup(const std::string& message) {
  if (PopupTextManager::instance) PopupTextManager::instance->ShowPopup(message);
}

struct ShopItem {
  int price;
  int (PlayerPrefsManager::*count)() const;
  void (PlayerPrefsManager::*setCount)(int);
  const char* successKey;
};

const ShopItem* FindItem(int index) {
  static const ShopItem items[] = {
      {StoreManager::kVisitorRefreshPrice, &PlayerPrefsManager::visitorRefreshNum,
       &PlayerPrefsManager::SetVisitorRefreshNum, "Popup/BuyVisitorRefreshSuccess"},
      {StoreManager::kVehicleRefreshPrice, &PlayerPrefsManager::vehicleRefreshNum,
       &PlayerPrefsManager::SetVehicleRefreshNum, "Popup/BuyVehicleRefreshSuccess"},
      {StoreManager::kVipParckingPrice, &PlayerPrefsManager::vipParckingNum, &PlayerPrefsManager::SetVipParckingNum,
       "Popup/BuyVipParckingSuccess"},
  };
  // Indices start at 1: 1 is the visitor refresh, 2 the vehicle refresh, 3 the VIP slot. Table
  // order therefore fixes what an index buys, and 0 or 4 gives null.
  if (index < 1 || index > static_cast<int>(std::size(items))) return nullptr;
  return &items[index - 1];
}

}  // namespace

void StoreManager::OpenOrClosePanel(bool openOrClose) {
  // The profile keeps the text current; a shop opened before any change still shows the balance.
  if (openOrClose && storeMoneyText && PlayerPrefsManager::instance)
    storeMoneyText->SetText(std::to_string(PlayerPrefsManager::instance->money()));
  OpenOrClosePanel(storePanel, openOrClose, HostState::StorePanel, true);
}

void StoreManager::BuyTools(int index) {
  // Played before the checks, so a refused purchase sounds too.
  PlayCoinSound();
  const ShopItem* item = FindItem(index);
  if (!item) {
    Log::Warning("商店没有这个商品: " + std::to_string(index));
    return;
  }
  PlayerPrefsManager* profile = PlayerPrefsManager::instance;
  if (!profile) {
    Log::Error("没有玩家存档, 无法购买");
    return;
  }
  // A balance equal to the price is enough and leaves 0. Nothing has been changed yet at this
  // point, so a refusal costs nothing.
  if (profile->money() < item->price) {
    Popup(Localize("Popup/BuyNoMoney"));
    return;
  }
  profile->SetMoney(profile->money() - item->price);
  (profile->*item->setCount)((profile->*item->count)() + 1);
  Popup(Localize(item->successKey));
}

void StoreManager::GetMoney(int num) {
  if (num <= 0) {
    Log::Warning("视频金币奖励无效: " + std::to_string(num));
    return;
  }
  if (!Constant::instance) {
    Log::Error("没有渠道服务, 无法播放激励视频");
    return;
  }
  // The video may end after this object is gone, so the callback holds a weak handle and looks the
  // profile up again. The reward is added to the balance at that moment, not to one remembered
  // from before the video.
  Constant::instance->openVideo([alive = gameObject().weak(), num] {
    PlayerPrefsManager* profile = PlayerPrefsManager::instance;
    if (!World::Alive(alive) || !profile) return;
    profile->SetMoney(profile->money() + num);
    PlayCoinSound();
    Popup(LocalizeFormat("Popup/GotMoneyReward", {std::to_string(num)}));
  });
}

}  // namespace curb
