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
#include <string>
#include <thread>

#include "app/curbside/Replay.h"
#include "tests/app/TempDir.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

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
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      if (FILE* sink = std::freopen("/dev/null", "w", stdout)) (void)sink;
      if (FILE* sink = std::freopen("/dev/null", "w", stderr)) (void)sink;
      execl(CURBSIDE_BINARY, CURBSIDE_BINARY, "--headless", "--bot", "--levels", "100000", "--seed", "3", "--data",
            data.c_str(), "--record", recording.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Once the bot has tapped a few times the play is under way.
    const auto give = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Lines(recording) < 20 && std::chrono::steady_clock::now() < give)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_GE(Lines(recording), 20);
    kill(pid, signal);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself, not by the game";
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    EXPECT_FALSE(fs::exists(data / "store.db-wal")) << "the store was closed";
    EXPECT_TRUE(fs::exists(data / "store.db"));
    std::string error;
    EXPECT_TRUE(ReadReplay(recording.string(), error).has_value()) << error;
  }
}

}  // namespace
}  // namespace curb
