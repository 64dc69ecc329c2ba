/*
 * Tests a SQLite key-value store, a resource folder and a writable data folder against real files.
 * Tests that write get a temporary folder of their own. The damage tests spoil a store file and
 * open it again, expecting the old file under a numbered name, the readable keys in a fresh store
 * and a logged reason. The tests with several processes fork children that wait on a pipe, open
 * one path together and answer through exit codes, which the parent turns into test failures.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/log/Log.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/ResourceStore.h"
#include "platform/storage/SqliteKeyValueStore.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

const fs::path kFixtures = fs::path(CURBSIDE_TEST_FIXTURES) / "storage";

// A file that cannot be opened reads as an empty string, so a check for existence has to come
// separately where the difference matters.
std::string FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces any earlier content. The temporary stream is closed when the statement ends, so the
// bytes can be read back at once.
void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// A fresh folder per test, removed afterwards; tests run in parallel processes.
class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name) {
      // Names of parameterised tests contain slashes, which would otherwise turn one folder name
      // into nested folders.
      if (c == '/') c = '-';
    }
    dir = fs::temp_directory_path() / ("curbside-" + name + "-" + std::to_string(::getpid()));
    // Process ids are reused, so a folder left by a run that was cut short could carry the same
    // name.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir;
};

// ---------------------------------------------------------------- key-value store

using KeyValueStoreTest = StorageTest;

TEST_F(KeyValueStoreTest, RoundTripsIntsStringsAndDeletes) {
  auto store = SqliteKeyValueStore::Open(dir / "store.db");
  ASSERT_FALSE(store->inMemory());

  EXPECT_EQ(store->GetInt("Money", 100), 100);
  EXPECT_EQ(store->GetString("lang", "zh"), "zh");
  // Asking with a default must not store that default.
  EXPECT_FALSE(store->HasKey("Money"));

  store->SetInt("Money", 250);
  // The ends of the int range check that values are neither clipped nor wrapped on their way
  // through the database.
  store->SetInt("Low", INT_MIN);
  store->SetInt("High", INT_MAX);
  store->SetString("lang", "en");
  store->SetString("city", "北京");
  store->SetString("empty", "");
  store->SetInt("Money", 90);  // upsert replaces

  EXPECT_EQ(store->GetInt("Money"), 90);
  EXPECT_EQ(store->GetInt("Low"), INT_MIN);
  EXPECT_EQ(store->GetInt("High"), INT_MAX);
  EXPECT_EQ(store->GetString("lang"), "en");
  EXPECT_EQ(store->GetString("city"), "北京");
  EXPECT_TRUE(store->HasKey("empty"));
  // A stored empty string is a value, so the fallback must not replace it.
  EXPECT_EQ(store->GetString("empty", "fallback"), "");

  store->DeleteKey("Money");
  EXPECT_FALSE(store->HasKey("Money"));
  EXPECT_EQ(store->GetInt("Money", 100), 100);
  EXPECT_TRUE(store->HasKey("lang"));

  store->DeleteAll();
  for (const char* key : {"Low", "High", "lang", "city", "empty"}) EXPECT_FALSE(store->HasKey(key)) << key;
}

TEST_F(KeyValueStoreTest, ReadingTheOtherKindGivesTheDefault) {
  auto store = SqliteKeyValueStore::Open(dir / "store.db");
  store->SetString("lang", "zh");
  store->SetInt("Level", 4);

  // A value of the other kind is not converted, and the key still counts as present.
  EXPECT_EQ(store->GetInt("lang", 7), 7);
  EXPECT_EQ(store->GetString("Level", "none"), "none");
  EXPECT_TRUE(store->HasKey("lang"));

  // Setting the other kind replaces the value and its kind.
  store->SetInt("lang", 1);
  EXPECT_EQ(store->GetInt("lang"), 1);
  EXPECT_EQ(store->GetString("lang", "none"), "none");
}

TEST_F(KeyValueStoreTest, ValuesSurviveCloseAndReopen) {
  const fs::path file = dir / "nested" / "folders" / "store.db";
  {
    // Several folders of this path do not exist yet, so Open has to make them. The block closes
    // this store before the file is opened a second time.
    auto store = SqliteKeyValueStore::Open(file);
    store->SetInt("Money", 320);
    store->SetString("lang", "en");
    store->SetInt("Gone", 1);
    store->DeleteKey("Gone");
    store->Save();
  }
  auto reopened = SqliteKeyValueStore::Open(file);
  EXPECT_FALSE(reopened->inMemory());
  EXPECT_EQ(reopened->GetInt("Money"), 320);
  EXPECT_EQ(reopened->GetString("lang"), "en");
  EXPECT_FALSE(reopened->HasKey("Gone"));
}

TEST_F(KeyValueStoreTest, EverySetIsOnDiskWhenAProcessEndsWithoutClosing) {
  const fs::path file = dir / "store.db";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Opened in the child, after the fork, because a SQLite connection must not be carried across
    // one.
    auto store = SqliteKeyValueStore::Open(file);
    for (int i = 0; i < 20; ++i) store->SetInt("Money", 100 + i);
    store->SetString("lang", "en");
    _exit(store->inMemory() ? 2 : 0);  // no destructor, no close, no checkpoint
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code means something only if the child ended by itself, so a crash has to be ruled
  // out first.
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  auto store = SqliteKeyValueStore::Open(file);
  // The last of the 20 writes is 100 + 19 = 119. An earlier number would mean that a finished
  // SetInt had not reached the disk.
  EXPECT_EQ(store->GetInt("Money"), 119);
  EXPECT_EQ(store->GetString("lang"), "en");
}

// Each case leaves something at the store's path that is not a usable store.
struct BrokenStoreCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  std::function<void(const fs::path&)> make;
  const char* reason;  // part of the log line
  int salvaged = 0;     // keys still readable in the damaged file, copied to the fresh one
};

// A store of ours with enough keys to span many pages, then `bytes` written over it at `offset`.
std::function<void(const fs::path&)> Damaged(std::streamoff offset, const std::string& bytes) {
  // Captures by value, as the returned function is called after the arguments of Damaged have
  // gone.
  return [=](const fs::path& file) {
    {
      // The inner block closes the store before the raw bytes are written, so an open connection
      // cannot write over the damage afterwards.
      auto store = SqliteKeyValueStore::Open(file);
      // 400 values of 200 bytes are 80,000 bytes, close to 20 pages of 4096 for the values alone.
      // The overwritten offsets thus fall within the file.
      for (int i = 0; i < 400; ++i) store->SetString("key" + std::to_string(i), std::string(200, 'v'));
    }
    // Opening for both input and output keeps the existing content; output alone would cut the
    // file to nothing.
    std::fstream io(file, std::ios::in | std::ios::out | std::ios::binary);
    io.seekp(offset);
    io.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
}

class BrokenStoreTest : public StorageTest, public ::testing::WithParamInterface<BrokenStoreCase> {};

TEST_P(BrokenStoreTest, IsMovedAsideWithWhatCanStillBeReadInAFreshStore) {
  const fs::path file = dir / "store.db";
  GetParam().make(file);
  const bool wasFile = fs::is_regular_file(file);
  // Taken before Open, which moves the file away. For the folder case there are no bytes to
  // compare.
  const std::string original = wasFile ? FileBytes(file) : "";

  LogCapture log;
  auto store = SqliteKeyValueStore::Open(file);

  const fs::path aside = dir / "store.db.corrupt-1";
  EXPECT_TRUE(log.Contains(GetParam().reason, LogLevel::Error));
  EXPECT_TRUE(log.Contains(aside.string(), LogLevel::Error)) << "the log says where the file went";
  ASSERT_TRUE(fs::exists(aside));
  if (wasFile) {
    EXPECT_EQ(FileBytes(aside), original) << "nothing stored is lost";
  }

  EXPECT_FALSE(store->inMemory());
  EXPECT_EQ(store->salvagedKeys(), GetParam().salvaged);
  int kept = 0;
  for (int i = 0; i < 400; ++i) {
    // No stored value equals this word, so getting it back means that the key was not saved.
    const std::string value = store->GetString("key" + std::to_string(i), "gone");
    if (value == "gone") continue;
    EXPECT_EQ(value, std::string(200, 'v')) << "a salvaged value is whole";
    ++kept;
  }
  // The store's own count must agree with what can be read back through it.
  EXPECT_EQ(kept, GetParam().salvaged);
  EXPECT_EQ(store->GetInt("Money", 100), 100);
  store->SetInt("Money", 5);
  // Closes the store, so that the next line reads what is in the file and not what one open
  // connection remembers.
  store.reset();
  EXPECT_EQ(SqliteKeyValueStore::Open(file)->GetInt("Money"), 5) << "the fresh store is a real file";
}

// Offsets count in pages of 4096 bytes: 4096 * 2 is the start of the third page, and 4096 * 3 with
// four pages of bytes covers the fourth to the seventh. Losing those four leaves 328 of 400 keys,
// so 72 are gone, 18 to a page. Cases that give no number expect nothing to be salvaged.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenStoreTest,
    ::testing::Values(
        BrokenStoreCase{"NotADatabase",
                        [](const fs::path& file) { fs::copy_file(kFixtures / "not-a-database.db", file); },
                        "is not a database"},
        BrokenStoreCase{"AnotherSchema",
                        [](const fs::path& file) { fs::copy_file(kFixtures / "wrong-schema.db", file); },
                        "holds a different schema"},
        // Page 1, the schema, stays readable in both: only the integrity check finds these.
        // The key index's root: every value is still in the table.
        BrokenStoreCase{"ZeroedPage", Damaged(4096 * 2, std::string(4096, '\0')), "failed its integrity check", 400},
        // Four table pages: the values on the others are saved.
        BrokenStoreCase{"ScribbledPages", Damaged(4096 * 3, std::string(4096 * 4, '\xA5')),
                        "failed its integrity check", 328},
        BrokenStoreCase{"FolderInItsPlace", [](const fs::path& file) { fs::create_directories(file / "x"); },
                        "is not a regular file"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(KeyValueStoreTest, AStoreTruncatedToNothingIsLoggedAsSuch) {
  WriteBytes(dir / "store.db", "");
  LogCapture log;
  auto store = SqliteKeyValueStore::Open(dir / "store.db");
  EXPECT_TRUE(log.Contains("is empty (0 bytes)", LogLevel::Error));
  EXPECT_FALSE(store->inMemory());
  // The fresh store is closed and the log emptied, so the check below sees only what the second
  // opening writes.
  store.reset();
  log.Clear();
  SqliteKeyValueStore::Open(dir / "store.db");
  EXPECT_FALSE(log.Contains("is empty")) << "a fresh store made in its place is not empty";
}

TEST_F(KeyValueStoreTest, EarlierMovedAsideFilesAreKept) {
  const fs::path file = dir / "store.db";
  WriteBytes(file, "first broken file");
  SqliteKeyValueStore::Open(file);
  // The first opening left a working store under this name. It is taken away so that a second
  // broken file can stand in its place.
  fs::remove(file);
  WriteBytes(file, "second broken file");
  SqliteKeyValueStore::Open(file);

  EXPECT_EQ(FileBytes(dir / "store.db.corrupt-1"), "first broken file");
  // The second file gets the next free number and does not replace the first.
  EXPECT_EQ(FileBytes(dir / "store.db.corrupt-2"), "second broken file");
}

TEST_F(KeyValueStoreTest, OnlyTheNewestDamagedCopiesAreKept) {
  const fs::path file = dir / "store.db";
  // It looks like a moved-aside copy but has no number, so it must neither be deleted nor take up
  // a place in the limit.
  WriteBytes(dir / "store.db.corrupt-x", "not one of ours");
  const int broken = kKeptDamagedCopies + 3;
  for (int n = 1; n <= broken; ++n) {
    WriteBytes(file, "broken file " + std::to_string(n));
    // Takes up the error lines that each broken file is bound to cause.
    LogCapture quiet;
    SqliteKeyValueStore::Open(file);
    fs::remove(file);
  }
  std::vector<std::string> kept;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().filename().string().find(".corrupt-") != std::string::npos)
      kept.push_back(entry.path().filename().string());
  // A folder is listed in no fixed order, and sorting as text puts 10 before 9. Both lists are
  // sorted the same way so that they can be compared.
  std::sort(kept.begin(), kept.end());
  std::vector<std::string> newest;
  // With three more broken files than the limit, the first to survive is always number 4: a limit
  // of 5, say, gives 8 files and keeps 4 to 8. Their contents are compared too, so renumbering
  // would be noticed.
  for (int n = broken - kKeptDamagedCopies + 1; n <= broken; ++n) {
    newest.push_back("store.db.corrupt-" + std::to_string(n));
    EXPECT_EQ(FileBytes(dir / newest.back()), "broken file " + std::to_string(n));
  }
  newest.push_back("store.db.corrupt-x");
  std::sort(newest.begin(), newest.end());
  EXPECT_EQ(kept, newest);
}

TEST_F(KeyValueStoreTest, TwoFirstStartsOnOneFreshFolderShareOneStoreAndCallNothingLost) {
  // A clash between two starts depends on timing and may not show in one try, so it is tried on a
  // new folder each round.
  constexpr int kRounds = 40;
  int falseAlarms = 0, failures = 0;
  for (int round = 0; round < kRounds; ++round) {
    const fs::path file = dir / ("round-" + std::to_string(round)) / "store.db";
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    // Buffered output is copied by a fork, so it is written out first to keep a child from
    // printing it again.
    std::fflush(stdout);
    std::fflush(stderr);
    pid_t children[2];
    for (pid_t& child : children) {
      child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        // A child that kept its own writing end open would never see the end of the pipe, and
        // would wait forever if the parent went away.
        close(go[1]);
        char byte = 0;
        // Blocks until the parent writes, so the processes are already running when they are let
        // go and open the store at nearly the same time.
        if (read(go[0], &byte, 1) != 1) _exit(5);
        LogCapture log;
        auto store = SqliteKeyValueStore::Open(file);
        // Both children of a round write the same number, so reading it back is right whichever of
        // them wrote last.
        store->SetInt("Money", 100 + round);
        const bool kept = !store->inMemory() && store->GetInt("Money") == 100 + round;
        // 3 is a false report of an empty store and comes before the rest, 4 is a store in memory
        // or a wrong value, and 0 is success. Leaving by _exit keeps the child from running the
        // remaining tests.
        _exit(log.Contains("is empty") ? 3 : kept ? 0 : 4);
      }
    }
    close(go[0]);
    // One byte for each child, as each reads exactly one.
    ASSERT_EQ(write(go[1], "gg", 2), 2);
    close(go[1]);
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      falseAlarms += WEXITSTATUS(status) == 3;
      failures += WEXITSTATUS(status) == 4;
    }
  }
  EXPECT_EQ(falseAlarms, 0) << "a store another start is making is not a profile lost";
  EXPECT_EQ(failures, 0) << "both starts use the one store";
}

TEST_F(KeyValueStoreTest, ThreeStartsOnOneDamagedStoreRecoverItOnceAndLoseNoWrite) {
  const fs::path damaged = dir / "damaged.db";
  Damaged(4096 * 2, std::string(4096, '\0'))(damaged);  // all 400 values still readable
  constexpr int kStarts = 3;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const fs::path folder = dir / ("round-" + std::to_string(round)), file = folder / "store.db";
    fs::create_directories(folder);
    // Each round starts from a copy of the same damaged file, so the 400 keys are written only
    // once.
    fs::copy_file(damaged, file);
    int go[2];
    ASSERT_EQ(pipe(go), 0);
    std::fflush(stdout);
    std::fflush(stderr);
    std::vector<pid_t> children;
    for (int start = 0; start < kStarts; ++start) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        close(go[1]);
        char byte = 0;
        if (read(go[0], &byte, 1) != 1) _exit(5);
        LogCapture quiet;
        auto store = SqliteKeyValueStore::Open(file);
        int kept = 0;
        // Each comparison adds 1 or 0, so 400 means that this start saw every salvaged key.
        for (int i = 0; i < 400; ++i) kept += store->GetString("key" + std::to_string(i), "gone") != "gone";
        // Each start has a key of its own, so a lost write can be traced to the process that made
        // it.
        store->SetInt("start" + std::to_string(start), 1);
        const int code = store->inMemory() ? 3 : kept == 400 ? 0 : 4;
        store.reset();  // closing saves a write another start's lock kept waiting
        if (code != 0) {  // the parent shows why
          // A failure recorded in the child would not reach the parent's test result, so the log
          // goes into a file which the parent looks for afterwards.
          std::ofstream why(folder / ("why-" + std::to_string(start)));
          for (const LogLine& line : quiet.lines()) why << line.text << "\n";
        }
        _exit(code);
      }
      children.push_back(child);
    }
    close(go[0]);
    // One byte releases each start. The text must be at least kStarts characters long, so the two
    // have to change together.
    ASSERT_EQ(write(go[1], "ggg", kStarts), kStarts);
    close(go[1]);
    for (pid_t child : children) {
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
    for (int start = 0; start < kStarts; ++start) {
      const fs::path why = folder / ("why-" + std::to_string(start));
      if (fs::exists(why)) ADD_FAILURE() << "start " << start << " logged:\n" << FileBytes(why);
    }
    LogCapture quiet;
    // Opened after all the children have ended, so it shows what was left on disk once they were
    // finished.
    auto store = SqliteKeyValueStore::Open(file);
    for (int start = 0; start < kStarts; ++start)
      EXPECT_EQ(store->GetInt("start" + std::to_string(start)), 1) << "the write of start " << start;
    EXPECT_EQ(store->GetString("key399", "gone"), std::string(200, 'v'));
    EXPECT_TRUE(fs::exists(folder / "store.db.corrupt-1"));
    // A second moved-aside file would mean that another start had treated the recovered store as
    // damaged, too.
    EXPECT_FALSE(fs::exists(folder / "store.db.corrupt-2")) << "recovered once";
  }
}

// A start that looks while another recovers must meet a file: with none it
// makes a fresh store, which the recovery's last rename then throws away.
TEST_F(KeyValueStoreTest, TheStoreNameNeverStandsEmptyDuringARecovery) {
  const fs::path file = dir / "store.db";
  Damaged(4096 * 2, std::string(4096, '\0'))(file);
  StoreOpenOptions options;
  std::vector<std::string> missingAt;
  int steps = 0;
  options.onRecoveryStep = [&](std::string_view step) {
    ++steps;
    // The step's name is copied into a string, since the view need not stay valid after the
    // callback.
    if (!fs::exists(file)) missingAt.emplace_back(step);
  };
  LogCapture quiet;
  auto store = SqliteKeyValueStore::Open(file, options);
  // Without a minimum, a callback that was never called would leave the list empty and let the
  // test pass with nothing checked.
  EXPECT_GE(steps, 4);
  // The message is built only when the check fails, so front() is not reached with an empty list.
  EXPECT_TRUE(missingAt.empty()) << "no store file at step " << missingAt.front();
  EXPECT_EQ(store->GetString("key399", "gone"), std::string(200, 'v'));
  EXPECT_TRUE(fs::exists(dir / "store.db.corrupt-1"));
  EXPECT_FALSE(fs::exists(dir / "store.db.corrupt-2"));
}

TEST_F(KeyValueStoreTest, FallsBackToMemoryWhenNoFileCanBeMade) {
  // A plain file in the place of a folder blocks the path whatever rights the test runs with, so
  // neither the folder nor the store can be made.
  WriteBytes(dir / "blocker", "a file where the folder should be");
  LogCapture log;
  auto store = SqliteKeyValueStore::Open(dir / "blocker" / "store.db");

  EXPECT_TRUE(store->inMemory());
  EXPECT_TRUE(log.Contains("in memory", LogLevel::Error));
  EXPECT_EQ(FileBytes(dir / "blocker"), "a file where the folder should be");
  EXPECT_EQ(store->GetInt("Money", 100), 100);
  store->SetInt("Money", 7);
  // The fallback store still keeps values while it is open, so callers need no special handling
  // for it.
  EXPECT_EQ(store->GetInt("Money", 100), 7);
}

TEST(DefaultStorePathTest, FollowsOverrideThenXdgThenHome) {
  struct Case {
    std::optional<fs::path> dataDir;
    const char* xdg;  // nullptr: unset
    const char* home;
    fs::path expected;
  };
  // The explicit folder wins and gets no curbside subfolder. An XDG value that is empty or
  // relative is passed over just like one that is unset, and the path under HOME is used.
  const Case cases[] = {
      {fs::path("/games/data"), "/xdg", "/home/p", "/games/data/store.db"},
      {std::nullopt, "/xdg", "/home/p", "/xdg/curbside/store.db"},
      {std::nullopt, "", "/home/p", "/home/p/.local/share/curbside/store.db"},
      {std::nullopt, "relative/xdg", "/home/p", "/home/p/.local/share/curbside/store.db"},
      {std::nullopt, nullptr, "/home/p", "/home/p/.local/share/curbside/store.db"},
  };
  const char* savedXdg = std::getenv("XDG_DATA_HOME");
  const char* savedHome = std::getenv("HOME");
  // Copied into strings, because the pointers from getenv may stop being valid once setenv changes
  // the environment.
  const std::optional<std::string> xdgBefore = savedXdg ? std::optional<std::string>(savedXdg) : std::nullopt;
  const std::optional<std::string> homeBefore = savedHome ? std::optional<std::string>(savedHome) : std::nullopt;
  for (const Case& c : cases) {
    if (c.xdg) setenv("XDG_DATA_HOME", c.xdg, 1);
    else unsetenv("XDG_DATA_HOME");
    setenv("HOME", c.home, 1);
    EXPECT_EQ(DefaultStorePath(c.dataDir), c.expected);
  }
  // Put back as found, including unset, as later tests in the same process see the same
  // environment.
  if (xdgBefore) setenv("XDG_DATA_HOME", xdgBefore->c_str(), 1);
  else unsetenv("XDG_DATA_HOME");
  if (homeBefore) setenv("HOME", homeBefore->c_str(), 1);
  else unsetenv("HOME");
}

// ---------------------------------------------------------------- resource store

class ResourceStoreTest : public ::testing::Test {
 protected:
  ResourceStore resources{kFixtures / "resources"};
};

TEST_F(ResourceStoreTest, LoadsTextByPathWithoutExtension) {
  const std::optional<std::string> lang = resources.LoadText("My/lang");
  ASSERT_TRUE(lang);
  EXPECT_EQ(*lang, "start=开始\nstart_en=Start\n") << "byte order mark dropped";
  EXPECT_EQ(resources.LoadText("Data/VehicleData/Simple_Common/VehicleData_3"), "{\"vehicles\": [{\"carType\": 0}]}\n");
  EXPECT_TRUE(resources.Exists("My/lang"));
}

TEST_F(ResourceStoreTest, PicksOneFileWhenSeveralShareAName) {
  // Each file holds its own name, so the text that comes back tells which one was picked.
  const std::pair<const char*, const char*> cases[] = {
      {"Pick/a", "a.json"}, {"Pick/b", "b.txt"}, {"Pick/c", "c.bytes"},
      {"Pick/d", "d.csv"},  // no preferred extension: first by file name
      {"Pick/e", "e"},      // no extension at all
  };
  for (const auto& [path, file] : cases) EXPECT_EQ(resources.LoadText(path), std::string(file) + "\n") << path;
}

TEST_F(ResourceStoreTest, LoadsAllTextsOfAFolderSortedByName) {
  const auto texts = resources.LoadAllTexts("Data/VehicleData/Simple_Common");
  ASSERT_EQ(texts.size(), 3u) << "subfolders and hidden files are skipped, shared names appear once";
  // The names are sorted as text, so 10 comes before 2.
  EXPECT_EQ(texts[0].first, "VehicleData_10");
  EXPECT_EQ(texts[1].first, "VehicleData_2");
  EXPECT_EQ(texts[2].first, "VehicleData_3");
  EXPECT_EQ(texts[2].second, *resources.LoadText("Data/VehicleData/Simple_Common/VehicleData_3"));
}

// Stores sharing a memo parse a text once; a new text under the key, a parse
// that logged or gave nothing, and a store without the memo parse again.
TEST_F(ResourceStoreTest, WhatIsParsedOfATextIsKeptWhileTheTextStaysTheSame) {
  auto memo = std::make_shared<ResourceMemo>();
  ResourceStore first(kFixtures / "resources"), second(kFixtures / "resources"), alone(kFixtures / "resources");
  first.ShareMemo(memo);
  second.ShareMemo(memo);
  int parses = 0;
  auto parse = [&](std::string_view text) {
    // Returns a parser that counts its calls. The view it captures refers to string literals from
    // the step table, so it stays valid for as long as the parser is used.
    return [&parses, text] {
      ++parses;
      if (text == "warns") Log::Warning("a warning while parsing");
      return text == "nothing" ? nullptr : std::make_shared<const std::string>("parsed " + std::string(text));
    };
  };
  struct Step {
    ResourceStore* store;
    const char* text;
    int parsesAfter;
  };
  // The count should stand still only when the same text comes again to a store sharing the memo.
  // The second step goes through the other store and leaves it at 1, while the store without the
  // memo goes from 3 to 4 on identical text.
  const Step steps[] = {
      {&first, "a", 1},       {&second, "a", 1},      // kept for every store of the memo
      {&second, "b", 2},      {&first, "b", 2},       // a new text under the key
      {&alone, "b", 3},       {&alone, "b", 4},       // no memo: parsed every time
      {&first, "warns", 5},   {&second, "warns", 6},  // logged: parsed, and logged, again
      {&first, "nothing", 7}, {&second, "nothing", 8},
  };
  LogCapture log;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.text);
    const std::shared_ptr<const std::string> value = step.store->Parsed<std::string>("key", step.text, parse(step.text));
    EXPECT_EQ(parses, step.parsesAfter);
    if (std::string_view(step.text) == "nothing") EXPECT_EQ(value, nullptr);
    else EXPECT_EQ(value ? *value : "", "parsed " + std::string(step.text));
  }
  // One warning from each store: if the result had been kept after a warning, the second store
  // would have stayed silent.
  EXPECT_EQ(log.Count("a warning while parsing"), 2);
  bool parsedAsInt = false;
  // The string parsed from this key and text was kept earlier. Asked for as an int, it must be
  // parsed again and not handed back as the wrong type.
  const std::shared_ptr<const int> other = first.Parsed<int>("key", "b", [&] {
    parsedAsInt = true;
    return std::make_shared<const int>(7);
  });
  EXPECT_TRUE(parsedAsInt && other && *other == 7) << "what another type kept under the key is not cast";
}

TEST_F(ResourceStoreTest, MissingResourcesWarn) {
  LogCapture log;
  EXPECT_FALSE(resources.LoadText("My/missing"));
  EXPECT_FALSE(resources.LoadText("Nowhere/lang"));
  EXPECT_TRUE(resources.LoadAllTexts("Data/VehicleData/Hard_Common").empty());
  // One warning for each of the three failed loads; an unknown folder counts as not found just
  // like an unknown file.
  EXPECT_EQ(log.Count("not found"), 3);
  EXPECT_TRUE(log.Contains("My/missing", LogLevel::Warning));
  EXPECT_FALSE(resources.Exists("My/missing"));
}

TEST_F(ResourceStoreTest, RefusesPathsThatLeaveTheRoot) {
  ASSERT_TRUE(fs::exists(kFixtures / "outside.txt"));  // a real file the escapes would reach
  // The length passed with the embedded zero byte keeps the string from ending there. Several
  // entries would lead back inside the root once tidied up, such as ./My/lang, and are refused all
  // the same.
  const std::string bad[] = {
      "../outside",  "My/../../outside", "/etc/hostname", "My\\lang", std::string("My/la\0ng", 8),
      "",            "My//lang",         "My/lang/",      "./My/lang", "My/./lang",
      "Data/VehicleData/Simple_Common/..",
  };
  for (const std::string& path : bad) {
    LogCapture log;
    EXPECT_FALSE(resources.LoadText(path)) << PrintableName(path);
    EXPECT_TRUE(resources.LoadAllTexts(path).empty()) << PrintableName(path);
    EXPECT_FALSE(resources.Exists(path)) << PrintableName(path);
    // Loading one text, loading a folder and asking for existence each refuse the path with one
    // line of their own, and none adds a second message.
    EXPECT_EQ(log.Count("Refusing"), 3) << PrintableName(path);
    EXPECT_EQ(log.lines().size(), 3u) << PrintableName(path);
  }
}

// ---------------------------------------------------------------- data folder

using DataFolderTest = StorageTest;

TEST_F(DataFolderTest, WritesCreateTheFolderAndReplaceWholeFiles) {
  DataFolder data(dir / "data");
  ASSERT_TRUE(data.WriteText("SavedVehicleData", "VehicleData_Simple_Common_3.json", "{\"vehicles\": []}"));
  EXPECT_EQ(data.ReadText("SavedVehicleData", "VehicleData_Simple_Common_3.json"), "{\"vehicles\": []}");

  // The new text is shorter than the old one, so any tail left from the earlier file would show up
  // in the reading.
  ASSERT_TRUE(data.WriteText("SavedVehicleData", "VehicleData_Simple_Common_3.json", "short"));
  EXPECT_EQ(data.ReadText("SavedVehicleData", "VehicleData_Simple_Common_3.json"), "short");
  ASSERT_TRUE(data.WriteText("Deep/Er", "empty.txt", ""));
  // An empty file reads as an empty text, which is different from the missing result that a failed
  // read gives.
  EXPECT_EQ(data.ReadText("Deep/Er", "empty.txt"), "");

  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "data" / "SavedVehicleData")) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"VehicleData_Simple_Common_3.json"}) << "no temporary files left";
}

TEST_F(DataFolderTest, RefusesNamesThatLeaveTheRoot) {
  DataFolder data(dir / "data");
  // The folder may have several levels, but the file must be a single name, so sub/x.json is
  // refused as well. The lengths 10 and 11 carry the zero bytes into the strings.
  const std::pair<std::string, std::string> bad[] = {
      {"..", "x.json"},
      {"SavedVehicleData/../..", "x.json"},
      {"/tmp", "x.json"},
      {dir.string(), "x.json"},
      {"SavedVehicleData", "../x.json"},
      {"SavedVehicleData", "sub/x.json"},
      {"SavedVehicleData", "..\\x.json"},
      {"SavedVehicleData", ".."},
      {"SavedVehicleData", "."},
      {"SavedVehicleData", ""},
      {"", "x.json"},
      {"SavedVehicleData/", "x.json"},
      {"Saved//VehicleData", "x.json"},
      {std::string("Saved\0Data", 10), "x.json"},
      {"SavedVehicleData", std::string("x.json\0.txt", 11)},
      {"SavedVehicleData", "line\nbreak.json"},
  };
  for (const auto& [folder, file] : bad) {
    LogCapture log;
    EXPECT_FALSE(data.WriteText(folder, file, "text")) << PrintableName(folder) << " " << PrintableName(file);
    EXPECT_FALSE(data.ReadText(folder, file));
    // One refusal comes from the write and one from the read, so both check the names themselves.
    EXPECT_EQ(log.Count("Refusing"), 2) << PrintableName(folder) << " " << PrintableName(file);
  }
  // This is where a write to the folder .. would have landed. The data folder must be missing too,
  // so names are checked before any folder is made.
  EXPECT_FALSE(fs::exists(dir / "x.json"));
  EXPECT_FALSE(fs::exists(dir / "data")) << "nothing was created";
}

TEST(DataFolderNameTest, SafeNames) {
  // A leading dot, two dots inside a name and characters beyond ASCII are allowed; only the whole
  // names . and .. are special.
  for (const std::string_view name : {"VehicleData_Simple_Common_3.json", "a", "关卡.json", ".hidden", "a..b"}) {
    EXPECT_TRUE(DataFolder::IsSafeName(name)) << name;
  }
  for (const std::string_view name :
       {std::string_view(""), std::string_view("."), std::string_view(".."), std::string_view("a/b"),
        std::string_view("/a"), std::string_view("a\\b"), std::string_view("a\0b", 3), std::string_view("tab\t")}) {
    EXPECT_FALSE(DataFolder::IsSafeName(name)) << PrintableName(name);
  }
}

TEST_F(DataFolderTest, FailedWritesLogAndLeaveExistingFilesAlone) {
  DataFolder data(dir / "data");
  WriteBytes(dir / "data", "a file where the root folder should be");
  LogCapture log;
  EXPECT_FALSE(data.WriteText("SavedVehicleData", "x.json", "text"));
  EXPECT_TRUE(log.Contains("Could not create folder", LogLevel::Error));
  EXPECT_EQ(FileBytes(dir / "data"), "a file where the root folder should be");

  DataFolder other(dir / "other");
  // A file cannot be renamed over a folder, so this write gets as far as its last step and fails
  // there.
  fs::create_directories(dir / "other" / "Saved" / "taken.json" / "inside");
  EXPECT_FALSE(other.WriteText("Saved", "taken.json", "text")) << "a folder stands at the target";
  EXPECT_TRUE(log.Contains("rename into place", LogLevel::Error));
  EXPECT_TRUE(fs::is_directory(dir / "other" / "Saved" / "taken.json" / "inside"));
  // Only the folder that was already there remains, so the failed write has cleared away its own
  // temporary file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "other" / "Saved"), fs::directory_iterator()), 1);

  EXPECT_FALSE(other.ReadText("Saved", "missing.json"));
  EXPECT_TRUE(log.Contains("missing.json", LogLevel::Warning));
}

}  // namespace
}  // namespace curb
