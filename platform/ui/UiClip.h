#pragma once
// A short display clip that plays each time its object is shown: the widget
// slides in from an offset of its place, and the events wired in the scene
// fire at their times (refuse taps, play a sound); it may hide the object
// at the end. It runs on real time,
// so a paused game still finishes it.

#include <functional>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace curb {

class UiClip : public Component {
 public:
  struct Event {
    float time = 0;  // seconds after the object was shown
    std::function<void()> call;
  };

  Vector2 slideFrom{0, 0};  // offset from the widget's place where the slide starts
  float slideSeconds = 0;
  // Hides the object this long after it was shown; 0: stays up.
  float hideAfter = 0;
  // Events fire in time order; equal times in the order added.
  void AddEvent(float time, std::function<void()> call);
  const std::vector<Event>& events() const { return events_; }

  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  float elapsed() const { return elapsed_; }

 private:
  void Place(float t);

  std::vector<Event> events_;
  float elapsed_ = 0;
  size_t nextEvent_ = 0;
  bool playing_ = false;
  bool homeKnown_ = false;
  Vector2 home_{0, 0};
};

}  // namespace curb
