#pragma once
// Fits the main camera to the screen once, at start: taller screens get a
// wider vertical field of view so the whole lot stays in sight.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace curb {

class CameraManager : public Component {
 public:
  // (height / width * 2.56 + 0.47) * 5.4 degrees, in single precision;
  // 1080 x 1920 gives about 27.1. Null size: the plain formula is meaningless, 0 is returned.
  static float FieldOfView(Vector2 screenSize);

  void Start() override;
};

}  // namespace curb
