// The headless bot and its command line: options, the JSON lines of a play,
// the same play for the same seed, and what follows a won and a lost level.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <set>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/curbside/BotPlay.h"
#include "app/curbside/Options.h"
#include "app/curbside/Session.h"
#include "core/PointManager.h"
#include "core/PoolMgr.h"
#include "run/GameManager.h"
#include "run/GuideManager.h"
#include "run/VisitorController.h"
#include "level/VehicleGroup.h"
#include "level/VehicleGroupManager.h"
#include "level/VisitorSpawnManager.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/scene/World.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "platform/ui/UiSystem.h"
#include "vehicles/CarController.h"
#include "vehicles/UndergroundParking.h"
#include "vehicles/UndergroundParkingManager.h"
#include "tests/app/TempDir.h"

namespace curb {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

using apptest::TempDir;

// ---------------------------------------------------------------- options

TEST(BotOptions, ParsesTheBotCommandLineAndRejectsBadOnes) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    const char* errorPart;
  };
  const Case cases[] = {
      {{"--headless", "--bot", "--levels", "3", "--seed", "1"}, true, ""},
      {{"--headless", "--bot", "--levels", "30", "--seed", "9", "--start-level", "16", "--bot-props", "--lang", "en",
        "--resources", "/r", "--data", "/d"},
       true,
       ""},
      {{"--headless", "--bot", "--levels", "0"}, false, "--levels"},
      {{"--headless", "--bot", "--levels", "two"}, false, "--levels"},
      {{"--headless", "--bot", "--levels"}, false, "needs a value"},
      {{"--headless", "--bot", "--start-level", "0"}, false, "--start-level"},
      {{"--headless", "--bot", "--seed", "-1"}, false, "--seed"},
      {{"--headless", "--bot", "--lang", "fr"}, false, "--lang"},
      {{"--headless", "--record", "taps.txt"}, false, "--record needs --headless --bot"},
      {{"--headless", "--replay", "taps.txt", "--seed", "2"}, false, "from its file"},
      {{"--replay", "taps.txt"}, false, "--replay needs --headless"},
      {{"--headless", "--levels", "3"}, false, "need --bot"},
      {{"--headless", "--bot-props"}, false, "need --bot"},
      {{"--headless", "--bot", "--bot-skill", "expert"}, true, ""},
      {{"--headless", "--bot", "--bot-skill", "genius"}, false, "--bot-skill needs casual, regular or expert"},
      {{"--headless", "--bot-skill", "casual"}, false, "need --bot"},
      {{"--headless", "--replay", "taps.txt", "--bot-skill", "casual"}, false, "from its file"},
      {{"--headless", "--bots"}, false, "unknown option"},
      // Bounds: nothing a level number or count feeds can overflow.
      {{"--headless", "--bot", "--levels", "1000000"}, true, ""},
      {{"--headless", "--bot", "--levels", "1000001"}, false, "from 1 to 1000000"},
      {{"--headless", "--bot", "--start-level", "100000"}, true, ""},
      {{"--headless", "--bot", "--start-level", "100001"}, false, "from 1 to 100000"},
      {{"--headless", "--bot", "--start-level", "2147483648"}, false, "--start-level"},
      {{"--headless", "--frames", "100000001"}, false, "--frames"},
      {{"--headless", "--data", ""}, false, "--data needs a folder"},
      {{"--headless", "--resources", ""}, false, "--resources needs a folder"},
      // The recording must not land on the profile or anything else in the data folder.
      {{"--headless", "--bot", "--data", "/tmp/cs-data", "--record", "/tmp/cs-data/store.db"}, false, "outside the data"},
      {{"--headless", "--bot", "--data", "/tmp/cs-data", "--record", "/tmp/cs-data/x/../store.db"}, false,
       "outside the data"},
      {{"--headless", "--bot", "--data", "/tmp/cs-data/", "--record", "/tmp/cs-data/new/play.rec"}, false,
       "outside the data"},
      {{"--headless", "--bot", "--data", "/tmp/cs-data", "--record", "/tmp/cs-data/../play.rec"}, true, ""},
      {{"--headless", "--bot", "--data", "/tmp/cs-data", "--record", "/tmp/cs-data-2/play.rec"}, true, ""},
      {{"--headless", "--bot", "--record", ""}, false, "--record needs a file name"},
      {{"--bench-lot", "120"}, true, ""},
      {{"--bench-lot", "0"}, false, "--bench-lot"},
      {{"--headless", "--bench-lot", "120"}, false, "need the window build"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& arg : c.args) joined += arg + " ";
    std::string error;
    const auto options = ParseOptions(c.args, error);
    EXPECT_EQ(options.has_value(), c.ok) << joined << " -> " << error;
    if (!c.ok) {
      EXPECT_NE(error.find(c.errorPart), std::string::npos) << joined << " -> " << error;
    }
  }

  std::string error;
  const auto full = ParseOptions(cases[1].args, error);
  ASSERT_TRUE(full);
  EXPECT_TRUE(full->headless && full->bot && full->botProps);
  EXPECT_EQ(full->levels, 30);
  EXPECT_EQ(full->seed, 9u);
  EXPECT_EQ(full->startLevel, 16);
  EXPECT_EQ(full->lang, "en");
  EXPECT_EQ(full->resources, "/r");
  EXPECT_EQ(full->data, std::optional<std::string>("/d"));
}

// ---------------------------------------------------------------- the program

// Runs the game program and returns its stdout lines.
std::vector<std::string> RunProgram(const std::string& arguments, int& exitCode) {
  const std::string command = std::string(CURBSIDE_BINARY) + " " + arguments + " 2>/dev/null";
  std::vector<std::string> lines;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    exitCode = -1;
    return lines;
  }
  std::string out;
  std::array<char, 4096> buffer{};
  size_t read = 0;
  while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), read);
  const int status = ::pclose(pipe);
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::istringstream stream(out);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The profile survives a --record aimed at it, also by a path that only leads there.
TEST(BotProgram, ARecordingAimedIntoTheDataFolderIsRefusedAndTheProfileKept) {
  TempDir data("record-into-data");
  if (auto store = SqliteKeyValueStore::Open(DefaultStorePath(data.path))) store->SetInt("Money", 260);
  fs::create_directories(data.path / "sub");
  for (const fs::path& target : {data.path / "store.db", data.path / "sub" / ".." / "store.db"}) {
    SCOPED_TRACE(target.string());
    int exitCode = 0;
    RunProgram("--headless --bot --levels 1 --data " + data.path.string() + " --record " + target.string(), exitCode);
    EXPECT_EQ(exitCode, 2);
    EXPECT_EQ(SqliteKeyValueStore::Open(DefaultStorePath(data.path))->GetInt("Money"), 260);
  }
}

TEST(BotProgram, PrintsOneWellFormedLinePerAttemptThenTheSummary) {
  TempDir data("program");
  int exitCode = 0;
  const auto lines = RunProgram("--headless --bot --levels 2 --seed 3 --data " + data.path.string(), exitCode);
  EXPECT_EQ(exitCode, 0);
  ASSERT_EQ(lines.size(), 3u);
  int wins = 0;
  for (int i = 0; i < 2; ++i) {
    const Json attempt = Json::parse(lines[i], nullptr, false);
    ASSERT_TRUE(attempt.is_object()) << lines[i];
    EXPECT_TRUE(attempt["level"].is_number_integer() && attempt["level"].get<int>() >= 1) << lines[i];
    EXPECT_TRUE(attempt["name"].is_string()) << lines[i];
    ASSERT_TRUE(attempt["result"].is_string()) << lines[i];
    const std::string result = attempt["result"];
    EXPECT_TRUE(result == "win" || result == "lose") << lines[i];
    wins += result == "win";
    EXPECT_TRUE(attempt["taps"].is_number_integer()) << lines[i];
    EXPECT_TRUE(attempt["passengers"].is_number_integer()) << lines[i];
    EXPECT_TRUE(attempt["sim_seconds"].is_number() && attempt["sim_seconds"].get<double>() > 0) << lines[i];
    for (const char* count : {"coins", "props_used", "revives_used"})
      EXPECT_TRUE(attempt[count].is_number_integer() && attempt[count].get<int>() >= 0) << count << ": " << lines[i];
  }
  const Json summary = Json::parse(lines[2], nullptr, false);
  ASSERT_TRUE(summary.is_object()) << lines[2];
  EXPECT_EQ(summary["levels"], 2);
  EXPECT_EQ(summary["wins"], wins);
  EXPECT_TRUE(summary["sim_seconds"].is_number());
  EXPECT_TRUE(summary["wall_seconds"].is_number());
  EXPECT_TRUE(fs::exists(data.path / "store.db")) << "the profile is kept under --data";
}

TEST(BotProgram, RefusesABadCommandLineWithUsage) {
  int exitCode = 0;
  const auto lines = RunProgram("--headless --record taps.txt", exitCode);
  EXPECT_NE(exitCode, 0);
  EXPECT_TRUE(lines.empty());
}

// ---------------------------------------------------------------- plays in process

Options BotOptions(const fs::path& data, uint64_t seed, int levels, int startLevel = 1) {
  Options options;
  options.headless = true;
  options.bot = true;
  options.seed = seed;
  options.levels = levels;
  options.startLevel = startLevel;
  options.data = data.string();
  return options;
}

std::vector<std::string> Play(const Options& options, const std::string& resources, const LevelStartHook& hook = {},
                              PlaySummary* summaryOut = nullptr) {
  std::vector<std::string> lines;
  Session session(options, resources);
  const PlaySummary summary = PlayWithBot(
      session, options, [&](const AttemptResult& attempt) { lines.push_back(AttemptLine(attempt)); }, hook);
  if (summaryOut) *summaryOut = summary;
  return lines;
}

TEST(BotPlay, TheSameSeedPlaysTheSameLevelsTheSameWay) {
  LogCapture quiet;
  TempDir first("same-a"), second("same-b");
  const auto a = Play(BotOptions(first.path, 11, 2), CURBSIDE_RESOURCES);
  const auto b = Play(BotOptions(second.path, 11, 2), CURBSIDE_RESOURCES);
  ASSERT_EQ(a.size(), 2u);
  EXPECT_EQ(a, b);
}

// A skilled bot slips from a stream of its own: the same seed slips alike,
// and a slipping player taps otherwise than the full-strength one.
TEST(BotPlay, ASkilledBotRepeatsItsPlayForASeedAndPlaysOtherwiseThanTheDefault) {
  LogCapture quiet;
  const LevelStartHook lot = [](GameManager& game, bool restart) {
    if (!restart) game.TestLoadTargetLevel("Hard_Common_2");
  };
  auto play = [&](const std::string& skill, const char* folder) {
    TempDir data(folder);
    if (auto store = SqliteKeyValueStore::Open(DefaultStorePath(data.path)))
      for (const char* key : {"guideLevel1", "guideLevel2", "guideLevel3", "guideLevel4"}) store->SetInt(key, 1);
    Options options = BotOptions(data.path, 5, 1);
    options.botSkill = skill;
    return Play(options, CURBSIDE_RESOURCES, lot);
  };
  const auto casual = play("casual", "skill-a");
  ASSERT_EQ(casual.size(), 1u);
  EXPECT_EQ(casual, play("casual", "skill-b"));
  EXPECT_NE(casual, play("", "skill-c"));
}

// ---------------------------------------------------------------- a long play

// Seats of the vehicles the level was built with: those the loader left in
// the lot (one on its way out of the lot after a reward no longer counts)
// and those queued in its garages.
int LevelSeats(GameManager& game) {
  int seats = 0;
  for (const CarController* car : game.vehicleGroupManager->totalVehicles)
    if (car && car->gameObject().activeSelf() && car->transform().parent()) seats += static_cast<int>(car->seats.size());
  for (const UndergroundParking* garage : game.undergroundParkingManager->undergroundParkings)
    for (const CarController* car : garage->cars) seats += static_cast<int>(car->seats.size());
  return seats;
}

std::string Category(const std::string& name) { return name.substr(0, name.rfind('_')); }

// What level selection may load at `level` of a new player's first play: the
// tutorial's fixed levels first, then the category rules.
bool FollowsTheRules(int level, const std::string& name) {
  static const char* tutorial[] = {"First_Level_1", "Simple_Common_2", "Simple_Common_3", "Simple_Common_1"};
  if (level <= 4) return name == tutorial[level - 1];
  const bool hardStep = level >= 15 && level % 3 == 1;
  const std::string category = Category(name);
  if (level % 2 == 0) return category == (hardStep ? "Hard_Common" : "Simple_Common");
  return hardStep ? category == "Hard_Common" || category == "Hard_Special"
                  : category == "Simple_Common" || category == "Simple_Special";
}

struct LevelStart {
  int level = 0;
  std::string name;
  int seats = 0, passengers = 0, shown = 0;
};

// A whole play of 30 levels takes minutes under the sanitizers, so the play
// here is the tutorial's first levels, and the hard step is checked on the
// levels set up without being played.
TEST(BotPlay, APlayGoesOnLevelByLevelByTheRulesWithASeatForEveryPassenger) {
  LogCapture quiet;
  TempDir data("play");
  std::vector<LevelStart> starts;
  const LevelStartHook record = [&](GameManager& game, bool) {
    starts.push_back({game.currentLevel(), game.currentLevelName, LevelSeats(game), game.maxVisitors,
                      game.totalCanSpawnVisitors});
  };
  PlaySummary summary;
  const auto lines = Play(BotOptions(data.path, 1, 3), CURBSIDE_RESOURCES, record, &summary);
  EXPECT_TRUE(summary.completed);
  ASSERT_EQ(lines.size(), 3u);
  ASSERT_EQ(starts.size(), lines.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    const Json attempt = Json::parse(lines[i]);
    EXPECT_EQ(attempt["level"], starts[i].level) << lines[i];
    EXPECT_EQ(attempt["name"], starts[i].name) << lines[i];
    EXPECT_TRUE(FollowsTheRules(starts[i].level, starts[i].name)) << lines[i];
    // A passenger without a seat makes a level that nobody can win.
    EXPECT_EQ(starts[i].passengers, starts[i].seats) << lines[i];
    EXPECT_EQ(starts[i].shown, starts[i].seats) << lines[i];
    // The tutorial's levels are always won, every passenger aboard.
    EXPECT_EQ(attempt["result"], "win") << lines[i];
    EXPECT_EQ(attempt["passengers"], starts[i].seats) << lines[i];
  }
}

TEST(BotPlay, AroundTheHardStepEveryLevelComesFromItsCategoryWithASeatForEveryPassenger) {
  LogCapture quiet;
  TempDir data("hard-step");
  // A player past the tutorial.
  if (auto store = SqliteKeyValueStore::Open(DefaultStorePath(data.path)))
    for (const char* key : {"guideLevel1", "guideLevel2", "guideLevel3", "guideLevel4"}) store->SetInt(key, 1);
  Options options = BotOptions(data.path, 4, 1);
  Session session(options, CURBSIDE_RESOURCES);
  ASSERT_TRUE(session.LoadScene("Game"));
  session.Tick();
  GameManager* game = GameManager::instance;
  ASSERT_TRUE(game);
  std::set<std::string> odd;
  for (int round = 0; round < 10; ++round)
    for (int level = 15; level <= 19; ++level) {
      game->SetCurrentLevel(level);
      game->Init();
      session.Tick();
      const std::string& name = game->currentLevelName;
      EXPECT_TRUE(FollowsTheRules(level, name)) << level << ": " << name;
      if (level == 19) odd.insert(Category(name));
      EXPECT_EQ(game->maxVisitors, LevelSeats(*game)) << level << ": " << name;
      EXPECT_EQ(game->totalCanSpawnVisitors, LevelSeats(*game)) << level << ": " << name;
      size_t kept = game->vehicleGroupManager->totalVehicles.size();
      for (const UndergroundParking* garage : game->undergroundParkingManager->undergroundParkings)
        kept += garage->cars.size();
      EXPECT_LE(kept, 4u * level + 12) << level << ": " << name;
    }
  EXPECT_EQ(odd.size(), 2u) << "level 19 draws from both hard categories";
}

// A vehicle that came out of a garage, filled up and is driving off when the
// level ends has left its group's lists and its garage, yet still stands
// under its group: the next level must not count its seats.
TEST(BotPlay, AGarageVehicleStillDrivingOffIsGoneBeforeTheNextLevelCountsItsSeats) {
  LogCapture quiet;
  TempDir data("garage-leaving");
  Options options = BotOptions(data.path, 2, 1);
  Session session(options, CURBSIDE_RESOURCES);
  ASSERT_TRUE(session.LoadScene("Game"));
  session.Tick();
  GameManager* game = GameManager::instance;
  ASSERT_TRUE(game);
  game->TestLoadTargetLevel("Simple_Special_1");
  UndergroundParking* garage = nullptr;
  for (int frame = 0; frame < 120 && !garage; ++frame) {
    session.Tick();
    for (UndergroundParking* each : game->undergroundParkingManager->undergroundParkings)
      if (each->currentCar) garage = each;
  }
  ASSERT_TRUE(garage) << "no garage let a vehicle out";
  CarController* leaving = garage->currentCar;
  // What arriving at a slot and leaving full do to it, short of the drive.
  game->vehicleGroupManager->LeaveVehicleGroup(*leaving);
  garage->currentCar = nullptr;
  leaving->currentUndergroundParking = nullptr;
  leaving->SetCarState(CarState::Moving);
  ASSERT_NE(leaving->transform().parent(), nullptr);

  game->TestLoadTargetLevel("Simple_Common_5");
  EXPECT_FALSE(leaving->gameObject().activeSelf()) << "back in the pool";
  EXPECT_EQ(game->maxVisitors, LevelSeats(*game));
  EXPECT_EQ(game->totalCanSpawnVisitors, LevelSeats(*game));
}

// The vehicles queued in a garage wait where the player cannot see them, and
// where no tap can reach them either.
TEST(BotPlay, NoTapOnTheScreenReachesAVehicleQueuedInAGarage) {
  LogCapture quiet;
  TempDir data("garage-taps");
  Options options = BotOptions(data.path, 3, 1);
  Session session(options, CURBSIDE_RESOURCES);
  ASSERT_TRUE(session.LoadScene("Game"));
  session.Tick();
  GameManager* game = GameManager::instance;
  ASSERT_TRUE(game);
  World& world = session.world();
  const Camera* camera = Camera::Main(world);
  ASSERT_TRUE(camera);
  const Vector2 screen = world.ui().screenSize();
  for (const char* level : {"Simple_Special_1", "Hard_Special_1"}) {
    game->TestLoadTargetLevel(level);
    std::vector<const CarController*> queued;
    for (UndergroundParking* garage : game->undergroundParkingManager->undergroundParkings)
      queued.insert(queued.end(), garage->cars.begin() + 1, garage->cars.end());  // the first is driving out
    ASSERT_FALSE(queued.empty()) << level;
    int reached = 0;
    // The pointer's own ray, as the scene receives a tap, through a grid over the screen.
    for (float x = 0; x < screen.x; x += 12)
      for (float y = 0; y < screen.y; y += 12) {
        const Ray ray = camera->ScreenPointToRay(Vector2(x, y), screen);
        RaycastHit hit;
        if (!world.physics().Raycast(ray.origin, ray.direction, hit, camera->farClip - camera->nearClip)) continue;
        const CarController* car = hit.gameObject().GetComponent<CarController>();
        if (std::find(queued.begin(), queued.end(), car) != queued.end()) ++reached;
      }
    EXPECT_EQ(reached, 0) << level;
  }
}

// Levels laid out by hand in the real level scene: what level setup built
// is cleared, then vehicles and passengers are placed as a layout would.
void ClearLevel(GameManager& game) {
  World& world = game.world();
  if (GuideManager::instance) GuideManager::instance->StartGuide({});
  if (game.visitorSpawnManager) game.visitorSpawnManager->StopAllCoroutines();
  game.RecycleVisitors();
  for (CarController* car : world.FindObjectsOfType<CarController>()) car->Init();
  if (VehicleGroupManager* fleet = game.vehicleGroupManager) {
    fleet->totalVehicles.clear();
    for (VehicleGroup* group : fleet->vehicleGroups) {
      if (!group) continue;
      group->Buss.clear();
      group->Vans.clear();
      group->Cars.clear();
    }
  }
}

CarController* Place(GameManager& game, CarType kind, VisitorType colour, Vector3 position, float yaw, int group) {
  World& world = game.world();
  const char* recipe = kind == CarType::Bus ? "Bus" : kind == CarType::Van ? "Van" : "Car";
  GameObject* anchor = world.Find("VehicleGroup" + std::to_string(group));
  VehicleGroup* owner = anchor ? anchor->GetComponent<VehicleGroup>() : nullptr;
  const Template* found = world.templates().Find(recipe);
  if (!found || !owner) {
    ADD_FAILURE() << "the level scene lacks " << recipe << " or group " << group;
    return nullptr;
  }
  auto* car =
      PoolMgr::Of(world).Get(*found, position, Euler(0, yaw, 0), &owner->transform())->GetComponent<CarController>();
  car->carType = kind;
  owner->VehiclesOf(kind).push_back(car);
  car->currentVehicleGroup = owner;
  game.vehicleGroupManager->totalVehicles.push_back(car);
  car->Initialize(colour);
  return car;
}

void Queue(GameManager& game, VisitorType colour, int count) {
  const Template* found = game.world().templates().Find("Visitor");
  ASSERT_TRUE(found);
  for (int i = 0; i < count; ++i) {
    auto* visitor = PoolMgr::Of(game.world())
                        .Get(*found, game.pointManager->visitorSpawnPoint->position(), Identity())
                        ->GetComponent<VisitorController>();
    visitor->Initialize(colour);
    game.AddVisitor(visitor);
  }
}

// Level 2: the red car the head waits for is blocked by a green van that
// has its own way out. Level 3: the head is red and
// no vehicle is.
void Layout(GameManager& game, bool restart) {
  ClearLevel(game);
  if (!restart) game.currentLevelName = "Hand_Made_" + std::to_string(game.currentLevel());
  if (game.currentLevel() == 2) {
    Place(game, CarType::Car, VisitorType::Red, {0, 0, 3}, 0, 0);
    Place(game, CarType::Van, VisitorType::Green, {0, 0, 6}, 90, 1);
    Queue(game, VisitorType::Red, 4);
    Queue(game, VisitorType::Green, 6);
    return;
  }
  for (int i = 0; i < 5; ++i)
    Place(game, CarType::Car, VisitorType::Green, {-4.0f + 2.0f * static_cast<float>(i), 0, 6}, 0, 1);
  Queue(game, VisitorType::Red, 1);
  Queue(game, VisitorType::Green, 20);
}

// Resources that hold the scenes but no level files, so level setup builds
// nothing of its own.
class HandMadeLevels : public ::testing::Test {
 protected:
  HandMadeLevels() : resources("resources"), data("data") {
    fs::create_directory_symlink(fs::path(CURBSIDE_RESOURCES) / "Scenes", resources.path / "Scenes");
  }

  LogCapture quiet;
  TempDir resources;
  TempDir data;
};

TEST_F(HandMadeLevels, AWinGoesOnToTheNextLevelAndALossRetriesTheSameLevel) {
  PlaySummary summary;
  const auto lines = Play(BotOptions(data.path, 5, 3, 2), resources.path.string(), Layout, &summary);
  ASSERT_EQ(lines.size(), 3u);
  const Json won = Json::parse(lines[0]);
  EXPECT_EQ(won["level"], 2);
  EXPECT_EQ(won["name"], "Hand_Made_2");
  EXPECT_EQ(won["result"], "win");
  // The blocking van first, then the red car: nothing wasted.
  EXPECT_EQ(won["taps"], 2);
  EXPECT_EQ(won["passengers"], 10);
  for (int i = 1; i < 3; ++i) {
    const Json lost = Json::parse(lines[i]);
    EXPECT_EQ(lost["level"], 3) << lines[i];
    EXPECT_EQ(lost["name"], "Hand_Made_3") << lines[i];
    EXPECT_EQ(lost["result"], "lose") << lines[i];
    EXPECT_EQ(lost["passengers"], 0) << lines[i];
  }
  EXPECT_TRUE(summary.completed);
  EXPECT_EQ(summary.levels, 3);
  EXPECT_EQ(summary.wins, 1);
  EXPECT_FALSE(quiet.Contains("无进展")) << "the loss came from the declined revive, not from giving up";
}

// Level 5: six cars of six colours with a clear way, and the queue asks for
// one of each before the second of any: four free slots are not enough,
// the two that open by video are.
void SixColours(GameManager& game, bool) {
  ClearLevel(game);
  game.currentLevelName = "Hand_Made_5";
  const VisitorType colours[] = {VisitorType::Red,    VisitorType::Green,  VisitorType::Blue,
                                 VisitorType::Purple, VisitorType::Yellow, VisitorType::Orange};
  for (int i = 0; i < 6; ++i) Place(game, CarType::Car, colours[i], {-5.0f + 2.0f * static_cast<float>(i), 0, 6}, 0, i);
  for (VisitorType colour : colours) Queue(game, colour, 1);
  for (VisitorType colour : colours) Queue(game, colour, 3);
}

TEST_F(HandMadeLevels, WithPropsTheBotOpensTheVideoSlotsBeforeTheLastFreeOneGoes) {
  Options options = BotOptions(data.path, 5, 1, 5);
  const Json without = Json::parse(Play(options, resources.path.string(), SixColours).at(0));
  EXPECT_EQ(without["result"], "lose");
  EXPECT_EQ(without["passengers"], 4);

  options.botProps = true;
  const Json with = Json::parse(Play(options, resources.path.string(), SixColours).at(0));
  EXPECT_EQ(with["result"], "win");
  EXPECT_EQ(with["taps"], 6);
  EXPECT_EQ(with["passengers"], 24);
}

// Level 4: the red car the head waits for and a green car face each other,
// so neither can drive out; only the VIP lift gets the red one out.
void FacingPair(GameManager& game, bool) {
  ClearLevel(game);
  game.currentLevelName = "Hand_Made_4";
  Place(game, CarType::Car, VisitorType::Red, {0, 0, 6}, 0, 0);
  Place(game, CarType::Car, VisitorType::Green, {0, 0, 9}, 180, 1);
  Queue(game, VisitorType::Red, 4);
  Queue(game, VisitorType::Green, 4);
}

TEST_F(HandMadeLevels, WithPropsTheBotLiftsOutTheVehicleTheHeadNeedsWhenNothingCanDrive) {
  Options options = BotOptions(data.path, 5, 1, 4);
  const Json without = Json::parse(Play(options, resources.path.string(), FacingPair).at(0));
  EXPECT_EQ(without["result"], "lose");
  EXPECT_EQ(without["taps"], 0);

  options.botProps = true;
  const Json with = Json::parse(Play(options, resources.path.string(), FacingPair).at(0));
  EXPECT_EQ(with["result"], "win");
  EXPECT_EQ(with["passengers"], 8);
}

}  // namespace
}  // namespace curb
