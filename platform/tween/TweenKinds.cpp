/*
 * Plans shakes and fires timed calls. The shake constructor draws all its randomness at once and
 * stores a target offset and an end time per swing, so playing it is only a lookup and a blend,
 * and loops repeat the same shake. Startup has to record the resting pose before Apply or Rewind,
 * because offsets are laid on that pose and not on the current one. Timed calls remember the last
 * loop fired and catch up to the one now due.
 */
#include "platform/tween/TweenKinds.h"

#include <algorithm>
#include <cmath>

#include "platform/random/Random.h"
#include "platform/scene/Transform.h"

namespace curb {

ShakeTween::ShakeTween(Transform& transform, Kind kind, float duration, Vector3 strength, int vibrato, float randomness,
                       bool fadeOut, Random& random)
    : transform_(&transform), kind_(kind) {
  duration_ = duration;
  strength = glm::abs(strength);
  randomness = std::clamp(randomness, 0.0f, 180.0f);
  // Ten vibrations over 0.5 seconds give 5 swings. At least 2 are kept: one to go out and one to
  // come home.
  const int count = std::max(2, static_cast<int>(static_cast<float>(std::max(vibrato, 0)) * duration));

  // Equal swings, or swings that slow down as they fade.
  ends_.resize(count);
  float sum = 0;
  for (int i = 0; i < count; ++i) {
    sum += fadeOut ? static_cast<float>(i + 1) : 1.0f;
    ends_[i] = sum;
  }
  // Turns running sums into seconds: five fading swings over 0.5 seconds sum to 15 and end near
  // 0.033, 0.1, 0.2, 0.333 and 0.5.
  for (float& end : ends_) end = end / sum * duration;
  ends_.back() = duration;

  // Each swing heads roughly opposite the last, spread by `randomness`, and
  // is kept to the axes that have a strength.
  points_.assign(count, Vector3(0));
  const Vector3 axes(strength.x > 0 ? 1.0f : 0.0f, strength.y > 0 ? 1.0f : 0.0f, strength.z > 0 ? 1.0f : 0.0f);
  if (glm::length(axes) == 0) return;
  float heading = random.Range(0.0f, 360.0f);
  for (int i = 0; i + 1 < count; ++i) {
    if (i > 0) heading = heading - 180.0f + random.Range(-randomness, randomness);
    const float spin = random.Range(-randomness, randomness);
    const float h = glm::radians(heading);
    Vector3 direction = glm::angleAxis(glm::radians(spin), Up()) * Vector3(std::cos(h), std::sin(h), 0.0f);
    direction *= axes;
    // Measured after masking, so the kept axes are stretched back to unit length and no component
    // can exceed its strength.
    const float length = glm::length(direction);
    // Off every allowed axis: swing along them, alternating sides.
    direction = length > 1e-3f ? direction / length : axes / glm::length(axes) * (i % 2 == 0 ? 1.0f : -1.0f);
    const float fade = fadeOut ? 1.0f - static_cast<float>(i) / static_cast<float>(count) : 1.0f;
    points_[i] = strength * direction * fade;
  }
}

void ShakeTween::Startup() {
  startPosition_ = transform_->localPosition();
  startRotation_ = transform_->localRotation();
}

void ShakeTween::Apply(int loop, float position) {
  Show(OffsetAt(BackwardLoop(loop) ? duration_ - position : position));
}

Vector3 ShakeTween::OffsetAt(float time) const {
  if (time >= duration_ || points_.empty()) return Vector3(0);
  time = std::max(time, 0.0f);
  // Finds the first end later than `time`, so a time exactly on an end already belongs to the next
  // swing.
  const size_t i = static_cast<size_t>(std::upper_bound(ends_.begin(), ends_.end(), time) - ends_.begin());
  if (i >= points_.size()) return Vector3(0);
  const float begin = i == 0 ? 0.0f : ends_[i - 1];
  const float length = ends_[i] - begin;
  const float e = EaseValue(ease_, length > 0 ? (time - begin) / length : 1.0f);
  const Vector3 from = i == 0 ? Vector3(0) : points_[i - 1];
  return from * (1.0f - e) + points_[i] * e;
}

void ShakeTween::Show(const Vector3& offset) {
  // A zero offset writes the recorded pose itself, free of rounding from the sum or the quaternion
  // product.
  const bool home = offset == Vector3(0);
  if (kind_ == Kind::Position)
    transform_->SetLocalPosition(home ? startPosition_ : startPosition_ + offset);
  else
    transform_->SetLocalRotation(home ? startRotation_ : glm::normalize(startRotation_ * Euler(offset)));
}

void CallTween::Apply(int loop, float position) {
  // A loop is due only once its full time has passed: with a duration of 1, loop 2 at 0.3 makes
  // loops 0 and 1 due.
  const int ended = position >= duration_ ? loop : loop - 1;
  if (ended < fired_) fired_ = ended;  // played backwards by a sequence
  while (fired_ < ended) {
    ++fired_;
    if (call_) {
      call_();
      // The call may have ended this tween, in which case the remaining loops must not fire.
      if (!active_) return;
    }
  }
}

}  // namespace curb
