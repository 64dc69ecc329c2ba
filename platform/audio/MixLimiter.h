#pragma once
// Headroom and a limiter for the sound mix, kept apart from SDL so it can be
// checked without a sound device.
//
// Several vehicles moving or boarding at once start a burst of loud clips.
// Summed at full volume they pass the 16-bit range and the mixer saturates
// (an audible crack). So every channel plays at kChannelVolume (out of
// kMaxVolume): eight clips at full scale sum without saturating. The limiter
// then runs on the summed stream: it makes the quiet mix up by kMakeup and
// pulls the gain down at once wherever that would pass the ceiling, letting
// it recover over `releaseSeconds`. A lone clip comes out at its makeup
// level, untouched in shape; no output sample ever passes the ceiling.
//
//   MixLimiter limiter(44100, 2);
//   limiter.Process(samples, count);  // interleaved 16-bit frames, in place

#include <cstddef>
#include <cstdint>

namespace curb {

class MixLimiter {
 public:
  static constexpr int kMaxVolume = 128;  // the mixer's full channel volume
  static constexpr int kChannelVolume = kMaxVolume / 8;
  static constexpr float kMakeup = 5.0f;
  // Full scale is 1; the ceiling sits about 1 dB under it.
  static constexpr float kCeiling = 0.89f;

  // `frequency` in frames a second, `channels` interleaved (1 or 2; more are
  // linked the same way). Bad values fall back to 44100 and 2.
  MixLimiter(int frequency, int channels, float releaseSeconds = 0.15f);

  // Makes up and limits `count` interleaved samples in place. The gain is
  // linked across the channels of a frame, so the stereo image stays.
  void Process(int16_t* samples, size_t count);

  // The gain applied on top of the makeup now (1 when nothing is limited).
  float gain() const { return gain_; }

 private:
  int channels_ = 2;
  float release_ = 0;  // per frame: how far the gain climbs back towards 1
  float gain_ = 1;
};

// One channel added into the mix the way the mixer does it: scaled by
// `volume` out of kMaxVolume and summed with saturation at the 16-bit range.
// Returns how many samples saturated.
size_t MixChannelInto(int16_t* mix, const int16_t* channel, size_t count, int volume);

}  // namespace curb
