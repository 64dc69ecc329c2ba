/*
 * Teaches the component registry to build the level play components and their managers from scene
 * data. Each reader is a lambda that adds its component to the given object and then fills the
 * fields from JSON, either as plain values with a fallback or as links resolved through the scene
 * context. Integers that stand for kinds and colours are checked before use, and a bad one is
 * logged while the component keeps its initial value. RegisterPlayComponents is the entry point
 * and runs the two groups in turn.
 */
#include "core/play/PlayComponents.h"

#include <string>
#include <vector>

#include "core/play/BusStopStotManager.h"
#include "core/play/GameManager.h"
#include "core/play/SpotParking.h"
#include "core/play/VisitorController.h"
#include "economy/GameOverManager.h"
#include "economy/TipsManager.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/render/Renderers.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneReferences.h"
#include "platform/ui/Widgets.h"
#include "presentation/GameUIManager.h"
#include "vehicles/CarController.h"

namespace curb {

namespace {

// The button's links sit in a nested object under `key`. If that entry is missing or is not an
// object, the function returns without a log line and the button keeps what it had.
void ReadPropButton(SceneContext& context, const Json& data, const char* key, PropButton* button) {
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

// Follows the same rule as ReadPropButton with the panel's own keys: no nested object means no
// change.
void ReadRevivePanel(SceneContext& context, const Json& data, const char* key, RevivePanel* panel) {
  auto found = data.find(key);
  if (found == data.end() || !found->is_object()) return;
  const Json& fields = *found;
  ObjectRef(context, fields, "closeButton", &panel->closeButton);
  ObjectRef(context, fields, "videoReviveButton", &panel->videoReviveButton);
  ObjectRef(context, fields, "useRevivePropButton", &panel->useRevivePropButton);
  ComponentRef<Text>(context, fields, "reviveNumText", &panel->reviveNumText);
}

// Colours and kinds are stored as integers; an unknown value keeps the default.
VisitorType ReadColour(const Json& data, VisitorType fallback) {
  const auto value = ReadEnum(data, "visitorType", fallback);
  // The enum read can yield a value that is no colour, so a second check is needed before a
  // vehicle or passenger takes it.
  if (IsColour(value)) return value;
  Log::Error("场景颜色无效: visitorType");
  return fallback;
}

void RegisterPlay(ComponentRegistry& registry) {
  registry.Add("GameManager", [](GameObject& object, const Json& data, SceneContext&) {
    auto* game = object.AddComponent<GameManager>();
    // The queue length falls back to kDefaultMaxQueue, 25, the same number the field starts with.
    game->currentMaxVisitors = ReadInt(data, "currentMaxVisitors", GameManager::kDefaultMaxQueue);
  });

  registry.Add("BusStopStotManager", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* slots = object.AddComponent<BusStopStotManager>();
    ComponentListRef<SpotParking>(context, data, "spotParkings", &slots->spotParkings);
  });

  // The slot is looked up on the target when the action runs, so a target without a SpotParking
  // costs a log line and not a null access.
  registry.AddAction("SpotParking.ShakeAndScaleEffect", [](GameObject& target, const Json&) {
    if (auto* slot = target.GetComponent<SpotParking>())
      slot->ShakeAndScaleEffect();
    else
      Log::Error("点击动作的目标上没有车位: " + target.name);
  });
  registry.Add("SpotParking", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* slot = object.AddComponent<SpotParking>();
    const int kind = ReadInt(data, "spotParkingType", static_cast<int>(SpotParkingType::Free));
    // The range is checked before the cast so that no invalid enum value gets in. The bound takes
    // Video as the last kind; a kind added after it would be refused until the bound moves too.
    if (kind >= 0 && kind <= static_cast<int>(SpotParkingType::Video))
      slot->spotParkingType = static_cast<SpotParkingType>(kind);
    else
      Log::Error("车位类型无效: " + std::to_string(kind));
    // Must follow the type, which supplies the fallback: with no isUnlocked entry a Free slot
    // starts unlocked and a Video slot locked. An entry in the data overrides this for either
    // kind.
    slot->isUnlocked = ReadBool(data, "isUnlocked", slot->spotParkingType == SpotParkingType::Free);
    ObjectRef(context, data, "spotLockSprite", &slot->spotLockSprite);
    ComponentRef<SpriteRenderer>(context, data, "spotVideoSprite", &slot->spotVideoSprite);
    ObjectRef(context, data, "spotSprite", &slot->spotSprite);
    TemplateRef(context, data, "unlockFx", &slot->unlockFx);
  });

  registry.Add("CarController", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* car = object.AddComponent<CarController>();
    // The fallback is the component's own initial colour, so that default is kept in the class and
    // not repeated here. moveSpeed below works the same way.
    car->visitorType = ReadColour(data, car->visitorType);
    const int kind = ReadInt(data, "carType", static_cast<int>(car->carType));
    // Here Car is the upper bound. A stored -1, for example, is logged and carType stays as
    // constructed.
    if (kind >= 0 && kind <= static_cast<int>(CarType::Car))
      car->carType = static_cast<CarType>(kind);
    else
      Log::Error("车辆类型无效: " + std::to_string(kind));
    car->moveSpeed = ReadFloat(data, "moveSpeed", car->moveSpeed);
    TransformListRef(context, data, "seats", &car->seats);
    TransformRef(context, data, "headstock", &car->headstock);
    ObjectRef(context, data, "arrow", &car->arrow);
    ObjectRef(context, data, "helicopterTag", &car->helicopterTag);
    // Keys are matched as strings, so their spelling, odd capitals included, has to agree with the
    // scene data; renaming the C++ field alone does not change the key.
    ObjectRef(context, data, "unKnowCarTag", &car->unKnowCarTag);
    ObjectRef(context, data, "hand", &car->hand);
    ObjectRef(context, data, "smoke", &car->smoke);
    ObjectRef(context, data, "seat", &car->seat);
    ComponentRef<MeshRenderer>(context, data, "carRender", &car->carRender);
    TemplateRef(context, data, "hitFx", &car->hitFx);
    TemplateRef(context, data, "destroySmoke", &car->destroySmoke);
  });

  registry.Add("VisitorController", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* visitor = object.AddComponent<VisitorController>();
    visitor->visitorType = ReadColour(data, visitor->visitorType);
    ComponentRef<MeshRenderer>(context, data, "visitorRender", &visitor->visitorRender);
  });
}

void RegisterManagers(ComponentRegistry& registry) {
  // Reads links only, no plain values: panels and buttons as whole objects, the countdown and the
  // reward amount as Text components whose content can be written.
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

  registry.Add("GameUIManager", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* hud = object.AddComponent<GameUIManager>();
    // This label is a TextLabel while the captions after it are Text. The template argument names
    // the component to find on the linked object, so it has to change together with the field's
    // type.
    ComponentRef<TextLabel>(context, data, "surplusVisitorText", &hud->surplusVisitorText);
    ComponentRef<Text>(context, data, "gameMoneyText", &hud->gameMoneyText);
    ComponentRef<Text>(context, data, "gameCurrentLevelText", &hud->gameCurrentLevelText);
    ComponentRef<Text>(context, data, "gameOverCurrentLevelText", &hud->gameOverCurrentLevelText);
    // These three keys name nested objects that hold a button's links, not links themselves, hence
    // the helper.
    ReadPropButton(context, data, "visitorRefreshPanel", &hud->visitorRefreshPanel);
    ReadPropButton(context, data, "vehicleRefreshPanel", &hud->vehicleRefreshPanel);
    ReadPropButton(context, data, "vipParckingPanel", &hud->vipParckingPanel);
    ObjectRef(context, data, "visitorComingPanel_Normal", &hud->visitorComingPanel_Normal);
    ObjectRef(context, data, "visitorComingPanel_Hard", &hud->visitorComingPanel_Hard);
    // Nested as well, with both panels sharing the RevivePanel layout. The equally named key of
    // TipsManager is different: there it is a direct link to one object.
    ReadRevivePanel(context, data, "spotParkingRevivePanel", &hud->spotParkingRevivePanel);
    ReadRevivePanel(context, data, "visitorRefreshRevivePanel", &hud->visitorRefreshRevivePanel);
  });

  registry.Add("GameOverManager", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* end = object.AddComponent<GameOverManager>();
    ObjectRef(context, data, "winPanel", &end->winPanel);
    ObjectRef(context, data, "losePanel", &end->losePanel);
  });

}

}  // namespace

// Has to run before a scene that uses these names is read, because the registry finds a reader by
// its name.
void RegisterPlayComponents(ComponentRegistry& registry) {
  RegisterPlay(registry);
  RegisterManagers(registry);
}

}  // namespace curb
