#pragma once
// Painting pictures in code on the CPU: anti-aliased shapes filled onto a
// canvas, so a game has its look without picture files.
//
//   PictureCanvas c(128, 128);
//   c.FillRimmed(paint::Circle({0.5f, 0.5f}, 0.44f), {0.98f, 0.84f, 0.22f, 1});
//   c.Fill(paint::Capsule({0.3f, 0.3f}, {0.7f, 0.7f}, 0.05f), {0, 0, 0, 1});
//   Picture picture = c.Finish({1.1f, 1.1f});   // 1.1 scene units wide in the 3D scene
//
// Units: x right and y up, 0..1 on the shorter side of the canvas (extent()
// gives the far corner). A shape is a signed distance in those units,
// negative inside; the edge is one pixel wide, so shapes stay smooth at any size.

#include <functional>
#include <numbers>
#include <vector>

#include "platform/math/Math.h"
#include "platform/render/Art.h"

namespace curb {

namespace paint {

inline constexpr float kPi = std::numbers::pi_v<float>;

using Shape = std::function<float(Vector2)>;

Shape Circle(Vector2 centre, float radius);
Shape RoundedBox(Vector2 centre, Vector2 half, float radius);
// A line from a to b with round ends, `radius` thick on each side.
Shape Capsule(Vector2 a, Vector2 b, float radius);
// Any simple polygon, its corners in order (either way round).
Shape Polygon(std::vector<Vector2> corners);
// Part of a ring between two angles (radians, counter-clockwise from +x), with round ends.
Shape Arc(Vector2 centre, float radius, float thickness, float from, float to);
Shape Union(std::vector<Shape> shapes);
Shape Subtract(Shape a, Shape b);
Shape Grow(Shape a, float by);
Shape Outline(Shape a, float thickness);

// The corners of a star: `points` tips at `outer`, the notches at `inner`, the first tip at angle `turn`.
std::vector<Vector2> StarPoints(Vector2 centre, int points, float outer, float inner, float turn = kPi / 2);
// The outline of a heart about `size` across.
std::vector<Vector2> HeartPoints(Vector2 centre, float size);

}  // namespace paint

class PictureCanvas {
 public:
  // Starts fully transparent.
  PictureCanvas(int width, int height);

  // `softness` widens the edge (in picture units) for puffs and shadows.
  void Fill(const paint::Shape& shape, Color colour, float softness = 0);
  // Filled with a dark rim around it: icons stay readable on any ground.
  void FillRimmed(const paint::Shape& shape, Color colour, float rim = 0.035f,
                  Color rimColour = {0.08f, 0.08f, 0.12f, 0.9f});
  // Top to bottom, over everything painted so far.
  void Gradient(Color top, Color bottom);

  Picture Finish(Vector2 worldSize = {1, 1}, int sliceBorder = 0);

  float aspect() const { return static_cast<float>(width_) / static_cast<float>(height_); }
  // The far corner in picture units (the short side is 1).
  Vector2 extent() const { return Vector2(static_cast<float>(width_), static_cast<float>(height_)) / unit_; }

 private:
  void Blend(int x, int y, Color colour, float coverage);

  int width_, height_;
  float unit_;
  std::vector<float> pixels_;  // premultiplied while painting
};

namespace paint {

// A rounded board of `w` x `h` pixels with a rim of `rimWidth` and corners of
// `radius` (picture units); `border` is the slice border that keeps the
// corners when it is stretched.
Picture Board(int w, int h, Color fill, Color rim, float radius, int border, float rimWidth = 0.04f);

}  // namespace paint

}  // namespace curb
