#pragma once
// Breaks a text into the lines a widget shows: at each '\n', and where a
// line would grow wider than the widget, before a word or before any wide
// (CJK) character, which may stand on either side of a break. A word wider
// than the whole line stands alone and overflows. A closing mark ("，" "。"
// "！" "？" "、" "：" …) never opens a line: the character before it comes
// along; and a single character is not left alone on the last line.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace curb {

// Width of a piece of text, in the caller's units.
using MeasureWidth = std::function<float(std::string_view)>;

// maxWidth <= 0 breaks at '\n' only. Spaces at a break are dropped.
std::vector<std::string> BreakLines(std::string_view text, float maxWidth, const MeasureWidth& measure);

// The largest pixel size from `pixelSize` down to `minPixelSize` at which the
// broken lines fit `width` x `height`; `minPixelSize` when none does.
// `lineWidth(piece, size)` and `lineHeight(size)` measure at a size.
int FitPixelSize(std::string_view text, float width, float height, int pixelSize, int minPixelSize,
                 const std::function<float(std::string_view, int)>& lineWidth, const std::function<float(int)>& lineHeight);

}  // namespace curb
