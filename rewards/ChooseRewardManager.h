#pragma once
// The reward cards after a win: three cards of distinct types drawn from the
// scene's card list by tier chances, a redraw or a take-all after a video,
// and the queue that carries out the chosen cards one at a time during the
// next level (the cards that shrink the next level's fleet act at once, before
// it is built). The first live one is `instance`; a later copy removes its
// own object.
//
// The effects are attached to the first kEffectCards cards by position when
// the scene starts; a card beyond them has no effect and cannot be applied:
//   0-2  宾至如归  passenger-refresh props +1/+2/+3
//   3-5  专业车队  vehicle-refresh props +1/+2/+3
//   6-8  VIP       VIP-slot props +1/+2/+3
//   9-11 超级增援  2/3/4 free VIP lifts, one after another
//  12-14 插队时刻  the next 2/3/4 vehicles to reach a slot fill at once
//  15-17 效率为王  3/4/5 fewer vehicles in the next level
//  18-20 运气王    advanced/top chances +8/+3, +14/+5, +19/+7
//  21-23 操作手    free-use chance +3/+5/+7
//  24    顶级礼遇  one locked slot opens
// A deferred effect reports the end of its work through currentRewardExecuted,
// which the queue waits for; it keeps waiting across the end of a level.

#include <deque>
#include <string>
#include <vector>

#include "core/PlayContext.h"
#include "core/RewardHooks.h"
#include "platform/scene/Component.h"
#include "rewards/RewardInfo.h"

namespace curb {

class BusStopStotManager;
class Button;
class CarController;
class LevelEnd;
class PropManager;
class RewardPanel;
class Prompts;

class ChooseRewardManager : public Component, public RewardHooks {
 public:
  static constexpr InstanceOf<&PlayContext::chooseRewardManager> instance{};

  static constexpr float constBaseProbability = 82;
  static constexpr float constHigherProbability = 18;
  static constexpr float constTopLevelProbability = 3;
  static constexpr float constZeroConsumption = 0;
  static constexpr float constMaxHigherProbability = 100;
  static constexpr float constMaxTopLevelProbability = 40;
  static constexpr float constMaxZeroConsumption = 50;
  static constexpr int kShownRewards = 3;
  static constexpr int kEffectCards = 25;
  // Real time from the move to the next level to the first deferred effect.
  static constexpr float kConfirmDelay = 2.01f;
  static constexpr float kSelectAllDelay = 2.05f;

  // Scene data.
  std::vector<RewardInfo> allRewards;
  std::vector<RewardPanel*> rewardPanels;
  std::string baseBG;
  std::string higherBG;
  std::string topLevelBG;
  Button* nextLevelButton = nullptr;

  std::deque<RewardInfo> rewardQueue;

  // Percent. Within one play they only grow, up to their limits. The base
  // chance is what is left over; it takes no part in the draw.
  float baseProbability = constBaseProbability;
  float higherProbability = constHigherProbability;
  float topLevelProbability = constTopLevelProbability;
  float zeroConsumption = constZeroConsumption;
  float ZeroConsumption() const override { return zeroConsumption; }
  void SetNextLevelButtonInteractable(bool interactable) override;

  // An effect is waiting for the next vehicle to reach a slot.
  bool isExecuteVisitorRefreshRewarding = false;
  // Set with currentArriveCar by that vehicle; the effect clears both.
  bool isNewCarArrive = false;
  CarController* currentArriveCar = nullptr;
  // Vehicles the next level setup removes (a reward card); setup clears it.
  int reduceNumberOfVehicles = 0;
  // The effect the queue is carrying out has finished.
  bool currentRewardExecuted = false;

  // Looked up at creation.
  Prompts* tipsManager = nullptr;
  BusStopStotManager* busStopStotManager = nullptr;
  PropManager* propManager = nullptr;
  LevelEnd* gameOverManager = nullptr;

  // Draws three cards and shows them on the card widgets (the win panel opens it).
  void RefreshReward() override;
  // The same after a completed video, while the win panel is open.
  void RefreshRewardByVideo();
  // Up to `count` cards of distinct types, in the order drawn.
  std::vector<RewardInfo> GetRandomRewards(int count);
  // The tier a draw `r` in [0, 100] gives: top below `top`, advanced below `higher`, else basic.
  static RewardLevel DrawTier(float r, float higher, float top);

  // Applies the selected card and moves on to the next level; a popup when
  // no selected card can be applied.
  void OnConfirmSelection();
  // After a completed video: applies every shown card and moves on.
  void OnSelectAll();
  // Starts the queue unless it is already running (new cards wait their turn).
  void ExecuteRewards();
  bool rewardQueueRunning() const;

  // The effects.
  // `num` of a prop, shown arriving over its count on the display.
  void PropAdd(PropKind kind, int num);
  void VisitorRefreshAdd(int num) { PropAdd(PropKind::VisitorRefresh, num); }
  void VehicleRefreshAdd(int num) { PropAdd(PropKind::VehicleRefresh, num); }
  void VipParckingAdd(int num) { PropAdd(PropKind::VipParcking, num); }
  void EfficiencyIsKing(int num);
  void KingOfLuck(float num1, float num2);
  void Manipulator(float num);
  void TopCourtesy(int num);
  // `num` free VIP lifts, each once the previous lift's choice is over.
  Routine SuperReinforcement(int num);
  // The next `num` vehicles to reach a slot are filled at once, out of turn.
  Routine QueueCuttingMoment(int num);
  // The next `num` vehicles to reach a slot each refresh the queue.
  Routine GatherAClique(int num);

  ~ChooseRewardManager() override;
  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void AttachEffects();
  // Queues the cards of `panels` that have an effect, in type order, runs the
  // fleet cards at once, moves on to the next level and starts the queue
  // after `delay` seconds of real time.
  void ApplyAndMoveOn(const std::vector<RewardPanel*>& panels, bool logSteps, float delay);
  bool WinPanelOpen() const;
  Routine ExecuteRewardQueue();
  Routine ExecuteRewardsAfter(float seconds);
  // A free VIP lift may begin: the level is in play and the VIP slot is free.
  bool CanStartVipLift() const;
  bool VipChoiceOver() const;

  PlayContext* play_ = nullptr;
  RoutineHandle queueRoutine_;
  Connection fleetCut_;
  Connection vehicleParked_;
};

}  // namespace curb
