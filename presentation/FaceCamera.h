#pragma once
// Turns an object (a label, a sign) to face the camera in the ground plane,
// once at start; it does not follow later camera moves.

#include "platform/scene/Component.h"

namespace curb {

class Camera;

class FaceCamera : public Component {
 public:
  // Optional; the main camera when null.
  Camera* targetCamera = nullptr;

  void Start() override;
};

}  // namespace curb
