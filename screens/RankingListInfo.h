#pragma once
// One row of the ranking list: the texts the list writes into.

#include <string>

#include "platform/scene/Component.h"

namespace curb {

class Text;

class RankingListInfo : public Component {
 public:
  Text* rankingListText = nullptr;  // rank number
  Text* nameText = nullptr;
  Text* cityText = nullptr;
  Text* currentLevelText = nullptr;  // level number

  // Writes the four texts; a text the row lacks is skipped.
  void Show(int rank, std::string name, std::string city, int level);
};

}  // namespace curb
