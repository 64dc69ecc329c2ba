#include "platform/navigation/Navigation.h"

namespace curb {

void NavMeshSource::AddQuad(const Vector3& center, const Vector2& size, float yawDegrees) {
  const Quaternion turn = Euler(0, yawDegrees, 0);
  const float hx = size.x * 0.5f;
  const float hz = size.y * 0.5f;
  const int first = static_cast<int>(vertices.size());
  // Corners in this order give triangles facing +y, the way Recast wants ground.
  const Vector3 corners[4] = {{-hx, 0, -hz}, {-hx, 0, hz}, {hx, 0, hz}, {hx, 0, -hz}};
  for (const Vector3& corner : corners) vertices.push_back(center + turn * corner);
  triangles.insert(triangles.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
}

}  // namespace curb
