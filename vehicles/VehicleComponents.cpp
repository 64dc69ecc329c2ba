#include "vehicles/VehicleComponents.h"

#include <string>

#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/render/Renderers.h"
#include "platform/scenes/ComponentRegistry.h"
#include "vehicles/ConveyorBelt.h"
#include "vehicles/UndergroundParking.h"
#include "vehicles/UndergroundParkingManager.h"

namespace curb {

namespace {

// References are wired once the whole tree exists, before Awake.
void Missing(const char* key, const std::string& path) { Log::Error(std::string("场景引用无效: ") + key + " = " + path); }

void ObjectRef(SceneContext& context, const Json& data, const char* key, GameObject** slot) {
  const std::string path = ReadString(data, key, "");
  if (path.empty()) return;
  context.Defer([&context, path, key, slot] {
    if (GameObject* found = context.FindObject(path))
      *slot = found;
    else
      Missing(key, path);
  });
}

void TransformRef(SceneContext& context, const Json& data, const char* key, Transform** slot) {
  const std::string path = ReadString(data, key, "");
  if (path.empty()) return;
  context.Defer([&context, path, key, slot] {
    if (Transform* found = context.FindTransform(path))
      *slot = found;
    else
      Missing(key, path);
  });
}

void TextLabelRef(SceneContext& context, const Json& data, const char* key, TextLabel** slot) {
  const std::string path = ReadString(data, key, "");
  if (path.empty()) return;
  context.Defer([&context, path, key, slot] {
    if (auto* found = context.FindComponent<TextLabel>(path))
      *slot = found;
    else
      Missing(key, path);
  });
}

// The garage and the belt share their counter panel and anchors.
template <class T>
void ReadCounterAndAnchors(SceneContext& context, const Json& data, T* owner) {
  ObjectRef(context, data, "surplusVehiclePanel", &owner->surplusVehiclePanel);
  TextLabelRef(context, data, "surplusVehicleText", &owner->surplusVehicleText);
  TransformRef(context, data, "startPoint", &owner->startPoint);
  TransformRef(context, data, "endPoint", &owner->endPoint);
}

}  // namespace

void RegisterVehicleComponents(ComponentRegistry& registry) {
  registry.Add("UndergroundParking", [](GameObject& object, const Json& data, SceneContext& context) {
    ReadCounterAndAnchors(context, data, object.AddComponent<UndergroundParking>());
  });
  registry.Add("ConveyorBelt", [](GameObject& object, const Json& data, SceneContext& context) {
    ReadCounterAndAnchors(context, data, object.AddComponent<ConveyorBelt>());
  });
  registry.Add("UndergroundParkingManager", [](GameObject& object, const Json&, SceneContext&) {
    object.AddComponent<UndergroundParkingManager>();
  });
}

}  // namespace curb
