#pragma once
// Scene readers and click actions of presentation/.

namespace curb {

class ComponentRegistry;

void RegisterPresentationReaders(ComponentRegistry& registry);

// Its parts, one a file: sound, languages, materials and the small scene
// cosmetics; scene flow, the loading screen, the settings panel and the HUD;
// the popups, the emoji and the ranking list.
void RegisterCosmeticReaders(ComponentRegistry& registry);
void RegisterPanelReaders(ComponentRegistry& registry);
void RegisterPopupReaders(ComponentRegistry& registry);

}  // namespace curb
