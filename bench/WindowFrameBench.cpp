// A frame of the window build with 120 vehicles in the lot, drawn by
// whatever OpenGL the machine has (Mesa's software renderer in CI: run with
// SDL_VIDEODRIVER=offscreen, which this sets when nothing else is chosen).
// The camera takes a pose that shows the whole lot, so every vehicle is drawn.
// Mesa's software renderer draws on the calling thread (LP_NUM_THREADS=0), so
// the frame's CPU time is the whole frame on one core, whatever else the
// machine runs; its worker threads would leave the wall time to the load.
// The threaded frame below is that wall time, with three of them.
//
//   build/default/curbside_bench --benchmark_filter=WindowFrame

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "app/curbside/BenchLot.h"
#include "app/curbside/Options.h"
#include "app/curbside/Session.h"
#include "platform/render/gl/GlRenderer.h"
#include "platform/scene/World.h"
#include "platform/ui/UiSystem.h"
#include "platform/window/SdlWindow.h"
#include "presentation/GameArt.h"

namespace curb {
namespace {

constexpr int kVehicles = 120;

struct Stage {
  std::unique_ptr<SdlWindow> window;
  std::unique_ptr<GlRenderer> renderer;
  std::unique_ptr<Session> session;
  std::filesystem::path data;
  int vehicles = 0;

  bool Build(std::string& error) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LP_NUM_THREADS", "0", 0);
    window = SdlWindow::Open(WindowOptions{.vsync = false}, error);
    if (!window) return false;
    GlRendererOptions renderOptions;
    renderOptions.resourceRoot = CURBSIDE_RESOURCES;
    renderOptions.art = std::make_shared<GameArt>();
    renderer = GlRenderer::Create(renderOptions);
    if (!renderer) {
      error = "no renderer";
      return false;
    }
    data = std::filesystem::temp_directory_path() / ("curbside-bench-" + std::to_string(::getpid()));
    Options options;
    options.data = data.string();
    session = std::make_unique<Session>(options, CURBSIDE_RESOURCES);
    World& world = session->world();
    world.ui().SetScreenSize(window->drawableSize());
    world.ui().SetTextMeasure([this](std::string_view text, int size) { return renderer->MeasureText(text, size); });
    if (!session->LoadScene("Game")) {
      error = "no level scene";
      return false;
    }
    session->Tick();
    ShowWholeLot(world);
    vehicles = FillLotForBench(world, kVehicles, error);
    if (vehicles < 0) return false;
    world.onDraw = [this] { renderer->Draw(session->world()); };
    return true;
  }

  ~Stage() {
    if (session) session->world().onDraw = nullptr;
    session.reset();
    renderer.reset();
    window.reset();
    std::error_code ignored;
    std::filesystem::remove_all(data, ignored);
  }
};

Stage* TheStage(std::string& error) {
  static Stage* stage = [&]() -> Stage* {
    auto built = new Stage();
    if (!built->Build(error)) return nullptr;
    return built;
  }();
  return stage;
}

void RunFrames(benchmark::State& state, Stage& stage) {
  for (auto _ : state) {
    stage.session->Tick();
    stage.renderer->Finish();
    stage.window->Present();
  }
  const RenderStats& stats = stage.renderer->lastStats();
  state.counters["vehicles"] = stage.vehicles;
  state.counters["meshes"] = stats.meshes;
  state.counters["draw_calls"] = stats.drawCalls;
  state.counters["scene_draw_calls"] = stats.sceneDrawCalls;
  state.counters["triangles"] = static_cast<double>(stats.triangles);
}

// One whole frame: the game's update, the drawing, and the GPU finishing it.
void BM_WindowFrame120Vehicles(benchmark::State& state) {
  std::string error;
  Stage* stage = TheStage(error);
  if (!stage) {
    state.SkipWithError(("no window build here: " + error).c_str());
    return;
  }
  RunFrames(state, *stage);
}
BENCHMARK(BM_WindowFrame120Vehicles)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The same frame with the software renderer drawing on three threads of its
// own, as a player's machine would: the calling thread's CPU time leaves
// their work out, so this one is wall time. Mesa reads the thread count once
// per process, so it runs apart (tools/run-bench.sh window3).
void BM_ThreadedWindowFrame120Vehicles(benchmark::State& state) {
  const char* threads = std::getenv("LP_NUM_THREADS");
  if (!threads || std::string(threads) != "3") {
    state.SkipWithError("run with LP_NUM_THREADS=3, in a process of its own (tools/run-bench.sh window3)");
    return;
  }
  std::string error;
  Stage* stage = TheStage(error);
  if (!stage) {
    state.SkipWithError(("no window build here: " + error).c_str());
    return;
  }
  RunFrames(state, *stage);
}
BENCHMARK(BM_ThreadedWindowFrame120Vehicles)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Drawing alone, the same frame again.
void BM_WindowDraw120Vehicles(benchmark::State& state) {
  std::string error;
  Stage* stage = TheStage(error);
  if (!stage) {
    state.SkipWithError(("no window build here: " + error).c_str());
    return;
  }
  World& world = stage->session->world();
  for (auto _ : state) {
    stage->renderer->Draw(world);
    stage->renderer->Finish();
  }
}
BENCHMARK(BM_WindowDraw120Vehicles)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
}  // namespace curb

BENCHMARK_MAIN();
