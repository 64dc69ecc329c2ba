// Recording a headless play and playing it back: the same JSON lines, and a
// clear refusal of a damaged, cut or foreign recording.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/curbside/BotPlay.h"
#include "app/curbside/Options.h"
#include "app/curbside/Replay.h"
#include "app/curbside/Session.h"
#include "platform/log/Log.h"
#include "tests/app/TempDir.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

using apptest::TempDir;

// Drives the game in-process: a seeded bot play is recorded to a file, ReadReplay turns that file
// back into a script, and the script is played again and compared line by line with the first run.
// Record and Replay both go through Play and hand it a different PlaySource, so the two runs are
// collected in the same form. The refusal tests alter either the file's text or the parsed script
// in between. The last test runs the built program through a shell instead, since exit code and
// streams cannot be seen from inside.
void WriteFile(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Two plays count as the same when their `lines` are equal, so nothing that varies from run to run
// may go in.
struct PlayResult {
  std::vector<std::string> lines;  // attempt lines, then the summary without its wall time
  bool completed = false;
};

// Builds a fresh Session per call, so no game state carries over in memory. The callback appends
// each attempt line while PlayWithBot runs, and the summary goes in afterwards, which keeps it
// last.
PlayResult Play(const Options& options, const PlaySource& source) {
  PlayResult result;
  Session session(options, CURBSIDE_RESOURCES);
  const PlaySummary summary = PlayWithBot(
      session, options, [&](const AttemptResult& attempt) { result.lines.push_back(AttemptLine(attempt)); }, {},
      {}, source);
  result.completed = summary.completed;
  // Written by hand from levels, wins and simulated seconds, because real time differs between two
  // runs of the same play and would break the comparison.
  result.lines.push_back(std::to_string(summary.levels) + " levels, " + std::to_string(summary.wins) + " wins, " +
                         std::to_string(summary.simSeconds) + " s");
  return result;
}

// A bot play with props (taps, prop panels, revives and cards) recorded to `file`.
PlayResult Record(const fs::path& data, const fs::path& file, int levels, const std::string& skill = {}) {
  // The seed is fixed, so a failing run can be repeated, and the data folder belongs to the
  // caller's temporary directory.
  Options options;
  options.botSkill = skill;
  options.headless = true;
  options.bot = true;
  options.seed = 2;
  options.levels = levels;
  options.botProps = true;
  options.data = data.string();
  PlayRecorder recorder;
  std::string error;
  EXPECT_TRUE(recorder.Open(file.string(), options, error)) << error;
  // The recorder is passed by address and has to outlive the play. Finish comes after the play and
  // before a test reads the file back.
  PlayResult result = Play(options, {.recorder = &recorder});
  EXPECT_TRUE(recorder.Finish());
  return result;
}

// Takes the options from the recording and swaps in another data folder, so coins or settings
// saved by the recorded run cannot leak into the replay. The script is passed by address and must
// outlive the call.
PlayResult Replay(const fs::path& data, const ReplayScript& script) {
  Options options = script.options;
  options.data = data.string();
  return Play(options, {.replay = &script});
}

TEST(Replay, ARecordedBotPlayReplaysToTheSameLines) {
  LogCapture quiet;
  TempDir dir("same");
  const fs::path file = dir.path / "play.rec";
  const PlayResult recorded = Record(dir.path / "recorded", file, 4);
  ASSERT_TRUE(recorded.completed);
  // Four attempt lines and one summary.
  ASSERT_EQ(recorded.lines.size(), 5u);

  std::string error;
  const auto script = ReadReplay(file.string(), error);
  ASSERT_TRUE(script) << error;
  EXPECT_EQ(script->options.levels, 4);
  EXPECT_TRUE(script->options.botProps);
  // Without a click among the records the play would never have used a widget, and the comparison
  // below would prove less than it seems to.
  bool clicked = false;
  for (const ReplayRecord& record : script->records) clicked = clicked || record.kind == ReplayRecord::Kind::Click;
  EXPECT_TRUE(clicked) << "the bot's widget clicks are in the recording";

  const PlayResult replayed = Replay(dir.path / "replayed", *script);
  EXPECT_TRUE(replayed.completed);
  EXPECT_EQ(replayed.lines, recorded.lines);
}

// A recording that claims more levels than its actions cover stops where they end.
TEST(Replay, PlaysOnlyAsFarAsTheRecordedActionsReach) {
  LogCapture log;
  TempDir dir("reach");
  const fs::path file = dir.path / "play.rec";
  const PlayResult recorded = Record(dir.path / "recorded", file, 1);
  ASSERT_EQ(recorded.lines.size(), 2u);
  std::string text = ReadFile(file);
  // The match includes the newline, so a count such as 10 is not taken for 1. The 16 replaced
  // characters are the length of that whole line.
  const size_t at = text.find("option levels 1\n");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 16, "option levels 3\n");
  WriteFile(file, text);

  std::string error;
  const auto script = ReadReplay(file.string(), error);
  ASSERT_TRUE(script) << error;
  EXPECT_EQ(script->options.levels, 3);
  const PlayResult replayed = Replay(dir.path / "replayed", *script);
  EXPECT_TRUE(replayed.completed);
  // The summary is compared too, so the replay must count 1 level although its options now say 3.
  // The warning names the other 3 - 1 = 2.
  EXPECT_EQ(replayed.lines, recorded.lines);
  EXPECT_TRUE(log.Contains("回放的动作已全部播放, 其余 2 个关卡不再进行", LogLevel::Warning));
}

// A skilled bot's slips are in its taps: the recording names the skill and replays alike.
TEST(Replay, ASkilledBotPlayReplaysToTheSameLines) {
  LogCapture quiet;
  TempDir dir("skilled");
  const fs::path file = dir.path / "play.rec";
  const PlayResult recorded = Record(dir.path / "recorded", file, 2, "casual");
  ASSERT_TRUE(recorded.completed);
  std::string error;
  const auto script = ReadReplay(file.string(), error);
  ASSERT_TRUE(script) << error;
  EXPECT_EQ(script->options.botSkill, "casual");
  const PlayResult replayed = Replay(dir.path / "replayed", *script);
  EXPECT_TRUE(replayed.completed);
  EXPECT_EQ(replayed.lines, recorded.lines);
}

// The script is altered after parsing, so the reader has nothing to object to and the mismatch has
// to be noticed during the play.
TEST(Replay, AReplayThatNoLongerMatchesTheGameStopsThePlay) {
  LogCapture log;
  TempDir dir("diverged");
  const fs::path file = dir.path / "play.rec";
  Record(dir.path / "recorded", file, 1);
  std::string error;
  auto script = ReadReplay(file.string(), error);
  ASSERT_TRUE(script) << error;
  // The first tap names an object the game never made.
  for (ReplayRecord& record : script->records)
    if (record.kind == ReplayRecord::Kind::Tap) {
      // One changed tap is enough, and the loop stops there so that the rest of the script stays
      // as recorded.
      record.object = 1u << 30;
      break;
    }
  const PlayResult replayed = Replay(dir.path / "replayed", *script);
  EXPECT_FALSE(replayed.completed);
  EXPECT_TRUE(log.Contains("回放与游戏不再一致", LogLevel::Error));
}

TEST(Replay, RefusesADamagedRecordingNamingTheLine) {
  // Three valid lines, so a fault in the first line a case adds is reported at :4: and one in the
  // second at :5:.
  const std::string head = "curbside-replay 1\noption seed 3\noption levels 2\n";
  struct Case {
    const char* what;
    std::string text;
    const char* errorPart;
  };
  // Each case is otherwise well formed, so that a single fault decides the error. In "frames
  // backwards", for example, the end line rightly says 2 and just the step from frame 12 to 11 is
  // wrong, while "cut short" has two good actions but no end line.
  const Case cases[] = {
      {"empty", "", "empty replay file"},
      {"foreign", "{\"level\":1}\n", ":1: not a curbside replay file"},
      {"newer", "curbside-replay 9\nend 0\n", "version 9"},
      {"cut short", head + "12 step tap 40 0\n12 step count 1 0 0\n", "cut short"},
      {"cut mid-line", head + "12 step tap 40", ":4: bad action"},
      {"bad option", head + "option levels 0\nend 0\n", ":4: bad option"},
      {"unknown turn", head + "12 dance tap 40 0\nend 1\n", ":4: bad action"},
      {"negative count", head + "12 step count -1 0 0\nend 1\n", ":4: bad action"},
      {"frames backwards", head + "12 step tap 40 0\n11 step tap 41 0\nend 2\n", ":5: actions out of frame order"},
      {"count mismatch", head + "12 step tap 40 0\nend 2\n", "says 2 actions"},
      {"after the end", head + "end 0\n12 step tap 40 0\n", ":5: text after the end"},
      {"levels past the bound", head + "option levels 1000001\nend 0\n", ":4: bad option"},
      {"overlong line", head + "option channel " + std::string(600, 'x') + "\nend 0\n", ":4: a line longer than 512 bytes"},
  };
  TempDir dir("broken");
  for (const Case& c : cases) {
    const fs::path file = dir.path / "broken.rec";
    // Opening the stream truncates the file, so nothing of the previous case remains behind a
    // shorter text.
    WriteFile(file, c.text);
    std::string error;
    EXPECT_FALSE(ReadReplay(file.string(), error)) << c.what;
    EXPECT_NE(error.find(c.errorPart), std::string::npos) << c.what << " -> " << error;
  }
  std::string error;
  EXPECT_FALSE(ReadReplay((dir.path / "missing.rec").string(), error));
  EXPECT_NE(error.find("cannot read"), std::string::npos) << error;
}

// The program itself: a truncated recording gives one clear line on stderr,
// nothing on stdout and a failing exit code.
TEST(Replay, TheProgramRefusesATruncatedRecording) {
  TempDir dir("program");
  const fs::path data = dir.path / "data";
  const fs::path file = dir.path / "play.rec";
  const std::string record = std::string(CURBSIDE_BINARY) + " --headless --bot --levels 1 --seed 4 --data " +
                             data.string() + " --record " + file.string() + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(record.c_str()), 0);
  const std::string text = ReadFile(file);
  // Makes sure the recording was complete before it is cut, so the refusal below is due to the
  // cut.
  ASSERT_NE(text.find("\nend "), std::string::npos);
  WriteFile(file, text.substr(0, text.size() / 2));

  const fs::path err = dir.path / "stderr.txt";
  const std::string replay =
      std::string(CURBSIDE_BINARY) + " --headless --replay " + file.string() + " 2> " + err.string();
  // Standard error goes to a file and the pipe carries standard output alone, which lets the two
  // be checked separately.
  FILE* pipe = ::popen(replay.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::array<char, 256> buffer{};
  std::string out;
  // Reads until end of file before pclose, so the program cannot block on a full pipe while the
  // test waits for it.
  for (size_t read; (read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) out.append(buffer.data(), read);
  const int status = ::pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 0);
  EXPECT_TRUE(out.empty()) << out;
  EXPECT_NE(ReadFile(err).find("replay: "), std::string::npos) << ReadFile(err);
}

}  // namespace
}  // namespace curb
