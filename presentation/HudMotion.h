#pragma once
// Small motions that draw the eye to a widget, on real time (they go on
// while the game is paused): a bob up and down and a gentle pulse in size.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace curb {

class RectTransform;

// Bobs the widget's anchored position around where it was placed.
class Bob : public Component {
 public:
  float height = 10;  // canvas units
  float speed = 6;    // radians a second

  void Start() override;
  void Update() override;

 private:
  RectTransform* rect_ = nullptr;
  Vector2 base_{0, 0};
  float phase_ = 0;
};

// Pulses the object's scale between its own and (1 + amount) times that.
class Pulse : public Component {
 public:
  float amount = 0.12f;
  float speed = 7;  // radians a second

  void Awake() override;
  void OnEnable() override { phase_ = 0; }
  void Update() override;

 private:
  Vector3 base_{1, 1, 1};
  float phase_ = 0;
};

// Steps aside (scale 0) while another widget that takes its place is shown:
// the last chance's prop hint gives way to the VIP choosing chip.
class GivesWayTo : public Component {
 public:
  RectTransform* other = nullptr;

  void Update() override;

 private:
  bool away_ = false;
};

}  // namespace curb
