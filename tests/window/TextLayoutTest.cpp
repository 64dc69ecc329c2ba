// Text line breaking and fitting as the window build lays labels out,
// checked without a display.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/render/gl/TextLayout.h"

namespace curb {
namespace {

// Widths: ten units per code point, so a CJK character counts as one.
float Width(std::string_view text) {
  float w = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) w += 10;
  return w;
}

TEST(TextLayout, BreaksAtWordsAndBetweenWideCharacters) {
  struct Case {
    const char* text;
    float width;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"Not enough free spaces", 120, {"Not enough", "free spaces"}},
      {"Not enough free spaces", 0, {"Not enough free spaces"}},
      {"空余车位不足", 40, {"空余车位", "不足"}},
      {"第3关 城市", 50, {"第3关", "城市"}},  // no character alone on the last line
      {"金币不足，购买失败", 40, {"金币不", "足，购买", "失败"}},  // no line opens with "，"
      {"道具使用成功！", 60, {"道具使用", "成功！"}},
      {"概率+19%，顶级", 65, {"概率", "+19%，", "顶级"}},  // a word before the mark goes along with it
      {"空余车位不足。", 60, {"空余车位", "不足。"}},
      {"one\ntwo three", 60, {"one", "two", "three"}},
      {"Unbreakable", 30, {"Unbreakable"}},
      {"", 100, {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(BreakLines(c.text, c.width, Width), c.lines) << c.text;
}

// A label set to shrink takes the largest size that fits, and never goes below its least.
TEST(TextLayout, FitPixelSizeShrinksALongLabelDownToItsLeast) {
  const auto width = [](std::string_view text, int size) { return Width(text) * static_cast<float>(size) / 10; };
  const auto height = [](int size) { return static_cast<float>(size) * 1.2f; };
  struct Case {
    const char* text;
    float w, h;
    int size, least, fitted;
  };
  const Case cases[] = {
      {"Wuhan", 60, 20, 10, 6, 10},         // fits as it is
      {"Shijiazhuang", 100, 20, 10, 6, 8},  // 120 wide at 10: 8 fits
      {"Shijiazhuang", 30, 20, 10, 6, 6},   // nothing fits: the least
      {"乌鲁木齐", 20, 20, 10, 4, 8},        // two lines of two, low enough at 8
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitPixelSize(c.text, c.w, c.h, c.size, c.least, width, height), c.fitted) << c.text;
}

}  // namespace
}  // namespace curb
