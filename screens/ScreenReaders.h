#pragma once

namespace curb {

class ComponentRegistry;

// Scene readers and click actions of the screens: the display, the panels
// (prompts, level end, shop, settings, title, loading), the emoji and the ranking list.
void RegisterScreenReaders(ComponentRegistry& registry);

}  // namespace curb
