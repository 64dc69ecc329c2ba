// Every reader of outside data has a cap well above the shipped files; data
// past it is refused with one clear error instead of a deep recursion, a huge
// allocation or a flood of log lines.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "level/LevelDataManager.h"
#include "level/LevelRecords.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneManager.h"
#include "platform/storage/ResourceStore.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

// Opens and closes the same number of brackets, so from depth 1 up the text is valid JSON and
// depth alone decides the outcome: Nested(2) is [[]].
std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Joins the copies with commas and leaves no trailing one, as a JSON array needs: three copies of
// 0 give 0,0,0, and a count of zero gives an empty array body.
std::string Repeated(const std::string& item, size_t count) {
  std::string list;
  for (size_t i = 0; i < count; ++i) list += (i ? "," : "") + item;
  return list;
}

const std::string kVehicle =
    R"({"carType": 2, "position": {"x": 0, "y": 0, "z": 0}, "rotation": {"x": 0, "y": 0, "z": 0, "w": 1}, "vehicleGroupIndex": 0})";

std::string Layout(size_t vehicles) { return R"({"vehicles": [)" + Repeated(kVehicle, vehicles) + "]}"; }
// The two counts vary separately, so the table can hold one at 1 while the other reaches its cap,
// and a refusal can be traced to a single limit.
std::string Garages(size_t garages, size_t queued) {
  const std::string garage = R"({"index": 0, "vehicleIndicesInParking": [)" + Repeated("0", queued) + "]}";
  return R"({"parkingDataList": [)" + Repeated(garage, garages) + "]}";
}
// The ranges come out identical, covering 0 to 1000, and the indices repeat 0. The reader has to
// take such overlaps without a log line, because the case at the cap expects an empty log.
std::string Spawn(size_t ranges, size_t indices) {
  const std::string range =
      R"({"minVisitorCount": 0, "maxVisitorCount": 1000, "allowedVisitorIndices": [)" + Repeated("0", indices) + "]}";
  return R"({"levelName": "Simple_Common_1", "spawnRanges": [)" + Repeated(range, ranges) + "]}";
}

// Each reader at its cap and one past it: the first reads, the second is refused with one error.
TEST(ReaderLimits, EachReaderTakesDataUpToItsCapAndRefusesWhatIsBeyond) {
  struct Case {
    const char* name;
    std::function<bool(const std::string&)> read;
    std::string atCap, pastCap;
    const char* error;
  };
  auto json = [](const std::string& text) { return ParseJson(text, "limit case").has_value(); };
  auto layout = [](const std::string& text) { return ReadVehicleSaveData(text, "limit case").has_value(); };
  auto garages = [](const std::string& text) { return ReadUndergroundParkingSaveData(text, "limit case").has_value(); };
  auto spawn = [](const std::string& text) { return LevelDataManager::ParseConfig(text, "limit case").has_value(); };
  // In the size case the two quotes count towards the limit: kMaxJsonBytes - 2 letters plus the
  // quotes make exactly kMaxJsonBytes, and one letter more is one byte too many. The strings case
  // reads 200 brackets inside a string, well over the depth of 64.
  const Case cases[] = {
      {"json depth", json, Nested(kMaxJsonDepth), Nested(kMaxJsonDepth + 1), "nested deeper than 64"},
      // Brackets inside strings are text, not nesting.
      {"json depth in strings", json, "[\"" + std::string(200, '[') + "\"]", Nested(100000), "nested deeper"},
      {"json size", json, "\"" + std::string(kMaxJsonBytes - 2, 'x') + "\"",
       "\"" + std::string(kMaxJsonBytes - 1, 'x') + "\"", "more than 8388608"},
      {"vehicles per layout", layout, Layout(kMaxLayoutVehicles), Layout(kMaxLayoutVehicles + 1), "车辆超过 1000 辆"},
      {"garages per file", garages, Garages(kMaxGarages, 1), Garages(kMaxGarages + 1, 1), "地下停车场超过 64 个"},
      {"queued per garage", garages, Garages(1, kMaxLayoutVehicles), Garages(1, kMaxLayoutVehicles + 1),
       "vehicleIndicesInParking 超过 1000 项"},
      {"spawn ranges", spawn, Spawn(LevelDataManager::kMaxRanges, 1), Spawn(LevelDataManager::kMaxRanges + 1, 1),
       "生成区间超过 4096 个"},
      {"indices per range", spawn, Spawn(1, LevelDataManager::kMaxRangeIndices),
       Spawn(1, LevelDataManager::kMaxRangeIndices + 1), "allowedVisitorIndices 超过 1000 项"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture per case, cleared again between the two reads, so the single line counted
    // below belongs to the refused read alone.
    LogCapture log;
    EXPECT_TRUE(c.read(c.atCap));
    EXPECT_EQ(log.lines().size(), 0u) << (log.lines().empty() ? "" : log.lines()[0].text);
    log.Clear();
    EXPECT_FALSE(c.read(c.pastCap));
    EXPECT_EQ(log.lines().size(), 1u) << "one line, not one per entry";
    EXPECT_TRUE(log.Contains(c.error, LogLevel::Error));
  }
}

class ReaderLimitsFolderTest : public ::testing::Test {
 protected:
  // The test name and the process id keep folders apart when tests run in parallel processes.
  // Clearing first removes what an interrupted run with the same name and id may have left.
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("curbside-limits-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
            std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "Scenes");
  }
  void TearDown() override { fs::remove_all(root); }
  // The temporary stream closes at the end of its statement, so the text has been handed to the
  // file system before a test resizes or loads the file.
  void Write(const fs::path& relative, const std::string& text) {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative, std::ios::binary) << text;
  }
  fs::path root;
};

TEST_F(ReaderLimitsFolderTest, AResourcePastItsSizeIsRefusedUnread) {
  Write("Data/big.json", "{}");
  fs::resize_file(root / "Data/big.json", ResourceStore::kMaxFileBytes + 1);  // sparse: cheap to make
  Write("Data/small.json", "{}");
  ResourceStore resources(root);
  LogCapture log;
  EXPECT_FALSE(resources.LoadText("Data/big").has_value());
  EXPECT_TRUE(log.Contains("Refusing resource", LogLevel::Error));
  // Loading the folder passes over the oversized file instead of failing as a whole, and names the
  // remaining text by its file name without the extension.
  const auto texts = resources.LoadAllTexts("Data");
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].first, "small");
}

// A chain of parts each including the next: the part past the cap is not
// built, with one error, and the scene still loads.
TEST_F(ReaderLimitsFolderTest, SceneIncludeChainsStopAtTheirCap) {
  // With a cap of 8 the files go up to P11, so a missing Part9 comes from the cap and not from a
  // missing file. P11 names a P12 that is not written, which does not matter while the chain stops
  // earlier. Chain itself is not counted: P1 to P8 are built and P9 is the first one refused.
  const int chain = SceneManager::kMaxIncludeDepth + 3;
  Write("Scenes/Chain.json", R"({"include": ["P1"], "objects": [{"name": "Root"}]})");
  for (int i = 1; i <= chain; ++i)
    Write("Scenes/P" + std::to_string(i) + ".json",
          R"({"include": ["P)" + std::to_string(i + 1) + R"("], "objects": [{"name": "Part)" + std::to_string(i) +
              R"("}]})");
  ResourceStore resources(root);
  ComponentRegistry registry;
  World world;
  SceneManager scenes(world, resources, registry);
  LogCapture log;
  ASSERT_TRUE(scenes.LoadSceneNow("Chain"));
  EXPECT_EQ(log.Count("场景引用超过 8 层"), 1);
  EXPECT_NE(world.Find("Part8"), nullptr);
  EXPECT_EQ(world.Find("Part9"), nullptr);
}

}  // namespace
}  // namespace curb
