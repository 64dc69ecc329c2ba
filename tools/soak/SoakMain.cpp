// The soak run: one long headless bot play (with props and revives) that
// judges memory and the object pool. Every --every attempts it prints the
// resident set and the live heap to stderr; at the end the heap's trend after
// the warm-up and the pool's largest size per template, each against its bound.
//
//   curbside-soak --levels N [--seed S] [--data DIR] [--every K] [--samples FILE]
//
// --samples writes every heap sample as CSV, to look at a trend by eye.
// Exit code 0 when the play completed, the heap trend stayed within its bound
// and every pool stayed within its bound; 1 otherwise, with one "[soak] FAILED"
// line per broken bound. Built under the sanitizers, any report also ends the
// run with an error.
//
// Knobs that prove the judge can fail (the soak's own, the game never reads them):
//   CURBSIDE_SOAK_LEAK_KB=K    the driver keeps K KB more per attempt
//   CURBSIDE_SOAK_POOL_BOUND=B every pool bound is at most B copies

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/curbside/BotPlay.h"
#include "app/curbside/Options.h"
#include "app/curbside/Session.h"
#include "core/PoolMgr.h"
#include "core/Types.h"
#include "level/LevelRecords.h"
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
double LiveHeapKb() {
#if defined(CURB_SOAK_ASAN)
  const double bytes = static_cast<double>(__sanitizer_get_current_allocated_bytes());
#else
  const double bytes = static_cast<double>(mallinfo2().uordblks);
#endif
  return bytes / 1024.0;
}

int EnvInt(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::atoi(text) : fallback;
}

// The pool's copies so far of the templates made most, and of the rest: a
// new copy is growth, not a leak, and each costs what its template costs.
constexpr std::array<std::string_view, 4> kCountedKeys = {"Bus", "Van", "Car", "Visitor"};
using Copies = std::array<int, kCountedKeys.size() + 1>;

Copies CopiesOf(const PoolMgr& pool) {
  Copies copies{};
  int counted = 0;
  for (size_t i = 0; i < kCountedKeys.size(); ++i) {
    auto found = pool.PeakSizes().find(kCountedKeys[i]);
    copies[i] = found == pool.PeakSizes().end() ? 0 : found->second;
    counted += copies[i];
  }
  copies.back() = pool.copiesMade() - counted;
  return copies;
}

// One heap reading, taken at two quiet points of every attempt: right after
// its level is set up and right after it ends.
struct Sample {
  int attempt;  // 1-based
  bool atEnd;   // false: the level was just set up
  double heapKb;
  Copies copies;
};

// Least squares of the heap on the attempt number, the point a sample was
// taken at and the pool's copies per template. The attempt's coefficient is
// the growth per attempt that neither a bigger pool nor the point explains:
// levels differ in size, a leak grows without end.
double TrendKbPerAttempt(const std::vector<Sample>& samples, size_t from) {
  constexpr size_t kTerms = 2 + std::tuple_size_v<Copies>;
  auto terms = [](const Sample& sample) {
    std::array<double, kTerms> row{static_cast<double>(sample.attempt), sample.atEnd ? 1.0 : 0.0};
    for (size_t i = 0; i < sample.copies.size(); ++i) row[2 + i] = sample.copies[i];
    return row;
  };
  // Centred, so no intercept term is needed.
  const double count = static_cast<double>(samples.size() - from);
  std::array<double, kTerms> mean{};
  double meanHeap = 0;
  for (size_t i = from; i < samples.size(); ++i) {
    const auto row = terms(samples[i]);
    for (size_t t = 0; t < kTerms; ++t) mean[t] += row[t] / count;
    meanHeap += samples[i].heapKb / count;
  }
  double normal[kTerms][kTerms + 1] = {};
  for (size_t i = from; i < samples.size(); ++i) {
    auto row = terms(samples[i]);
    for (size_t t = 0; t < kTerms; ++t) row[t] -= mean[t];
    for (size_t r = 0; r < kTerms; ++r) {
      for (size_t c = 0; c < kTerms; ++c) normal[r][c] += row[r] * row[c];
      normal[r][kTerms] += row[r] * (samples[i].heapKb - meanHeap);
    }
  }
  // Gauss-Jordan in term order, the attempt first. A term the earlier ones
  // already explain (a pool that made no copy after the warm-up, two pools
  // that grew together) leaves a pivot of about zero and is left out.
  std::array<double, kTerms> diagonal{};
  for (size_t t = 0; t < kTerms; ++t) diagonal[t] = normal[t][t];
  std::array<bool, kTerms> used{};
  for (size_t col = 0; col < kTerms; ++col) {
    if (normal[col][col] <= 1e-9 * diagonal[col] || normal[col][col] <= 0) continue;
    used[col] = true;
    for (size_t r = 0; r < kTerms; ++r) {
      if (r == col) continue;
      const double factor = normal[r][col] / normal[col][col];
      for (size_t c = 0; c <= kTerms; ++c) normal[r][c] -= factor * normal[col][c];
    }
  }
  return used[0] ? normal[0][kTerms] / normal[0][0] : 0.0;
}

// The most copies of one template a pool may hold at once. A level's lot is
// given back before the next is built, so a vehicle pool needs no more copies
// than the largest shipped layout sets out of that kind, and the garage pool
// no more than the most garages a level has. Passengers: the 25 queue places
// and a full bus (10 seats) in each of the 7 slots. Effects, toasts, emoji and
// helicopters live for moments; a few at once. Past its bound a pool is
// handing out copies it never gets back.
struct PoolBounds {
  std::map<std::string, int, std::less<>> byKey;
  int otherwise = 16;
  int layouts = 0;  // shipped layouts read: none means the bounds are not the game's
  int Of(std::string_view key) const {
    auto found = byKey.find(key);
    return found == byKey.end() ? otherwise : found->second;
  }
};

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

PoolBounds PoolBoundsOf(const std::filesystem::path& resources) {
  PoolBounds bounds;
  bounds.byKey["Visitor"] = 25 + 7 * 10;
  for (CarType type : {CarType::Bus, CarType::Van, CarType::Car}) bounds.byKey[std::string(ToString(type))] = 0;
  bounds.byKey["UndergroundParking"] = 0;
  std::error_code error;
  for (std::filesystem::recursive_directory_iterator it(resources / "Data", error), end; !error && it != end;
       it.increment(error)) {
    const std::filesystem::directory_entry& entry = *it;
    std::error_code unreadable;
    if (!entry.is_regular_file(unreadable) || entry.path().extension() != ".json") continue;
    const std::string folder = entry.path().parent_path().parent_path().filename().string();
    const std::string what = entry.path().string();
    if (folder == "VehicleData") {
      const auto layout = ReadVehicleSaveData(ReadText(entry.path()), what);
      if (!layout) continue;
      ++bounds.layouts;
      std::map<std::string, int, std::less<>> counts;
      for (const VehicleData& vehicle : layout->vehicles) ++counts[std::string(ToString(vehicle.carType))];
      for (const auto& [key, count] : counts)
        if (auto bound = bounds.byKey.find(key); bound != bounds.byKey.end())
          bound->second = std::max(bound->second, count);
    } else if (folder == "UndergroundParkingData") {
      const auto garages = ReadUndergroundParkingSaveData(ReadText(entry.path()), what);
      if (!garages) continue;
      int& bound = bounds.byKey["UndergroundParking"];
      bound = std::max(bound, static_cast<int>(garages->parkingDataList.size()));
    }
  }
  return bounds;
}

int Run(int argc, char** argv) {
  Options options;
  options.headless = true;
  options.bot = true;
  options.botProps = true;
  options.levels = 1000;
  int every = 50;
  std::string samplesPath;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i], value = argv[i + 1];
    if (flag == "--levels") options.levels = std::max(1, std::atoi(value.c_str()));
    else if (flag == "--seed") options.seed = std::strtoull(value.c_str(), nullptr, 10);
    else if (flag == "--data") options.data = value;
    else if (flag == "--every") every = std::max(1, std::atoi(value.c_str()));
    else if (flag == "--samples") samplesPath = value;
    else {
      std::fprintf(stderr, "usage: curbside-soak --levels N [--seed S] [--data DIR] [--every K] [--samples FILE]\n");
      return 2;
    }
  }
  if ((argc - 1) % 2 != 0) {
    std::fprintf(stderr, "curbside-soak: %s needs a value\n", argv[argc - 1]);
    return 2;
  }
  const int leakKb = std::max(0, EnvInt("CURBSIDE_SOAK_LEAK_KB", 0));
  const int poolCap = EnvInt("CURBSIDE_SOAK_POOL_BOUND", 0);
  if (leakKb > 0) std::fprintf(stderr, "[soak] CURBSIDE_SOAK_LEAK_KB: keeping %d KB more per attempt\n", leakKb);
  if (poolCap > 0) std::fprintf(stderr, "[soak] CURBSIDE_SOAK_POOL_BOUND: no pool bound above %d\n", poolCap);
  Log::SetConsoleLevel(LogLevel::Error);

  std::vector<Sample> samples;
  std::vector<std::unique_ptr<char[]>> kept;  // the provoked leak, freed at the end
  int attempts = 0, wins = 0;
  PlaySummary summary;
  // The pool goes with the session's world: its peaks are taken before.
  std::map<std::string, int, std::less<>> peaks;
  {
    Session session(options, CURBSIDE_RESOURCES);
    auto take = [&](bool atEnd) {
      samples.push_back({attempts + (atEnd ? 0 : 1), atEnd, LiveHeapKb(), CopiesOf(PoolMgr::Of(session.world()))});
    };
    summary = PlayWithBot(
        session, options,
        [&](const AttemptResult& attempt) {
          ++attempts;
          wins += attempt.win ? 1 : 0;
          if (leakKb > 0) {
            kept.push_back(std::make_unique<char[]>(static_cast<size_t>(leakKb) * 1024));
            std::fill_n(kept.back().get(), static_cast<size_t>(leakKb) * 1024, '\1');
          }
          take(true);
          if (attempts % every == 0 || attempts == options.levels)
            std::fprintf(stderr, "[soak] attempt %d level %d %s: rss %.1f MB, heap %.1f MB, wins %d\n", attempts,
                         attempt.level, attempt.name.c_str(), ResidentMb(), samples.back().heapKb / 1024.0, wins);
        },
        [&](GameManager&, bool) { take(false); });
    peaks = PoolMgr::Of(session.world()).PeakSizes();
  }
  kept.clear();

  if (!samplesPath.empty()) {
    std::ofstream out(samplesPath);
    out << "attempt,point,heap_kb";
    for (std::string_view key : kCountedKeys) out << ',' << key;
    out << ",other\n";
    for (const Sample& sample : samples) {
      out << sample.attempt << ',' << (sample.atEnd ? "end" : "start") << ',' << sample.heapKb;
      for (int copies : sample.copies) out << ',' << copies;
      out << '\n';
    }
  }

  std::vector<std::string> failures;
  if (!summary.completed) failures.push_back("the play did not start");
  // Warm-up: the first fifth (at least ten attempts) fills caches, the pool and
  // the allocator's arenas. After it the heap may grow only as far as new pool
  // copies explain. The bound is half a leak of 4 KB per attempt; on seed 7 the
  // trend stays within 1 KB of zero from 30 attempts on, and a shorter run
  // cannot tell a few KB from one level being larger than the next.
  constexpr double kTrendBoundKb = 2.0;
  constexpr int kJudgedAttempts = 20;
  const int warm = std::max(10, attempts / 5);
  size_t from = 0;
  while (from < samples.size() && samples[from].attempt <= warm) ++from;
  double trend = 0;
  if (attempts - warm >= kJudgedAttempts) {
    trend = TrendKbPerAttempt(samples, from);
    std::fprintf(stderr, "[soak] heap trend after the warm-up (%zu samples): %+.2f KB per attempt, bound %.1f KB\n",
                 samples.size() - from, trend, kTrendBoundKb);
    if (trend > kTrendBoundKb) {
      char line[160];
      std::snprintf(line, sizeof line, "heap trend after the warm-up: %+.2f KB per attempt, bound %.1f KB", trend,
                    kTrendBoundKb);
      failures.push_back(line);
    }
  } else {
    failures.push_back("too few attempts to judge the heap: " + std::to_string(attempts) + ", at least " +
                       std::to_string(warm + kJudgedAttempts) + " needed");
  }

  const PoolBounds bounds = PoolBoundsOf(CURBSIDE_RESOURCES);
  if (bounds.layouts == 0)
    failures.push_back(std::string("no level layout under ") + CURBSIDE_RESOURCES + "/Data to bound the pools by");
  std::fprintf(stderr, "[soak] largest pool size per template (bound):");
  for (const auto& [key, peak] : peaks) {
    const int bound = poolCap > 0 ? std::min(poolCap, bounds.Of(key)) : bounds.Of(key);
    std::fprintf(stderr, " %s=%d (%d)", key.c_str(), peak, bound);
    if (peak > bound)
      failures.push_back("pool " + key + ": " + std::to_string(peak) + " copies at once, bound " +
                         std::to_string(bound));
  }
  std::fprintf(stderr, "\n");

  const double firstMb = samples.empty() ? 0 : samples.front().heapKb / 1024.0;
  const double lastMb = samples.empty() ? 0 : samples.back().heapKb / 1024.0;
  std::printf("{\"attempts\":%d,\"wins\":%d,\"completed\":%s,\"heap_first_mb\":%.1f,\"heap_last_mb\":%.1f,"
              "\"heap_trend_kb_per_attempt\":%.2f,\"rss_end_mb\":%.1f,\"failures\":%zu,\"wall_seconds\":%.1f}\n",
              attempts, wins, summary.completed ? "true" : "false", firstMb, lastMb, trend, ResidentMb(),
              failures.size(), summary.wallSeconds);
  for (const std::string& failure : failures) std::fprintf(stderr, "[soak] FAILED %s\n", failure.c_str());
  return failures.empty() ? 0 : 1;
}

}  // namespace
}  // namespace curb

int main(int argc, char** argv) { return curb::Run(argc, argv); }
