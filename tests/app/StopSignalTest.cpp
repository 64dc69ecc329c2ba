// A stop signal ends the program the way closing the window does: the store
// is closed (its write-ahead log folded in and removed) and the recording
// gets its closing line, so the play can be replayed.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <thread>

#include "app/curbside/Replay.h"
#include "platform/log/Log.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "tests/app/TempDir.h"
#include "tests/platform/StoreLockHolder.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

// Starts the game in a forked child, polls a file the child writes until it shows the wanted
// state, then sends signals and judges by the wait status and what is left on disk. The first test
// watches the recording grow and expects an orderly exit after one signal. The second keeps the
// store locked, watches the error output for the lock message and expects a second signal to kill
// the game during its close. Both polls give up after 60 seconds, so a game that never gets there
// cannot hang them.
std::string Text(const fs::path& file) {
  std::ifstream in(file);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A file that does not exist yet counts as 0 lines, so this can be polled before the game has
// created it. A last line still without its newline is counted too.
int Lines(const fs::path& file) {
  std::ifstream in(file);
  int lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

TEST(StopSignals, EndThePlayCleanlyWithTheStoreClosedAndTheRecordingComplete) {
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    apptest::TempDir dir("stop");
    const fs::path data = dir.path / "data", recording = dir.path / "play.rec";
    // Text still buffered at the fork would exist in both processes and could be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      // Set before execl so the game inherits it: in an AddressSanitizer build a leak report at
      // exit would replace the exit code under test.
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      if (FILE* sink = std::freopen("/dev/null", "w", stdout)) (void)sink;
      if (FILE* sink = std::freopen("/dev/null", "w", stderr)) (void)sink;
      execl(CURBSIDE_BINARY, CURBSIDE_BINARY, "--headless", "--bot", "--levels", "100000", "--seed", "3", "--data",
            data.c_str(), "--record", recording.c_str(), static_cast<char*>(nullptr));
      // Reached when execl fails. _exit skips the exit handlers inherited from the test process,
      // and 127 matches none of the expected codes.
      _exit(127);
    }
    // Once the bot has tapped a few times the play is under way.
    const auto give = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The header lines count towards the 20 as well. With 100000 levels asked for, the play is
    // still running when the signal comes.
    while (Lines(recording) < 20 && std::chrono::steady_clock::now() < give)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(Lines(recording), 20);
    kill(pid, signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself, not by the game";
    // 143 for SIGTERM (15), 130 for SIGINT (2) and 129 for SIGHUP (1).
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    // SQLite removes the write-ahead log when the last connection closes properly, so a file left
    // here would mean the store was still open at exit.
    EXPECT_FALSE(fs::exists(data / "store.db-wal")) << "the store was closed";
    EXPECT_TRUE(fs::exists(data / "store.db"));
    std::string error;
    // ReadReplay refuses a recording without its end line, so success shows that the line was
    // written.
    EXPECT_TRUE(ReadReplay(recording.string(), error).has_value()) << error;
  }
}

TEST(StopSignals, AnySecondStopSignalEndsAtOnceWithoutWaitingOutTheClose) {
  const std::pair<int, int> pairs[] = {{SIGTERM, SIGINT}, {SIGINT, SIGTERM}, {SIGHUP, SIGTERM}, {SIGTERM, SIGHUP},
                                       {SIGTERM, SIGTERM}};
  for (const auto& [first, second] : pairs) {
    SCOPED_TRACE(std::string(strsignal(first)) + ", then " + strsignal(second));
    apptest::TempDir dir("stop-twice");
    const fs::path data = dir.path / "data", log = dir.path / "game.err";
    {
      LogCapture quiet;
      // Creates the file and lets go of it within the statement, so the lock below is not
      // contested by this process.
      SqliteKeyValueStore::Open(DefaultStorePath(data))->SetString("lang", "zh");
    }
    // Another process holds the store: the profile's writes wait, and closing waits for them.
    LockHolder other(DefaultStorePath(data));
    ASSERT_TRUE(other.held());
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      if (FILE* sink = std::freopen("/dev/null", "w", stdout)) (void)sink;
      if (FILE* sink = std::freopen(log.c_str(), "w", stderr)) (void)sink;
      execl(CURBSIDE_BINARY, CURBSIDE_BINARY, "--headless", "--bot", "--bot-props", "--levels", "100000", "--seed", "3",
            "--data", data.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    const auto give = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // The message shows that the game has met the lock, so its writes are pending and the close
    // will have something to wait for.
    while (Text(log).find("is locked by another process") == std::string::npos &&
           std::chrono::steady_clock::now() < give)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    kill(pid, first);
    // Gives the first signal time to be taken up, so the second arrives while the game is closing.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto secondSent = std::chrono::steady_clock::now();
    kill(pid, second);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - secondSent).count();
    // Unlike the first test this wants death by signal, and by the second one: an exit with 128 +
    // signal would mean the close had run its course.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == second)
        << "ended by the second signal, status " << status << "\n" << Text(log);
    EXPECT_LT(waited, 1.0) << "the 2 s close wait was not waited out";
  }
}

}  // namespace
}  // namespace curb
