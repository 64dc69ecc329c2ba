#pragma once
// Scene readers for sound, languages, materials and the small scene cosmetics.

namespace curb {

class ComponentRegistry;

void RegisterCosmeticComponents(ComponentRegistry& registry);

}  // namespace curb
