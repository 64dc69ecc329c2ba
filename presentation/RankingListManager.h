#pragma once
// The simulated ranking list of the loss panel. For now it holds the city
// table, which the level caption also reads; building and animating the list
// (ShowRankingList, the name table, the row widgets) comes with the loss panel.

#include <array>
#include <string_view>

#include "presentation/UIManager.h"

namespace curb {

class RankingListManager : public UIManager {
 public:
  static constexpr int kCityCount = 70;
  static const std::array<std::string_view, kCityCount> citys;
};

}  // namespace curb
