#pragma once
// The game's pictures: the sprites and images the scenes name, the colour
// symbols, the prop icons, panels and buttons, painted in code (no picture
// files needed). The renderer asks for them through GameArt.
//
// Each picture says how it is drawn: its size in the 3D scene and, for panels
// and buttons, the border that a nine-slice stretch keeps unscaled.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Art.h"

namespace curb {

class GamePictures {
 public:
  // Pictures named this prefix and an age ("My/Textrues/12") are the age
  // rating badge, with the age and a "+" written on it.
  static constexpr std::string_view kAgeBadgePrefix = "My/Textrues/";

  // The nine passenger colours, in their game order (Red, Green, Blue, Purple,
  // Yellow, Orange, Pink, DarkBlue, Black). Colour-blind players tell them
  // apart by these symbols: circle, triangle, square, diamond, star, plus,
  // heart, cross, ring.
  static constexpr int kSymbolCount = 9;

  // The picture for a sprite or image name; none for a name the game does not paint.
  static std::optional<Picture> Paint(std::string_view name);
  // The symbol of colour `index` (0..8, clamped): white with a dark rim.
  static Picture Symbol(int index);
  // Every name Paint knows outright (the age badges and backgrounds go by their pattern).
  static std::vector<std::string> KnownNames();
};

}  // namespace curb
