// Spawn configurations and passenger generation: the configuration files and
// their lookups, the seat budget, and the generation routine's ranges, runs,
// caps, skips, queue room and clock.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/PointManager.h"
#include "core/PoolMgr.h"
#include "run/GameManager.h"
#include "run/VisitorController.h"
#include "level/LevelDataManager.h"
#include "level/VehicleGroup.h"
#include "level/VehicleGroupManager.h"
#include "level/VisitorSpawnManager.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/storage/ResourceStore.h"
#include "vehicles/CarController.h"

namespace curb {
namespace {

constexpr VisitorType R = VisitorType::Red;
constexpr VisitorType G = VisitorType::Green;
constexpr VisitorType B = VisitorType::Blue;

std::shared_ptr<LevelVisitorConfig> Config(std::string name, std::vector<VisitorSpawnRange> ranges) {
  auto config = std::make_shared<LevelVisitorConfig>();
  config->levelName = std::move(name);
  config->spawnRanges = std::move(ranges);
  return config;
}

// ---------------------------------------------------------------- configuration files

class SpawnConfigFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    levelData = world.CreateObject("LevelData")->AddComponent<LevelDataManager>();
    loaded = levelData->LoadAll(resources);
  }

  LogCapture log;
  World world;
  ResourceStore resources{CURBSIDE_TEST_FIXTURES "/spawn"};
  LevelDataManager* levelData = nullptr;
  int loaded = 0;
};

TEST_F(SpawnConfigFiles, LoadsEveryCategoryInOrderAndSkipsBrokenFiles) {
  ASSERT_EQ(loaded, 4);
  std::vector<std::string> names;
  for (const auto& config : levelData->levelConfigs) names.push_back(config->levelName);
  EXPECT_EQ(names,
            (std::vector<std::string>{"Simple_Common_1", "Simple_Common_1", "Simple_Common_4", "Hard_Common_1"}));
  EXPECT_TRUE(log.Contains("VisitorConfig/Simple_Common/VisitorConfig_3", LogLevel::Error));  // not JSON
  EXPECT_TRUE(log.Contains("缺少 levelName", LogLevel::Error));
  EXPECT_TRUE(log.Contains("与文件位置不符", LogLevel::Warning));  // Simple_Common_1 in VisitorConfig_2

  // Bad entries go, the rest of the file stays.
  const auto partly = levelData->LoadLevelConfigByName("Simple_Common_4");
  ASSERT_NE(partly, nullptr);
  ASSERT_EQ(partly->spawnRanges.size(), 1u);
  EXPECT_EQ(partly->spawnRanges[0].maxVisitorCount, 1000);
  EXPECT_EQ(partly->spawnRanges[0].allowedVisitorIndices, (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(partly->visitorGenerationOrder, (std::vector<VisitorType>{VisitorType::Purple, VisitorType::Orange}));
}

TEST_F(SpawnConfigFiles, LookupsByNameAndNumber) {
  // The earlier of two configurations with one name wins; letter case matters.
  const auto first = levelData->LoadLevelConfigByName("Simple_Common_1");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first, levelData->levelConfigs[0]);
  EXPECT_EQ(first->spawnRanges.size(), 2u);
  EXPECT_EQ(levelData->LoadLevelConfigByName("simple_common_1"), nullptr);
  EXPECT_EQ(levelData->LoadLevelConfigByName("Simple_Common_3"), nullptr);

  EXPECT_EQ(levelData->LoadLevelConfig(0), nullptr);
  EXPECT_EQ(levelData->LoadLevelConfig(5), nullptr);
  EXPECT_EQ(levelData->LoadLevelConfig(1), first);
  EXPECT_EQ(levelData->LoadLevelConfig(4)->levelName, "Hard_Common_1");

  // An empty reference is passed over; adding a held configuration changes nothing.
  levelData->levelConfigs.insert(levelData->levelConfigs.begin(), nullptr);
  EXPECT_EQ(levelData->LoadLevelConfigByName("Simple_Common_1"), first);
  levelData->AddLevel(first);
  EXPECT_EQ(levelData->levelConfigs.size(), 5u);
  levelData->AddLevel(Config("Extra_Level_1", {}));
  EXPECT_EQ(levelData->levelConfigs.size(), 6u);
}

TEST(SpawnConfigFormat, PathsAndRoundTrip) {
  EXPECT_EQ(LevelDataManager::ConfigPath("Simple_Common_3"), "Data/VisitorConfig/Simple_Common/VisitorConfig_3");
  EXPECT_EQ(LevelDataManager::ConfigPath("First_Level_1"), "Data/VisitorConfig/First_Level/VisitorConfig_1");
  EXPECT_EQ(LevelDataManager::ConfigPath("Level"), "");
  EXPECT_EQ(LevelDataManager::ConfigPath("Level_"), "");

  const auto config = Config("Hard_Special_7", {{0, 20, {0, 1, 1}}, {20, 1000, {2}}});
  config->visitorGenerationOrder = {VisitorType::Black, VisitorType::Red};
  const auto back = LevelDataManager::ParseConfig(LevelDataManager::ConfigToJson(*config), "round trip");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->levelName, config->levelName);
  ASSERT_EQ(back->spawnRanges.size(), 2u);
  EXPECT_EQ(back->spawnRanges[0].allowedVisitorIndices, config->spawnRanges[0].allowedVisitorIndices);
  EXPECT_EQ(back->spawnRanges[1].minVisitorCount, 20);
  EXPECT_EQ(back->spawnRanges[1].maxVisitorCount, 1000);
  EXPECT_EQ(back->visitorGenerationOrder, config->visitorGenerationOrder);

  LogCapture log;
  EXPECT_FALSE(LevelDataManager::ParseConfig("[1, 2]", "array").has_value());
  EXPECT_FALSE(LevelDataManager::ParseConfig(R"({"levelName": "A_B_1"})", "no ranges").has_value());
  EXPECT_TRUE(log.Contains("no ranges", LogLevel::Error));
}

// The scene readers: the level data reads the category folders it is given
// from the world's resources when created; the spawner finds its template.
TEST(SpawnReaders, LevelDataLoadsItsFoldersAndSpawnerFindsItsTemplate) {
  LogCapture log;
  World world;
  ResourceStore resources{CURBSIDE_TEST_FIXTURES "/spawn"};
  world.SetResources(&resources);
  const Template* visitor =
      world.templates().Add({"Passenger", [](GameObject& root) { root.AddComponent<VisitorController>(); }});
  ComponentRegistry registry;
  RegisterSpawnReaders(registry);
  const Json scene = Json::parse(R"({"name": "Managers", "children": [
      {"name": "LevelData", "components": [{"type": "LevelDataManager", "categories": ["Hard_Common"]}]},
      {"name": "Spawner", "components": [{"type": "VisitorSpawnManager", "visitorPrefab": "Passenger"}]},
      {"name": "Lost", "components": [{"type": "VisitorSpawnManager", "visitorPrefab": "Nobody"}]}]})");
  world.BeginConstruction();
  SceneContext context(world, nullptr);
  BuildObject(world, registry, scene, nullptr, context);
  context.RunDeferred();
  world.EndConstruction();

  auto* levelData = world.FindObjectOfType<LevelDataManager>();
  ASSERT_NE(levelData, nullptr);
  ASSERT_EQ(levelData->levelConfigs.size(), 1u);
  EXPECT_EQ(levelData->levelConfigs[0]->levelName, "Hard_Common_1");
  const auto spawners = world.FindObjectsOfType<VisitorSpawnManager>();
  ASSERT_EQ(spawners.size(), 2u);
  EXPECT_EQ(spawners[0]->visitorPrefab, visitor);
  EXPECT_EQ(spawners[1]->visitorPrefab, nullptr);
  EXPECT_TRUE(log.Contains("visitorPrefab = Nobody", LogLevel::Error));
}

// ---------------------------------------------------------------- a level to generate for

struct GroupPlan {
  VisitorType colour;
  std::vector<int> seats;  // one vehicle per entry
};

struct Spawned {
  VisitorType colour;
  int frame;
  int runningCount;  // totalSpawnVisitor when it was spawned
};

// The controller, the anchors, the level data and the spawner; groups and
// their vehicles are made per test. Frames last 0.1 s, so within a run each
// frame spawns one passenger and a new run leaves one frame out.
class SpawnLevel {
 public:
  static constexpr float kFrame = 0.1f;
  static constexpr int kQueuePositions = 50;

  SpawnLevel() {
    world.BeginConstruction();
    points = world.CreateObject("Points")->AddComponent<PointManager>();
    points->visitorSpawnPoint = &world.CreateObject("Spawn")->transform();
    points->visitorSpawnPoint->SetPosition({0, 0, -10});
    for (int i = 0; i < kQueuePositions; ++i) {
      Transform& point = world.CreateObject("Queue" + std::to_string(i))->transform();
      point.SetPosition({static_cast<float>(i), 0, -5});
      points->lineUpPositions.push_back(&point);
    }
    levelData = world.CreateObject("LevelData")->AddComponent<LevelDataManager>();
    spawn = world.CreateObject("Spawner")->AddComponent<VisitorSpawnManager>();
    game = world.CreateObject("GameManager")->AddComponent<GameManager>();
    world.EndConstruction();
    spawn->visitorPrefab =
        world.templates().Add({"Visitor", [](GameObject& root) { root.AddComponent<VisitorController>(); }});
    // The controller's own level start runs here, before any group exists.
    world.Tick(kFrame);
    groups = world.CreateObject("VehicleGroupManager")->AddComponent<VehicleGroupManager>();
    groups->vehicleGroups.clear();
    spawn->vehicleGroupManager = groups;
    log.Clear();
  }

  void AddGroups(const std::vector<GroupPlan>& plans) {
    for (const GroupPlan& plan : plans) {
      auto* group = world.CreateObject("Group")->AddComponent<VehicleGroup>();
      group->visitorType = plan.colour;
      for (int seatCount : plan.seats) {
        GameObject* object = world.CreateObject("Vehicle", &group->transform());
        auto* car = object->AddComponent<CarController>();
        car->visitorType = plan.colour;
        for (int i = 0; i < seatCount; ++i)
          car->seats.push_back(&world.CreateObject("Seat", &object->transform())->transform());
        const CarType kind = seatCount >= 10 ? CarType::Bus : seatCount >= 6 ? CarType::Van : CarType::Car;
        car->carType = kind;
        group->VehiclesOf(kind).push_back(car);
      }
      groups->vehicleGroups.push_back(group);
    }
  }

  // Level setup as the controller runs it, with `config` as the level's configuration.
  void Start(const std::shared_ptr<LevelVisitorConfig>& config, const std::string& name = "Test_Level_1") {
    if (config) levelData->AddLevel(config);
    spawn->Init();
    game->SetTotalSpawnVisitor(0);
    spawn->ComputeSeatBudget(groups->vehicleGroups);
    spawn->Initialize(2, name);
  }

  void Tick() {
    world.Tick(kFrame);
    ++frame;
    // A passenger not met before is new; the queue loses the ones that board.
    for (const VisitorController* visitor : game->currentVisitors)
      if (seen.insert(visitor).second) spawned.push_back({visitor->visitorType, frame, game->totalSpawnVisitor() - 1});
  }
  void RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) Tick();
  }
  // Runs until generation ends; false if it is still going after `frames`.
  bool RunToEnd(int frames = 2000) {
    for (int i = 0; i < frames && spawn->isGenerating(); ++i) Tick();
    return !spawn->isGenerating();
  }

  // Runs of one colour: passengers a frame apart.
  std::vector<std::pair<VisitorType, int>> Runs() const {
    std::vector<std::pair<VisitorType, int>> runs;
    for (size_t i = 0; i < spawned.size(); ++i) {
      if (i > 0 && spawned[i].frame == spawned[i - 1].frame + 1 && spawned[i].colour == spawned[i - 1].colour)
        ++runs.back().second;
      else
        runs.push_back({spawned[i].colour, 1});
    }
    return runs;
  }
  std::map<VisitorType, int> CountByColour() const {
    std::map<VisitorType, int> counts;
    for (const Spawned& one : spawned) ++counts[one.colour];
    return counts;
  }
  // Lets the head of the queue go, as a boarding does.
  void BoardHead() {
    VisitorController* head = game->currentVisitors.front();
    game->RemoveVisitor(head);
    game->UpdateQueuePositions();
  }

  LogCapture log;
  World world;
  PointManager* points = nullptr;
  LevelDataManager* levelData = nullptr;
  VisitorSpawnManager* spawn = nullptr;
  GameManager* game = nullptr;
  VehicleGroupManager* groups = nullptr;
  std::vector<Spawned> spawned;
  std::set<const VisitorController*> seen;
  int frame = 0;
};

// ---------------------------------------------------------------- seat budget

TEST(SeatBudget, SeatsPerColourAndTheTotal) {
  SpawnLevel level;
  // A red group with a 4- and a 6-seat vehicle, an empty green group, a blue
  // group with a bus, and a disguised-looking black group hiding a red car:
  // vehicles count under their own colour.
  level.AddGroups({{R, {4, 6}}, {G, {}}, {B, {10}}});
  level.AddGroups({{VisitorType::Black, {}}});
  auto* hidden = level.groups->vehicleGroups.back();
  GameObject* object = level.world.CreateObject("Hidden", &hidden->transform());
  auto* car = object->AddComponent<CarController>();
  car->visitorType = R;
  for (int i = 0; i < 4; ++i)
    car->seats.push_back(&level.world.CreateObject("Seat", &object->transform())->transform());
  hidden->Cars.push_back(car);

  level.spawn->Init();
  level.spawn->ComputeSeatBudget(level.groups->vehicleGroups);

  std::vector<std::pair<VisitorType, int>> budget;
  for (const auto& record : level.spawn->visitorStatisticsManagers)
    budget.push_back({record.visitorType, record.canSpawnCount});
  EXPECT_EQ(budget, (std::vector<std::pair<VisitorType, int>>{{R, 14}, {G, 0}, {B, 10}, {VisitorType::Black, 0}}));
  EXPECT_EQ(level.game->maxVisitors, 24);
  EXPECT_EQ(level.game->totalCanSpawnVisitors, 24);

  // Taking from the budget counts as generated; giving back does not.
  level.spawn->UpdateVisitorStatisticsManagerDate(R, -3);
  level.spawn->UpdateVisitorStatisticsManagerDate(R, 1);
  level.spawn->UpdateVisitorStatisticsManagerDate(VisitorType::Pink, 2);
  const VisitorStatisticsManager* red = level.spawn->GetVisitorStatisticsManagerByType(R);
  EXPECT_EQ(red->canSpawnCount, 12);
  EXPECT_EQ(red->generatedCount, 3);
  ASSERT_NE(level.spawn->GetVisitorStatisticsManagerByType(VisitorType::Pink), nullptr);
  EXPECT_EQ(level.spawn->GetVisitorStatisticsManagerByType(VisitorType::Pink)->canSpawnCount, 2);
  EXPECT_EQ(level.spawn->GetVisitorStatisticsManagerByType(VisitorType::Purple), nullptr);

  // A new level start forgets the budgets.
  level.spawn->Init();
  EXPECT_TRUE(level.spawn->visitorStatisticsManagers.empty());
}

// ---------------------------------------------------------------- generation

struct GenerationCase {
  const char* name;
  std::vector<GroupPlan> groups;
  std::vector<VisitorSpawnRange> ranges;
  int total;                           // passengers spawned in all
  std::map<VisitorType, int> spawned;  // per colour at the end; empty when left to chance
  int maxVisitors;                     // after the skips
  const char* log;                     // a line the case must write
};

void PrintTo(const GenerationCase& value, std::ostream* out) { *out << value.name; }

class Generation : public ::testing::TestWithParam<GenerationCase> {};

TEST_P(Generation, FollowsRangesRunsAndBudgets) {
  const GenerationCase& param = GetParam();
  SpawnLevel level;
  level.AddGroups(param.groups);
  level.game->currentMaxVisitors = SpawnLevel::kQueuePositions;  // nobody boards here
  const auto config = Config("Test_Level_1", param.ranges);
  level.Start(config);
  std::map<VisitorType, int> seats;
  for (const auto& record : level.spawn->visitorStatisticsManagers) seats[record.visitorType] = record.canSpawnCount;

  ASSERT_TRUE(level.RunToEnd());
  EXPECT_EQ(static_cast<int>(level.spawned.size()), param.total);
  if (!param.spawned.empty()) {
    EXPECT_EQ(level.CountByColour(), param.spawned);
  }
  EXPECT_EQ(level.game->maxVisitors, param.maxVisitors);
  EXPECT_TRUE(level.log.Contains(param.log)) << param.log;

  // Never more than the seats of a colour; every seat filled only when the ranges allow it.
  for (const auto& [colour, count] : level.CountByColour()) EXPECT_LE(count, seats[colour]);
  for (const auto& record : level.spawn->visitorStatisticsManagers) {
    EXPECT_GE(record.canSpawnCount, 0);
    EXPECT_EQ(record.canSpawnCount + record.generatedCount, seats[record.visitorType]);
  }

  // One passenger a frame within a run, runs of 1 to 9.
  for (const auto& [colour, length] : level.Runs()) {
    EXPECT_GE(length, 1);
    EXPECT_LE(length, 9) << ToString(colour);
  }
  for (size_t i = 1; i < level.spawned.size(); ++i) EXPECT_GE(level.spawned[i].frame - level.spawned[i - 1].frame, 1);

  // Each passenger's colour is allowed by the range holding its running
  // count, and a colour gives at most 16 in a range that is not final.
  std::map<std::pair<size_t, VisitorType>, int> perRange;
  for (const Spawned& one : level.spawned) {
    size_t index = 0;
    while (index < param.ranges.size() && !param.ranges[index].Holds(one.runningCount)) ++index;
    ASSERT_LT(index, param.ranges.size()) << one.runningCount;
    bool allowed = false;
    for (int32_t group : param.ranges[index].allowedVisitorIndices)
      allowed |= group < static_cast<int32_t>(param.groups.size()) && param.groups[group].colour == one.colour;
    EXPECT_TRUE(allowed) << ToString(one.colour) << " at " << one.runningCount;
    ++perRange[{index, one.colour}];
  }
  for (const auto& [key, count] : perRange)
    if (key.first + 1 < param.ranges.size()) {
      EXPECT_LE(count, 16);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SpawnRanges, Generation,
    ::testing::Values(GenerationCase{"OneRangeFillsEverySeat",
                                     {{R, {4, 6}}, {B, {4}}},
                                     {{0, 1000, {0, 1}}},
                                     14,
                                     {{R, 10}, {B, 4}},
                                     14,
                                     "进入新的区间：0 - 1000"},
                      // Red is used up at 15: the first range is skipped, its 5 places added to the aim.
                      GenerationCase{"SpentRangeIsSkipped",
                                     {{R, {10, 4, 1}}, {B, {10}}},
                                     {{0, 20, {0}}, {20, 1000, {0, 1}}},
                                     25,
                                     {{R, 15}, {B, 10}},
                                     30,
                                     "当前区间 0-20 已无任何可生成的游客类型，跳转至下一区间"},
                      // A large budget stops at 16 in a range that is not final.
                      GenerationCase{"CapOfSixteenPerRange",
                                     {{R, {10, 10, 10}}},
                                     {{0, 20, {0}}, {20, 1000, {0}}},
                                     30,
                                     {{R, 30}},
                                     34,
                                     "当前区间 0-20 已无任何可生成的游客类型，跳转至下一区间"},
                      // 45 seats but the ranges end at 40.
                      GenerationCase{"CountOutsideEveryRangeStops",
                                     {{R, {10, 10, 4, 1}}, {B, {10, 10}}},
                                     {{0, 20, {0, 1}}, {20, 40, {0, 1}}},
                                     40,
                                     {},
                                     45,
                                     "未找到对应的生成区间"},
                      // A position naming no group is logged and left out.
                      GenerationCase{"UnknownGroupPositionIsSkipped",
                                     {{G, {6}}},
                                     {{0, 1000, {0, 4, 0}}},
                                     6,
                                     {{G, 6}},
                                     6,
                                     "车辆组序号 4 不存在"}),
    [](const ::testing::TestParamInfo<GenerationCase>& info) { return std::string(info.param.name); });

TEST(Generation, WaitsWhileTheQueueIsFullAndResumesWhenItDrains) {
  SpawnLevel level;
  level.AddGroups({{R, {4, 6}}});
  level.game->currentMaxVisitors = 3;
  level.Start(Config("Test_Level_1", {{0, 1000, {0}}}));

  level.RunFrames(40);
  EXPECT_EQ(level.game->currentVisitors.size(), 3u);
  EXPECT_EQ(level.game->totalSpawnVisitor(), 3);
  EXPECT_TRUE(level.spawn->isGenerating());

  level.BoardHead();
  level.RunFrames(5);
  EXPECT_EQ(level.game->currentVisitors.size(), 3u);
  EXPECT_EQ(level.game->totalSpawnVisitor(), 4);

  for (int i = 0; i < 40 && level.spawn->isGenerating(); ++i) {
    level.BoardHead();
    level.RunFrames(3);
    EXPECT_LE(level.game->currentVisitors.size(), 3u);
  }
  EXPECT_FALSE(level.spawn->isGenerating());
  EXPECT_EQ(level.game->totalSpawnVisitor(), 10);
  EXPECT_EQ(level.spawned.size(), 10u);
}

// The waits are on real time: a paused game still fills its queue.
TEST(Generation, RunsOnRealTimeWhilePaused) {
  SpawnLevel level;
  level.AddGroups({{R, {10, 10}}});
  level.game->Hold(RunHold::Panel, level.game);
  ASSERT_EQ(level.world.time().timeScale, 0.0f);
  level.Start(Config("Test_Level_1", {{0, 1000, {0}}}));

  // One second of real time at 60 frames a second: one passenger per 0.1 s at most.
  level.world.RunFrames(60, 1.0f / 60.0f);
  const size_t paused = level.game->visitors.size();
  EXPECT_GE(paused, 5u);
  EXPECT_LE(paused, 10u);
  for (VisitorController* visitor : level.game->visitors) EXPECT_EQ(visitor->visitorType, R);
  EXPECT_EQ(level.game->totalSpawnVisitor(), static_cast<int>(paused));
}

TEST(Generation, LevelWithoutConfigurationStillGetsEverySeat) {
  SpawnLevel level;
  level.AddGroups({{R, {4}}, {B, {6}}});
  level.Start(nullptr, "Simple_Common_99");
  EXPECT_TRUE(level.log.Contains("未找到对应关卡数据", LogLevel::Error));
  ASSERT_TRUE(level.RunToEnd());
  EXPECT_EQ(level.CountByColour(), (std::map<VisitorType, int>{{R, 4}, {B, 6}}));
}

TEST(Generation, SpawnsAtTheSpawnPointIntoTheQueue) {
  SpawnLevel level;
  level.AddGroups({{B, {4}}});
  level.Start(Config("Test_Level_1", {{0, 1000, {0}}}));
  auto* visitor = dynamic_cast<VisitorController*>(level.spawn->SpawnVisitor(VisitorType::Yellow));
  ASSERT_NE(visitor, nullptr);
  EXPECT_EQ(visitor->visitorType, VisitorType::Yellow);
  EXPECT_EQ(visitor->gameObject().name, "Visitor(Clone)");
  EXPECT_EQ(level.game->visitors.back(), visitor);
  EXPECT_EQ(level.game->currentVisitors.back(), visitor);
  // A colour without a record gets one, already spent.
  const VisitorStatisticsManager* yellow = level.spawn->GetVisitorStatisticsManagerByType(VisitorType::Yellow);
  ASSERT_NE(yellow, nullptr);
  EXPECT_EQ(yellow->canSpawnCount, -1);

  // Without a passenger template nothing is made and generation ends.
  level.spawn->visitorPrefab = nullptr;
  EXPECT_EQ(level.spawn->SpawnVisitor(B), nullptr);
  EXPECT_TRUE(level.RunToEnd(30));
  EXPECT_TRUE(level.log.Contains("没有乘客模板", LogLevel::Error));
  EXPECT_EQ(level.game->visitors.size(), 1u);
}

// ---------------------------------------------------------------- colours available now

TEST(AvailableVisitorTypes, CurrentRangeThenEarliestRangeWithBudget) {
  SpawnLevel level;
  level.AddGroups({{R, {4}}, {B, {4}}, {G, {4}}});
  level.spawn->Init();
  level.spawn->ComputeSeatBudget(level.groups->vehicleGroups);
  level.spawn->levelVisitorConfig = Config("Test_Level_1", {{0, 20, {2}}, {20, 1000, {0, 0, 1}}});

  level.game->SetTotalSpawnVisitor(25);
  EXPECT_EQ(level.spawn->GetAvailableVisitorTypes(), (std::vector<VisitorType>{R, R, B}));

  level.spawn->UpdateVisitorStatisticsManagerDate(R, -4);
  EXPECT_EQ(level.spawn->GetAvailableVisitorTypes(), (std::vector<VisitorType>{B}));

  // The current range has nothing left: the earliest range with budget stands in.
  level.spawn->UpdateVisitorStatisticsManagerDate(B, -4);
  EXPECT_EQ(level.spawn->GetAvailableVisitorTypes(), (std::vector<VisitorType>{G}));

  level.spawn->UpdateVisitorStatisticsManagerDate(G, -4);
  EXPECT_TRUE(level.spawn->GetAvailableVisitorTypes().empty());

  level.spawn->UpdateVisitorStatisticsManagerDate(R, 2);
  level.game->SetTotalSpawnVisitor(1000);  // no range holds the count
  EXPECT_TRUE(level.spawn->GetAvailableVisitorTypes().empty());
}

}  // namespace
}  // namespace curb
