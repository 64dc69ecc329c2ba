#pragma once
// Game and real clocks. Game time is real time times the time scale; the
// fixed physics step never scales.

#include <cstdint>

namespace curb {

class Time {
 public:
  static constexpr float kFixedDeltaTime = 0.02f;

  float timeScale = 1.0f;

  float deltaTime() const { return deltaTime_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  double time() const { return time_; }
  double unscaledTime() const { return unscaledTime_; }
  float fixedDeltaTime() const { return kFixedDeltaTime; }
  int64_t frameCount() const { return frameCount_; }

  // Starts a new frame that lasted `unscaledSeconds` of real time.
  void BeginFrame(float unscaledSeconds) {
    unscaledDeltaTime_ = unscaledSeconds < 0 ? 0 : unscaledSeconds;
    deltaTime_ = unscaledDeltaTime_ * (timeScale < 0 ? 0 : timeScale);
    time_ += deltaTime_;
    unscaledTime_ += unscaledDeltaTime_;
    ++frameCount_;
  }

 private:
  float deltaTime_ = 0;
  float unscaledDeltaTime_ = 0;
  double time_ = 0;
  double unscaledTime_ = 0;
  int64_t frameCount_ = 0;
};

}  // namespace curb
