#pragma once
// Scene readers for the reward cards.

namespace curb {

class ComponentRegistry;

void RegisterRewardComponents(ComponentRegistry& registry);

}  // namespace curb
