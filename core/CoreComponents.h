#pragma once

namespace curb {

class ComponentRegistry;

// Scene-file readers for the components of core/.
void RegisterCoreComponents(ComponentRegistry& registry);

}  // namespace curb
