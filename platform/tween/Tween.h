#pragma once
// One running tween or sequence, reached through its shared handle.
//
//   TweenPtr move = tweens.Move(transform(), slot, 1.0f)
//                       ->SetEase(Ease::OutBack)
//                       ->OnComplete([this] { Arrived(); });
//   move->Kill();                      // safe at any time, also after it ended
//
// Rules every kind follows:
// - A tween starts by itself; it is first advanced at the tween step of the
//   frame it was made in (one made inside a tween callback, at the next one).
// - Start values are read when the tween first runs, after its delay.
// - Game time by default (stands still at time scale 0); SetUpdate(true)
//   makes it run on real time.
// - After it completes or is killed it never calls back again. OnComplete
//   comes before OnKill; a finished tween is killed by itself.
// - When its target object is destroyed the tween is killed at its next step
//   without touching the target and without any callback.
// - A tween put into a sequence belongs to it: only the sequence drives,
//   pauses, completes or kills it.

#include <functional>
#include <memory>
#include <vector>

#include "platform/tween/Ease.h"

namespace curb {

class GameObject;
class Tween;
class TweenSequence;
class TweenManager;

using TweenPtr = std::shared_ptr<Tween>;
using SequencePtr = std::shared_ptr<TweenSequence>;

// Restart: every loop from the start. Yoyo: every other loop backwards (an
// even count ends at the start). Incremental: each loop carries on from the
// end of the last one.
enum class LoopType { Restart, Yoyo, Incremental };

class Tween : public std::enable_shared_from_this<Tween> {
 public:
  virtual ~Tween() = default;
  Tween(const Tween&) = delete;
  Tween& operator=(const Tween&) = delete;

  // Settings; loops and delay are fixed once the tween is in a sequence.
  TweenPtr SetEase(Ease ease);
  TweenPtr SetDelay(float seconds);
  // `loops` plays in all; -1 loops forever (not inside a sequence).
  TweenPtr SetLoops(int loops, LoopType type = LoopType::Restart);
  TweenPtr SetUpdate(bool realTime);
  // The end value counts from the start value (read when the tween first runs).
  TweenPtr SetRelative(bool relative = true);
  // Adds an object that Kill(target) matches and whose death kills the tween.
  TweenPtr SetTarget(GameObject* target);
  TweenPtr OnComplete(std::function<void()> callback);
  TweenPtr OnKill(std::function<void()> callback);
  // After every step that moved the tween.
  TweenPtr OnUpdate(std::function<void()> callback);

  // Stops the tween; with `complete` it first jumps to the end and completes.
  void Kill(bool complete = false);
  // Jumps to the end, as if all the remaining time passed at once (callbacks
  // on the way fire), then completes. Endless loops cannot complete.
  void Complete();
  void Pause();
  void Play();

  bool IsActive() const { return active_; }
  bool IsPlaying() const { return active_ && !paused_; }
  // Seconds played since the delay ended, over all loops.
  float Elapsed() const { return static_cast<float>(elapsed_); }
  // One loop, without the delay.
  float Duration() const { return duration_; }

 protected:
  Tween() = default;

  // Reads start values; runs once, when the tween first runs after its delay.
  virtual void Startup() {}
  // Shows loop `loop` at `position` seconds into it (0 ... duration).
  virtual void Apply(int loop, float position) = 0;
  // Back to the start state, for a sequence that restarts a loop.
  virtual void Rewind() {}
  virtual bool TargetsAlive() const;
  virtual bool HasTarget(const std::weak_ptr<GameObject>& target) const;
  virtual void AppendTargets(std::vector<std::weak_ptr<GameObject>>& targets) const;
  virtual void KillChildren(bool callbacks) { (void)callbacks; }
  // Drops callbacks (and what they hold) once the tween can never run again.
  virtual void ReleaseCallbacks();

  // Eased progress of `position` in `loop`, backwards on odd Yoyo loops.
  float Progress(int loop, float position) const;
  bool BackwardLoop(int loop) const { return loopType_ == LoopType::Yoyo && (loop & 1) != 0; }
  // Loops counted for the timeline: endless is one inside a sequence.
  int PlayedLoops() const { return loops_ < 1 ? 1 : loops_; }
  double FullDuration() const { return static_cast<double>(duration_) * PlayedLoops(); }

  float duration_ = 0;
  float delay_ = 0;
  int loops_ = 1;
  LoopType loopType_ = LoopType::Restart;
  Ease ease_ = Ease::OutQuad;
  bool relative_ = false;
  bool realTime_ = false;
  bool nested_ = false;
  bool active_ = true;
  bool started_ = false;

 private:
  friend class TweenManager;
  friend class TweenSequence;

  // One frame of the manager's step, `seconds` of this tween's clock.
  void Advance(float seconds);
  // Shows the state `elapsed` seconds after the delay; true at the end.
  bool Goto(double elapsed);
  // A sequence's playhead is `localTime` seconds into this child (delay included).
  void NestedGoto(double localTime);
  void NestedRewind();
  void Finish();
  void KillNow(bool callbacks);
  bool Editable(const char* what) const;

  std::function<void()> onComplete_;
  std::function<void()> onKill_;
  std::function<void()> onUpdate_;
  std::weak_ptr<GameObject> target_;
  bool hasTarget_ = false;
  bool paused_ = false;
  bool completing_ = false;
  bool endReached_ = false;  // a child's end was shown (its OnComplete fired)
  double delayElapsed_ = 0;
  double elapsed_ = 0;
};

// A timeline of tweens, intervals and callbacks. Its own ease defaults to
// Linear (it bends the whole timeline); its children keep theirs.
//
//   tweens.Sequence()
//       ->Append(tweens.Scale(icon, 1.2f, 0.3f))
//       ->Join(FadeGroup(tweens, group, 1, 0.3f))   // alongside the scale
//       ->AppendInterval(0.5f)
//       ->AppendCallback([this] { Shown(); })
//       ->SetUpdate(true);
//
// Children are added before the sequence first runs; a tween already running
// on its own, or already in a sequence, is refused with a warning.
class TweenSequence final : public Tween {
 public:
  TweenSequence() { ease_ = Ease::Linear; }

  // At the end of the timeline.
  SequencePtr Append(TweenPtr tween);
  // At the start of the last appended, joined or inserted tween.
  SequencePtr Join(TweenPtr tween);
  // At `time` seconds from the start of the timeline.
  SequencePtr Insert(float time, TweenPtr tween);
  SequencePtr AppendInterval(float seconds);
  SequencePtr AppendCallback(std::function<void()> callback);
  SequencePtr InsertCallback(float time, std::function<void()> callback);

  // The fluent settings, returning the sequence.
  SequencePtr SetEase(Ease ease) { return Self(Tween::SetEase(ease)); }
  SequencePtr SetDelay(float seconds) { return Self(Tween::SetDelay(seconds)); }
  SequencePtr SetLoops(int loops, LoopType type = LoopType::Restart) { return Self(Tween::SetLoops(loops, type)); }
  SequencePtr SetUpdate(bool realTime) { return Self(Tween::SetUpdate(realTime)); }
  SequencePtr SetTarget(GameObject* target) { return Self(Tween::SetTarget(target)); }
  SequencePtr OnComplete(std::function<void()> callback) { return Self(Tween::OnComplete(std::move(callback))); }
  SequencePtr OnKill(std::function<void()> callback) { return Self(Tween::OnKill(std::move(callback))); }
  SequencePtr OnUpdate(std::function<void()> callback) { return Self(Tween::OnUpdate(std::move(callback))); }

 protected:
  void Apply(int loop, float position) override;
  void Rewind() override;
  bool TargetsAlive() const override;
  bool HasTarget(const std::weak_ptr<GameObject>& target) const override;
  void AppendTargets(std::vector<std::weak_ptr<GameObject>>& targets) const override;
  void KillChildren(bool callbacks) override;
  void ReleaseCallbacks() override;

 private:
  struct Item {
    TweenPtr tween;                  // or
    std::function<void()> callback;  // fired when the playhead crosses `start`
    float start = 0;
    float length = 0;
  };

  static SequencePtr Self(const TweenPtr& self) { return std::static_pointer_cast<TweenSequence>(self); }
  bool CanAdd(const char* what) const;
  void Add(Item item);
  void AddTween(float start, TweenPtr tween);
  // Moves the playhead of the current loop to `to`, driving what it crosses.
  void Run(double to);
  void RewindChildren();

  std::vector<Item> items_;  // by start, then by order of adding
  std::vector<std::weak_ptr<GameObject>> childTargets_;
  float lastStart_ = 0;
  int loop_ = 0;
  double playhead_ = -1;  // before the start: things at 0 still fire
};

}  // namespace curb
