#include "platform/random/Random.h"

#include <algorithm>
#include <chrono>

namespace curb {

namespace {

constexpr uint64_t kMultiplier = 6364136223846793005ULL;
constexpr uint64_t kIncrement = 1442695040888963407ULL;  // one fixed stream

// SplitMix64 finaliser: spreads nearby seeds (0, 1, 2, ...) far apart.
uint64_t Mix(uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// Range over the full int span: the width can reach 2^32 - 1.
int BoundedInt(Pcg32& engine, int min, int maxExclusive) {
  if (min >= maxExclusive) return min;
  const auto span = static_cast<uint32_t>(static_cast<int64_t>(maxExclusive) - min);
  return static_cast<int>(static_cast<int64_t>(min) + engine.NextBelow(span));
}

struct SeedSeries {
  std::optional<uint64_t> override;
  uint64_t drawn = 0;
};

SeedSeries& Series() {
  static SeedSeries series;
  return series;
}

}  // namespace

void Pcg32::Seed(uint64_t seed) {
  // The reference pcg32_srandom steps, with the seed mixed first.
  _state = 0;
  Next();
  _state += Mix(seed);
  Next();
}

uint32_t Pcg32::Next() {
  const uint64_t old = _state;
  _state = old * kMultiplier + kIncrement;
  const auto xorShifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
  const auto rotation = static_cast<uint32_t>(old >> 59);
  return (xorShifted >> rotation) | (xorShifted << ((32 - rotation) & 31));
}

uint32_t Pcg32::NextBelow(uint32_t bound) {
  if (bound == 0) return 0;
  // Reject the few low values that would make some results more likely.
  const uint32_t threshold = (0u - bound) % bound;
  for (;;) {
    const uint32_t r = Next();
    if (r >= threshold) return r % bound;
  }
}

float Random::Value() {
  // 24 bits fill a float's mantissa exactly; dividing by 2^24 - 1 makes 1 reachable.
  const uint32_t bits = _engine.Next() >> 8;
  return static_cast<float>(bits) / 16777215.0f;
}

int Random::Range(int min, int maxExclusive) { return BoundedInt(_engine, min, maxExclusive); }

float Random::Range(float min, float max) {
  if (max < min) std::swap(min, max);
  const float t = Value();
  // This form gives exactly min at t = 0 and exactly max at t = 1.
  const float value = min * (1.0f - t) + max * t;
  return std::clamp(value, min, max);
}

ClockRandom ClockRandom::Fresh() {
  SeedSeries& series = Series();
  const uint64_t count = series.drawn++;
  if (series.override) return ClockRandom(Mix(*series.override + count));
  // The counter keeps two generators made within one clock tick apart.
  const auto now = static_cast<uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  return ClockRandom(Mix(now) ^ Mix(count ^ 0xC10C4ULL));
}

void ClockRandom::SetSeedOverride(std::optional<uint64_t> seed) {
  Series().override = seed;
  Series().drawn = 0;
}

int ClockRandom::Next(int maxExclusive) { return maxExclusive <= 0 ? 0 : BoundedInt(_engine, 0, maxExclusive); }

int ClockRandom::Next(int min, int maxExclusive) { return BoundedInt(_engine, min, maxExclusive); }

double ClockRandom::NextDouble() {
  const uint64_t high = _engine.Next() >> 5;  // 27 bits
  const uint64_t low = _engine.Next() >> 6;   // 26 bits
  return static_cast<double>((high << 26) | low) * (1.0 / 9007199254740992.0);
}

}  // namespace curb
