#pragma once
// Building low-poly meshes in code on the CPU, face by face, into a MeshData
// the renderer uploads as it is:
//
//   MeshBuilder b;
//   b.Box({-0.5f, 0, -1}, {0.5f, 0.6f, 1}, {1, 1, 1}, 1);          // painted: takes the material's colour
//   b.Cylinder({0.5f, 0.2f, 0.6f}, 0, 0.2f, 0.16f, 6, {0.1f, 0.1f, 0.1f}, 0);  // keeps its own colour
//   MeshData mesh = b.Finish();                                    // bounds filled in, builder empty again
//
// Units as in platform/render/Art.h: scene units, y up, +z forward. Faces are
// flat shaded, their normals pointing away from the solid's middle.

#include <optional>

#include "platform/math/Math.h"
#include "platform/render/Art.h"

namespace curb {

// Everything is seen from above, so solids have no bottom face: the
// software renderer's time goes by the triangle.
class MeshBuilder {
 public:
  enum class Caps { Both, End, None };

  // Any six-faced solid given by its corners: bottom face then top face,
  // each in the order (-x,-z) (+x,-z) (+x,+z) (-x,+z). Flat shaded, no bottom face.
  void Hexahedron(const Vector3 (&corners)[8], Vector3 colour, float paint);
  void Box(Vector3 min, Vector3 max, Vector3 colour, float paint);
  // A box whose top face is shrunk by `inset` on x and the z ends moved in by
  // `frontInset` (+z) and `backInset` (-z): windscreens and tapered cabins.
  void Tapered(Vector3 min, Vector3 max, float inset, float frontInset, float backInset, Vector3 colour,
               float paint);
  // Cylinder along `axis` (0 x, 1 y, 2 z) through `centre`. Caps::End closes
  // only the end facing away from the centre of the mesh (`outward` along the
  // axis), in `capColour`.
  void Cylinder(Vector3 centre, int axis, float radius, float length, int segments, Vector3 colour, float paint,
                Caps caps = Caps::Both, float outward = 1, std::optional<Vector3> capColour = std::nullopt);
  // A flat rectangle facing along +z or -z (`facing`), for lights and signs.
  void Plate(float minX, float minY, float maxX, float maxY, float z, float facing, Vector3 colour, float paint);
  void Sphere(Vector3 centre, Vector3 radii, int rings, int segments, Vector3 colour, float paint);
  // A flat rectangle at height y (facing up), for road markings.
  void FlatRect(float minX, float minZ, float maxX, float maxZ, float y, Vector3 colour, float paint);

  // Starts a new part; what follows belongs to it until the next BeginPart.
  void BeginPart(MeshPartRole role, Vector3 pivot);
  MeshData Finish();

 private:
  void Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 inside, Vector3 colour, float paint);
  MeshData data_;
};

}  // namespace curb
