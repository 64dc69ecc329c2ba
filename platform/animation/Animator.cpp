/*
 * Moves a looping clip position along on scaled game time and switches states from a list of
 * waiting names. Update advances the position first and then takes at most one name, so triggers A
 * and B set in one frame start on two successive Updates. A cached clip length links the two
 * halves and is dropped whenever the state or a length changes.
 */
#include "platform/animation/Animator.h"

#include <algorithm>
#include <cmath>

#include "platform/log/Log.h"
#include "platform/scene/World.h"

namespace curb {

void Animator::SetTrigger(const std::string& name) {
  if (name.empty()) {
    Log::Warning("animator trigger without a name ignored");
    return;
  }
  // Trimmed in batches: dropping the oldest one by one moved the whole list on every trigger.
  if (history_.size() >= 2 * kHistoryLimit)
    history_.erase(history_.begin(), history_.begin() + static_cast<long>(kHistoryLimit));
  history_.push_back(name);
  if (!IsTriggerSet(name)) pending_.push_back(name);
}

void Animator::ResetTrigger(const std::string& name) { std::erase(pending_, name); }

bool Animator::IsTriggerSet(const std::string& name) const {
  return std::find(pending_.begin(), pending_.end(), name) != pending_.end();
}

void Animator::SetClipLength(const std::string& state, float seconds) {
  // Written as a negation so that NaN is refused too.
  if (!(seconds > 0) || !std::isfinite(seconds)) {
    Log::Warning("animator clip length must be positive: " + state);
    return;
  }
  clipLengths_[state] = seconds;
  currentLength_ = -1;
}

float Animator::ClipLength(const std::string& state) const {
  const auto found = clipLengths_.find(state);
  return found == clipLengths_.end() ? 1.0f : found->second;
}

void Animator::Update() {
  if (currentLength_ < 0) currentLength_ = ClipLength(currentState_);
  const float advance = world().time().deltaTime() * speed / currentLength_;
  if (std::isfinite(advance)) {
    // From 0.9, an advance of 0.3 wraps to 0.2.
    normalizedTime_ = std::fmod(normalizedTime_ + advance, 1.0f);
    if (normalizedTime_ < 0) normalizedTime_ += 1.0f;  // playing backwards
    // Adding 1 to a tiny negative remainder can round to exactly 1.
    if (normalizedTime_ >= 1.0f) normalizedTime_ = 0;
  }
  if (pending_.empty()) return;
  currentState_ = pending_.front();
  currentLength_ = -1;
  pending_.erase(pending_.begin());
  normalizedTime_ = 0;
}

}  // namespace curb
