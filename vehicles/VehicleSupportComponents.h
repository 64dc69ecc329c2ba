#pragma once

namespace curb {

class ComponentRegistry;

// Scene-file readers for the airlift ("HelicopterManager", "HelicopterController")
// and the props ("PropManager", with the coin prices of the props by money).
void RegisterVehicleSupportComponents(ComponentRegistry& registry);

}  // namespace curb
