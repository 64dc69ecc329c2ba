#pragma once
// Random numbers for the game. Every draw is computed with integer arithmetic
// and one correctly rounded division, so a seed gives the same sequence on
// every platform and compiler (the standard distributions do not promise that).

#include <cstdint>
#include <optional>

namespace curb {

// PCG32 (XSH RR, 64-bit state): small, fast and fully specified.
class Pcg32 {
 public:
  explicit Pcg32(uint64_t seed = 0) { Seed(seed); }
  void Seed(uint64_t seed);
  uint32_t Next();
  // Uniform in [0, bound) without modulo bias; 0 when bound is 0.
  uint32_t NextBelow(uint32_t bound);

 private:
  uint64_t _state = 0;
};

// The game's one seedable source: uniform value, integer range, float range.
class Random {
 public:
  explicit Random(uint64_t seed) : _engine(seed) {}
  void Seed(uint64_t seed) { _engine.Seed(seed); }

  // Uniform in [0, 1]; both 0 and 1 can come out.
  float Value();
  // Uniform in [min, maxExclusive); returns min when min >= maxExclusive.
  int Range(int min, int maxExclusive);
  // Uniform in [min, max], both ends included; reversed bounds are swapped.
  float Range(float min, float max);
  // Raw 32 random bits, for shuffles and hashing.
  uint32_t NextBits() { return _engine.Next(); }

 private:
  Pcg32 _engine;
};

// A general-purpose generator seeded from the clock, for the places where the
// game asks for a fresh one. Headless seeded runs set a seed override so that
// every Fresh() takes the next seed of a fixed series instead of the clock.
class ClockRandom {
 public:
  static ClockRandom Fresh();
  // nullopt returns to clock seeding. Setting a value restarts its series.
  static void SetSeedOverride(std::optional<uint64_t> seed);

  explicit ClockRandom(uint64_t seed) : _engine(seed) {}

  // Uniform in [0, maxExclusive); 0 when maxExclusive <= 0.
  int Next(int maxExclusive);
  // Uniform in [min, maxExclusive); min when min >= maxExclusive.
  int Next(int min, int maxExclusive);
  // Uniform in [0, 1), 53 random bits.
  double NextDouble();

 private:
  Pcg32 _engine;
};

}  // namespace curb
