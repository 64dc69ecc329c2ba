#pragma once
// Scene readers and click actions of the economy: the profile, the props and
// their looks, the coin shop, the host channel, the use and revive panels,
// the level end, and the revive, tutorial-gift and level-end extras the
// panels' buttons call.

namespace curb {

class ComponentRegistry;

void RegisterEconomyReaders(ComponentRegistry& registry);

}  // namespace curb
