/*
 * Converts between screen pixels and world space, and picks the camera to view through. Both
 * conversions go through camera space and share the same tangent and aspect factors, so a change
 * to one must be mirrored in the other.
 */
#include "platform/render/Camera.h"

#include <cmath>

#include "platform/scene/World.h"

namespace curb {

namespace {
float Aspect(Vector2 screenSize) { return screenSize.y > 0 ? screenSize.x / screenSize.y : 1.0f; }
}  // namespace

Ray Camera::ScreenPointToRay(Vector2 screen, Vector2 screenSize) const {
  const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
  const float ndcX = screenSize.x > 0 ? 2 * screen.x / screenSize.x - 1 : 0;
  // Pixel y runs down, hence the flip: on an 800x600 screen, (800, 0) gives ndc (1, 1), the top
  // right corner.
  const float ndcY = screenSize.y > 0 ? 1 - 2 * screen.y / screenSize.y : 0;
  // Camera space: +x right, +y up, +z forward; the point on the plane z = 1.
  const Vector3 local(ndcX * tanHalf * Aspect(screenSize), ndcY * tanHalf, 1);
  const Quaternion rotation = transform().rotation();
  Ray ray;
  ray.origin = transform().position() + rotation * (local * nearClip);
  ray.direction = glm::normalize(rotation * local);
  return ray;
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world, Vector2 screenSize) const {
  const Vector3 local = glm::inverse(transform().rotation()) * (world - transform().position());
  const float tanHalf = std::tan(glm::radians(fieldOfView) * 0.5f);
  // A point level with the camera would divide by about zero, so it gets the screen centre.
  if (std::fabs(local.z) < 1e-6f) return Vector3(screenSize * 0.5f, local.z);
  const float ndcX = local.x / (local.z * tanHalf * Aspect(screenSize));
  const float ndcY = local.y / (local.z * tanHalf);
  return Vector3((ndcX + 1) * 0.5f * screenSize.x, (1 - ndcY) * 0.5f * screenSize.y, local.z);
}

Camera* Camera::Main(World& world) {
  Camera* any = nullptr;
  for (Camera* camera : world.FindObjectsOfType<Camera>()) {
    if (!camera->enabled()) continue;
    if (camera->gameObject().CompareTag("MainCamera")) return camera;
    // Remembered as the fallback while the search for a tagged camera goes on.
    if (!any) any = camera;
  }
  return any;
}

}  // namespace curb
