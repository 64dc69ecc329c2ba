/*
 * Lets scene data build the level-play components and lets clicks reach them. Each component name
 * is registered with a function that adds the component to an object and fills its fields from the
 * JSON entry; references go to the scene context together with the address of the field to fill.
 * Actions are registered by name in the same registry. These names are the link to the scene data,
 * so renaming one here breaks the scenes that use it.
 */
#include "run/RunReaders.h"

#include <string>
#include <vector>

#include "core/CoreReaders.h"
#include "run/ArrowLooks.h"
#include "run/BusStopStotManager.h"
#include "run/CameraFraming.h"
#include "run/GameManager.h"
#include "run/GuideLooks.h"
#include "run/GuideManager.h"
#include "run/QueueLooks.h"
#include "run/SpotParking.h"
#include "run/VisitorController.h"
#include "run/WinCelebration.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/render/Renderers.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/scenes/SceneReferences.h"
#include "platform/ui/Widgets.h"
#include "presentation/SceneActions.h"

namespace curb {

namespace {

// Covers the components that carry the rules of play, and the named actions that call into them.
void RegisterPlay(ComponentRegistry& registry) {
  registry.Add("GameManager", [](GameObject& object, const Json& data, SceneContext&) {
    auto* game = object.AddComponent<GameManager>();
    game->currentMaxVisitors = ReadInt(data, "currentMaxVisitors", GameManager::kDefaultMaxQueue);
  });

  registry.Add("BusStopStotManager", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* slots = object.AddComponent<BusStopStotManager>();
    ComponentListRef<SpotParking>(context, data, "spotParkings", &slots->spotParkings);
  });

  // A target without a slot is logged instead of passed over, so a wrongly wired click shows up in
  // the log.
  registry.AddAction("SpotParking.ShakeAndScaleEffect", [](GameObject& target, const Json&) {
    if (auto* slot = target.GetComponent<SpotParking>())
      slot->ShakeAndScaleEffect();
    else
      Log::Error("点击动作的目标上没有车位: " + target.name);
  });
  registry.Add("SpotParking", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* slot = object.AddComponent<SpotParking>();
    const int kind = ReadInt(data, "spotParkingType", static_cast<int>(SpotParkingType::Free));
    // The number is checked before the cast, since an enum cast accepts values that name no type.
    // A rejected number leaves the type the component was built with. Video is the upper bound, so
    // a type added after it is refused until this line changes.
    if (kind >= 0 && kind <= static_cast<int>(SpotParkingType::Video))
      slot->spotParkingType = static_cast<SpotParkingType>(kind);
    else
      Log::Error("车位类型无效: " + std::to_string(kind));
    // Must follow the type, which supplies the fallback: with no isUnlocked in the data, a Free
    // slot starts unlocked and a Video slot locked.
    slot->isUnlocked = ReadBool(data, "isUnlocked", slot->spotParkingType == SpotParkingType::Free);
    ObjectRef(context, data, "spotLockSprite", &slot->spotLockSprite);
    ComponentRef<SpriteRenderer>(context, data, "spotVideoSprite", &slot->spotVideoSprite);
    ObjectRef(context, data, "spotSprite", &slot->spotSprite);
    // A template, not an object of the scene: the slot takes a fresh effect from the pool when it
    // unlocks.
    TemplateRef(context, data, "unlockFx", &slot->unlockFx);
  });

  registry.Add("VisitorController", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* visitor = object.AddComponent<VisitorController>();
    visitor->visitorType = ReadColour(data, visitor->visitorType);
    ComponentRef<MeshRenderer>(context, data, "visitorRender", &visitor->visitorRender);
  });

  registry.Add("GuideManager", [](GameObject& object, const Json&, SceneContext&) {
    // Reads no data, because the vehicles arrive later through StartGuide.
    object.AddComponent<GuideManager>();
  });

  AddSwitch<GameManager>(registry, "GameManager.GameOver", &GameManager::GameOver);
  AddPlain<GameManager>(registry, "GameManager.RestartCurrentGame", &GameManager::RestartCurrentGame);
  AddPlain<GameManager>(registry, "GameManager.RestartGame", &GameManager::RestartGame);
  AddCall<GameManager>(registry, "GameManager.TestLoadTargetLevel", [](GameManager& game, const Json& arg) {
    const std::string level = ArgString(arg, "GameManager.TestLoadTargetLevel");
    // An empty level name does nothing, so the current level stays.
    if (!level.empty()) game.TestLoadTargetLevel(level);
  });
}

// Covers the components that change how play looks. The fallback for each number is the value the
// new component already holds, so the defaults stay in the classes and are not repeated here.
void RegisterLooks(ComponentRegistry& registry) {
  registry.Add("CameraFraming", [](GameObject& object, const Json& data, SceneContext&) {
    auto* framing = object.AddComponent<CameraFraming>();
    framing->hudTop = ReadFloat(data, "hudTop", framing->hudTop);
    framing->hudBottom = ReadFloat(data, "hudBottom", framing->hudBottom);
    framing->margin = ReadFloat(data, "margin", framing->margin);
    framing->moveSeconds = ReadFloat(data, "moveSeconds", framing->moveSeconds);
  });
  registry.Add("PassengerFigure", [](GameObject& object, const Json& data, SceneContext&) {
    auto* figure = object.AddComponent<PassengerFigure>();
    // The one tunable read from the scene; changePerSecond keeps its class default.
    figure->waitingScale = ReadFloat(data, "waitingScale", figure->waitingScale);
  });
  registry.Add("ArrowLooks", [](GameObject& object, const Json& data, SceneContext&) {
    auto* looks = object.AddComponent<ArrowLooks>();
    looks->minPixels = ReadFloat(data, "minPixels", looks->minPixels);
    looks->maxGrowth = ReadFloat(data, "maxGrowth", looks->maxGrowth);
    looks->tailLimit = ReadFloat(data, "tailLimit", looks->tailLimit);
  });

  registry.Add("QueueHeadMarker", [](GameObject& object, const Json& data, SceneContext&) {
    auto* marker = object.AddComponent<QueueHeadMarker>();
    // The bob is not read, so a value for it in the scene has no effect.
    marker->height = ReadFloat(data, "height", marker->height);
  });
  registry.Add("NextColours", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* strip = object.AddComponent<NextColours>();
    // The two lists must be in the same order, since NextColours pairs them by index. Four chips
    // with three counts show three groups.
    ComponentListRef<SpriteRenderer>(context, data, "chips", &strip->chips);
    ComponentListRef<TextLabel>(context, data, "counts", &strip->counts);
  });
  registry.Add("WinCelebration", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* celebration = object.AddComponent<WinCelebration>();
    ComponentRef(context, data, "title", &celebration->title);
    ComponentRef(context, data, "banner", &celebration->banner);
    ComponentRef(context, data, "confettiRoot", &celebration->confettiRoot);
  });
  registry.Add("GuideTip", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* tip = object.AddComponent<GuideTip>();
    ComponentRef(context, data, "text", &tip->text);
    // The hand has to be a child of the chip anchored at its centre, because the tip positions it
    // relative to the chip. The tip also works without a hand and then shows no slide.
    ComponentRef(context, data, "nudgeHand", &tip->nudgeHand);
  });
  // Needs no data: the component looks up the tip in Awake. It belongs on an object with a
  // CarController, without which its pointer handler does nothing.
  registry.Add("GuideNudge",
               [](GameObject& object, const Json&, SceneContext&) { object.AddComponent<GuideNudge>(); });
}

}  // namespace

// Has to run before a scene that names these components or actions is loaded.
void RegisterRunReaders(ComponentRegistry& registry) {
  RegisterPlay(registry);
  RegisterLooks(registry);
}

}  // namespace curb
