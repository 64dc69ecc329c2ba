/*
 * Reads picture pixels as 0 to 1 colours and paints the engine's own pictures in code.
 */
#include "platform/render/Art.h"

#include "platform/render/PictureCanvas.h"

namespace curb {

Color Picture::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return Color{0, 0, 0, 0};
  // Four bytes per pixel: (3, 2) in a picture 10 wide starts at byte 92.
  const uint8_t* p = &rgba[static_cast<size_t>(y * width + x) * 4];
  return Color{p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

Picture WhitePicture() {
  PictureCanvas canvas(4, 4);
  // A constant negative distance puts every point inside the shape, so the whole square turns
  // white.
  canvas.Fill([](Vector2) { return -1.0f; }, {1, 1, 1, 1});
  return canvas.Finish();
}

Picture ShadowPicture() {
  PictureCanvas canvas(64, 64);
  canvas.Fill(paint::Circle({0.5f, 0.5f}, 0.3f), {0, 0, 0, 0.32f}, 0.35f);
  return canvas.Finish();
}

Picture UnknownPicture() {
  return paint::Board(128, 128, {0.1f, 0.12f, 0.18f, 0.85f}, {1, 1, 1, 0.35f}, 0.18f, 28, 0.02f);
}

}  // namespace curb
