#include "level/VehicleGroup.h"

#include "level/VehicleGroupManager.h"
#include "platform/scene/World.h"

namespace curb {

void VehicleGroup::Awake() { vehicleGroupManager = world().FindObjectOfType<VehicleGroupManager>(); }

std::vector<CarController*>& VehicleGroup::VehiclesOf(CarType kind) {
  switch (kind) {
    case CarType::Bus: return Buss;
    case CarType::Van: return Vans;
    case CarType::Car: break;
  }
  return Cars;
}

}  // namespace curb
