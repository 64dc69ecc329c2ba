#pragma once
// Tweens: values that move over time, driven once per frame after routines.
// Game code reaches the one manager as world().tweens().
//
//   auto& tweens = world().tweens();
//   tweens.Move(transform(), end, 1.0f)->OnComplete([this] { Parked(); });
//   tweens.ShakeRotation(hit->transform(), 0.2f, Vector3(0, 0, 5))->SetEase(Ease::OutElastic);
//   tweens.DelayedCall(2.04f, [this] { Vanish(); }, &gameObject())->SetUpdate(true);
//   tweens.Kill(&gameObject());   // every tween and sequence on this object
//
// Transform tweens target the transform's object: they die with it. Position
// and scale tweens run in a straight line, rotations the short way round.
// See Tween.h for the rules every tween follows.

#include <functional>
#include <memory>
#include <vector>

#include "platform/math/Math.h"
#include "platform/time/Time.h"
#include "platform/tween/Tween.h"

namespace curb {

class GameObject;
class Random;
class Transform;

class TweenManager {
 public:
  explicit TweenManager(const Time& time);
  ~TweenManager();
  TweenManager(const TweenManager&) = delete;
  TweenManager& operator=(const TweenManager&) = delete;

  // Shakes draw from this source (the game's seedable one); until set, from
  // a private source with a fixed seed.
  void SetRandom(Random* random) { random_ = random; }

  // One frame: advances every running tween by its clock's frame time.
  void Update();

  // --- transforms
  TweenPtr Move(Transform& transform, Vector3 end, float duration);
  TweenPtr LocalMove(Transform& transform, Vector3 end, float duration);
  // To Euler angles in degrees (world rotation).
  TweenPtr Rotate(Transform& transform, Vector3 eulerDegrees, float duration);
  TweenPtr RotateQuaternion(Transform& transform, Quaternion end, float duration);
  TweenPtr LocalRotate(Transform& transform, Vector3 eulerDegrees, float duration);
  // Local scale.
  TweenPtr Scale(Transform& transform, Vector3 end, float duration);
  TweenPtr Scale(Transform& transform, float end, float duration);

  // Shakes the local position (strength in units) or local rotation (degrees
  // about the object's own axes, per axis) around the start value: `vibrato`
  // vibrations per second of duration, each new direction turned about 180
  // degrees give or take `randomness` degrees; with `fadeOut` the swings
  // shrink to nothing. Every swing stays within `strength` on each axis and
  // the shake ends exactly at the start value. The ease shapes each swing.
  TweenPtr ShakePosition(Transform& transform, float duration, Vector3 strength, int vibrato = 10,
                         float randomness = 90, bool fadeOut = true);
  TweenPtr ShakeRotation(Transform& transform, float duration, Vector3 strength, int vibrato = 10,
                         float randomness = 90, bool fadeOut = true);
  // The same strength on every axis.
  TweenPtr ShakePosition(Transform& transform, float duration, float strength, int vibrato = 10, float randomness = 90,
                         bool fadeOut = true) {
    return ShakePosition(transform, duration, Vector3(strength), vibrato, randomness, fadeOut);
  }
  TweenPtr ShakeRotation(Transform& transform, float duration, float strength, int vibrato = 10, float randomness = 90,
                         bool fadeOut = true) {
    return ShakeRotation(transform, duration, Vector3(strength), vibrato, randomness, fadeOut);
  }

  // --- values
  // Calls `onStep` with the value at every step, from `from` to `to`.
  TweenPtr Float(float from, float to, float duration, std::function<void(float)> onStep, GameObject* target = nullptr);
  // Any value behind a getter and a setter; `target` (may be null) is the
  // object they touch.
  TweenPtr To(GameObject* target, std::function<float()> getter, std::function<void(float)> setter, float end,
              float duration);
  TweenPtr To(GameObject* target, std::function<Vector2()> getter, std::function<void(Vector2)> setter, Vector2 end,
              float duration);
  TweenPtr To(GameObject* target, std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 end,
              float duration);
  TweenPtr To(GameObject* target, std::function<Color()> getter, std::function<void(Color)> setter, Color end,
              float duration);

  // Calls `call` once `delay` seconds have passed (game time unless SetUpdate(true)).
  TweenPtr DelayedCall(float delay, std::function<void()> call, GameObject* target = nullptr);

  // An empty sequence, running from the next tween step; fill it at once.
  SequencePtr Sequence();

  // Kills every tween and sequence that targets `target`; returns how many.
  int Kill(GameObject* target, bool complete = false);
  void KillAll();

  // Tweens and sequences still running on their own (children not counted).
  int activeCount() const;

 private:
  template <class T>
  TweenPtr MakeValue(GameObject* target, std::function<T()> getter, std::function<void(T)> setter, const T& end,
                     float duration);
  TweenPtr MakeShake(Transform& transform, bool rotation, float duration, Vector3 strength, int vibrato,
                     float randomness, bool fadeOut);
  void Add(TweenPtr tween, GameObject* target);
  void Compact();

  const Time& time_;
  Random* random_ = nullptr;
  std::unique_ptr<Random> ownRandom_;
  std::vector<TweenPtr> active_;
  std::vector<TweenPtr> added_;  // made during Update, joined after it
  bool updating_ = false;
};

}  // namespace curb
