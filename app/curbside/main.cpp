// The game program. With --headless it runs without a window, audio or GPU,
// on a fixed frame time, as fast as the machine allows; with --bot the
// built-in bot plays and prints one JSON line per level attempt.

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/curbside/BotPlay.h"
#include "app/curbside/Options.h"
#include "app/curbside/Session.h"
#include "economy/Health.h"
#include "platform/host/SimulatedHost.h"
#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/scenes/SceneManager.h"

#ifndef CURBSIDE_RESOURCES
#define CURBSIDE_RESOURCES "resources"
#endif

namespace curb {
namespace {

int RunHeadless(const Options& options) {
  const auto wallStart = std::chrono::steady_clock::now();
  Session session(options, CURBSIDE_RESOURCES);
  World& world = session.world();
  Health::EnsureShown(world);

  for (int frame = 0; frame < options.frames && !session.host().quitRequested(); ++frame) session.Tick();

  const double wallSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  std::printf("{\"frames\":%d,\"scene\":\"%s\",\"sim_seconds\":%.3f,\"wall_seconds\":%.3f}\n",
              static_cast<int>(world.time().frameCount()), session.scenes().activeSceneName().c_str(),
              world.time().unscaledTime(), wallSeconds);
  return 0;
}

int RunBot(const Options& options) {
  // stdout carries the results; stderr only what needs a look.
  Log::SetConsoleLevel(LogLevel::Warning);
  Session session(options, CURBSIDE_RESOURCES);
  const PlaySummary summary = PlayWithBot(session, options, [](const AttemptResult& attempt) {
    std::printf("%s\n", AttemptLine(attempt).c_str());
    std::fflush(stdout);
  });
  if (!summary.completed) return 1;
  std::printf("%s\n", SummaryLine(summary).c_str());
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
  return options->bot ? curb::RunBot(*options) : curb::RunHeadless(*options);
}
