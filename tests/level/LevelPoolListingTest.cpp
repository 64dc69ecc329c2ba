// The level pools come from a listing of the layout folder: only names of
// level files count, however many other files stand before them, and a
// layout is read when it is played, not when the pools are made.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "level/LevelManager.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/storage/ResourceStore.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

class LevelPoolListing : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("curbside-pool-listing-" + std::to_string(::getpid()));
    fs::remove_all(root);
    folder = root / "Data/VehicleData/Simple_Common";
    fs::create_directories(folder);
    for (int level : {1, 2, 10}) std::ofstream(folder / ("VehicleData_" + std::to_string(level) + ".json")) << R"({"vehicles": []})";
  }
  void TearDown() override { fs::remove_all(root); }

  // The pool of Simple_Common as a level scene builds it.
  size_t PoolSize() {
    ResourceStore resources(root);
    World world;
    world.SetResources(&resources);
    LevelManager* levels = world.CreateObject("LevelManager")->AddComponent<LevelManager>();
    return levels->PoolOf("Simple_Common")->allLevels.size();
  }

  fs::path root, folder;
};

TEST_F(LevelPoolListing, FilesThatAreNoLevelsNeverPushTheLevelsOut) {
  // More strays than the folder cap, all sorting before "VehicleData_".
  for (size_t i = 0; i <= ResourceStore::kMaxFolderFiles; ++i) std::ofstream(folder / ("Aside_" + std::to_string(i) + ".json"));
  std::ofstream(folder / "VehicleData_x.json") << "{}";
  std::ofstream(folder / "VehicleData_.json") << "{}";
  LogCapture log;
  EXPECT_EQ(PoolSize(), 3u);
  EXPECT_TRUE(log.Contains("Simple_Common关卡池初始化成功，包含 3 个关卡。"));
  EXPECT_TRUE(log.Contains("10003 个文件不是 VehicleData_<编号>", LogLevel::Warning));
  EXPECT_FALSE(log.Contains("holds", LogLevel::Error)) << "the cap counts level files only";
}

long PeakKilobytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

TEST_F(LevelPoolListing, MakingThePoolsReadsNoLayout) {
  // 40 layouts at the size cap, holes on disk but 16 MB each to read.
  for (int level = 100; level < 140; ++level) {
    const fs::path file = folder / ("VehicleData_" + std::to_string(level) + ".json");
    std::ofstream(file) << "{";
    fs::resize_file(file, ResourceStore::kMaxFileBytes);
  }
  LogCapture quiet;
  const long before = PeakKilobytes();
  EXPECT_EQ(PoolSize(), 43u);
  EXPECT_LT(PeakKilobytes() - before, 100 * 1024) << "kilobytes more at the peak";
}

}  // namespace
}  // namespace curb
