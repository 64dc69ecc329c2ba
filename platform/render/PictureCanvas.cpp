/*
 * Paints pictures from distance functions. The functions in paint build closures that can be
 * nested, and Fill evaluates one at the centre of each pixel, turns the distance into coverage and
 * blends the colour over what is there, so later calls lie on top of earlier ones. Pixels are kept
 * as floats with the colour already multiplied by alpha; Finish divides that out again and rounds
 * to bytes, without clearing the canvas.
 */
#include "platform/render/PictureCanvas.h"

#include <algorithm>
#include <cmath>

namespace curb {

namespace paint {

Shape Circle(Vector2 centre, float radius) {
  return [=](Vector2 p) { return glm::length(p - centre) - radius; };
}

Shape RoundedBox(Vector2 centre, Vector2 half, float radius) {
  return [=](Vector2 p) {
    // `half` includes the rounding, so the radius is taken off first and given back at the end. At
    // the centre of a box with half 0.5 and radius 0.1, q is -0.4 and the distance -0.5.
    const Vector2 q = glm::abs(p - centre) - half + Vector2(radius);
    return glm::length(glm::max(q, Vector2(0))) + std::min(std::max(q.x, q.y), 0.0f) - radius;
  };
}

Shape Capsule(Vector2 a, Vector2 b, float radius) {
  return [=](Vector2 p) {
    const Vector2 pa = p - a, ba = b - a;
    // The small floor keeps a capsule whose ends coincide from dividing by zero; it becomes a
    // circle.
    const float h = std::clamp(glm::dot(pa, ba) / std::max(glm::dot(ba, ba), 1e-9f), 0.0f, 1.0f);
    return glm::length(pa - ba * h) - radius;
  };
}

Shape Polygon(std::vector<Vector2> v) {
  return [v = std::move(v)](Vector2 p) {
    // Distances stay squared until the end, so one root is taken per point. There must be at least
    // one corner, and neighbouring corners must differ, or the division by the edge's squared
    // length fails.
    float d = glm::dot(p - v[0], p - v[0]);
    float s = 1;
    for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
      const Vector2 e = v[j] - v[i], w = p - v[i];
      const Vector2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0f, 1.0f);
      d = std::min(d, glm::dot(b, b));
      const bool c1 = p.y >= v[i].y, c2 = p.y < v[j].y, c3 = e.x * w.y > e.y * w.x;
      // Each edge crossed by a level ray from p flips the sign, so an odd number of crossings
      // means inside. The >= and < pair counts a corner shared by two edges once.
      if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
    }
    return s * std::sqrt(d);
  };
}

Shape Arc(Vector2 centre, float radius, float thickness, float from, float to) {
  return [=](Vector2 p) {
    const Vector2 d = p - centre;
    // atan2 returns -pi to pi, so the angle is raised by whole turns until it reaches `from`: for
    // an arc from 2 to 4, -2.5 becomes 3.78 and lies within. It is not lowered, so `from` must not
    // be below -pi.
    float angle = std::atan2(d.y, d.x);
    while (angle < from) angle += 2 * kPi;
    if (angle <= to) return std::fabs(glm::length(d) - radius) - thickness;
    const Vector2 a = centre + radius * Vector2(std::cos(from), std::sin(from));
    const Vector2 b = centre + radius * Vector2(std::cos(to), std::sin(to));
    return std::min(glm::length(p - a), glm::length(p - b)) - thickness;
  };
}

Shape Union(std::vector<Shape> shapes) {
  return [shapes = std::move(shapes)](Vector2 p) {
    // An empty list leaves this far distance, which paints nothing.
    float d = 1e9f;
    for (const Shape& s : shapes) d = std::min(d, s(p));
    return d;
  };
}

Shape Subtract(Shape a, Shape b) {
  return [=](Vector2 p) { return std::max(a(p), -b(p)); };
}

Shape Grow(Shape a, float by) {
  return [=](Vector2 p) { return a(p) - by; };
}

Shape Outline(Shape a, float thickness) {
  return [=](Vector2 p) { return std::fabs(a(p)) - thickness; };
}

std::vector<Vector2> StarPoints(Vector2 centre, int points, float outer, float inner, float turn) {
  std::vector<Vector2> v;
  for (int i = 0; i < points * 2; ++i) {
    const float r = i % 2 == 0 ? outer : inner;
    const float a = turn + kPi * static_cast<float>(i) / static_cast<float>(points);
    v.push_back(centre + r * Vector2(std::cos(a), std::sin(a)));
  }
  return v;
}

std::vector<Vector2> HeartPoints(Vector2 centre, float size) {
  std::vector<Vector2> v;
  for (int i = 0; i < 48; ++i) {
    const float t = 2 * kPi * static_cast<float>(i) / 48.0f;
    const float x = 16 * std::pow(std::sin(t), 3.0f);
    const float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
    v.push_back(centre + Vector2(x, y + 2) * (size / 34.0f));
  }
  std::reverse(v.begin(), v.end());
  return v;
}

Picture Board(int w, int h, Color fill, Color rim, float radius, int border, float rimWidth) {
  PictureCanvas canvas(w, h);
  const Vector2 e = canvas.extent();
  const Vector2 centre = e * 0.5f;
  canvas.Fill(RoundedBox(centre, e * 0.5f - Vector2(0.01f), radius), rim);
  canvas.Fill(RoundedBox(centre, e * 0.5f - Vector2(0.01f + rimWidth), radius - rimWidth * 0.5f), fill);
  return canvas.Finish({1, 1}, border);
}

}  // namespace paint

PictureCanvas::PictureCanvas(int width, int height)
    : width_(width), height_(height), pixels_(static_cast<size_t>(width * height) * 4, 0) {
  unit_ = static_cast<float>(std::min(width, height));
}

void PictureCanvas::Fill(const paint::Shape& shape, Color colour, float softness) {
  const float edge = 1.0f / unit_ + softness;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const Vector2 p((static_cast<float>(x) + 0.5f) / unit_, (static_cast<float>(height_ - 1 - y) + 0.5f) / unit_);
      const float d = shape(p);
      // Half covered on the outline itself, full half an edge width inside, and nothing half an
      // edge width outside.
      const float coverage = std::clamp(0.5f - d / edge, 0.0f, 1.0f);
      if (coverage <= 0) continue;
      Blend(x, y, colour, coverage);
    }
  }
}

void PictureCanvas::FillRimmed(const paint::Shape& shape, Color colour, float rim, Color rimColour) {
  Fill(paint::Grow(shape, rim), rimColour);
  Fill(shape, colour);
}

void PictureCanvas::Gradient(Color top, Color bottom) {
  for (int y = 0; y < height_; ++y) {
    const float t = static_cast<float>(y) / static_cast<float>(std::max(height_ - 1, 1));
    const Color c{top.r + (bottom.r - top.r) * t, top.g + (bottom.g - top.g) * t, top.b + (bottom.b - top.b) * t,
                  top.a + (bottom.a - top.a) * t};
    for (int x = 0; x < width_; ++x) Blend(x, y, c, 1);
  }
}

Picture PictureCanvas::Finish(Vector2 worldSize, int sliceBorder) {
  Picture picture;
  picture.width = width_;
  picture.height = height_;
  picture.worldSize = worldSize;
  picture.sliceBorder = sliceBorder;
  picture.rgba.resize(pixels_.size());
  for (size_t i = 0; i < pixels_.size(); i += 4) {
    const float a = pixels_[i + 3];
    for (int c = 0; c < 3; ++c) {
      // Colour 0.5 stored with alpha 0.5 becomes 1 again, byte 255. A fully transparent pixel has
      // no colour to recover and stays black.
      const float straight = a > 0 ? pixels_[i + c] / a : 0;
      picture.rgba[i + c] = static_cast<uint8_t>(std::lround(std::clamp(straight, 0.0f, 1.0f) * 255));
    }
    picture.rgba[i + 3] = static_cast<uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
  }
  return picture;
}

void PictureCanvas::Blend(int x, int y, Color colour, float coverage) {
  float* p = &pixels_[static_cast<size_t>(y * width_ + x) * 4];
  const float a = colour.a * coverage;
  p[0] = colour.r * a + p[0] * (1 - a);
  p[1] = colour.g * a + p[1] * (1 - a);
  p[2] = colour.b * a + p[2] * (1 - a);
  p[3] = a + p[3] * (1 - a);
}

}  // namespace curb
