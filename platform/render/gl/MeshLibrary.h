#pragma once
// The low-poly meshes of the scene, built in code on the CPU; the GL
// renderer uploads them once. Units are scene units, y up, +z forward, the
// origin on the ground under the object's centre.
//
// A vertex either takes the material's colour (paint 1: the body of a
// vehicle, a passenger's shirt) or keeps its own (wheels, glass, skin).
// Bodies that open ("_DiscardFactor" other than -2) are cut above openCut,
// so the seats mesh and the seated passengers show through the open top.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"

namespace curb {

struct MeshVertex {
  Vector3 position{0, 0, 0};
  Vector3 normal{0, 1, 0};
  Vector3 colour{1, 1, 1};
  float paint = 1;
};

// A piece the renderer moves on its own: the legs and arms of a walking or seated passenger.
enum class MeshPartRole { Body, LegLeft, LegRight, ArmLeft, ArmRight };

struct MeshPart {
  MeshPartRole role = MeshPartRole::Body;
  uint32_t firstIndex = 0;
  uint32_t indexCount = 0;
  Vector3 pivot{0, 0, 0};
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<uint32_t> indices;
  std::vector<MeshPart> parts;  // cover the indices in order
  Vector3 min{0, 0, 0};
  Vector3 max{0, 0, 0};
  // Local height above which an opened body is cut away; none for meshes that never open.
  std::optional<float> openCut;
  // Where the colour symbol lies (local, flat, facing up) and its width.
  std::optional<Vector3> symbolAt;
  std::optional<Vector3> symbolAtOpen;
  float symbolSize = 0.8f;
  // Footprint of the blob shadow on the ground (x and z half sizes); none for flat meshes.
  std::optional<Vector2> shadow;
};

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

// The meshes the scenes name ("Bus", "VanSeats", "Man", "LotGround",
// "UndergroundParking", "Helicopter", "HelicopterWing" ...); null for an
// unknown name. Built once, on first use.
const MeshData* FindMesh(std::string_view name);
std::vector<std::string> MeshNames();

// A road slab of the given footprint (x, z) with its lane markings along the long side.
MeshData BuildRoad(Vector2 size);
// A plain box, for meshes a scene names that the library does not know.
MeshData BuildPlaceholder(Vector3 size);

}  // namespace curb
