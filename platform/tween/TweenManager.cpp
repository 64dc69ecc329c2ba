/*
 * Builds tweens, keeps them alive and steps them once per frame. Factories funnel into Add, which
 * files a new tween under active_, or under added_ while Update is walking active_. Killing or
 * finishing a tween only clears its active flag; the entry stays listed until Compact runs at the
 * end of an Update, so indexes and references hold while callbacks run. Tweens taken over by a
 * sequence also stay listed until then, which is why every walk has to skip nested ones.
 */
#include "platform/tween/TweenManager.h"

#include <algorithm>

#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/tween/TweenKinds.h"

namespace curb {

namespace {

// NaN fails the comparison as well, so it too becomes 0 with a warning.
float CheckedDuration(float duration) {
  if (duration >= 0) return duration;
  Log::Warning("补间时长为负，按 0 处理");
  return 0;
}

}  // namespace

// Only a reference to the clock is kept, so it must outlive the manager.
TweenManager::TweenManager(const Time& time) : time_(time) {}

TweenManager::~TweenManager() {
  // Callbacks may hold handles to their own tweens: break those cycles.
  for (const auto& tween : active_) tween->ReleaseCallbacks();
  for (const auto& tween : added_) tween->ReleaseCallbacks();
}

// The manager shares ownership with whoever holds the returned handle. A tween added during Update
// is not stepped in that frame, only from the next one.
void TweenManager::Add(TweenPtr tween, GameObject* target) {
  if (target) tween->SetTarget(target);
  (updating_ ? added_ : active_).push_back(std::move(tween));
}

void TweenManager::Update() {
  // A callback that called Update again would step tweens twice in a frame, and the inner Compact
  // would erase entries under the outer loop.
  if (updating_) {
    Log::Warning("补间更新中不能再次更新");
    return;
  }
  updating_ = true;
  const float gameSeconds = time_.deltaTime();
  const float realSeconds = time_.unscaledDeltaTime();
  // Tweens made from callbacks go to added_, so this list holds still.
  const size_t count = active_.size();
  for (size_t i = 0; i < count; ++i) {
    // The reference stays valid even if a callback kills this tween, because nothing leaves
    // active_ before Compact.
    Tween& tween = *active_[i];
    // The flags are read as each tween is reached, so one killed, paused or nested by an earlier
    // callback in this frame is not stepped.
    if (!tween.active_ || tween.nested_ || tween.paused_) continue;
    tween.Advance(tween.realTime_ ? realSeconds : gameSeconds);
  }
  updating_ = false;
  Compact();
}

void TweenManager::Compact() {
  // Newcomers join before the sweep, so those already killed or nested are dropped in the same
  // pass. Creation order is kept, and with it the order of stepping.
  for (auto& tween : added_) active_.push_back(std::move(tween));
  added_.clear();
  const auto gone = std::remove_if(active_.begin(), active_.end(), [](const TweenPtr& tween) {
    if (tween->active_) return tween->nested_;  // its sequence drives it now
    // Captures of a finished tween are let go here, even if game code still holds its handle. A
    // nested one keeps its callbacks when it leaves the list.
    if (!tween->nested_) tween->ReleaseCallbacks();
    return true;
  });
  active_.erase(gone, active_.end());
}

// --- transforms

TweenPtr TweenManager::Move(Transform& transform, Vector3 end, float duration) {
  // The lambdas hold a bare pointer, so the transform's own object must be passed as the target;
  // that is what ends the tween along with the object. The other transform tweens follow the same
  // pattern.
  Transform* t = &transform;
  return MakeValue<Vector3>(
      &t->gameObject(), [t] { return t->position(); }, [t](Vector3 v) { t->SetPosition(v); }, end, duration);
}

TweenPtr TweenManager::LocalMove(Transform& transform, Vector3 end, float duration) {
  Transform* t = &transform;
  return MakeValue<Vector3>(
      &t->gameObject(), [t] { return t->localPosition(); }, [t](Vector3 v) { t->SetLocalPosition(v); }, end, duration);
}

TweenPtr TweenManager::Rotate(Transform& transform, Vector3 eulerDegrees, float duration) {
  // The angles become a single orientation, so full turns are lost: from no rotation, 270 degrees
  // about one axis plays as 90 degrees the other way, and 360 does not move at all.
  return RotateQuaternion(transform, Euler(eulerDegrees), duration);
}

TweenPtr TweenManager::RotateQuaternion(Transform& transform, Quaternion end, float duration) {
  Transform* t = &transform;
  return MakeValue<Quaternion>(
      &t->gameObject(), [t] { return t->rotation(); }, [t](Quaternion q) { t->SetRotation(q); }, end, duration);
}

TweenPtr TweenManager::LocalRotate(Transform& transform, Vector3 eulerDegrees, float duration) {
  Transform* t = &transform;
  return MakeValue<Quaternion>(
      &t->gameObject(), [t] { return t->localRotation(); }, [t](Quaternion q) { t->SetLocalRotation(q); },
      Euler(eulerDegrees), duration);
}

TweenPtr TweenManager::Scale(Transform& transform, Vector3 end, float duration) {
  Transform* t = &transform;
  return MakeValue<Vector3>(
      &t->gameObject(), [t] { return t->localScale(); }, [t](Vector3 v) { t->SetLocalScale(v); }, end, duration);
}

TweenPtr TweenManager::Scale(Transform& transform, float end, float duration) {
  return Scale(transform, Vector3(end), duration);
}

TweenPtr TweenManager::ShakePosition(Transform& transform, float duration, Vector3 strength, int vibrato,
                                     float randomness, bool fadeOut) {
  return MakeShake(transform, false, duration, strength, vibrato, randomness, fadeOut);
}

TweenPtr TweenManager::ShakeRotation(Transform& transform, float duration, Vector3 strength, int vibrato,
                                     float randomness, bool fadeOut) {
  return MakeShake(transform, true, duration, strength, vibrato, randomness, fadeOut);
}

TweenPtr TweenManager::MakeShake(Transform& transform, bool rotation, float duration, Vector3 strength, int vibrato,
                                 float randomness, bool fadeOut) {
  // The private source is made at the first shake that finds no shared one. Its fixed seed gives
  // the same shakes on every run, and a source set later takes over because random_ is looked at
  // first.
  if (!random_ && !ownRandom_) ownRandom_ = std::make_unique<Random>(1);
  Random& random = random_ ? *random_ : *ownRandom_;
  // The constructor does all its drawing from `random` before it returns, so the tween does not
  // depend on the source afterwards.
  auto tween =
      std::make_shared<ShakeTween>(transform, rotation ? ShakeTween::Kind::Rotation : ShakeTween::Kind::Position,
                                   CheckedDuration(duration), strength, vibrato, randomness, fadeOut, random);
  Add(tween, &transform.gameObject());
  return tween;
}

// --- values

template <class T>
TweenPtr TweenManager::MakeValue(GameObject* target, std::function<T()> getter, std::function<void(T)> setter,
                                 const T& end, float duration) {
  // Warns but still builds the tween, so the caller gets a handle to chain calls on and never a
  // null.
  if (!getter || !setter) Log::Warning("补间缺少取值或赋值函数，不会改变任何值");
  auto tween = std::make_shared<ValueTween<T>>(std::move(getter), std::move(setter), end, CheckedDuration(duration));
  Add(tween, target);
  return tween;
}

TweenPtr TweenManager::Float(float from, float to, float duration, std::function<void(float)> onStep,
                             GameObject* target) {
  if (!onStep) Log::Warning("数值补间缺少每步回调");
  auto tween = std::make_shared<ValueTween<float>>(nullptr, std::move(onStep), to, CheckedDuration(duration));
  // There is no getter to read, so the start has to be fixed before the tween first runs.
  tween->FixStart(from);
  Add(tween, target);
  return tween;
}

TweenPtr TweenManager::To(GameObject* target, std::function<float()> getter, std::function<void(float)> setter,
                          float end, float duration) {
  return MakeValue<float>(target, std::move(getter), std::move(setter), end, duration);
}

TweenPtr TweenManager::To(GameObject* target, std::function<Vector2()> getter, std::function<void(Vector2)> setter,
                          Vector2 end, float duration) {
  return MakeValue<Vector2>(target, std::move(getter), std::move(setter), end, duration);
}

TweenPtr TweenManager::To(GameObject* target, std::function<Vector3()> getter, std::function<void(Vector3)> setter,
                          Vector3 end, float duration) {
  return MakeValue<Vector3>(target, std::move(getter), std::move(setter), end, duration);
}

TweenPtr TweenManager::To(GameObject* target, std::function<Color()> getter, std::function<void(Color)> setter,
                          Color end, float duration) {
  return MakeValue<Color>(target, std::move(getter), std::move(setter), end, duration);
}

TweenPtr TweenManager::DelayedCall(float delay, std::function<void()> call, GameObject* target) {
  if (!call) Log::Warning("延时调用缺少回调");
  // The delay is simply the tween's duration, so a looping one calls again after each further
  // delay.
  auto tween = std::make_shared<CallTween>(CheckedDuration(delay), std::move(call));
  Add(tween, target);
  return tween;
}

SequencePtr TweenManager::Sequence() {
  auto sequence = std::make_shared<TweenSequence>();
  Add(sequence, nullptr);
  return sequence;
}

// --- killing

int TweenManager::Kill(GameObject* target, bool complete) {
  // Null means no object here, not every tween without a target.
  if (!target) return 0;
  const std::weak_ptr<GameObject> key = target->weak();
  // With no live owner behind the key, there is nothing to match tweens against.
  if (key.expired()) return 0;
  int killed = 0;
  // Kill callbacks may add tweens: walk what was there, by index, holding each.
  for (auto* list : {&active_, &added_}) {
    // The size is read when the walk of this list begins, so a tween that a kill callback appends
    // to the same list is left running.
    const size_t count = list->size();
    for (size_t i = 0; i < count; ++i) {
      // A copy of the pointer, because a callback that adds a tween can make the vector move its
      // storage.
      TweenPtr tween = (*list)[i];
      // Nested tweens are passed over, so a matching sequence with three children counts as 1.
      if (!tween->active_ || tween->nested_ || !tween->HasTarget(key)) continue;
      tween->Kill(complete);
      ++killed;
    }
  }
  return killed;
}

void TweenManager::KillAll() {
  // No compaction here: a callback that is running may be the caller. Tweens
  // made by kill callbacks are killed as well.
  for (auto* list : {&active_, &added_}) {
    // The size is read again on every pass, unlike in Kill, so that tweens appended by callbacks
    // are reached too.
    for (size_t i = 0; i < list->size(); ++i) {
      TweenPtr tween = (*list)[i];
      if (tween->active_ && !tween->nested_) tween->Kill();
    }
  }
}

// Checks flags because killed tweens stay listed until the next Compact. Paused tweens count, and
// so do those made during the current Update.
int TweenManager::activeCount() const {
  int count = 0;
  for (const auto* list : {&active_, &added_})
    for (const auto& tween : *list)
      if (tween->active_ && !tween->nested_) ++count;
  return count;
}

}  // namespace curb
