#pragma once
// Walkable geometry placed in a scene. When the scene wakes, the surface is
// built from its rectangles (in the object's world space) for the agents of
// that surface name.

#include <string>
#include <vector>

#include "platform/navigation/Navigation.h"
#include "platform/scene/Component.h"

namespace curb {

struct NavQuad {
  Vector3 center{0, 0, 0};  // local to the surface's object
  Vector2 size{1, 1};       // along local x and z
  float yawDegrees = 0;
};

class NavMeshSurface : public Component {
 public:
  std::string surface = "Vehicle";
  std::vector<NavQuad> quads;
  NavBuildSettings settings;

  void Awake() override { Build(); }
  // Rebuilds from the current quads and pose; false when the geometry is unusable.
  bool Build();
};

}  // namespace curb
