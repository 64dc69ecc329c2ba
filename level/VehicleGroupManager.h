#pragma once
// Level setup: chooses the layout for a level number, builds it, colours the
// fleet and sets the seat budget. Until layouts are read from files a level
// is whatever stands in the scene (vehicles placed by hand): setup builds
// nothing and the layout has no name. Choosing and building the layout,
// fleet colours, vehicle groups and the seat budget come with level setup.

#include <string>

#include "platform/scene/Component.h"

namespace curb {

class VehicleGroupManager : public Component {
 public:
  // Sets up level `level` with a freshly chosen layout; returns its name.
  std::string Init(int level);
  // Sets up level `level` again with the layout `levelName`.
  void RestartInit(int level, const std::string& levelName);
};

}  // namespace curb
