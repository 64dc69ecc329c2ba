#pragma once
// Scene readers for the popups, the emoji and the ranking list.

namespace curb {

class ComponentRegistry;

void RegisterPopupComponents(ComponentRegistry& registry);

}  // namespace curb
