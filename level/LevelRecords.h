#pragma once
// The two files a level is built from. The layout file lists every vehicle
// with its kind, scene pose and vehicle group; the garage file lists the
// underground garages with their pose and the vehicles queued inside, by
// their position in the layout's vehicle list. No colours are stored: the
// groups are coloured when the level starts.
//
// Layout file:  {"vehicles": [{"carType": 0|1|2, "position": {x,y,z},
//                 "rotation": {x,y,z,w}, "vehicleGroupIndex": n}, ...]}
// Garage file:  {"parkingDataList": [{"index": n, "position": {x,y,z},
//                 "rotation": {x,y,z,w}, "vehicleIndicesInParking": [i, ...]}, ...]}
// Other fields are ignored. Numbers are single precision. An entry without a
// usable carType or vehicleGroupIndex reads them as -1, which builds nothing.
// A layout entry that is not an object refuses the whole file (the garage
// file counts positions in the list). Limits, far above the shipped files
// (108 vehicles, 3 garages, 10 queued): kMaxLayoutVehicles vehicles per layout
// and queued per garage, kMaxGarages garages; a file past one is refused whole.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Types.h"
#include "platform/math/Math.h"

namespace curb {

constexpr size_t kMaxLayoutVehicles = 1000;
constexpr size_t kMaxGarages = 64;
// A pose beyond this many units from the origin is no place in any lot (the
// lot spans about 20, garage queues wait a few hundred below it).
constexpr double kMaxCoordinate = 1'000'000;
// How far from 1 a rotation's length may lie (the files hold single precision).
constexpr float kUnitTolerance = 0.01f;

struct VehicleData {
  // Read as stored: a value outside Bus, Van, Car survives so the loader can skip it.
  CarType carType = CarType::Car;
  Vector3 position{0, 0, 0};
  Quaternion rotation = Identity();
  int vehicleGroupIndex = 0;
};

struct VehicleSaveData {
  std::vector<VehicleData> vehicles;
};

struct UndergroundParkingData {
  int index = 0;  // written for reference; the loader uses list order
  Vector3 position{0, 0, 0};
  Quaternion rotation = Identity();
  // Head first: the order in which the garage lets them out.
  std::vector<int> vehicleIndicesInParking;
};

struct UndergroundParkingSaveData {
  std::vector<UndergroundParkingData> parkingDataList;
};

// Indented JSON, one field per line.
std::string WriteVehicleSaveData(const VehicleSaveData& data);
std::string WriteUndergroundParkingSaveData(const UndergroundParkingSaveData& data);

// nullopt, with an error naming `what`, when the text is not JSON, has no
// list under the record's one field, a layout entry is not an object or a
// limit is passed, or an entry's pose cannot stand: a position or rotation
// component that is there but no number within kMaxCoordinate (1e308, a
// string), or a rotation that is not a unit quaternion (a zero one turns
// nothing); the error names the entry. A garage entry that is not an object
// is skipped with an error; any other broken field takes its default.
std::optional<VehicleSaveData> ReadVehicleSaveData(std::string_view text, std::string_view what);
std::optional<UndergroundParkingSaveData> ReadUndergroundParkingSaveData(std::string_view text,
                                                                         std::string_view what);

}  // namespace curb
