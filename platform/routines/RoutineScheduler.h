#pragma once
// Owns every running routine frame and resumes each when its wait is over.
// A frame belongs to its owner's entry: stopping the owner's routines destroys
// the suspended frames; a frame that is running is destroyed once it suspends.

#include <memory>
#include <vector>

#include "platform/routines/Routine.h"

namespace curb {

class Component;
class Time;

struct RoutineEntry {
  uint64_t id = 0;
  const Component* owner = nullptr;
  Routine root;
  std::coroutine_handle<> leaf;  // innermost frame, the one whose wait counts
  WaitKind wait = WaitKind::None;
  double seconds = 0;
  double elapsed = 0;
  int64_t waitFrame = 0;
  std::function<bool()> condition;
  bool running = false;
  bool stopped = false;
  const Time* time = nullptr;
};

class RoutineScheduler {
 public:
  explicit RoutineScheduler(const Time& time) : time_(time) {}
  ~RoutineScheduler();
  RoutineScheduler(const RoutineScheduler&) = delete;
  RoutineScheduler& operator=(const RoutineScheduler&) = delete;

  // Runs the routine at once up to its first wait.
  RoutineHandle Start(const Component& owner, Routine routine);
  void Stop(RoutineHandle handle);
  void StopAll(const Component& owner);
  void StopEverything();
  bool IsRunning(RoutineHandle handle) const;
  int CountOwnedBy(const Component& owner) const;
  int size() const;

  // Resumes every routine whose wait is over (once per frame).
  void Tick();

 private:
  void Resume(RoutineEntry& entry);
  void Kill(RoutineEntry& entry);
  bool Ready(RoutineEntry& entry);
  void Compact();

  const Time& time_;
  std::vector<std::unique_ptr<RoutineEntry>> entries_;
  uint64_t nextId_ = 1;
  int ticking_ = 0;
  bool dirty_ = false;
};

}  // namespace curb
