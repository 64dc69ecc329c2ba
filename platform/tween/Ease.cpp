/*
 * Maps linear progress to eased progress with one closed formula per ease, holding no state. Input
 * outside 0 to 1 is answered before any formula runs, so the formulas see only values strictly
 * between the ends.
 */
#include "platform/tween/Ease.h"

#include <cmath>
#include <numbers>

namespace curb {

namespace {

constexpr float kBack = 1.70158f;
constexpr float kElasticPeriod = 0.3f;

// Four parabolas joined at height 1. Since 7.5625 is 2.75 squared, the first reaches 1 at t =
// 1/2.75; the later ones dip to 0.75, 0.9375 and 0.984375.
float OutBounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

}  // namespace

float EaseValue(Ease ease, float t) {
  // Exact ends, so a finished tween lands exactly on its end value.
  if (!(t > 0.0f)) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1.0f - std::cos(t * std::numbers::pi_v<float> / 2.0f);
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2.0f - t);
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      const float u = t - 1.0f;
      return u * u * u + 1.0f;
    }
    case Ease::InBack:
      // Negative until t is about 0.63: at t = 0.5 it gives about -0.088.
      return t * t * ((kBack + 1.0f) * t - kBack);
    case Ease::OutBack: {
      const float u = t - 1.0f;
      return u * u * ((kBack + 1.0f) * u + kBack) + 1.0f;
    }
    case Ease::OutBounce:
      return OutBounce(t);
    case Ease::OutElastic: {
      // Amplitude 1, so the phase shift is a quarter period.
      constexpr float shift = kElasticPeriod / 4.0f;
      // At t = 1 this formula would give about 1.0005, which is why the end is returned early.
      return std::pow(2.0f, -10.0f * t) * std::sin((t - shift) * 2.0f * std::numbers::pi_v<float> / kElasticPeriod) +
             1.0f;
    }
  }
  return t;
}

}  // namespace curb
