/*
 * Works out a field of view from the shape of the screen and writes it to the main camera; with no
 * camera or no valid size it warns and changes nothing.
 */
#include "presentation/CameraManager.h"

#include "platform/log/Log.h"
#include "platform/render/Camera.h"
#include "platform/scene/World.h"
#include "platform/ui/UiSystem.h"

namespace curb {

float CameraManager::FieldOfView(Vector2 screenSize) {
  // Keeps a zero width out of the division below; Start takes the 0 as a sign to leave the camera
  // alone.
  if (screenSize.x <= 0 || screenSize.y <= 0) return 0;
  return (screenSize.y / screenSize.x * 2.56f + 0.47f) * 5.4f;
}

void CameraManager::Start() {
  Camera* camera = Camera::Main(world());
  if (!camera) {
    Log::Warning("没有主相机, 无法适配屏幕");
    return;
  }
  const float fieldOfView = FieldOfView(world().ui().screenSize());
  if (fieldOfView <= 0) {
    Log::Warning("屏幕尺寸无效, 相机视角不变");
    return;
  }
  camera->fieldOfView = fieldOfView;
}

}  // namespace curb
