// A layout entry whose pose cannot stand (a zero rotation stalls the level,
// 1e308 used to become the origin) refuses the whole file, naming the file
// and the entry, in the game and in the level tool's validate.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "level/LevelRecords.h"
#include "platform/log/Log.h"
#include "tests/app/TempDir.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

// The good entry stands first in each layout, so the entry under test has index 1 and a message
// that named the wrong entry would not match.
const char* kSound = R"({"carType": 2, "position": {"x": 0, "y": 0, "z": 2}, "rotation": {"x": 0, "y": 0, "z": 0, "w": 1}, "vehicleGroupIndex": 0})";

std::string Layout(const std::string& second) { return std::string(R"({"vehicles": [)") + kSound + ", " + second + "]}"; }

// The error texts are matched as parts of a message, so some stop before the range. The second
// case has only y = 2, and its length is the root of 0 + 4 + 0 + 0, which is 2.
const struct {
  const char* what;
  std::string second;  // the layout's second entry
  const char* error;
} kCases[] = {
    {"zero rotation", R"({"carType": 2, "position": {"x": 3, "y": 0, "z": 2}, "rotation": {"x": 0, "y": 0, "z": 0, "w": 0}, "vehicleGroupIndex": 0})",
     "vehicles[1]: rotation has length 0, not a unit quaternion"},
    {"long rotation", R"({"carType": 2, "position": {"x": 3, "y": 0, "z": 2}, "rotation": {"x": 0, "y": 2, "z": 0, "w": 0}, "vehicleGroupIndex": 0})",
     "vehicles[1]: rotation has length 2, not a unit quaternion"},
    {"huge coordinate", R"({"carType": 2, "position": {"x": 1e308, "y": 0, "z": 2}, "vehicleGroupIndex": 0})",
     "vehicles[1]: position.x is 1e+308, not a number within ±1000000"},
    {"far coordinate", R"({"carType": 2, "position": {"x": 0, "y": -2e6, "z": 2}, "vehicleGroupIndex": 0})",
     "vehicles[1]: position.y is -2000000.0, not a number within"},
    {"text coordinate", R"({"carType": 2, "position": {"x": 0, "y": 0, "z": "far"}, "vehicleGroupIndex": 0})",
     "vehicles[1]: position.z is \"far\", not a number within"},
    {"rotation not an object", R"({"carType": 2, "rotation": [0, 0, 0, 1], "vehicleGroupIndex": 0})",
     "vehicles[1]: rotation is not an object"},
};

TEST(LayoutPose, AnEntryWhosePoseCannotStandRefusesTheFileNamingIt) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // A fresh capture for each case, so that an error logged by an earlier case cannot satisfy
    // this one.
    LogCapture log;
    EXPECT_FALSE(ReadVehicleSaveData(Layout(c.second), "Data/VehicleData/Simple_Common/VehicleData_1"));
    EXPECT_TRUE(log.Contains(c.error, LogLevel::Error));
    EXPECT_TRUE(log.Contains("Data/VehicleData/Simple_Common/VehicleData_1", LogLevel::Error));
  }
  LogCapture log;
  // Parking entries come under the same rotation rule, reported under their own list name and
  // index.
  EXPECT_FALSE(ReadUndergroundParkingSaveData(
      R"({"parkingDataList": [{"index": 0, "position": {"x": 1, "y": 0, "z": 1}, "rotation": {"x": 0, "y": 0, "z": 0, "w": 0}}]})",
      "UndergroundParkingData_1"));
  EXPECT_TRUE(log.Contains("parkingDataList[0]: rotation has length 0", LogLevel::Error));
  // A turned vehicle and one at the edge of reason still read.
  const auto sound = ReadVehicleSaveData(
      Layout(R"({"carType": 0, "position": {"x": -999999, "y": 0, "z": 2}, "rotation": {"x": 0, "y": 0.70710677, "z": 0, "w": 0.70710677}, "vehicleGroupIndex": 1})"),
      "sound");
  // Stops the test on a refusal, because the next check dereferences the result.
  ASSERT_TRUE(sound);
  EXPECT_EQ(sound->vehicles.size(), 2u);
}

TEST(LayoutPose, ValidateReportsTheRefusedLayoutWithItsEntry) {
  apptest::TempDir dir("pose");
  const fs::path resources = dir.path / "resources";
  fs::copy(CURBSIDE_RESOURCES, resources, fs::copy_options::recursive);
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // tool starts. It uses the zero rotation case by position, so a reordered table would break the
  // message expected below.
  std::ofstream(resources / "Data/VehicleData/Simple_Common/VehicleData_7.json") << Layout(kCases[0].second);
  // The pipe carries only standard output, so 2>&1 is needed to see errors as well.
  const std::string command = std::string(CURBSIDE_LEVELS_BINARY) + " validate --resources '" + resources.string() + "' 2>&1";
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_TRUE(pipe);
  char buffer[4096];
  // Drains the pipe until the tool closes its end. The buffer has no terminator, hence the
  // explicit length.
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  const int status = ::pclose(pipe);
  // pclose returns a wait status, from which the exit code has to be extracted.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(out.find("Simple_Common_7: layout file Data/VehicleData/Simple_Common/VehicleData_7 does not parse"), std::string::npos)
      << out;
  EXPECT_NE(out.find("vehicles[1]: rotation has length 0, not a unit quaternion"), std::string::npos) << out;
  // The total counts the copied resources, so adding or removing a level there changes both
  // numbers.
  EXPECT_NE(out.find("81 levels, 80 valid"), std::string::npos) << out;
}

}  // namespace
}  // namespace curb
