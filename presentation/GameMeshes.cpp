/*
 * Builds low-poly meshes in code and hands them out by name. A lookup tries a cache of finished
 * meshes, then a table of factory functions; a match is built once and stays in the cache, so
 * callers get a lasting pointer. A factory adds shapes to a MeshBuilder, calls Finish, then sets
 * the symbol, shadow and cut fields on the result. White shapes whose last argument is 1 are
 * painted with the owner's colour, while 0 goes with a fixed colour. On the vehicles x runs
 * across, y up and +z forward. Roads depend on a size, so they skip the cache and are returned by
 * value.
 */
#include "presentation/GameMeshes.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "platform/render/MeshBuilder.h"

namespace curb {

namespace {

const Vector3 kTyre{0.11f, 0.11f, 0.12f};
const Vector3 kRim{0.55f, 0.56f, 0.6f};
const Vector3 kGlass{0.16f, 0.22f, 0.3f};
const Vector3 kHeadlight{1.0f, 0.95f, 0.72f};
const Vector3 kTaillight{0.85f, 0.12f, 0.1f};
const Vector3 kBumper{0.2f, 0.2f, 0.22f};
const Vector3 kFloor{0.18f, 0.18f, 0.2f};
const Vector3 kSkin{0.96f, 0.8f, 0.66f};
const Vector3 kTrousers{0.22f, 0.24f, 0.32f};
const Vector3 kWhite{0.95f, 0.95f, 0.93f};
const Vector3 kKerb{0.78f, 0.78f, 0.74f};
const Vector3 kDark{0.08f, 0.08f, 0.1f};
const Vector3 kHazard{0.95f, 0.78f, 0.1f};

// Tyres with a grey hub on their outer side.
void Wheels(MeshBuilder& b, float halfWidth, float frontZ, float backZ, float radius) {
  // Centring a tyre at a height equal to its radius rests it on y 0. The tyre is 0.16 wide, so the
  // car's 0.52 puts its outer side at 0.60, just past the 0.58 body.
  for (float x : {-halfWidth, halfWidth})
    for (float z : {frontZ, backZ})
      b.Cylinder({x, radius, z}, 0, radius, 0.16f, 6, kTyre, 0, MeshBuilder::Caps::End, x > 0 ? 1.0f : -1.0f, kRim);
}

// Takes the z of the body's front and back faces and sets the lamps 0.01 outside them, so that
// lamp and panel do not share a plane. The car's lamps lie at z 1.09 and -1.09.
void Lights(MeshBuilder& b, float halfWidth, float front, float back, float y) {
  for (float x : {-halfWidth + 0.18f, halfWidth - 0.18f}) {
    b.Plate(x - 0.1f, y - 0.05f, x + 0.1f, y + 0.05f, front + 0.01f, 1, kHeadlight, 0);
    b.Plate(x - 0.1f, y - 0.05f, x + 0.1f, y + 0.05f, back - 0.01f, -1, kTaillight, 0);
  }
}

MeshData Car() {
  MeshBuilder b;
  b.Tapered({-0.58f, 0.14f, -1.08f}, {0.58f, 0.56f, 1.08f}, 0.02f, 0.1f, 0.04f, {1, 1, 1}, 1);
  b.Tapered({-0.5f, 0.56f, -0.72f}, {0.5f, 0.92f, 0.5f}, 0.06f, 0.3f, 0.12f, kGlass, 0);
  b.Box({-0.45f, 0.92f, -0.62f}, {0.45f, 0.98f, 0.22f}, {1, 1, 1}, 1);
  b.Box({-0.6f, 0.12f, 1.04f}, {0.6f, 0.26f, 1.12f}, kBumper, 0);
  b.Box({-0.6f, 0.12f, -1.12f}, {0.6f, 0.26f, -1.04f}, kBumper, 0);
  Wheels(b, 0.52f, 0.68f, -0.68f, 0.2f);
  Lights(b, 0.58f, 1.08f, -1.08f, 0.42f);
  MeshData mesh = b.Finish();
  // The cut at 0.5 lies below the 0.56 top of the lower body, so the glass and the roof are wholly
  // above it.
  mesh.openCut = 0.5f;
  // The symbol sits at the back of the roof; the arrow has the front and the middle.
  mesh.symbolAt = Vector3(0, 0.99f, -0.92f);
  // With the roof cut away the symbol needs a second place: over the bonnet, 0.01 above its 0.56
  // top and ahead of the glass, which ends at z 0.5.
  mesh.symbolAtOpen = Vector3(0, 0.57f, 0.8f);
  mesh.symbolSize = 0.38f;
  mesh.shadow = Vector2(0.75f, 1.3f);
  return mesh;
}

MeshData Van() {
  MeshBuilder b;
  b.Tapered({-0.68f, 0.14f, -1.38f}, {0.68f, 0.6f, 1.38f}, 0.0f, 0.04f, 0.0f, {1, 1, 1}, 1);
  b.Tapered({-0.67f, 0.6f, -1.36f}, {0.67f, 0.88f, 1.1f}, 0.02f, 0.32f, 0.0f, kGlass, 0);
  b.Tapered({-0.68f, 0.88f, -1.38f}, {0.68f, 0.98f, 0.78f}, 0.02f, 0.05f, 0.0f, {1, 1, 1}, 1);
  // The x values are left edges, hence the uneven numbers: the posts span -0.685 to -0.665 and
  // 0.665 to 0.685. They stand 0.005 outside the 0.68 body, so the glass cannot cover them.
  for (float z : {-0.6f, 0.2f})
    for (float x : {-0.685f, 0.665f}) b.Box({x, 0.6f, z - 0.05f}, {x + 0.02f, 0.88f, z + 0.05f}, {1, 1, 1}, 1);
  b.Box({-0.7f, 0.12f, 1.34f}, {0.7f, 0.26f, 1.42f}, kBumper, 0);
  b.Box({-0.7f, 0.12f, -1.42f}, {0.7f, 0.26f, -1.34f}, kBumper, 0);
  Wheels(b, 0.62f, 0.9f, -0.9f, 0.22f);
  Lights(b, 0.68f, 1.38f, -1.38f, 0.46f);
  MeshData mesh = b.Finish();
  mesh.openCut = 0.5f;
  mesh.symbolAt = Vector3(0, 0.99f, -0.95f);
  mesh.symbolAtOpen = Vector3(0, 0.61f, 1.1f);
  mesh.symbolSize = 0.62f;
  mesh.shadow = Vector2(0.85f, 1.6f);
  return mesh;
}

MeshData Bus() {
  MeshBuilder b;
  b.Box({-0.78f, 0.16f, -1.78f}, {0.78f, 0.58f, 1.78f}, {1, 1, 1}, 1);
  b.Box({-0.77f, 0.58f, -1.76f}, {0.77f, 0.88f, 1.76f}, kGlass, 0);
  b.Box({-0.78f, 0.88f, -1.78f}, {0.78f, 1.0f, 1.78f}, {1, 1, 1}, 1);
  // Pillars between the windows.
  for (int i = 0; i < 2; ++i) {
    const float z = -0.6f + i * 1.2f;
    for (float x : {-0.785f, 0.765f}) b.Box({x, 0.58f, z - 0.04f}, {x + 0.02f, 0.88f, z + 0.04f}, {1, 1, 1}, 1);
  }
  b.Plate(-0.7f, 0.3f, 0.7f, 0.36f, 1.79f, 1, kWhite, 0);
  b.Box({-0.8f, 0.12f, 1.76f}, {0.8f, 0.26f, 1.84f}, kBumper, 0);
  b.Box({-0.8f, 0.12f, -1.84f}, {0.8f, 0.26f, -1.76f}, kBumper, 0);
  Wheels(b, 0.72f, 1.2f, -1.2f, 0.24f);
  Lights(b, 0.78f, 1.78f, -1.78f, 0.45f);
  MeshData mesh = b.Finish();
  mesh.openCut = 0.5f;
  mesh.symbolAt = Vector3(0, 1.01f, -0.8f);
  mesh.symbolAtOpen = Vector3(0, 0.59f, 1.55f);
  mesh.symbolSize = 0.9f;
  mesh.shadow = Vector2(0.95f, 2.0f);
  return mesh;
}

// The floor of the opened body (painted: the renderer gives it the body's
// colour) and one seat per seat point: cushion top at the seat point's
// height, backrest behind it.
MeshData Seats(float halfWidth, float halfLength, float seatX, const std::vector<float>& rowsZ, float seatWidth) {
  MeshBuilder b;
  const Vector3 seatColour{0.32f, 0.32f, 0.36f};
  b.Box({-halfWidth, 0.16f, -halfLength}, {halfWidth, 0.2f, halfLength}, {1, 1, 1}, 1);
  // Each row gives two seats, mirrored about x 0. The pedestal fills the space from the floor top
  // at 0.2 to the cushion at 0.44. A seat reaches from z - 0.26 to z + 0.18, so rows closer than
  // 0.44 would run into each other.
  for (float z : rowsZ) {
    for (float x : {-seatX, seatX}) {
      b.Box({x - seatWidth * 0.5f, 0.44f, z - 0.2f}, {x + seatWidth * 0.5f, 0.54f, z + 0.18f}, seatColour, 0);
      b.Box({x - seatWidth * 0.5f, 0.44f, z - 0.26f}, {x + seatWidth * 0.5f, 0.86f, z - 0.19f}, seatColour, 0);
      b.Box({x - seatWidth * 0.3f, 0.2f, z - 0.1f}, {x + seatWidth * 0.3f, 0.44f, z + 0.08f}, kFloor, 0);
    }
  }
  return b.Finish();
}

// Feet on the ground, 1.7 units tall before the template's scale.
MeshData Man() {
  MeshBuilder b;
  // Shapes belong to the part begun last, so their order matters. The point given with a part is
  // its joint: 0.7 at the hips, 1.2 at the shoulders. Legs reach up to 0.72 and the torso down to
  // 0.68, which hides the seam.
  b.BeginPart(MeshPartRole::Body, {0, 0.7f, 0});
  b.Tapered({-0.24f, 0.68f, -0.13f}, {0.24f, 1.26f, 0.13f}, -0.03f, -0.02f, -0.02f, {1, 1, 1}, 1);
  // The neck needs no caps: it spans 1.25 to 1.35, so its ends are sunk in the torso and the head.
  b.Cylinder({0, 1.3f, 0}, 1, 0.08f, 0.1f, 5, kSkin, 0, MeshBuilder::Caps::None);
  b.Sphere({0, 1.44f, 0}, {0.18f, 0.18f, 0.18f}, 4, 8, kSkin, 0);
  b.Cylinder({0, 1.6f, 0}, 1, 0.19f, 0.07f, 8, {1, 1, 1}, 1, MeshBuilder::Caps::End);
  b.Box({-0.11f, 1.565f, 0.12f}, {0.11f, 1.59f, 0.26f}, {1, 1, 1}, 1);
  b.BeginPart(MeshPartRole::LegLeft, {-0.1f, 0.7f, 0});
  b.Box({-0.19f, 0.0f, -0.09f}, {-0.02f, 0.72f, 0.09f}, kTrousers, 0);
  b.Box({-0.19f, 0.0f, -0.09f}, {-0.02f, 0.06f, 0.14f}, kDark, 0);
  b.BeginPart(MeshPartRole::LegRight, {0.1f, 0.7f, 0});
  b.Box({0.02f, 0.0f, -0.09f}, {0.19f, 0.72f, 0.09f}, kTrousers, 0);
  b.Box({0.02f, 0.0f, -0.09f}, {0.19f, 0.06f, 0.14f}, kDark, 0);
  b.BeginPart(MeshPartRole::ArmLeft, {-0.32f, 1.2f, 0});
  b.Box({-0.38f, 0.78f, -0.06f}, {-0.26f, 1.24f, 0.06f}, {1, 1, 1}, 1);
  b.Box({-0.37f, 0.7f, -0.05f}, {-0.27f, 0.78f, 0.05f}, kSkin, 0);
  b.BeginPart(MeshPartRole::ArmRight, {0.32f, 1.2f, 0});
  b.Box({0.26f, 0.78f, -0.06f}, {0.38f, 1.24f, 0.06f}, {1, 1, 1}, 1);
  b.Box({0.27f, 0.7f, -0.05f}, {0.37f, 0.78f, 0.05f}, kSkin, 0);
  MeshData mesh = b.Finish();
  mesh.symbolAt = Vector3(0, 1.64f, 0);
  mesh.symbolSize = 0.5f;
  mesh.shadow = Vector2(0.3f, 0.3f);
  return mesh;
}

// The lot between the roads: 26 x 24 around its object, with a kerb.
MeshData LotGround() {
  constexpr float kHalfX = 13, kHalfZ = 12, kKerbWidth = 0.25f;
  MeshBuilder b;
  b.FlatRect(-kHalfX, -kHalfZ, kHalfX, kHalfZ, 0.0f, {1, 1, 1}, 1);
  b.Box({-kHalfX, 0, -kHalfZ}, {kHalfX, 0.06f, -kHalfZ + kKerbWidth}, kKerb, 0);
  b.Box({-kHalfX, 0, kHalfZ - kKerbWidth}, {kHalfX, 0.06f, kHalfZ}, kKerb, 0);
  b.Box({-kHalfX, 0, -kHalfZ}, {-kHalfX + kKerbWidth, 0.06f, kHalfZ}, kKerb, 0);
  b.Box({kHalfX - kKerbWidth, 0, -kHalfZ}, {kHalfX, 0.06f, kHalfZ}, kKerb, 0);
  return b.Finish();
}

MeshData UndergroundParking() {
  MeshBuilder b;
  b.Box({-1.2f, 0, -1.2f}, {1.2f, 0.12f, 1.2f}, {1, 1, 1}, 1);
  b.Box({-1.2f, 0.12f, -1.2f}, {1.2f, 1.05f, -0.95f}, {1, 1, 1}, 1);
  b.Box({-1.2f, 0.12f, 0.95f}, {1.2f, 1.05f, 1.2f}, {1, 1, 1}, 1);
  b.Box({-1.2f, 0.12f, -1.2f}, {-0.95f, 1.05f, 1.2f}, {1, 1, 1}, 1);
  b.Box({-1.25f, 1.05f, -1.25f}, {1.25f, 1.2f, 1.25f}, {1, 1, 1}, 1);
  // The dark mouth of the ramp, facing +x where the vehicles come out.
  b.Box({-0.95f, 0.12f, -0.95f}, {1.15f, 0.14f, 0.95f}, kDark, 0);
  // Five pairs of yellow and dark blocks, each 0.2 wide, form a warning strip under the roof edge.
  // It starts at z -0.95 and ends at -0.95 + 5 * 0.4 = 1.05.
  for (int i = 0; i < 5; ++i) {
    const float z = -0.95f + i * 0.4f;
    b.Box({1.18f, 0.9f, z}, {1.22f, 1.05f, z + 0.2f}, kHazard, 0);
    b.Box({1.18f, 0.9f, z + 0.2f}, {1.22f, 1.05f, z + 0.4f}, kDark, 0);
  }
  MeshData mesh = b.Finish();
  mesh.shadow = Vector2(1.4f, 1.4f);
  return mesh;
}

// Cabin in front of the origin, tail to the back; the rotor hub sits at
// (0, 0.9, 0), where the template's "Wing" child turns.
MeshData HelicopterBody() {
  MeshBuilder b;
  b.Tapered({-0.55f, 0.0f, -0.7f}, {0.55f, 0.76f, 0.8f}, 0.1f, 0.35f, 0.15f, {1, 1, 1}, 1);
  b.Tapered({-0.5f, 0.2f, 0.4f}, {0.5f, 0.66f, 1.0f}, 0.08f, 0.3f, 0.0f, kGlass, 0);
  b.Tapered({-0.14f, 0.25f, -2.5f}, {0.14f, 0.55f, -0.65f}, 0.05f, 0.0f, 0.0f, {1, 1, 1}, 1);
  b.Box({-0.03f, 0.35f, -2.55f}, {0.03f, 1.0f, -2.2f}, {1, 1, 1}, 1);
  b.Box({-0.08f, 0.85f, -2.5f}, {-0.03f, 0.89f, -1.9f}, kDark, 0);
  for (float x : {-0.5f, 0.5f}) {
    b.Cylinder({x, -0.22f, 0.0f}, 2, 0.04f, 1.8f, 6, kDark, 0);
    b.Box({x - 0.03f, -0.22f, -0.45f}, {x + 0.03f, 0.05f, -0.39f}, kDark, 0);
    b.Box({x - 0.03f, -0.22f, 0.35f}, {x + 0.03f, 0.05f, 0.41f}, kDark, 0);
  }
  // The mast is centred at 0.83 and 0.14 high, so it runs from the cabin top at 0.76 to the rotor
  // hub at 0.9. Change these heights together.
  b.Cylinder({0, 0.83f, 0}, 1, 0.07f, 0.14f, 8, kDark, 0);
  MeshData mesh = b.Finish();
  mesh.shadow = Vector2(0.8f, 1.6f);
  return mesh;
}

MeshData HelicopterWing() {
  MeshBuilder b;
  // The blades cross at the mesh's own origin, so turning the rotor about y keeps its hub in
  // place.
  b.Box({-2.1f, -0.02f, -0.09f}, {2.1f, 0.02f, 0.09f}, kDark, 0);
  b.Box({-0.09f, -0.02f, -2.1f}, {0.09f, 0.02f, 2.1f}, kDark, 0);
  b.Cylinder({0, 0, 0}, 1, 0.1f, 0.08f, 8, kDark, 0);
  return b.Finish();
}

using Factory = std::function<MeshData()>;

const std::map<std::string, Factory, std::less<>>& Factories() {
  // The table is made on the first call and holds functions, so no mesh is built here. std::less<>
  // lets find take a string_view without making a string. The seat floors are 0.04 smaller than
  // their bodies on every side: the bus has 0.78 by 1.78 and its seats 0.74 by 1.74.
  static const std::map<std::string, Factory, std::less<>> factories = {
      {"Bus", Bus},
      {"Van", Van},
      {"Car", Car},
      {"BusSeats", [] { return Seats(0.74f, 1.74f, 0.352f, {1.12f, 0.56f, 0.0f, -0.56f, -1.12f}, 0.46f); }},
      {"VanSeats", [] { return Seats(0.64f, 1.34f, 0.308f, {0.6667f, 0.0f, -0.6667f}, 0.44f); }},
      {"CarSeats", [] { return Seats(0.54f, 1.04f, 0.264f, {0.35f, -0.35f}, 0.4f); }},
      {"Man", Man},
      {"LotGround", LotGround},
      {"UndergroundParking", UndergroundParking},
      {"Helicopter", HelicopterBody},
      {"HelicopterWing", HelicopterWing},
  };
  return factories;
}

}  // namespace

// Pointers handed out earlier stay valid as the cache grows, because std::map does not move its
// entries. An unknown name is not stored and gives null each time. The cache is filled without a
// lock, so calls must not overlap on different threads.
const MeshData* GameMeshes::Find(std::string_view name) {
  static std::map<std::string, MeshData, std::less<>> built;
  if (auto found = built.find(name); found != built.end()) return &found->second;
  const auto& factories = Factories();
  const auto factory = factories.find(name);
  if (factory == factories.end()) return nullptr;
  return &built.emplace(std::string(name), factory->second()).first->second;
}

// Reads the table without building a mesh; the names come out in the map's sorted order.
std::vector<std::string> GameMeshes::Names() {
  std::vector<std::string> names;
  for (const auto& [name, factory] : Factories()) names.push_back(name);
  return names;
}

MeshData GameMeshes::Road(Vector2 size) {
  MeshBuilder b;
  const float hx = size.x * 0.5f, hz = size.y * 0.5f;
  b.FlatRect(-hx, -hz, hx, hz, 0.01f, {1, 1, 1}, 1);
  // The longer side sets the driving direction, and a square road counts as running along x. The
  // stripe helper below swaps its coordinates accordingly.
  const bool alongX = size.x >= size.y;
  const float length = alongX ? size.x : size.y;
  const float across = alongX ? hz : hx;
  constexpr float kLine = 0.08f, kDash = 1.0f, kGap = 0.8f;
  auto stripe = [&](float from, float to, float offset) {
    if (alongX)
      b.FlatRect(from, offset - kLine, to, offset + kLine, 0.02f, kWhite, 0);
    else
      b.FlatRect(offset - kLine, from, offset + kLine, to, 0.02f, kWhite, 0);
  };
  // Dashes start 0.4 in from the end and repeat every 1.8, and one that would reach the far end is
  // left out. A road of length 10 gets five, starting at -4.6, -2.8, -1.0, 0.8 and 2.6; one of
  // length 1 gets none.
  for (float at = -length * 0.5f + 0.4f; at + kDash < length * 0.5f; at += kDash + kGap) stripe(at, at + kDash, 0);
  // kLine is half a stripe's width, so an edge line covers 0.10 to 0.26 in from the road's side.
  stripe(-length * 0.5f, length * 0.5f, across - 0.18f);
  stripe(-length * 0.5f, length * 0.5f, -across + 0.18f);
  return b.Finish();
}

}  // namespace curb
