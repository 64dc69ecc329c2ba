#pragma once
// The direction arrows of the lot's vehicles stay readable however far the
// camera frames the lot: on the camera, it grows each arrow until its drawn
// size reaches a floor in screen pixels (at 540 wide; wider screens scale
// the floor), and never shrinks one below its template size. An arrow grows
// about its tip, so it stays on the roof's front half, clear of the colour
// symbol. Looks only: nothing here touches play, and a world that is not
// drawn skips them.

#include <unordered_map>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace curb {

class Camera;
class CarController;
class GameObject;
class PlayContext;

class ArrowLooks : public Component {
 public:
  // The arrow picture is one scene unit square; its shape with its dark rim
  // runs from 0.09 to 0.93 of it, tail to tip (GamePictures' "Arrow").
  static constexpr float kTip = 0.43f;
  static constexpr float kTail = -0.41f;
  static constexpr float kWing = 0.41f;
  float minPixels = 25;  // drawn size (DrawnSize) on a screen 540 wide
  float maxGrowth = 3.0f;
  // Behind the vehicle's middle, as a share of its half-length: the tail
  // never passes it, so the colour symbol keeps the back of the roof.
  float tailLimit = 0.7f;

  void Awake() override;
  void Start() override;
  void Update() override;

  // The longer of the arrow's drawn length (tail to tip) and width (wing to
  // wing) on a screen of `screen` pixels: a vehicle facing up the screen
  // shows its arrow short and wide.
  static float DrawnSize(const Camera& camera, const GameObject& arrow, Vector2 screen);

 private:
  void Fit(const CarController* car, float floor, Vector2 screen, bool refit);

  struct Base {
    float scale;
    float tipZ;  // where the tip stands along the vehicle, in its own units
    bool inView = false;
  };
  Camera* camera_ = nullptr;
  // The lot stands still between a level's start and its end: an arrow is
  // fitted when it comes into view (out of the pool or a garage), when the
  // camera or the screen changes, and now and then.
  static constexpr int kRefitFrames = 20;
  Vector3 seenAt_{0, 0, 0};
  Quaternion seenTurn_ = Identity();
  Vector2 seenScreen_{0, 0};
  int framesSinceFit_ = kRefitFrames;
  std::unordered_map<const GameObject*, Base> bases_;
  PlayContext* play_ = nullptr;
};

}  // namespace curb
