// Kills the game with SIGKILL at random moments while the bot plays (earning
// and spending coins), restarts it on the same data folder, and checks after
// every kill that the store holds exactly what the game last wrote: every
// committed write, nothing torn, and the one write in flight either whole or
// not at all. The store's side journal (StoreJournal) says what was written.
//
// CURBSIDE_KILLS sets the number of kills (20 here; the soak script runs 200).

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/log/Log.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "platform/storage/StoreJournal.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

int KillCount() {
  const char* text = std::getenv("CURBSIDE_KILLS");
  const int count = text ? std::atoi(text) : 0;
  return count > 0 ? count : 20;
}

// Starts the bot on `dataDir` with its journal at `journal`; the child's output goes nowhere.
pid_t StartGame(const fs::path& dataDir, const fs::path& journal, int seed) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setenv(StoreJournal::kEnvironment, journal.c_str(), 1);
  // The sanitizers must not turn a kill into a report, and a leak check at exit is not what this test is about.
  setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
  if (FILE* sink = std::freopen("/dev/null", "w", stdout)) (void)sink;
  if (FILE* sink = std::freopen("/dev/null", "w", stderr)) (void)sink;
  const std::string seedText = std::to_string(seed);
  execl(CURBSIDE_BINARY, CURBSIDE_BINARY, "--headless", "--bot", "--bot-props", "--levels", "100000", "--seed",
        seedText.c_str(), "--data", dataDir.c_str(), static_cast<char*>(nullptr));
  _exit(127);
}

// Waits until the journal shows the game inside its `writes`-th write (begun,
// not yet marked), so the kill lands in the commit itself; false after `limit`.
bool WaitForWriteInFlight(const fs::path& journal, int writes, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    std::ifstream in(journal);
    std::string line, last;
    int begun = 0;
    while (std::getline(in, line)) {
      if (!line.empty() && line[0] != 'C' && line[0] != 'F') ++begun;
      last = line;
    }
    if (begun >= writes && !last.empty() && last[0] != 'C' && last[0] != 'F') return true;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return false;
}

std::string Describe(const StoreValue& value) {
  if (const int* number = std::get_if<int>(&value)) return std::to_string(*number);
  return PrintableName(std::get<std::string>(value));
}

// Empty when `store` holds exactly `state` for every key the journal ever named.
std::string Mismatch(KeyValueStore& store, const StoreState& state, const std::set<std::string>& keys) {
  for (const std::string& key : keys) {
    const auto expected = state.find(key);
    if (expected == state.end()) {
      if (store.HasKey(key)) return key + ": present, expected absent";
      continue;
    }
    if (!store.HasKey(key)) return key + ": missing, expected " + Describe(expected->second);
    if (const int* number = std::get_if<int>(&expected->second)) {
      const int held = store.GetInt(key, *number == 0 ? 1 : 0);
      if (held != *number) return key + ": holds " + std::to_string(held) + ", expected " + std::to_string(*number);
    } else {
      const std::string& text = std::get<std::string>(expected->second);
      const std::string held = store.GetString(key, text + "?");
      if (held != text) return key + ": holds " + PrintableName(held) + ", expected " + PrintableName(text);
    }
  }
  return {};
}

TEST(CrashSafety, StoreHoldsTheLastWriteAfterEveryKill) {
  const fs::path dir = fs::temp_directory_path() / ("curbside-kills-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "data");
  const int kills = KillCount();
  std::mt19937 random(20261223);
  // Start-up and scene load take a few tenths of a second; levels end every few tenths after that.
  std::uniform_int_distribution<int> delayMs(30, 2500);
  std::uniform_int_distribution<int> writeNumber(1, 24);

  StoreState state;  // what the store held when the next run began
  std::set<std::string> keys;
  std::set<int> moneySeen;

  int writes = 0, inFlightKills = 0, inFlightLanded = 0;
  for (int run = 0; run < kills; ++run) {
    const fs::path journal = dir / ("journal-" + std::to_string(run));
    const pid_t pid = StartGame(dir / "data", journal, run + 1);
    ASSERT_GT(pid, 0);
    // Every other kill waits for a write to be under way; the rest fall anywhere.
    if (run % 2 == 1) {
      const int wanted = writeNumber(random);
      WaitForWriteInFlight(journal, wanted, std::chrono::milliseconds(1500));
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "run " << run << " ended before it was killed, status "
                                                    << status;
    ::kill(pid, SIGKILL);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "run " << run << " status " << status;

    const JournalReplay replay = ReplayStoreJournal(journal, state);
    ASSERT_TRUE(replay.readable) << "run " << run << ": " << replay.problem;
    writes += replay.writes;
    for (const auto& [key, value] : replay.committed) keys.insert(key);
    if (replay.inFlight)
      for (const auto& [key, value] : *replay.inFlight) keys.insert(key);

    LogCapture log;
    auto store = SqliteKeyValueStore::Open(dir / "data" / "store.db");
    ASSERT_FALSE(store->inMemory()) << "run " << run;
    for (const LogLine& line : log.lines())
      ASSERT_NE(line.level, LogLevel::Error) << "run " << run << ": " << line.text;

    const std::string againstCommitted = Mismatch(*store, replay.committed, keys);
    if (againstCommitted.empty()) {
      state = replay.committed;
      if (replay.inFlight) ++inFlightKills;
    } else {
      ASSERT_TRUE(replay.inFlight) << "run " << run << ": " << againstCommitted;
      const std::string againstInFlight = Mismatch(*store, *replay.inFlight, keys);
      ASSERT_TRUE(againstInFlight.empty()) << "run " << run << ": neither the committed state (" << againstCommitted
                                           << ") nor the write in flight (" << againstInFlight << ")";
      state = *replay.inFlight;
      ++inFlightKills;
      ++inFlightLanded;
    }
    for (const auto& [key, value] : replay.history)
      if (const int* coins = std::get_if<int>(&value); coins && key == "Money") moneySeen.insert(*coins);
  }
  std::printf("[ kills ] %d kills, %d committed writes checked, %d kills during a write (%d of them landed), "
              "%zu coin balances\n",
              kills, writes, inFlightKills, inFlightLanded, moneySeen.size());
  // The runs must really have played: coins earned or spent, not only the start-up writes.
  EXPECT_GE(moneySeen.size(), 2u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace curb
