#pragma once
// Scene readers and click actions of presentation/.

namespace curb {

class ComponentRegistry;

void RegisterPresentationReaders(ComponentRegistry& registry);

// Its parts, one a file: sound, languages, materials and the small scene
// cosmetics; the popups.
void RegisterCosmeticReaders(ComponentRegistry& registry);
void RegisterPopupReaders(ComponentRegistry& registry);

}  // namespace curb
