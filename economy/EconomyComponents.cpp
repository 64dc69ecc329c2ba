/*
 * Fills a component registry with a reader that builds the shop from scene data and with named
 * click actions for shop, revive and level-end buttons. On a click the handler finds the component
 * on the target object, checks the button's argument where one is needed, and calls the bound
 * member function. A failed check logs an error and the click does nothing.
 */
#include "economy/EconomyComponents.h"

#include <optional>
#include <string>

#include "economy/GameOverManager.h"
#include "economy/StoreManager.h"
#include "economy/TipsManager.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneReferences.h"
#include "platform/ui/Widgets.h"

namespace curb {

namespace {

// Returns null after logging the action and the object's name, so callers only need to test the
// pointer.
template <class T>
T* On(GameObject& target, const char* action) {
  T* component = target.GetComponent<T>();
  if (!component) Log::Error(std::string("点击动作的目标上没有所需组件: ") + action + " -> " + target.name);
  return component;
}

// Prices and counts come with the button; a button without one does nothing.
std::optional<int> Amount(const Json& arg, const char* action) {
  // The type is tested first so that a missing amount gives nullopt; the 0 passed to AsInt can't
  // then stand in for it.
  if (!arg.is_number()) {
    Log::Error(std::string("点击动作缺少数值参数: ") + action);
    return std::nullopt;
  }
  return AsInt(arg, action, 0);
}

// An operation without arguments.
template <class T>
void AddCall(ComponentRegistry& registry, const char* name, void (T::*operation)()) {
  // The handler keeps the bare name pointer, not a copy, so callers must pass text that outlives
  // the registry, such as the literals below.
  registry.AddAction(name, [name, operation](GameObject& target, const Json&) {
    if (T* component = On<T>(target, name)) (component->*operation)();
  });
}

// An operation taking the button's amount.
template <class T>
void AddAmountCall(ComponentRegistry& registry, const char* name, void (T::*operation)(int)) {
  registry.AddAction(name, [name, operation](GameObject& target, const Json& arg) {
    T* component = On<T>(target, name);
    // The amount is read only when the component was found, so a missing component doesn't also
    // log a missing amount.
    std::optional<int> amount = component ? Amount(arg, name) : std::nullopt;
    // Tests for presence, not value: an argument of 0 still reaches the operation as 0.
    if (amount) (component->*operation)(*amount);
  });
}

void RegisterReaders(ComponentRegistry& registry) {
  registry.Add("StoreManager", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* store = object.AddComponent<StoreManager>();
    ObjectRef(context, data, "storePanel", &store->storePanel);
    ComponentRef<Text>(context, data, "storeMoneyText", &store->storeMoneyText);
  });
}

// AddAmountCall suits operations taking an int, AddCall those taking nothing; the member pointer's
// signature makes a wrong pairing fail to compile.
void RegisterActions(ComponentRegistry& registry) {
  AddAmountCall(registry, "TipsManager.UnLockSpotParkingByMoney", &TipsManager::UnLockSpotParkingByMoney);
  AddCall(registry, "TipsManager.UnLockSpotParkingByVideo", &TipsManager::UnLockSpotParkingByVideo);
  AddCall(registry, "TipsManager.UnLockSpotParkingByUse", &TipsManager::UnLockSpotParkingByUse);
  AddAmountCall(registry, "TipsManager.UsingVisitorReviveByMoney", &TipsManager::UsingVisitorReviveByMoney);
  AddCall(registry, "TipsManager.UsingVisitorReviveByVideo", &TipsManager::UsingVisitorReviveByVideo);
  AddCall(registry, "TipsManager.UsingVisitorReviveByUse", &TipsManager::UsingVisitorReviveByUse);
  AddAmountCall(registry, "TipsManager.GetVisitorRefreshReward", &TipsManager::GetVisitorRefreshReward);
  AddAmountCall(registry, "TipsManager.GetVehicleRefreshReward", &TipsManager::GetVehicleRefreshReward);
  AddAmountCall(registry, "TipsManager.GetVipSpotParkingReward", &TipsManager::GetVipSpotParkingReward);

  AddCall(registry, "GameOverManager.GetDoubleMoney", &GameOverManager::GetDoubleMoney);
  AddCall(registry, "GameOverManager.GetSuperPropOpening", &GameOverManager::GetSuperPropOpening);
  AddCall(registry, "GameOverManager.InitPropNum", &GameOverManager::InitPropNum);

  // Registered by hand because its argument is a boolean; a number such as 1 is refused, not read
  // as true.
  registry.AddAction("StoreManager.OpenOrClosePanel", [](GameObject& target, const Json& arg) {
    constexpr const char* name = "StoreManager.OpenOrClosePanel";
    StoreManager* store = On<StoreManager>(target, name);
    if (!store) return;
    if (!arg.is_boolean()) {
      Log::Error(std::string("点击动作缺少开关参数: ") + name);
      return;
    }
    store->OpenOrClosePanel(arg.get<bool>());
  });
  AddAmountCall(registry, "StoreManager.BuyTools", &StoreManager::BuyTools);
  AddAmountCall(registry, "StoreManager.GetMoney", &StoreManager::GetMoney);
}

}  // namespace

void RegisterEconomyComponents(ComponentRegistry& registry) {
  RegisterReaders(registry);
  RegisterActions(registry);
}

}  // namespace curb
