#include "economy/EconomyReaders.h"

#include <optional>
#include <string>

#include "economy/Constant.h"
#include "economy/GameOverManager.h"
#include "economy/PlayerPrefsManager.h"
#include "economy/PropManager.h"
#include "economy/ShuffleLooks.h"
#include "economy/StoreManager.h"
#include "economy/TipsManager.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneReferences.h"
#include "platform/ui/Widgets.h"
#include "presentation/SceneActions.h"

namespace curb {

namespace {

template <class T>
T* On(GameObject& target, const char* action) {
  T* component = target.GetComponent<T>();
  if (!component) Log::Error(std::string("点击动作的目标上没有所需组件: ") + action + " -> " + target.name);
  return component;
}

// Prices and counts come with the button; a button without one does nothing.
std::optional<int> Amount(const Json& arg, const char* action) {
  if (!arg.is_number()) {
    Log::Error(std::string("点击动作缺少数值参数: ") + action);
    return std::nullopt;
  }
  return AsInt(arg, action, 0);
}

// An operation without arguments.
template <class T>
void AddCall(ComponentRegistry& registry, const char* name, void (T::*operation)()) {
  registry.AddAction(name, [name, operation](GameObject& target, const Json&) {
    if (T* component = On<T>(target, name)) (component->*operation)();
  });
}

// An operation taking the button's amount.
template <class T>
void AddAmountCall(ComponentRegistry& registry, const char* name, void (T::*operation)(int)) {
  registry.AddAction(name, [name, operation](GameObject& target, const Json& arg) {
    T* component = On<T>(target, name);
    std::optional<int> amount = component ? Amount(arg, name) : std::nullopt;
    if (amount) (component->*operation)(*amount);
  });
}

// A prop paid with coins: the button's "arg" is the price, else the prop
// manager's own price for it.
void AddPriced(ComponentRegistry& registry, const std::string& name, void (PropManager::*operation)(int),
               PropKind kind) {
  AddCall<PropManager>(registry, name, [name, operation, kind](PropManager& props, const Json& arg) {
    const int amount = arg.is_null() ? props.Price(kind) : AsInt(arg, name, props.Price(kind));
    (props.*operation)(amount);
  });
}

// A price below zero would pay the player for using a prop.
int ReadPrice(const Json& data, const std::string& key, int fallback) {
  const int price = ReadInt(data, key, fallback);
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
    for (const PropInfo& prop : kProps)
      props->SetPrice(prop.kind, ReadPrice(data, std::string(prop.name) + "Price", props->Price(prop.kind)));
  });
  registry.Add("TipsManager", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* tips = object.AddComponent<TipsManager>();
    ObjectRef(context, data, "restartPanel", &tips->restartPanel);
    ObjectRef(context, data, "visitorRefreshUsePanel", &tips->visitorRefreshUsePanel);
    ObjectRef(context, data, "vehicleRefreshUsePanel", &tips->vehicleRefreshUsePanel);
    ObjectRef(context, data, "vipSpotParkingUsePanel", &tips->vipSpotParkingUsePanel);
    ObjectRef(context, data, "vipPanel", &tips->vipPanel);
    ObjectRef(context, data, "spotParkingRevivePanel", &tips->spotParkingRevivePanel);
    ObjectRef(context, data, "visitorRevivePanel", &tips->visitorRevivePanel);
    ObjectRef(context, data, "waittingUsePropRevivePanel", &tips->waittingUsePropRevivePanel);
    ComponentRef<Text>(context, data, "waittingUsePropReviveCountDownText", &tips->waittingUsePropReviveCountDownText);
    ObjectRef(context, data, "usePropTip", &tips->usePropTip);
    ObjectRef(context, data, "currentRewardPanel", &tips->currentRewardPanel);
    ComponentRef<Text>(context, data, "currentRewardText", &tips->currentRewardText);
    ObjectRef(context, data, "visitorRefreshGiftButton", &tips->visitorRefreshGiftButton);
    ObjectRef(context, data, "vehicleRefreshGiftButton", &tips->vehicleRefreshGiftButton);
    ObjectRef(context, data, "vipSpotParkingGiftButton", &tips->vipSpotParkingGiftButton);
  });
  registry.Add("GameOverManager", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* end = object.AddComponent<GameOverManager>();
    ObjectRef(context, data, "winPanel", &end->winPanel);
    ObjectRef(context, data, "losePanel", &end->losePanel);
  });
  registry.Add("ShuffleNotes",
               [](GameObject& object, const Json&, SceneContext&) { object.AddComponent<ShuffleNotes>(); });
  registry.Add("HeldPropLook", [](GameObject& object, const Json& data, SceneContext&) {
    object.AddComponent<HeldPropLook>()->prop = ReadInt(data, "prop", 0);
  });
  registry.Add("VehicleFlip",
               [](GameObject& object, const Json&, SceneContext&) { object.AddComponent<VehicleFlip>(); });
  registry.Add("StoreManager", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* store = object.AddComponent<StoreManager>();
    ObjectRef(context, data, "storePanel", &store->storePanel);
    ComponentRef<Text>(context, data, "storeMoneyText", &store->storeMoneyText);
  });
}

void RegisterActions(ComponentRegistry& registry) {
  AddSwitch<GameOverManager>(registry, "GameOverManager.Win", &GameOverManager::Win);
  AddSwitch<GameOverManager>(registry, "GameOverManager.Lose", &GameOverManager::Lose);
  AddPlain<GameOverManager>(registry, "GameOverManager.NextLevel", &GameOverManager::NextLevel);

  AddSwitch<TipsManager>(registry, "TipsManager.OpenOrCloseRestart", &TipsManager::OpenOrCloseRestart);
  AddSwitch<TipsManager>(registry, "TipsManager.OpenOrCloseUseVisitorRefreshProp",
                         &TipsManager::OpenOrCloseUseVisitorRefreshProp);
  AddSwitch<TipsManager>(registry, "TipsManager.OpenOrCloseUseVehicleRefreshProp",
                         &TipsManager::OpenOrCloseUseVehicleRefreshProp);
  AddSwitch<TipsManager>(registry, "TipsManager.OpenOrCloseUseVipSpotParkingProp",
                         &TipsManager::OpenOrCloseUseVipSpotParkingProp);
  AddSwitch<TipsManager>(registry, "TipsManager.OpenOrCloseSpotParkingRevive",
                         &TipsManager::OpenOrCloseSpotParkingRevive);
  AddSwitch<TipsManager>(registry, "TipsManager.OpenOrCloseVisitorRevive", &TipsManager::OpenOrCloseVisitorRevive);
  AddSwitch<TipsManager>(registry, "TipsManager.OpenOrCloseVipSpotParkingTipsPanel",
                         &TipsManager::OpenOrCloseVipSpotParkingTipsPanel);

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

void RegisterEconomyReaders(ComponentRegistry& registry) {
  // Constant, RewardNode, ButtonMgr, Health.
  RegisterChannelComponents(registry);
  RegisterReaders(registry);
  RegisterActions(registry);
}

}  // namespace curb
