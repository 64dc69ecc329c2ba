#include "level/LevelReaders.h"

#include <nlohmann/json.hpp>

#include "level/LevelDataManager.h"
#include "level/LevelManager.h"
#include "level/VehicleGroupManager.h"
#include "platform/scene/GameObject.h"
#include "platform/scenes/ComponentRegistry.h"

namespace curb {

void RegisterLevelReaders(ComponentRegistry& registry) {
  // The pools come from the resource store and the managers are found at Awake: no fields.
  registry.Add("LevelManager", [](GameObject& object, const nlohmann::json&, SceneContext&) {
    object.AddComponent<LevelManager>();
  });
  // VehicleGroupManager, VehicleGroup.
  RegisterFleetReaders(registry);
  // LevelDataManager, VisitorSpawnManager.
  RegisterSpawnReaders(registry);
}

}  // namespace curb
