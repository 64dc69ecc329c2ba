/*
 * Registers callbacks under three scene component names; each adds its component to the object,
 * and the garage and belt callbacks then pass it to a common template that reads their references
 * from the JSON data.
 */
#include "vehicles/VehicleComponents.h"

#include <string>

#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/render/Renderers.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneReferences.h"
#include "vehicles/ConveyorBelt.h"
#include "vehicles/UndergroundParking.h"
#include "vehicles/UndergroundParkingManager.h"

namespace curb {

namespace {

// The garage and the belt share their counter panel and anchors.
template <class T>
void ReadCounterAndAnchors(SceneContext& context, const Json& data, T* owner) {
  // T needs these four members with matching pointer types, since the helpers receive their
  // addresses. A garage without startPoint falls back to its own position, and one without
  // endPoint ends its drive-out where it started.
  ObjectRef(context, data, "surplusVehiclePanel", &owner->surplusVehiclePanel);
  ComponentRef<TextLabel>(context, data, "surplusVehicleText", &owner->surplusVehicleText);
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
  // Reads no data: the garage list starts empty and is filled at run time.
  registry.Add("UndergroundParkingManager", [](GameObject& object, const Json&, SceneContext&) {
    object.AddComponent<UndergroundParkingManager>();
  });
}

}  // namespace curb
