#pragma once
// Scene readers for the reward cards.

namespace curb {

class ComponentRegistry;

void RegisterRewardReaders(ComponentRegistry& registry);

}  // namespace curb
