/*
 * Registers a scene reader that puts a ChooseRewardManager on the object and ignores the entry's
 * data, so its scene fields keep their defaults.
 */
#include "rewards/RewardComponents.h"

#include <nlohmann/json.hpp>

#include "platform/scene/GameObject.h"
#include "platform/scenes/ComponentRegistry.h"
#include "rewards/ChooseRewardManager.h"

namespace curb {

void RegisterRewardComponents(ComponentRegistry& registry) {
  registry.Add("ChooseRewardManager", [](GameObject& object, const nlohmann::json&, SceneContext&) {
    object.AddComponent<ChooseRewardManager>();
  });
}

}  // namespace curb
