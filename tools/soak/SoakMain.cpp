// The soak run: one long headless bot play (with props and revives) that
// watches memory and the object pool. Every --every attempts it prints the
// resident set and the live heap to stderr; at the end the pool's largest size
// per template, and whether memory stayed flat after the warm-up.
//
//   curbside-soak --levels N [--seed S] [--data DIR] [--every K]
//
// Exit code 0 when the play completed and memory stayed flat; 1 otherwise.
// Built under the sanitizers, any report also ends the run with an error.

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/curbside/BotPlay.h"
#include "app/curbside/Options.h"
#include "app/curbside/Session.h"
#include "core/PoolMgr.h"
#include "platform/log/Log.h"

// gcc says __SANITIZE_ADDRESS__, clang __has_feature(address_sanitizer).
#if defined(__SANITIZE_ADDRESS__)
#define CURB_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CURB_SOAK_ASAN 1
#endif
#endif

#if defined(CURB_SOAK_ASAN)
// From the sanitizer runtime (gcc ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#ifndef CURBSIDE_RESOURCES
#define CURBSIDE_RESOURCES "resources"
#endif

namespace curb {
namespace {

double ResidentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Bytes the program holds on the heap right now: the allocator's own count,
// which unlike the resident set ignores the sanitizer's quarantine and free lists.
double LiveHeapMb() {
#if defined(CURB_SOAK_ASAN)
  const double bytes = static_cast<double>(__sanitizer_get_current_allocated_bytes());
#else
  const double bytes = static_cast<double>(mallinfo2().uordblks);
#endif
  return bytes / (1024.0 * 1024.0);
}

struct Sample {
  int attempt;
  double residentMb;
  double heapMb;
};

double MaxHeap(const std::vector<Sample>& samples, size_t from, size_t to) {
  double most = 0;
  for (size_t i = from; i < to && i < samples.size(); ++i) most = std::max(most, samples[i].heapMb);
  return most;
}

int Run(int argc, char** argv) {
  Options options;
  options.headless = true;
  options.bot = true;
  options.botProps = true;
  options.levels = 1000;
  int every = 50;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--levels") options.levels = std::max(1, std::atoi(value.c_str()));
    else if (flag == "--seed") options.seed = std::strtoull(value.c_str(), nullptr, 10);
    else if (flag == "--data") options.data = value;
    else if (flag == "--every") every = std::max(1, std::atoi(value.c_str()));
    else {
      std::fprintf(stderr, "usage: curbside-soak --levels N [--seed S] [--data DIR] [--every K]\n");
      return 2;
    }
  }
  Log::SetConsoleLevel(LogLevel::Error);

  std::vector<Sample> samples;  // one per attempt
  int wins = 0;
  PlaySummary summary;
  // The pool goes with the session's world: its peaks are taken before.
  std::map<std::string, int, std::less<>> peaks;
  {
    Session session(options, CURBSIDE_RESOURCES);
    summary = PlayWithBot(session, options, [&](const AttemptResult& attempt) {
      wins += attempt.win ? 1 : 0;
      samples.push_back({static_cast<int>(samples.size()) + 1, ResidentMb(), LiveHeapMb()});
      const Sample& sample = samples.back();
      if (sample.attempt % every == 0 || sample.attempt == options.levels)
        std::fprintf(stderr, "[soak] attempt %d level %d %s: rss %.1f MB, heap %.1f MB, wins %d\n", sample.attempt,
                     attempt.level, attempt.name.c_str(), sample.residentMb, sample.heapMb, wins);
    });
    peaks = PoolMgr::Of(session.world()).PeakSizes();
  }

  std::fprintf(stderr, "[soak] largest pool size per template:");
  for (const auto& [key, peak] : peaks) std::fprintf(stderr, " %s=%d", key.c_str(), peak);
  std::fprintf(stderr, "\n");

  // Warm-up: the first fifth (at least ten attempts) fills caches, the pool and
  // the allocator's arenas. After it the heap's high-water mark over the last
  // quarter may not exceed that over the second fifth by more than a margin:
  // levels differ in size, a leak grows without end.
  const size_t n = samples.size();
  const size_t warm = std::max<size_t>(10, n / 5);
  bool flat = true;
  double settled = 0, late = 0;
  if (n >= warm + 10) {
    settled = MaxHeap(samples, warm, std::max(warm + 5, 2 * n / 5));
    late = MaxHeap(samples, n - n / 4, n);
    flat = late <= settled * 1.10 + 4.0;
  }
  // The trend after the warm-up, in MB per 100 attempts (least squares): a slow leak shows here first.
  double slope = 0;
  if (n >= warm + 10) {
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    const double count = static_cast<double>(n - warm);
    for (size_t i = warm; i < n; ++i) {
      const double x = static_cast<double>(samples[i].attempt), y = samples[i].heapMb;
      sx += x, sy += y, sxx += x * x, sxy += x * y;
    }
    const double denominator = count * sxx - sx * sx;
    if (denominator > 0) slope = 100.0 * (count * sxy - sx * sy) / denominator;
  }
  std::fprintf(stderr, "[soak] heap trend after warm-up: %+.2f MB per 100 attempts\n", slope);
  std::printf("{\"attempts\":%zu,\"wins\":%d,\"completed\":%s,\"heap_settled_mb\":%.1f,\"heap_late_mb\":%.1f,"
              "\"heap_trend_mb_per_100\":%.2f,\"rss_end_mb\":%.1f,\"flat\":%s,\"wall_seconds\":%.1f}\n",
              n, wins, summary.completed ? "true" : "false", settled, late, slope, n ? samples.back().residentMb : 0.0,
              flat ? "true" : "false", summary.wallSeconds);
  if (!summary.completed) std::fprintf(stderr, "[soak] the play did not start\n");
  if (!flat) std::fprintf(stderr, "[soak] the heap grew after the warm-up: %.1f MB -> %.1f MB\n", settled, late);
  return summary.completed && flat ? 0 : 1;
}

}  // namespace
}  // namespace curb

int main(int argc, char** argv) { return curb::Run(argc, argv); }
