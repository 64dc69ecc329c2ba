// Paths built from data never leave their folder: names with "..", "/",
// absolute paths and NUL bytes are refused with a log line, and nothing is
// read or written outside. (The resource store, the data folder and the level
// authoring save have their own tables; these are the remaining builders.)

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/curbside-levels/LevelTool.h"
#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneManager.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/ResourceStore.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

// The explicit length of 13 keeps the NUL and the text after it; built from the plain literal, the
// string would end at Data/out. The names a//b and a\b do not climb out of the folder, yet they
// are expected to be refused too.
const std::vector<std::string> kEscapes = {
    "../outside", "Data/../../outside", "/tmp/outside", "a//b", "a\\b", std::string("Data/out\0side", 13), "..",
};

class SafePaths : public ::testing::Test {
 protected:
  // The allowed folder is root, one level below dir, so a path that climbs one step out of root
  // lands in dir, where a test can look for it and TearDown removes it.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("curbside-safe-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "root" / "Scenes");
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(SafePaths, LevelAuthoringOutputRefusesEveryNameThatLeavesTheFolder) {
  for (const std::string& escape : kEscapes) {
    SCOPED_TRACE(PrintableName(escape));
    levels::LevelFiles good{"Simple_Common_1", "Data/VehicleData/Simple_Common/VehicleData_1", "{}",
                    "Data/UndergroundParkingData/Simple_Common/UndergroundParkingData_1", "{}",
                    "Data/VisitorConfig/Simple_Common/VisitorConfig_1", "{}"};
    // The two levels differ in garagePath alone, and the good one comes first: a writer that
    // checked paths as it went would already have created Data.
    levels::LevelFiles bad = good;
    bad.garagePath = escape;
    LogCapture log;
    EXPECT_FALSE(levels::WriteLevels({good, bad}, dir / "root"));
    EXPECT_TRUE(log.Contains("拒绝写入", LogLevel::Error));
    EXPECT_FALSE(fs::exists(dir / "root" / "Data")) << "nothing written, not even the good level";
    EXPECT_FALSE(fs::exists(dir / "outside.json"));
  }
}

TEST_F(SafePaths, SceneNamesAndPartNamesStayUnderScenes) {
  // No other scene file here has an object named Outside, so finding one in the world would mean
  // this file was read.
  std::ofstream(dir / "outside.json") << R"({"objects": [{"name": "Outside"}]})";
  std::string includes;
  for (const std::string& escape : kEscapes) {
    std::string quoted;
    for (char c : escape) quoted += c == '\0' ? std::string("\\u0000") : c == '\\' ? std::string("\\\\") : std::string(1, c);
    includes += (includes.empty() ? "\"" : ", \"") + quoted + "\"";
  }
  std::ofstream(dir / "root" / "Scenes" / "Main.json") << R"({"include": [)" + includes + R"(], "objects": [{"name": "Inside"}]})";

  ResourceStore resources(dir / "root");
  ComponentRegistry registry;
  World world;
  SceneManager scenes(world, resources, registry);
  LogCapture log;
  for (const std::string& escape : kEscapes) EXPECT_FALSE(scenes.LoadScene(escape)) << PrintableName(escape);
  ASSERT_TRUE(scenes.LoadSceneNow("Main"));
  EXPECT_NE(world.Find("Inside"), nullptr);
  EXPECT_EQ(world.Find("Outside"), nullptr);
  // The capture spans the direct loads and the includes of Main, so lines from both count towards
  // the minimum, which is six for seven names.
  EXPECT_GE(log.Count("Refusing resource path"), static_cast<int>(kEscapes.size()) - 1);
}

}  // namespace
}  // namespace curb
