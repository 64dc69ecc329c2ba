// What the store has to tell the player reaches the level scene's popups,
// once, in the player's language.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/curbside/Options.h"
#include "app/curbside/Session.h"
#include "platform/log/Log.h"
#include "presentation/PopupTextManager.h"
#include "tests/app/TempDir.h"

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

}  // namespace
}  // namespace curb
