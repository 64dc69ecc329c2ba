/*
 * Runs tweens and sequences as state machines that go from delay to start, to showing a position,
 * to completion and kill. Advance drives a free tween, while a sequence drives its children
 * through NestedGoto; both turn elapsed time into a loop and a position in Goto, which calls the
 * virtual Apply. A sequence's Apply moves a playhead over items sorted by start time, firing
 * callbacks and positioning children as it crosses them. User callbacks can kill the tween at many
 * points, so active_ is checked again after calls that may run one.
 */
#include "platform/tween/Tween.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace curb {

namespace {

// Compares ownership rather than pointers, so it still tells objects apart after they are
// destroyed, when lock() would give null for both.
bool SameObject(const std::weak_ptr<GameObject>& a, const std::weak_ptr<GameObject>& b) {
  return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

// --- settings

bool Tween::Editable(const char* what) const {
  if (!nested_) return true;
  Log::Warning(std::string("序列中的补间不能单独修改: ") + what);
  return false;
}

TweenPtr Tween::SetEase(Ease ease) {
  ease_ = ease;
  return shared_from_this();
}

TweenPtr Tween::SetDelay(float seconds) {
  // Locked in a sequence because the item's length was computed from the delay when the tween was
  // added.
  if (Editable("SetDelay") && !started_) delay_ = std::max(0.0f, seconds);
  return shared_from_this();
}

TweenPtr Tween::SetLoops(int loops, LoopType type) {
  if (Editable("SetLoops")) {
    // Any negative count becomes -1 (endless) and 0 becomes 1.
    loops_ = loops < 0 ? -1 : std::max(1, loops);
    loopType_ = type;
  }
  return shared_from_this();
}

TweenPtr Tween::SetUpdate(bool realTime) {
  if (Editable("SetUpdate")) realTime_ = realTime;
  return shared_from_this();
}

TweenPtr Tween::SetRelative(bool relative) {
  relative_ = relative;
  return shared_from_this();
}

TweenPtr Tween::SetTarget(GameObject* target) {
  if (target) {
    target_ = target->weak();
    // An expired weak pointer reads like an empty one, so this flag tells a dead target from no
    // target.
    hasTarget_ = true;
  } else {
    target_.reset();
    hasTarget_ = false;
  }
  return shared_from_this();
}

TweenPtr Tween::OnComplete(std::function<void()> callback) {
  onComplete_ = std::move(callback);
  return shared_from_this();
}

TweenPtr Tween::OnKill(std::function<void()> callback) {
  onKill_ = std::move(callback);
  return shared_from_this();
}

TweenPtr Tween::OnUpdate(std::function<void()> callback) {
  onUpdate_ = std::move(callback);
  return shared_from_this();
}

// --- control

void Tween::Kill(bool complete) {
  if (!active_ || !Editable("Kill")) return;
  if (!TargetsAlive()) {
    KillNow(false);
    return;
  }
  if (complete && loops_ >= 0) {
    Complete();
    // Still active here if Complete refused to run again, as when OnComplete itself calls
    // Kill(true); the kill below then ends the tween.
    if (!active_) return;
  }
  KillNow(true);
}

void Tween::Complete() {
  if (!active_ || !Editable("Complete") || loops_ < 0 || completing_) return;
  if (!TargetsAlive()) {
    KillNow(false);
    return;
  }
  // Makes a nested Complete call from one of the callbacks below return at once instead of
  // recursing.
  completing_ = true;
  delayElapsed_ = delay_;
  if (!started_) {
    started_ = true;
    Startup();
  }
  Goto(FullDuration());
  if (!active_) return;
  if (onUpdate_) {
    onUpdate_();
    if (!active_) return;
  }
  Finish();
}

void Tween::Pause() {
  if (Editable("Pause")) paused_ = true;
}

void Tween::Play() {
  if (Editable("Play")) paused_ = false;
}

// --- targets

bool Tween::TargetsAlive() const { return !hasTarget_ || World::Alive(target_); }

bool Tween::HasTarget(const std::weak_ptr<GameObject>& target) const {
  return hasTarget_ && SameObject(target_, target);
}

void Tween::AppendTargets(std::vector<std::weak_ptr<GameObject>>& targets) const {
  if (hasTarget_) targets.push_back(target_);
}

// Clearing a std::function destroys what it captured, so this must not run from inside one of
// these callbacks. KillNow leaves them in place.
void Tween::ReleaseCallbacks() {
  onComplete_ = nullptr;
  onKill_ = nullptr;
  onUpdate_ = nullptr;
}

// --- stepping

float Tween::Progress(int loop, float position) const {
  // A zero-length tween counts as finished, so it shows its end value at once.
  float t = duration_ > 0 ? position / duration_ : 1.0f;
  // Mirrored before easing, so a backward loop retraces the forward curve instead of easing
  // afresh.
  if (BackwardLoop(loop)) t = 1.0f - t;
  return EaseValue(ease_, t);
}

// With a duration of 2 and 3 loops, 5 seconds gives loop 2 at position 1. At 6 seconds the end
// case gives loop 2 at position 2, not loop 3 at 0. An endless tween of zero length would never
// advance, so it counts as ended.
bool Tween::Goto(double elapsed) {
  elapsed_ = elapsed;
  const bool endless = loops_ < 0 && !nested_ && duration_ > 0;
  const bool atEnd = !endless && elapsed >= FullDuration();
  int loop = 0;
  float position = 0;
  if (atEnd) {
    loop = PlayedLoops() - 1;
    position = duration_;
  } else if (duration_ > 0) {
    const double loops = std::floor(elapsed / duration_);
    // The cap keeps the conversion to int in range on very long endless runs.
    loop = static_cast<int>(std::min(loops, 2.0e9));
    position = static_cast<float>(std::clamp(elapsed - loops * duration_, 0.0, static_cast<double>(duration_)));
  }
  Apply(loop, position);
  return atEnd;
}

void Tween::Advance(float seconds) {
  if (!TargetsAlive()) {
    KillNow(false);
    return;
  }
  // A stopped clock neither starts the tween nor fires OnUpdate, but the check above still kills
  // it if its target is gone.
  if (!(seconds > 0)) return;
  double step = seconds;
  if (delayElapsed_ < delay_) {
    delayElapsed_ += step;
    if (delayElapsed_ < delay_) return;
    // Time beyond the delay is not lost: with a delay of 0.5 and 0.25 already waited, a step of
    // 0.5 plays 0.25 seconds.
    step = delayElapsed_ - delay_;
    delayElapsed_ = delay_;
  }
  if (!started_) {
    started_ = true;
    Startup();
  }
  const bool atEnd = Goto(elapsed_ + step);
  if (!active_) return;
  if (onUpdate_) {
    onUpdate_();
    if (!active_) return;
  }
  if (atEnd) Finish();
}

void Tween::Finish() {
  completing_ = true;
  // A callback on the way may have destroyed the target.
  if (!TargetsAlive()) {
    KillNow(false);
    return;
  }
  if (onComplete_) {
    onComplete_();
    if (!active_) return;
  }
  KillNow(true);
}

void Tween::KillNow(bool callbacks) {
  if (!active_) return;
  // Cleared before any callback runs, so a Kill from OnKill does nothing. Children are killed
  // first, then this tween's own OnKill fires.
  active_ = false;
  KillChildren(callbacks);
  if (callbacks && onKill_) onKill_();
}

// Like Advance, but from an absolute time that may also move backwards. Reaching the end does not
// kill the child, since the sequence may rewind it or play it in reverse.
void Tween::NestedGoto(double localTime) {
  if (!started_) {
    if (localTime < delay_) return;
    started_ = true;
    Startup();
  }
  const bool atEnd = Goto(std::max(0.0, localTime - delay_));
  if (!active_) return;
  if (onUpdate_) {
    onUpdate_();
    if (!active_) return;
  }
  if (!atEnd) {
    // Leaving the end re-arms OnComplete, so it fires once per arrival there rather than on each
    // step that stays there.
    endReached_ = false;
  } else if (!endReached_) {
    endReached_ = true;
    if (onComplete_) onComplete_();
  }
}

void Tween::NestedRewind() {
  // started_ stays set after a rewind, so Startup does not read the start values again on the next
  // loop.
  if (!started_) return;
  Rewind();
  elapsed_ = 0;
  endReached_ = false;
}

// --- sequence

bool TweenSequence::CanAdd(const char* what) const {
  if (!active_ || started_ || nested_) {
    Log::Warning(std::string("序列已开始或已嵌套，不能再添加: ") + what);
    return false;
  }
  return true;
}

void TweenSequence::Add(Item item) {
  // upper_bound places an item after those with the same start, keeping the order of adding.
  const auto at = std::upper_bound(items_.begin(), items_.end(), item.start,
                                   [](float start, const Item& other) { return start < other.start; });
  duration_ = std::max(duration_, item.start + item.length);
  items_.insert(at, std::move(item));
}

void TweenSequence::AddTween(float start, TweenPtr tween) {
  if (!CanAdd("tween")) return;
  if (!tween || tween.get() == this || tween->nested_ || !tween->active_ || tween->started_) {
    Log::Warning("补间为空、已运行或已在序列中，不能加入序列");
    return;
  }
  if (tween->loops_ < 0) {
    Log::Warning("序列中的补间不能无限循环，按一次播放");
    tween->loops_ = 1;
  }
  tween->nested_ = true;
  // Cleared here because Play is refused once the tween is nested.
  tween->paused_ = false;
  tween->AppendTargets(childTargets_);
  lastStart_ = start;
  Item item;
  item.start = start;
  // Covers the delay and all loops: a delay of 0.5 with two loops of 1 second takes 2.5 seconds.
  // Read before the handle is moved away.
  item.length = tween->delay_ + static_cast<float>(tween->FullDuration());
  item.tween = std::move(tween);
  Add(std::move(item));
}

SequencePtr TweenSequence::Append(TweenPtr tween) {
  AddTween(duration_, std::move(tween));
  return Self(shared_from_this());
}

SequencePtr TweenSequence::Join(TweenPtr tween) {
  AddTween(lastStart_, std::move(tween));
  return Self(shared_from_this());
}

SequencePtr TweenSequence::Insert(float time, TweenPtr tween) {
  AddTween(std::max(0.0f, time), std::move(tween));
  return Self(shared_from_this());
}

SequencePtr TweenSequence::AppendInterval(float seconds) {
  // Only the duration grows, with no item added, so the next Append starts later while Join still
  // uses the last tween's start.
  if (CanAdd("interval")) duration_ += std::max(0.0f, seconds);
  return Self(shared_from_this());
}

SequencePtr TweenSequence::AppendCallback(std::function<void()> callback) {
  return InsertCallback(duration_, std::move(callback));
}

SequencePtr TweenSequence::InsertCallback(float time, std::function<void()> callback) {
  if (CanAdd("callback") && callback) {
    Item item;
    item.start = std::max(0.0f, time);
    item.callback = std::move(callback);
    Add(std::move(item));
  }
  return Self(shared_from_this());
}

void TweenSequence::Apply(int loop, float position) {
  float t = duration_ > 0 ? position / duration_ : 1.0f;
  if (BackwardLoop(loop)) t = 1.0f - t;
  // Clamped because back and elastic eases would push the playhead outside the timeline.
  const double target = static_cast<double>(duration_) * std::clamp(EaseValue(ease_, t), 0.0f, 1.0f);
  // Loops passed since the last step play out, so their callbacks fire.
  while (loop_ < loop) {
    Run(BackwardLoop(loop_) ? 0.0 : duration_);
    if (!active_) return;
    ++loop_;
    if (loopType_ != LoopType::Yoyo) RewindChildren();
  }
  loop_ = loop;  // an outer sequence playing backwards jumps back
  Run(target);
}

void TweenSequence::Run(double to) {
  const double from = playhead_;
  if (to > from) {
    for (size_t i = 0; i < items_.size(); ++i) {
      const Item& item = items_[i];
      if (item.start > to) break;
      if (item.callback) {
        if (item.start > from) item.callback();
      } else if (item.start + item.length > from) {
        if (!item.tween->TargetsAlive()) {
          KillNow(false);
          return;
        }
        // Limited to the item's length, so a child the playhead has passed is left exactly at its
        // end.
        item.tween->NestedGoto(std::min<double>(to - item.start, item.length));
      }
      if (!active_) return;
      // A callback that completes this sequence carries on from here.
      playhead_ = std::max<double>(from, item.start);
    }
  } else if (to < from) {
    for (size_t i = items_.size(); i-- > 0;) {
      const Item& item = items_[i];
      if (item.start >= from) continue;
      if (item.callback) {
        if (item.start >= to) item.callback();
      } else if (item.start + item.length >= to) {
        if (!item.tween->TargetsAlive()) {
          KillNow(false);
          return;
        }
        // A playhead before the item's start puts the child back at time 0.
        item.tween->NestedGoto(std::max(0.0, to - item.start));
      }
      if (!active_) return;
      playhead_ = std::max<double>(to, item.start);
    }
  }
  playhead_ = to;
}

void TweenSequence::RewindChildren() {
  // Latest first, so earlier tweens of the same property win.
  for (size_t i = items_.size(); i-- > 0;)
    if (items_[i].tween) items_[i].tween->NestedRewind();
  // Below every start time, so items at 0 are crossed again in the next loop.
  playhead_ = -1;
}

void TweenSequence::Rewind() {
  RewindChildren();
  loop_ = 0;
}

// One dead child target is enough to end the whole sequence, not just that child.
bool TweenSequence::TargetsAlive() const {
  if (!Tween::TargetsAlive()) return false;
  for (const auto& target : childTargets_)
    if (!World::Alive(target)) return false;
  return true;
}

bool TweenSequence::HasTarget(const std::weak_ptr<GameObject>& target) const {
  if (Tween::HasTarget(target)) return true;
  for (const auto& child : childTargets_)
    if (SameObject(child, target)) return true;
  return false;
}

void TweenSequence::AppendTargets(std::vector<std::weak_ptr<GameObject>>& targets) const {
  Tween::AppendTargets(targets);
  // Includes the children's targets, so an outer sequence also watches the objects of a nested
  // one.
  targets.insert(targets.end(), childTargets_.begin(), childTargets_.end());
}

void TweenSequence::KillChildren(bool callbacks) {
  for (const Item& item : items_)
    if (item.tween) item.tween->KillNow(callbacks);
}

void TweenSequence::ReleaseCallbacks() {
  Tween::ReleaseCallbacks();
  for (const Item& item : items_)
    if (item.tween) item.tween->ReleaseCallbacks();
  // Drops the handles to the children after their callbacks, since a child held elsewhere outlives
  // this list. The sequence has nothing left to play after this.
  items_.clear();
}

}  // namespace curb
