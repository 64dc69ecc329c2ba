// A replay is bounded: the reader stops an endless file at its limits, a
// replay whose next action no play can reach ends at once, and a play
// stopped by a signal replays to its own lines and exit code.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/curbside/Replay.h"
#include "tests/app/RunShell.h"
#include "tests/app/TempDir.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

const std::string kHead = "curbside-replay 1\noption seed 3\noption levels 1000000\n";

// Feeds `line` into the FIFO at `path` until the reader goes away.
class EndlessFifo {
 public:
  EndlessFifo(const fs::path& path, std::string head, std::string line) : path_(path) {
    ::mkfifo(path.c_str(), 0600);
    writer_ = std::thread([this, head = std::move(head), line = std::move(line)] {
      std::FILE* out = std::fopen(path_.c_str(), "w");
      if (!out) return;
      std::fputs(head.c_str(), out);
      while (!done_ && std::fputs(line.c_str(), out) >= 0) {
      }
      std::fclose(out);
    });
  }
  ~EndlessFifo() {
    done_ = true;
    // A writer still waiting for its reader is let go by one.
    if (const int in = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK); in >= 0) ::close(in);
    writer_.join();
  }

 private:
  fs::path path_;
  std::atomic<bool> done_{false};
  std::thread writer_;
};

TEST(ReplayBounds, AnEndlessRecordingIsRefusedAtItsLimitsWhileReading) {
  std::signal(SIGPIPE, SIG_IGN);
  apptest::TempDir dir("endless");
  const fs::path sparse = dir.path / "sparse.rec";
  { std::ofstream(sparse) << ""; }
  fs::resize_file(sparse, 2ull << 30);  // 2 GB of nothing but NUL bytes, holes on disk
  const fs::path newlines = dir.path / "newlines.rec";
  { std::ofstream(newlines) << kHead << std::string(4u << 20, '\n'); }
  EndlessFifo shortLines(dir.path / "short.fifo", kHead, "1 step count 1 0 0\n");
  EndlessFifo longLines(dir.path / "long.fifo", "curbside-replay 1\n", "option channel " + std::string(480, 'c') + "\n");
  const struct {
    std::string path, error;
  } cases[] = {
      {"/dev/zero", "/dev/zero:1: a line longer than 512 bytes"},
      {sparse.string(), ":1: a line longer than 512 bytes"},
      {newlines.string(), ":4: empty line"},
      {(dir.path / "short.fifo").string(), ":2000001: more than 2000000 lines"},
      {(dir.path / "long.fifo").string(), "bytes, more than any play records"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    EXPECT_FALSE(ReadReplay(c.path, error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  }
}

using apptest::Ran;

Ran RunGame(const fs::path& folder, const std::string& arguments) {
  const fs::path err = folder / "stderr.txt";
  const std::string command = "timeout 120 '" + std::string(CURBSIDE_BINARY) + "' " + arguments + " 2>'" + err.string() + "'";
  return apptest::RunShell(command, err);
}

// An action no attempt reaches: a million attempts of half an hour each
// would pass before the replay gave up on it.
TEST(ReplayBounds, AnActionPastTheAttemptLimitsEndsTheReplay) {
  apptest::TempDir dir("far");
  const fs::path file = dir.path / "far.rec";
  for (const char* frame : {"100000", "1000000000000"}) {
    SCOPED_TRACE(frame);
    { std::ofstream(file) << kHead << frame << " step tap 1 0\nend 1\n"; }
    const auto start = std::chrono::steady_clock::now();
    const Ran ran = RunGame(dir.path, "--headless --replay '" + file.string() + "' --data '" + (dir.path / "data").string() + "'");
    EXPECT_EQ(ran.exitCode, 1) << ran.err;
    EXPECT_NE(ran.err.find("the next action, on frame " + std::string(frame) + ", lies past the end of this attempt"),
              std::string::npos)
        << ran.err;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
  }
}

std::string WithoutWallTime(std::string lines) {
  const size_t at = lines.find("\"wall_seconds\":");
  if (at != std::string::npos) lines.erase(at, lines.find('}', at) - at);
  return lines;
}

// The replay of a play stopped by a signal stops where it did: no attempt of
// its own after the recorded ones, the same summary and the same exit code.
TEST(ReplayBounds, APlayStoppedByASignalReplaysToItsOwnLinesAndExitCode) {
  apptest::TempDir dir("stopped");
  const fs::path recording = dir.path / "play.rec", out = dir.path / "play.out";
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    if (FILE* sink = std::freopen(out.c_str(), "w", stdout)) (void)sink;
    if (FILE* sink = std::freopen("/dev/null", "w", stderr)) (void)sink;
    ::execl(CURBSIDE_BINARY, CURBSIDE_BINARY, "--headless", "--bot", "--levels", "100000", "--seed", "3", "--data",
            (dir.path / "data").c_str(), "--record", recording.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Past the first attempt: a line on stdout.
  const auto give = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((!fs::exists(out) || fs::file_size(out) == 0) && std::chrono::steady_clock::now() < give)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  std::ifstream recorded(out);
  const std::string lines((std::istreambuf_iterator<char>(recorded)), {});
  ASSERT_NE(lines.find("\"levels\":"), std::string::npos) << lines;

  const Ran replay = RunGame(dir.path, "--headless --replay '" + recording.string() + "' --data '" +
                                           (dir.path / "replay-data").string() + "'");
  EXPECT_EQ(replay.exitCode, 128 + SIGTERM) << replay.err;
  EXPECT_EQ(WithoutWallTime(replay.out), WithoutWallTime(lines));
}

}  // namespace
}  // namespace curb
