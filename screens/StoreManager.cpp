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
#include "presentation/PopupTextManager.h"
#include "presentation/Feedback.h"

namespace curb {

namespace {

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
  if (index < 1 || index > static_cast<int>(std::size(items))) return nullptr;
  return &items[index - 1];
}

}  // namespace

void StoreManager::Awake() {
  moneyShown_ = PlayContext::Of(world()).profileChanged.Connect([this](ProfileValue which, int value) {
    if (which == ProfileValue::Money) ShowMoney(value);
  });
}

void StoreManager::ShowMoney(int money) {
  if (storeMoneyText) storeMoneyText->SetText(std::to_string(money));
}

void StoreManager::OpenOrClosePanel(bool openOrClose) {
  if (openOrClose && !HudActs()) return;
  // A shop opened before any change still shows the balance.
  if (openOrClose && PlayerPrefsManager::instance) ShowMoney(PlayerPrefsManager::instance->money());
  OpenOrClosePanel(storePanel, openOrClose, HostState::StorePanel, true);
}

void StoreManager::BuyTools(int index) {
  Feedback(world()).Sound(&AudioManager::coinClip);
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
  if (profile->money() < item->price) {
    Feedback(world()).Popup(Localize("Popup/BuyNoMoney"));
    return;
  }
  profile->SetMoney(profile->money() - item->price);
  (profile->*item->setCount)((profile->*item->count)() + 1);
  Feedback(world()).Popup(Localize(item->successKey));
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
  Constant::instance->openVideo([alive = gameObject().weak(), num, feedback = Feedback(world())] {
    PlayerPrefsManager* profile = PlayerPrefsManager::instance;
    if (!World::Alive(alive) || !profile) return;
    profile->SetMoney(profile->money() + num);
    feedback.Sound(&AudioManager::coinClip);
    feedback.Popup(LocalizeFormat("Popup/GotMoneyReward", {std::to_string(num)}));
  });
}

}  // namespace curb
