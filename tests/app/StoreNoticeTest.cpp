// The store in a real play: what it has to tell the player reaches the level
// scene's popups, once, in the player's language; another process holding the
// file neither stalls the play nor costs it a write.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/curbside/BotPlay.h"
#include "app/curbside/Options.h"
#include "app/curbside/Session.h"
#include "platform/log/Log.h"
#include "economy/PlayerPrefsManager.h"
#include "platform/scene/World.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "presentation/PopupTextManager.h"
#include "tests/app/TempDir.h"
#include "tests/platform/StoreLockHolder.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

TEST(StoreNotices, ADamagedProfileIsReportedInAPopupOnce) {
  LogCapture quiet;
  apptest::TempDir data("store-notice");
  std::ofstream(data.path / "store.db", std::ios::binary) << "SQLite format 3" << std::string(200, '\x7f');
  Options options;
  options.headless = true;
  options.data = data.path.string();
  options.lang = "zh";
  Session session(options, CURBSIDE_RESOURCES);
  // The title scene has no popups: the notice waits for the level scene.
  session.Tick();
  ASSERT_TRUE(session.LoadScene("Game"));
  for (int frame = 0; frame < 5; ++frame) session.Tick();
  ASSERT_TRUE(PopupTextManager::instance);
  const auto& shown = PopupTextManager::instance->shownMessages();
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "存档文件已损坏，已尽量恢复你的进度"), 1);
  EXPECT_TRUE(fs::exists(data.path / "store.db.corrupt-1"));
}

TEST(StoreInPlay, AnotherProcessHoldingTheFileNeitherStallsThePlayNorLosesAWrite) {
  LogCapture log;
  apptest::TempDir data("store-locked");
  const fs::path file = DefaultStorePath(data.path);
  {
    // A fresh profile: the first win pays double coins.
    auto store = SqliteKeyValueStore::Open(file);
    store->SetString("lang", "zh");
  }
  LockHolder other(file);
  ASSERT_TRUE(other.held());
  Options options;
  options.headless = true;
  options.bot = true;
  options.botProps = true;  // spends coins
  options.seed = 3;
  options.levels = 2;
  options.data = data.path.string();
  Session session(options, CURBSIDE_RESOURCES);
  const PlaySummary summary = PlayWithBot(session, options, {});
  ASSERT_EQ(summary.levels, 2);
  KeyValueStore& store = *session.world().store();
  EXPECT_GT(store.pendingWrites(), 0u) << "the profile's writes waited for the lock";
  EXPECT_EQ(log.Count("is locked by another process"), 1);
  ASSERT_TRUE(PlayerPrefsManager::instance);
  const int money = PlayerPrefsManager::instance->money();
  ASSERT_NE(money, PlayerPrefsManager::kDefaultMoney) << "the play earned or spent coins, so a lost write would show";

  other.Release();
  session.Tick();
  EXPECT_EQ(store.pendingWrites(), 0u);
  EXPECT_EQ(SqliteKeyValueStore::Open(file)->GetInt("Money"), money) << "read by another connection";
}

}  // namespace
}  // namespace curb
