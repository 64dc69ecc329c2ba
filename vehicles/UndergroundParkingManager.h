#pragma once
// Owner of the level's underground garages: the level builder fills the list
// and empties it again before the next level.

#include <vector>

#include "platform/scene/Component.h"

namespace curb {

class UndergroundParking;

class UndergroundParkingManager : public Component {
 public:
  std::vector<UndergroundParking*> undergroundParkings;

  // Gives every garage back to the pool and forgets them.
  void Init();
  // Adds the garages placed under the manager's object (hand-made levels).
  void Initialize();
};

}  // namespace curb
