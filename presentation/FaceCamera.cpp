/*
 * Turns the object once towards the given camera, or the main one, using the horizontal direction
 * only.
 */
#include "presentation/FaceCamera.h"

#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"

namespace curb {

void FaceCamera::Start() {
  Camera* camera = targetCamera ? targetCamera : Camera::Main(world());
  if (!camera) {
    Log::Warning("没有相机可朝向: " + gameObject().name);
    return;
  }
  Vector3 direction = camera->transform().position() - transform().position();
  direction.y = 0;
  // A camera straight above or below leaves no horizontal direction to normalize, so the rotation
  // stays as it was.
  if (glm::length(direction) < 1e-6f) return;
  transform().SetLocalRotation(LookRotation(glm::normalize(direction)));
}

}  // namespace curb
