/*
 * Holds a summed 16-bit mix under a ceiling by adjusting one gain frame by frame, and adds single
 * channels into a mix. The constructor turns the release time into a per-frame step that Process
 * applies. The gain carries over between Process calls, so consecutive buffers of a stream belong
 * to the same object, in order.
 */
#include "platform/audio/MixLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/log/Log.h"

namespace curb {

namespace {
constexpr float kFullScale = 32767.0f;
}  // namespace

MixLimiter::MixLimiter(int frequency, int channels, float releaseSeconds) {
  if (frequency <= 0 || channels <= 0 || !(releaseSeconds > 0)) {
    Log::Warning("混音限幅参数无效, 改用 44100 Hz 双声道: " + std::to_string(frequency) + " Hz, " +
                 std::to_string(channels) + " 声道");
    frequency = 44100;
    channels = 2;
    releaseSeconds = 0.15f;
  }
  channels_ = channels;
  // After releaseSeconds the gain's distance from 1 has shrunk to about 37%. At 44100 Hz and 0.15
  // s that is 6615 frames, a step of roughly 0.00015.
  release_ = 1.0f - std::exp(-1.0f / (releaseSeconds * static_cast<float>(frequency)));
}

void MixLimiter::Process(int16_t* samples, size_t count) {
  const float limit = kCeiling * kFullScale;
  const size_t channels = static_cast<size_t>(channels_);
  for (size_t frame = 0; frame < count; frame += channels) {
    const size_t end = std::min(count, frame + channels);
    int peak = 0;
    for (size_t i = frame; i < end; ++i) peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    gain_ += (1.0f - gain_) * release_;
    const float loud = static_cast<float>(peak) * kMakeup;
    // Down at once: the frame itself must stay under the ceiling.
    if (loud * gain_ > limit) gain_ = limit / loud;
    const float scale = kMakeup * gain_;
    for (size_t i = frame; i < end; ++i) {
      const float out = std::clamp(static_cast<float>(samples[i]) * scale, -limit, limit);
      samples[i] = static_cast<int16_t>(out);
    }
  }
}

size_t MixChannelInto(int16_t* mix, const int16_t* channel, size_t count, int volume) {
  volume = std::clamp(volume, 0, MixLimiter::kMaxVolume);
  size_t saturated = 0;
  for (size_t i = 0; i < count; ++i) {
    const int sum = mix[i] + channel[i] * volume / MixLimiter::kMaxVolume;
    if (sum > 32767 || sum < -32768) ++saturated;
    mix[i] = static_cast<int16_t>(std::clamp(sum, -32768, 32767));
  }
  return saturated;
}

}  // namespace curb
