#pragma once
// The prompt panels: restart, prop use, VIP choice, the two revive offers,
// the last-chance countdown and the reward banner.
// Still to come with the prompts work: the unlock and revive choices
// (UnLockSpotParkingBy..., UsingVisitorReviveBy...), the tutorial prop gifts
// and the reward banner (ShowCurrentReward).

#include <functional>

#include "presentation/UIManager.h"

namespace curb {

class BusStopStotManager;
class GameObject;
class Text;
class VisitorSpawnManager;

class TipsManager : public UIManager {
 public:
  static constexpr int kCountdownFrom = 5;

  GameObject* restartPanel = nullptr;
  GameObject* visitorRefreshUsePanel = nullptr;
  GameObject* vehicleRefreshUsePanel = nullptr;
  GameObject* vipSpotParkingUsePanel = nullptr;
  GameObject* vipPanel = nullptr;
  GameObject* spotParkingRevivePanel = nullptr;
  GameObject* visitorRevivePanel = nullptr;
  GameObject* waittingUsePropRevivePanel = nullptr;
  Text* waittingUsePropReviveCountDownText = nullptr;
  GameObject* usePropTip = nullptr;
  GameObject* currentRewardPanel = nullptr;
  Text* currentRewardText = nullptr;

  bool spotParkingRevivePanelIsOpened = false;
  bool visitorRevivePanelIsOpened = false;

  BusStopStotManager* busStopStotManager = nullptr;
  VisitorSpawnManager* visitorSpawnManager = nullptr;

  void Awake() override;

  void OpenOrCloseRestart(bool b);
  void OpenOrCloseUseVisitorRefreshProp(bool b);
  void OpenOrCloseUseVehicleRefreshProp(bool b);
  void OpenOrCloseUseVipSpotParkingProp(bool b);
  void OpenOrCloseSpotParkingRevive(bool b);
  void OpenOrCloseVisitorRevive(bool b);
  // The VIP choice panel: opening refuses taps (the choosing tap still works).
  void OpenOrCloseVipSpotParkingTipsPanel(bool b);
  // The last chance: shows "即将失败:" 5 down to 0, one step a second of game
  // time, then runs `action`. Stopping the routine cancels the action.
  Routine OpenOrCloseWaittingUsePropRevive(bool b, std::function<void()> action);
};

}  // namespace curb
