#pragma once
// The prompt panels: restart, prop use, VIP choice, the two revive offers,
// the last-chance countdown and the reward banner. It also carries out the
// revive choices made on those panels (coins, a video or a free revive) and
// hands out the one-time prop gifts of the tutorial levels.

#include <array>
#include <functional>
#include <string>

#include "core/Prompts.h"
#include "screens/UIManager.h"

namespace curb {

class BusStopStotManager;
class GameObject;
class PlayerPrefsManager;
class Text;
class VisitorSpawnManager;

class TipsManager : public UIManager, public Prompts {
 public:
  static constexpr int kCountdownFrom = 5;

  GameObject* restartPanel = nullptr;
  // Each prop's use panel, and the tutorial gift on it (shown while the gift
  // is still to take), by kind; the names below are views of them.
  std::array<GameObject*, kPropCount> usePanels{};
  std::array<GameObject*, kPropCount> giftButtons{};
  GameObject*& visitorRefreshUsePanel = usePanels[PropIndex(PropKind::VisitorRefresh)];
  GameObject*& vehicleRefreshUsePanel = usePanels[PropIndex(PropKind::VehicleRefresh)];
  GameObject*& vipSpotParkingUsePanel = usePanels[PropIndex(PropKind::VipParcking)];
  GameObject*& visitorRefreshGiftButton = giftButtons[PropIndex(PropKind::VisitorRefresh)];
  GameObject*& vehicleRefreshGiftButton = giftButtons[PropIndex(PropKind::VehicleRefresh)];
  GameObject*& vipSpotParkingGiftButton = giftButtons[PropIndex(PropKind::VipParcking)];
  GameObject* vipPanel = nullptr;
  GameObject* spotParkingRevivePanel = nullptr;
  GameObject* visitorRevivePanel = nullptr;
  GameObject* waittingUsePropRevivePanel = nullptr;
  Text* waittingUsePropReviveCountDownText = nullptr;
  GameObject* currentRewardPanel = nullptr;
  Text* currentRewardText = nullptr;

  bool spotParkingRevivePanelIsOpened = false;
  bool visitorRevivePanelIsOpened = false;

  BusStopStotManager* busStopStotManager = nullptr;
  VisitorSpawnManager* visitorSpawnManager = nullptr;

  void Awake() override;

  void OpenOrCloseRestart(bool b) override;
  // A prop's use panel; opening shows its gift while the gift is still to take.
  void OpenOrCloseUseProp(PropKind kind, bool b);
  void OpenOrCloseUseVisitorRefreshProp(bool b) { OpenOrCloseUseProp(PropKind::VisitorRefresh, b); }
  void OpenOrCloseUseVehicleRefreshProp(bool b) { OpenOrCloseUseProp(PropKind::VehicleRefresh, b); }
  void OpenOrCloseUseVipSpotParkingProp(bool b) { OpenOrCloseUseProp(PropKind::VipParcking, b); }
  void OpenOrCloseSpotParkingRevive(bool b) override;
  void OpenOrCloseVisitorRevive(bool b) override;
  // The VIP choice panel: opening refuses taps (the choosing tap still works).
  void OpenOrCloseVipSpotParkingTipsPanel(bool b) override;
  // The last chance: shows "即将失败:" 5 down to 0, one step a second of game
  // time, then runs `action`. Stopping the routine cancels the action.
  Routine OpenOrCloseWaittingUsePropRevive(bool b, std::function<void()> action);

  // Play's view of these panels.
  GameObject* VipPanel() const override { return vipPanel; }
  bool VipChoiceShowing() const override;
  bool DropVipChoice() override;
  bool SpotParkingReviveOpened() const override { return spotParkingRevivePanelIsOpened; }
  bool VisitorReviveOpened() const override { return visitorRevivePanelIsOpened; }
  void StartLastChanceCountdown(std::function<void()> action) override;
  void StopPromptRoutines() override { StopAllCoroutines(); }
  void CloseLastChancePanels() override;

  // Slot-unlock revive, paid with `moneyNum` coins, a video or a free revive:
  // the first locked Video slot opens and the panel closes. With no slot
  // left to open nothing is paid; the passenger refresh is offered instead
  // while the bus stop is still full.
  void UnLockSpotParkingByMoney(int moneyNum);
  void UnLockSpotParkingByVideo();
  void UnLockSpotParkingByUse();
  // Passenger revive, paid the same ways: the queue is refreshed and the panel closes.
  void UsingVisitorReviveByMoney(int moneyNum);
  void UsingVisitorReviveByVideo();
  void UsingVisitorReviveByUse();

  // A prop's tutorial gift (levels 2, 3 and 4): `num` of it once (the
  // level's guide flag remembers it); its use panel closes every time.
  void GetPropReward(PropKind kind, int num);
  void GetVisitorRefreshReward(int num) { GetPropReward(PropKind::VisitorRefresh, num); }
  void GetVehicleRefreshReward(int num) { GetPropReward(PropKind::VehicleRefresh, num); }
  void GetVipSpotParkingReward(int num) { GetPropReward(PropKind::VipParcking, num); }

  // The banner naming the reward effect in progress; false hides it.
  void ShowCurrentReward(const std::string& rewardName, bool b) override;
  void CloseUsePanel(PropKind which) override;

 private:

  bool CanUnlockSpotParking();
  void FinishSpotParkingUnlock();
  bool CanReviveVisitors() const;
  void FinishVisitorRevive();
  // Takes `moneyNum` coins with the coin sound; false (and the shortage popup) when they are not there.
  bool PayMoney(int moneyNum);
  bool SpendRevive();

  // Opened by ShowCurrentReward and not closed since (a closing banner is still active).
  bool rewardBannerShown_ = false;
};

}  // namespace curb
