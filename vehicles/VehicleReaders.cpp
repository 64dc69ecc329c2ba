/*
 * Maps scene component names to callbacks that build vehicles, garages, the belt and the airlift.
 * Each callback adds the component first, then reads the JSON data straight into its fields. Plain
 * values pass the field's current value as the fallback, so the defaults live in the component
 * classes, while objects, components, transforms and templates go through reference helpers that
 * take the field's address.
 */
#include "vehicles/VehicleReaders.h"

#include <string>

#include "core/CoreReaders.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/render/Renderers.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneReferences.h"
#include "vehicles/CarController.h"
#include "vehicles/ConveyorBelt.h"
#include "vehicles/HelicopterController.h"
#include "vehicles/HelicopterManager.h"
#include "vehicles/UndergroundParking.h"
#include "vehicles/UndergroundParkingManager.h"

namespace curb {

namespace {

// The garage and the belt share their counter panel and anchors.
template <class T>
void ReadCounterAndAnchors(SceneContext& context, const Json& data, T* owner) {
  // The keys equal the member names, and both garage and belt data must use them.
  // RegisterVehicleComponents reads the same four, so a renamed key concerns both places.
  ObjectRef(context, data, "surplusVehiclePanel", &owner->surplusVehiclePanel);
  ComponentRef<TextLabel>(context, data, "surplusVehicleText", &owner->surplusVehicleText);
  TransformRef(context, data, "startPoint", &owner->startPoint);
  TransformRef(context, data, "endPoint", &owner->endPoint);
}

}  // namespace

void RegisterVehicleReaders(ComponentRegistry& registry) {
  registry.Add("CarController", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* car = object.AddComponent<CarController>();
    car->visitorType = ReadColour(data, car->visitorType);
    // Read as a plain int so that the range can be tested before the cast to the enum.
    const int kind = ReadInt(data, "carType", static_cast<int>(car->carType));
    // CarType::Car is the highest value accepted. A kind of -1, or one above Car, is logged and
    // the component keeps its default type, while the remaining fields are still read.
    if (kind >= 0 && kind <= static_cast<int>(CarType::Car))
      car->carType = static_cast<CarType>(kind);
    else
      Log::Error("车辆类型无效: " + std::to_string(kind));
    car->moveSpeed = ReadFloat(data, "moveSpeed", car->moveSpeed);
    TransformListRef(context, data, "seats", &car->seats);
    TransformRef(context, data, "headstock", &car->headstock);
    ObjectRef(context, data, "arrow", &car->arrow);
    ObjectRef(context, data, "helicopterTag", &car->helicopterTag);
    ObjectRef(context, data, "unKnowCarTag", &car->unKnowCarTag);
    ObjectRef(context, data, "hand", &car->hand);
    ObjectRef(context, data, "smoke", &car->smoke);
    ObjectRef(context, data, "seat", &car->seat);
    ComponentRef<MeshRenderer>(context, data, "carRender", &car->carRender);
    // These two are templates to make copies from, unlike the object references above, which name
    // objects in the scene.
    TemplateRef(context, data, "hitFx", &car->hitFx);
    TemplateRef(context, data, "destroySmoke", &car->destroySmoke);
  });
  registry.Add("UndergroundParking", [](GameObject& object, const Json& data, SceneContext& context) {
    ReadCounterAndAnchors(context, data, object.AddComponent<UndergroundParking>());
  });
  registry.Add("ConveyorBelt", [](GameObject& object, const Json& data, SceneContext& context) {
    ReadCounterAndAnchors(context, data, object.AddComponent<ConveyorBelt>());
  });
  // Takes nothing from the data; its garages are gathered later by Initialize or added by the
  // level builder.
  registry.Add("UndergroundParkingManager", [](GameObject& object, const Json&, SceneContext&) {
    object.AddComponent<UndergroundParkingManager>();
  });
  registry.Add("HelicopterManager", [](GameObject& object, const Json& data, SceneContext& context) {
    // The component is added while the arguments are evaluated, so the field exists before the
    // reference is read. With no template set, HelicopterTakeCar logs an error and launches
    // nothing.
    TemplateRef(context, data, "helicopter", &object.AddComponent<HelicopterManager>()->helicopter);
  });
  registry.Add("HelicopterController", [](GameObject& object, const Json& data, SceneContext& context) {
    ObjectRef(context, data, "wing", &object.AddComponent<HelicopterController>()->wing);
  });
}

}  // namespace curb
