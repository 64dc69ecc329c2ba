#pragma once
// Plays an object's animation states, switched by named triggers.
//
// Every state is named like the trigger that enters it ("Idle", "Walk").
// SetTrigger marks a trigger; the animator's next Update consumes the oldest
// marked one and enters its state from the start (also when already in it).
// Other marked triggers stay marked for later Updates until reset, so callers
// reset the triggers they no longer want. A state's clip loops; its time runs
// on game time scaled by `speed`.

#include <map>
#include <string>
#include <vector>

#include "platform/scene/Component.h"

namespace curb {

class Animator : public Component {
 public:
  explicit Animator(std::string entryState = "Idle") : currentState_(std::move(entryState)) {}

  float speed = 1;

  void SetTrigger(const std::string& name);
  void ResetTrigger(const std::string& name);
  bool IsTriggerSet(const std::string& name) const;

  const std::string& currentState() const { return currentState_; }
  // Position in the current clip, 0 up to (not including) 1.
  float normalizedTime() const { return normalizedTime_; }
  // Clip length of a state in seconds (1 s for states never given one).
  void SetClipLength(const std::string& state, float seconds);
  float ClipLength(const std::string& state) const;

  // Every SetTrigger call, oldest first: at least the most recent
  // kHistoryLimit, at most twice as many (the oldest go in one batch).
  const std::vector<std::string>& triggerHistory() const { return history_; }
  void ClearTriggerHistory() { history_.clear(); }
  static constexpr size_t kHistoryLimit = 256;

  void Update() override;

 private:
  std::string currentState_;
  // ClipLength(currentState_), looked up once per state rather than every frame; < 0 unknown.
  float currentLength_ = -1;
  float normalizedTime_ = 0;
  std::vector<std::string> pending_;
  std::map<std::string, float> clipLengths_;
  std::vector<std::string> history_;
};

}  // namespace curb
