// The real window build, in a real X window under Xvfb and offscreen
// (Mesa's software renderer needs no display): the bot taps a few vehicles,
// the program writes a screenshot, and the picture shows the lot with
// vehicles on it.

#include <gtest/gtest.h>
#include <stb_image.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

namespace curb {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// How the program is started: the video driver and what runs it.
struct Display {
  const char* name;
  const char* prefix;
};
// Under the leak checker D-Bus, which SDL's X11 backend starts, keeps a
// buffer for the process's life: tools/lsan-system.supp names it.
constexpr Display kDisplays[] = {
    {"x11 under Xvfb", "xvfb-run -a -s '-screen 0 1280x1024x24' env SDL_VIDEODRIVER=x11 "
                       "LSAN_OPTIONS=suppressions='" CURBSIDE_RESOURCES "/../tools/lsan-system.supp' "},
    {"offscreen", "env SDL_VIDEODRIVER=offscreen "},
};

bool XvfbInstalled() { return std::system("command -v xvfb-run >/dev/null 2>&1") == 0; }

ProgramRun RunWindowBuild(const Display& display, const fs::path& folder, const std::string& arguments) {
  const fs::path errFile = folder / "stderr.txt";
  const std::string command = std::string(display.prefix) + "SDL_AUDIODRIVER=dummy '" + std::string(CURBSIDE_BINARY) +
                              "' " + arguments + " --data '" + (folder / "data").string() + "' 2>'" +
                              errFile.string() + "'";
  ProgramRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, n);
  const int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile);
  std::stringstream text;
  text << err.rdbuf();
  run.err = text.str();
  return run;
}

class WindowBuild : public ::testing::TestWithParam<Display> {};

TEST_P(WindowBuild, ScreenshotOfABotPlayShowsTheLotAndItsVehicles) {
  const Display& display = GetParam();
  if (std::string(display.name).find("Xvfb") != std::string::npos && !XvfbInstalled())
    GTEST_SKIP() << "xvfb-run is not installed (tools/install-deps.sh installs it)";
  const fs::path folder = fs::temp_directory_path() / ("curbside-window-" + std::to_string(::getpid()) + "-" +
                                                       std::to_string(&display - kDisplays));
  fs::remove_all(folder);
  fs::create_directories(folder / "data");
  const fs::path png = folder / "shot.png";

  const ProgramRun run =
      RunWindowBuild(display, folder, "--screenshot '" + png.string() + "' --frames 600 --bot --seed 3");
  if (run.exitCode == 1 && run.err.find("could not open") != std::string::npos)
    GTEST_SKIP() << "no OpenGL 3.3 " << display.name << " here: " << run.err;
  ASSERT_EQ(run.exitCode, 0) << run.err;

  const Json report = Json::parse(run.out.substr(0, run.out.find('\n')), nullptr, false);
  ASSERT_TRUE(report.is_object()) << run.out;
  EXPECT_EQ(report["scene"], "Game");
  EXPECT_EQ(report["width"], 540);
  EXPECT_EQ(report["height"], 960);
  EXPECT_GE(report["taps"].get<int>(), 2) << "the bot played";
  EXPECT_GE(report["meshes"].get<int>(), 20) << "vehicles, passengers and the lot are drawn";
  EXPECT_GT(report["widgets"].get<int>(), 5) << "the level's widgets are drawn";

  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load(png.string().c_str(), &width, &height, &channels, 3);
  ASSERT_NE(pixels, nullptr) << "no readable PNG at " << png;
  ASSERT_EQ(width, 540);
  ASSERT_EQ(height, 960);
  std::set<int> colours;
  int lot = 0;
  // The lot's ground colour as the renderer lights a surface facing up.
  const int lotColour[3] = {146, 159, 146};
  const int count = width * height;
  for (int i = 0; i < count; ++i) {
    const stbi_uc* p = pixels + i * 3;
    colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
    if (std::abs(p[0] - lotColour[0]) < 14 && std::abs(p[1] - lotColour[1]) < 14 && std::abs(p[2] - lotColour[2]) < 14)
      ++lot;
  }
  stbi_image_free(pixels);
  EXPECT_GT(colours.size(), 200u) << "the picture is nearly one flat colour";
  EXPECT_GT(lot, count / 20) << "the lot's ground hardly shows";
  fs::remove_all(folder);
}

// A landscape window keeps the whole portrait picture: bars at the sides, the
// picture whole in the middle, with its top bar and its prop bar.
TEST(WindowBuildShape, AWideWindowShowsThePortraitPictureBetweenBars) {
  const fs::path folder = fs::temp_directory_path() / ("curbside-window-wide-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "data");
  const fs::path png = folder / "wide.png";
  const ProgramRun run =
      RunWindowBuild(kDisplays[1], folder, "--screenshot '" + png.string() + "' --frames 90 --size 960x640");
  if (run.exitCode == 1 && run.err.find("could not open") != std::string::npos)
    GTEST_SKIP() << "no OpenGL 3.3 offscreen here: " << run.err;
  ASSERT_EQ(run.exitCode, 0) << run.err;
  int width = 0, height = 0, channels = 0;
  stbi_uc* pixels = stbi_load(png.string().c_str(), &width, &height, &channels, 3);
  ASSERT_NE(pixels, nullptr);
  ASSERT_EQ(width, 960);
  ASSERT_EQ(height, 640);
  auto at = [&](int x, int y) { return pixels + (y * width + x) * 3; };
  auto isBar = [&](int x, int y) {
    const stbi_uc* p = at(x, y);
    return p[0] < 30 && p[1] < 35 && p[2] < 40;
  };
  // The picture is 360 wide (9:16 of 640) from x = 300.
  int barRows = 0, pictureRows = 0;
  for (int y = 0; y < height; y += 8) {
    barRows += isBar(5, y) && isBar(294, y) && isBar(666, y) && isBar(954, y);
    pictureRows += !isBar(330, y) || !isBar(630, y);
  }
  stbi_image_free(pixels);
  EXPECT_EQ(barRows, height / 8) << "the sides are bars from top to bottom";
  EXPECT_EQ(pictureRows, height / 8) << "the picture reaches from top to bottom";
  fs::remove_all(folder);
}

// The lot of the frame benchmark (120 idle vehicles of every kind and colour,
// the passengers walking in): the vehicles, passengers and slots of a kind
// share their draws, so the scene's calls stay few however full the lot is.
TEST(WindowBuildDraws, AFullLotOf120VehiclesDrawsInAtMost40Calls) {
  const fs::path folder = fs::temp_directory_path() / ("curbside-window-draws-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder / "data");
  const fs::path png = folder / "lot.png";
  const ProgramRun run =
      RunWindowBuild(kDisplays[1], folder, "--screenshot '" + png.string() + "' --frames 300 --bench-lot 120");
  if (run.exitCode == 1 && run.err.find("could not open") != std::string::npos)
    GTEST_SKIP() << "no OpenGL 3.3 offscreen here: " << run.err;
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The benchmark lot prints its own lines first; the screenshot's report is the last.
  std::string last = run.out.substr(0, run.out.find_last_not_of('\n') + 1);
  last = last.substr(last.find_last_of('\n') + 1);
  const Json report = Json::parse(last, nullptr, false);
  ASSERT_TRUE(report.is_object()) << run.out;
  EXPECT_EQ(report["scene"], "Game");
  EXPECT_GE(report["meshes"].get<int>(), 120) << "the lot is full";
  EXPECT_LE(report["scene_draw_calls"].get<int>(), 40);
  EXPECT_GE(report["triangles"].get<int>(), 20000) << "every vehicle is still drawn";
  fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Displays, WindowBuild, ::testing::ValuesIn(kDisplays),
                         [](const ::testing::TestParamInfo<Display>& info) {
                           return info.index == 0 ? std::string("Xvfb") : std::string("Offscreen");
                         });

}  // namespace
}  // namespace curb
