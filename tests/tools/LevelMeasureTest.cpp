// The level tool measures layouts where players meet them: at a level number
// (its cut, disguise and tutorial flags), over whole plays, and with proofs
// the game itself can replay.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/curbside-levels/Journey.h"
#include "app/curbside-levels/LevelTool.h"
#include "app/curbside-levels/PlayAt.h"
#include "app/curbside-levels/Variety.h"
#include "app/curbside/BotPlay.h"
#include "app/curbside/Options.h"
#include "app/curbside/Replay.h"
#include "app/curbside/Session.h"
#include "tests/app/TempDir.h"
#include "economy/PlayerPrefsManager.h"
#include "level/VehicleGroupManager.h"
#include "platform/log/Log.h"
#include "platform/storage/ResourceStore.h"
#include "run/GameManager.h"
#include "vehicles/CarController.h"

namespace curb::levels {
namespace {

namespace fs = std::filesystem;

struct Ran {
  std::string out;
  int exitCode = -1;
};

Ran Shell(const std::string& command) {
  Ran ran;
  FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
  if (!pipe) return ran;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) ran.out.append(buffer, got);
  const int status = ::pclose(pipe);
  ran.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ran;
}

std::string Labels(const std::vector<PlayAt>& places) {
  std::string text;
  for (const PlayAt& at : places) text += (text.empty() ? "" : " ") + (PlayAtLabel(at).empty() ? "whole" : PlayAtLabel(at)) + (at.disguised ? "d" : "");
  return text;
}

TEST(LevelMeasure, ALayoutIsPlayedAtEachNumberAPlayDrawsItAtUntilTheCutIsGone) {
  struct Case {
    const char* name;
    int vehicles;
    const char* numbers;  // "t": a new player's tutorial flags, "d": the number's disguise
  };
  const Case cases[] = {
      {"First_Level_1", 6, "1t whole"},
      // A tutorial layout small enough for every cut: its tutorial number, then each new disguise count.
      {"Simple_Common_3", 13, "3td 2 3d 5d"},
      {"Simple_Common_9", 30, "2 3d 4 5d 6"},
      {"Simple_Special_4", 40, "3 5 7"},
      {"Hard_Common_1", 109, "16 19d 22 25d 28"},
      {"Hard_Special_2", 80, "19"},
      {"Hard_Special_3", 110, "19 25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Labels(DrawnAt(c.name, c.vehicles)), c.numbers);
  }
  EXPECT_TRUE(DrawnAt("NoSuchLevel", 30).empty());
}

// A player who never moves: the attempt stalls and ends, leaving the lot as it was built.
class Idle : public Player {
 public:
  void BeginAttempt() override {}
  void Step() override {}
  bool AnswerRevive(GameManager&, TipsManager&) override { return false; }
  void CollectWin(GameOverManager&) override {}
  int taps() const override { return 0; }
  int propsUsed() const override { return 0; }
  int revivesUsed() const override { return 0; }
};

TEST(LevelMeasure, ALayoutAtANumberIsBuiltWithThatNumbersCutDisguiseAndTutorial) {
  LogCapture quiet;
  struct Case {
    const char* name;
    PlayAt at;
    int vehicles, disguised;
    const char* flags;  // guideLevel1 to guideLevel4
  };
  const Case cases[] = {
      {"Hard_Common_1", PlayAt{}, 109, 0, "1111"},  // whole, as the tools always played it
      {"Hard_Common_1", AtNumber("Hard_Common_1", 16), 76, 0, "1111"},
      {"Hard_Common_1", AtNumber("Hard_Common_1", 19), 88, 2, "1111"},
      {"Hard_Common_1", PlayAt{.level = 16, .extraDisguise = 3}, 76, 3, "1111"},
      // A new player at level 3: the two tutorial levels before it played, its own and the next not yet.
      {"Simple_Common_3", AtNumber("Simple_Common_3", 3, true), 13, 1, "1100"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(RowLabel(c.name, c.at));
    const fs::path data = ProfileFor(c.at);
    ASSERT_FALSE(data.empty());
    Options options;
    options.headless = options.bot = true;
    options.data = data.string();
    PlayLayoutAt(options, c.name, c.at);
    int vehicles = -1, disguised = -1, level = -1;
    std::string flags, built;
    {
      Session session(options, CURBSIDE_RESOURCES);
      Idle idle;
      PlayWithBot(
          session, options, {},
          [&](GameManager& game, bool restart) {
            if (restart) return;
            vehicles = disguised = 0;
            for (CarController* car : game.vehicleGroupManager->totalVehicles)
              if (car && car->currentVehicleGroup) {
                ++vehicles;
                if (car->isUnKnowCar) ++disguised;
              }
            level = game.currentLevel();
            built = game.currentLevelName;
            for (int tutorial = 1; tutorial <= GameManager::kTutorialLevels; ++tutorial)
              flags += PlayerPrefsManager::instance && PlayerPrefsManager::instance->guideLevel(tutorial) ? '1' : '0';
          },
          BotPlayLimits{.stallSeconds = 1}, PlaySource{.player = &idle});
    }
    fs::remove_all(data);
    EXPECT_EQ(built, c.name);
    EXPECT_EQ(level, c.at.level);
    EXPECT_EQ(vehicles, c.vehicles);
    EXPECT_EQ(disguised, c.disguised);
    EXPECT_EQ(flags, c.flags);
  }
}

// The proof a designer can check: the solver's recording of a cut,
// disguised level, played back by the game program on its own, wins there.
TEST(LevelMeasure, AKeptSolverRecordingWinsThroughTheGamesReplayOnItsOwnLevel) {
  apptest::TempDir keep("kept-proofs");
  const Ran solved = Shell(std::string(CURBSIDE_LEVELS_BINARY) + " solve --jobs 1 --level Simple_Common_9 --at-level 3 --keep " +
                         keep.path.string());
  ASSERT_EQ(solved.exitCode, 0) << solved.out;
  const fs::path recording = keep.path / "Simple_Common_9@3.replay";
  ASSERT_TRUE(fs::exists(recording)) << solved.out;

  const Ran replayed = Shell(std::string(CURBSIDE_BINARY) + " --headless --replay " + recording.string());
  EXPECT_EQ(replayed.exitCode, 0) << replayed.out;
  EXPECT_NE(replayed.out.find("{\"level\":3,\"name\":\"Simple_Common_9\",\"result\":\"win\""), std::string::npos)
      << replayed.out;
  EXPECT_NE(replayed.out.find("{\"levels\":1,\"wins\":1,"), std::string::npos) << replayed.out;

  // A recording from before layouts were named still reads, and plays the play's own levels.
  const fs::path old = keep.path / "old.replay";
  std::ofstream(old) << "curbside-replay 1\noption seed 4\noption levels 2\nend 0\n";
  std::string error;
  const std::optional<ReplayScript> script = ReadReplay(old.string(), error);
  ASSERT_TRUE(script) << error;
  EXPECT_TRUE(script->options.layout.empty());
  EXPECT_FALSE(script->options.tutorialDone);
  EXPECT_EQ(script->options.levels, 2);
}

TEST(LevelMeasure, AJourneyIsTheGameProgramsPlayCountedPerLevelNumber) {
  apptest::TempDir data("journey-game");
  const Ran game = Shell(std::string(CURBSIDE_BINARY) + " --headless --bot --levels 12 --seed 5 --bot-skill casual --data " +
                       data.path.string());
  ASSERT_EQ(game.exitCode, 0);
  std::string expected = "journey casual 5";
  std::istringstream lines(game.out);
  for (std::string line; std::getline(lines, line);) {
    const size_t level = line.find("{\"level\":");
    if (level != 0) continue;
    expected += " " + std::to_string(std::stoi(line.substr(9))) +
                (line.find("\"result\":\"win\"") != std::string::npos ? ":W" : ":L");
  }
  const Ran journey = Shell(std::string(CURBSIDE_LEVELS_BINARY) + " journey --worker --seeds 5-5 --levels 12 --skill casual");
  EXPECT_EQ(journey.exitCode, 0);
  EXPECT_EQ(journey.out, expected + "\n");

  // Three plays: per number the first tries, the attempts a win took, the longest run of losses and five in a row.
  const std::vector<std::vector<Attempt>> plays = {
      {{1, true}, {2, false}, {2, true}, {3, true}},
      {{1, true}, {2, true}, {3, false}, {3, false}, {3, false}, {3, false}, {3, false}, {3, true}},
      {{1, false}, {1, true}, {2, false}, {2, false}},  // ends still losing at 2
  };
  const std::vector<JourneyRow> rows = JourneyRows(plays);
  ASSERT_EQ(rows.size(), 3u);
  struct Expect {
    int level, plays, firstTryWins, won, attemptsToWin, longestStreak, fiveLosses;
  };
  const Expect expect[] = {{1, 3, 2, 3, 4, 1, 0}, {2, 3, 1, 2, 3, 2, 0}, {3, 2, 1, 2, 7, 5, 1}};
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(expect[i].level);
    EXPECT_EQ(rows[i].level, expect[i].level);
    EXPECT_EQ(rows[i].plays, expect[i].plays);
    EXPECT_EQ(rows[i].firstTryWins, expect[i].firstTryWins);
    EXPECT_EQ(rows[i].won, expect[i].won);
    EXPECT_EQ(rows[i].attemptsToWin, expect[i].attemptsToWin);
    EXPECT_EQ(rows[i].longestStreak, expect[i].longestStreak);
    EXPECT_EQ(rows[i].fiveLosses, expect[i].fiveLosses);
  }
  std::string skill;
  uint64_t seed = 0;
  std::vector<Attempt> back;
  ASSERT_TRUE(ParseJourneyLine(JourneyLine("regular", 7, plays[1]), skill, seed, back));
  EXPECT_EQ(back.size(), plays[1].size());
  EXPECT_FALSE(ParseJourneyLine("journey regular 7 3:X", skill, seed, back));
}

// --disguise N disguises vehicles, --from V is where a worker's runs begin: once one variable, now two.
TEST(LevelMeasure, DisguiseAndFromAreReadApart) {
  apptest::TempDir out("disguise-from");
  const std::string tool = CURBSIDE_LEVELS_BINARY;
  auto map = [&](const std::string& arguments, const std::string& file) {
    const fs::path png = out.path / file;
    EXPECT_EQ(Shell(tool + " map Simple_Common_9 --out " + png.string() + " " + arguments).exitCode, 0) << arguments;
    std::ifstream in(png, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  const std::string plain = map("", "plain.png");
  EXPECT_EQ(map("--from 3", "from.png"), plain) << "--from disguised vehicles on the map";
  EXPECT_NE(map("--disguise 3", "disguised.png"), plain) << "--disguise left the map as it was";

  // A worker's runs begin where --from says, whatever --disguise says after it.
  const std::string worker = tool + " report --worker --level Simple_Common_7 --skill casual --runs 2 ";
  const Ran from = Shell(worker + "--from 4");
  const Ran both = Shell(worker + "--from 4 --disguise 0");
  const Ran first = Shell(worker + "--from 0");
  EXPECT_EQ(both.out, from.out);
  EXPECT_NE(from.out, first.out) << "runs 4 and 5 played as runs 0 and 1";
}

}  // namespace
}  // namespace curb::levels

namespace curb::levels {
namespace {

// The tutorial lots let every vehicle out at once; a Hard lot is layered and fills far more of the lot.
TEST(LevelMeasure, VarietyReadsAxesDepthAndCoverageOffTheLayouts) {
  ResourceStore shipped(CURBSIDE_RESOURCES);
  std::vector<std::string> problems;
  const std::optional<LotGeometry> lot = ReadLotGeometry(shipped, problems);
  ASSERT_TRUE(lot);
  const std::vector<LayoutVariety> measured =
      MeasureVariety(shipped, *lot, {"First_Level_1", "Simple_Common_2", "Hard_Common_1", "No_Such_1"});
  ASSERT_EQ(measured.size(), 3u);
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(measured[i].name);
    EXPECT_EQ(measured[i].depth, 1);
    EXPECT_GE(measured[i].axes, 1);
  }
  EXPECT_GT(measured[2].depth, 2);
  EXPECT_EQ(measured[2].vehicles, 109);
  EXPECT_GT(measured[2].coverage, 2 * measured[0].coverage);
  EXPECT_LE(measured[2].coverage, 100);
  const std::string table = VarietyTable(measured);
  EXPECT_NE(table.find("Hard_Common"), std::string::npos) << table;
}

}  // namespace
}  // namespace curb::levels
