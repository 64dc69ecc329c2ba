// Whole plays: the built-in bot through 20 levels in this process, and the
// peak resident memory of the game program itself, headless and windowed
// (each run as a child process, so only its own pages count).
//
//   build/default/curbside_bench --benchmark_filter='HeadlessPlay|PeakMemory'

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/curbside/BotPlay.h"
#include "app/curbside/Options.h"
#include "app/curbside/Session.h"
#include "bench/BenchScene.h"

#ifndef CURBSIDE_RESOURCES
#define CURBSIDE_RESOURCES "resources"
#endif

extern char** environ;

namespace curb::bench {
namespace {

constexpr int kPlayLevels = 20;

void BM_HeadlessPlay(benchmark::State& state) {
  DropSharedStage();
  double simSeconds = 0, wallSeconds = 0;
  int wins = 0, levels = 0;
  for (auto _ : state) {
    TempDir data("play");
    Options options;
    options.headless = true;
    options.bot = true;
    options.levels = kPlayLevels;
    options.seed = 1;
    options.data = data.path.string();
    Session session(options, CURBSIDE_RESOURCES);
    const PlaySummary summary = PlayWithBot(session, options, {});
    if (!summary.completed) {
      state.SkipWithError("the bot play did not complete");
      return;
    }
    simSeconds += summary.simSeconds;
    wallSeconds += summary.wallSeconds;
    wins += summary.wins;
    levels += summary.levels;
  }
  state.counters["levels"] = benchmark::Counter(levels, benchmark::Counter::kAvgIterations);
  state.counters["wins"] = benchmark::Counter(wins, benchmark::Counter::kAvgIterations);
  state.counters["sim_s"] = benchmark::Counter(simSeconds, benchmark::Counter::kAvgIterations);
  state.counters["x_real_time"] = wallSeconds > 0 ? simSeconds / wallSeconds : 0;
}
BENCHMARK(BM_HeadlessPlay)->Unit(benchmark::kSecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

// Runs the game program with `args`; the child's peak resident set in MB, or -1.
double PeakResidentMegabytes(const std::vector<std::string>& args, std::string& error) {
  std::vector<char*> argv;
  std::string program = CURBSIDE_BINARY;
  argv.push_back(program.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    error = "could not start " + program;
    return -1;
  }
  int status = 0;
  rusage usage{};
  while (wait4(child, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      error = "lost the child process";
      return -1;
    }
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    error = program + " failed (status " + std::to_string(status) + ")";
    return -1;
  }
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in kilobytes on Linux
}

void ReportPeak(benchmark::State& state, const std::vector<std::string>& args) {
  double peak = 0;
  for (auto _ : state) {
    std::string error;
    const double megabytes = PeakResidentMegabytes(args, error);
    if (megabytes < 0) {
      state.SkipWithError(error.c_str());
      return;
    }
    peak = std::max(peak, megabytes);
  }
  state.counters["peak_rss_MB"] = peak;
}

void BM_PeakMemoryHeadless(benchmark::State& state) {
  TempDir data("rss");
  ReportPeak(state, {"--headless", "--bot", "--levels", std::to_string(kPlayLevels), "--seed", "1", "--data",
                     data.path.string()});
}
BENCHMARK(BM_PeakMemoryHeadless)->Unit(benchmark::kSecond)->Iterations(1);

// The window build drawing 300 frames of the level scene (the offscreen driver
// when nothing else is chosen, so it runs without a display).
void BM_PeakMemoryWindow(benchmark::State& state) {
  TempDir data("rss-window");
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::string shot = (data.path / "frame.png").string();
  ReportPeak(state, {"--bot", "--screenshot", shot, "--frames", "300", "--data", data.path.string()});
}
BENCHMARK(BM_PeakMemoryWindow)->Unit(benchmark::kSecond)->Iterations(1);

// The same with the lot of the frame benchmark: 120 vehicles of every kind
// and colour, all drawn, from the 60th frame of the level on.
void BM_PeakMemoryWindow120Vehicles(benchmark::State& state) {
  TempDir data("rss-window-120");
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::string shot = (data.path / "frame.png").string();
  ReportPeak(state, {"--bench-lot", "120", "--screenshot", shot, "--frames", "300", "--data", data.path.string()});
}
BENCHMARK(BM_PeakMemoryWindow120Vehicles)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
}  // namespace curb::bench
