#pragma once

namespace curb {

class ComponentRegistry;

// Scene-file readers for the level play components and the managers they talk to.
void RegisterPlayComponents(ComponentRegistry& registry);

}  // namespace curb
