// The sound mix's headroom and limiter on the game's own clips: a burst of
// the loudest ones started together neither saturates the sum nor passes
// the ceiling, and a lone clip keeps its shape.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/audio/MixLimiter.h"

namespace curb {
namespace {

namespace fs = std::filesystem;

// The 16-bit samples of a PCM WAV file (all the game ships).
std::vector<int16_t> Samples(const std::string& clip) {
  std::ifstream in(fs::path(CURBSIDE_RESOURCES) / "Audio" / (clip + ".wav"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const uint32_t size = u32(at + 4);
    if (bytes.compare(at, 4, "data") == 0) {
      std::vector<int16_t> samples(std::min<size_t>(size, bytes.size() - at - 8) / 2);
      std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
      return samples;
    }
    at += 8 + size + (size & 1u);
  }
  ADD_FAILURE() << clip << " has no data";
  return {};
}

int Peak(const std::vector<int16_t>& samples) {
  int peak = 0;
  for (int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

// Several vehicles arriving and boarding at once over the music: every
// effect once, four boardings and four arrivals in all.
std::vector<std::string> Burst() {
  std::vector<std::string> clips = {"bgm1",    "carLeaveBusStop",    "carMoveToBusStop", "celebrate", "coin",
                                    "difficultyIncrease", "helicopter", "hitCar",   "loseGame",  "passengerGetInCar",
                                    "tapButton", "winGame"};
  for (int more = 0; more < 3; ++more) {
    clips.push_back("passengerGetInCar");
    clips.push_back("carMoveToBusStop");
  }
  return clips;
}

// The burst summed the way the mixer sums it; returns the saturated samples.
size_t Mix(std::vector<int16_t>& mix, int volume) {
  size_t saturated = 0;
  for (const std::string& clip : Burst()) {
    const std::vector<int16_t> samples = Samples(clip);
    if (mix.size() < samples.size()) mix.resize(samples.size(), 0);
    saturated += MixChannelInto(mix.data(), samples.data(), samples.size(), volume);
  }
  return saturated;
}

TEST(MixLimiter, ABurstOfTheLoudestClipsNeverClips) {
  std::vector<int16_t> full;
  EXPECT_GT(Mix(full, MixLimiter::kMaxVolume), 0u) << "at full volume the burst saturates: the test sees the fault";

  std::vector<int16_t> mix;
  EXPECT_EQ(Mix(mix, MixLimiter::kChannelVolume), 0u) << "each channel's headroom keeps the sum in range";
  MixLimiter limiter(22050, 1);
  limiter.Process(mix.data(), mix.size());
  const int ceiling = static_cast<int>(MixLimiter::kCeiling * 32767);
  EXPECT_LE(Peak(mix), ceiling);
  EXPECT_GT(Peak(mix), ceiling * 9 / 10) << "the limiter holds the burst at the ceiling, not far below it";
  EXPECT_LT(limiter.gain(), 1.0f);
}

TEST(MixLimiter, ALoneClipKeepsItsShapeAtTheMakeupLevel) {
  for (const char* clip : {"winGame", "passengerGetInCar", "bgm1"}) {
    SCOPED_TRACE(clip);
    const std::vector<int16_t> samples = Samples(clip);
    std::vector<int16_t> mix(samples.size(), 0);
    MixChannelInto(mix.data(), samples.data(), samples.size(), MixLimiter::kChannelVolume);
    const std::vector<int16_t> quiet = mix;
    MixLimiter limiter(22050, 1);
    limiter.Process(mix.data(), mix.size());
    float worst = 0;
    for (size_t i = 0; i < mix.size(); ++i)
      worst = std::max(worst, std::abs(mix[i] - quiet[i] * MixLimiter::kMakeup));
    EXPECT_LE(worst, 1.0f) << "nothing was limited";
    EXPECT_FLOAT_EQ(limiter.gain(), 1.0f);
  }
}

// Stereo frames share one gain: a loud left does not leave the right louder than it was.
TEST(MixLimiter, StereoChannelsAreLimitedTogetherAndBadSetupsFallBack) {
  std::vector<int16_t> frames = {30000, 3000, -30000, -3000};
  MixLimiter limiter(44100, 2);
  limiter.Process(frames.data(), frames.size());
  EXPECT_LE(std::abs(frames[0]), static_cast<int>(MixLimiter::kCeiling * 32767));
  EXPECT_NEAR(frames[0] / static_cast<float>(frames[1]), 10.0f, 0.01f);

  MixLimiter fallback(0, -1);
  std::vector<int16_t> odd = {32767, -32768, 100};  // a frame cut short is still limited
  fallback.Process(odd.data(), odd.size());
  for (int16_t s : odd) EXPECT_LE(std::abs(static_cast<int>(s)), static_cast<int>(MixLimiter::kCeiling * 32767));
}

}  // namespace
}  // namespace curb
