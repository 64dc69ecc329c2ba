#pragma once
// Scene readers for scene flow, the loading screen and the settings panel.

namespace curb {

class ComponentRegistry;

void RegisterPanelComponents(ComponentRegistry& registry);

}  // namespace curb
