#pragma once
// The game's art as the renderer asks for it: GamePictures for the sprite and
// image names, the colour symbols as the marks, and for each MeshRenderer its
// GameMeshes mesh with what the scene says about it this frame (a body opened
// by its material's "_DiscardFactor", a passenger walking or seated, the
// seats floor in its body's colour, a helicopter's rotor turning, the colour
// symbol unless the vehicle is disguised). The window program hands one to
// the renderer when it creates it.

#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/render/Art.h"

namespace curb {

class GameArt : public ArtSource {
 public:
  std::optional<Picture> PictureFor(std::string_view name) override;
  // The colour symbols, in colour order.
  std::vector<Picture> Marks() override;
  MeshLook LookOf(const MeshRenderer& renderer) override;
  // Vehicles drive on asphalt; passengers walk on pavement.
  GroundLook GroundOf(const NavMeshSurface& surface) override;

  // The colour a material name ends with ("BusDarkBlue" -> 7), if any.
  static std::optional<int> ColourOfMaterial(std::string_view materialName);

 private:
  // Built per footprint in centimetres, kept: the renderer holds on to the pointers.
  std::map<std::pair<int, int>, MeshData> roads_;
};

}  // namespace curb
