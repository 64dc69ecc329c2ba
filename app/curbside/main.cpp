// The game program. Without --headless it opens the window and a person
// plays; --screenshot FILE --frames N renders N fixed frames of the window
// build (offscreen works) and writes the last one as a PNG. With --headless
// it runs without a window, audio or GPU, on a fixed frame time, as fast as
// the machine allows; with --bot the built-in bot plays and prints one JSON
// line per level attempt (--record FILE keeps what it did, --replay FILE
// plays that back in its place).

#include <unistd.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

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

#include "app/curbside/BenchLot.h"
#include "app/curbside/Bot.h"
#include "app/curbside/BotPlay.h"
#include "app/curbside/Options.h"
#include "app/curbside/PlayProbe.h"
#include "app/curbside/Replay.h"
#include "app/curbside/Screens.h"
#include "app/curbside/Session.h"
#include "app/curbside/StopSignals.h"
#include "run/GameManager.h"
#include "economy/Constant.h"
#include "economy/Health.h"
#include "platform/audio/Audio.h"
#include "platform/audio/SdlMixerAudio.h"
#include "platform/host/SimulatedHost.h"
#include "platform/log/Log.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/scene/World.h"
#include "platform/scenes/SceneManager.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/ResourceStore.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "platform/ui/UiSystem.h"
#include "platform/window/ErrorBox.h"
#include "platform/window/Screenshot.h"
#include "platform/window/SdlWindow.h"
#include "platform/window/Letterbox.h"
#include "platform/window/VideoOverlay.h"
#include "presentation/GameArt.h"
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

constexpr const char* kLevelScene = "Game";

// Without the level scene the title's start button could do nothing: say so and stop.
bool LevelSceneMissing(const Options& options, bool window) {
  ResourceStore resources(options.resources.empty() ? CURBSIDE_RESOURCES : options.resources);
  if (resources.Exists(std::string("Scenes/") + kLevelScene)) return false;
  const std::string message = "游戏文件不完整：找不到关卡场景 Scenes/" + std::string(kLevelScene) +
                              "，请重新安装游戏。\nThe game files are incomplete: the level scene Scenes/" +
                              kLevelScene + " is missing (looked in " + resources.root().string() +
                              "). Please reinstall the game.";
  std::fprintf(stderr, "%s\n", message.c_str());
  if (window && !options.screenshot) ShowErrorBox("Curbside", message);
  return true;
}

int RunHeadless(const Options& options) {
  const auto wallStart = Clock::now();
  Session session(options, CURBSIDE_RESOURCES);
  World& world = session.world();
  Health::EnsureShown(world);

  for (int frame = 0; frame < options.frames && !session.host().quitRequested() && !StopRequested(); ++frame)
    session.Tick();

  const double wallSeconds = std::chrono::duration<double>(Clock::now() - wallStart).count();
  std::printf("{\"frames\":%d,\"scene\":\"%s\",\"sim_seconds\":%.3f,\"wall_seconds\":%.3f}\n",
              static_cast<int>(world.time().frameCount()), session.scenes().activeSceneName().c_str(),
              world.time().unscaledTime(), wallSeconds);
  return StopRequested() ? 128 + StopSignal() : 0;
}

void PrintAttempt(const AttemptResult& attempt) {
  std::printf("%s\n", AttemptLine(attempt).c_str());
  std::fflush(stdout);
}

// The file of the data folder that `recording` is, by identity (device and
// inode, whatever name reaches it: a hard link, a link, another spelling); empty when none.
std::string DataFileAt(const std::filesystem::path& recording, const std::filesystem::path& dataDir) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::exists(recording, error)) {
    // A link to nothing yet makes its target when written: that must not be in the data folder either.
    fs::path target = recording;
    for (int hop = 0; hop < 40 && fs::is_symlink(fs::symlink_status(target, error)); ++hop) {
      const fs::path next = fs::read_symlink(target, error);
      if (error) break;
      target = next.is_absolute() ? next : target.parent_path() / next;
    }
    std::error_code unknown;
    if (target != recording && fs::equivalent(target.parent_path(), dataDir, unknown)) return target.string();
    return {};
  }
  const fs::path store = DefaultStorePath(dataDir);
  std::vector<fs::path> files = {store};
  for (const char* side : {"-wal", "-shm", "-journal"}) files.push_back(store.string() + side);
  fs::directory_iterator entry(dataDir, error);
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) files.push_back(entry->path());
  for (const fs::path& file : files) {
    std::error_code unknown;
    if (fs::equivalent(recording, file, unknown)) return file.string();
  }
  return {};
}

int RunBot(const Options& options) {
  // stdout carries the results; stderr only what needs a look.
  Log::SetConsoleLevel(LogLevel::Warning);
  std::optional<std::filesystem::path> data;
  if (options.data) data = *options.data;
  std::error_code ignored;
  const bool profileExisted = std::filesystem::exists(DefaultStorePath(data), ignored);
  // The store is open before the recording is: the recording is then checked
  // against the very files the store holds, and never truncates one of them.
  Session session(options, CURBSIDE_RESOURCES);
  PlayRecorder recorder;
  if (options.record) {
    if (const std::string file = DataFileAt(*options.record, DefaultDataDir(data)); !file.empty()) {
      std::fprintf(stderr, "--record %s is the data folder's file %s (the same file by another name); name a file "
                   "outside the data folder\n", options.record->c_str(), file.c_str());
      return 2;
    }
    std::string error;
    if (!recorder.Open(*options.record, options, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    // A replay starts from a fresh profile; one played on already may differ.
    if (profileExisted)
      std::fputs("note: this play starts from an existing profile; its replay starts from a fresh one and may "
                 "differ (use --data with an empty folder for an exact replay)\n",
                 stderr);
  }
  const PlaySummary summary =
      PlayWithBot(session, options, PrintAttempt, {}, {}, PlaySource{.recorder = options.record ? &recorder : nullptr});
  // Its replay stops where this play was stopped, with the same lines and exit code.
  if (options.record && summary.stopped) recorder.Stopped(StopSignal());
  if (options.record && !recorder.Finish()) {
    std::fprintf(stderr, "the replay file %s could not be written completely\n", options.record->c_str());
    return 1;
  }
  if (!summary.completed) return 1;
  std::printf("%s\n", SummaryLine(summary).c_str());
  return summary.stopped ? 128 + StopSignal() : 0;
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
  bool inMemory = false;
  if (given.data) {
    options.data = given.data;
  } else {
    // A fresh profile in a folder of its own; without one (TMPDIR missing or
    // not writable) the profile lives in memory, which replays the same.
    std::error_code error;
    const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
    if (!error) {
      fresh = temporary / ("curbside-replay-" + std::to_string(::getpid()));
      std::filesystem::remove_all(fresh, error);
      std::filesystem::create_directory(fresh, error);
    }
    if (error) {
      std::fprintf(stderr, "replay: no folder for a fresh profile in the temporary folder (%s); the profile lives in "
                   "memory for this replay\n", error.message().c_str());
      fresh.clear();
      inMemory = true;
    } else {
      options.data = fresh.string();
    }
  }
  // A play the level tool recorded began with the tutorial done, in the store before the scene loaded.
  if (options.tutorialDone && options.data)
    if (auto store = SqliteKeyValueStore::Open(DefaultStorePath(std::filesystem::path(*options.data))))
      for (const char* key : {"guideLevel1", "guideLevel2", "guideLevel3", "guideLevel4"}) store->SetInt(key, 1);
  int result = 0;
  {
    options.profileInMemory = inMemory;
    Session session(options, CURBSIDE_RESOURCES);
    const PlaySummary summary = PlayWithBot(session, options, PrintAttempt, {}, {}, PlaySource{.replay = &*script});
    if (!summary.completed) {
      std::fprintf(stderr, "replay: %s no longer matches this game; the play stopped there\n",
                   given.replay->c_str());
      result = 1;
    } else {
      std::printf("%s\n", SummaryLine(summary).c_str());
      if (summary.stopped) result = 128 + (StopRequested() ? StopSignal() : script->StopSignal());
    }
  }
  if (!fresh.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(fresh, ignored);
  }
  return result;
}

// Everything the window build adds to a session, torn down before the window
// closes. One Frame() is one pass of the frame loop: the desktop calls it in a
// loop, the browser once per animation frame.
class WindowPlay {
 public:
  WindowPlay(const Options& options, SdlWindow* window) : options_(options), window_(window) {}

  // False when the renderer could not start.
  bool Start() {
    // The renderer outlives the session whose world draws through it.
    GlRendererOptions renderOptions;
    renderOptions.fontFile = options_.font;
    renderOptions.resourceRoot = options_.resources.empty() ? CURBSIDE_RESOURCES : options_.resources;
    renderOptions.art = std::make_shared<GameArt>();
    renderer_ = GlRenderer::Create(renderOptions);
    if (!renderer_) {
      std::fprintf(stderr, "The renderer could not start (see the log above).\n");
      return false;
    }
    session_ = std::make_unique<Session>(options_, CURBSIDE_RESOURCES);
    World& world = session_->world();
    // A person watches the simulated video; the bot takes the reward at once.
    if (Constant::instance && !options_.bot) Constant::instance->isTest = false;
    if (Constant::instance && !Constant::instance->quitApplication)
      Constant::instance->quitApplication = [this] { quit_ = true; };
    world.ui().SetTextMeasure(
        [this](std::string_view text, int fontSize) { return renderer_->MeasureText(text, fontSize); });
    if (auto mixer = SdlMixerAudio::Open()) world.audio().SetBackend(std::move(mixer));
#ifdef __EMSCRIPTEN__
    // The page fetches the sounds and the navigation library once the game
    // runs (tools/web/shell.html): the level scene waits for the library.
    world.audio().SetClipsArriving([] { return EM_ASM_INT({ return Module.curbsideSoundsArriving ? 1 : 0; }) != 0; });
    session_->scenes().holdLoads = [] { return EM_ASM_INT({ return Module.curbsideNav ? 0 : 1; }) != 0; };
#endif

    overlay_ = std::make_unique<VideoOverlay>(session_->host(), [](std::string_view key, int seconds) {
      return LocalizeFormat(key, {std::to_string(seconds)});
    });
    window_->onPress = [this, &world](Vector2 point) { return overlay_->Press(point, world.ui().screenSize()); };
    renderer_->onOverlay = [this, &world](GlRenderer& r) { overlay_->Draw(r, world.ui().screenSize()); };

    world.onDraw = [this, &world] {
      const auto start = Clock::now();
      renderer_->Draw(world);
      if (capture_) {
        renderer_->Finish();
        drawTimes_.push_back(Milliseconds(Clock::now() - start));
      } else if (benchStaged_) {
        const auto drawn = Clock::now();
        // A one-pixel read waits for the drawing itself; Chromium's WebGL finish returns before SwiftShader is done.
        if (bench_.waitsForGpu()) renderer_->ReadPixels(1, 1);
        benchFrame_.draw = Milliseconds(drawn - start);
        benchFrame_.gpuWait = Milliseconds(Clock::now() - drawn);
      }
    };

    Health::EnsureShown(world);
    // A named screen chooses its own level.
    levelChosen_ = options_.startLevel == 1 || !options_.screen.empty();
    if (!options_.screen.empty()) stager_.emplace(world, options_.screen);
    last_ = Clock::now();
    return true;
  }

  ~WindowPlay() {
    if (session_) session_->world().onDraw = nullptr;
  }

  // One frame; false once the game is over (closed, quit, or the screenshot taken).
  bool Frame() {
    if (quit_ || StopRequested()) return false;
    World& world = session_->world();
    if (!window_->PumpEvents(world.input()) || session_->host().quitRequested()) return false;
    // The game lays out in its portrait picture; a window of another shape gets bars.
    const Vector2 drawable = window_->drawableSize();
    const Rect content = ContentRect(drawable);
    window_->SetContentRect(content);
    renderer_->SetContentRect(drawable, content);
    world.ui().SetScreenSize(content.size());
    world.ui().SetTapSlop(kTapSlopPoints * window_->pixelsPerPoint());
    const auto now = Clock::now();
    // Screenshots step fixed frames, so the same command draws the same picture.
    const float seconds = capture_ ? Session::kFrameSeconds
                                   : std::clamp(static_cast<float>(std::chrono::duration<double>(now - last_).count()),
                                                0.0f, 0.1f);
    benchFrame_.interval = Milliseconds(now - last_);
    last_ = now;

    if (GameManager* game = GameManager::instance) {
      if (!levelChosen_) {
        levelChosen_ = true;
        game->StartAtLevel(options_.startLevel);
      }
      if (options_.bot) {
        if (!bot_) bot_.emplace(world, BotSettingsOf(options_));
        bot_->Step();
      }
    }
    const bool screenStands = stager_ && stager_->Step();
    if (stager_ && (stager_->failed() || frame_ > kScreenFrameLimit)) {
      std::fprintf(stderr, "The screen %s could not be reached (see the log above).\n", options_.screen.c_str());
      result_ = 1;
      return false;
    }
    overlay_->Update(seconds);
    session_->ServiceStore();
    const auto tickStart = Clock::now();
    world.Tick(seconds);
    window_->Present();
    if (capture_) frameTimes_.push_back(Milliseconds(Clock::now() - tickStart));
    if (options_.benchLot > 0) Bench(world, Milliseconds(Clock::now() - tickStart));
    if (options_.probe) probe_.Look(world);
#ifndef __EMSCRIPTEN__
    // Without vsync the loop would spin: hold it near 60 frames a second.
    if (!capture_ && !window_->vsync()) std::this_thread::sleep_until(now + std::chrono::microseconds(16000));
#endif

    ++frame_;
    if (capture_ && (stager_ ? screenStands : frame_ >= options_.frames)) {
      result_ = WriteScreenshot() ? 0 : 1;
      return false;
    }
    return true;
  }

  int result() const { return result_; }

 private:
  // --bench-lot: the lot is filled about a second after the level scene
  // stands, then every frame is measured.
  void Bench(World& world, double tickMs) {
    if (benchStaged_) {
      benchFrame_.update = tickMs - benchFrame_.draw - benchFrame_.gpuWait;
      const Vector2 size = world.ui().screenSize();
      bench_.Add(benchFrame_, benchVehicles_, renderer_->lastStats().meshes, static_cast<int>(size.x),
                 static_cast<int>(size.y));
      return;
    }
    if (!GameManager::instance || ++benchWait_ < 60) return;
    std::string error;
    ShowWholeLot(world);
    benchVehicles_ = FillLotForBench(world, options_.benchLot, error);
    if (benchVehicles_ < 0) {
      std::fprintf(stderr, "--bench-lot: %s\n", error.c_str());
      quit_ = true;
      return;
    }
    benchStaged_ = true;
  }

  bool WriteScreenshot() {
    const Vector2 size = window_->drawableSize();
    const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
    std::optional<std::filesystem::path> data;
    if (options_.data) data = *options_.data;
    if (!WritePng(*options_.screenshot, w, h, renderer_->ReadPixels(w, h), data)) return false;
    const RenderStats& stats = renderer_->lastStats();
    // The later half of the frames: the level stands, loading is over.
    const std::vector<double> settledFrames(frameTimes_.begin() + static_cast<long>(frameTimes_.size() / 2),
                                            frameTimes_.end());
    const std::vector<double> settledDraws(drawTimes_.begin() + static_cast<long>(drawTimes_.size() / 2),
                                           drawTimes_.end());
    std::printf(
        "{\"screenshot\":\"%s\",\"width\":%d,\"height\":%d,\"frames\":%d,\"scene\":\"%s\",\"driver\":\"%s\","
        "\"meshes\":%d,\"sprites\":%d,\"labels\":%d,\"widgets\":%d,\"draw_calls\":%d,\"scene_draw_calls\":%d,\"triangles\":%lld,\"taps\":%d,\"frame_ms_median\":%.2f,"
        "\"draw_ms_median\":%.2f}\n",
        options_.screenshot->c_str(), w, h, frame_, session_->scenes().activeSceneName().c_str(),
        window_->driver().c_str(), stats.meshes, stats.sprites, stats.labels, stats.widgets, stats.drawCalls,
        stats.sceneDrawCalls, static_cast<long long>(stats.triangles), bot_ ? bot_->taps() : 0,
        Median(settledFrames), Median(settledDraws));
    return true;
  }

  // A screen that has not come after a minute of frames never will.
  static constexpr int kScreenFrameLimit = 3600;
  // A finger's near miss on a vehicle, in window points (css pixels on a
  // phone): about half a fingertip, so the nearest car within it is taken.
  static constexpr float kTapSlopPoints = 24.0f;

  const Options options_;
  SdlWindow* window_;
  const bool capture_ = options_.screenshot.has_value();
  std::unique_ptr<GlRenderer> renderer_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<VideoOverlay> overlay_;
  std::optional<Bot> bot_;
  std::optional<ScreenStager> stager_;
  PlayProbe probe_;
  bool quit_ = false;
  bool levelChosen_ = true;
  int frame_ = 0;
  int result_ = 0;
  Clock::time_point last_;
  std::vector<double> frameTimes_;
  std::vector<double> drawTimes_;
  BenchFrames bench_;
  BenchFrame benchFrame_;
  bool benchStaged_ = false;
  int benchWait_ = 0;
  int benchVehicles_ = 0;
};

#ifdef __EMSCRIPTEN__
// The browser calls the frame loop; the window and the play live until the page goes.
struct BrowserPlay {
  std::unique_ptr<SdlWindow> window;
  std::unique_ptr<WindowPlay> play;
};

void BrowserFrame(void* data) {
  auto* browser = static_cast<BrowserPlay*>(data);
  if (!browser->play->Frame()) {
    emscripten_cancel_main_loop();
    std::puts("The game has ended; reload the page to play again.");
  }
}
#endif

int RunWindow(const Options& options) {
  // A person needs a screen; screenshots and an explicitly chosen driver do not.
  if (!options.screenshot && !std::getenv("SDL_VIDEODRIVER") && !SdlWindow::DisplayAvailable()) {
    std::fputs("No display found: the game window cannot open here. Run with --headless (and --bot to watch the "
               "bot play), or set SDL_VIDEODRIVER.\n",
               stderr);
    return 3;
  }
  std::string error;
  WindowOptions windowOptions;
  windowOptions.width = options.width;
  windowOptions.height = options.height;
  auto window = SdlWindow::Open(windowOptions, error);
  if (!window) {
    std::fprintf(stderr, "The game window could not open: %s\n", error.c_str());
    SdlWindow::Shutdown();
    return 1;
  }
#ifdef __EMSCRIPTEN__
  // main returns at once; the runtime stays and the browser runs the frames.
  auto* browser = new BrowserPlay{std::move(window), nullptr};
  browser->play = std::make_unique<WindowPlay>(options, browser->window.get());
  if (!browser->play->Start()) return 1;
  emscripten_set_main_loop_arg(BrowserFrame, browser, 0, false);
  return 0;
#else
  int result = 1;
  {
    WindowPlay play(options, window.get());
    if (play.Start()) {
      while (play.Frame()) {
      }
      result = play.result();
    }
  }
  CURBSIDE_LEAK_CHECK();
  window.reset();
  SdlWindow::Shutdown();
  return result;
#endif
}

}  // namespace
}  // namespace curb

int main(int argc, char** argv) {
  curb::InstallStopSignals();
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
#ifdef __EMSCRIPTEN__
  // The page mounts the saved profile (IndexedDB) at /data; the font subset is preloaded.
  if (!options->data) options->data = "/data";
  if (options->font.empty()) options->font = "/fonts/curbside.ttf";
#endif
  if (curb::LevelSceneMissing(*options, !options->headless)) return 1;
  if (!options->headless) return curb::RunWindow(*options);
  if (options->replay) return curb::RunReplay(*options);
  return options->bot ? curb::RunBot(*options) : curb::RunHeadless(*options);
}
