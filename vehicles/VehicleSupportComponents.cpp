#include "vehicles/VehicleSupportComponents.h"

#include "platform/scene/GameObject.h"
#include "platform/scenes/ComponentRegistry.h"

namespace curb {

void RegisterVehicleSupportComponents(ComponentRegistry& registry) {
  (void)registry;  // the helicopter and prop readers come here
}

}  // namespace curb
