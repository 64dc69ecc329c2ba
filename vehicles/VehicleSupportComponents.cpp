#include "vehicles/VehicleSupportComponents.h"

#include "platform/scene/GameObject.h"
#include "platform/scenes/ComponentRegistry.h"
#include "presentation/MaterialManager.h"
#include "rewards/ChooseRewardManager.h"

namespace curb {

void RegisterVehicleSupportComponents(ComponentRegistry& registry) {
  // The 36 plain-colour materials are made in code; the scene only places the manager.
  registry.Add("MaterialManager", [](GameObject& object, const nlohmann::json&, SceneContext&) {
    object.AddComponent<MaterialManager>();
  });
  registry.Add("ChooseRewardManager", [](GameObject& object, const nlohmann::json&, SceneContext&) {
    object.AddComponent<ChooseRewardManager>();
  });
}

}  // namespace curb
