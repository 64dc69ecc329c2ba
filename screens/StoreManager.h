#pragma once
// The coin shop: spends coins on props and pays coins for a rewarded video.
// One in the level scene. It shows the balance in `storeMoneyText`,
// following the profile's changes.

#include "core/Signal.h"
#include "screens/UIManager.h"

namespace curb {

class GameObject;
class Text;

class StoreManager : public UIManager {
 public:
  // The price of each item of BuyTools, by index (0 is no item).
  static constexpr int kVisitorRefreshPrice = 100;
  static constexpr int kVehicleRefreshPrice = 100;
  static constexpr int kVipParckingPrice = 120;

  GameObject* storePanel = nullptr;
  Text* storeMoneyText = nullptr;

  using UIManager::OpenOrClosePanel;
  // Opens (reporting StorePanel, pausing) or closes the shop.
  void OpenOrClosePanel(bool openOrClose);
  // Buys one prop: 1 passenger refresh, 2 vehicle refresh, 3 VIP slot. The
  // coin sound plays whatever the outcome; any other index buys nothing.
  void BuyTools(int index);
  // After a completed video: `num` coins.
  void GetMoney(int num);

  void Awake() override;

 private:
  void ShowMoney(int money);
  Connection moneyShown_;
};

}  // namespace curb
