/*
 * Fills a ComponentRegistry with what scene data needs to build and drive the loading screen, main
 * menu, settings panel and in-level display. There are two halves. A reader runs for an object in
 * the scene data: it adds the component, then hands the address of each widget field to a
 * reference helper together with the data key to look up. An action ties a name used by clicks to
 * one method, and finds the component on the target when the click happens. The data keys and
 * action names are spelled out here as strings, so a rename has to be made in the scene data as
 * well.
 */
#include "presentation/PresentationReaders.h"

#include <string>

#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/render/Renderers.h"
#include "platform/scene/GameObject.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneReferences.h"
#include "platform/ui/Widgets.h"
#include "presentation/FewTools.h"
#include "presentation/GameUIManager.h"
#include "presentation/LanguageSwitch.h"
#include "presentation/LoadingManager.h"
#include "presentation/MainUIManager.h"
#include "presentation/SceneActions.h"
#include "presentation/SettingManager.h"

namespace curb {

namespace {

// Reads one nested object, so `key` names the group and the inner keys are the same for every
// prop. A scene that leaves the group out, or gives something other than an object, gets no
// message here; the pointers in `button` then stay null and users of the struct have to test them.
void ReadPropButton(SceneContext& context, const Json& data, const std::string& key, PropButton* button) {
  auto found = data.find(key);
  if (found == data.end() || !found->is_object()) return;
  const Json& fields = *found;
  ComponentRef<Button>(context, fields, "propButton", &button->propButton);
  ComponentRef<Text>(context, fields, "propNumText", &button->propNumText);
  ObjectRef(context, fields, "videoIcon", &button->videoIcon);
  ObjectRef(context, fields, "propLockPanel", &button->propLockPanel);
  ObjectRef(context, fields, "propUnLockPanel", &button->propUnLockPanel);
  ObjectRef(context, fields, "useButton", &button->useButton);
}

// Works as ReadPropButton does, for the four references of a revive panel. Two panels share this
// reader and differ only in the key passed in, so a field added to RevivePanel needs just one new
// line here.
void ReadRevivePanel(SceneContext& context, const Json& data, const char* key, RevivePanel* panel) {
  auto found = data.find(key);
  if (found == data.end() || !found->is_object()) return;
  const Json& fields = *found;
  ObjectRef(context, fields, "closeButton", &panel->closeButton);
  ObjectRef(context, fields, "videoReviveButton", &panel->videoReviveButton);
  ObjectRef(context, fields, "useRevivePropButton", &panel->useRevivePropButton);
  ComponentRef<Text>(context, fields, "reviveNumText", &panel->reviveNumText);
}

void RegisterReaders(ComponentRegistry& registry) {
  registry.Add("LoadingManager", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* loading = object.AddComponent<LoadingManager>();
    ObjectRef(context, data, "loadingPanel", &loading->loadingPanel);
    ComponentRef<ProgressBar>(context, data, "loadingSlider", &loading->loadingSlider);
  });
  // Takes nothing from the scene data, so the data and context parameters stay unnamed.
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

  registry.Add("GameUIManager", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* hud = object.AddComponent<GameUIManager>();
    // The template argument must fit the field's type: this one is a TextLabel, while the other
    // captions here are Text.
    ComponentRef<TextLabel>(context, data, "surplusVisitorText", &hud->surplusVisitorText);
    ComponentRef<Text>(context, data, "gameMoneyText", &hud->gameMoneyText);
    ComponentRef<Text>(context, data, "gameCurrentLevelText", &hud->gameCurrentLevelText);
    ComponentRef<Text>(context, data, "gameOverCurrentLevelText", &hud->gameOverCurrentLevelText);
    // The group's key is the prop's name plus "Panel": a prop named "Abc" would be read from
    // "AbcPanel". Going through kProps means a prop added to that table is read here without a new
    // line, provided PropPanel has a place for its kind.
    for (const PropInfo& prop : kProps)
      ReadPropButton(context, data, std::string(prop.name) + "Panel", &hud->PropPanel(prop.kind));
    ObjectRef(context, data, "visitorComingPanel_Normal", &hud->visitorComingPanel_Normal);
    ObjectRef(context, data, "visitorComingPanel_Hard", &hud->visitorComingPanel_Hard);
    ReadRevivePanel(context, data, "spotParkingRevivePanel", &hud->spotParkingRevivePanel);
    ReadRevivePanel(context, data, "visitorRefreshRevivePanel", &hud->visitorRefreshRevivePanel);
  });
}

void RegisterActions(ComponentRegistry& registry) {
  // Needs AddSwitch because the method takes a bool. An action without an argument passes true; a
  // closing button has to give false.
  AddSwitch<SettingManager>(registry, "SettingManager.OpenOrCloseSettingPanel",
                            &SettingManager::OpenOrCloseSettingPanel);
  // AddPlain drops any argument the scene gives, so these methods work from their own state alone.
  AddPlain<SettingManager>(registry, "SettingManager.SoundMute", &SettingManager::SoundMute);
  AddPlain<SettingManager>(registry, "SettingManager.ColourSymbolsSwitch", &SettingManager::ColourSymbolsSwitch);
  AddPlain<SettingManager>(registry, "SettingManager.MusicMute", &SettingManager::MusicMute);
  AddPlain<SettingManager>(registry, "SettingManager.BackHome", &SettingManager::BackHome);
  AddPlain<SettingManager>(registry, "SettingManager.Init", &SettingManager::Init);

  AddPlain<MainUIManager>(registry, "MainUIManager.GameStart", &MainUIManager::GameStart);
  // Uses AddCall directly because the method needs a string, which neither AddPlain nor AddSwitch
  // can pass on. The action's name goes to ArgString as the label of what is being read.
  AddCall<LoadingManager>(registry, "LoadingManager.Load", [](LoadingManager& loading, const Json& arg) {
    const std::string scene = ArgString(arg, "LoadingManager.Load");
    // An empty scene name ends the click here, before any loading starts.
    if (!scene.empty()) loading.Load(scene);
  });

  AddPlain<LanguageSwitch>(registry, "LanguageSwitch.Switch", &LanguageSwitch::Switch);

  AddPlain<FewTools>(registry, "FewTools.DisableClick", &FewTools::DisableClick);
  AddPlain<FewTools>(registry, "FewTools.PlayAudio", &FewTools::PlayAudio);
  AddPlain<FewTools>(registry, "FewTools.PlayOut", &FewTools::PlayOut);
}

}  // namespace

// Both halves go into the same registry. An action looks its component up on the clicked target,
// so a target without that component logs an error and the click does nothing else.
void RegisterPanelReaders(ComponentRegistry& registry) {
  RegisterReaders(registry);
  RegisterActions(registry);
}

}  // namespace curb
