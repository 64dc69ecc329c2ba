// Where the portrait picture stands in windows of every shape.

#include <gtest/gtest.h>

#include "platform/window/Letterbox.h"

namespace curb {
namespace {

TEST(Letterbox, ThePortraitPictureFitsEveryWindowWhole) {
  struct Case {
    Vector2 window;
    Rect content;
  };
  const Case cases[] = {
      {{540, 960}, {0, 0, 540, 960}},        // a phone held upright: no bars
      {{1080, 1920}, {0, 0, 1080, 1920}},
      {{450, 1000}, {0, 0, 450, 1000}},      // a taller phone (9:20) still fills
      {{960, 640}, {300, 0, 360, 640}},      // wide: bars at the sides
      {{1920, 1080}, {656, 0, 608, 1080}},
      {{300, 1000}, {0, 150, 300, 700}},     // narrower than 9:21: bars above and below
      {{0, 0}, {0, 0, 1, 1}},                // a minimised window draws nothing useful, safely
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window.x << " x " << c.window.y);
    const Rect content = ContentRect(c.window);
    EXPECT_EQ(content, c.content) << content.x << ", " << content.y << ", " << content.width << ", " << content.height;
    if (c.window.x >= 1) {
      EXPECT_LE(content.x + content.width, c.window.x);
      EXPECT_LE(content.y + content.height, c.window.y);
    }
  }
}

}  // namespace
}  // namespace curb
