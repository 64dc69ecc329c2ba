#pragma once
// Owns the level files: the four level pools built from the layout files in
// the resource store, building a level's vehicles and garages from its two
// files, and the authoring operations that write them back out.
//
// A level is named by three parts joined with "_" (tier, kind, number):
// "Simple_Common_3" reads Data/VehicleData/Simple_Common/VehicleData_3 and
// Data/UndergroundParkingData/Simple_Common/UndergroundParkingData_3.
// Group anchors and the garage owner stand at the scene origin, unrotated,
// so the poses in the files are both local and scene poses.

#include <string>
#include <string_view>
#include <vector>

#include "core/Types.h"
#include "level/LevelPool.h"
#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace curb {

class CarController;
struct VehicleData;
class LevelDataManager;
class UndergroundParkingManager;
class VehicleGroupManager;

class LevelManager : public Component {
 public:
  // Level authoring output, under the application's data folder.
  static constexpr std::string_view kSavedFolder = "SavedVehicleData";
  // A layout file's name (without extension) that a level name leads back
  // to: "VehicleData_" and a number. Only such files make the pools.
  static bool IsLevelFileName(std::string_view name);
  // Two vehicles of a kind closer than this, turned less than kSameAngle
  // degrees apart, are one vehicle.
  static constexpr float kSameDistance = 0.1f;
  static constexpr float kSameAngle = 3.0f;
  // Authoring: vehicles closer than this stand on the same spot.
  static constexpr float kStackedDistance = 0.001f;
  // A draw keeps clear of the play's last this many levels.
  static constexpr size_t kRecentLevels = 5;

  LevelPool simpleSpecialLevelPool;
  LevelPool hardSpecialLevelPool;
  LevelPool simpleCommonLevelPool;
  LevelPool hardCommonLevelPool;
  VehicleGroupManager* vehicleGroupManager = nullptr;
  UndergroundParkingManager* undergroundParkingManager = nullptr;
  LevelDataManager* levelDataManager = nullptr;
  // False while the loaded level's tier is "Hard".
  bool currentIsNormalLevel = true;
  // Every vehicle built for the level, wherever it is now: the teardown walks it once.
  std::vector<CarController*> levelVehicles;
  // The play's last levels, oldest first (restarts not counted again).
  std::vector<std::string> recentLevels;

  // Finds the managers and builds the four pools.
  void Awake() override;
  // The pool of every layout file under Data/VehicleData/<category>.
  LevelPool InitializeLevelPool(std::string_view category);
  // The pool of "Simple_Special", "Hard_Special", "Simple_Common" or "Hard_Common"; null otherwise.
  LevelPool* PoolOf(std::string_view category);
  // A new level of the play has been set up.
  void NoteLevelPlayed(const std::string& levelName);

  // Replaces the lot with the level's vehicles and garages. False, with an
  // error and the previous level left standing, when the name is not three
  // parts, a file is missing or a file is not a layout, or the level could
  // never be won: no entry builds a vehicle, or its spawn configuration has no
  // range from 0 or gives no passenger to any group its vehicles are in.
  // totalCarNum then reads 0.
  bool LoadVehicleData(const std::string& levelName);
  // Authoring: writes the lot as "VehicleData_<name>.json" and
  // "UndergroundParkingData_<name>.json" into kSavedFolder. False (with an
  // error) for a name that could leave the folder or a failed write.
  bool SaveVehicleData(const std::string& levelName);
  // Authoring: lifts vehicles standing on the same spot 2 units apart.
  void FindVehiclesWithSamePosition();

 private:
  bool IsPlayable(const std::string& levelName, const std::string& vehiclePath,
                  const std::vector<VehicleData>& vehicles) const;
  CarController* FindSameVehicle(CarType kind, const Vector3& position, const Quaternion& rotation) const;
  void TearDownLevel();
};

}  // namespace curb
