#pragma once
// Pictures for the sprites and images the scenes name, painted in code on
// the CPU (anti-aliased shapes), so the game has its look without picture
// files. A picture file under resources/Sprites/<name>.png wins over the
// painted one (the renderer checks that first).
//
// Each picture says how it is drawn: its size in the 3D scene (scene units,
// before the object's scale) and, for panels and buttons, the border that a
// nine-slice stretch keeps unscaled.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"

namespace curb {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // straight alpha, rows top to bottom

  Vector2 worldSize{1, 1};
  // Border in pixels kept unscaled when stretched (0: stretch the whole picture).
  int sliceBorder = 0;

  bool empty() const { return width == 0 || height == 0; }
  Color At(int x, int y) const;
};

// Pictures named this prefix and an age ("My/Textrues/12") are the age
// rating badge; the renderer writes the age and a "+" on them.
constexpr std::string_view kAgeBadgePrefix = "My/Textrues/";

// The nine passenger colours, in their game order (Red, Green, Blue, Purple,
// Yellow, Orange, Pink, DarkBlue, Black). Colour-blind players tell them
// apart by these symbols: circle, triangle, square, diamond, star, plus,
// heart, cross, ring.
constexpr int kSymbolCount = 9;

// The colour a material name ends with ("BusDarkBlue" -> 7), if any.
std::optional<int> ColourOfMaterial(std::string_view materialName);

class SpritePainter {
 public:
  // The picture for a sprite or image name; a neutral panel for an unknown one
  // (and `known` false).
  static Picture Paint(std::string_view name, bool* known = nullptr);
  // The symbol of colour `index` (0..8): white with a dark rim.
  static Picture Symbol(int index);
  // A soft dark ellipse for the shadow under objects.
  static Picture Shadow();
  // A plain white square, for flat rectangles.
  static Picture White();
  static std::vector<std::string> KnownNames();
};

}  // namespace curb
