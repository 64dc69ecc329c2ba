#pragma once
// The level caption the HUD, the loss panel and the win moment show: "准备阶段"
// on level 1, else the stop's number and its city, in the current language.

#include <string>

namespace curb {

// The ranking list's city table has this many entries; the caption walks it.
constexpr int kCityCount = 70;

std::string LevelCaption(int level);

}  // namespace curb
