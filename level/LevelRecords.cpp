#include "level/LevelRecords.h"

#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "platform/json/Json.h"
#include "platform/log/Log.h"

namespace curb {

namespace {

// The record's one list field, or null (with an error) when it is not there.
const Json* ListOf(const std::optional<Json>& root, std::string_view key, std::string_view what) {
  if (!root) return nullptr;
  if (!root->is_object()) {
    Log::Error(std::string("关卡文件不是对象: ") + std::string(what));
    return nullptr;
  }
  auto list = root->find(key);
  if (list == root->end() || !list->is_array()) {
    Log::Error("关卡文件缺少列表 " + std::string(key) + ": " + std::string(what));
    return nullptr;
  }
  // Points into the caller's parsed document, so that document must outlive the pointer. Both
  // readers keep it as a local for the whole call.
  return &*list;
}

// Why a pose field of an entry cannot stand, or empty. A field that is there
// must hold its components (those there) as numbers within kMaxCoordinate:
// one that took a default instead would put the vehicle somewhere else than
// the file says.
std::string PoseProblem(const Json& entry, const char* key, std::initializer_list<const char*> components) {
  const auto field = entry.find(key);
  if (field == entry.end()) return {};
  if (!field->is_object()) return std::string(key) + " is not an object";
  for (const char* name : components) {
    const auto value = field->find(name);
    if (value == field->end()) continue;
    const bool number = value->is_number();
    const double v = number ? value->get<double>() : 0;
    if (!number || !(std::fabs(v) <= kMaxCoordinate))
      return std::string(key) + "." + name + " is " + DumpJson(*value).substr(0, 40) + ", not a number within ±" +
             std::to_string(static_cast<long>(kMaxCoordinate));
  }
  return {};
}

// A rotation the game can turn by: a unit quaternion (a zero one turns every direction into nothing).
std::string RotationProblem(const Quaternion& rotation) {
  const float length = glm::length(rotation);
  if (std::fabs(length - 1) <= kUnitTolerance) return {};
  char text[96];
  std::snprintf(text, sizeof text, "rotation has length %.3g, not a unit quaternion", static_cast<double>(length));
  return text;
}

// The error that refuses the whole file for one entry.
void RefuseEntry(const std::string& entry, const std::string& problem, std::string_view what) {
  Log::Error(entry + ": " + problem + "，整个文件未加载: " + std::string(what));
}

}  // namespace

std::string WriteVehicleSaveData(const VehicleSaveData& data) {
  Json vehicles = Json::array();
  // List order is part of the data: garages refer to vehicles by position, so entries must not be
  // sorted or left out here.
  for (const VehicleData& vehicle : data.vehicles) {
    // Keys come out sorted, which is also the documented field order.
    Json entry = Json::object();
    // Stored as the enum's number, so renumbering CarType would change the meaning of files
    // already written.
    entry["carType"] = static_cast<int>(vehicle.carType);
    entry["position"] = vehicle.position;
    entry["rotation"] = vehicle.rotation;
    entry["vehicleGroupIndex"] = vehicle.vehicleGroupIndex;
    vehicles.push_back(std::move(entry));
  }
  return DumpJson(Json{{"vehicles", std::move(vehicles)}}, 4);
}

std::string WriteUndergroundParkingSaveData(const UndergroundParkingSaveData& data) {
  Json garages = Json::array();
  for (const UndergroundParkingData& garage : data.parkingDataList) {
    Json entry = Json::object();
    entry["index"] = garage.index;
    entry["position"] = garage.position;
    entry["rotation"] = garage.rotation;
    entry["vehicleIndicesInParking"] = garage.vehicleIndicesInParking;
    garages.push_back(std::move(entry));
  }
  return DumpJson(Json{{"parkingDataList", std::move(garages)}}, 4);
}

std::optional<VehicleSaveData> ReadVehicleSaveData(std::string_view text, std::string_view what) {
  const std::optional<Json> root = ParseJson(text, what);
  const Json* list = ListOf(root, "vehicles", what);
  if (!list) return std::nullopt;
  if (list->size() > kMaxLayoutVehicles) {
    Log::Error("关卡文件的车辆超过 " + std::to_string(kMaxLayoutVehicles) + " 辆 (" + std::to_string(list->size()) +
               ")，未加载: " + std::string(what));
    return std::nullopt;
  }
  VehicleSaveData data;
  for (size_t i = 0; i < list->size(); ++i) {
    const Json& entry = (*list)[i];
    // Skipping it would shift every later vehicle, and the garage file names vehicles by position.
    if (!entry.is_object()) {
      Log::Error("车辆条目 vehicles[" + std::to_string(i) + "] 不是对象 (" + DumpJson(entry).substr(0, 40) +
                 ")，整个文件未加载: " + std::string(what));
      return std::nullopt;
    }
    const std::string label = "车辆条目 vehicles[" + std::to_string(i) + "]";
    for (const std::string& problem : {PoseProblem(entry, "position", {"x", "y", "z"}), PoseProblem(entry, "rotation", {"x", "y", "z", "w"})})
      if (!problem.empty()) {
        RefuseEntry(label, problem, what);
        return std::nullopt;
      }
    VehicleData vehicle;
    // A missing or broken kind or group must not turn into a real one: -1 is skipped by the loader.
    vehicle.carType = ReadEnum(entry, "carType", static_cast<CarType>(-1));
    vehicle.position = ReadVector3(entry, "position", vehicle.position);
    vehicle.rotation = ReadQuaternion(entry, "rotation", vehicle.rotation);
    if (const std::string problem = RotationProblem(vehicle.rotation); !problem.empty()) {
      RefuseEntry(label, problem, what);
      return std::nullopt;
    }
    vehicle.vehicleGroupIndex = ReadInt(entry, "vehicleGroupIndex", -1);
    data.vehicles.push_back(vehicle);
  }
  return data;
}

std::optional<UndergroundParkingSaveData> ReadUndergroundParkingSaveData(std::string_view text,
                                                                         std::string_view what) {
  const std::optional<Json> root = ParseJson(text, what);
  const Json* list = ListOf(root, "parkingDataList", what);
  if (!list) return std::nullopt;
  if (list->size() > kMaxGarages) {
    Log::Error("地下停车场超过 " + std::to_string(kMaxGarages) + " 个 (" + std::to_string(list->size()) +
               ")，未加载: " + std::string(what));
    return std::nullopt;
  }
  UndergroundParkingSaveData data;
  for (const Json& entry : *list) {
    if (!entry.is_object()) {
      Log::Error("地下停车场条目不是对象，已跳过: " + std::string(what));
      continue;
    }
    const std::string label = "地下停车场条目 parkingDataList[" + std::to_string(data.parkingDataList.size()) + "]";
    for (const std::string& problem : {PoseProblem(entry, "position", {"x", "y", "z"}), PoseProblem(entry, "rotation", {"x", "y", "z", "w"})})
      if (!problem.empty()) {
        RefuseEntry(label, problem, what);
        return std::nullopt;
      }
    UndergroundParkingData garage;
    garage.index = ReadInt(entry, "index", 0);
    garage.position = ReadVector3(entry, "position", garage.position);
    garage.rotation = ReadQuaternion(entry, "rotation", garage.rotation);
    if (const std::string problem = RotationProblem(garage.rotation); !problem.empty()) {
      RefuseEntry(label, problem, what);
      return std::nullopt;
    }
    if (auto indices = entry.find("vehicleIndicesInParking"); indices != entry.end()) {
      if (indices->is_array() && indices->size() > kMaxLayoutVehicles) {
        Log::Error("vehicleIndicesInParking 超过 " + std::to_string(kMaxLayoutVehicles) + " 项 (" +
                   std::to_string(indices->size()) + ")，未加载: " + std::string(what));
        return std::nullopt;
      }
      if (indices->is_array()) {
        // A broken index reads as -1, which the loader skips as out of range.
        for (const Json& index : *indices) garage.vehicleIndicesInParking.push_back(AsInt(index, what, -1));
      } else {
        Log::Error("vehicleIndicesInParking 不是数组: " + std::string(what));
      }
    }
    data.parkingDataList.push_back(std::move(garage));
  }
  return data;
}

}  // namespace curb
