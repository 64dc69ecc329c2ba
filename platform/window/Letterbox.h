#pragma once
// Where the game's portrait picture stands in a window of any shape. The
// scenes are laid out for phones between 9:16 and 9:21 (the HUD hugs the top
// and the bottom, the camera keeps the lot's width); a window wider than 9:16
// gets bars at the sides, one narrower than 9:21 bars above and below.

#include <algorithm>
#include <cmath>

#include "platform/math/Math.h"
#include "platform/ui/Widgets.h"

namespace curb {

// Width over height of the widest and the narrowest picture the scenes take.
inline constexpr float kWidestContent = 9.0f / 16.0f;
inline constexpr float kNarrowestContent = 9.0f / 21.0f;

// The content rectangle in window pixels (origin top-left), centred, whole pixels.
inline Rect ContentRect(Vector2 window) {
  if (!(window.x >= 1 && window.y >= 1)) return Rect{0, 0, std::max(window.x, 1.0f), std::max(window.y, 1.0f)};
  const float aspect = window.x / window.y;
  float width = window.x, height = window.y;
  if (aspect > kWidestContent) width = std::round(height * kWidestContent);
  if (aspect < kNarrowestContent) height = std::round(width / kNarrowestContent);
  return Rect{std::floor((window.x - width) * 0.5f), std::floor((window.y - height) * 0.5f), width, height};
}

}  // namespace curb
