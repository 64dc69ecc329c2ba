/*
 * Builds the game's 3D shapes from code and hands them out as vertex, index and part lists with
 * their bounds. FindMesh looks a name up among the factories, runs the matching one on the first
 * request and keeps the result; BuildRoad and BuildPlaceholder make a new mesh from a size on each
 * call. All of them work through a MeshBuilder, whose shape calls append to one shared data_.
 * BeginPart splits the index list into separately pivoted parts, and Finish must come last: it
 * closes the open part, measures the bounds and empties the builder. Road vehicles face +z and
 * their wheels touch y = 0.
 */
#include "platform/render/gl/MeshLibrary.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>

namespace curb {

namespace {

// Fixed colours for surfaces with paint 0. Surfaces that take the object's own colour are given
// {1, 1, 1} and paint 1 instead.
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
  // The centre height equals the radius, and six segments put one corner straight down, so the
  // wheel just reaches y = 0. The tyre is 0.16 wide around halfWidth: for the car 0.52 + 0.08 =
  // 0.60, which leaves the hub 0.02 outside the body side at 0.58. The sign passed as outward
  // keeps only the cap facing away from the vehicle.
  for (float x : {-halfWidth, halfWidth})
    for (float z : {frontZ, backZ})
      b.Cylinder({x, radius, z}, 0, radius, 0.16f, 6, kTyre, 0, MeshBuilder::Caps::End, x > 0 ? 1.0f : -1.0f, kRim);
}

// Takes the body's own half width and end positions. The plates float 0.01 beyond those ends,
// since plates in the same plane as the body would flicker against it.
void Lights(MeshBuilder& b, float halfWidth, float front, float back, float y) {
  for (float x : {-halfWidth + 0.18f, halfWidth - 0.18f}) {
    b.Plate(x - 0.1f, y - 0.05f, x + 0.1f, y + 0.05f, front + 0.01f, 1, kHeadlight, 0);
    b.Plate(x - 0.1f, y - 0.05f, x + 0.1f, y + 0.05f, back - 0.01f, -1, kTaillight, 0);
  }
}

MeshData Car() {
  MeshBuilder b;
  b.Tapered({-0.58f, 0.14f, -1.08f}, {0.58f, 0.56f, 1.08f}, 0.02f, 0.1f, 0.04f, {1, 1, 1}, 1);
  // The insets move only the top edge. Here the top runs from z = -0.72 + 0.12 = -0.60 to 0.5 -
  // 0.3 = 0.2 and is 0.44 wide to each side, which gives the sloped windscreen; the roof box below
  // overlaps it by 0.01 to 0.02 all round.
  b.Tapered({-0.5f, 0.56f, -0.72f}, {0.5f, 0.92f, 0.5f}, 0.06f, 0.3f, 0.12f, kGlass, 0);
  b.Box({-0.45f, 0.92f, -0.62f}, {0.45f, 0.98f, 0.22f}, {1, 1, 1}, 1);
  b.Box({-0.6f, 0.12f, 1.04f}, {0.6f, 0.26f, 1.12f}, kBumper, 0);
  b.Box({-0.6f, 0.12f, -1.12f}, {0.6f, 0.26f, -1.04f}, kBumper, 0);
  Wheels(b, 0.52f, 0.68f, -0.68f, 0.2f);
  Lights(b, 0.58f, 1.08f, -1.08f, 0.42f);
  MeshData mesh = b.Finish();
  mesh.openCut = 0.5f;
  // The symbol sits at the back of the roof; the arrow has the front.
  mesh.symbolAt = Vector3(0, 0.99f, -0.42f);
  // Lies 0.01 above the lower body's top (0.56) and ahead of the glass, which ends at z = 0.5.
  // Changing the body heights means moving both symbol points too.
  mesh.symbolAtOpen = Vector3(0, 0.57f, 0.8f);
  mesh.symbolSize = 0.6f;
  mesh.shadow = Vector2(0.75f, 1.3f);
  return mesh;
}

MeshData Van() {
  MeshBuilder b;
  b.Tapered({-0.68f, 0.14f, -1.38f}, {0.68f, 0.6f, 1.38f}, 0.0f, 0.04f, 0.0f, {1, 1, 1}, 1);
  b.Tapered({-0.67f, 0.6f, -1.36f}, {0.67f, 0.88f, 1.1f}, 0.02f, 0.32f, 0.0f, kGlass, 0);
  b.Tapered({-0.68f, 0.88f, -1.38f}, {0.68f, 0.98f, 0.78f}, 0.02f, 0.05f, 0.0f, {1, 1, 1}, 1);
  // Each x is the left edge of a 0.02 wide pillar, so -0.685 and 0.665 mirror each other. They
  // reach 0.685, just past the glass at 0.67, and stay visible in front of it.
  for (float z : {-0.6f, 0.2f})
    for (float x : {-0.685f, 0.665f}) b.Box({x, 0.6f, z - 0.05f}, {x + 0.02f, 0.88f, z + 0.05f}, {1, 1, 1}, 1);
  b.Box({-0.7f, 0.12f, 1.34f}, {0.7f, 0.26f, 1.42f}, kBumper, 0);
  b.Box({-0.7f, 0.12f, -1.42f}, {0.7f, 0.26f, -1.34f}, kBumper, 0);
  Wheels(b, 0.62f, 0.9f, -0.9f, 0.22f);
  Lights(b, 0.68f, 1.38f, -1.38f, 0.46f);
  MeshData mesh = b.Finish();
  mesh.openCut = 0.5f;
  mesh.symbolAt = Vector3(0, 0.99f, -0.58f);
  mesh.symbolAtOpen = Vector3(0, 0.61f, 1.1f);
  mesh.symbolSize = 0.72f;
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
    // Gives z = -0.6 and 0.6, which divides each side of the glass into three windows.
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
  // One pair of seats per entry in rowsZ, at -seatX and +seatX: the bus's five rows give ten
  // seats, the van's three give six and the car's two give four.
  MeshBuilder b;
  const Vector3 seatColour{0.32f, 0.32f, 0.36f};
  // The half sizes passed in Factories are 0.04 smaller than the matching body's, so the floor
  // stays inside the side walls (bus: 0.74 against 0.78).
  b.Box({-halfWidth, 0.16f, -halfLength}, {halfWidth, 0.2f, halfLength}, {1, 1, 1}, 1);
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
  // The pivots are the joints the limbs turn about: hips at y = 0.7, shoulders at y = 1.2. The
  // legs reach up to 0.72 while the torso starts at 0.68, and this overlap hides the seam when a
  // leg swings.
  b.BeginPart(MeshPartRole::Body, {0, 0.7f, 0});
  // Negative insets widen the top: the shoulders are 0.27 to each side against 0.24 at the waist.
  b.Tapered({-0.24f, 0.68f, -0.13f}, {0.24f, 1.26f, 0.13f}, -0.03f, -0.02f, -0.02f, {1, 1, 1}, 1);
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
  // Just above the cap's flat top, which is at 1.6 + 0.035 = 1.635.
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
  // The kerbs lie inside the ground's edge, so they add height but leave the footprint as it is.
  b.Box({-kHalfX, 0, -kHalfZ}, {kHalfX, 0.06f, -kHalfZ + kKerbWidth}, kKerb, 0);
  b.Box({-kHalfX, 0, kHalfZ - kKerbWidth}, {kHalfX, 0.06f, kHalfZ}, kKerb, 0);
  b.Box({-kHalfX, 0, -kHalfZ}, {-kHalfX + kKerbWidth, 0.06f, kHalfZ}, kKerb, 0);
  b.Box({kHalfX - kKerbWidth, 0, -kHalfZ}, {kHalfX, 0.06f, kHalfZ}, kKerb, 0);
  return b.Finish();
}

MeshData UndergroundParking() {
  MeshBuilder b;
  b.Box({-1.2f, 0, -1.2f}, {1.2f, 0.12f, 1.2f}, {1, 1, 1}, 1);
  // Walls stand on three sides only; the +x side stays open for the ramp.
  b.Box({-1.2f, 0.12f, -1.2f}, {1.2f, 1.05f, -0.95f}, {1, 1, 1}, 1);
  b.Box({-1.2f, 0.12f, 0.95f}, {1.2f, 1.05f, 1.2f}, {1, 1, 1}, 1);
  b.Box({-1.2f, 0.12f, -1.2f}, {-0.95f, 1.05f, 1.2f}, {1, 1, 1}, 1);
  b.Box({-1.25f, 1.05f, -1.25f}, {1.25f, 1.2f, 1.25f}, {1, 1, 1}, 1);
  // The dark mouth of the ramp, facing +x where the vehicles come out.
  b.Box({-0.95f, 0.12f, -0.95f}, {1.15f, 0.14f, 0.95f}, kDark, 0);
  // Five yellow and black pairs, 0.4 per pair, hang under the roof edge from z = -0.95 to 1.05.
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
    // The skids hang about 0.25 below the origin, so this mesh's lower bound is negative, unlike
    // that of the vehicles on wheels.
    b.Cylinder({x, -0.22f, 0.0f}, 2, 0.04f, 1.8f, 6, kDark, 0);
    b.Box({x - 0.03f, -0.22f, -0.45f}, {x + 0.03f, 0.05f, -0.39f}, kDark, 0);
    b.Box({x - 0.03f, -0.22f, 0.35f}, {x + 0.03f, 0.05f, 0.41f}, kDark, 0);
  }
  // The mast spans y = 0.76 to 0.9, joining the cabin's top to the rotor hub.
  b.Cylinder({0, 0.83f, 0}, 1, 0.07f, 0.14f, 8, kDark, 0);
  MeshData mesh = b.Finish();
  mesh.shadow = Vector2(0.8f, 1.6f);
  return mesh;
}

// Centred on its own origin, so turning the object about y spins the blades in place.
MeshData HelicopterWing() {
  MeshBuilder b;
  b.Box({-2.1f, -0.02f, -0.09f}, {2.1f, 0.02f, 0.09f}, kDark, 0);
  b.Box({-0.09f, -0.02f, -2.1f}, {0.09f, 0.02f, 2.1f}, kDark, 0);
  b.Cylinder({0, 0, 0}, 1, 0.1f, 0.08f, 8, kDark, 0);
  return b.Finish();
}

using Factory = std::function<MeshData()>;

// std::less<> lets FindMesh search with a string_view without making a string. A new mesh needs an
// entry here to be found by name.
const std::map<std::string, Factory, std::less<>>& Factories() {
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

// Starts from the first vertex rather than from zero, so a mesh that lies away from the origin
// gets tight bounds. An empty mesh keeps the bounds it had.
void Grow(MeshData& mesh) {
  if (mesh.vertices.empty()) return;
  mesh.min = mesh.max = mesh.vertices.front().position;
  for (const MeshVertex& v : mesh.vertices) {
    mesh.min = glm::min(mesh.min, v.position);
    mesh.max = glm::max(mesh.max, v.position);
  }
}

}  // namespace

// ---------------------------------------------------------------- MeshBuilder

void MeshBuilder::Quad(Vector3 a, Vector3 b, Vector3 c, Vector3 d, Vector3 inside, Vector3 colour, float paint) {
  // The corners must go round the face in order, as it is split along a-c. The normal is taken at
  // corner a, or at corner b when a and its neighbours lie on one line.
  Vector3 normal = glm::cross(b - a, d - a);
  if (glm::length(normal) < 1e-9f) normal = glm::cross(c - b, a - b);
  if (glm::length(normal) < 1e-9f) return;  // a face squashed to a line
  normal = glm::normalize(normal);
  const Vector3 centre = (a + b + c + d) * 0.25f;
  // Callers need not care about corner order: the normal is turned away from `inside`. Only the
  // normal flips, not the index order, so the winding does not tell which side is out.
  if (glm::dot(normal, centre - inside) < 0) normal = -normal;
  const auto base = static_cast<uint32_t>(data_.vertices.size());
  // Every face gets its own four vertices, because sharing them would blend the normals and round
  // off the edges.
  for (const Vector3& p : {a, b, c, d}) data_.vertices.push_back({p, normal, colour, paint});
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) data_.indices.push_back(base + i);
}

// Corners 0 to 3 are the bottom and 4 to 7 the top, both going round from (-x, -z) by way of +x.
// No bottom face is made, so a box seen from below is open.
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

// `axis` is 0, 1 or 2 for x, y or z; the circle lies in the other two, picked by the modulo. The
// sides are flat quads with an edge to each segment.
void MeshBuilder::Cylinder(Vector3 centre, int axis, float radius, float length, int segments, Vector3 colour,
                           float paint, Caps caps, float outward, std::optional<Vector3> capColour) {
  segments = std::max(segments, 3);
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
    // With Caps::End the end on the side of outward's sign stays: for outward = -1 the one at
    // -half gives a positive product and is kept.
    if (caps == Caps::None || (caps == Caps::End && end * outward < 0)) continue;
    const auto base = static_cast<uint32_t>(data_.vertices.size());
    const Vector3 normal = axisDir * (end < 0 ? -1.0f : 1.0f);
    const Vector3 c = capColour.value_or(colour);
    data_.vertices.push_back({centre + axisDir * end, normal, c, paint});
    for (int i = 0; i < segments; ++i) data_.vertices.push_back({point(step * static_cast<float>(i), end), normal, c, paint});
    // Vertex base is the centre and the rim follows from base + 1. The modulo closes the fan: with
    // six segments the last triangle is 0, 6, 1.
    for (uint32_t i = 0; i < static_cast<uint32_t>(segments); ++i) {
      const uint32_t next = (i + 1) % static_cast<uint32_t>(segments);
      for (uint32_t k : {0u, 1 + i, 1 + next}) data_.indices.push_back(base + k);
    }
  }
}

// The inside point is set one `facing` behind the plate, so the normal points along z with
// facing's sign; it must not be zero.
void MeshBuilder::Plate(float minX, float minY, float maxX, float maxY, float z, float facing, Vector3 colour,
                        float paint) {
  Quad({minX, minY, z}, {maxX, minY, z}, {maxX, maxY, z}, {minX, maxY, z}, {0.5f * (minX + maxX), 0.5f * (minY + maxY), z - facing},
       colour, paint);
}

// Rows run from the top pole to the bottom one. The first and last column share positions, so a 4
// by 8 sphere has 5 * 9 = 45 vertices and needs no wrap in the indices. Unlike Quad, neighbouring
// faces share vertices and shade smoothly.
void MeshBuilder::Sphere(Vector3 centre, Vector3 radii, int rings, int segments, Vector3 colour, float paint) {
  rings = std::max(rings, 2);
  segments = std::max(segments, 3);
  const auto base = static_cast<uint32_t>(data_.vertices.size());
  for (int r = 0; r <= rings; ++r) {
    const float phi = std::numbers::pi_v<float> * static_cast<float>(r) / static_cast<float>(rings);
    for (int s = 0; s <= segments; ++s) {
      const float theta = 2 * std::numbers::pi_v<float> * static_cast<float>(s) / static_cast<float>(segments);
      const Vector3 unit(std::sin(phi) * std::cos(theta), std::cos(phi), std::sin(phi) * std::sin(theta));
      // Dividing by the radii gives the true normal of a stretched sphere; no radius may be zero.
      data_.vertices.push_back({centre + unit * radii, glm::normalize(unit / radii), colour, paint});
    }
  }
  const auto row = static_cast<uint32_t>(segments + 1);
  for (uint32_t r = 0; r < static_cast<uint32_t>(rings); ++r) {
    for (uint32_t s = 0; s < static_cast<uint32_t>(segments); ++s) {
      const uint32_t a = base + r * row + s, c = a + row;
      for (uint32_t k : {a, c, a + 1, a + 1, c, c + 1}) data_.indices.push_back(k);
    }
  }
}

// The inside point one unit below makes the normal point up.
void MeshBuilder::FlatRect(float minX, float minZ, float maxX, float maxZ, float y, Vector3 colour, float paint) {
  Quad({minX, y, minZ}, {maxX, y, minZ}, {maxX, y, maxZ}, {minX, y, maxZ}, {0.5f * (minX + maxX), y - 1, 0.5f * (minZ + maxZ)},
       colour, paint);
}

// Everything added from here to the next BeginPart or Finish belongs to this part. The open part
// is closed first and dropped if it got no geometry; shapes added before the first call go into a
// Body part with its pivot at the origin.
void MeshBuilder::BeginPart(MeshPartRole role, Vector3 pivot) {
  const auto at = static_cast<uint32_t>(data_.indices.size());
  if (!data_.parts.empty()) data_.parts.back().indexCount = at - data_.parts.back().firstIndex;
  if (!data_.parts.empty() && data_.parts.back().indexCount == 0) data_.parts.pop_back();
  if (data_.parts.empty() && at > 0) data_.parts.push_back({MeshPartRole::Body, 0, at, Vector3(0)});
  data_.parts.push_back({role, at, 0, pivot});
}

// A mesh without BeginPart becomes a single Body part, so the part list is never empty.
MeshData MeshBuilder::Finish() {
  const auto count = static_cast<uint32_t>(data_.indices.size());
  if (data_.parts.empty()) data_.parts.push_back({MeshPartRole::Body, 0, count, Vector3(0)});
  data_.parts.back().indexCount = count - data_.parts.back().firstIndex;
  MeshData out = std::move(data_);
  // A moved-from value has no promised content, so the reset is what lets the builder start a new
  // mesh.
  data_ = MeshData{};
  Grow(out);
  return out;
}

// ---------------------------------------------------------------- library

const MeshData* FindMesh(std::string_view name) {
  // Map nodes do not move when others are added, so returned pointers stay valid until the program
  // ends. Filling it takes no lock, so calls must not overlap between threads.
  static std::map<std::string, MeshData, std::less<>> built;
  if (auto found = built.find(name); found != built.end()) return &found->second;
  const auto& factories = Factories();
  const auto factory = factories.find(name);
  if (factory == factories.end()) return nullptr;
  return &built.emplace(std::string(name), factory->second()).first->second;
}

// Comes out in alphabetical order, the map's own, and builds no mesh.
std::vector<std::string> MeshNames() {
  std::vector<std::string> names;
  for (const auto& [name, factory] : Factories()) names.push_back(name);
  return names;
}

MeshData BuildRoad(Vector2 size) {
  MeshBuilder b;
  const float hx = size.x * 0.5f, hz = size.y * 0.5f;
  // Raised 0.01 above y = 0, with the markings at 0.02, so that surfaces lying on each other do
  // not share a plane.
  b.FlatRect(-hx, -hz, hx, hz, 0.01f, {1, 1, 1}, 1);
  // The markings follow the longer side; a square road runs along x.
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
  // Only dashes that end before the road does are drawn. A length of 10 gives five, starting at
  // -4.6, -2.8, -1.0, 0.8 and 2.6; a length of 1.4 or less gives none.
  for (float at = -length * 0.5f + 0.4f; at + kDash < length * 0.5f; at += kDash + kGap) stripe(at, at + kDash, 0);
  // Edge lines are 0.16 wide and centred 0.18 from the edge, which leaves 0.1 of road outside
  // them.
  stripe(-length * 0.5f, length * 0.5f, across - 0.18f);
  stripe(-length * 0.5f, length * 0.5f, -across + 0.18f);
  return b.Finish();
}

// Stands on y = 0, centred in x and z, so `size` is the full extent and not the half.
MeshData BuildPlaceholder(Vector3 size) {
  MeshBuilder b;
  b.Box({-size.x * 0.5f, 0, -size.z * 0.5f}, {size.x * 0.5f, size.y, size.z * 0.5f}, {1, 1, 1}, 1);
  return b.Finish();
}

}  // namespace curb
