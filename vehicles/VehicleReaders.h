#pragma once

namespace curb {

class ComponentRegistry;

// Scene-file readers for the vehicles, the garages, the conveyor belt and the airlift.
void RegisterVehicleReaders(ComponentRegistry& registry);

}  // namespace curb
