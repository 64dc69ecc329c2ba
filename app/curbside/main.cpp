// The game program. Without --headless it opens the window and a person
// plays; --screenshot FILE --frames N renders N fixed frames of the window
// build (offscreen works) and writes the last one as a PNG. With --headless
// it runs without a window, audio or GPU, on a fixed frame time, as fast as
// the machine allows; with --bot the built-in bot plays and prints one JSON
// line per level attempt (--record FILE keeps what it did, --replay FILE
// plays that back in its place).

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/curbside/Bot.h"
#include "app/curbside/BotPlay.h"
#include "app/curbside/Options.h"
#include "app/curbside/Replay.h"
#include "app/curbside/Session.h"
#include "core/play/GameManager.h"
#include "economy/Constant.h"
#include "economy/Health.h"
#include "platform/audio/Audio.h"
#include "platform/audio/SdlMixerAudio.h"
#include "platform/host/SimulatedHost.h"
#include "platform/log/Log.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/scene/World.h"
#include "platform/scenes/SceneManager.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "platform/ui/UiSystem.h"
#include "platform/window/Screenshot.h"
#include "platform/window/SdlWindow.h"
#include "platform/window/VideoOverlay.h"
#include "presentation/LocalizationManager.h"

#ifndef CURBSIDE_RESOURCES
#define CURBSIDE_RESOURCES "resources"
#endif

// Under the sanitizers the leak check runs before SDL unloads the GL driver
// (closing the window does):
// the driver's own memory is then still reachable, and everything of ours
// has been freed. Checked after the unload, the driver's leftovers would be
// reported against a module that no longer exists.
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define CURBSIDE_LEAK_CHECK() __lsan_do_leak_check()
#else
#define CURBSIDE_LEAK_CHECK()
#endif

namespace curb {
namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : 0.5 * (values[middle - 1] + values[middle]);
}

int RunHeadless(const Options& options) {
  const auto wallStart = Clock::now();
  Session session(options, CURBSIDE_RESOURCES);
  World& world = session.world();
  Health::EnsureShown(world);

  for (int frame = 0; frame < options.frames && !session.host().quitRequested(); ++frame) session.Tick();

  const double wallSeconds = std::chrono::duration<double>(Clock::now() - wallStart).count();
  std::printf("{\"frames\":%d,\"scene\":\"%s\",\"sim_seconds\":%.3f,\"wall_seconds\":%.3f}\n",
              static_cast<int>(world.time().frameCount()), session.scenes().activeSceneName().c_str(),
              world.time().unscaledTime(), wallSeconds);
  return 0;
}

void PrintAttempt(const AttemptResult& attempt) {
  std::printf("%s\n", AttemptLine(attempt).c_str());
  std::fflush(stdout);
}

int RunBot(const Options& options) {
  // stdout carries the results; stderr only what needs a look.
  Log::SetConsoleLevel(LogLevel::Warning);
  PlayRecorder recorder;
  if (options.record) {
    std::string error;
    if (!recorder.Open(*options.record, options, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    // A replay starts from a fresh profile; one played on already may differ.
    std::optional<std::filesystem::path> data;
    if (options.data) data = *options.data;
    std::error_code ignored;
    if (std::filesystem::exists(DefaultStorePath(data), ignored))
      std::fputs("note: this play starts from an existing profile; its replay starts from a fresh one and may "
                 "differ (use --data with an empty folder for an exact replay)\n",
                 stderr);
  }
  Session session(options, CURBSIDE_RESOURCES);
  const PlaySummary summary =
      PlayWithBot(session, options, PrintAttempt, {}, {}, PlaySource{.recorder = options.record ? &recorder : nullptr});
  if (options.record && !recorder.Finish()) {
    std::fprintf(stderr, "the replay file %s could not be written completely\n", options.record->c_str());
    return 1;
  }
  if (!summary.completed) return 1;
  std::printf("%s\n", SummaryLine(summary).c_str());
  return 0;
}

// Plays a recording back in the bot's place, on a fresh profile unless --data names one.
int RunReplay(const Options& given) {
  Log::SetConsoleLevel(LogLevel::Warning);
  std::string error;
  const std::optional<ReplayScript> script = ReadReplay(*given.replay, error);
  if (!script) {
    std::fprintf(stderr, "replay: %s\n", error.c_str());
    return 1;
  }
  Options options = script->options;
  options.resources = given.resources;
  std::filesystem::path fresh;
  if (given.data) {
    options.data = given.data;
  } else {
    fresh = std::filesystem::temp_directory_path() / ("curbside-replay-" + std::to_string(::getpid()));
    std::error_code ignored;
    std::filesystem::remove_all(fresh, ignored);
    options.data = fresh.string();
  }
  int result = 0;
  {
    Session session(options, CURBSIDE_RESOURCES);
    const PlaySummary summary = PlayWithBot(session, options, PrintAttempt, {}, {}, PlaySource{.replay = &*script});
    if (!summary.completed) {
      std::fprintf(stderr, "replay: %s no longer matches this game; the play stopped there\n",
                   given.replay->c_str());
      result = 1;
    } else {
      std::printf("%s\n", SummaryLine(summary).c_str());
    }
  }
  if (!fresh.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(fresh, ignored);
  }
  return result;
}

// Everything the window build adds to a session, torn down before the window closes.
int PlayInWindow(const Options& options, SdlWindow* window) {
  const bool capture = options.screenshot.has_value();
  // The renderer outlives the session whose world draws through it.
  GlRendererOptions renderOptions;
  renderOptions.fontFile = options.font;
  renderOptions.resourceRoot = options.resources.empty() ? CURBSIDE_RESOURCES : options.resources;
  auto renderer = GlRenderer::Create(renderOptions);
  if (!renderer) {
    std::fprintf(stderr, "The renderer could not start (see the log above).\n");
    return 1;
  }
  Session session(options, CURBSIDE_RESOURCES);
  World& world = session.world();
  // A person watches the simulated video; the bot takes the reward at once.
  if (Constant::instance && !options.bot) Constant::instance->isTest = false;
  bool quit = false;
  if (Constant::instance && !Constant::instance->quitApplication)
    Constant::instance->quitApplication = [&quit] { quit = true; };
  world.ui().SetTextMeasure(
      [&renderer](std::string_view text, int fontSize) { return renderer->MeasureText(text, fontSize); });
  if (auto mixer = SdlMixerAudio::Open()) world.audio().SetBackend(std::move(mixer));

  VideoOverlay overlay(session.host(), [](std::string_view key, int seconds) {
    return LocalizeFormat(key, {std::to_string(seconds)});
  });
  window->onPress = [&](Vector2 point) { return overlay.Press(point, world.ui().screenSize()); };
  renderer->onOverlay = [&](GlRenderer& r) { overlay.Draw(r, world.ui().screenSize()); };

  std::vector<double> drawTimes;
  world.onDraw = [&] {
    const auto start = Clock::now();
    renderer->Draw(world);
    if (capture) {
      renderer->Finish();
      drawTimes.push_back(Milliseconds(Clock::now() - start));
    }
  };

  Health::EnsureShown(world);
  std::optional<Bot> bot;
  bool levelChosen = options.startLevel == 1;
  std::vector<double> frameTimes;
  auto last = Clock::now();
  for (int frame = 0; !quit; ++frame) {
    if (!window->PumpEvents(world.input()) || session.host().quitRequested()) break;
    world.ui().SetScreenSize(window->drawableSize());
    const auto now = Clock::now();
    // Screenshots step fixed frames, so the same command draws the same picture.
    const float seconds = capture ? Session::kFrameSeconds
                                  : std::clamp(static_cast<float>(std::chrono::duration<double>(now - last).count()),
                                               0.0f, 0.1f);
    last = now;

    if (GameManager* game = GameManager::instance) {
      if (!levelChosen) {
        levelChosen = true;
        game->StartAtLevel(options.startLevel);
      }
      if (options.bot) {
        if (!bot) bot.emplace(world, BotSettingsOf(options));
        bot->Step();
      }
    }
    overlay.Update(seconds);
    const auto tickStart = Clock::now();
    world.Tick(seconds);
    window->Present();
    if (capture) frameTimes.push_back(Milliseconds(Clock::now() - tickStart));
    // Without vsync the loop would spin: hold it near 60 frames a second.
    if (!capture && !window->vsync()) std::this_thread::sleep_until(now + std::chrono::microseconds(16000));

    if (capture && frame + 1 >= options.frames) {
      const Vector2 size = world.ui().screenSize();
      const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
      if (!WritePng(*options.screenshot, w, h, renderer->ReadPixels(w, h))) return 1;
      const RenderStats& stats = renderer->lastStats();
      // The later half of the frames: the level stands, loading is over.
      const std::vector<double> settledFrames(frameTimes.begin() + static_cast<long>(frameTimes.size() / 2),
                                              frameTimes.end());
      const std::vector<double> settledDraws(drawTimes.begin() + static_cast<long>(drawTimes.size() / 2),
                                             drawTimes.end());
      std::printf(
          "{\"screenshot\":\"%s\",\"width\":%d,\"height\":%d,\"frames\":%d,\"scene\":\"%s\",\"driver\":\"%s\","
          "\"meshes\":%d,\"sprites\":%d,\"labels\":%d,\"widgets\":%d,\"taps\":%d,\"frame_ms_median\":%.2f,"
          "\"draw_ms_median\":%.2f}\n",
          options.screenshot->c_str(), w, h, frame + 1, session.scenes().activeSceneName().c_str(),
          window->driver().c_str(), stats.meshes, stats.sprites, stats.labels, stats.widgets, bot ? bot->taps() : 0, Median(settledFrames),
          Median(settledDraws));
      break;
    }
  }
  world.onDraw = nullptr;
  return 0;
}

int RunWindow(const Options& options) {
  // A person needs a screen; screenshots and an explicitly chosen driver do not.
  if (!options.screenshot && !std::getenv("SDL_VIDEODRIVER") && !SdlWindow::DisplayAvailable()) {
    std::fputs("No display found: the game window cannot open here. Run with --headless (and --bot to watch the "
               "bot play), or set SDL_VIDEODRIVER.\n",
               stderr);
    return 3;
  }
  std::string error;
  auto window = SdlWindow::Open(WindowOptions{}, error);
  if (!window) {
    std::fprintf(stderr, "The game window could not open: %s\n", error.c_str());
    SdlWindow::Shutdown();
    return 1;
  }
  const int result = PlayInWindow(options, window.get());
  CURBSIDE_LEAK_CHECK();
  window.reset();
  SdlWindow::Shutdown();
  return result;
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
  if (!options->headless) return curb::RunWindow(*options);
  if (options->replay) return curb::RunReplay(*options);
  return options->bot ? curb::RunBot(*options) : curb::RunHeadless(*options);
}
