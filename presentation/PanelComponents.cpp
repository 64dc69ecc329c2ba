/*
 * Connects names used in scene data to C++ code through a ComponentRegistry. Readers add a
 * component to an object and bind its references; actions find a component on the clicked target
 * and call one of its methods. The small templates differ only in how they treat the action's
 * argument: as a switch, a price, or not at all. Arguments are converted at click time, so a wrong
 * one is logged then and not at registration.
 */
#include "presentation/PanelComponents.h"

#include <functional>
#include <string>
#include <utility>

#include "core/play/GameManager.h"
#include "economy/GameOverManager.h"
#include "economy/PlayerPrefsManager.h"
#include "economy/PropManager.h"
#include "economy/TipsManager.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneReferences.h"
#include "platform/ui/Widgets.h"
#include "presentation/FewTools.h"
#include "presentation/LanguageSwitch.h"
#include "presentation/LoadingManager.h"
#include "presentation/MainUIManager.h"
#include "presentation/SettingManager.h"

namespace curb {

namespace {

// An action that runs `call` on the target's component of type T.
template <class T>
void AddCall(ComponentRegistry& registry, std::string name, std::function<void(T&, const Json&)> call) {
  // The action outlives this call, so it owns copies of the name and the callable and holds no
  // reference to the parameters.
  registry.AddAction(name, [name, call = std::move(call)](GameObject& target, const Json& arg) {
    // Looked up at each click, so the component may be added to the target after registration.
    // Without one the click is logged and does nothing else.
    T* component = target.GetComponent<T>();
    if (!component) {
      Log::Error("点击动作的目标上没有对应组件: " + name + " (" + target.name + ")");
      return;
    }
    call(*component, arg);
  });
}

// Scene arguments: true/false or 1/0; an absent argument gives the fallback.
bool ArgBool(const Json& arg, bool fallback, const std::string& what) {
  if (arg.is_boolean()) return arg.get<bool>();
  // Any integer other than 0 counts as true, so 2 is true as well.
  if (arg.is_number_integer()) return arg.get<int>() != 0;
  // Null stands for an absent argument and gives the fallback silently; a text such as "true" or a
  // fraction such as 0.5 is logged and gives the fallback too.
  if (!arg.is_null()) Log::Error("点击动作的参数应为布尔值: " + what);
  return fallback;
}

// Unlike ArgBool, an absent argument is an error here, as there is no fallback. The "" returned on
// failure is what the callers take as a sign to do nothing.
std::string ArgString(const Json& arg, const std::string& what) {
  if (arg.is_string()) return arg.get<std::string>();
  Log::Error("点击动作的参数应为文本: " + what);
  return {};
}

// "Owner.Operation" taking an on/off argument (true when absent).
template <class T>
void AddSwitch(ComponentRegistry& registry, const std::string& name, void (T::*operation)(bool)) {
  // For "TipsManager.OpenOrCloseRestart", a button without an argument calls the method with true,
  // and one with false or 0 calls it with false. A closing button must therefore state its
  // argument.
  AddCall<T>(registry, name, [name, operation](T& owner, const Json& arg) { (owner.*operation)(ArgBool(arg, true, name)); });
}

// For methods without parameters. An argument given in the scene is ignored without a log entry.
template <class T>
void AddPlain(ComponentRegistry& registry, const std::string& name, void (T::*operation)()) {
  AddCall<T>(registry, name, [operation](T& owner, const Json&) { (owner.*operation)(); });
}

// A prop paid with coins: the button's "arg" is the price, else the prop
// manager's own price for it.
void AddPriced(ComponentRegistry& registry, const std::string& name, void (PropManager::*operation)(int),
               int PropManager::*price) {
  AddCall<PropManager>(registry, name, [name, operation, price](PropManager& props, const Json& arg) {
    // price is a pointer to a member, so the manager's value is read at the click and a price
    // changed after registration counts. The same value is handed to AsInt as its fallback.
    const int amount = arg.is_null() ? props.*price : AsInt(arg, name, props.*price);
    (props.*operation)(amount);
  });
}

void RegisterReaders(ComponentRegistry& registry) {
  registry.Add("LoadingManager", [](GameObject& object, const Json& data, SceneContext& context) {
    // The component is added first because the reference helpers below need the addresses of its
    // fields. The quoted keys are the field names in the scene data and have to match it.
    auto* loading = object.AddComponent<LoadingManager>();
    ObjectRef(context, data, "loadingPanel", &loading->loadingPanel);
    ComponentRef<ProgressBar>(context, data, "loadingSlider", &loading->loadingSlider);
  });
  // Takes no data: the component has no fields to bind.
  registry.Add("MainUIManager", [](GameObject& object, const Json&, SceneContext&) {
    object.AddComponent<MainUIManager>();
  });
  registry.Add("SettingManager", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* settings = object.AddComponent<SettingManager>();
    ComponentRef<Text>(context, data, "soundText", &settings->soundText);
    ComponentRef<Text>(context, data, "musicText", &settings->musicText);
    ComponentRef<Text>(context, data, "symbolsText", &settings->symbolsText);
    ObjectRef(context, data, "settingPanel", &settings->settingPanel);
  });
}

// The strings are independent of the C++ names. Renaming a method needs no change to them, while
// changing a string breaks the buttons that name it.
void RegisterActions(ComponentRegistry& registry) {
  // Registered as a switch, so a button without an argument calls Win(true).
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

  AddSwitch<GameManager>(registry, "GameManager.GameOver", &GameManager::GameOver);
  AddPlain<GameManager>(registry, "GameManager.RestartCurrentGame", &GameManager::RestartCurrentGame);
  AddPlain<GameManager>(registry, "GameManager.RestartGame", &GameManager::RestartGame);
  // Written out by hand because its argument is a text, which the switch, plain and priced helpers
  // don't handle.
  AddCall<GameManager>(registry, "GameManager.TestLoadTargetLevel", [](GameManager& game, const Json& arg) {
    const std::string level = ArgString(arg, "GameManager.TestLoadTargetLevel");
    // A wrong type was already logged by ArgString; an empty text in the scene is dropped
    // silently.
    if (!level.empty()) game.TestLoadTargetLevel(level);
  });

  // Each of the three props has three actions: by use and by video take no argument, by money
  // takes a price.
  AddPlain<PropManager>(registry, "PropManager.VisitorSpawnByUse", &PropManager::VisitorSpawnByUse);
  // A button with "arg" 50 passes 50; one without it passes visitorRefreshPrice.
  AddPriced(registry, "PropManager.VisitorSpawnByMoney", &PropManager::VisitorSpawnByMoney,
            &PropManager::visitorRefreshPrice);
  AddPlain<PropManager>(registry, "PropManager.VisitorSpawnByVideo", &PropManager::VisitorSpawnByVideo);
  AddPlain<PropManager>(registry, "PropManager.VehicleRefreshByUse", &PropManager::VehicleRefreshByUse);
  AddPriced(registry, "PropManager.VehicleRefreshByMoney", &PropManager::VehicleRefreshByMoney,
            &PropManager::vehicleRefreshPrice);
  AddPlain<PropManager>(registry, "PropManager.VehicleRefreshByVideo", &PropManager::VehicleRefreshByVideo);
  AddPlain<PropManager>(registry, "PropManager.VipParckingByUse", &PropManager::VipParckingByUse);
  AddPriced(registry, "PropManager.VipParckingByMoney", &PropManager::VipParckingByMoney,
            &PropManager::vipParckingPrice);
  AddPlain<PropManager>(registry, "PropManager.VipParckingByVideo", &PropManager::VipParckingByVideo);

  AddPlain<PlayerPrefsManager>(registry, "PlayerPrefsManager.UnLockProp", &PlayerPrefsManager::UnLockProp);

  AddSwitch<SettingManager>(registry, "SettingManager.OpenOrCloseSettingPanel",
                            &SettingManager::OpenOrCloseSettingPanel);
  AddPlain<SettingManager>(registry, "SettingManager.SoundMute", &SettingManager::SoundMute);
  AddPlain<SettingManager>(registry, "SettingManager.ColourSymbolsSwitch", &SettingManager::ColourSymbolsSwitch);
  AddPlain<SettingManager>(registry, "SettingManager.MusicMute", &SettingManager::MusicMute);
  AddPlain<SettingManager>(registry, "SettingManager.BackHome", &SettingManager::BackHome);
  AddPlain<SettingManager>(registry, "SettingManager.Init", &SettingManager::Init);

  AddPlain<MainUIManager>(registry, "MainUIManager.GameStart", &MainUIManager::GameStart);
  // Calls Load on the target's own component, not the static LoadScene, so there is no direct load
  // to fall back on when the target lacks a LoadingManager.
  AddCall<LoadingManager>(registry, "LoadingManager.Load", [](LoadingManager& loading, const Json& arg) {
    const std::string scene = ArgString(arg, "LoadingManager.Load");
    if (!scene.empty()) loading.Load(scene);
  });

  // The language is process-wide, yet the button's target still has to carry a LanguageSwitch for
  // the action to find.
  AddPlain<LanguageSwitch>(registry, "LanguageSwitch.Switch", &LanguageSwitch::Switch);

  AddPlain<FewTools>(registry, "FewTools.DisableClick", &FewTools::DisableClick);
  AddPlain<FewTools>(registry, "FewTools.PlayAudio", &FewTools::PlayAudio);
  AddPlain<FewTools>(registry, "FewTools.PlayOut", &FewTools::PlayOut);
}

}  // namespace

// Has to run before a scene that uses these names is read or clicked. The two halves don't depend
// on each other, so their order is free.
void RegisterPanelComponents(ComponentRegistry& registry) {
  RegisterReaders(registry);
  RegisterActions(registry);
}

}  // namespace curb
