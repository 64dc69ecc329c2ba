// I/O faults injected under the store (FaultVfs) at every point of an open
// and of a stretch of play, with each kind of error a disk can give: nothing
// committed may be lost and a healthy file is never moved aside.

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/log/Log.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "tests/platform/FaultVfs.h"
#include "tests/platform/StoreLockHolder.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

// Binary mode and raw stream iterators keep NULs, newlines and spaces, so results can be compared
// byte for byte. A file that cannot be opened reads as an empty string.
std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Zero is free to act as a marker because SQLite uses it for success, which is no error to inject.
// CodeFor turns it into the code that fits the operation.
struct ErrorKind {
  const char* name;
  int code;  // 0: the operation's own I/O error
};
constexpr ErrorKind kErrors[] = {
    {"IOERR", 0}, {"FULL", SQLITE_FULL}, {"PERM", SQLITE_PERM}, {"CANTOPEN", SQLITE_CANTOPEN},
    {"READONLY", SQLITE_READONLY},
};
// The tests gather their call counts in this order and ForEveryFault reads them back by position.
// The play test also prints them by index as opens, reads, writes and syncs, so a new order here
// must be followed there.
constexpr FaultOp kOps[] = {FaultOp::Open, FaultOp::Read, FaultOp::Write, FaultOp::Sync};

// A fixed code wins whatever the operation: FULL on a Read gives SQLITE_FULL. IOERR has code 0, so
// on a Read it becomes SQLITE_IOERR_READ and on a Sync SQLITE_IOERR_FSYNC.
int CodeFor(FaultOp op, const ErrorKind& error) {
  if (error.code != 0) return error.code;
  switch (op) {
    case FaultOp::Open: return SQLITE_IOERR;
    case FaultOp::Read: return SQLITE_IOERR_READ;
    case FaultOp::Write: return SQLITE_IOERR_WRITE;
    case FaultOp::Sync: return SQLITE_IOERR_FSYNC;
  }
  return SQLITE_IOERR;
}

// Every plan a table of faults holds: each operation, each error, once or
// sticky, at each of the `calls` points that operation has in a clean run.
template <typename RunCase>
void ForEveryFault(const std::vector<int>& calls, RunCase runCase) {
  // `calls` needs one entry for each entry of kOps, in the same order. Five errors, once and
  // sticky, make ten cases for each counted call: counts of 2, 3, 4 and 1 would give 100 cases. An
  // operation with a count of 0 adds none.
  for (size_t o = 0; o < std::size(kOps); ++o)
    for (const ErrorKind& error : kErrors)
      for (bool sticky : {false, true})
        for (int nth = 1; nth <= calls[o]; ++nth) {
          // The trace lasts until the end of this iteration, so a failure inside runCase names its
          // fault, with an ending such as "#3 FULL (sticky)".
          SCOPED_TRACE(std::string(ToString(kOps[o])) + " #" + std::to_string(nth) + " " + error.name +
                       (sticky ? " (sticky)" : ""));
          runCase(FaultPlan{kOps[o], nth, CodeFor(kOps[o], error), sticky});
        }
}

// A profile as the game leaves it.
void WriteProfile(KeyValueStore& store) {
  // ProfileMismatch checks these same five values, and the stale index test expects five salvaged
  // keys. A key added or changed here has to be changed in both places.
  store.SetInt("Money", 260);
  store.SetInt("Level", 1);
  store.SetInt("ReviveNum", 2);
  store.SetInt("guideLevel1", 1);
  store.SetString("lang", "en");
}

// Empty when `store` holds the profile with `money` coins.
std::string ProfileMismatch(KeyValueStore& store, int money) {
  // Each wrong value adds a word with a leading space, so a store with no coins saved gives "
  // Money=-1" and a full match gives "". The fallbacks -1 and "?" are not profile values, so a
  // missing key shows up as a mismatch too.
  std::string problems;
  if (store.GetInt("Money", -1) != money) problems += " Money=" + std::to_string(store.GetInt("Money", -1));
  if (store.GetInt("Level", -1) != 1) problems += " Level";
  if (store.GetInt("ReviveNum", -1) != 2) problems += " ReviveNum";
  if (store.GetInt("guideLevel1", -1) != 1) problems += " guideLevel1";
  if (store.GetString("lang", "?") != "en") problems += " lang=" + store.GetString("lang", "?");
  return problems;
}

class StoreFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FaultVfs::Register();
    // Memory-backed when there is one: hundreds of cases of synced writes, and the faults are injected anyway.
    const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    // The test name and process id keep test processes that run at the same time out of each
    // other's folders.
    dir = base /
          ("curbside-faults-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
           std::to_string(::getpid()));
    // A run that was killed may have left a folder with the same name, since process ids are
    // reused.
    fs::remove_all(dir);
    fs::create_directories(dir);
    file = dir / "store.db";
    options.vfs = FaultVfs::kName;
    // The play test calls RetryPending straight after its writes, without sleeping, and expects a
    // single call after the fault clears to empty the queue.
    options.retryInterval = std::chrono::milliseconds(0);
    options.lockWaitOutsidePlay = std::chrono::milliseconds(0);
  }
  void TearDown() override {
    // A test that stops early on a failed ASSERT can leave its plan armed, and the plan would then
    // reach into the next test.
    FaultVfs::Disarm();
    fs::remove_all(dir);
  }

  // A closed profile, copied into place: every case starts from the same bytes.
  void MakeProfile() {
    // The original is built once per test, on the first call, and later calls only copy it. Any
    // store on `file` must be closed before calling this, as its files are removed underneath it.
    const fs::path original = dir / "profile.db";
    if (!fs::exists(original)) {
      // The store goes out of scope before the copy is made, so the copy is taken from a closed
      // database.
      auto store = SqliteKeyValueStore::Open(original);
      WriteProfile(*store);
    }
    // A -wal file left by the last case could be replayed over the fresh copy. The empty suffix
    // removes the database itself, because copy_file without options fails when the target exists.
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(file.string() + suffix);
    fs::copy_file(original, file);
  }
  bool AnythingMovedAside() const {
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().filename().string().find(".corrupt-") != std::string::npos) return true;
    return false;
  }

  fs::path dir, file;
  StoreOpenOptions options;
};

TEST_F(StoreFaultTest, AFaultAtAnyPointOfOpeningLosesNothingAndMovesNothing) {
  MakeProfile();
  // Where the faults can land: every call a clean open makes.
  FaultVfs::Arm(FaultPlan{.op = FaultOp::Open, .nth = 1 << 30});
  { auto clean = SqliteKeyValueStore::Open(file, options); }
  // Pushed in kOps order, so that calls[o] in ForEveryFault belongs to kOps[o].
  std::vector<int> calls;
  for (FaultOp op : kOps) calls.push_back(FaultVfs::Calls(op));
  FaultVfs::Disarm();

  int injected = 0, cases = 0, ranInMemory = 0;
  LogCapture quiet;
  ForEveryFault(calls, [&](const FaultPlan& plan) {
    MakeProfile();
    const std::string before = FileBytes(file);
    FaultVfs::Arm(plan);
    // One capture spans all the cases and its counts keep growing, so only the difference from
    // here on belongs to this case.
    const int looksBefore = quiet.Count("trying once more");
    auto store = SqliteKeyValueStore::Open(file, options);
    injected += FaultVfs::Injected();
    // Disarmed before the checks, so that reading the store, closing it and opening it again meet
    // no injected error.
    FaultVfs::Disarm();
    ++cases;

    EXPECT_FALSE(AnythingMovedAside()) << "a healthy file was moved aside";
    EXPECT_NE(store->openState(), SqliteKeyValueStore::OpenState::Recovered);
    // Every fault here fails the first look; the second finds the file again
    // unless the fault stays.
    EXPECT_EQ(quiet.Count("trying once more") - looksBefore, 1) << "one more look, and only one";
    EXPECT_EQ(store->inMemory(), plan.sticky) << (plan.sticky ? "a lasting fault keeps the run in memory"
                                                              : "a passing fault is outlived by the second look");
    if (store->inMemory()) {
      ++ranInMemory;
      EXPECT_EQ(FileBytes(file), before) << "the file is left as it was";
      // With a sticky SQLITE_FULL the notice must be DiskFull; the four other error kinds must
      // give NotSaving, whichever operation failed.
      EXPECT_EQ(store->TakeNotice(), plan.code == SQLITE_FULL ? StoreNotice::DiskFull : StoreNotice::NotSaving)
          << "the player hears of it";
    } else {
      EXPECT_EQ(ProfileMismatch(*store, 260), "");
    }
    // Closed first, so that the reopened store shows what is in the file and not what this one
    // held in memory.
    store.reset();
    auto reopened = SqliteKeyValueStore::Open(file);
    EXPECT_FALSE(reopened->inMemory()) << "the next start uses the file again";
    EXPECT_EQ(ProfileMismatch(*reopened, 260), "");
  });
  // Without this the checks for a run in memory could be skipped in every case and the test would
  // still pass.
  EXPECT_GT(ranInMemory, 0);
  RecordProperty("faults_injected", injected);
  std::printf("open: %d cases, %d faults injected and survived, %d ran in memory\n", cases, injected, ranInMemory);
}

TEST_F(StoreFaultTest, AFaultAtAnyPointOfPlayLosesNoWrite) {
  // Five coin changes and a language switch, each followed by a frame.
  auto play = [](KeyValueStore& store, std::string& readProblems) {
    // The last value is 265, which the check after reopening expects. A lost or reordered coin
    // write would leave a lower number.
    for (int money = 261; money <= 265; ++money) {
      store.SetInt("Money", money);
      // Read before Save and RetryPending, so a write that failed and is still queued must already
      // be visible. The problems are collected as text because this lambda also serves the clean
      // counting run.
      if (store.GetInt("Money", -1) != money) readProblems += " read " + std::to_string(store.GetInt("Money", -1));
      store.Save();
      store.RetryPending();
    }
    store.SetString("lang", "zh");
    // Ending on "en" keeps the profile as ProfileMismatch expects it, and it also tests order: if
    // this write were lost or applied before the other, "zh" would remain.
    store.SetString("lang", "en");
    store.RetryPending();
  };
  MakeProfile();
  std::vector<int> calls;
  {
    auto clean = SqliteKeyValueStore::Open(file, options);
    // Armed after the open, as in the cases below, so call number nth means the same point in
    // both. With nth at 1 << 30, over a billion, the plan counts calls without reaching its fault.
    FaultVfs::Arm(FaultPlan{.op = FaultOp::Open, .nth = 1 << 30});
    std::string ignored;
    play(*clean, ignored);
    for (FaultOp op : kOps) calls.push_back(FaultVfs::Calls(op));
    FaultVfs::Disarm();
  }
  std::printf("play makes %d opens, %d reads, %d writes, %d syncs\n", calls[0], calls[1], calls[2], calls[3]);

  int injected = 0, cases = 0, told = 0;
  LogCapture quiet;
  ForEveryFault(calls, [&](const FaultPlan& plan) {
    MakeProfile();
    auto store = SqliteKeyValueStore::Open(file, options);
    // A failed ASSERT returns from this lambda only, so the remaining cases still run.
    ASSERT_FALSE(store->inMemory());
    FaultVfs::Arm(plan);
    std::string readProblems;
    play(*store, readProblems);
    const int faults = FaultVfs::Injected();
    injected += faults;
    FaultVfs::Disarm();
    ++cases;
    EXPECT_EQ(readProblems, "") << "reads see every write, queued or not";
    // The fault may have hit the last write of the stretch, after which no frame was left to save
    // it. One call without faults must empty the queue.
    store->RetryPending();
    EXPECT_EQ(store->pendingWrites(), 0u) << "the writes go through once the fault clears";
    int notices = 0;
    // Taking notices until none is left catches a second one, and a notice of the wrong kind,
    // which a single call would miss.
    while (std::optional<StoreNotice> notice = store->TakeNotice()) {
      EXPECT_EQ(*notice, StoreNotice::WritesWaiting);
      ++notices;
    }
    EXPECT_LE(notices, 1) << "told once";
    told += notices;
    store.reset();
    EXPECT_FALSE(AnythingMovedAside());
    auto reopened = SqliteKeyValueStore::Open(file);
    EXPECT_EQ(ProfileMismatch(*reopened, 265), "");
  });
  // At least one fault must have kept writes waiting until the player was told; otherwise the
  // notice checks above looked at nothing.
  EXPECT_GT(told, 0);
  std::printf("play: %d cases, %d faults injected and survived, player told in %d\n", cases, injected, told);
}


TEST_F(StoreFaultTest, WritesUnderAnotherProcesssLockWaitInOrderAndAllGoThrough) {
  MakeProfile();
  StoreOpenOptions plain;  // the real VFS and the game's own waits
  auto store = SqliteKeyValueStore::Open(file, plain);
  // Saved before the lock is taken, so the later delete has a real row to remove. If the delete
  // ran after the second write of this key, the key would be missing at the end.
  store->SetInt("Tmp", 1);
  LockHolder other(file);
  // Without a held lock the writes would go straight through and the queue checks would mean
  // nothing.
  ASSERT_TRUE(other.held());

  LogCapture log;
  store->SetInt("Money", 300);
  store->SetInt("Money", 310);
  store->DeleteKey("Tmp");
  store->SetInt("Tmp", 5);  // after the delete, so order matters
  store->Save();
  for (int frame = 0; frame < 3; ++frame) store->RetryPending();
  // Four operations make four entries: Money 300, Money 310, the delete and Tmp 5. The two writes
  // to Money are not merged.
  EXPECT_EQ(store->pendingWrites(), 4u) << "queued, not dropped and not waited for";
  EXPECT_EQ(store->GetInt("Money"), 310) << "reads see the queued writes";
  EXPECT_EQ(store->GetInt("Tmp"), 5);
  EXPECT_EQ(log.Count("is locked by another process"), 1) << "one line for the whole wait";
  EXPECT_FALSE(store->TakeNotice().has_value()) << "a lock is no news for the player";

  other.Release();
  store->RetryPending();
  EXPECT_EQ(store->pendingWrites(), 0u);
  store.reset();
  auto reopened = SqliteKeyValueStore::Open(file);
  EXPECT_EQ(reopened->GetInt("Money"), 310);
  EXPECT_EQ(reopened->GetInt("Tmp"), 5);
}

TEST_F(StoreFaultTest, WritesStillQueuedAtCloseAreSavedThen) {
  MakeProfile();
  StoreOpenOptions plain;
  plain.lockWaitOutsidePlay = std::chrono::milliseconds(5000);
  auto store = SqliteKeyValueStore::Open(file, plain);
  {
    LockHolder other(file);
    ASSERT_TRUE(other.held());
    store->SetInt("Money", 320);
    EXPECT_EQ(store->pendingWrites(), 1u);
  }  // released before the store closes
  // No RetryPending runs between the release and this line, so the queued write can reach the file
  // only through the close itself.
  store.reset();
  EXPECT_EQ(SqliteKeyValueStore::Open(file)->GetInt("Money"), 320);
}

TEST_F(StoreFaultTest, AFullDiskDuringARecoveryLeavesNoPartialFileAndLosesNoReadableValue) {
  // The profile with its key index zeroed: damaged, every value still in the table.
  const auto makeDamaged = [&] {
    // The copy set aside by the last case must go as well, since the check below tells the two
    // outcomes apart by whether store.db.corrupt-1 exists.
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().filename() != "profile.db") fs::remove_all(entry.path());
    MakeProfile();
    std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
    // Byte 8192 begins the third page when pages are 4096 bytes. Opening for both input and output
    // keeps the rest of the file, where output alone would empty it.
    io.seekp(4096 * 2);
    const std::string zeros(4096, '\0');
    io.write(zeros.data(), static_cast<std::streamsize>(zeros.size()));
  };
  makeDamaged();
  // The damage is the same each time, copied from one original, so a single snapshot serves all
  // the cases.
  const std::string damaged = FileBytes(file);
  int writes = 0;
  {
    LogCapture quiet;
    FaultVfs::Arm(FaultPlan{.op = FaultOp::Open, .nth = 1 << 30});
    auto clean = SqliteKeyValueStore::Open(file, options);
    writes = FaultVfs::Calls(FaultOp::Write);
    FaultVfs::Disarm();
    // If the damage did not set off a recovery, the write count would be that of an ordinary open
    // and the cases below would not cover a recovery at all.
    ASSERT_EQ(clean->openState(), SqliteKeyValueStore::OpenState::Recovered);
    ASSERT_EQ(ProfileMismatch(*clean, 260), "");
  }
  // Names the files that should not be there, each with a leading space, so "" means a tidy
  // folder. The rfind call with position 0 is a prefix test that lets through names such as
  // store.db-wal and store.db-journal.
  const auto leftOver = [&] {
    std::string names;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      // The store's own SQLite side files (a journal to roll back) are its business.
      if (name != "store.db" && name != "profile.db" && name != "store.db.corrupt-1" && name != "store.db.lock" &&
          name.rfind("store.db-", 0) != 0)
        names += " " + name;
    }
    return names;
  };
  int cases = 0, injected = 0;
  for (bool sticky : {false, true})
    for (int nth = 1; nth <= writes; ++nth) {
      SCOPED_TRACE("disk full at write #" + std::to_string(nth) + (sticky ? " (sticky)" : ""));
      makeDamaged();
      LogCapture log;
      FaultVfs::Arm(FaultPlan{.op = FaultOp::Write, .nth = nth, .code = SQLITE_FULL, .sticky = sticky});
      auto store = SqliteKeyValueStore::Open(file, options);
      injected += FaultVfs::Injected();
      FaultVfs::Disarm();
      ++cases;
      // A single full-disk error is enough here, unlike a healthy open, where the second look
      // outlives a passing fault.
      EXPECT_TRUE(store->inMemory());
      EXPECT_EQ(ProfileMismatch(*store, 260), "") << "plays from the values that could be read";
      EXPECT_TRUE(log.Contains("disk is full", LogLevel::Error));
      EXPECT_EQ(store->TakeNotice(), StoreNotice::DiskFull) << "the player hears why";
      EXPECT_EQ(leftOver(), "") << "no partial file is left to fill the disk";
      // Either the damaged file is still in place, or the whole rebuilt one is and the damaged one lies beside it.
      if (!fs::exists(dir / "store.db.corrupt-1")) {
        // Comparing inside EXPECT_TRUE keeps two whole binary files out of the failure message.
        EXPECT_TRUE(FileBytes(file) == damaged) << "the original is kept";
      } else {
        EXPECT_TRUE(FileBytes(dir / "store.db.corrupt-1") == damaged);
      }
      store.reset();
      // This start may find either the damaged file, and recover it again, or the finished rebuilt
      // one. Both must give the same profile.
      auto next = SqliteKeyValueStore::Open(file);
      EXPECT_FALSE(next->inMemory()) << "the next start with room saves again";
      EXPECT_EQ(ProfileMismatch(*next, 260), "");
    }
  std::printf("full disk during a recovery: %d cases, %d faults injected, nothing lost\n", cases, injected);
}

TEST_F(StoreFaultTest, WritesStillWaitingWhenALockOutlastsTheCloseAreSavedByTheNextStart) {
  MakeProfile();
  StoreOpenOptions plain;
  plain.lockWaitOutsidePlay = std::chrono::milliseconds(50);
  LogCapture log;
  {
    auto store = SqliteKeyValueStore::Open(file, plain);
    store->SetInt("Tmp", 1);
    LockHolder other(file);
    ASSERT_TRUE(other.held());
    for (int money = 300; money < 310; ++money) store->SetInt("Money", money);
    store->DeleteKey("Tmp");
    store->SetString("lang", "zh");
    // The explicit length 5 keeps the NUL, where a plain literal would stop after "a". The space
    // and the newline are also bytes that separate fields and lines in the waiting file, so they
    // must survive the trip.
    store->SetString("note", std::string("a\0 b\n", 5));
    // Ten coin writes from 300 to 309, one delete and two strings.
    EXPECT_EQ(store->pendingWrites(), 13u);
    store.reset();  // the other process still holds the file
    EXPECT_TRUE(log.Contains("13 writes could not be saved before closing", LogLevel::Error));
    EXPECT_TRUE(log.Contains("saved at the next start", LogLevel::Error)) << "and says where they went";
  }
  ASSERT_TRUE(fs::exists(dir / "store.db.waiting"));
  {
    auto next = SqliteKeyValueStore::Open(file, plain);
    EXPECT_TRUE(log.Contains("saving 13 writes the last run could not save", LogLevel::Warning));
    EXPECT_EQ(next->pendingWrites(), 0u);
    EXPECT_FALSE(fs::exists(dir / "store.db.waiting")) << "gone once saved";
  }
  auto again = SqliteKeyValueStore::Open(file);
  EXPECT_EQ(again->GetInt("Money"), 309);
  // Tmp was saved before the lock was taken, so its absence shows that the delete was carried over
  // as well as the sets.
  EXPECT_FALSE(again->HasKey("Tmp"));
  EXPECT_EQ(again->GetString("lang"), "zh");
  EXPECT_EQ(again->GetString("note"), std::string("a\0 b\n", 5));
  EXPECT_EQ(again->GetInt("ReviveNum"), 2) << "the rest of the profile as it was";
}

// Three games on one folder: two locked out at close by the third both keep their writes.
TEST_F(StoreFaultTest, TwoGamesLockedOutAtCloseBothKeepTheirWaitingWrites) {
  MakeProfile();
  StoreOpenOptions plain;
  plain.lockWaitOutsidePlay = std::chrono::milliseconds(50);
  LogCapture log;
  {
    auto first = SqliteKeyValueStore::Open(file, plain);
    auto second = SqliteKeyValueStore::Open(file, plain);
    LockHolder other(file);
    ASSERT_TRUE(other.held());
    first->SetInt("Money", 500);
    first->SetString("lang", "en");
    second->SetInt("ReviveNum", 7);
    first.reset();
    // The second close finds the waiting file of the first and must add to it. Replacing it would
    // lose Money and lang, and the next start would report one write, not three.
    second.reset();  // the other process still holds the file
  }
  ASSERT_TRUE(fs::exists(dir / "store.db.waiting"));
  {
    auto next = SqliteKeyValueStore::Open(file, plain);
    EXPECT_TRUE(log.Contains("saving 3 writes the last run could not save", LogLevel::Warning));
  }
  auto again = SqliteKeyValueStore::Open(file);
  EXPECT_EQ(again->GetInt("Money"), 500) << "the first game's writes";
  EXPECT_EQ(again->GetString("lang"), "en");
  EXPECT_EQ(again->GetInt("ReviveNum"), 7) << "the second game's";
  EXPECT_FALSE(fs::exists(dir / "store.db.waiting"));
}

TEST_F(StoreFaultTest, WaitingWritesStayQueuedWhileTheNextStartIsLockedOutToo) {
  MakeProfile();
  StoreOpenOptions plain;
  plain.lockWaitOutsidePlay = std::chrono::milliseconds(50);
  LogCapture log;
  {
    // Forked before this process opens the file: a child must not inherit an open connection.
    LockHolder other(file);
    ASSERT_TRUE(other.held());
    auto store = SqliteKeyValueStore::Open(file, plain);
    store->SetInt("Money", 400);
    store.reset();
    // Opened while the lock is still held, so the write can be read from the waiting file but not
    // yet saved to the database.
    auto next = SqliteKeyValueStore::Open(file, plain);
    EXPECT_EQ(next->GetInt("Money"), 400) << "reads see the landed writes while they wait";
    EXPECT_EQ(next->pendingWrites(), 1u);
    // Removing the file as soon as it was read would lose the write if this run also ended while
    // locked out.
    EXPECT_TRUE(fs::exists(dir / "store.db.waiting")) << "kept until they are saved";
    other.Release();
    next->RetryPending();
    EXPECT_EQ(next->pendingWrites(), 0u);
    EXPECT_FALSE(fs::exists(dir / "store.db.waiting"));
  }
  EXPECT_EQ(SqliteKeyValueStore::Open(file)->GetInt("Money"), 400);
}

TEST_F(StoreFaultTest, AWaitingWritesFileThisGameCannotReadIsLeftAloneAndNothingOfItApplied) {
  const std::string header = "curbside waiting writes 1\n";
  const std::string money = "4d6f6e6579";  // "Money" in hex
  // Most of the bad lines follow a sound one that sets Money to 5. A reader that applied lines as
  // it went would leave 5 where ProfileMismatch expects 260. The number out of range, 99999999999,
  // is above 2147483647, the largest 32-bit int.
  const std::pair<const char*, std::string> cases[] = {
      {"no header", "i " + money + " 5\n"},
      {"another version", "curbside waiting writes 2\ni " + money + " 5\n"},
      {"a key not in hex", header + "i " + money + " 5\ni zz 5\n"},
      {"a number out of range", header + "i " + money + " 5\ni " + money + " 99999999999\n"},
      {"a number with junk", header + "i " + money + " 5x\n"},
      {"an unknown line", header + "i " + money + " 5\nq " + money + "\n"},
      {"a field too many", header + "d " + money + " 5\n"},
  };
  for (const auto& [name, text] : cases) {
    SCOPED_TRACE(name);
    MakeProfile();
    // The temporary stream is closed at the end of this statement, so the whole text is in the
    // file before the store opens.
    std::ofstream(dir / "store.db.waiting", std::ios::binary | std::ios::trunc) << text;
    LogCapture log;
    auto store = SqliteKeyValueStore::Open(file);
    EXPECT_EQ(ProfileMismatch(*store, 260), "") << "none of it applied";
    EXPECT_TRUE(log.Contains("does not hold writes this game can read", LogLevel::Error));
    EXPECT_EQ(FileBytes(dir / "store.db.waiting"), text) << "left for a look";
    store.reset();
    // MakeProfile does not remove the waiting file, so it is cleared here for the next case.
    fs::remove(dir / "store.db.waiting");
  }
}

// Page `page` of `file` (1-based), as bytes.
std::string Page(const fs::path& file, int page, int pageSize) {
  // Page 3 at 4096 bytes a page starts at byte 8192. A page that starts beyond the end of the file
  // makes substr throw.
  return FileBytes(file).substr(static_cast<size_t>(page - 1) * pageSize, pageSize);
}

TEST_F(StoreFaultTest, AnIndexThatDisagreesWithItsTableIsFoundAndEveryValueKept) {
  MakeProfile();
  int indexPage = 0, pageSize = 0;
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* query = nullptr;
    // SQLite itself creates and names this index for a key constraint on the table prefs. Asking
    // for its root page and the page size avoids fixed offsets that a change of layout would
    // break.
    sqlite3_prepare_v2(db, "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_schema "
                           "WHERE name = 'sqlite_autoindex_prefs_1'", -1, &query, nullptr);
    ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
    indexPage = sqlite3_column_int(query, 0);
    pageSize = sqlite3_column_int(query, 1);
    // sqlite3_close refuses to close a connection that still has an unfinalized statement.
    sqlite3_finalize(query);
    sqlite3_close(db);
  }
  // The index's entry for "Money" now names "Monex": sorted order holds, the pages are sound.
  std::string bytes = FileBytes(file);
  // The search starts at the index page, since the table holds the same text. The assert below
  // rejects a match beyond that page, and also a failed search, because npos is the largest
  // size_t.
  const size_t at = bytes.find("Money", static_cast<size_t>(indexPage - 1) * pageSize);
  ASSERT_LT(at, static_cast<size_t>(indexPage) * pageSize);
  // Replacing one letter keeps the length, so no offsets in the page move. "Monex" still sorts
  // after "Level" and before "ReviveNum".
  bytes[at + 4] = 'x';
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    std::string quick;
    // A sound file gives the single row "ok". Returning 0 lets sqlite3_exec go on to further rows,
    // each replacing the text of the last.
    sqlite3_exec(db, "PRAGMA quick_check", [](void* out, int, char** values, char**) {
      *static_cast<std::string*>(out) = values[0] ? values[0] : "";
      return 0;
    }, &quick, nullptr);
    sqlite3_close(db);
    ASSERT_EQ(quick, "ok") << "damage a quick check does not see";
  }

  LogCapture log;
  auto store = SqliteKeyValueStore::Open(file);
  EXPECT_EQ(store->openState(), SqliteKeyValueStore::OpenState::Recovered);
  EXPECT_TRUE(log.Contains("failed its integrity check", LogLevel::Error));
  EXPECT_EQ(ProfileMismatch(*store, 260), "") << "read from the table, not through the stale index";
  EXPECT_EQ(store->salvagedKeys(), 5);
  EXPECT_EQ(store->TakeNotice(), StoreNotice::Recovered);
  EXPECT_TRUE(AnythingMovedAside());
  // The page must still hold "Monex", which shows that the recovery did not repair the old file
  // before setting it aside.
  EXPECT_EQ(Page(dir / "store.db.corrupt-1", indexPage, pageSize), bytes.substr((indexPage - 1) * pageSize, pageSize))
      << "the damaged file is kept as found";
}

}  // namespace
}  // namespace curb
