#pragma once

namespace curb {

class ComponentRegistry;

// Scene-file readers for the engine's own components: colliders, navigation
// agents and surfaces, renderers, camera, animator and UI widgets.
void RegisterPlatformComponents(ComponentRegistry& registry);

}  // namespace curb
