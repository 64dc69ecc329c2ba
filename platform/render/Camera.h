#pragma once
// A perspective camera at its object's world pose, looking along its forward
// (+z) axis with +y up. Screen points are pixels, origin top-left, y down.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace curb {

class World;

struct Ray {
  Vector3 origin{0, 0, 0};
  Vector3 direction{0, 0, 1};  // unit length
  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Component {
 public:
  float fieldOfView = 60;  // vertical, degrees
  float nearClip = 0.3f;
  float farClip = 1000;
  Color backgroundColor{0.19f, 0.3f, 0.47f, 1};

  // The ray from the near plane through a screen point.
  Ray ScreenPointToRay(Vector2 screen, Vector2 screenSize) const;
  // Screen pixels of a world point; z is its depth along the camera's forward
  // (negative behind the camera, where x and y mean nothing).
  Vector3 WorldToScreenPoint(const Vector3& world, Vector2 screenSize) const;

  // The first active, enabled camera tagged "MainCamera", else any active, enabled one.
  static Camera* Main(World& world);
};

}  // namespace curb
