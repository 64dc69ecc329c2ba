#pragma once
// Scene readers for the level-setup components.

namespace curb {

class ComponentRegistry;

void RegisterLevelComponents(ComponentRegistry& registry);

}  // namespace curb
