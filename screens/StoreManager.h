#pragma once
// The coin shop: spends coins on props and pays coins for a rewarded video.
// One in the level scene. It shows the balance in `storeMoneyText`,
// following the profile's changes. Its items are the props of the props
// list, numbered from 1 in the list's order, at the list's prices.

#include "core/Signal.h"
#include "screens/UIManager.h"

namespace curb {

class GameObject;
class PlayContext;
class Text;

class StoreManager : public UIManager {
 public:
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
