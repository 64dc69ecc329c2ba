#pragma once
// Runs one play of the level scene: starts each level in a fixed order,
// keeps the passenger queue, lets the head of the queue board a matching
// parked vehicle every 0.1 s, wins the level when a boarding empties the
// queue, hands a stuck level to the last chance, and restarts levels. It
// owns the run's phase (core/RunPhase.h), from which the pause, the
// permission to tap and the level's end that the rest of the game reads follow.
// The first live controller is `instance`; a later copy removes its own object.

#include <string>
#include <vector>

#include "core/PlayContext.h"
#include "core/LevelRun.h"
#include "platform/scene/Component.h"

namespace curb {

class BusStopStotManager;
class CarController;
class HelicopterManager;
class LevelDataManager;
class PointManager;
class Prompts;
class UndergroundParkingManager;
class VehicleGroupManager;
class VisitorController;
class VisitorSpawnManager;

class GameManager : public Component, public LevelRun {
 public:
  static constexpr InstanceOf<&PlayContext::gameManager> instance{};

  static constexpr float kBoardingInterval = 0.1f;
  static constexpr float boardingDuration = 2.0f;  // grace time of canRiding
  static constexpr float kWinDelay = 2.0f;         // real time
  static constexpr int kDefaultMaxQueue = 25;
  // A new player's first levels are the tutorial's.
  static constexpr int kTutorialLevels = 4;

  PointManager* pointManager = nullptr;
  BusStopStotManager* busStopStotManager = nullptr;
  VehicleGroupManager* vehicleGroupManager = nullptr;
  VisitorSpawnManager* visitorSpawnManager = nullptr;
  Prompts* tipsManager = nullptr;
  UndergroundParkingManager* undergroundParkingManager = nullptr;
  HelicopterManager* helicopterManager = nullptr;
  // The level's spawn configurations; passenger generation and fleet setup read it.
  LevelDataManager* levelDataManager = nullptr;

  // The queue, head first: element i stands at queue position i. Every
  // passenger of the level that exists and has not boarded stands in it, so
  // `visitors` and `currentVisitors` are two names for the one list, read-only.
  const std::vector<VisitorController*>& visitors = queue_;
  const std::vector<VisitorController*>& currentVisitors = queue_;
  // Passengers the level gives in all: the seat budget, raised when the
  // supply skips a spent range.
  const int& maxVisitors = _maxVisitors;
  // The lot's seats; the passengers-left count starts from it.
  const int& totalCanSpawnVisitors = _totalCanSpawnVisitors;
  int currentMaxVisitors = kDefaultMaxQueue;
  // A boarding is under way or imminent; the level is never stuck meanwhile.
  // Only the boarding step writes it.
  bool canRiding() const { return _canRiding; }
  float boardingTimer = 0;
  std::string currentLevelName;
  bool currentLevelHaveUnknowCar = false;
  // Counts level starts and restarts, for views that follow each new lot (the
  // camera), and won levels, for the celebration before the win panel.
  int levelStarts = 0;
  int levelsWon = 0;

  // Setting writes the passengers still to carry on the display.
  int pickedUpVisitors() const { return _pickedUpVisitors; }
  void SetPickedUpVisitors(int value);
  int totalSpawnVisitor() const override { return _totalSpawnVisitor; }
  // Play counts through CountSpawnedVisitor; a scenario sets a running count here.
  void SetTotalSpawnVisitor(int value) { _totalSpawnVisitor = value; }
  // The phase; `isPause`, `canClick` and `gameOver` are read off it. Every
  // change stops or restarts game time, greys or restores the slot icons and
  // raises `runPhaseChanged`, in one place.
  const RunPhase& phase() const override { return phase_; }
  void Hold(RunHold kind, const void* holder) override;
  void Release(RunHold kind, const void* holder) override;
  // Every pausing panel's hold ends at once: the scene is being left.
  void Unpause();
  // Setting writes the level caption.
  int currentLevel() const { return _currentLevel; }
  void SetCurrentLevel(int value);
  // True starts the last chance; false returns to normal play (also from
  // a revive on offer).
  bool isWaittingUsePropRevive() const { return phase_.state() == RunState::LastChance; }
  void SetIsWaittingUsePropRevive(bool value);

  // The level caption for level `level` (the display writes it).
  static std::string LevelCaption(int level);

  // The queue's member at `index` as a scene object (the emoji bubbles pick
  // from it); null outside the queue.
  GameObject* QueueMember(int index) const;
  bool LevelHasUnknowCar() const override { return currentLevelHaveUnknowCar; }
  void SetLevelHasUnknowCar(bool value) override { currentLevelHaveUnknowCar = value; }

  int MaxVisitors() const override { return _maxVisitors; }
  void SetSeatBudget(int seats) override;
  void SkipSpawnRange(int rangeEnd) override;
  void CountSpawnedVisitor() override { ++_totalSpawnVisitor; }
  int CurrentMaxVisitors() const override { return currentMaxVisitors; }
  int QueuedCount() const override { return static_cast<int>(queue_.size()); }
  Passenger* QueuedAt(int index) const override;
  void AdmitVisitor(Passenger& visitor) override;
  void ReorderQueue(const std::vector<int>& order) override;
  // Every passenger of the level back to the pool; the queue is empty.
  void RecycleVisitors();
  LevelDataManager* LevelData() const override { return levelDataManager; }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;
  ~GameManager() override;

  // Starts level currentLevel with a freshly chosen layout.
  void Init();
  // Starts the play at `level` as a player who got there would see it: the
  // tutorial levels before it count as played (designers and checks).
  void StartAtLevel(int level);
  // Starts level currentLevel again with the layout currentLevelName.
  void RestartInit();
  // After a win: the tutorial advances with the level just won, the number
  // goes up and the next level starts with its banner.
  void NextLevel();
  // Cancels the last-chance countdown and closes its panels.
  void ReviveInit();
  // The boarding loop: one boarding step every 0.1 s of game time.
  Routine Operation();
  // One boarding step: the head of the queue boards a parked vehicle of its
  // colour. Nothing boards once the level has ended.
  void VisitorRiding();
  // `visitor` rides `car` and walks to its seat; the queue closes up, the
  // count grows, and emptying the queue wins. The one way anybody boards;
  // false, doing nothing, once the level has ended.
  bool Board(VisitorController& visitor, CarController& car);

  void AddVisitor(VisitorController* visitorController);
  void RemoveVisitor(VisitorController* visitorController);
  bool IsCurrentVisitor(const VisitorController* visitorController) const;
  bool IsFirst(const VisitorController* visitorController) const;
  void UpdateQueuePositions();

  void GameOver(bool isWin);
  void RestartCurrentGame();
  void TestLoadTargetLevel(const std::string& levelName);
  void RestartGame();

 private:
  void Leave();
  void StartLevel(bool restart, bool banner);
  // Applies a phase change: game time, the slot icons, the signal.
  void PhaseMoved();
  void CloseLastChancePanels();
  void LastChanceExpired();
  Routine ShowWinAfterDelay();
  int QueuePositionCount() const;

  PlayContext* play_ = nullptr;
  std::vector<VisitorController*> queue_;
  int _maxVisitors = 0;
  int _totalCanSpawnVisitors = 0;
  int _pickedUpVisitors = 0;
  int _totalSpawnVisitor = 0;
  int _currentLevel = 0;
  bool _canRiding = false;
  RunPhase phase_;
};

}  // namespace curb
