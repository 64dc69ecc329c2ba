// The game program. With --headless it runs without a window, audio or GPU,
// on a fixed frame time, as fast as the machine allows.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/curbside/Options.h"
#include "app/curbside/Registration.h"
#include "economy/Constant.h"
#include "economy/Health.h"
#include "platform/host/SimulatedHost.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/scene/World.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneManager.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/ResourceStore.h"
#include "platform/storage/SqliteKeyValueStore.h"

#ifndef CURBSIDE_RESOURCES
#define CURBSIDE_RESOURCES "resources"
#endif

namespace curb {
namespace {

constexpr float kHeadlessFrameSeconds = 1.0f / 60.0f;

int RunHeadless(const Options& options) {
  const auto wallStart = std::chrono::steady_clock::now();
  // Clock-seeded picks follow the seed too, so a seeded run repeats exactly.
  ClockRandom::SetSeedOverride(options.seed);

  WorldOptions worldOptions;
  worldOptions.seed = options.seed;
  World world(worldOptions);

  ResourceStore resources(options.resources.empty() ? std::string(CURBSIDE_RESOURCES) : options.resources);
  std::optional<std::filesystem::path> dataOverride;
  if (options.data) dataOverride = *options.data;
  DataFolder dataFolder(DefaultDataDir(dataOverride));
  auto store = SqliteKeyValueStore::Open(DefaultStorePath(dataOverride));
  SimulatedHostOptions hostOptions;
  hostOptions.channel = options.channel;
  SimulatedHost host(hostOptions);

  world.SetResources(&resources);
  world.SetDataFolder(&dataFolder);
  world.SetStore(store.get());
  world.SetHost(&host);

  ComponentRegistry registry;
  RegisterAllComponents(registry);
  SceneManager scenes(world, resources, registry);
  world.SetScenes(&scenes);

  HostSettings settings;
  settings.isTest = true;  // headless: videos complete at once
  Constant::Create(world, settings);
  Health::EnsureShown(world);

  for (int frame = 0; frame < options.frames && !host.quitRequested(); ++frame) world.Tick(kHeadlessFrameSeconds);

  const double wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  std::printf("{\"frames\":%d,\"scene\":\"%s\",\"sim_seconds\":%.3f,\"wall_seconds\":%.3f}\n",
              static_cast<int>(world.time().frameCount()), scenes.activeSceneName().c_str(),
              world.time().unscaledTime(), wallSeconds);
  return 0;
}

}  // namespace
}  // namespace curb

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = curb::ParseOptions(args, error);
  if (!options) {
    std::fprintf(stderr, "%s\n%s", error.c_str(), curb::UsageText());
    return 2;
  }
  if (options->help) {
    std::fputs(curb::UsageText(), stdout);
    return 0;
  }
  if (!options->headless) {
    std::fputs("The window build is not part of this program yet; running headless.\n", stderr);
  }
  return curb::RunHeadless(*options);
}
