/*
 * Runs coroutines across frames, resuming each one when its wait is over. Start ties a routine to
 * a heap entry and runs it to its first wait; the awaiters write that wait into the entry, and
 * Tick tests it and resumes the entry's leaf, the innermost nested routine. Tick belongs once in a
 * frame, since each call adds the frame time to pending timed waits. Stopping marks an entry
 * first; its frame is destroyed once suspended, and the entry is erased when no pass over the list
 * is under way.
 */
#include "platform/routines/RoutineScheduler.h"

#include <algorithm>
#include <cstdlib>

#include "platform/log/Log.h"
#include "platform/time/Time.h"

namespace curb {

namespace {
// Lets 0.1 s take 6 frames at 60 fps despite float rounding of the frame time.
constexpr double kWaitEpsilon = 1e-6;
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    Reset();
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

void Routine::Reset() {
  if (handle_) {
    // Destroying a frame also destroys its locals, including a nested Routine it holds, so
    // resetting the root releases the chain below it. The coroutine must be suspended here.
    handle_.destroy();
    handle_ = {};
  }
}

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> self) noexcept {
  promise_type& promise = self.promise();
  if (promise.continuation) {
    // The parent becomes the leaf again before it continues, so its next wait resumes the parent
    // and not the finished child.
    if (promise.entry) promise.entry->leaf = promise.continuation;
    return promise.continuation;
  }
  // A root has no parent: control returns to Resume, which then finds the root done.
  return std::noop_coroutine();
}

void Routine::promise_type::unhandled_exception() noexcept {
  Log::Error("routine threw an exception");
  std::abort();
}

// The child shares its parent's entry and starts at once, in the same frame. Its waits therefore
// hold up the whole chain.
std::coroutine_handle<> Routine::await_suspend(Handle parent) noexcept {
  promise_type& child = handle_.promise();
  child.entry = parent.promise().entry;
  child.continuation = parent;
  if (child.entry) child.entry->leaf = handle_;
  return handle_;
}

static RoutineEntry& EntryOf(Routine::Handle handle) {
  RoutineEntry* entry = handle.promise().entry;
  if (!entry) {
    Log::Error("a routine waited without being started by its owner");
    std::abort();
  }
  return *entry;
}

static void BeginWait(RoutineEntry& entry, WaitKind kind, double seconds) {
  entry.wait = kind;
  entry.seconds = seconds;
  entry.elapsed = 0;
  entry.condition = nullptr;
  // Ready compares this with the current frame, so even a wait of 0 seconds lasts until a later
  // frame.
  entry.waitFrame = entry.time ? entry.time->frameCount() : 0;
}

void WaitForFrame::await_suspend(Routine::Handle handle) const noexcept {
  BeginWait(EntryOf(handle), WaitKind::Frame, 0);
}

void WaitForSeconds::await_suspend(Routine::Handle handle) const noexcept {
  BeginWait(EntryOf(handle), WaitKind::GameSeconds, seconds);
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle handle) const noexcept {
  BeginWait(EntryOf(handle), WaitKind::RealSeconds, seconds);
}

void WaitUntil::await_suspend(Routine::Handle handle) noexcept {
  RoutineEntry& entry = EntryOf(handle);
  BeginWait(entry, WaitKind::Condition, 0);
  // Must follow BeginWait, which clears the condition.
  entry.condition = std::move(condition);
}

RoutineScheduler::~RoutineScheduler() { StopEverything(); }

RoutineHandle RoutineScheduler::Start(const Component& owner, Routine routine) {
  if (!routine.valid() || routine.done()) return {};
  auto entry = std::make_unique<RoutineEntry>();
  entry->id = nextId_++;
  entry->owner = &owner;
  entry->time = &time_;
  entry->root = std::move(routine);
  // Set before the first resume, because a wait without an entry aborts.
  entry->root.handle().promise().entry = entry.get();
  entry->leaf = entry->root.handle();
  RoutineEntry& started = *entry;
  entries_.push_back(std::move(entry));
  // Copied before Resume: a routine that finishes at once may have its entry erased there.
  const RoutineHandle handle{started.id};
  Resume(started);
  return handle;
}

void RoutineScheduler::Resume(RoutineEntry& entry) {
  entry.running = true;
  // Cleared before resuming, since the routine sets its next wait during the call.
  entry.wait = WaitKind::None;
  entry.leaf.resume();
  entry.running = false;
  if (entry.stopped || entry.root.done()) Kill(entry);
}

// A routine that stops itself is only marked here; Resume calls Kill again after it suspends, and
// that call destroys the frame.
void RoutineScheduler::Kill(RoutineEntry& entry) {
  entry.stopped = true;
  dirty_ = true;
  if (entry.running) return;  // destroyed once it suspends
  entry.condition = nullptr;
  entry.root.Reset();
  entry.leaf = {};
  if (ticking_ == 0) Compact();
}

void RoutineScheduler::Stop(RoutineHandle handle) {
  if (!handle) return;
  for (auto& entry : entries_) {
    if (entry->id == handle.id && !entry->stopped) {
      Kill(*entry);
      // Leave at once: Kill may have compacted the list this loop walks.
      return;
    }
  }
}

void RoutineScheduler::StopAll(const Component& owner) {
  ++ticking_;  // keep indices stable while frames die
  for (size_t i = 0; i < entries_.size(); ++i) {
    RoutineEntry& entry = *entries_[i];
    if (entry.owner == &owner && !entry.stopped) Kill(entry);
  }
  --ticking_;
  if (ticking_ == 0 && dirty_) Compact();
}

void RoutineScheduler::StopEverything() {
  ++ticking_;
  for (size_t i = 0; i < entries_.size(); ++i)
    if (!entries_[i]->stopped) Kill(*entries_[i]);
  --ticking_;
  if (ticking_ == 0) Compact();
}

// A stopped routine counts as not running at once, even if its entry is still in the list.
bool RoutineScheduler::IsRunning(RoutineHandle handle) const {
  return handle && std::any_of(entries_.begin(), entries_.end(), [&](const auto& entry) {
           return entry->id == handle.id && !entry->stopped;
         });
}

int RoutineScheduler::CountOwnedBy(const Component& owner) const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(), [&](const auto& entry) {
    return entry->owner == &owner && !entry->stopped;
  }));
}

int RoutineScheduler::size() const {
  return static_cast<int>(std::count_if(entries_.begin(), entries_.end(),
                                        [](const auto& entry) { return !entry->stopped; }));
}

bool RoutineScheduler::Ready(RoutineEntry& entry) {
  if (entry.waitFrame >= time_.frameCount()) return false;  // began this frame
  switch (entry.wait) {
    case WaitKind::None:
    case WaitKind::Frame:
      return true;
    case WaitKind::GameSeconds:
      // At a steady 60 fps, a 0.1 s wait begun in frame 10 first adds time in frame 11 and ends in
      // frame 16.
      entry.elapsed += time_.deltaTime();
      return entry.elapsed + kWaitEpsilon >= entry.seconds;
    case WaitKind::RealSeconds:
      entry.elapsed += time_.unscaledDeltaTime();
      return entry.elapsed + kWaitEpsilon >= entry.seconds;
    case WaitKind::Condition:
      // An empty function counts as met.
      return !entry.condition || entry.condition();
  }
  return true;
}

void RoutineScheduler::Tick() {
  ++ticking_;
  // Routines started during this pass already ran up to their first wait.
  const size_t count = entries_.size();
  for (size_t i = 0; i < count; ++i) {
    RoutineEntry& entry = *entries_[i];
    // Resuming a routine that is already running would be undefined, so a nested Tick skips it.
    if (entry.stopped || entry.running) continue;
    if (Ready(entry)) Resume(entry);
  }
  --ticking_;
  if (ticking_ == 0 && dirty_) Compact();
}

void RoutineScheduler::Compact() {
  dirty_ = false;
  // Running entries stay, because Resume still uses them after the coroutine suspends.
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [](const auto& entry) { return entry->stopped && !entry->running; }),
                 entries_.end());
}

}  // namespace curb
