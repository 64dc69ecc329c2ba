#pragma once
// Breaks a text into the lines a widget shows: at each '\n', and where a
// line would grow wider than the widget, before a word or before any wide
// (CJK) character, which may stand on either side of a break. A word wider
// than the whole line stands alone and overflows.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace curb {

// Width of a piece of text, in the caller's units.
using MeasureWidth = std::function<float(std::string_view)>;

// maxWidth <= 0 breaks at '\n' only. Spaces at a break are dropped.
std::vector<std::string> BreakLines(std::string_view text, float maxWidth, const MeasureWidth& measure);

}  // namespace curb
