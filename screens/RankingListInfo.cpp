/*
 * Fills one ranking row, turning rank and level into digits and moving the name and city strings
 * on to their widgets.
 */
#include "screens/RankingListInfo.h"

#include <utility>

#include "platform/ui/Widgets.h"

namespace curb {

void RankingListInfo::Show(int rank, std::string name, std::string city, int level) {
  if (rankingListText) rankingListText->SetText(std::to_string(rank));
  if (nameText) nameText->SetText(std::move(name));
  if (cityText) cityText->SetText(std::move(city));
  if (currentLevelText) currentLevelText->SetText(std::to_string(level));
}

}  // namespace curb
