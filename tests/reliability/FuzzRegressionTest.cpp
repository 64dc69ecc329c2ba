// Every input the fuzzers found (and the hand-made ones that showed a fault)
// is kept under tests/fixtures/fuzz/<target>/ and goes through the same
// reader here: the harness aborts on a broken promise, the sanitizers on
// memory faults.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "fuzz/Harness.h"
#include "platform/log/Log.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

const fs::path kCases = fs::path(CURBSIDE_TEST_FIXTURES) / "fuzz";

std::string Bytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Reader {
  const char* target;
  void (*feed)(std::string_view);
};

const Reader kReaders[] = {
    {"fuzz_level_files", fuzz::LevelFiles},       {"fuzz_spawn_config", fuzz::SpawnConfig},
    {"fuzz_language_table", fuzz::LanguageTable}, {"fuzz_reward_cards", fuzz::RewardCards},
    {"fuzz_scene_files", fuzz::SceneFiles},       {"fuzz_host_messages", fuzz::HostMessages},
    {"fuzz_store_values", fuzz::StoreValues},     {"fuzz_store_file", fuzz::StoreFile},
};

// A target without a saved case would pass here having read nothing: every
// target keeps at least one, and every fuzz target has its reader listed.
TEST(FuzzRegression, EverySavedCaseGoesThroughItsReaderSafely) {
  for (const Reader& reader : kReaders) {
    SCOPED_TRACE(reader.target);
    const fs::path folder = kCases / reader.target;
    int cases = 0;
    if (fs::is_directory(folder)) {
      for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().string());
        LogCapture quiet;
        reader.feed(Bytes(entry.path()));
        ++cases;
      }
    }
    EXPECT_GT(cases, 0) << "no saved case under " << folder.string();
  }
  std::set<std::string> listed;
  for (const Reader& reader : kReaders) listed.insert(reader.target);
  const fs::path targets = kCases.parent_path().parent_path().parent_path() / "fuzz";
  int sources = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(targets)) {
    const std::string name = entry.path().stem().string();
    if (entry.path().extension() != ".cpp" || !name.starts_with("fuzz_")) continue;
    ++sources;
    EXPECT_TRUE(listed.count(name)) << name << " has no reader in this test";
  }
  EXPECT_EQ(sources, static_cast<int>(listed.size()));
}

// A store file with our table plus someone else's trigger or view passed the
// schema check; the trigger then dropped every write, coins included.
TEST(FuzzRegression, AStoreWithForeignSchemaObjectsIsMovedAsideAndKeepsNewWrites) {
  for (const char* name : {"store-with-trigger.db", "store-with-view.db"}) {
    SCOPED_TRACE(name);
    const fs::path dir = fs::temp_directory_path() / ("curbside-foreign-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy_file(kCases / "fuzz_store_file" / name, dir / "store.db");
    LogCapture log;
    auto store = SqliteKeyValueStore::Open(dir / "store.db");
    EXPECT_TRUE(log.Contains("holds a different schema", LogLevel::Error));
    EXPECT_TRUE(fs::exists(dir / "store.db.corrupt-1")) << "the player's file is kept for inspection";
    store->SetInt("Money", 250);
    EXPECT_EQ(store->GetInt("Money", 0), 250);
    store.reset();
    EXPECT_EQ(SqliteKeyValueStore::Open(dir / "store.db")->GetInt("Money", 0), 250);
    fs::remove_all(dir);
  }
}

TEST(FuzzRegression, ALanguageTableWithWindowsLineEndsReadsLikeOneWithout) {
  ScopedLocalization scope(LocalizationSetup{});
  LocalizationManager& table = LocalizationManager::GetInstance();
  LogCapture log;
  EXPECT_EQ(table.Load("# comment\r\nA=甲=Alpha\r\n\r\nB=乙={0} left\r\n", "crlf table"), 2);
  table.setLang("en");
  EXPECT_EQ(table.GetValue("A"), "Alpha");
  EXPECT_EQ(table.GetValue("B"), "{0} left");
  EXPECT_EQ(log.Count("格式错误"), 0) << "a blank \\r\\n line is a blank line";
}

}  // namespace
}  // namespace curb
