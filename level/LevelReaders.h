#pragma once
// Scene readers for the level-setup components.

namespace curb {

class ComponentRegistry;

void RegisterLevelReaders(ComponentRegistry& registry);

}  // namespace curb
