#pragma once
// Scene readers and click actions of the economy: the coin shop, and the
// revive, tutorial-gift and level-end extras the panels' buttons call.

namespace curb {

class ComponentRegistry;

void RegisterEconomyComponents(ComponentRegistry& registry);

}  // namespace curb
