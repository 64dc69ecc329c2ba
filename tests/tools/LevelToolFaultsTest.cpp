// The level tool against what the world throws at it, run as the real
// binary: loose numbers, paths that cannot be looked up, writes that fail or
// would land on the profile store, and a stop signal in the middle of work.
// Each case ends in a clear message and an exit code, never an abort.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/curbside-levels/LevelTool.h"
#include "level/LevelDataManager.h"
#include "level/LevelRecords.h"
#include "tests/app/TempDir.h"

namespace curb::levels {
namespace {

namespace fs = std::filesystem;

// The default of -1 also stands when the shell could not be started, so a case that never ran
// matches no exit code a test asks for.
struct Ran {
  int exitCode = -1;  // -1 when the tool did not exit by itself (an abort, a signal)
  std::string output;  // standard output and error together
};

// `prefix` goes before the binary: environment settings, a privilege drop.
Ran RunTool(const std::string& prefix, const std::string& arguments) {
  // The shell parses the whole string, so quotes inside a case are shell quotes: ' 3' reaches the
  // tool as one argument with a leading space. Both streams share one pipe because the tests look
  // for messages without caring which stream carried them.
  const std::string command = prefix + " " + CURBSIDE_LEVELS_BINARY + " " + arguments + " 2>&1";
  Ran ran;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return ran;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) ran.output.append(buffer, got);
  // The pipe is read to its end first, so the tool can finish writing before it is waited for.
  // pclose gives a wait status, not an exit code: a tool that aborts (signal 6) comes through the
  // shell as 134 and becomes -1, while a plain exit of 2 stays 2.
  const int status = ::pclose(pipe);
  // The shell reports a child killed by a signal as 128 + the signal.
  ran.exitCode = WIFEXITED(status) && WEXITSTATUS(status) < 128 ? WEXITSTATUS(status) : -1;
  return ran;
}

// Root searches every folder: a case about permissions runs as nobody.
std::string AsNobody() { return ::geteuid() == 0 ? "setpriv --reuid=nobody --regid=nogroup --clear-groups" : ""; }

// Several values sit just past a type's limit, where a careless conversion would wrap or clamp:
// 2147483648 for a signed 32-bit int, 18446744073709551616 for an unsigned 64-bit one, and
// 4294967297, which cut to 32 bits would read as 1.
TEST(LevelToolFaults, EveryNumberIsReadWholeAndInRange) {
  const struct {
    const char* arguments;
    // A piece of the expected output, found anywhere in it. Where an earlier case has checked an
    // option's full wording, a later one may give only the quoted value.
    const char* message;
  } cases[] = {
      {"report --runs 3x", "--runs takes a whole number from 1 to 100000, not \"3x\""},
      {"report --runs 1e9", "--runs takes a whole number from 1 to 100000, not \"1e9\""},
      {"report --runs 2147483648", "not \"2147483648\""},
      {"report --runs 100001", "not \"100001\""},
      {"report --runs ' 3'", "not \" 3\""},
      {"report --jobs +4", "--jobs takes a whole number from 1 to 256, not \"+4\""},
      {"report --jobs 257", "not \"257\""},
      {"report --jobs 0", "not \"0\""},
      {"solve --seed -1", "--seed takes a whole number from 0 to 18446744073709551615, not \"-1\""},
      {"solve --seed 18446744073709551616", "not \"18446744073709551616\""},
      {"solve --seed 12abc", "not \"12abc\""},
      {"map First_Level_1 --out x.png --disguise 2x", "--disguise takes a whole number from 0 to 1000, not \"2x\""},
      {"report --from 4294967297", "--from takes a whole number"},
      {"report --at-level 0", "--at-level takes a whole number from 1 to 100000, not \"0\" or \"drawn\""},
      {"solve --at-level 16x", "not \"16x\" or \"drawn\""},
      {"tune --at-level drawn", "tune takes --at-level N, a number, not drawn"},
      {"journey --levels 10001", "--levels takes a whole number from 1 to 10000, not \"10001\""},
      {"journey --seeds 5", "--seeds takes A-B"},
      {"journey --seeds 9-3", "--seeds takes A-B"},
      {"journey --seeds 1-x", "--seeds takes A-B"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    // One short level: a number taken loosely plays a quick run, not the whole set.
    const Ran ran = RunTool("", std::string(c.arguments) + " --level First_Level_1 --skill casual --budget 20");
    // These tests keep the codes apart: 2 for arguments that are refused, 1 for work that failed,
    // 3 for a solve that ran out of budget.
    EXPECT_EQ(ran.exitCode, 2);
    EXPECT_NE(ran.output.find(c.message), std::string::npos) << ran.output;
  }
}

TEST(LevelToolFaults, APathThatCannotBeLookedUpIsNamedWithItsReason) {
  apptest::TempDir dir("paths");
  // Other users must be able to pass through this folder, since some cases run as nobody.
  // Otherwise "Permission denied" could come from here instead of from the folder the case is
  // about.
  fs::permissions(dir.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  const fs::path loop = dir.path / "loop";
  // The link points at itself, so any lookup through it fails, for root as well, and these cases
  // need no change of user.
  fs::create_symlink(loop, loop);
  fs::create_directories(dir.path / "locked" / "inner");
  // Without the execute bit nothing below the folder can be looked up, so "inner" has to be
  // created before this.
  fs::permissions(dir.path / "locked", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_directories(dir.path / "readonly");
  // This folder can be entered and listed but not written, so here it is making the temporary
  // folder that fails, not finding its parent.
  fs::permissions(dir.path / "readonly", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  // Linux file systems commonly limit one name to 255 bytes, so 300 characters fail at the lookup
  // itself.
  const std::string longName = (dir.path / std::string(300, 'n')).string();
  const std::string report = "report --level First_Level_1 --runs 1 --jobs 1 --skill casual";
  // In a prefix, TMPDIR=... has to come before the setpriv command, because the shell takes
  // assignments as environment settings only ahead of the command word.
  const struct {
    std::string prefix, arguments, reason;
  } cases[] = {
      {"", "validate --resources " + (loop / "x").string(), "Too many levels of symbolic links"},
      {"", "validate --resources " + longName, "File name too long"},
      {AsNobody(), "validate --resources " + (dir.path / "locked" / "inner").string(), "Permission denied"},
      {"", "generate --seed 1 --out " + (loop / "out").string(), "Too many levels of symbolic links"},
      {"TMPDIR=" + (dir.path / "missing").string(), report, "No such file or directory"},
      {"TMPDIR=" + loop.string(), report, "Too many levels of symbolic links"},
      {"TMPDIR=" + (dir.path / "readonly").string() + " " + AsNobody(), report, "Permission denied"},
      {"TMPDIR=" + (dir.path / "missing").string(), "solve --level First_Level_1 --jobs 1", "No such file or directory"},
      {"TMPDIR=" + (dir.path / "missing").string(), "map First_Level_1 --out x.png", "No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix + " " + c.arguments);
    const Ran ran = RunTool(c.prefix, c.arguments);
    EXPECT_EQ(ran.exitCode, 1) << ran.output;
    EXPECT_NE(ran.output.find(c.reason), std::string::npos) << ran.output;
    // The C++ runtime prints these words when an exception goes uncaught. The system's reason
    // could appear in that text too, so finding the reason alone would not prove the error was
    // handled.
    EXPECT_EQ(ran.output.find("terminate called"), std::string::npos) << ran.output;
  }
  // Gives back the search permission so that "inner" can be reached and removed again. The loop
  // uses EXPECT, which does not return from the test, so a failed case still gets here.
  fs::permissions(dir.path / "locked", fs::perms::owner_all);
}

// Reads raw bytes, zero bytes included. A file that cannot be opened reads as an empty string,
// which differs from all the contents expected below.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(LevelToolFaults, AMapIsWrittenWholeOrNotAtAllAndNeverOverTheStore) {
  apptest::TempDir dir("writes");
  // A profile store in the default data folder, as the game leaves it.
  const fs::path data = dir.path / "curbside";
  fs::create_directories(data);
  // The zero byte is added on its own because a string built from a literal stops at the first
  // one. The 15 letters and that byte form the 16-byte SQLite header; 4080 more bytes bring the
  // file to 4096.
  std::string store = std::string("SQLite format 3") + '\0' + std::string(4080, 's');
  std::ofstream(data / "store.db", std::ios::binary) << store;
  std::ofstream(data / "store.db-shm", std::ios::binary) << std::string(64, '\0');
  // A second name for the same file. Neither this name nor the 64 zero bytes inside hint at a
  // store, so only the file's identity can give it away.
  fs::create_hard_link(data / "store.db-shm", dir.path / "shm.png");
  // The reverse case: a separate file under a harmless name, which only its SQLite header marks as
  // a store. Hence the different reason expected for it.
  fs::copy_file(data / "store.db", dir.path / "backup.png");
  // Makes the "curbside" folder above the tool's default data folder, so the store there is the
  // one it must protect.
  const std::string env = "XDG_DATA_HOME=" + dir.path.string();
  // /dev/full opens normally and fails on writing, so it tests the write itself; the other three
  // targets must be refused with their bytes unchanged.
  const struct {
    fs::path out;
    std::string reason;
  } cases[] = {
      {"/dev/full", "No space left on device"},
      {data / "store.db", "it is the profile store's file"},
      {dir.path / "shm.png", "it is the profile store's file"},
      {dir.path / "backup.png", "it holds a SQLite store"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.out.string());
    const Ran ran = RunTool(env, "map First_Level_1 --out " + c.out.string());
    EXPECT_EQ(ran.exitCode, 1) << ran.output;
    EXPECT_NE(ran.output.find(c.reason), std::string::npos) << ran.output;
    EXPECT_EQ(ran.output.find("written"), std::string::npos) << ran.output;
  }
  EXPECT_EQ(Read(data / "store.db"), store);
  EXPECT_EQ(Read(dir.path / "shm.png"), std::string(64, '\0'));
  EXPECT_EQ(Read(dir.path / "backup.png"), store);

  // With the same environment and store, an ordinary path is accepted, so the refusals above came
  // from the targets and not from the setup.
  const Ran ran = RunTool(env, "map First_Level_1 --out " + (dir.path / "map.png").string());
  EXPECT_EQ(ran.exitCode, 0) << ran.output;
  // A PNG file starts with one non-text byte, followed by these three letters.
  EXPECT_EQ(Read(dir.path / "map.png").substr(1, 3), "PNG");
}

// 500 vehicles thrown on the lot: the search grows steeply with them (on
// and on, once), so the budget decides and says so with an exit code of its own.
TEST(LevelToolFaults, ASolveThatOutrunsItsBudgetSaysNotProven) {
  apptest::TempDir dir("budget");
  const fs::path resources = dir.path / "resources";
  // The level is added to a copy, so the shipped resources stay as they are.
  fs::copy(CURBSIDE_RESOURCES, resources, fs::copy_options::recursive);
  std::mt19937 random(5);
  VehicleSaveData layout;
  // Positions fall on tenths: x from -9.0 to 8.9 (a draw of 179 gives 17.9 - 9) and z from -6.0 to
  // 13.9, with quarter turns. The cast to float comes before the arithmetic, which keeps the
  // tenths and lets the unsigned draw go below zero. Nothing keeps vehicles from overlapping.
  for (int i = 0; i < 500; ++i)
    layout.vehicles.push_back({static_cast<CarType>(random() % 3),
                               Vector3(static_cast<float>(random() % 180) / 10 - 9, 0, static_cast<float>(random() % 200) / 10 - 6),
                               Euler(0, static_cast<float>(random() % 4) * 90, 0), static_cast<int>(random() % 3)});
  LevelVisitorConfig config;
  config.levelName = "Simple_Common_99";
  config.spawnRanges.push_back({0, 100000, {0, 1, 2}});
  config.visitorGenerationOrder = {VisitorType::Red, VisitorType::Green, VisitorType::Blue};
  ASSERT_TRUE(WriteLevels({{"Simple_Common_99", LayoutPath("Simple_Common_99"), WriteVehicleSaveData(layout),
                            GaragePath("Simple_Common_99"), WriteUndergroundParkingSaveData({}),
                            SpawnConfigPath("Simple_Common_99"), LevelDataManager::ConfigToJson(config)}},
                          resources));
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(std::string("--jobs ") + jobs);
    const auto start = std::chrono::steady_clock::now();
    const Ran ran = RunTool("", "solve --level Simple_Common_99 --budget 3 --jobs " + std::string(jobs) + " --resources " +
                                    resources.string());
    // Ten times the budget leaves room for starting up and loading, yet still catches a search
    // that ignores its limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(ran.exitCode, 3) << ran.output;
    EXPECT_NE(ran.output.find("Simple_Common_99 NOT PROVEN: not proven within the budget of 3 s"), std::string::npos)
        << ran.output;
    EXPECT_NE(ran.output.find("1 levels, 0 solved, 1 not proven within the budget of 3 s"), std::string::npos) << ran.output;
  }
}

// The kernel lists children per thread, and this reads the main thread's list only. If the process
// is gone or the file is absent, the result is empty.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> children;
  for (pid_t child; in >> child;) children.push_back(child);
  return children;
}

// VmHWM is the largest resident size so far. For "VmHWM:   5120 kB", substr(6) drops the label,
// and stol skips the blanks and stops before the unit, giving 5120.
long PeakKilobytes(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

// A report of every level at the ceiling of runs: its jobs are made as
// workers free up (the list up front ran to gigabytes), and a stop signal
// ends the children and leaves no temporary folder behind.
TEST(LevelToolFaults, AStoppedReportEndsItsChildrenAndLeavesNoFolders) {
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    apptest::TempDir temp("stop");
    // Output still buffered here would be copied into the child by fork and could be printed
    // twice.
    std::fflush(nullptr);
    // Forked directly, without a shell, so that after execl this pid is the tool itself: the
    // signal reaches it and waitpid reports its own status.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // TMPDIR changes in the child only. _exit is reached only if execl fails, and it skips the
    // exit handlers copied from the test process.
    if (pid == 0) {
      ::setenv("TMPDIR", temp.path.c_str(), 1);
      if (FILE* sink = std::freopen("/dev/null", "w", stdout)) (void)sink;
      if (FILE* sink = std::freopen("/dev/null", "w", stderr)) (void)sink;
      ::execl(CURBSIDE_LEVELS_BINARY, CURBSIDE_LEVELS_BINARY, "report", "--runs", "100000", "--jobs", "2",
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Both workers at play, each with its profile folder.
    std::vector<pid_t> children;
    const auto give = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((children = ChildrenOf(pid)).size() < 2 && std::chrono::steady_clock::now() < give)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // A worker counts as a child as soon as it is forked; the pause gives both time to get into
    // their work before the stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(children.size(), 2u);
    // Read before the signal, because an ended process no longer reports its memory. The limit is
    // 204800 kB, or 200 MB.
    EXPECT_LT(PeakKilobytes(pid), 200 * 1024) << "kilobytes at the peak";
    ::kill(pid, signal);
    int status = 0;
    // The checks on children and folders below hold only once the tool has ended, so this wait
    // must come first.
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself, not by the tool";
    // The shell's convention, kept by the tool itself: 143 for SIGTERM, 130 for SIGINT.
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    // Signal 0 delivers nothing and only asks whether the pid exists. A child that has ended but
    // has not been waited for still exists in this sense.
    for (pid_t child : children) EXPECT_NE(::kill(child, 0), 0) << "child " << child << " runs on";
    // The streamed message is evaluated only when the check fails, so the iterator is dereferenced
    // only when the folder has an entry.
    EXPECT_TRUE(fs::is_empty(temp.path)) << (fs::directory_iterator(temp.path)->path().string());
  }
}

}  // namespace
}  // namespace curb::levels
