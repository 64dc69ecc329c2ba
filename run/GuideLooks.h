#pragma once
// The tutorial's words: a one-line instruction beside the hand that points
// at the vehicle to tap (tap it, it drives to the stop, its colour boards,
// a full stop loses), and a ghost hand that slides from a vehicle tapped by
// mistake to the right one. Looks only; the guide's rules are its own.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/Ref.h"

namespace curb {

class CanvasGroup;
class CarController;
class Image;
class PlayContext;
class RectTransform;
class Text;

// On a HUD chip with a text, and a hand image for the nudge.
class GuideTip : public Component {
 public:
  static constexpr float kNudgeSeconds = 0.5f;

  Text* text = nullptr;
  RectTransform* nudgeHand = nullptr;

  void Awake() override;
  void Start() override;
  void Update() override;

  // A tap on `tapped` while the hand points elsewhere.
  void Nudge(const CarController& tapped);
  bool nudging() const { return nudge_ >= 0; }

 private:
  Vector2 CanvasPointOf(const Vector3& world) const;

  RectTransform* rect_ = nullptr;
  CanvasGroup* group_ = nullptr;
  Vector2 from_{0, 0};
  float nudge_ = -1;
  PlayContext* play_ = nullptr;
};

// On a vehicle: tells the tip when the player taps it while the guide wants another.
class GuideNudge : public Component {
 public:
  void Awake() override;
  void OnPointerDown() override;

 private:
  Ref<GuideTip> tip_;
  PlayContext* play_ = nullptr;
};

}  // namespace curb
