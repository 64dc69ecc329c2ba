/*
 * Checks how a lot of vehicles is set up for a level: which level is drawn, how many vehicles are
 * cut, which are disguised, how groups get colours and how the counts follow. Each test builds a
 * scene that writes small level files to a temporary folder, wires the managers into a world and
 * runs one frame, which already starts level 1. The tests then call setup themselves and compare
 * the fleet's lists, the group lists, the drawn materials and the log. Seeds fix the random draws,
 * and the process-wide seed override has to be cleared after use.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "run/GameManager.h"
#include "economy/PlayerPrefsManager.h"
#include "level/LevelDataManager.h"
#include "level/LevelManager.h"
#include "level/VehicleGroup.h"
#include "level/VehicleGroupManager.h"
#include "level/VisitorSpawnManager.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/render/Renderers.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/storage/ResourceStore.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "presentation/MaterialManager.h"
#include "rewards/ChooseRewardManager.h"
#include "vehicles/CarController.h"
#include "vehicles/UndergroundParkingManager.h"

namespace curb {
namespace {

namespace fs = std::filesystem;
// Waits are written as seconds divided by this step, so 3 seconds is about 180 frames.
constexpr float kFrame = 1.0f / 60.0f;
// Used both for the anchors made in the scene and for the group indices in the layouts, so that
// each index has an anchor.
constexpr int kGroups = 4;

// One level to be written to disk. The colours are VisitorType numbers, and clearing garageFile
// leaves out the parking file, which makes the level fail to load.
struct LevelFile {
  std::string name;  // "Simple_Common_2"
  int vehicles = 30;
  std::vector<int> colours = {0, 2, 4, 6};
  bool garageFile = true;
};

// The tutorial cases name Simple_Common 1, 2 and 3, so those must exist. The simple levels list
// exactly four colours, one for each group, while the hard ones list five.
std::vector<LevelFile> DefaultLevels() {
  return {
      {"First_Level_1", 20, {0, 1, 2, 3}},    {"Simple_Common_1", 30, {0, 2, 4, 6}},
      {"Simple_Common_2", 30, {1, 3, 5, 7}},  {"Simple_Common_3", 30, {0, 1, 4, 5}},
      {"Simple_Special_1", 30, {2, 3, 6, 7}}, {"Hard_Common_1", 30, {0, 3, 4, 7, 8}},
      {"Hard_Special_1", 30, {1, 2, 5, 6, 8}},
  };
}

// Both helpers split at the last underscore, so "Simple_Common_2" gives "Simple_Common" and "2".
// An empty name, as from a failed setup, gives an empty category.
std::string Category(const std::string& name) { return name.substr(0, name.rfind('_')); }
std::string Number(const std::string& name) { return name.substr(name.rfind('_') + 1); }

// Makes the missing folders first, since opening a stream does not create them.
void Write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// Vehicles on a grid, kinds bus, van, car in turn, groups 0..3 in turn.
std::string Layout(int vehicles) {
  // Vehicle 17 has kind 17 % 3 = 2, group 17 % 4 = 1 and stands at x = 7 * 4 = 28, z = 1 * 6 = 6.
  // No two share a spot, so none is dropped as a duplicate pose. As 3 and 4 have no common factor,
  // 12 vehicles in a row cover each pairing of kind and group.
  std::string text = "{\"vehicles\": [";
  for (int i = 0; i < vehicles; ++i) {
    if (i) text += ",";
    text += "{\"carType\": " + std::to_string(i % 3) + ", \"position\": {\"x\": " + std::to_string((i % 10) * 4) +
            ", \"y\": 0, \"z\": " + std::to_string((i / 10) * 6) +
            "}, \"rotation\": {\"x\": 0, \"y\": 0, \"z\": 0, \"w\": 1}, \"vehicleGroupIndex\": " +
            std::to_string(i % kGroups) + "}";
  }
  return text + "]}";
}

// The single range starts at 0 and allows all four indices, because the loader refuses a
// configuration without a range from 0 or without visitors for the vehicle groups. The level's
// colours go into the generation order, from which the groups are coloured.
std::string Config(const LevelFile& level) {
  std::string colours;
  for (int colour : level.colours) colours += (colours.empty() ? "" : ", ") + std::to_string(colour);
  return "{\"levelName\": \"" + level.name +
         "\", \"spawnRanges\": [{\"minVisitorCount\": 0, \"maxVisitorCount\": 1000, \"allowedVisitorIndices\": [0, "
         "1, 2, 3]}], \"visitorGenerationOrder\": [" +
         colours + "]}";
}

// A lot of four groups with its level files on disk, the managers fleet
// setup talks to, and a profile in a real (in-memory) store. The first frame
// runs the controller's own start of level 1; tests then drive setup directly.
class FleetScene {
 public:
  // The order matters: level files first, then the store and its flags, then the objects, then the
  // templates, then the first frame. With normalPlay false the guide flags stay unset and the
  // tutorial rules choose the level.
  explicit FleetScene(std::vector<LevelFile> levels = DefaultLevels(), uint64_t seed = 1,
                      bool normalPlay = true)
      : world(WorldOptions{seed}) {
    // The process id keeps parallel test runs apart, and the counter separates the scenes built
    // within one process.
    static int counter = 0;
    root = fs::temp_directory_path() /
           ("curbside-fleet-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    for (const LevelFile& level : levels) {
      const std::string category = Category(level.name), number = Number(level.name);
      Write(root / "Data/VehicleData" / category / ("VehicleData_" + number + ".json"), Layout(level.vehicles));
      if (level.garageFile)
        Write(root / "Data/UndergroundParkingData" / category / ("UndergroundParkingData_" + number + ".json"),
              "{\"parkingDataList\": []}");
      Write(root / "Data/VisitorConfig" / category / ("VisitorConfig_" + number + ".json"), Config(level));
      // Kept so that a test can look up the colours of whichever level was drawn.
      configs[level.name] = level.colours;
    }
    // Makes sure that the layout folder exists even when the list of levels is empty.
    fs::create_directories(root / "Data/VehicleData");
    resources = std::make_unique<ResourceStore>(root);
    store = SqliteKeyValueStore::OpenInMemory();
    // Set before the managers are created, so that the start of level 1 in the first frame already
    // sees the tutorial as finished.
    if (normalPlay)
      for (const char* flag : {"guideLevel1", "guideLevel2", "guideLevel3", "guideLevel4"}) store->SetInt(flag, 1);
    world.SetResources(resources.get());
    world.SetStore(store.get());

    AddTemplate("Bus", 10);
    AddTemplate("Van", 6);
    AddTemplate("Car", 4);

    // Everything up to EndConstruction is created as one batch, so the managers can find each
    // other when they wake, whatever the order they are added in.
    world.BeginConstruction();
    GameObject* anchors = world.CreateObject("VehicleGroups");
    for (int i = 0; i < kGroups; ++i)
      world.CreateObject("VehicleGroup" + std::to_string(i), &anchors->transform())->AddComponent<VehicleGroup>();
    GameObject* managers = world.CreateObject("Managers");
    fleet = managers->AddComponent<VehicleGroupManager>();
    managers->AddComponent<LevelManager>();
    managers->AddComponent<LevelDataManager>();
    managers->AddComponent<VisitorSpawnManager>();
    managers->AddComponent<UndergroundParkingManager>();
    managers->AddComponent<MaterialManager>();
    rewards = managers->AddComponent<ChooseRewardManager>();
    prefs = managers->AddComponent<PlayerPrefsManager>();
    game = world.CreateObject("GameManager")->AddComponent<GameManager>();
    world.EndConstruction();
    // Must be set before the tick below, because the first frame already builds vehicles from
    // these templates.
    fleet->busTemplate = world.templates().Find("Bus");
    fleet->vanTemplate = world.templates().Find("Van");
    fleet->carTemplate = world.templates().Find("Car");
    world.Tick(kFrame);
    // Drops the messages from construction and from the automatic start of level 1, so that tests
    // match only what they cause themselves.
    log.Clear();
  }

  // Uses the overload with an error code, since an exception leaving a destructor would end the
  // test program.
  ~FleetScene() {
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }

  void AddTemplate(const std::string& name, int seats) {
    // The seat count is captured by value because the builder runs later, whenever a vehicle is
    // made, long after this call has returned.
    world.templates().Add({name, [seats](GameObject& object) {
                             auto* car = object.AddComponent<CarController>();
                             car->carRender = object.AddComponent<MeshRenderer>();
                             for (int i = 0; i < seats; ++i)
                               car->seats.push_back(&object.world().CreateObject("Seat", &object.transform())->transform());
                           }});
  }

  // Changes the flags through the preferences manager, for use once the scene is running. The
  // constructor writes the store directly because no manager exists at that point.
  void SetFlags(bool one, bool two, bool three, bool four) {
    prefs->SetGuideLevel1(one);
    prefs->SetGuideLevel2(two);
    prefs->SetGuideLevel3(three);
    prefs->SetGuideLevel4(four);
  }

  // Counts over the whole fleet by the flag alone. Whether a vehicle also looks black is a
  // separate question, answered by Looks.
  int Disguised() const {
    return static_cast<int>(std::count_if(fleet->totalVehicles.begin(), fleet->totalVehicles.end(),
                                          [](const CarController* car) { return car->isUnKnowCar; }));
  }

  std::vector<VehicleGroup*> Groups() const { return fleet->vehicleGroups; }

  // The body material the vehicle is drawn with is the one for `colour`.
  static bool Looks(const CarController& car, VisitorType colour) {
    // Compares what is drawn and ignores the vehicle's own visitorType. A disguised vehicle
    // therefore matches Black here while it keeps its real colour underneath.
    return car.carRender->sharedMaterial() ==
           MaterialManager::instance->GetMaterial(MaterialManager::MaterialName(ToString(car.carType), colour));
  }

  // Lot vehicles of each kind in any group.
  int InGroups() const {
    // Counts from the group lists and not from totalVehicles, so comparing the two shows whether a
    // removal reached both.
    int count = 0;
    for (const VehicleGroup* group : fleet->vehicleGroups)
      count += static_cast<int>(group->Buss.size() + group->Vans.size() + group->Cars.size());
    return count;
  }

  // A multiset keeps repeats but not order, so two equal results mean the same number of vehicles
  // in each colour, even if they changed places.
  std::multiset<VisitorType> Colours(CarType kind) const {
    std::multiset<VisitorType> colours;
    for (const CarController* car : *fleet->GetVehiclePoolByType(kind)) colours.insert(car->visitorType);
    return colours;
  }

  // Declared first, so it is already capturing while the world and its managers are built.
  LogCapture log;
  fs::path root;
  std::map<std::string, std::vector<int>> configs;
  std::unique_ptr<ResourceStore> resources;
  std::unique_ptr<SqliteKeyValueStore> store;
  // Declared after the resources and the store, so it is destroyed before them and its pointers to
  // them stay valid. The raw pointers below refer to components that belong to this world.
  World world;
  VehicleGroupManager* fleet = nullptr;
  ChooseRewardManager* rewards = nullptr;
  PlayerPrefsManager* prefs = nullptr;
  GameManager* game = nullptr;
};

bool LoggedCut(const LogCapture& log, int count) { return log.Contains("削减车辆数：" + std::to_string(count)); }

// ---------------------------------------------------------------- choosing the level

// Levels 4, 7, 10 and 13 leave remainder 1 by 3 like the hard steps, but lie
// below the threshold of 15: they stay simple. An odd level's common draw
// disguises 1 vehicle below level 4 and never more than 2.
TEST(VehicleGroupManagerTest, NormalPlayFollowsTheCategoryRulesByLevelNumber) {
  struct Case {
    int level;
    std::set<std::string> categories;
    int disguisedOnCommon;  // on an odd level's common draw
  };
  // The categories are the full set that must turn up over the seeds, not merely the permitted
  // ones. Level 16 is even and leaves remainder 1 by 3, so it is hard and common only, while 19 is
  // odd and may also be special.
  const Case cases[] = {
      {1, {"First_Level"}, 0},
      {2, {"Simple_Common"}, 0},
      {3, {"Simple_Common", "Simple_Special"}, 1},
      {4, {"Simple_Common"}, 0},
      {7, {"Simple_Common", "Simple_Special"}, 2},
      {10, {"Simple_Common"}, 0},
      {13, {"Simple_Common", "Simple_Special"}, 2},
      {15, {"Simple_Common", "Simple_Special"}, 2},
      {16, {"Hard_Common"}, 0},
      {17, {"Simple_Common", "Simple_Special"}, 2},
      {19, {"Hard_Common", "Hard_Special"}, 2},
      {31, {"Hard_Common", "Hard_Special"}, 2},
  };
  for (const Case& c : cases) {
    std::set<std::string> seen;
    for (uint64_t seed = 1; seed <= 8; ++seed) {
      // Fixes the generators that would otherwise take their seed from the clock. The scene gets
      // the same number for its world.
      ClockRandom::SetSeedOverride(seed);
      FleetScene scene(DefaultLevels(), seed);
      const std::string name = scene.fleet->Init(c.level);
      const std::string category = Category(name);
      SCOPED_TRACE("level " + std::to_string(c.level) + " seed " + std::to_string(seed) + ": " + name);
      EXPECT_TRUE(c.categories.count(category));
      seen.insert(category);
      // A disguise needs an odd level above 1 and a common draw. Level 3 drawn as Simple_Special
      // has none, and drawn as Simple_Common has one.
      const bool disguises = c.level % 2 == 1 && c.level > 1 && category.ends_with("Common");
      EXPECT_EQ(scene.Disguised(), disguises ? c.disguisedOnCommon : 0);
      EXPECT_EQ(scene.game->currentLevelHaveUnknowCar, disguises);
      // Group setup puts the black look on what the pick only marked.
      for (const CarController* car : scene.fleet->totalVehicles)
        EXPECT_TRUE(FleetScene::Looks(*car, car->isUnKnowCar ? VisitorType::Black : car->visitorType));
    }
    // Needs both categories of a two-way draw within eight seeds, so a change in how many random
    // numbers are consumed can upset it without any rule being broken.
    EXPECT_EQ(seen, c.categories) << "level " << c.level << ": every allowed category comes up over the seeds";
  }
  // The override is shared by the whole process and would otherwise carry over into later tests.
  ClockRandom::SetSeedOverride(std::nullopt);
}

TEST(VehicleGroupManagerTest, TutorialFlagsPickTheFixedLevels) {
  struct Case {
    bool flags[4];
    int level;
    std::string name;
    int disguised;
    int vehicles;  // after the cut
  };
  // The flags choose the file, while the level number sets the cut and the disguises.
  // Simple_Common_3 appears twice with the same flags: level 3 cuts 30 vehicles to 24 and
  // disguises 1, level 5 cuts none and disguises 2.
  const Case cases[] = {
      {{false, false, false, false}, 1, "First_Level_1", 0, 20},
      {{true, false, false, false}, 2, "Simple_Common_2", 0, 20},
      {{true, true, false, false}, 3, "Simple_Common_3", 1, 24},
      {{true, true, false, false}, 5, "Simple_Common_3", 2, 30},
      {{true, true, true, false}, 4, "Simple_Common_1", 0, 28},
  };
  // One scene serves all rows, so each setup also has to replace the lot left by the row before.
  FleetScene scene;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " on level " + std::to_string(c.level));
    scene.SetFlags(c.flags[0], c.flags[1], c.flags[2], c.flags[3]);
    // Without this the tutorial message of an earlier row would satisfy the check below.
    scene.log.Clear();
    EXPECT_EQ(scene.fleet->Init(c.level), c.name);
    EXPECT_TRUE(scene.log.Contains("加载新手关卡！"));
    EXPECT_EQ(static_cast<int>(scene.fleet->totalVehicles.size()), c.vehicles);
    EXPECT_EQ(scene.Disguised(), c.disguised);
    EXPECT_EQ(scene.game->currentLevelHaveUnknowCar, c.disguised > 0);
  }
}

// A long seeded play keeps clear of its last five levels as far as each pool
// allows: a pool of n levels can keep clear of only n - 1 of them, and a pool
// of one draws its level every time. The same seed draws the same play.
TEST(VehicleGroupManagerTest, APlayDrawsNoLevelOfItsLastFiveWhileThePoolHasOthers) {
  auto pools = [](int simpleCommon, int simpleSpecial, int hardCommon, int hardSpecial) {
    std::vector<LevelFile> levels = {{"First_Level_1", 20, {0, 1, 2, 3}}};
    const std::pair<const char*, int> sizes[] = {{"Simple_Common", simpleCommon},
                                                 {"Simple_Special", simpleSpecial},
                                                 {"Hard_Common", hardCommon},
                                                 {"Hard_Special", hardSpecial}};
    // Only the name is given, so vehicles, colours and the garage file keep the defaults of
    // LevelFile.
    for (const auto& [category, count] : sizes)
      for (int i = 1; i <= count; ++i) levels.push_back({std::string(category) + "_" + std::to_string(i)});
    return levels;
  };
  const struct {
    const char* what;
    std::vector<LevelFile> levels;
  } cases[] = {
      {"pools larger than five", pools(8, 7, 7, 6)},
      {"pools of three and of one", pools(3, 3, 1, 1)},
  };
  constexpr int kLevels = 90;
  for (const auto& c : cases) {
    std::map<std::string, int> poolSize;
    for (const LevelFile& level : c.levels) ++poolSize[Category(level.name)];
    std::vector<std::vector<std::string>> plays;
    // Seed 5 runs twice to show that a play repeats, and 9 shows that the seed matters. The clock
    // override is left alone here, so the order of levels has to follow from the world's seed.
    for (uint64_t seed : {5u, 5u, 9u}) {
      SCOPED_TRACE(std::string(c.what) + ", seed " + std::to_string(seed));
      FleetScene scene(c.levels, seed);
      std::vector<std::string> names;
      for (int level = 1; level <= kLevels; ++level) {
        const std::string name = scene.fleet->Init(level);
        // An empty name means that no level was built, and the history below would be meaningless.
        ASSERT_FALSE(name.empty());
        // The newest of the last five levels from the same pool, as many as it can keep clear of.
        std::vector<std::string> clearOf;
        const std::string category = Category(name);
        // Level n is stored at index n - 1, so at level 7 one step back is names[5], which is
        // level 6. The bound on the level keeps the index from going below zero at the start of a
        // play.
        for (int back = 1; back <= 5 && back < level; ++back) {
          const std::string& earlier = names[level - 1 - back];
          // The size test leaves at least one level free to draw. A pool of three collects at most
          // two names, a pool of one collects none, and a pool of eight is limited by the five
          // steps back. A repeated name is skipped so that it does not use up a place.
          if (Category(earlier) == category && static_cast<int>(clearOf.size()) + 1 < poolSize[category] &&
              std::find(clearOf.begin(), clearOf.end(), earlier) == clearOf.end())
            clearOf.push_back(earlier);
        }
        EXPECT_EQ(std::find(clearOf.begin(), clearOf.end(), name), clearOf.end())
            << "level " << level << " draws " << name << " again";
        // Added only after the check, or the level would be compared with itself.
        names.push_back(name);
      }
      plays.push_back(names);
    }
    EXPECT_EQ(plays[0], plays[1]) << c.what << ": one seed, one play";
    EXPECT_NE(plays[0], plays[2]) << c.what << ": another seed, another play";
  }
}

// ---------------------------------------------------------------- cut, disguise, reward

TEST(VehicleGroupManagerTest, LevelTwoCutsTenOfThirtyVehicles) {
  FleetScene scene;
  const std::string name = scene.fleet->Init(2);
  EXPECT_EQ(Category(name), "Simple_Common");
  // This number stays at what the layout built, 30, while the list shrinks to the 20 left after
  // the cut.
  EXPECT_EQ(scene.fleet->totalCarNum, 30);
  EXPECT_EQ(scene.fleet->totalVehicles.size(), 20u);
  EXPECT_EQ(scene.InGroups(), 20) << "cut vehicles are gone from the groups too";
  EXPECT_TRUE(LoggedCut(scene.log, 10));
}

TEST(VehicleGroupManagerTest, LevelOneIsNeverCutButLogsTheFormula) {
  FleetScene scene;
  EXPECT_EQ(scene.fleet->Init(1), "First_Level_1");
  EXPECT_EQ(scene.fleet->totalVehicles.size(), 20u);
  // The figure is logged although nothing is removed, so this message alone does not prove that
  // vehicles were cut.
  EXPECT_TRUE(LoggedCut(scene.log, 4));
  scene.log.Clear();
  EXPECT_EQ(scene.fleet->RestartInit(1, "First_Level_1"), "First_Level_1");
  EXPECT_EQ(scene.fleet->totalVehicles.size(), 20u);
  EXPECT_TRUE(LoggedCut(scene.log, 4));
}

TEST(VehicleGroupManagerTest, PendingRewardRemovesVehiclesOnANewLevelOnly) {
  FleetScene scene;
  // Set before Init, which spends it: 30 vehicles less the cut of 10 less these 3 leaves 17.
  scene.rewards->reduceNumberOfVehicles = 3;
  scene.fleet->Init(2);
  EXPECT_TRUE(scene.log.Contains("效率为王奖励效果"));
  EXPECT_EQ(scene.rewards->reduceNumberOfVehicles, 0);
  EXPECT_EQ(scene.InGroups(), 17) << "the vanishing vehicles left their groups at once";
  // The fleet list lets go of the vehicles only once they have finished vanishing, so time has to
  // pass before it agrees with the groups.
  scene.world.RunFrames(static_cast<int>(3.0f / kFrame), kFrame);
  EXPECT_EQ(scene.fleet->totalVehicles.size(), 17u);

  const std::string name = scene.fleet->Init(2);
  // Set after the new level is built, so that only the restart can meet it.
  scene.rewards->reduceNumberOfVehicles = 3;
  scene.log.Clear();
  scene.fleet->RestartInit(2, name);
  EXPECT_EQ(scene.rewards->reduceNumberOfVehicles, 0);
  EXPECT_FALSE(scene.log.Contains("效率为王奖励效果")) << "a restart drops the reward";
  // Waits as long as above, so that vehicles removed with a delay would show up in the count.
  scene.world.RunFrames(static_cast<int>(3.0f / kFrame), kFrame);
  EXPECT_EQ(scene.fleet->totalVehicles.size(), 20u);
}

TEST(VehicleGroupManagerTest, RestartKeepsTheNameTheCutAndTheDisguises) {
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    ClockRandom::SetSeedOverride(seed);
    FleetScene scene(DefaultLevels(), seed);
    const std::string name = scene.fleet->Init(5);
    // Level 5 may be drawn from the special pool, which has no disguises, so such seeds are passed
    // over until one fits.
    if (!scene.game->currentLevelHaveUnknowCar) continue;
    const size_t vehicles = scene.fleet->totalVehicles.size();
    ASSERT_EQ(scene.Disguised(), 2);
    EXPECT_EQ(scene.fleet->RestartInit(5, name), name);
    EXPECT_EQ(scene.fleet->totalVehicles.size(), vehicles);
    EXPECT_EQ(scene.Disguised(), 2);
    EXPECT_TRUE(scene.game->currentLevelHaveUnknowCar);
    ClockRandom::SetSeedOverride(std::nullopt);
    return;
  }
  ClockRandom::SetSeedOverride(std::nullopt);
  // Reached when no seed fitted, so the test cannot pass without having checked a restart.
  FAIL() << "no seed gave level 5 a disguised common level";
}

// ---------------------------------------------------------------- colours and books

TEST(VehicleGroupManagerTest, GroupColoursComeFromTheConfigurationAndEveryVehicleWearsItsGroups) {
  FleetScene scene;
  const std::string name = scene.fleet->Init(2);
  // Level 2 draws a simple common level, whose four configured colours match the four groups.
  const std::vector<int>& configured = scene.configs.at(name);
  std::set<VisitorType> used;
  for (VehicleGroup* group : scene.Groups()) {
    used.insert(group->visitorType);
    for (const std::vector<CarController*>* list : {&group->Buss, &group->Vans, &group->Cars})
      for (const CarController* car : *list) {
        EXPECT_EQ(car->visitorType, group->visitorType);
        EXPECT_TRUE(FleetScene::Looks(*car, group->visitorType));
        EXPECT_EQ(car->currentVehicleGroup, group);
      }
  }
  std::set<VisitorType> expected;
  for (int colour : configured) expected.insert(static_cast<VisitorType>(colour));
  EXPECT_EQ(used, expected) << "four groups, four configured colours, each once";

  // Every lot vehicle is counted once, in the first record of its kind and colour.
  int counted = 0;
  // The sum is 20 and not 30, so vehicles removed by the cut must not be left in the records.
  for (const CarStatisticsManager& record : scene.fleet->carStatisticsManagers) counted += record.carCount;
  EXPECT_EQ(counted, 20);
  for (CarType kind : {CarType::Bus, CarType::Van, CarType::Car})
    for (VisitorType colour : used)
      EXPECT_EQ(scene.fleet->GetCarStatisticsManagerByType(kind, colour)->carCount,
                static_cast<int>(scene.Colours(kind).count(colour)));
}

TEST(VehicleGroupManagerTest, FewerColoursThanGroupsLeavesTheRestWithTheirColour) {
  std::vector<LevelFile> levels = DefaultLevels();
  levels[0].colours = {4, 5, 6};  // First_Level_1
  // Tutorial play, so that the first frame starts from First_Level_1, whose colours were just
  // reduced to three.
  FleetScene scene(levels, 1, false);
  // Black is not among the configured colours, so finding it afterwards shows that the fourth
  // group was passed over.
  scene.Groups()[3]->visitorType = VisitorType::Black;
  scene.log.Clear();
  scene.fleet->InitializeVehicleGroups("First_Level_1");
  EXPECT_EQ(scene.log.Count("车辆组：所有游客类型已分配完毕！"), 1);
  std::set<VisitorType> dealt;
  for (int i = 0; i < 3; ++i) dealt.insert(scene.Groups()[i]->visitorType);
  // Compared as a set, because which of the three groups gets which colour is left open.
  EXPECT_EQ(dealt, (std::set<VisitorType>{VisitorType::Yellow, VisitorType::Orange, VisitorType::Pink}));
  EXPECT_EQ(scene.Groups()[3]->visitorType, VisitorType::Black);
}

TEST(VehicleGroupManagerTest, LeavingTheLotTakesTheVehicleOffTheBooks) {
  FleetScene scene;
  scene.fleet->Init(2);
  CarController* car = scene.fleet->totalBusPool.front();
  // Taken before the vehicle leaves, since leaving clears the pointer and the group's list still
  // has to be examined.
  auto* group = static_cast<VehicleGroup*>(car->currentVehicleGroup);
  // Copied as a number because the record changes when the vehicle leaves and may be removed
  // altogether.
  const int before = scene.fleet->GetCarStatisticsManagerByType(CarType::Bus, car->visitorType)->carCount;
  scene.fleet->LeaveVehicleGroup(*car);
  scene.fleet->LeaveVehicleGroup(*car);  // a second leave changes nothing
  EXPECT_EQ(car->currentVehicleGroup, nullptr);
  EXPECT_EQ(std::count(group->Buss.begin(), group->Buss.end(), car), 0);
  EXPECT_EQ(std::count(scene.fleet->totalBusPool.begin(), scene.fleet->totalBusPool.end(), car), 0);
  // Leaving the lot does not take the vehicle out of the fleet, which still lists it once.
  EXPECT_EQ(std::count(scene.fleet->totalVehicles.begin(), scene.fleet->totalVehicles.end(), car), 1);
  const CarStatisticsManager* record = scene.fleet->GetCarStatisticsManagerByType(CarType::Bus, car->visitorType);
  // A missing record counts as 0, which is the right answer when this was the only bus of its
  // colour and before was 1.
  EXPECT_EQ(record ? record->carCount : 0, before - 1);

  // The last one of a kind and colour removes its record.
  while (CarStatisticsManager* left = scene.fleet->GetCarStatisticsManagerByType(CarType::Bus, car->visitorType)) {
    (void)left;
    // Searched anew in each round, because leaving removes an element from this very list and
    // invalidates iterators into it.
    auto same = std::find_if(scene.fleet->totalBusPool.begin(), scene.fleet->totalBusPool.end(),
                             [car](const CarController* other) { return other->visitorType == car->visitorType; });
    // A record that outlived its last vehicle would fail here, before the end iterator could be
    // dereferenced.
    ASSERT_NE(same, scene.fleet->totalBusPool.end());
    scene.fleet->LeaveVehicleGroup(**same);
  }
  EXPECT_EQ(scene.Colours(CarType::Bus).count(car->visitorType), 0u);
}

TEST(VehicleGroupManagerTest, RandomPicksAreDistinctAndTrimmed) {
  FleetScene scene;
  scene.fleet->Init(1);
  EXPECT_TRUE(scene.fleet->GetRandomCarControllers(0).empty());
  const std::vector<CarController*> all = scene.fleet->GetRandomCarControllers(25);
  EXPECT_TRUE(scene.log.Contains("请求的数量超过可用的 CarController 数量。", LogLevel::Warning));
  // Asks for 25 out of 20. The set merges repeats, so a size of 20 means that each vehicle in the
  // lot was picked.
  EXPECT_EQ(std::set<CarController*>(all.begin(), all.end()).size(), 20u);
}

// ---------------------------------------------------------------- vehicle refresh

TEST(VehicleGroupManagerTest, RefreshKeepsEachKindsColoursAndRefusesTapsForItsPasses) {
  FleetScene scene;
  scene.fleet->Init(2);
  std::map<CarType, std::multiset<VisitorType>> before;
  for (CarType kind : {CarType::Bus, CarType::Van, CarType::Car}) before[kind] = scene.Colours(kind);
  CarController* disguised = scene.fleet->totalCarPool.front();
  // Disguised by hand, since level 2 has no disguises of its own.
  disguised->SetUnKnowCar(true);

  scene.fleet->VehicleRefresh();
  EXPECT_FALSE(scene.game->canClick());
  // Taps are still refused after 1.2 seconds and accepted again after 1.7, so the passes have to
  // end between the two.
  scene.world.RunFrames(static_cast<int>(1.2f / kFrame), kFrame);
  EXPECT_FALSE(scene.game->canClick());
  scene.world.RunFrames(static_cast<int>(0.5f / kFrame), kFrame);
  EXPECT_TRUE(scene.game->canClick());
  for (CarType kind : {CarType::Bus, CarType::Van, CarType::Car}) EXPECT_EQ(scene.Colours(kind), before[kind]);
  EXPECT_TRUE(FleetScene::Looks(*disguised, VisitorType::Black)) << "its colour may change, its look stays black";
  EXPECT_FALSE(scene.log.Contains("不匹配", LogLevel::Error));
}

TEST(VehicleGroupManagerTest, RefreshButtonSpendsAHeldPropAndIgnoresPressesWhileRunning) {
  FleetScene scene;
  scene.fleet->Init(2);
  scene.prefs->SetVehicleRefreshNum(2);
  // Two props and two presses leave one prop, because the second press arrives while taps are
  // refused and must not spend anything.
  scene.fleet->VehicleRefreshButtonClick();
  scene.fleet->VehicleRefreshButtonClick();  // taps are blocked by the first refresh
  EXPECT_EQ(scene.prefs->vehicleRefreshNum(), 1);
  scene.world.RunFrames(static_cast<int>(2.0f / kFrame), kFrame);
  EXPECT_TRUE(scene.game->canClick());
}

// ---------------------------------------------------------------- fallbacks

TEST(VehicleGroupManagerTest, EmptyPoolFallsBackToAnotherLevel) {
  std::vector<LevelFile> levels = DefaultLevels();
  // Level 3 may draw from the common or the special pool, and with the latter emptied such a draw
  // has to fall back.
  std::erase_if(levels, [](const LevelFile& level) { return Category(level.name) == "Simple_Special"; });
  bool sawFallback = false;
  for (uint64_t seed = 1; seed <= 8 && !sawFallback; ++seed) {
    FleetScene scene(levels, seed);
    const std::string name = scene.fleet->Init(3);
    // Holds for each seed, whether the common pool was drawn directly or only used as the
    // fallback.
    EXPECT_EQ(Category(name), "Simple_Common");
    EXPECT_FALSE(scene.fleet->totalVehicles.empty());
    sawFallback = scene.log.Contains("Simple_Special关卡池为空", LogLevel::Error);
  }
  EXPECT_TRUE(sawFallback) << "some seed drew the empty special pool";
}

TEST(VehicleGroupManagerTest, MissingFilesFallBackToALevelThatBuilds) {
  std::vector<LevelFile> levels = DefaultLevels();
  for (LevelFile& level : levels)
    if (level.name == "Simple_Common_2") level.garageFile = false;
  FleetScene scene(levels, 1, false);
  // This flag pattern asks for Simple_Common_2 by name, the one level that lacks its garage file.
  scene.SetFlags(true, false, false, false);
  scene.log.Clear();
  const std::string name = scene.fleet->Init(2);
  EXPECT_NE(name, "Simple_Common_2");
  EXPECT_TRUE(scene.log.Contains("Simple_Common_2 无法加载", LogLevel::Error));
  // The substitute is built in full with 30 vehicles and then gets the cut of 10 that belongs to
  // level 2.
  EXPECT_EQ(scene.fleet->totalCarNum, 30);
  EXPECT_EQ(scene.InGroups(), 20);
}

}  // namespace
}  // namespace curb
