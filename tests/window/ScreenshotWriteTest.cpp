// A screenshot that cannot be written whole says so and fails, and one aimed
// at the profile store is refused: the window build, offscreen.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/app/RunShell.h"
#include "tests/app/TempDir.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

using apptest::Ran;

Ran Screenshot(const fs::path& folder, const std::string& target) {
  const fs::path err = folder / "stderr.txt";
  const std::string command = "env SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" + std::string(CURBSIDE_BINARY) +
                              "' --screenshot '" + target + "' --frames 3 --data '" + (folder / "data").string() +
                              "' 2>'" + err.string() + "'";
  return apptest::RunShell(command, err);
}

TEST(ScreenshotWrite, AFullDiskOrTheStoreIsNoPlaceForAScreenshot) {
  apptest::TempDir folder("shot");
  const fs::path store = folder.path / "data" / "store.db";
  const struct {
    std::string target, reason;
  } cases[] = {
      {"/dev/full", "No space left on device"},
      // The game opens its store before the first frame, so the file is there.
      {store.string(), "it is the profile store's file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const Ran ran = Screenshot(folder.path, c.target);
    if (ran.exitCode == 1 && ran.err.find("could not open") != std::string::npos)
      GTEST_SKIP() << "no OpenGL 3.3 offscreen here: " << ran.err;
    EXPECT_EQ(ran.exitCode, 1) << ran.err;
    EXPECT_NE(ran.err.find(c.reason), std::string::npos) << ran.err;
    EXPECT_EQ(ran.out.find("\"screenshot\""), std::string::npos) << ran.out;
  }
  std::ifstream in(store, std::ios::binary);
  char head[16] = {};
  in.read(head, sizeof head);
  EXPECT_EQ(std::string(head, 15), "SQLite format 3") << "the store is as it was";
}

}  // namespace
}  // namespace curb
