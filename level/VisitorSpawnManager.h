#pragma once
// Passenger generation. At level setup the seat budget gives every colour as
// many passengers as the lot has seats of that colour; then a routine brings
// them into the queue one every 0.1 s of real time, in runs of one colour
// whose order follows the level's spawn ranges (level/LevelDataManager.h).
// A colour gives at most 16 passengers per range except in the final range.
// The queue refresh reads the budgets and the colours available now.

#include <memory>
#include <string>
#include <vector>

#include "core/Types.h"
#include "level/LevelVisitorConfig.h"
#include "level/VisitorStatisticsManager.h"
#include "platform/scene/Component.h"

namespace curb {

class CarController;
class LevelDataManager;
class LevelManager;
class LevelRun;
class PlayContext;
class PointManager;
class Passenger;
class ParkingSlots;
class VehicleGroup;
class VehicleGroupManager;
struct Template;

class VisitorSpawnManager : public Component {
 public:
  static constexpr float kSpawnInterval = 0.1f;  // real time
  static constexpr int kShortestRun = 1;
  static constexpr int kLongestRunExclusive = 10;
  // A colour is drawn in a range that is not final while it has given at most
  // this many there, so it gives at most kRangeCap + 1.
  static constexpr int kRangeCap = 15;
  static constexpr int kFinalRangeCap = 9998;
  static constexpr const char* kDefaultVisitorTemplate = "Visitor";

  // Per-colour budgets; lookups use the first record of a colour.
  std::vector<VisitorStatisticsManager> visitorStatisticsManagers;
  // The running level's configuration (a default one when the level has none).
  std::shared_ptr<LevelVisitorConfig> levelVisitorConfig;
  PointManager* pointManager = nullptr;
  VehicleGroupManager* vehicleGroupManager = nullptr;
  ParkingSlots* busStopStotManager = nullptr;
  LevelManager* levelManager = nullptr;
  const Template* visitorPrefab = nullptr;  // scene-set
  // The running generation routine; cleared when it ends.
  RoutineHandle generateVisitorsCoroutine;

  void Awake() override;

  // Level start, before fleet setup: stops generating, forgets the
  // configuration and the budgets.
  void Init();
  // Adds `count` to the colour's budget; a negative count also counts as
  // generated. A colour without a record gets one.
  void UpdateVisitorStatisticsManagerDate(VisitorType type, int count);
  // After group setup: every group colour gets a record, every vehicle adds
  // its seats; the total becomes the run's seat budget.
  void ComputeSeatBudget(const std::vector<VehicleGroup*>& groups);
  // After fleet setup: takes the configuration of `levelName` and starts
  // generating. A level without one logs an error and gets one final range
  // over every group, so each seat still gets its passenger.
  void Initialize(int level, const std::string& levelName);
  // The generation routine.
  Routine GenerateVisitors();
  // One passenger of `type` from the pool at the spawn point, sent to the
  // queue and taken from the budget; null when it cannot be made.
  Passenger* SpawnVisitor(VisitorType type);
  // The first record of `type`, or null. Valid until a record is added.
  VisitorStatisticsManager* GetVisitorStatisticsManagerByType(VisitorType type);
  // Colours with budget that the range holding the running count allows
  // (repeats kept), falling back to the earliest range that has any.
  std::vector<VisitorType> GetAvailableVisitorTypes();

  bool isGenerating() const { return _isGenerating; }

  // --- queue refresh (the passenger refresh prop and the passenger revive)
  // With vehicles at the bus stop that have free seats, the head of the
  // queue is re-coloured to fill exactly those seats and the rest is drawn
  // again from the colours still owed; with none, the queue is regrouped so
  // that passengers of one colour stand together. A re-coloured passenger
  // gives its old colour back to the budget and takes its new one from it.
  void VisitorRefresh();
  // The passenger refresh button: spends a held refresh, else asks for a video.
  void VisitorRefreshButtonClick();
  // Vehicles at (or reserved for) a slot other than the VIP one, with room.
  std::vector<CarController*> GetAvailableCars() const;
  // One colour per free seat, vehicle after vehicle, never more than the queue holds.
  std::vector<VisitorType> GetVisitorsForAvailableCars(const std::vector<CarController*>& cars) const;
  // The head of the queue takes `wanted` one to one; the rest is drawn again.
  void ApplyVisitorColorChanges(const std::vector<VisitorType>& wanted);
  // Re-draws the queue from `position` on, in runs of one colour; advances `position`.
  void AssignRandomColorsToRemainingVisitors(int& position);
  // A colour the spawn ranges allow now and the budget still owes; None when there is none.
  VisitorType GetRandomAvailableVisitorType();
  // Colour blocks in a random order, each block shuffled inside; colours and budgets stay.
  void ShuffleQueueVisitors();
  // The colour's remaining budget; 0 without a record.
  int GetMaxGroupSize(VisitorType type);

 private:
  // The colours of the groups at `indices`, repeats kept; bad positions are left out.
  std::vector<VisitorType> GroupColours(const std::vector<int32_t>& indices) const;
  // Logs the positions of `range` that name no group.
  void CheckGroupPositions(const VisitorSpawnRange& range) const;
  // One final range over every group, for a level without a configuration.
  std::shared_ptr<LevelVisitorConfig> DefaultConfig(const std::string& levelName) const;
  LevelDataManager* LevelData() const;
  // The run's queue; null without a run.
  LevelRun* Queue() const;
  void EndGeneration();

  PlayContext* play_ = nullptr;

  bool _isGenerating = false;
};

}  // namespace curb
