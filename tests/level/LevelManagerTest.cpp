#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "core/PoolMgr.h"
#include "level/LevelDataManager.h"
#include "level/LevelManager.h"
#include "level/LevelRecords.h"
#include "level/VehicleGroup.h"
#include "level/VehicleGroupManager.h"
#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/ResourceStore.h"
#include "vehicles/CarController.h"
#include "vehicles/UndergroundParking.h"
#include "vehicles/UndergroundParkingManager.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

const fs::path kLevels = fs::path(CURBSIDE_TEST_FIXTURES) / "levels";
constexpr int kGroups = 3;

// Simple_Common_1: 9 entries; one is a duplicate pose, one an unknown kind,
// one names group 7 of 3; 6 vehicles are made, 2 of them queue in the first
// garage, so 4 stand in the lot.
struct LotVehicle {
  CarType kind;
  int group;
  Vector3 position;
  Quaternion rotation;  // glm order: w, x, y, z
};
const std::vector<LotVehicle> kSimpleCommon1Lot = {
    {CarType::Bus, 0, {1.5f, 0, 4}, Quaternion(1, 0, 0, 0)},
    {CarType::Car, 1, {-3, 0, 8}, Quaternion(0, 0, 1, 0)},
    {CarType::Van, 2, {2, 0, -2}, Quaternion(0.70710677f, 0, 0.70710677f, 0)},
    {CarType::Van, 1, {-3.05f, 0, 8}, Quaternion(-0.00872654f, 0, 0.99996192f, 0)},
};

// A lot with three group anchors and a garage owner at the origin, the four
// templates, and a LevelManager over a resource tree.
class Lot {
 public:
  explicit Lot(const fs::path& resourceRoot, const fs::path& dataRoot = {})
      : resources(resourceRoot), data(dataRoot) {
    world.SetResources(&resources);
    world.SetDataFolder(&data);
    for (auto [name, kind] : {std::pair{"Bus", CarType::Bus}, {"Van", CarType::Van}, {"Car", CarType::Car}}) {
      const CarType carType = kind;
      templates.push_back(world.templates().Add({name, [carType](GameObject& root) {
                                                   root.AddComponent<CarController>()->carType = carType;
                                                 }}));
    }
    const Template* garageTemplate = world.templates().Add({"UndergroundParking", [](GameObject& root) {
      auto* garage = root.AddComponent<UndergroundParking>();
      garage->startPoint = &root.world().CreateObject("Start", &root.transform())->transform();
      garage->startPoint->SetLocalPosition({0, 0, 1});
      garage->endPoint = &root.world().CreateObject("End", &root.transform())->transform();
      garage->endPoint->SetLocalPosition({0, 0, 4});
    }});

    world.BeginConstruction();
    fleet = world.CreateObject("VehicleGroupManager")->AddComponent<VehicleGroupManager>();
    GameObject* groupsRoot = world.CreateObject("VehicleGroups");
    for (int i = 0; i < kGroups; ++i)
      groups.push_back(world.CreateObject("VehicleGroup" + std::to_string(i), &groupsRoot->transform())
                           ->AddComponent<VehicleGroup>());
    garages = world.CreateObject("UndergroundParkings")->AddComponent<UndergroundParkingManager>();
    levels = world.CreateObject("LevelManager")->AddComponent<LevelManager>();
    world.EndConstruction();

    fleet->vehicleGroups = groups;
    fleet->busTemplate = templates[0];
    fleet->vanTemplate = templates[1];
    fleet->carTemplate = templates[2];
    fleet->undergroundParkingTemplate = garageTemplate;
  }

  // What group setup does with the lists: every active vehicle under a group, by kind.
  void SortIntoGroups() {
    for (VehicleGroup* group : groups) {
      group->Buss.clear();
      group->Vans.clear();
      group->Cars.clear();
      for (CarController* car : group->gameObject().GetComponentsInChildren<CarController>()) {
        car->currentVehicleGroup = group;
        group->VehiclesOf(car->carType).push_back(car);
      }
    }
  }

  int GroupOf(const CarController* car) const {
    for (int i = 0; i < kGroups; ++i)
      if (car->transform().parent() == &groups[i]->transform()) return i;
    return -1;
  }

  World world;
  ResourceStore resources;
  DataFolder data;
  std::vector<const Template*> templates;
  VehicleGroupManager* fleet = nullptr;
  std::vector<VehicleGroup*> groups;
  UndergroundParkingManager* garages = nullptr;
  LevelManager* levels = nullptr;
};

void ExpectLot(const Lot& lot, const std::vector<LotVehicle>& expected) {
  ASSERT_EQ(lot.fleet->totalVehicles.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("vehicle " + std::to_string(i));
    const CarController* car = lot.fleet->totalVehicles[i];
    EXPECT_TRUE(car->gameObject().activeInHierarchy());
    EXPECT_EQ(car->carType, expected[i].kind);
    EXPECT_EQ(lot.GroupOf(car), expected[i].group);
    EXPECT_TRUE(Approximately(car->transform().localPosition(), expected[i].position));
    EXPECT_LT(Angle(car->transform().localRotation(), expected[i].rotation), 0.01f);
  }
}

TEST(LevelManagerTest, LayoutBuildsVehiclesInTheirGroupsAndFillsGarages) {
  Lot lot(kLevels);
  LogCapture log;
  ASSERT_TRUE(lot.levels->LoadVehicleData("Simple_Common_1"));

  EXPECT_TRUE(log.Contains("数据数量：9"));
  // The near-identical car pose is one vehicle; the unknown kind and the group
  // outside the list make none.
  EXPECT_TRUE(log.Contains("生成数量：6"));
  EXPECT_TRUE(log.Contains("车辆组序号超出范围", LogLevel::Error));
  EXPECT_EQ(lot.fleet->totalCarNum, 6);
  ExpectLot(lot, kSimpleCommon1Lot);

  // Garage one: the bus (index 8) then the car (index 7); -1 and 9 (one past
  // the end) are skipped quietly. Garage two asks for the car already taken.
  ASSERT_EQ(lot.garages->undergroundParkings.size(), 2u);
  UndergroundParking* first = lot.garages->undergroundParkings[0];
  UndergroundParking* second = lot.garages->undergroundParkings[1];
  ASSERT_EQ(first->cars.size(), 2u);
  EXPECT_EQ(first->cars[0]->carType, CarType::Bus);
  EXPECT_EQ(first->cars[1]->carType, CarType::Car);
  EXPECT_EQ(lot.GroupOf(first->cars[0]), 1);
  EXPECT_EQ(lot.GroupOf(first->cars[1]), 0);
  for (CarController* car : first->cars) EXPECT_EQ(car->currentUndergroundParking, first);
  EXPECT_TRUE(second->cars.empty());
  EXPECT_EQ(log.Count("地下车库为找到满足条件的相应车辆"), 1);
  EXPECT_TRUE(Approximately(first->transform().position(), Vector3(10, 0, 0)));
  EXPECT_EQ(first->transform().parent(), &lot.garages->transform());
  // Initialize ran: the head vehicle is already on its way out.
  EXPECT_FALSE(first->cars[0]->carCanClick);
  EXPECT_TRUE(log.Contains("关卡 Simple_Common_1 的车辆信息和地下停车场信息加载完成"));
  EXPECT_TRUE(lot.levels->currentIsNormalLevel);
}

TEST(LevelManagerTest, NextLevelReplacesTheLot) {
  Lot lot(kLevels);
  ASSERT_TRUE(lot.levels->LoadVehicleData("Simple_Common_1"));
  lot.SortIntoGroups();
  // One vehicle has left the lot for a slot: on no group list, still in the fleet.
  CarController* atSlot = lot.fleet->totalVehicles[0];
  lot.fleet->LeaveVehicleGroup(*atSlot);

  LogCapture log;
  ASSERT_TRUE(lot.levels->LoadVehicleData("Hard_Common_4"));
  EXPECT_EQ(log.Count("初始化未初始化的车辆"), 1);
  // Only the new level's one vehicle stands anywhere: the pool may hand an old object out again.
  int standing = 0;
  for (CarController* car : lot.world.FindObjectsOfType<CarController>()) {
    ++standing;
    EXPECT_EQ(car, lot.fleet->totalVehicles.at(0));
  }
  EXPECT_EQ(standing, 1);
  EXPECT_EQ(lot.fleet->totalCarNum, 1);
  EXPECT_TRUE(lot.garages->undergroundParkings.empty());
  // The old lot is off every list; the new vehicle stands on its group's.
  int listed = 0;
  for (VehicleGroup* group : lot.groups)
    for (const auto* list : {&group->Buss, &group->Vans, &group->Cars})
      for (CarController* car : *list) {
        ++listed;
        EXPECT_EQ(car, lot.fleet->totalVehicles.at(0));
      }
  EXPECT_EQ(listed, 1);
  EXPECT_FALSE(lot.levels->currentIsNormalLevel);
}

// Each case first builds Simple_Common_1, then asks for `name`.
TEST(LevelManagerTest, LevelsThatCannotBeBuiltLeaveTheLastOneStanding) {
  const struct {
    const char* name;
    const char* log;
  } cases[] = {
      {"Simple_Special_1", "数据文件格式错误"},  // layout is not JSON
      {"Simple_Special_2", "关卡 Simple_Special_2 的车辆或地下停车场数据文件不存在！"},  // garage file missing
      {"Simple_Common_9", "关卡 Simple_Common_9 的车辆或地下停车场数据文件不存在！"},
      {"Simple_Common", "关卡名无效"},
      {"Simple_Common_1_2", "关卡名无效"},
      {"Simple__1", "关卡名无效"},
      {"", "关卡名无效"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Lot lot(kLevels);
    ASSERT_TRUE(lot.levels->LoadVehicleData("Simple_Common_1"));
    LogCapture log;
    EXPECT_FALSE(lot.levels->LoadVehicleData(test.name));
    EXPECT_TRUE(log.Contains(test.log, LogLevel::Error));
    EXPECT_FALSE(log.Contains("数据数量："));
    EXPECT_EQ(lot.fleet->totalCarNum, 0);
    ExpectLot(lot, kSimpleCommon1Lot);
    EXPECT_EQ(lot.garages->undergroundParkings.size(), 2u);
  }
}

// Files that parse but make a level nobody can win are refused before the
// old level goes: the caller then falls back as for a missing file.
// Simple_Common_1 there is one car in group 0 with a configuration for all groups.
TEST(LevelManagerTest, LevelsThatCanNeverBeWonAreRefusedNamingTheFile) {
  const fs::path root = fs::path(CURBSIDE_TEST_FIXTURES) / "unplayable";
  const struct {
    const char* name;
    const char* log;
  } cases[] = {
      // The garage names vehicle 2; dropping entry 1 would hand it the bus.
      {"Simple_Common_4",
       "车辆条目 vehicles[1] 不是对象 (42)，整个文件未加载: Data/VehicleData/Simple_Common/VehicleData_4"},
      {"Simple_Common_5", "关卡文件 Data/VehicleData/Simple_Common/VehicleData_5 没有能生成的车辆 (共 3 条, 类型未知 2, 车辆组无效 1)"},
      {"Simple_Common_6", "关卡文件 Data/VehicleData/Simple_Common/VehicleData_6 没有能生成的车辆 (共 0 条"},
      {"Simple_Common_7", "Data/VisitorConfig/Simple_Common/VisitorConfig_7 没有从 0 开始的生成区间"},
      {"Simple_Common_8", "Data/VisitorConfig/Simple_Common/VisitorConfig_8 没有为它的车辆组安排游客"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    Lot lot(root);
    // Made after the lot woke: given to it as a scene would have it found.
    lot.levels->levelDataManager = lot.world.CreateObject("LevelData")->AddComponent<LevelDataManager>();
    ASSERT_TRUE(lot.levels->LoadVehicleData("Simple_Common_1"));
    LogCapture log;
    EXPECT_FALSE(lot.levels->LoadVehicleData(test.name));
    EXPECT_TRUE(log.Contains(test.log, LogLevel::Error));
    EXPECT_EQ(lot.fleet->totalVehicles.size(), 1u) << "the last level still stands";
  }
  // Unknown kinds are named, once per file, not skipped in silence.
  Lot lot(root);
  LogCapture log;
  lot.levels->LoadVehicleData("Simple_Common_5");
  EXPECT_EQ(log.Count("未知车辆类型 7, 已跳过: Data/VehicleData/Simple_Common/VehicleData_5"), 1);
  EXPECT_TRUE(log.Contains("共 2 辆车类型未知", LogLevel::Warning));
}

TEST(LevelManagerTest, PoolsDrawEveryLevelOnceBeforeRefilling) {
  LogCapture log;
  Lot lot(kLevels);
  // The stray text file in the folder is no level.
  EXPECT_TRUE(log.Contains("未能加载关卡数据文件: Simple_Common", LogLevel::Warning));
  EXPECT_TRUE(log.Contains("Simple_Common关卡池初始化成功，包含 3 个关卡。"));
  EXPECT_TRUE(log.Contains("Hard_Common关卡池初始化成功，包含 1 个关卡。"));
  EXPECT_TRUE(log.Contains("Hard_Special关卡池初始化成功，包含 0 个关卡。"));

  LevelPool& pool = *lot.levels->PoolOf("Simple_Common");
  std::set<std::string> drawn;
  for (int i = 0; i < 3; ++i) drawn.insert(pool.GetRandomLevel(lot.world.random()));
  EXPECT_EQ(drawn, (std::set<std::string>{"Simple_Common_1", "Simple_Common_2", "Simple_Common_3"}));
  EXPECT_FALSE(log.Contains("关卡池已空，正在刷新关卡池..."));
  EXPECT_EQ(drawn.count(pool.GetRandomLevel(lot.world.random())), 1u);
  EXPECT_EQ(log.Count("关卡池已空，正在刷新关卡池..."), 1);
  EXPECT_EQ(pool.currentPool.size(), 2u);

  // A category without files draws nothing rather than crashing.
  LevelPool& none = *lot.levels->PoolOf("Hard_Special");
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(none.GetRandomLevel(lot.world.random()), "");
  EXPECT_EQ(lot.levels->PoolOf("First_Level"), nullptr);
}

class LevelManagerSaveTest : public ::testing::Test {
 protected:
  LevelManagerSaveTest() {
    root = fs::temp_directory_path() /
           ("curbside-level-save-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root);
  }
  ~LevelManagerSaveTest() override { fs::remove_all(root); }

  fs::path root;
};

TEST_F(LevelManagerSaveTest, SavedFilesBuildTheSameLevel) {
  const fs::path saved = root / "data" / "SavedVehicleData";
  {
    Lot lot(kLevels, root / "data");
    ASSERT_TRUE(lot.levels->LoadVehicleData("Simple_Common_1"));
    lot.SortIntoGroups();
    LogCapture log;
    ASSERT_TRUE(lot.levels->SaveVehicleData("Simple_Common_1"));
    EXPECT_TRUE(log.Contains("关卡 Simple_Common_1 的车辆信息和地下停车场信息已保存"));
  }
  // Into a resource tree under the names the loader reads.
  const fs::path resources = root / "resources";
  fs::create_directories(resources / "Data/VehicleData/Saved_Level");
  fs::create_directories(resources / "Data/UndergroundParkingData/Saved_Level");
  fs::copy_file(saved / "VehicleData_Simple_Common_1.json", resources / "Data/VehicleData/Saved_Level/VehicleData_1.json");
  fs::copy_file(saved / "UndergroundParkingData_Simple_Common_1.json",
                resources / "Data/UndergroundParkingData/Saved_Level/UndergroundParkingData_1.json");

  // Saved in group order, per group buses, vans, cars: the garage holds the
  // bus of group 1 (index 2) and then the car of group 0 (index 1).
  const auto garages = ReadUndergroundParkingSaveData(
      *ReadFileText(saved / "UndergroundParkingData_Simple_Common_1.json"), "saved garages");
  ASSERT_TRUE(garages);
  ASSERT_EQ(garages->parkingDataList.size(), 2u);
  EXPECT_EQ(garages->parkingDataList[0].vehicleIndicesInParking, (std::vector<int>{2, 1}));
  EXPECT_EQ(garages->parkingDataList[1].index, 1);

  Lot lot(resources);
  LogCapture log;
  ASSERT_TRUE(lot.levels->LoadVehicleData("Saved_Level_1"));
  EXPECT_TRUE(log.Contains("数据数量：6"));
  EXPECT_EQ(lot.fleet->totalCarNum, 6);
  // Same lot, now in saved order: group 0's bus, group 1's van and car, group 2's van.
  ExpectLot(lot, {kSimpleCommon1Lot[0], kSimpleCommon1Lot[3], kSimpleCommon1Lot[1], kSimpleCommon1Lot[2]});
  ASSERT_EQ(lot.garages->undergroundParkings.size(), 2u);
  const std::vector<CarController*>& queued = lot.garages->undergroundParkings[0]->cars;
  ASSERT_EQ(queued.size(), 2u);
  EXPECT_EQ(std::tuple(queued[0]->carType, lot.GroupOf(queued[0])), std::tuple(CarType::Bus, 1));
  EXPECT_EQ(std::tuple(queued[1]->carType, lot.GroupOf(queued[1])), std::tuple(CarType::Car, 0));
}

TEST_F(LevelManagerSaveTest, NamesThatCouldLeaveTheFolderAreRefused) {
  Lot lot(kLevels, root);
  ASSERT_TRUE(lot.levels->LoadVehicleData("Simple_Common_1"));
  lot.SortIntoGroups();
  for (const char* name : {"../Simple_Common_1", "a/b", "..", "Simple..Common_1", "a\\b", ""}) {
    SCOPED_TRACE(name);
    LogCapture log;
    EXPECT_FALSE(lot.levels->SaveVehicleData(name));
    EXPECT_TRUE(log.Contains("关卡名无效，拒绝保存", LogLevel::Error));
  }
  EXPECT_TRUE(fs::is_empty(root));
}

TEST(LevelManagerTest, StackedVehiclesAreFoundAndLifted) {
  Lot lot(kLevels);
  ASSERT_TRUE(lot.levels->LoadVehicleData("Simple_Common_1"));
  std::vector<CarController*>& fleet = lot.fleet->totalVehicles;
  // The van of group 2 is put on the bus's spot, within the 0.001 tolerance.
  fleet[2]->transform().SetPosition(Vector3(1.5f, 0, 4.0005f));
  LogCapture log;
  lot.levels->FindVehiclesWithSamePosition();
  EXPECT_EQ(log.Count("辆车辆在同一位置"), 1);
  EXPECT_TRUE(log.Contains("找到 2 辆车辆在同一位置: (1.50, 0.00, 4.00)"));
  EXPECT_FLOAT_EQ(fleet[0]->transform().position().y, 2);
  EXPECT_FLOAT_EQ(fleet[2]->transform().position().y, 2);
  EXPECT_FLOAT_EQ(fleet[1]->transform().position().y, 0);
  EXPECT_FLOAT_EQ(fleet[3]->transform().position().y, 0);
}

}  // namespace
}  // namespace curb
