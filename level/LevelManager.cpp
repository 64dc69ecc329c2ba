/*
 * Turns level files into a playable lot and writes an edited lot back out. At startup it looks up
 * its scene partners and lists four layout folders into pools of level names. A load reads and
 * checks both of a level's files first, then tears down the old lot, builds vehicles from pooled
 * objects and moves some into garages. levelVehicles keeps what was built until the next teardown,
 * while the fleet list in VehicleGroupManager loses the vehicles that go into garages. Kind and
 * pose identify a vehicle, both when duplicates are dropped and when garage entries are resolved.
 */
#include "level/LevelManager.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <set>
#include <vector>

#include "core/LevelName.h"
#include "core/PlayContext.h"
#include "core/PoolMgr.h"
#include "level/LevelDataManager.h"
#include "level/LevelRecords.h"
#include "level/VehicleGroup.h"
#include "level/VehicleGroupManager.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/ResourceStore.h"
#include "vehicles/CarController.h"
#include "vehicles/UndergroundParking.h"
#include "vehicles/UndergroundParkingManager.h"

namespace curb {

namespace {

// Both folder names end in a slash because the category is appended directly.
constexpr std::string_view kVehicleFolder = "Data/VehicleData/";
constexpr std::string_view kParkingFolder = "Data/UndergroundParkingData/";
constexpr std::string_view kVehicleFilePrefix = "VehicleData_";

// snprintf cuts the text to the buffer, so huge coordinates shorten the log line instead of
// overrunning it.
std::string FormatPosition(const Vector3& position) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", position.x, position.y, position.z);
  return text;
}

// Level names end up in file names: nothing that could climb out of the folder.
bool IsSafeLevelName(std::string_view name) {
  if (name.empty() || name.find("..") != std::string_view::npos) return false;
  // The cast matters where char is signed: bytes of non-ASCII UTF-8 text would be negative there,
  // compare below 0x20 and get such names refused.
  return std::none_of(name.begin(), name.end(), [](char c) {
    return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
}

// Null has two causes: a kind outside the three, or a template that was not set on the fleet.
// IsPlayable counts both as an unknown kind; LoadVehicleData tells them apart by testing IsKind
// first.
const Template* TemplateOf(const VehicleGroupManager& fleet, CarType kind) {
  switch (kind) {
    case CarType::Bus: return fleet.busTemplate;
    case CarType::Van: return fleet.vanTemplate;
    case CarType::Car: return fleet.carTemplate;
  }
  return nullptr;
}

// The number in a layout entry need not match an enumerator, so the kind is tested before it is
// used to build.
bool IsKind(CarType kind) { return kind == CarType::Bus || kind == CarType::Van || kind == CarType::Car; }

}  // namespace

bool LevelManager::IsLevelFileName(std::string_view name) {
  if (!name.starts_with(kVehicleFilePrefix)) return false;
  const std::string_view number = name.substr(kVehicleFilePrefix.size());
  // Nine digits at most keep the number within a 32-bit int. "VehicleData_12" passes;
  // "VehicleData_" and "VehicleData_1a" do not.
  return !number.empty() && number.size() <= 9 &&
         std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A manager that is not in the scene leaves a null pointer here, and the methods that need it test
// for that. The pools depend on the resource store, not on these managers.
void LevelManager::Awake() {
  vehicleGroupManager = world().FindObjectOfType<VehicleGroupManager>(true);
  undergroundParkingManager = world().FindObjectOfType<UndergroundParkingManager>(true);
  levelDataManager = world().FindObjectOfType<LevelDataManager>(true);
  simpleSpecialLevelPool = InitializeLevelPool(LevelName::kSimpleSpecial);
  hardSpecialLevelPool = InitializeLevelPool(LevelName::kHardSpecial);
  simpleCommonLevelPool = InitializeLevelPool(LevelName::kSimpleCommon);
  hardCommonLevelPool = InitializeLevelPool(LevelName::kHardCommon);
}

// Without a resource store the result is an empty pool and an error, so startup goes on.
LevelPool LevelManager::InitializeLevelPool(std::string_view category) {
  const std::string warning = "未能加载关卡数据文件: " + std::string(category);
  std::vector<std::string> levels;
  ResourceStore* resources = world().resources();
  if (!resources) {
    Log::Error("资源库不可用，关卡池为空: " + std::string(category));
  } else {
    // Only VehicleData_<number> can be loaded back by its level name; the
    // folder is listed, not read: a level's file is read when it is played.
    int strays = 0;
    // The filter also counts the names it turns down, so one warning can cover them all.
    const auto files = resources->ListTexts(std::string(kVehicleFolder) + std::string(category), [&](std::string_view name) {
      const bool level = IsLevelFileName(name);
      if (!level) ++strays;
      return level;
    });
    if (strays > 0) Log::Warning(warning + " (" + std::to_string(strays) + " 个文件不是 VehicleData_<编号>, 已跳过)");
    for (const ResourceStore::Listed& file : files) {
      // The listing already gives the size, so an empty file is kept out of the pool without being
      // read.
      if (file.bytes == 0) {
        Log::Warning(warning + " (" + file.name + " 是空文件)");
        continue;
      }
      // Cutting the prefix leaves the number: "VehicleData_3" in category "Simple_Common" becomes
      // "Simple_Common_3", the name LoadVehicleData later splits to find the file again.
      levels.push_back(LevelName(category, file.name.substr(kVehicleFilePrefix.size())).ToString());
    }
    // Reached with strays when the folder holds nothing usable; those were reported above, so this
    // warning is kept for a folder that listed nothing.
    if (files.empty() && strays == 0) Log::Warning(warning);
  }
  Log::Info(std::string(category) + "关卡池初始化成功，包含 " + std::to_string(levels.size()) + " 个关卡。");
  return LevelPool(std::move(levels));
}

// The pointer leads to this component's own member, so drawing from it changes the shared pool and
// it must not outlive the manager.
LevelPool* LevelManager::PoolOf(std::string_view category) {
  if (category == LevelName::kSimpleSpecial) return &simpleSpecialLevelPool;
  if (category == LevelName::kHardSpecial) return &hardSpecialLevelPool;
  if (category == LevelName::kSimpleCommon) return &simpleCommonLevelPool;
  if (category == LevelName::kHardCommon) return &hardCommonLevelPool;
  return nullptr;
}

// Names are not merged: a level noted twice takes two of the five places. Noting a sixth drops the
// oldest.
void LevelManager::NoteLevelPlayed(const std::string& levelName) {
  recentLevels.push_back(levelName);
  if (recentLevels.size() > kRecentLevels) recentLevels.erase(recentLevels.begin());
}

// Returns the first match in fleet order. Vehicles moved into a garage have left that list and are
// not found again. The caller must have checked vehicleGroupManager.
CarController* LevelManager::FindSameVehicle(CarType kind, const Vector3& position, const Quaternion& rotation) const {
  for (CarController* car : vehicleGroupManager->totalVehicles) {
    if (!car || car->carType != kind) continue;
    const Transform& pose = car->transform();
    if (Distance(pose.position(), position) < kSameDistance && Angle(pose.rotation(), rotation) < kSameAngle)
      return car;
  }
  return nullptr;
}

// Collects and sorts first, then returns vehicles. The sort keys are taken before the first Init,
// so whatever Init changes in the groups or the fleet cannot disturb the order.
void LevelManager::TearDownLevel() {
  const std::vector<VehicleGroup*>& groups = vehicleGroupManager->vehicleGroups;
  const std::vector<CarController*>& fleet = vehicleGroupManager->totalVehicles;
  // An item that is not listed gives the list's size. The fleet test below reads that as "not on
  // the road", and in the sort it falls behind listed items.
  auto indexIn = [](const auto& list, const auto* item) {
    return static_cast<int>(std::find(list.begin(), list.end(), item) - list.begin());
  };
  auto groupUnder = [](const CarController& car) -> const VehicleGroup* {
    const Transform* parent = car.transform().parent();
    return parent ? parent->gameObject().GetComponent<VehicleGroup>() : nullptr;
  };
  // The pool hands objects out first in, first out, so the order vehicles go
  // back decides which object each vehicle of the next level is, and recorded
  // plays depend on it: the lot and its garages by group, kind (cars, vans,
  // buses) and build order; then those on the road in fleet order; then the
  // rest by the group they stand under.
  struct Visit {
    // Compared left to right: stage, then position within the stage. A lot vehicle in group 1 with
    // kindOrder 0, built fifth, gets {0, 1, 0, 4} and goes before {1, 0, 0, 0}, the first fleet
    // vehicle outside the lot.
    std::array<int, 4> order;
    CarController* car;
  };
  std::vector<Visit> visits;
  // The list is taken over before any Init runs, so levelVehicles is already empty while vehicles
  // go back and ready for the next build.
  const std::vector<CarController*> built = std::move(levelVehicles);
  levelVehicles.clear();
  for (int builtIndex = 0; builtIndex < static_cast<int>(built.size()); ++builtIndex) {
    CarController* car = built[builtIndex];
    if (!car || car->carPlace() == CarPlace::Pooled) continue;
    const bool inLot = car->carPlace() == CarPlace::InLot || car->carPlace() == CarPlace::InGarage;
    // Reverses the numeric order of CarType, so renumbering that enum would change which pooled
    // object each later vehicle gets.
    const int kindOrder = 2 - static_cast<int>(car->carType);
    if (inLot && car->currentVehicleGroup)
      visits.push_back({{0, indexIn(groups, car->currentVehicleGroup), kindOrder, builtIndex}, car});
    else if (const int fleetIndex = indexIn(fleet, car); fleetIndex < static_cast<int>(fleet.size()))
      visits.push_back({{1, fleetIndex, 0, 0}, car});
    else
      visits.push_back({{2, indexIn(groups, groupUnder(*car)), builtIndex, 0}, car});
  }
  std::sort(visits.begin(), visits.end(), [](const Visit& a, const Visit& b) { return a.order < b.order; });
  // One pass: each vehicle leaves its one owner and goes back to the pool once.
  for (const Visit& visit : visits) {
    // The place is read again so that a vehicle pooled since the list was collected is not
    // returned twice.
    if (visit.car->carPlace() == CarPlace::Pooled) continue;
    if (visit.order[0] != 0) Log::Info("初始化未初始化的车辆");
    visit.car->Init();
  }
  vehicleGroupManager->totalVehicles.clear();
  // Only a vehicle laid into the scene by hand can still be listed here.
  for (VehicleGroup* group : groups) {
    if (!group) continue;
    group->Buss.clear();
    group->Vans.clear();
    group->Cars.clear();
  }
  // Garages follow the vehicles, because the pass above still reads the place and group of those
  // waiting inside.
  if (undergroundParkingManager) undergroundParkingManager->Init();
}

bool LevelManager::LoadVehicleData(const std::string& levelName) {
  if (!vehicleGroupManager) {
    Log::Error("场景中没有 VehicleGroupManager，无法加载关卡 " + levelName);
    return false;
  }
  // Reset before the checks, so each refusal below leaves the count at 0 even though the old
  // vehicles still stand.
  vehicleGroupManager->totalCarNum = 0;

  const LevelName name(levelName);
  if (!name.valid()) {
    Log::Error("关卡名无效（应为 层级_类型_编号）: " + PrintableName(levelName));
    return false;
  }
  const std::string vehiclePath = std::string(kVehicleFolder) + name.category() + "/VehicleData_" + name.number();
  const std::string parkingPath =
      std::string(kParkingFolder) + name.category() + "/UndergroundParkingData_" + name.number();
  ResourceStore* resources = world().resources();
  std::optional<std::string> vehicleText, parkingText;
  if (resources) {
    vehicleText = resources->LoadText(vehiclePath);
    parkingText = resources->LoadText(parkingPath);
  }
  // A missing resource store ends here too, since both texts are then still empty optionals.
  if (!vehicleText || !parkingText) {
    Log::Error("关卡 " + levelName + " 的车辆或地下停车场数据文件不存在！");
    return false;
  }

  // Both files are checked before anything is torn down, so a broken level leaves the last one standing.
  const std::optional<VehicleSaveData> vehicleData = ReadVehicleSaveData(*vehicleText, vehiclePath);
  const std::optional<UndergroundParkingSaveData> parkingData = ReadUndergroundParkingSaveData(*parkingText, parkingPath);
  if (!vehicleData || !parkingData) {
    Log::Error("关卡 " + levelName + " 的数据文件格式错误，未加载");
    return false;
  }
  // A level that would stand with no vehicle, or with no passenger for its vehicles, can never be won.
  if (!IsPlayable(levelName, vehiclePath, vehicleData->vehicles)) return false;
  // Set and announced after the last check that can refuse the level, so a refused one changes no
  // flag and raises nothing.
  currentIsNormalLevel = !name.IsHard();
  PlayContext::Of(world()).layoutBuilt.Raise(currentIsNormalLevel);

  TearDownLevel();
  std::vector<CarController*>& fleet = vehicleGroupManager->totalVehicles;
  const std::vector<VehicleGroup*>& groups = vehicleGroupManager->vehicleGroups;

  const std::vector<VehicleData>& vehicles = vehicleData->vehicles;
  Log::Info("数据数量：" + std::to_string(vehicles.size()));
  int created = 0;
  for (const VehicleData& entry : vehicles) {
    if (!IsKind(entry.carType)) continue;  // named by IsPlayable
    // The earlier entry wins, whatever group the later one names. Two buses with equal rotation at
    // x = 4.00 and 4.05 are 0.05 apart, under 0.1, so the second is not built.
    if (FindSameVehicle(entry.carType, entry.position, entry.rotation)) continue;
    const Template* recipe = TemplateOf(*vehicleGroupManager, entry.carType);
    if (!recipe) {
      Log::Error("缺少车辆模板: " + std::string(ToString(entry.carType)));
      continue;
    }
    if (entry.vehicleGroupIndex < 0 || entry.vehicleGroupIndex >= static_cast<int>(groups.size()) ||
        !groups[entry.vehicleGroupIndex]) {
      Log::Error("车辆组序号超出范围，已跳过: " + std::to_string(entry.vehicleGroupIndex));
      continue;
    }
    Transform* anchor = &groups[entry.vehicleGroupIndex]->transform();
    GameObject* object = PoolMgr::Of(world()).Get(*recipe, entry.position, entry.rotation, anchor);
    CarController* car = object ? object->GetComponent<CarController>() : nullptr;
    if (!car) {
      Log::Error("车辆模板没有 CarController: " + recipe->name);
      // The object is already out of the pool, so it has to be handed back before the entry is
      // dropped.
      if (object) PoolMgr::Of(world()).Push(object);
      continue;
    }
    // Set from the file because FindSameVehicle compares this field, for later entries and for the
    // garages below.
    car->carType = entry.carType;
    car->MoveTo(CarPlace::InLot, groups[entry.vehicleGroupIndex]);
    fleet.push_back(car);
    levelVehicles.push_back(car);
    ++created;
  }
  Log::Info("生成数量：" + std::to_string(created));
  // Counted before the garages take vehicles out of the fleet. With 12 built and 3 garaged,
  // totalCarNum is 12 and the fleet ends with 9.
  vehicleGroupManager->totalCarNum = static_cast<int>(fleet.size());

  const Template* garageTemplate = vehicleGroupManager->undergroundParkingTemplate;
  for (const UndergroundParkingData& entry : parkingData->parkingDataList) {
    // Tested inside the loop so a level without garages logs no error. On a break, the vehicles
    // meant for garages stay in the lot.
    if (!undergroundParkingManager || !garageTemplate) {
      Log::Error("缺少地下停车场模板或管理器，地下停车场未生成");
      break;
    }
    GameObject* object =
        PoolMgr::Of(world()).Get(*garageTemplate, entry.position, entry.rotation, &undergroundParkingManager->transform());
    UndergroundParking* garage = object ? object->GetComponent<UndergroundParking>() : nullptr;
    if (!garage) {
      Log::Error("地下停车场模板没有 UndergroundParking: " + garageTemplate->name);
      if (object) PoolMgr::Of(world()).Push(object);
      continue;
    }
    undergroundParkingManager->undergroundParkings.push_back(garage);
    for (int index : entry.vehicleIndicesInParking) {
      // Indices count entries of the vehicle file, not built vehicles. Skipped entries would shift
      // fleet positions, so the entry's kind and pose are used to find the vehicle.
      if (index < 0 || index >= static_cast<int>(vehicles.size())) continue;
      const VehicleData& wanted = vehicles[index];
      CarController* car = FindSameVehicle(wanted.carType, wanted.position, wanted.rotation);
      if (!car) {
        Log::Warning("地下车库为找到满足条件的相应车辆");
        continue;
      }
      car->MoveTo(CarPlace::InGarage, garage);
      // Once out of the fleet, a vehicle named by a second garage entry is no longer matched, and
      // that entry gets the warning instead.
      fleet.erase(std::remove(fleet.begin(), fleet.end(), car), fleet.end());
    }
    // Runs after the garage's vehicles have been moved in.
    garage->Initialize();
  }

  Log::Info("关卡 " + levelName + " 的车辆信息和地下停车场信息加载完成");
  return true;
}

// Applies the same kind, template and group tests as the build loop, but builds nothing, so a
// refusal leaves the scene untouched. The caller must have checked vehicleGroupManager.
bool LevelManager::IsPlayable(const std::string& levelName, const std::string& vehiclePath,
                              const std::vector<VehicleData>& vehicles) const {
  const std::vector<VehicleGroup*>& groups = vehicleGroupManager->vehicleGroups;
  std::set<int> groupsUsed;
  int unknownKinds = 0, badGroups = 0;
  for (const VehicleData& entry : vehicles) {
    if (!IsKind(entry.carType) || !TemplateOf(*vehicleGroupManager, entry.carType)) {
      // The first unknown kind is logged with its number; the total follows after the loop when
      // there is more than one, so a bad file cannot flood the log.
      if (unknownKinds++ == 0)
        Log::Warning("未知车辆类型 " + std::to_string(static_cast<int>(entry.carType)) + ", 已跳过: " + vehiclePath);
      continue;
    }
    if (entry.vehicleGroupIndex < 0 || entry.vehicleGroupIndex >= static_cast<int>(groups.size()) ||
        !groups[entry.vehicleGroupIndex]) {
      ++badGroups;
      continue;
    }
    groupsUsed.insert(entry.vehicleGroupIndex);
  }
  if (unknownKinds > 1) Log::Warning("共 " + std::to_string(unknownKinds) + " 辆车类型未知, 已跳过: " + vehiclePath);
  if (groupsUsed.empty()) {
    Log::Error("关卡文件 " + vehiclePath + " 没有能生成的车辆 (共 " + std::to_string(vehicles.size()) + " 条, 类型未知 " +
               std::to_string(unknownKinds) + ", 车辆组无效 " + std::to_string(badGroups) + "), 未加载");
    return false;
  }
  // Without a configuration every group gets passengers; a configuration must give some to these groups.
  const LevelDataManager* data = levelDataManager;
  const std::shared_ptr<LevelVisitorConfig> config = data ? data->LoadLevelConfigByName(levelName) : nullptr;
  if (!config) return true;
  const std::vector<VisitorSpawnRange>& ranges = config->spawnRanges;
  // Generation starts at count 0, so some range must hold it. An empty range list fails here and
  // the level is refused.
  const bool startsAtZero =
      std::any_of(ranges.begin(), ranges.end(), [](const VisitorSpawnRange& range) { return range.Holds(0); });
  // One shared group is enough. With vehicles in groups 0 and 2, a range allowing [1, 2] passes,
  // while [1, 3] alone does not.
  const bool reachesAGroup = std::any_of(ranges.begin(), ranges.end(), [&](const VisitorSpawnRange& range) {
    return std::any_of(range.allowedVisitorIndices.begin(), range.allowedVisitorIndices.end(),
                       [&](int32_t index) { return groupsUsed.count(index) > 0; });
  });
  if (startsAtZero && reachesAGroup) return true;
  Log::Error("关卡 " + levelName + " 的游客生成配置 " + LevelDataManager::ConfigPath(levelName) +
             (startsAtZero ? " 没有为它的车辆组安排游客" : " 没有从 0 开始的生成区间") + ", 未加载");
  return false;
}

// Accepts names that LoadVehicleData would refuse, such as "test", because the whole name goes
// into the file name and is not split into category and number.
bool LevelManager::SaveVehicleData(const std::string& levelName) {
  if (!IsSafeLevelName(levelName)) {
    Log::Error("关卡名无效，拒绝保存: " + PrintableName(levelName));
    return false;
  }
  DataFolder* folder = world().dataFolder();
  if (!folder || !vehicleGroupManager) {
    Log::Error("没有数据目录或 VehicleGroupManager，无法保存关卡 " + levelName);
    return false;
  }

  VehicleSaveData vehicleData;
  // Runs parallel to vehicleData.vehicles: position i in both is the same vehicle. The garage
  // entries below depend on that, so the two must be filled together.
  std::vector<CarController*> order;
  const std::vector<VehicleGroup*>& groups = vehicleGroupManager->vehicleGroups;
  for (size_t groupIndex = 0; groupIndex < groups.size(); ++groupIndex) {
    if (!groups[groupIndex]) continue;
    // The group's vehicles in the lot and those waiting in its garages, in scene order.
    const std::vector<CarController*> members = groups[groupIndex]->gameObject().GetComponentsInChildren<CarController>();
    for (CarType kind : {CarType::Bus, CarType::Van, CarType::Car}) {
      for (CarController* car : members) {
        // Comparing the group as well keeps out a vehicle that stands under this anchor but
        // belongs to another group, which would otherwise be written with the wrong index.
        if (car->carType != kind || car->currentVehicleGroup != groups[groupIndex]) continue;
        order.push_back(car);
        vehicleData.vehicles.push_back(VehicleData{car->carType, car->transform().position(),
                                                   car->transform().rotation(), static_cast<int>(groupIndex)});
      }
    }
  }

  UndergroundParkingSaveData parkingData;
  if (undergroundParkingManager) {
    const std::vector<UndergroundParking*> garages =
        undergroundParkingManager->gameObject().GetComponentsInChildren<UndergroundParking>();
    for (size_t garageIndex = 0; garageIndex < garages.size(); ++garageIndex) {
      UndergroundParking* garage = garages[garageIndex];
      UndergroundParkingData entry{static_cast<int>(garageIndex), garage->transform().position(),
                                   garage->transform().rotation(), {}};
      for (CarController* car : garage->cars) {
        auto found = std::find(order.begin(), order.end(), car);
        // Stores the vehicle's position in the vehicle file, which is what loading expects. A
        // garaged vehicle that was not written there is left out.
        if (found != order.end()) entry.vehicleIndicesInParking.push_back(static_cast<int>(found - order.begin()));
      }
      parkingData.parkingDataList.push_back(std::move(entry));
    }
  }

  // The parking file is attempted only after the vehicle file was written, so a failure can leave
  // the new vehicle file on disk.
  const bool written =
      folder->WriteText(kSavedFolder, "VehicleData_" + levelName + ".json", WriteVehicleSaveData(vehicleData)) &&
      folder->WriteText(kSavedFolder, "UndergroundParkingData_" + levelName + ".json",
                        WriteUndergroundParkingSaveData(parkingData));
  if (!written) {
    Log::Error("关卡 " + levelName + " 保存失败");
    return false;
  }
  Log::Info("关卡 " + levelName + " 的车辆信息和地下停车场信息已保存");
  return true;
}

void LevelManager::FindVehiclesWithSamePosition() {
  if (!vehicleGroupManager) return;
  struct Stack {
    Vector3 key;
    std::vector<CarController*> cars;
  };
  std::vector<Stack> stacks;
  for (CarController* car : vehicleGroupManager->totalVehicles) {
    if (!car) continue;
    const Vector3 position = car->transform().position();
    // Vehicles are compared with the first one of a stack, not with each other, so a stack cannot
    // creep along a row of close neighbours.
    auto stack = std::find_if(stacks.begin(), stacks.end(),
                              [&](const Stack& s) { return Distance(s.key, position) < kStackedDistance; });
    if (stack == stacks.end())
      stacks.push_back(Stack{position, {car}});
    else
      stack->cars.push_back(car);
  }
  for (const Stack& stack : stacks) {
    if (stack.cars.size() < 2) continue;
    Log::Info("找到 " + std::to_string(stack.cars.size()) + " 辆车辆在同一位置: " + FormatPosition(stack.key));
    for (CarController* car : stack.cars) car->transform().Translate(Vector3(0, 2, 0));
  }
}

}  // namespace curb
