/*
 * Turns simple solids into triangles, appended to one growing vertex and index list. Boxes,
 * tapered boxes, plates and cylinder walls go through Quad, which finds the face normal with the
 * help of a point behind the face; cylinder caps and spheres write their own vertices and normals.
 * BeginPart cuts the index list into ranges that can be posed apart, so the order of calls decides
 * which shape belongs to which part. Finish closes the last range, adds the bounds and hands the
 * mesh over.
 */
#include "platform/render/MeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace curb {

namespace {

void Grow(MeshData& mesh) {
  if (mesh.vertices.empty()) return;
  mesh.min = mesh.max = mesh.vertices.front().position;
  for (const MeshVertex& v : mesh.vertices) {
    mesh.min = glm::min(mesh.min, v.position);
    mesh.max = glm::max(mesh.max, v.position);
  }
}

}  // namespace

// The normal comes from the edges at a, or from those at b when a and d coincide and the first
// cross product vanishes. `inside` is a point behind the face and settles the normal's sign; the
// corner order stays as given, so the winding of the triangles does not tell which side is out.
void MeshBuilder::Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 inside, Vector3 colour, float paint) {
  Vector3 normal = glm::cross(b - a, d - a);
  if (glm::length(normal) < 1e-9f) normal = glm::cross(c - b, a - b);
  if (glm::length(normal) < 1e-9f) return;  // a face squashed to a line
  normal = glm::normalize(normal);
  const Vector3 centre = (a + b + c + d) * 0.25f;
  if (glm::dot(normal, centre - inside) < 0) normal = -normal;
  const auto base = static_cast<uint32_t>(data_.vertices.size());
  // Each face has four vertices of its own: faces meeting at an edge have different normals, and a
  // shared vertex could hold just one of them.
  for (const Vector3& p : {a, b, c, d}) data_.vertices.push_back({p, normal, colour, paint});
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) data_.indices.push_back(base + i);
}

void MeshBuilder::Hexahedron(const Vector3 (&p)[8], Vector3 colour, float paint) {
  Vector3 inside(0);
  for (const Vector3& corner : p) inside += corner * 0.125f;
  Quad(p[4], p[5], p[6], p[7], inside, colour, paint);  // top
  Quad(p[0], p[1], p[5], p[4], inside, colour, paint);  // back (-z)
  Quad(p[3], p[2], p[6], p[7], inside, colour, paint);  // front (+z)
  Quad(p[0], p[3], p[7], p[4], inside, colour, paint);  // left (-x)
  Quad(p[1], p[2], p[6], p[5], inside, colour, paint);  // right (+x)
}

void MeshBuilder::Box(Vector3 min, Vector3 max, Vector3 colour, float paint) {
  Tapered(min, max, 0, 0, 0, colour, paint);
}

void MeshBuilder::Tapered(Vector3 min, Vector3 max, float inset, float frontInset, float backInset, Vector3 colour,
                          float paint) {
  const Vector3 corners[8] = {
      {min.x, min.y, min.z},
      {max.x, min.y, min.z},
      {max.x, min.y, max.z},
      {min.x, min.y, max.z},
      {min.x + inset, max.y, min.z + backInset},
      {max.x - inset, max.y, min.z + backInset},
      {max.x - inset, max.y, max.z - frontInset},
      {min.x + inset, max.y, max.z - frontInset},
  };
  Hexahedron(corners, colour, paint);
}

void MeshBuilder::Cylinder(Vector3 centre, int axis, float radius, float length, int segments, Vector3 colour,
                           float paint, Caps caps, float outward, std::optional<Vector3> capColour) {
  segments = std::max(segments, 3);
  // The two axes across the cylinder follow `axis` in cyclic order: for axis 0 the cosine goes to
  // y and the sine to z, for axis 1 to z and x.
  auto point = [&](float angle, float along) {
    Vector3 p(0);
    const float u = std::cos(angle) * radius, v = std::sin(angle) * radius;
    p[axis] = along;
    p[(axis + 1) % 3] = u;
    p[(axis + 2) % 3] = v;
    return centre + p;
  };
  const float half = length * 0.5f;
  Vector3 axisDir(0);
  axisDir[axis] = 1;
  const float step = 2 * std::numbers::pi_v<float> / static_cast<float>(segments);
  for (int i = 0; i < segments; ++i) {
    const float a0 = step * static_cast<float>(i), a1 = a0 + step;
    Quad(point(a0, -half), point(a1, -half), point(a1, half), point(a0, half), centre, colour, paint);
  }
  // End caps: one fan each, sharing its centre and rim.
  for (float end : {-half, half}) {
    // With outward 1 the end at -half gives a negative product and is skipped, while the one at
    // +half is kept; outward -1 swaps them.
    if (caps == Caps::None || (caps == Caps::End && end * outward < 0)) continue;
    const auto base = static_cast<uint32_t>(data_.vertices.size());
    const Vector3 normal = axisDir * (end < 0 ? -1.0f : 1.0f);
    const Vector3 c = capColour.value_or(colour);
    data_.vertices.push_back({centre + axisDir * end, normal, c, paint});
    for (int i = 0; i < segments; ++i) data_.vertices.push_back({point(step * static_cast<float>(i), end), normal, c, paint});
    for (uint32_t i = 0; i < static_cast<uint32_t>(segments); ++i) {
      // The last triangle wraps to the first rim vertex: with 6 segments, i = 5 gives next = 0 and
      // the indices 0, 6, 1 counted from base.
      const uint32_t next = (i + 1) % static_cast<uint32_t>(segments);
      for (uint32_t k : {0u, 1 + i, 1 + next}) data_.indices.push_back(base + k);
    }
  }
}

void MeshBuilder::Plate(float minX, float minY, float maxX, float maxY, float z, float facing, Vector3 colour,
                        float paint) {
  Quad({minX, minY, z}, {maxX, minY, z}, {maxX, maxY, z}, {minX, maxY, z}, {0.5f * (minX + maxX), 0.5f * (minY + maxY), z - facing},
       colour, paint);
}

void MeshBuilder::Sphere(Vector3 centre, Vector3 radii, int rings, int segments, Vector3 colour, float paint) {
  rings = std::max(rings, 2);
  segments = std::max(segments, 3);
  const auto base = static_cast<uint32_t>(data_.vertices.size());
  for (int r = 0; r <= rings; ++r) {
    const float phi = std::numbers::pi_v<float> * static_cast<float>(r) / static_cast<float>(rings);
    for (int s = 0; s <= segments; ++s) {
      const float theta = 2 * std::numbers::pi_v<float> * static_cast<float>(s) / static_cast<float>(segments);
      const Vector3 unit(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
      // Dividing by the radii keeps the normal square to the surface of a stretched sphere, so no
      // radius may be zero.
      data_.vertices.push_back({centre + unit * radii, glm::normalize(unit / radii), colour, paint});
    }
  }
  const auto row = static_cast<uint32_t>(segments + 1);
  for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r) {
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      // A row holds segments + 1 vertices, the last at the place of the first, so a + 1 and c + 1
      // stay within their rows at the seam.
      const uint32_t a = base + r * row + s, c = a + row;
      for (uint32_t k : {a, c, a + 1, a + 1, c, c + 1}) data_.indices.push_back(k);
    }
  }
}

void MeshBuilder::FlatRect(float minX, float minZ, float maxX, float maxZ, float y, Vector3 colour, float paint) {
  Quad({minX, y, minZ}, {maxX, y, minZ}, {maxX, y, maxZ}, {minX, y, maxZ}, {0.5f * (minX + maxX), y - 1, 0.5f * (minZ + maxZ)},
       colour, paint);
}

void MeshBuilder::BeginPart(MeshPartRole role, Vector3 pivot) {
  const auto at = static_cast<uint32_t>(data_.indices.size());
  if (!data_.parts.empty()) data_.parts.back().indexCount = at - data_.parts.back().firstIndex;
  if (!data_.parts.empty() && data_.parts.back().indexCount == 0) data_.parts.pop_back();
  // Shapes laid down before the first BeginPart get a Body part of their own: after one Box (5
  // faces, 30 indices) it covers indices 0 to 29 and the new part starts at 30.
  if (data_.parts.empty() && at > 0) data_.parts.push_back({MeshPartRole::Body, 0, at, Vector3(0)});
  data_.parts.push_back({role, at, 0, pivot});
}

MeshData MeshBuilder::Finish() {
  const auto count = static_cast<uint32_t>(data_.indices.size());
  if (data_.parts.empty()) data_.parts.push_back({MeshPartRole::Body, 0, count, Vector3(0)});
  data_.parts.back().indexCount = count - data_.parts.back().firstIndex;
  MeshData out = std::move(data_);
  data_ = MeshData{};
  Grow(out);
  return out;
}

}  // namespace curb
