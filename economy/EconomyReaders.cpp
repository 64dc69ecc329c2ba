/*
 * Connects scene files to the economy code in two ways. Readers turn a named entry in the scene
 * data into a component on its object, and actions bind a name to a manager method that a button
 * can call. RegisterEconomyReaders is the only entry point and adds the channel components, the
 * profile and prop readers, and then the actions. Prop prices meet in both halves: the PropManager
 * reader stores them, and the coin actions fall back on them.
 */
#include "economy/EconomyReaders.h"

#include <optional>
#include <string>

#include "economy/Constant.h"
#include "economy/PlayerPrefsManager.h"
#include "economy/PropManager.h"
#include "economy/ShuffleLooks.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneReferences.h"
#include "platform/ui/Widgets.h"
#include "presentation/SceneActions.h"

namespace curb {

namespace {

// A prop paid with coins: the button's "arg" is the price, else the prop
// manager's own price for it.
void AddPriced(ComponentRegistry& registry, const std::string& name, void (PropManager::*operation)(int),
               PropKind kind) {
  // The lambda runs long after this function has returned, so it captures the name, method and
  // kind by value. The price is looked up at each click, so a price set after registration still
  // counts.
  AddCall<PropManager>(registry, name, [name, operation, kind](PropManager& props, const Json& arg) {
    const int amount = arg.is_null() ? props.Price(kind) : AsInt(arg, name, props.Price(kind));
    (props.*operation)(amount);
  });
}

// A price below zero would pay the player for using a prop.
int ReadPrice(const Json& data, const std::string& key, int fallback) {
  const int price = ReadInt(data, key, fallback);
  // Zero passes, so a prop may be free. A value of -5 is logged and the fallback, the manager's
  // current price, is kept.
  if (price >= 0) return price;
  Log::Error(std::string("道具价格无效: ") + key + " = " + std::to_string(price));
  return fallback;
}

void RegisterReaders(ComponentRegistry& registry) {
  registry.Add("PlayerPrefsManager", [](GameObject& object, const Json&, SceneContext&) {
    object.AddComponent<PlayerPrefsManager>();
  });
  registry.Add("PropManager", [](GameObject& object, const Json& data, SceneContext&) {
    auto* props = object.AddComponent<PropManager>();
    // Each prop's key is its name followed by "Price". A new entry in kProps is therefore read
    // from scene data with no change here.
    for (const PropInfo& prop : kProps)
      props->SetPrice(prop.kind, ReadPrice(data, std::string(prop.name) + "Price", props->Price(prop.kind)));
  });
  registry.Add("ShuffleNotes",
               [](GameObject& object, const Json&, SceneContext&) { object.AddComponent<ShuffleNotes>(); });
  registry.Add("HeldPropLook", [](GameObject& object, const Json& data, SceneContext&) {
    object.AddComponent<HeldPropLook>()->prop = ReadInt(data, "prop", 0);
  });
  registry.Add("VehicleFlip",
               [](GameObject& object, const Json&, SceneContext&) { object.AddComponent<VehicleFlip>(); });
}

// Each of the three props has a use, a coin and a video action, and only the coin one reads the
// button's "arg". The strings are lookup keys, so a changed spelling, "Parcking" included, breaks
// scene data that uses the old one.
void RegisterActions(ComponentRegistry& registry) {
  AddPlain<PropManager>(registry, "PropManager.VisitorSpawnByUse", &PropManager::VisitorSpawnByUse);
  AddPriced(registry, "PropManager.VisitorSpawnByMoney", &PropManager::VisitorSpawnByMoney,
            PropKind::VisitorRefresh);
  AddPlain<PropManager>(registry, "PropManager.VisitorSpawnByVideo", &PropManager::VisitorSpawnByVideo);
  AddPlain<PropManager>(registry, "PropManager.VehicleRefreshByUse", &PropManager::VehicleRefreshByUse);
  AddPriced(registry, "PropManager.VehicleRefreshByMoney", &PropManager::VehicleRefreshByMoney,
            PropKind::VehicleRefresh);
  AddPlain<PropManager>(registry, "PropManager.VehicleRefreshByVideo", &PropManager::VehicleRefreshByVideo);
  AddPlain<PropManager>(registry, "PropManager.VipParckingByUse", &PropManager::VipParckingByUse);
  AddPriced(registry, "PropManager.VipParckingByMoney", &PropManager::VipParckingByMoney,
            PropKind::VipParcking);
  AddPlain<PropManager>(registry, "PropManager.VipParckingByVideo", &PropManager::VipParckingByVideo);

  AddPlain<PlayerPrefsManager>(registry, "PlayerPrefsManager.UnLockProp", &PlayerPrefsManager::UnLockProp);

}

}  // namespace

void RegisterEconomyReaders(ComponentRegistry& registry) {
  // Constant, RewardNode, ButtonMgr, Health.
  RegisterChannelComponents(registry);
  RegisterReaders(registry);
  RegisterActions(registry);
}

}  // namespace curb
