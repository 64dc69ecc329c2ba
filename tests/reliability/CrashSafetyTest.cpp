// Kills the game with SIGKILL at random moments while the bot plays (earning
// and spending coins), restarts it on the same data folder, and checks after
// every kill that the store holds exactly what the game last wrote: every
// committed write, nothing torn, and the one write in flight either whole or
// not at all. The store's side journal (StoreJournal) says what was written.
//
// CURBSIDE_KILLS sets the number of kills (20 here; the soak script runs 200).
//
// A recovery of a damaged store is killed at each of its steps and at every
// write and sync it makes; the next start must hold every value that could
// be read from the damaged file.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/log/Log.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "platform/storage/StoreJournal.h"
#include "tests/platform/FaultVfs.h"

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
  // Otherwise the child's freopen writes out a copy of what this process still buffers.
  std::fflush(stdout);
  std::fflush(stderr);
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

// Polls `journal` until `done` holds for what it shows so far; false after `limit`.
// Machines differ a lot in speed (and CI runs this beside other tests), so the
// kills follow the game's progress in its journal, not time since the start.
template <typename Done>
bool WaitForJournal(const fs::path& journal, std::chrono::milliseconds limit, Done done) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done(journal)) return true;
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return false;
}

// The number of writes begun, and whether the last one is still unmarked.
std::pair<int, bool> WritesBegun(const fs::path& journal) {
  std::ifstream in(journal);
  std::string line, last;
  int begun = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line[0] != 'C' && line[0] != 'F') ++begun;
    last = line;
  }
  return {begun, !last.empty() && last[0] != 'C' && last[0] != 'F'};
}

// Whether the run has begun writing a coin balance other than `coins`.
bool CoinsChanged(const fs::path& journal, const StoreState& start, std::optional<int> coins) {
  const JournalReplay replay = ReplayStoreJournal(journal, start);
  if (!replay.readable) return false;  // a line half written: look again
  auto differs = [&](const StoreValue& value) {
    const int* held = std::get_if<int>(&value);
    return held && *held != coins;
  };
  for (const auto& [key, value] : replay.history)
    if (key == "Money" && differs(value)) return true;
  if (replay.inFlight)
    if (auto money = replay.inFlight->find("Money"); money != replay.inFlight->end() && differs(money->second))
      return true;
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
  // Levels end every few tenths of a second once the game runs.
  std::uniform_int_distribution<int> delayMs(0, 2500);
  std::uniform_int_distribution<int> writeNumber(1, 24);

  StoreState state;  // what the store held when the next run began
  std::set<std::string> keys;
  std::set<int> moneySeen;

  int writes = 0, inFlightKills = 0, inFlightLanded = 0;
  for (int run = 0; run < kills; ++run) {
    const fs::path journal = dir / ("journal-" + std::to_string(run));
    const pid_t pid = StartGame(dir / "data", journal, run + 1);
    ASSERT_GT(pid, 0);
    // Until the runs have earned or spent coins, every fourth kill waits for a
    // coin balance to change (on a fresh profile the first wins pay); the
    // other odd kills wait for a write under way so the kill lands in the
    // commit itself, and the even ones fall anywhere once the game has reached
    // its store.
    // A wait that runs out would turn an aimed kill into a random one: it fails the run, after the kill.
    bool reached = false;
    const char* awaited = "";
    if (run % 4 == 3 && moneySeen.size() < 2) {
      awaited = "a change of coins";
      std::optional<int> coins;
      if (auto money = state.find("Money"); money != state.end())
        if (const int* held = std::get_if<int>(&money->second)) coins = *held;
      reached = WaitForJournal(journal, std::chrono::seconds(120),
                               [&](const fs::path& file) { return CoinsChanged(file, state, coins); });
    } else if (run % 2 == 1) {
      awaited = "a write under way";
      const int wanted = writeNumber(random);
      reached = WaitForJournal(journal, std::chrono::seconds(20), [&](const fs::path& file) {
        const auto [begun, inWrite] = WritesBegun(file);
        return begun >= wanted && inWrite;
      });
    } else {
      awaited = "a first write";
      reached = WaitForJournal(journal, std::chrono::seconds(30),
                               [](const fs::path& file) { return WritesBegun(file).first > 0; });
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WNOHANG), 0) << "run " << run << " ended before it was killed, status "
                                                    << status;
    ::kill(pid, SIGKILL);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "run " << run << " status " << status;
    ASSERT_TRUE(reached) << "run " << run << ": the journal showed no " << awaited << " in time";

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

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs `open` in a child process; true when the child was killed (the point was reached).
template <typename Open>
bool KilledInChild(Open open) {
  std::fflush(stdout);
  std::fflush(stderr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (FILE* sink = std::freopen("/dev/null", "w", stderr)) (void)sink;
    open();
    _exit(0);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(CrashSafety, ARecoveryKilledAtAnyPointLosesNoReadableValue) {
  FaultVfs::Register();
  const fs::path dir = fs::temp_directory_path() / ("curbside-recovery-kills-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path file = dir / "store.db", damagedFile = dir / "damaged.db";
  constexpr int kValues = 400;
  {
    auto store = SqliteKeyValueStore::Open(damagedFile);
    store->SetInt("Money", 777);
    for (int i = 0; i < kValues; ++i) store->SetString("key" + std::to_string(i), std::string(200, 'v'));
  }
  {
    // The key index's root zeroed: the integrity check fails, every value is still in the table.
    std::fstream io(damagedFile, std::ios::in | std::ios::out | std::ios::binary);
    io.seekp(4096 * 2);
    const std::string zeros(4096, '\0');
    io.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  }
  const std::string damaged = Bytes(damagedFile);
  const auto reset = [&] {
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path() != damagedFile) fs::remove_all(entry.path());
    fs::copy_file(damagedFile, file);
  };
  StoreOpenOptions options;
  options.vfs = FaultVfs::kName;

  // Where a clean recovery writes and syncs, and the steps it names.
  reset();
  std::vector<std::string> steps;
  int writes = 0, syncs = 0;
  {
    LogCapture quiet;
    StoreOpenOptions counting = options;
    counting.onRecoveryStep = [&](std::string_view step) { steps.emplace_back(step); };
    FaultVfs::Arm(FaultPlan{.op = FaultOp::Open, .nth = 1 << 30});
    auto store = SqliteKeyValueStore::Open(file, counting);
    writes = FaultVfs::Calls(FaultOp::Write);
    syncs = FaultVfs::Calls(FaultOp::Sync);
    FaultVfs::Disarm();
    ASSERT_EQ(store->openState(), SqliteKeyValueStore::OpenState::Recovered);
  }
  ASSERT_GE(steps.size(), 5u);

  struct KillPoint {
    std::string name;
    std::function<void()> open;
  };
  std::vector<KillPoint> points;
  for (const std::string& step : steps) {
    points.push_back({"step " + step, [&, step] {
                        StoreOpenOptions killing = options;
                        killing.onRecoveryStep = [step](std::string_view at) {
                          if (at == step) ::raise(SIGKILL);
                        };
                        SqliteKeyValueStore::Open(file, killing);
                      }});
  }
  for (const auto& [op, calls] : {std::pair{FaultOp::Write, writes}, std::pair{FaultOp::Sync, syncs}})
    for (int nth = 1; nth <= calls; ++nth)
      points.push_back({std::string(ToString(op)) + " #" + std::to_string(nth), [&, op = op, nth] {
                          FaultVfs::Arm(FaultPlan{.op = op, .nth = nth, .kill = true});
                          SqliteKeyValueStore::Open(file, options);
                        }});

  for (const KillPoint& point : points) {
    SCOPED_TRACE("killed at " + point.name);
    reset();
    ASSERT_TRUE(KilledInChild(point.open)) << "the kill point was not reached";
    LogCapture log;
    auto store = SqliteKeyValueStore::Open(file);
    ASSERT_FALSE(store->inMemory());
    EXPECT_EQ(store->GetInt("Money", 100), 777);
    int kept = 0;
    for (int i = 0; i < kValues; ++i) kept += store->GetString("key" + std::to_string(i), "gone") != "gone";
    EXPECT_EQ(kept, kValues) << "every readable value is there";
    store.reset();
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (entry.path() == damagedFile || name == "store.db" || name == "store.db.lock") continue;
      left.push_back(name);
      if (name.find(".corrupt-") != std::string::npos) {
        EXPECT_EQ(Bytes(entry.path()), damaged) << name;
      }
    }
    EXPECT_EQ(left, std::vector<std::string>{"store.db.corrupt-1"}) << "the damaged file kept once, nothing else left";
  }
  std::printf("[ recovery kills ] %zu kill points (%zu steps, %d writes, %d syncs), %d values each, none lost\n",
              points.size(), steps.size(), writes, syncs, kValues + 1);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace curb
