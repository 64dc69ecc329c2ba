// A resources folder without the level scene: the program says so and stops,
// in the window build and headless, instead of a title whose start does nothing.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/app/TempDir.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

// The shipped resources, linked file by file, less Scenes/Game.json.
void LinkResourcesWithoutTheLevelScene(const fs::path& to) {
  // Entries are linked, not copied, so the shipped resources stay untouched. `to` must already
  // exist, because the links are made straight inside it.
  const fs::path from = CURBSIDE_RESOURCES;
  for (const auto& entry : fs::directory_iterator(from))
    if (entry.path().filename() != "Scenes") fs::create_directory_symlink(entry.path(), to / entry.path().filename());
  // Scenes is a real directory: a link to the whole folder would bring Game.json back with it.
  fs::create_directories(to / "Scenes");
  for (const auto& entry : fs::directory_iterator(from / "Scenes")) {
    if (entry.path().filename() == "Game.json") continue;
    if (entry.is_directory())
      fs::create_directory_symlink(entry.path(), to / "Scenes" / entry.path().filename());
    else
      fs::create_symlink(entry.path(), to / "Scenes" / entry.path().filename());
  }
}

std::string RunGame(const std::string& arguments, int& exitCode) {
  // The offscreen driver lets the run without --headless start on a machine with no display.
  // Standard error joins standard output, so a message on either stream ends up in the returned
  // text.
  const std::string command = "SDL_VIDEODRIVER=offscreen " + std::string(CURBSIDE_BINARY) + " " + arguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string out;
  std::array<char, 4096> buffer{};
  size_t read = 0;
  while (pipe && (read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) out.append(buffer.data(), read);
  // pclose waits for the program to end and returns its wait status, so the output has to be read
  // first.
  const int status = pipe ? ::pclose(pipe) : -1;
  // A program killed by a signal gives -1, so a crash can't pass for the expected exit code 1. A
  // pipe that never opened gives -1 too.
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

TEST(MissingLevelScene, IsAnErrorThePlayerSeesAndTheProgramStops) {
  apptest::TempDir dir("no-level-scene");
  fs::create_directories(dir.path / "resources");
  LinkResourcesWithoutTheLevelScene(dir.path / "resources");
  const std::string common = " --resources " + (dir.path / "resources").string() + " --data " + (dir.path / "data").string();
  for (const std::string& mode : {std::string("--headless --frames 120"), std::string("--headless --bot --levels 1"),
                                  std::string("--frames 30")}) {
    SCOPED_TRACE(mode);
    int exitCode = 0;
    const std::string out = RunGame(mode + common, exitCode);
    EXPECT_EQ(exitCode, 1);
    // The same output must hold both the Chinese and the English wording.
    EXPECT_NE(out.find("找不到关卡场景 Scenes/Game"), std::string::npos) << out;
    EXPECT_NE(out.find("the level scene Scenes/Game is missing"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace curb
