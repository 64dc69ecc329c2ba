/*
 * Registers the callbacks that build the airlift components and the prop manager from scene data.
 * The airlift ones read a single reference each, while the prop prices pass through a check that
 * replaces a negative number with the component's own default.
 */
#include "vehicles/VehicleSupportComponents.h"

#include <string>

#include "economy/PropManager.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneReferences.h"
#include "vehicles/HelicopterController.h"
#include "vehicles/HelicopterManager.h"

namespace curb {

namespace {

// A price below zero would pay the player for using a prop.
int ReadPrice(const Json& data, const char* key, int fallback) {
  // Zero passes, so a prop may be free. With a fallback of 100, a price of -5 is logged and 100 is
  // returned; the fallback itself is not checked.
  const int price = ReadInt(data, key, fallback);
  if (price >= 0) return price;
  Log::Error(std::string("道具价格无效: ") + key + " = " + std::to_string(price));
  return fallback;
}

}  // namespace

void RegisterVehicleSupportComponents(ComponentRegistry& registry) {
  registry.Add("HelicopterManager", [](GameObject& object, const Json& data, SceneContext& context) {
    // AddComponent runs first, as part of the argument, and the reference is read into the new
    // component's field.
    TemplateRef(context, data, "helicopter", &object.AddComponent<HelicopterManager>()->helicopter);
  });
  registry.Add("HelicopterController", [](GameObject& object, const Json& data, SceneContext& context) {
    ObjectRef(context, data, "wing", &object.AddComponent<HelicopterController>()->wing);
  });
  registry.Add("PropManager", [](GameObject& object, const Json& data, SceneContext&) {
    auto* props = object.AddComponent<PropManager>();
    // Each price falls back separately, so one bad entry leaves the other two as read.
    props->visitorRefreshPrice = ReadPrice(data, "visitorRefreshPrice", props->visitorRefreshPrice);
    props->vehicleRefreshPrice = ReadPrice(data, "vehicleRefreshPrice", props->vehicleRefreshPrice);
    props->vipParckingPrice = ReadPrice(data, "vipParckingPrice", props->vipParckingPrice);
  });
}

}  // namespace curb
