#include "vehicles/VehicleSupportComponents.h"

#include "platform/scene/GameObject.h"
#include "platform/scenes/ComponentRegistry.h"
#include "rewards/ChooseRewardManager.h"

namespace curb {

void RegisterVehicleSupportComponents(ComponentRegistry& registry) {
  registry.Add("ChooseRewardManager", [](GameObject& object, const nlohmann::json&, SceneContext&) {
    object.AddComponent<ChooseRewardManager>();
  });
}

}  // namespace curb
