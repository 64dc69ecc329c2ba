#pragma once
// The game's low-poly meshes, built in code: the vehicles and their seats,
// the passenger, the lot, the garage, the helicopter and its rotor, and the
// roads. The renderer asks for them through GameArt.
//
// A vehicle body opens (cut above its openCut) so the seats mesh and the
// seated passengers show through the open top; the passenger's legs and arms
// are parts of their own, moved by GameArt's pose.

#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"
#include "platform/render/Art.h"

namespace curb {

class GameMeshes {
 public:
  // The mesh for a name the scenes use ("Bus", "VanSeats", "Man", "LotGround",
  // "UndergroundParking", "Helicopter", "HelicopterWing" ...); null for an
  // unknown one. Built once, on first use, and kept for the program's life.
  static const MeshData* Find(std::string_view name);
  static std::vector<std::string> Names();
  // A road slab of the given footprint (x, z) with its lane markings along the long side.
  static MeshData Road(Vector2 size);
};

}  // namespace curb
