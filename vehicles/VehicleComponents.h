#pragma once

namespace curb {

class ComponentRegistry;

// Scene-file readers for the garages and the conveyor belt.
void RegisterVehicleComponents(ComponentRegistry& registry);

}  // namespace curb
