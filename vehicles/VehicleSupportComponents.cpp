#include "vehicles/VehicleSupportComponents.h"

#include "core/play/GuideManager.h"
#include "level/VehicleGroup.h"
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
  registry.Add("GuideManager", [](GameObject& object, const nlohmann::json&, SceneContext&) {
    object.AddComponent<GuideManager>();
  });
  registry.Add("ChooseRewardManager", [](GameObject& object, const nlohmann::json&, SceneContext&) {
    object.AddComponent<ChooseRewardManager>();
  });
  // A group's colour and vehicle lists are filled at level setup.
  registry.Add("VehicleGroup", [](GameObject& object, const nlohmann::json&, SceneContext&) {
    object.AddComponent<VehicleGroup>();
  });
}

}  // namespace curb
