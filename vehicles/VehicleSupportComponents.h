#pragma once

namespace curb {

class ComponentRegistry;

// Scene-file readers for the managers a vehicle talks to that have no other
// home yet: materials, the tutorial guide, the reward hooks, the lot groups.
void RegisterVehicleSupportComponents(ComponentRegistry& registry);

}  // namespace curb
