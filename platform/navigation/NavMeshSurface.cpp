/*
 * Turns the component's quads into one world-space source and hands it to Navigation, which builds
 * the mesh under the surface name.
 */
#include "platform/navigation/NavMeshSurface.h"

#include "platform/log/Log.h"
#include "platform/scene/World.h"

namespace curb {

bool NavMeshSurface::Build() {
  if (quads.empty()) {
    Log::Error("导航面没有可行走区域: " + surface);
    return false;
  }
  NavMeshSource source;
  const float objectYaw = transform().eulerAngles().y;
  const Vector3 scale = transform().lossyScale();
  for (const NavQuad& quad : quads) {
    // size.y runs along local z, so it takes scale.z: size (2, 3) under scale (2, 1, 4) becomes
    // (4, 12).
    source.AddQuad(transform().TransformPoint(quad.center), Vector2(quad.size.x * scale.x, quad.size.y * scale.z),
                   quad.yawDegrees + objectYaw);
  }
  return world().navigation().BuildSurface(surface, source, settings);
}

}  // namespace curb
