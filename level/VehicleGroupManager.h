#pragma once
// Level setup: chooses the layout for a level number, builds it, colours the
// fleet and sets the seat budget, and keeps the fleet lists. Until layouts
// are read from files a level is whatever stands in the scene (vehicles
// placed by hand): setup builds nothing and the layout has no name. Choosing
// and building the layout, the group list, the kind pools, fleet colours
// and counts, vehicle removal and the seat budget come with level setup.

#include <string>
#include <vector>

#include "platform/scene/Component.h"

namespace curb {

class CarController;

class VehicleGroupManager : public Component {
 public:
  // The level's vehicles in the lot outside any garage.
  std::vector<CarController*> totalVehicles;

  // Sets up level `level` with a freshly chosen layout; returns its name.
  std::string Init(int level);
  // Sets up level `level` again with the layout `levelName`.
  void RestartInit(int level, const std::string& levelName);
  // `car` leaves the lot: off its group's list, and it has no group any more.
  // totalVehicles keeps it.
  void LeaveVehicleGroup(CarController& car);
};

}  // namespace curb
