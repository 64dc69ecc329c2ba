/*
 * Supplies the arithmetic and the tween classes behind value changes, shakes and delayed calls.
 * Each class plugs into the Tween base through a few overrides: Startup captures where things
 * stand, Apply turns a loop number and a position within it into an effect, and Rewind puts the
 * beginning back. ValueTween leaves all maths on its type to Tweenable, so a new value type needs
 * only the four operations there, or a specialization when plain operators do not suit it.
 */
#pragma once
// The kinds of tween the manager makes. Only the tween service includes this.

#include <functional>
#include <vector>

#include "platform/math/Math.h"
#include "platform/tween/Tween.h"

namespace curb {

class Random;
class Transform;

// How a value type blends, shifts and counts from another.
template <class T>
struct Tweenable {
  // `e` is not clamped, so an ease that overshoots carries the value past `a` or `b`.
  static T Lerp(const T& a, const T& b, float e) { return a * (1.0f - e) + b * e; }
  static T Add(const T& a, const T& b) { return a + b; }
  static T Sub(const T& a, const T& b) { return a - b; }
  static T Shift(const T& value, const T& change, int loops) { return value + change * static_cast<float>(loops); }
};

// Works channel by channel, alpha included, without clamping. Sub may therefore give negative
// channels, which Shift needs in order to count downwards.
template <>
struct Tweenable<Color> {
  static Color Lerp(const Color& a, const Color& b, float e) {
    const float k = 1.0f - e;
    return {a.r * k + b.r * e, a.g * k + b.g * e, a.b * k + b.b * e, a.a * k + b.a * e};
  }
  static Color Add(const Color& a, const Color& b) { return {a.r + b.r, a.g + b.g, a.b + b.b, a.a + b.a}; }
  static Color Sub(const Color& a, const Color& b) { return {a.r - b.r, a.g - b.g, a.b - b.b, a.a - b.a}; }
  static Color Shift(const Color& value, const Color& change, int loops) {
    const float n = static_cast<float>(loops);
    return {value.r + change.r * n, value.g + change.g * n, value.b + change.b * n, value.a + change.a * n};
  }
};

// Rotations take the short way; relative and incremental turns compose.
template <>
struct Tweenable<Quaternion> {
  static Quaternion Lerp(const Quaternion& a, const Quaternion& b, float e) { return glm::slerp(a, b, e); }
  static Quaternion Add(const Quaternion& a, const Quaternion& b) { return glm::normalize(a * b); }
  // The order matters: this is the turn that, put after `b` by Add, gives `a` again. Swapping the
  // factors would break incremental loops.
  static Quaternion Sub(const Quaternion& a, const Quaternion& b) { return glm::normalize(glm::inverse(b) * a); }
  static Quaternion Shift(const Quaternion& value, const Quaternion& change, int loops) {
    const float angle = glm::angle(change);
    // A turn this small has no meaningful axis to scale, so the value stays as it is.
    if (angle < 1e-6f) return value;
    // Multiplies the angle and keeps the axis: a change of 90 degrees at loop 2 adds a turn of
    // 180.
    return glm::normalize(value * glm::angleAxis(angle * static_cast<float>(loops), glm::axis(change)));
  }
};

// Drives one value through a getter and a setter. The getter is read in Startup and not at
// construction, so the tween begins from the value as it is when it starts.
template <class T>
class ValueTween final : public Tween {
 public:
  using Getter = std::function<T()>;
  using Setter = std::function<void(T)>;

  ValueTween(Getter getter, Setter setter, const T& end, float duration)
      : getter_(std::move(getter)), setter_(std::move(setter)), endInput_(end), start_(end), end_(end) {
    duration_ = duration;
  }
  // Starts from `start` instead of reading the getter.
  void FixStart(const T& start) {
    start_ = start;
    fixedStart_ = true;
  }

 protected:
  void Startup() override {
    if (!fixedStart_ && getter_) start_ = getter_();
    // endInput_ keeps what the caller asked for, so working out end_ again does not pile one
    // relative change on another.
    end_ = relative_ ? Tweenable<T>::Add(start_, endInput_) : endInput_;
  }

  void Apply(int loop, float position) override {
    if (!setter_) return;
    const float e = Progress(loop, position);
    T a = start_;
    T b = end_;
    if (loopType_ == LoopType::Incremental && loop > 0) {
      // Each loop moves the whole range on by one change: from 0 to 10, loop 2 runs from 20 to 30.
      const T change = Tweenable<T>::Sub(end_, start_);
      a = Tweenable<T>::Shift(start_, change, loop);
      b = Tweenable<T>::Shift(end_, change, loop);
    }
    // The two ends are passed on exactly, without the rounding a blend could add.
    setter_(e == 0.0f ? a : e == 1.0f ? b : Tweenable<T>::Lerp(a, b, e));
  }

  void Rewind() override {
    if (setter_) setter_(start_);
  }

  void ReleaseCallbacks() override {
    Tween::ReleaseCallbacks();
    // These functions may capture a handle to this very tween, a cycle that would keep it alive.
    // Once they are gone, Apply and Rewind do nothing.
    getter_ = nullptr;
    setter_ = nullptr;
  }

 private:
  Getter getter_;
  Setter setter_;
  T endInput_;
  T start_;
  T end_;
  bool fixedStart_ = false;
};

// Shakes a transform's local position or rotation around where it stood.
class ShakeTween final : public Tween {
 public:
  enum class Kind { Position, Rotation };

  ShakeTween(Transform& transform, Kind kind, float duration, Vector3 strength, int vibrato, float randomness,
             bool fadeOut, Random& random);

 protected:
  void Startup() override;
  void Apply(int loop, float position) override;
  void Rewind() override { Show(Vector3(0)); }

 private:
  Vector3 OffsetAt(float time) const;
  void Show(const Vector3& offset);

  // Not owned. The manager targets the tween at this transform's object, which ties their
  // lifetimes together.
  Transform* transform_;
  Kind kind_;
  std::vector<Vector3> points_;  // offsets to reach, the last one zero
  std::vector<float> ends_;      // time each point is reached
  // The resting pose, taken in Startup. Both parts are recorded, though only the one chosen by
  // kind_ is written back.
  Vector3 startPosition_{0, 0, 0};
  Quaternion startRotation_ = Identity();
};

// Calls a function once per loop, when the loop's time is up.
class CallTween final : public Tween {
 public:
  CallTween(float delay, std::function<void()> call) : call_(std::move(call)) { duration_ = delay; }

 protected:
  void Apply(int loop, float position) override;
  // Forgets every call made, so a replay fires again from loop 0.
  void Rewind() override { fired_ = -1; }
  void ReleaseCallbacks() override {
    Tween::ReleaseCallbacks();
    call_ = nullptr;
  }

 private:
  std::function<void()> call_;
  int fired_ = -1;  // last loop whose call was made
};

}  // namespace curb
