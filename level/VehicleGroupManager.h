#pragma once
// Level setup and the lot's fleet. Init chooses the layout for a level number
// by the category rules, builds it, thins it to the level's vehicle limit,
// disguises some vehicles, applies a pending vehicle-removing reward, colours
// and counts the fleet and sets the seat budget. It also keeps the fleet
// lists, picks random vehicles, takes a vehicle off the books when it leaves
// the lot, and re-deals colours within each kind for the vehicle refresh.

#include <string>
#include <string_view>
#include <vector>

#include "core/Fleet.h"
#include "core/Signal.h"
#include "core/Types.h"
#include "level/CarStatisticsManager.h"
#include "platform/scene/Component.h"

namespace curb {

class CarController;
class ComponentRegistry;
class LevelDataManager;
class LevelManager;
class PlayContext;
class VehicleGroup;
class VisitorSpawnManager;
struct Template;

class VehicleGroupManager : public Component, public FleetList {
 public:
  static constexpr int kRefreshPasses = 3;
  static constexpr float kRefreshPassSeconds = 0.5f;  // game time

  // Most vehicles level `level` keeps after the cut.
  static int VehicleLimit(int level) { return 4 * level + 12; }
  // Vehicles the cut removes from a level that built `totalCarNum`.
  static int CutCount(int level, int totalCarNum);
  // Vehicles disguised on a level that has them: 1 below level 4, else 2.
  static int DisguiseCount(int level);
  // Levels 16, 19, 22, ...: the hard pools replace the simple ones.
  static bool IsHardStep(int level) { return level >= 15 && level % 3 == 1; }

  // Scene-set, in order: a group's position is the layout file's
  // vehicleGroupIndex and the spawn configuration's allowed index.
  std::vector<VehicleGroup*> vehicleGroups;
  // Every lot vehicle of each kind across all groups.
  std::vector<CarController*> totalBusPool;
  std::vector<CarController*> totalVanPool;
  std::vector<CarController*> totalCarPool;
  // The level's vehicles in the lot outside any garage.
  std::vector<CarController*> totalVehicles;
  std::vector<CarController*>& TotalVehicles() override { return totalVehicles; }
  std::vector<CarStatisticsManager> carStatisticsManagers;
  // Vehicles created for the level, garage vehicles included.
  int totalCarNum = 0;
  // Scene-set templates the layout loader builds from.
  const Template* busTemplate = nullptr;
  const Template* vanTemplate = nullptr;
  const Template* carTemplate = nullptr;
  const Template* undergroundParkingTemplate = nullptr;

  VisitorSpawnManager* visitorSpawnManager = nullptr;
  LevelManager* levelManager = nullptr;
  // The spawn configurations the colours are read from.
  LevelDataManager* levelDataManager = nullptr;

  void Awake() override;

  // Sets up level `level` with a freshly chosen layout; returns its name.
  std::string Init(int level);
  // Sets up level `level` again with the layout `levelName`; returns the
  // name built (another one only when `levelName` cannot be built).
  std::string RestartInit(int level, const std::string& levelName);

  // Gives each group a different colour of the level's configured list.
  void InitializeVehicleGroups(const std::string& levelName);
  // The first record for `kind` and `colour`, or null.
  CarStatisticsManager* GetCarStatisticsManagerByType(CarType kind, VisitorType colour);
  // Up to `count` distinct vehicles of totalVehicles, in draw order.
  std::vector<CarController*> GetRandomCarControllers(int count);
  // Removes `count` random lot vehicles: with the vanishing effect or at once.
  void RandomDestroyCar(int count, bool needAnimation);
  // Marks `count` random lot vehicles as disguised; the look follows at group setup.
  void RandomSetUnKnowCar(int count);
  // `car` leaves the lot: off its group's list, its kind pool and its
  // record, and it has no group any more. totalVehicles keeps it. Reached
  // through the vehicle's MoveTo, which also moves its place.
  void LeaveVehicleGroup(CarController& car);

  // Re-deals colours within each kind three times, 0.5 s apart, with taps refused.
  Routine ShuffleVehicleColors();
  // A refresh is dealing colours: taps stay refused until it ends.
  bool isRefreshing = false;
  void VehicleRefresh();
  // The refresh button: spends a held prop, otherwise asks for a video.
  void VehicleRefreshButtonClick();
  void ShuffleVehiclePool(std::vector<CarController*>& pool, CarType kind);
  // Distinct colours of the kind's pool, in order of first appearance.
  std::vector<VisitorType> GetVehicleColorsByType(CarType kind);
  void FisherYatesShuffle(std::vector<VisitorType>& colours);
  void AssignColorsToVehicles(std::vector<CarController*>& pool, const std::vector<VisitorType>& colours);
  // A shuffle pass dealt a vehicle its colour: the vehicle and the colour it had before.
  Signal<CarController&, VisitorType> colourDealt;
  // The kind's pool; null for a value that is no kind.
  std::vector<CarController*>* GetVehiclePoolByType(CarType kind);

 private:
  void ClearFleetBooks();
  // Builds `name`; when that fails, falls back to other pools so a level always stands.
  std::string LoadLevel(const std::string& name, std::string_view category);
  bool TryLoad(const std::string& name);
  std::string DrawFrom(const std::string& category);
  void FinishSetup(const std::string& levelName);

  PlayContext* play_ = nullptr;
};

// Scene readers for "VehicleGroupManager" and "VehicleGroup".
void RegisterFleetReaders(ComponentRegistry& registry);

}  // namespace curb
