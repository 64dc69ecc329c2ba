#pragma once
// PLACEHOLDER: the tween helper replaces this file.
#include "platform/time/Time.h"
namespace curb {
class TweenManager {
 public:
  explicit TweenManager(const Time& time) : time_(time) {}
  void Update() {}
  void KillAll() {}
 private:
  const Time& time_;
};
}  // namespace curb
