/*
 * Checks two random generators by the numbers they hand out: Random, whose sequence follows from
 * its seed and is pinned to exact values, and ClockRandom, whose fresh instances differ unless a
 * seed override makes them repeatable. Draws and Picks turn generators into vectors, so whole
 * sequences compare with one ==. The override is static state that outlives a test, so the
 * ClockRandom tests share a fixture that clears it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <set>
#include <vector>

#include "platform/random/Random.h"

namespace curb {
namespace {

// Takes the generator by reference, so the caller's own one moves on by 150 draws. Mixing three
// kinds of draw lets a change in any of them show in the comparison.
std::vector<float> Draws(Random& random) {
  std::vector<float> out;
  for (int i = 0; i < 50; ++i) {
    out.push_back(random.Value());
    out.push_back(static_cast<float>(random.Range(-1000, 1000)));
    out.push_back(random.Range(-3.0f, 3.0f));
  }
  return out;
}

TEST(RandomTest, SameSeedSameSequence) {
  Random a(1234), b(1234), other(1235);
  const std::vector<float> first = Draws(a);
  EXPECT_EQ(first, Draws(b));
  EXPECT_NE(first, Draws(other));
  // By now a is 150 draws past its start, so equality needs Seed to reset the whole state.
  a.Seed(1234);
  EXPECT_EQ(Draws(a), first) << "Seed restarts the sequence";
}

// Recorded runs replay only if these never change, on any platform or compiler.
TEST(RandomTest, SequenceIsPinned) {
  Random random(42);
  // Braced initialisers run left to right, which fixes the order of the draws; as function
  // arguments they could run in any order.
  const float values[] = {random.Value(), random.Value(), random.Value()};
  EXPECT_EQ(values[0], 0.929593980f);
  EXPECT_EQ(values[1], 0.154479519f);
  EXPECT_EQ(values[2], 0.143500701f);
  random.Seed(42);
  const int ranges[] = {random.Range(0, 100), random.Range(0, 100), random.Range(0, 100)};
  EXPECT_EQ(ranges[0], 17);
  EXPECT_EQ(ranges[1], 59);
  EXPECT_EQ(ranges[2], 32);
}

TEST(RandomTest, IntegerRangeStaysWithinBounds) {
  struct Case {
    int min, maxExclusive;
    bool everyValueSeen;  // small spans must reach every value
  };
  // {7, 8} can give only 7. The span from INT_MIN to INT_MAX is 4294967295, more than an int
  // holds, so this case catches a span worked out in int.
  const Case cases[] = {
      {0, 10, true}, {-5, 5, true}, {7, 8, true}, {0, 2, true}, {INT_MIN, INT_MAX, false}, {INT_MAX - 3, INT_MAX, true},
  };
  Random random(7);
  for (const Case& c : cases) {
    std::set<int> seen;
    for (int i = 0; i < 5000; ++i) {
      const int v = random.Range(c.min, c.maxExclusive);
      ASSERT_GE(v, c.min) << c.min << ".." << c.maxExclusive;
      ASSERT_LT(v, c.maxExclusive) << c.min << ".." << c.maxExclusive;
      seen.insert(v);
    }
    if (c.everyValueSeen) {
      // {-5, 5} must give 10 distinct values. The subtraction runs for small spans only, since
      // INT_MAX - INT_MIN would overflow.
      EXPECT_EQ(seen.size(), static_cast<size_t>(c.maxExclusive - c.min)) << c.min << ".." << c.maxExclusive;
    }
  }
}

TEST(RandomTest, EqualOrReversedBounds) {
  Random random(3);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(random.Range(5, 5), 5);
    // A reversed integer range gives its first bound; the reversed float range below still draws
    // between the two.
    EXPECT_EQ(random.Range(10, 3), 10);
    EXPECT_EQ(random.Range(2.5f, 2.5f), 2.5f);
    const float reversed = random.Range(5.0f, 1.0f);
    EXPECT_GE(reversed, 1.0f);
    EXPECT_LE(reversed, 5.0f);
  }
}

TEST(RandomTest, ValueAndFloatRangeReachBothEnds) {
  // Seeds found by search whose first draw is the top or the bottom of the range.
  constexpr uint64_t kSeedForOne = 5028255;
  constexpr uint64_t kSeedForZero = 26953157;
  EXPECT_EQ(Random(kSeedForOne).Value(), 1.0f);
  EXPECT_EQ(Random(kSeedForZero).Value(), 0.0f);
  EXPECT_EQ(Random(kSeedForOne).Range(-2.5f, 7.25f), 7.25f);
  EXPECT_EQ(Random(kSeedForZero).Range(-2.5f, 7.25f), -2.5f);
  EXPECT_EQ(Random(kSeedForOne).Range(0.1f, 0.3f), 0.3f);

  Random random(11);
  float low = 1, high = 0;
  for (int i = 0; i < 20000; ++i) {
    const float v = random.Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    low = std::min(low, v);
    high = std::max(high, v);
    const float r = random.Range(-0.5f, 0.25f);
    ASSERT_GE(r, -0.5f);
    ASSERT_LE(r, 0.25f);
  }
  // Of 20000 even draws about 20 fall below 0.001, and as many above 0.999.
  EXPECT_LT(low, 0.001f);
  EXPECT_GT(high, 0.999f);
}

class ClockRandomTest : public ::testing::Test {
 protected:
  // gtest runs this after a failed assertion too, so no override reaches the next test.
  void TearDown() override { ClockRandom::SetSeedOverride(std::nullopt); }

  // The numbers of generator g stand at 8g to 8g + 7 of the result.
  static std::vector<int> Picks(int generators) {
    std::vector<int> out;
    for (int g = 0; g < generators; ++g) {
      ClockRandom random = ClockRandom::Fresh();
      for (int i = 0; i < 8; ++i) out.push_back(random.Next(1000000));
    }
    return out;
  }
};

TEST_F(ClockRandomTest, SeedOverrideMakesFreshGeneratorsRepeatable) {
  ClockRandom::SetSeedOverride(99);
  const std::vector<int> first = Picks(3);
  // Setting the same seed again must restart the series of generators, not carry it on.
  ClockRandom::SetSeedOverride(99);
  EXPECT_EQ(Picks(3), first);

  // Successive generators of the series differ from each other.
  const std::vector<int> a(first.begin(), first.begin() + 8), b(first.begin() + 8, first.begin() + 16);
  EXPECT_NE(a, b);
  ClockRandom::SetSeedOverride(100);
  EXPECT_NE(Picks(3), first);
}

TEST_F(ClockRandomTest, ClockSeededGeneratorsDifferEvenWithinOneTick) {
  // Two lists of eight numbers below a million practically never match by chance, so equality
  // would mean a shared seed.
  EXPECT_NE(Picks(1), Picks(1));
}

TEST_F(ClockRandomTest, BoundsOfNextAndNextDouble) {
  ClockRandom random(5);
  for (int i = 0; i < 5000; ++i) {
    const int n = random.Next(10);
    ASSERT_GE(n, 0);
    ASSERT_LT(n, 10);
    const int m = random.Next(-3, 4);
    ASSERT_GE(m, -3);
    ASSERT_LT(m, 4);
    const double d = random.NextDouble();
    ASSERT_GE(d, 0.0);
    ASSERT_LT(d, 1.0);
  }
  // A bound of zero or less gives 0, and an empty or reversed pair gives its first bound.
  EXPECT_EQ(random.Next(0), 0);
  EXPECT_EQ(random.Next(-4), 0);
  EXPECT_EQ(random.Next(6, 6), 6);
  EXPECT_EQ(random.Next(6, 2), 6);
}

}  // namespace
}  // namespace curb
