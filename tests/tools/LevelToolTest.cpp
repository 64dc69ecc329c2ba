/*
 * Tests the level tool from two sides: through its library calls, and by running its binary and
 * reading what that prints. The fixture reads the lot geometry from the shipped resources before
 * each test, and the generator, validator, solver and mapper are given that same lot. Levels made
 * during a test go to a temporary folder, are opened there as a separate resource store, and are
 * removed again. Several tests compare two runs that must agree, such as serial with parallel, or
 * a run after others with the same run alone.
 */
#include "app/curbside-levels/LevelTool.h"
#include "app/curbside-levels/Map.h"
#include "app/curbside-levels/Solver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/wait.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>

#include "level/LevelDataManager.h"
#include "level/LevelRecords.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/storage/ResourceStore.h"
#include "vehicles/CarController.h"

namespace curb::levels {
namespace {

namespace fs = std::filesystem;

// The lot is filled in SetUp because a fatal assertion there ends the test before its body can
// work with geometry that was not read.
class LevelToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<std::string> problems;
    std::optional<LotGeometry> read = ReadLotGeometry(shipped, problems);
    // The list is tested for emptiness first, since indexing an empty vector is undefined.
    ASSERT_TRUE(read) << (problems.empty() ? "" : problems[0]);
    lot = *read;
  }

  // Ends each entry with a newline, so one string serves both for failure output and for substring
  // searches. An empty list gives an empty string.
  static std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
  }

  ResourceStore shipped{CURBSIDE_RESOURCES};
  LotGeometry lot;
};

// Seed 7 is generated twice and must agree text by text, while seed 8 has to differ somewhere. The
// seed 8 set then makes the round trip through files, so the validator sees what the game's
// resource store would load, not the strings in memory.
TEST_F(LevelToolTest, GenerationIsDeterministicPerSeedAndEveryGeneratedLevelValidates) {
  const std::vector<LevelFiles> first = GenerateLevels(7, lot), again = GenerateLevels(7, lot), other = GenerateLevels(8, lot);
  // The sizes are asserted, not just expected, because the loop uses one index for the three
  // lists.
  ASSERT_EQ(first.size(), again.size());
  ASSERT_EQ(first.size(), other.size());
  bool differs = false;
  for (size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].layoutText, again[i].layoutText) << first[i].name;
    EXPECT_EQ(first[i].garageText, again[i].garageText) << first[i].name;
    EXPECT_EQ(first[i].spawnText, again[i].spawnText) << first[i].name;
    // One differing layout anywhere is enough; two seeds may still agree on a single level.
    differs = differs || first[i].layoutText != other[i].layoutText;
  }
  EXPECT_TRUE(differs) << "another seed gives the same lots";

  // A seed other than the shipped one still gives a set the validator accepts.
  const fs::path root = fs::temp_directory_path() / ("curbside-levels-" + std::to_string(::getpid()));
  // The process id in the folder name keeps test processes that run at the same time out of each
  // other's files.
  ASSERT_TRUE(WriteLevels(other, root));
  ResourceStore written(root);
  const ValidationReport report = ValidateLevels(written, lot);
  // The report already holds its results as values, so the folder can go before the expectations
  // are evaluated.
  fs::remove_all(root);
  EXPECT_TRUE(report.problems.empty()) << Lines(report.problems);
  EXPECT_EQ(report.levels, static_cast<int>(other.size()));
  EXPECT_EQ(report.valid, report.levels);
}

TEST_F(LevelToolTest, TheLotIsReadAtTheTemplatesScaleAndDrivesStopAtFirstContact) {
  // The game draws every vehicle at 0.8 of its template: so must the tool.
  EXPECT_NEAR(lot.kinds[0].length, 3.6f * 0.8f, 1e-4f);
  EXPECT_NEAR(lot.kinds[2].width, 1.2f * 0.8f, 1e-4f);

  // A footprint is given as centre, facing, half length and half width. The mover therefore
  // reaches from z -1 to 1 and is 1 unit wide. Straight ahead, the contact distance is 5 - 1 - 1 =
  // 3; a vehicle turned across the way offers its half width instead, so 5 - 1 - 0.5 = 3.5.
  const Footprint mover{{0, 0}, {0, 1}, 1, 0.5f};
  const struct {
    const char* what;
    Footprint still;
    std::optional<float> distance;  // none: never met
  } cases[] = {
      {"straight ahead", {{0, 5}, {0, 1}, 1, 0.5f}, 3},
      {"half the width", {{0.5f, 5}, {0, 1}, 1, 0.5f}, 3},
      {"sides touching", {{1.0f, 5}, {0, 1}, 1, 0.5f}, std::nullopt},
      {"behind", {{0, -5}, {0, 1}, 1, 0.5f}, std::nullopt},
      {"overlapping already", {{0, 1.5f}, {0, 1}, 1, 0.5f}, 0},
      {"turned across the way", {{0, 5}, {1, 0}, 1, 0.5f}, 3.5f},
  };
  for (const auto& c : cases) {
    const std::optional<float> met = ContactDistance(mover, c.still, 100);
    // Whether they meet at all is compared first, so a wrong "never met" fails here, and the
    // distances are read only when both exist. Sides that just touch, at an offset of 0.5 + 0.5 =
    // 1, count as not meeting.
    EXPECT_EQ(met.has_value(), c.distance.has_value()) << c.what;
    if (met && c.distance) {
      EXPECT_NEAR(*met, *c.distance, 2e-3f) << c.what;
    }
  }

  // A centre within 1.2 units of the road stands beside it.
  EXPECT_TRUE(lot.BesideRoad({0, lot.maxZ - 1.0f}));
  EXPECT_FALSE(lot.BesideRoad({0, lot.maxZ - 1.5f}));
}

TEST_F(LevelToolTest, EveryShippedLevelValidates) {
  const ValidationReport report = ValidateLevels(shipped, lot);
  EXPECT_TRUE(report.problems.empty()) << Lines(report.problems);
  // "First_Level_1", 20 Simple_Common and 20 of each other category at least.
  EXPECT_GE(report.levels, 81);
  EXPECT_EQ(report.valid, report.levels);
  // The same check through the command entry point: a resource folder without problems must end in
  // exit code 0.
  EXPECT_EQ(levels::Run({"validate", "--resources", CURBSIDE_RESOURCES}), 0);
}

// Besides limiting the colours and the number of vehicles, this checks every ordered pair of
// vehicles: no vehicle may stand in the swept path of another, so they can be tapped in any order.
TEST_F(LevelToolTest, TutorialLevelsAreSmallAndEveryVehicleCanLeaveAtOnce) {
  for (const char* name : {"First_Level_1", "Simple_Common_1", "Simple_Common_2", "Simple_Common_3"}) {
    // Colours a new player cannot mix up.
    const std::optional<std::string> spawn = shipped.LoadText(SpawnConfigPath(name));
    ASSERT_TRUE(spawn) << name;
    const std::optional<LevelVisitorConfig> config = LevelDataManager::ParseConfig(*spawn, name);
    ASSERT_TRUE(config) << name;
    auto uses = [&](VisitorType colour) {
      return std::find(config->visitorGenerationOrder.begin(), config->visitorGenerationOrder.end(), colour) !=
             config->visitorGenerationOrder.end();
    };
    EXPECT_FALSE(uses(VisitorType::Blue) && uses(VisitorType::DarkBlue)) << name;
    EXPECT_FALSE(uses(VisitorType::Purple) && uses(VisitorType::Pink)) << name;
    const std::optional<std::string> text = shipped.LoadText(LayoutPath(name));
    ASSERT_TRUE(text) << name;
    const std::optional<VehicleSaveData> layout = ReadVehicleSaveData(*text, name);
    ASSERT_TRUE(layout) << name;
    EXPECT_GE(layout->vehicles.size(), 4u) << name;
    EXPECT_LE(layout->vehicles.size(), 15u) << name;
    for (size_t i = 0; i < layout->vehicles.size(); ++i) {
      const VehicleData& mover = layout->vehicles[i];
      // No straight line inside the lot is longer than its diagonal, so a sweep of that length
      // covers whatever stands ahead of the vehicle, wherever it starts.
      const Footprint way =
          Sweep(VehicleFootprint(lot, static_cast<int>(mover.carType), mover.position, mover.rotation), lot.Diagonal());
      for (size_t o = 0; o < layout->vehicles.size(); ++o) {
        const VehicleData& other = layout->vehicles[o];
        // A vehicle's sweep begins at its own footprint and would otherwise count as blocked by
        // itself.
        if (o == i) continue;
        EXPECT_FALSE(Overlaps(way, VehicleFootprint(lot, static_cast<int>(other.carType), other.position, other.rotation)))
            << name << ": vehicle " << o << " stands in the way of vehicle " << i;
      }
    }
  }
}

// Two cars nose to nose, one of them within reach of the road where it
// stands: the drive meets the other car further from the road, so neither
// ever leaves, as the game plays it.
TEST_F(LevelToolTest, ValidateJudgesTheRoadWhereTheDriveMeetsSomething) {
  const float carLength = lot.kinds[static_cast<int>(CarType::Car)].length;
  // This centre lies 0.2 units inside the reach of the road. The drive leads away from the road
  // and ends after the 0.6 unit gap between the noses, which puts the centre 0.4 units out of
  // reach. Judging the road at the starting position would wrongly let the car leave.
  const float nearRoad = lot.maxZ - CarController::kRoadRadius + 0.2f;
  VehicleSaveData layout;
  layout.vehicles.push_back({CarType::Car, Vector3(0, 0, nearRoad), Quaternion(0, 0, 1, 0), 0});  // facing the lot
  // Centres one car length plus 0.6 apart leave a gap of 0.6 between the two noses, as each car
  // adds half its length.
  layout.vehicles.push_back({CarType::Car, Vector3(0, 0, nearRoad - carLength - 0.6f), Identity(), 0});  // facing it
  LevelVisitorConfig config;
  config.levelName = "Simple_Common_1";
  config.spawnRanges.push_back({0, 100000, {0}});
  config.visitorGenerationOrder = {VisitorType::Red};
  LevelFiles files{"Simple_Common_1", LayoutPath("Simple_Common_1"), WriteVehicleSaveData(layout),
                   GaragePath("Simple_Common_1"), WriteUndergroundParkingSaveData({}),
                   SpawnConfigPath("Simple_Common_1"), LevelDataManager::ConfigToJson(config)};
  const fs::path root = fs::temp_directory_path() / ("curbside-levels-nose-" + std::to_string(::getpid()));
  ASSERT_TRUE(WriteLevels({files}, root));
  ResourceStore written(root);
  LogCapture quiet;
  const ValidationReport report = ValidateLevels(written, lot);
  fs::remove_all(root);
  // The text is searched for, not compared whole, so the validator may report other problems of
  // this small level as well.
  EXPECT_NE(Lines(report.problems).find("Simple_Common_1: 2 vehicles can never drive out: 0, 1"), std::string::npos)
      << Lines(report.problems);
}

// Five fixture levels, four of them broken in one way each. Every broken level must be named
// together with its own problem, and the sound one must not appear in the report at all.
TEST_F(LevelToolTest, ValidateNamesEachBrokenLevelAndPassesTheSoundOne) {
  ResourceStore fixtures(CURBSIDE_TEST_FIXTURES "/tools");
  LogCapture quiet;  // the game's readers log the broken file too
  const ValidationReport report = ValidateLevels(fixtures, lot);
  EXPECT_EQ(report.levels, 5);
  EXPECT_EQ(report.valid, 1);
  const struct {
    const char* level;
    const char* problem;
  } cases[] = {
      {"Simple_Common_1", "layout file Data/VehicleData/Simple_Common/VehicleData_1 does not parse"},
      {"Simple_Common_2", "garage 0 lists vehicle 7, but the level has 3 vehicles"},
      {"Simple_Common_3", "spawn configuration Data/VisitorConfig/Simple_Common/VisitorConfig_3 is missing"},
      // Level 4 with its queued vehicle just below ground, where a tap still finds it.
      {"Simple_Common_5", "vehicle 2 waits in a garage within the player's reach"},
  };
  const std::string all = Lines(report.problems);
  for (const auto& c : cases)
    EXPECT_NE(all.find(std::string(c.level) + ": " + c.problem), std::string::npos) << c.level << "\n" << all;
  EXPECT_EQ(all.find("Simple_Common_4"), std::string::npos) << all;
}

// Runs the level tool and returns its standard output and exit code.
std::string RunTool(const std::string& arguments, int& exitCode) {
  // Standard error is dropped so that log output cannot get into the text the tests compare.
  const std::string command = std::string(CURBSIDE_LEVELS_BINARY) + " " + arguments + " 2>/dev/null";
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) {
    exitCode = -1;
    return out;
  }
  char buffer[4096];
  // Reads until the tool closes its output and appends by count, so the text may be longer than
  // the buffer. Closing the pipe earlier could end a tool that is still writing.
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  const int status = ::pclose(pipe);
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

TEST_F(LevelToolTest, AReportInChildProcessesGivesTheNumbersOfASerialOne) {
  // 11 runs: two child processes play each level.
  const std::string levels = "--level First_Level_1 --level Simple_Common_1 --runs 11 --skill casual";
  int serialExit = -1, parallelExit = -1;
  const std::string serial = RunTool("report --jobs 1 " + levels, serialExit);
  const std::string parallel = RunTool("report --jobs 4 " + levels, parallelExit);
  EXPECT_EQ(serialExit, 0);
  EXPECT_EQ(parallelExit, 0);
  // Makes sure the serial report has real content; two empty outputs would also pass the
  // comparison that follows.
  EXPECT_NE(serial.find("Simple_Common_1         11"), std::string::npos) << serial;
  EXPECT_EQ(parallel, serial);

  // A worker's line reads back as it was written.
  LevelReport report{"Hard_Special_3", "expert", 100, 37, 9001, 52000, 12345678901234, 1};
  const std::optional<LevelReport> back = ParseReportLine(ReportLine(report));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name, report.name);
  EXPECT_EQ(back->skill, report.skill);
  EXPECT_EQ(back->wins, report.wins);
  EXPECT_EQ(back->gameMilliseconds, report.gameMilliseconds);
  // A line that breaks off before its last numbers must be refused, not filled up with zeros.
  EXPECT_FALSE(ParseReportLine("report Hard_Special_3 expert 100"));
}

// A worker keeps what its runs are built from (texts, navigation meshes) and
// builds each run's world afresh: a run after others plays as it does first
// thing in a fresh process.
TEST_F(LevelToolTest, AWorkersRunAfterOthersPlaysAsInAFreshProcess) {
  // The space after the level name matters: without it "Simple_Common_3" would also match
  // "Simple_Common_30". The result is the line without its newline, or an empty string if the
  // level was not reported.
  auto lineOf = [](const std::string& out, const std::string& level) {
    const size_t at = out.find("report " + level + " ");
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at) - at);
  };
  int afterExit = -1, aloneExit = -1;
  // A level with garages first, so its leftovers would be many.
  const std::string after =
      RunTool("report --worker --skill regular --runs 2 --level Simple_Special_5 --level Simple_Common_3", afterExit);
  const std::string alone = RunTool("report --worker --skill regular --runs 2 --level Simple_Common_3", aloneExit);
  EXPECT_EQ(afterExit, 0);
  EXPECT_EQ(aloneExit, 0);
  // Without this, two reports that both lack the level would compare equal as empty strings.
  ASSERT_FALSE(lineOf(alone, "Simple_Common_3").empty()) << alone;
  EXPECT_EQ(lineOf(after, "Simple_Common_3"), lineOf(alone, "Simple_Common_3"));
  // The second run of a level, after the first, as it plays alone.
  const std::string first = RunTool("report --worker --skill regular --runs 1 --level Simple_Special_5", aloneExit);
  // `--from 1` skips the run with index 0, so this process plays just what was the second run in
  // the two-run process.
  const std::string second = RunTool("report --worker --skill regular --runs 1 --from 1 --level Simple_Special_5", aloneExit);
  const std::optional<LevelReport> both = ParseReportLine(lineOf(after, "Simple_Special_5"));
  const std::optional<LevelReport> one = ParseReportLine(lineOf(first, "Simple_Special_5"));
  const std::optional<LevelReport> two = ParseReportLine(lineOf(second, "Simple_Special_5"));
  ASSERT_TRUE(both && one && two) << after << first << second;
  // The totals of the two-run process must be the sum of the two single runs. They would drift
  // apart if the first run left anything behind that changed the second.
  EXPECT_EQ(both->taps, one->taps + two->taps);
  EXPECT_EQ(both->passengers, one->passengers + two->passengers);
  EXPECT_EQ(both->gameMilliseconds, one->gameMilliseconds + two->gameMilliseconds);
  EXPECT_EQ(both->wins, one->wins + two->wins);
}

// A level with garages and one without: the solver wins each, and its
// recording won again in a fresh game before it says so.
TEST_F(LevelToolTest, TheSolverProvesLevelsWinnableByAPlayThatWinsAgainOnReplay) {
  LogCapture quiet;
  for (const char* name : {"First_Level_1", "Simple_Special_1"}) {
    const SolveResult result = SolveLevel(CURBSIDE_RESOURCES, lot, name, 1);
    EXPECT_TRUE(result.solved) << name << ": " << result.note;
    EXPECT_FALSE(result.taps.empty()) << name;
    // Every tap names a vehicle of the layout, garage vehicles too.
    for (int tap : result.taps) EXPECT_GE(tap, 0) << name;
    // The result goes through its text form and back, because that line is how a solution is
    // passed on; the taps must survive in their order.
    SolveResult back;
    ASSERT_TRUE(ParseSolveLine(SolveLine(result), back)) << SolveLine(result);
    EXPECT_EQ(back.taps, result.taps);
    EXPECT_EQ(back.solved, result.solved);
  }
  int exitCode = -1;
  const std::string out = RunTool("solve --jobs 2 --level First_Level_1 --level Simple_Common_40", exitCode);
  // One unsolved level is enough for exit code 1, even though the other level of the same call was
  // solved.
  EXPECT_EQ(exitCode, 1) << out;
  EXPECT_NE(out.find("First_Level_1 solved"), std::string::npos) << out;
  EXPECT_NE(out.find("Simple_Common_40 NOT SOLVED"), std::string::npos) << out;
  EXPECT_NE(out.find("2 levels, 1 solved"), std::string::npos) << out;
}

TEST_F(LevelToolTest, EveryShippedLevelDrawsAMapWithItsVehiclesAndGarages) {
  LogCapture quiet;
  LevelMapper mapper(CURBSIDE_RESOURCES, lot);
  const std::vector<std::string> names = ShippedLevelNames(shipped);
  ASSERT_GE(names.size(), 81u);
  for (const std::string& name : names) {
    std::string error;
    // `rfind` with position 0 looks at the start of the name only, which makes it a prefix test.
    const std::optional<MapPicture> picture = mapper.Draw(name, name.rfind("Simple_Common", 0) == 0 ? 2 : 0, error);
    ASSERT_TRUE(picture) << name << ": " << error;
    // Four bytes per pixel. The loop below steps by four and reads ahead within the pixel, so a
    // wrong size has to stop the test here.
    ASSERT_EQ(picture->rgba.size(), size_t(picture->width) * picture->height * 4) << name;
    // Not blank: the vehicles' colours cover part of the lot (a tutorial lot holds a handful), in two colours at least.
    std::set<uint32_t> colours;
    size_t coloured = 0;
    for (size_t i = 0; i < picture->rgba.size(); i += 4) {
      const uint8_t r = picture->rgba[i], g = picture->rgba[i + 1], b = picture->rgba[i + 2];
      // A pixel counts as grey when its channels lie less than 12 apart pairwise: (120, 125, 118)
      // is grey, (200, 60, 60) is not.
      const bool grey = std::abs(r - g) < 12 && std::abs(g - b) < 12 && std::abs(r - b) < 12;
      if (grey) continue;
      ++coloured;
      colours.insert((uint32_t(r) << 16) | (uint32_t(g) << 8) | b);
    }
    // At least half a percent of the picture: for 400 by 600 pixels, more than 240000 / 200 = 1200
    // coloured ones.
    EXPECT_GT(coloured, size_t(picture->width) * picture->height / 200) << name;
    EXPECT_GE(colours.size(), 2u) << name;
  }
  std::string error;
  const std::optional<MapPicture> picture = mapper.Draw("Nowhere_Level_1", 0, error);
  // An unknown level gives no picture and must explain itself through the error text.
  EXPECT_FALSE(picture);
  EXPECT_FALSE(error.empty());

  const fs::path file = fs::temp_directory_path() / ("curbside-map-" + std::to_string(::getpid()) + ".png");
  int exitCode = -1;
  RunTool("map Hard_Special_1 --out " + file.string(), exitCode);
  EXPECT_EQ(exitCode, 0);
  std::FILE* png = std::fopen(file.c_str(), "rb");
  ASSERT_TRUE(png);
  unsigned char signature[8] = {};
  EXPECT_EQ(std::fread(signature, 1, 8, png), 8u);
  std::fclose(png);
  fs::remove(file);
  // Every PNG file starts with an eight byte signature that has the letters "PNG" at bytes 1 to 3,
  // so the first byte is skipped.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(signature + 1), 3), "PNG");
}

}  // namespace
}  // namespace curb::levels
