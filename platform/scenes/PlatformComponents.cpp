/*
 * Registers the readers that turn component entries of a scene file into the engine's own physics,
 * navigation, rendering and UI components. A reader adds its component and copies plain values at
 * once, but references to other objects and widget actions are queued on the SceneContext, because
 * their targets may not be built yet. When the queue runs, each action resolves its target and is
 * attached to the widget's event; from then on a press, a toggle change or a clip event calls the
 * registered SceneAction through a shared BoundAction.
 */
#include "platform/scenes/PlatformComponents.h"

#include <memory>
#include <string>

#include "platform/animation/Animator.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/NavMeshSurface.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/render/Material.h"
#include "platform/render/Renderers.h"
#include "platform/scene/World.h"
#include "platform/scenes/ComponentRegistry.h"
#include "platform/ui/UiClip.h"
#include "platform/ui/Widgets.h"

namespace curb {

namespace {

// Wires a reference to another object's component once the tree exists.
template <class T, class Assign>
void DeferReference(SceneContext& context, const Json& data, const char* key, Assign assign) {
  // A missing or empty path means the reference is optional and unset, so nothing is queued or
  // logged. A path that is given but leads nowhere is an error.
  const std::string path = ReadString(data, key, "");
  if (path.empty()) return;
  // The step holds the context by reference, so it has to run while that context exists. The key
  // is kept as a bare pointer for the log message, which is why callers pass string literals.
  context.Defer([&context, path, assign, key] {
    T* found = context.FindComponent<T>(path);
    // Null covers both cases: no object at that path, or an object without a T. The component then
    // stays without this reference.
    if (!found) {
      Log::Error(std::string("场景引用无效: ") + key + " = " + path);
      return;
    }
    assign(found);
  });
}

// Makes a new Material on each call, so two renderers with equal entries don't share one, and
// changing one leaves the other as it was.
std::shared_ptr<Material> ReadMaterial(const Json& data) {
  auto material = std::make_shared<Material>();
  material->name = ReadString(data, "name", "");
  material->color = ReadColor(data, "color", Color{});
  material->texture = ReadString(data, "texture", "");
  material->shader = ReadString(data, "shader", "");
  // Free-form shader values: {"floats": {"gloss": 0.4}} becomes SetFloat("gloss", 0.4). Anything
  // but an object under this key is ignored.
  if (auto floats = data.find("floats"); floats != data.end() && floats->is_object())
    for (const auto& [name, value] : floats->items()) material->SetFloat(name, AsFloat(value, name, 0));
  return material;
}

void RegisterPhysics(ComponentRegistry& registry) {
  // With no fields given, the collider is a solid unit box around the object's origin.
  registry.Add("BoxCollider", [](GameObject& object, const Json& data, SceneContext&) {
    auto* box = object.AddComponent<BoxCollider>();
    box->SetCenter(ReadVector3(data, "center", Vector3(0)));
    box->SetSize(ReadVector3(data, "size", Vector3(1)));
    box->isTrigger = ReadBool(data, "isTrigger", false);
  });
  registry.Add("SphereCollider", [](GameObject& object, const Json& data, SceneContext&) {
    auto* sphere = object.AddComponent<SphereCollider>();
    sphere->SetCenter(ReadVector3(data, "center", Vector3(0)));
    sphere->SetRadius(ReadFloat(data, "radius", 0.5f));
    sphere->isTrigger = ReadBool(data, "isTrigger", false);
  });
}

void RegisterNavigation(ComponentRegistry& registry) {
  registry.Add("NavAgent", [](GameObject& object, const Json& data, SceneContext&) {
    auto* agent = object.AddComponent<NavAgent>();
    // Falling back on the component's current value keeps the defaults in NavAgent itself, so a
    // file lists just what differs. Other readers here do the same wherever the fallback is a
    // member.
    agent->surface = ReadString(data, "surface", agent->surface);
    agent->speed = ReadFloat(data, "speed", agent->speed);
    agent->angularSpeed = ReadFloat(data, "angularSpeed", agent->angularSpeed);
    agent->acceleration = ReadFloat(data, "acceleration", agent->acceleration);
    agent->radius = ReadFloat(data, "radius", agent->radius);
    agent->height = ReadFloat(data, "height", agent->height);
    agent->stoppingDistance = ReadFloat(data, "stoppingDistance", agent->stoppingDistance);
    agent->updateRotation = ReadBool(data, "updateRotation", agent->updateRotation);
    agent->autoBraking = ReadBool(data, "autoBraking", agent->autoBraking);
    agent->SetObstacleAvoidance(ReadBool(data, "obstacleAvoidance", agent->obstacleAvoidance()));
    agent->SetEnabled(ReadBool(data, "enabled", true));
  });
  registry.Add("NavMeshSurface", [](GameObject& object, const Json& data, SceneContext&) {
    auto* surface = object.AddComponent<NavMeshSurface>();
    surface->surface = ReadString(data, "surface", surface->surface);
    // A reference, not a copy: the reads below write straight into the component's settings.
    NavBuildSettings& settings = surface->settings;
    settings.cellSize = ReadFloat(data, "cellSize", settings.cellSize);
    settings.cellHeight = ReadFloat(data, "cellHeight", settings.cellHeight);
    settings.agentRadius = ReadFloat(data, "agentRadius", settings.agentRadius);
    settings.agentHeight = ReadFloat(data, "agentHeight", settings.agentHeight);
    if (auto quads = data.find("quads"); quads != data.end() && quads->is_array()) {
      for (const Json& entry : *quads) {
        // Starts from a fresh NavQuad for each entry, so fields left out take the defaults rather
        // than values of the entry before.
        NavQuad quad;
        quad.center = ReadVector3(entry, "center", quad.center);
        quad.size = ReadVector2(entry, "size", quad.size);
        quad.yawDegrees = ReadFloat(entry, "yaw", 0);
        surface->quads.push_back(quad);
      }
    }
  });
}

void RegisterRender(ComponentRegistry& registry) {
  registry.Add("Camera", [](GameObject& object, const Json& data, SceneContext&) {
    auto* camera = object.AddComponent<Camera>();
    camera->fieldOfView = ReadFloat(data, "fieldOfView", camera->fieldOfView);
    camera->nearClip = ReadFloat(data, "nearClip", camera->nearClip);
    camera->farClip = ReadFloat(data, "farClip", camera->farClip);
  });
  registry.Add("MeshRenderer", [](GameObject& object, const Json& data, SceneContext&) {
    auto* renderer = object.AddComponent<MeshRenderer>();
    renderer->mesh = ReadString(data, "mesh", "");
    // Materials keep their order in the file.
    if (auto materials = data.find("materials"); materials != data.end() && materials->is_array())
      for (const Json& material : *materials) renderer->materials.push_back(ReadMaterial(material));
  });
  registry.Add("SpriteRenderer", [](GameObject& object, const Json& data, SceneContext&) {
    auto* sprite = object.AddComponent<SpriteRenderer>();
    sprite->sprite = ReadString(data, "sprite", "");
    sprite->color = ReadColor(data, "color", Color{});
    sprite->sortingOrder = ReadInt(data, "sortingOrder", 0);
  });
  registry.Add("TextLabel", [](GameObject& object, const Json& data, SceneContext&) {
    auto* label = object.AddComponent<TextLabel>();
    label->text = ReadString(data, "text", "");
    label->color = ReadColor(data, "color", Color{});
    label->fontSize = ReadInt(data, "fontSize", label->fontSize);
  });
  registry.Add("Animator", [](GameObject& object, const Json& data, SceneContext&) {
    // The entry state is a constructor argument, so it is read before the component exists; the
    // other fields follow.
    auto* animator = object.AddComponent<Animator>(ReadString(data, "entryState", "Idle"));
    animator->speed = ReadFloat(data, "speed", 1);
    // Maps state names to lengths in seconds: {"Run": 0.8} sets the clip length of "Run" to 0.8.
    if (auto clips = data.find("clips"); clips != data.end() && clips->is_object())
      for (const auto& [state, seconds] : clips->items()) animator->SetClipLength(state, AsFloat(seconds, state, 1));
  });
}

// One "onClick" / "onValueChanged" entry of a widget, bound once the tree
// exists. The target is held weakly: a scene target that has gone is looked
// up again by its path at the press, since the display survives scene loads
// while the managers it calls are rebuilt with each scene.
struct BoundAction {
  std::string call;
  std::string path;  // empty: the widget's own object
  // JSON null unless the entry has an "arg"; hasArg tells a missing one from an explicit null.
  Json arg;
  bool hasArg = false;
  float time = 0;  // a clip event's time
  // A copy of the registered action, so replacing that name in the registry later doesn't change
  // widgets already bound.
  SceneAction action;
  std::weak_ptr<GameObject> target;
  // Set for targets named by a scene path. If false, a target that has gone stays gone.
  bool lookUpAgain = false;
  World* world = nullptr;

  GameObject* Target() {
    // Both checks are needed: a destroyed object stays in memory until the end of the frame, so
    // the weak pointer can still lock it.
    if (auto live = target.lock(); live && !live->destroyed()) return live.get();
    if (!lookUpAgain || !world) return nullptr;
    // The null template root makes the path start at a scene root, as it did when the action was
    // bound. A hit is stored in target, so later presses skip the search until that object goes
    // too.
    GameObject* found = SceneContext(*world, nullptr).FindObject(path);
    if (found) target = found->weak();
    return found;
  }
  // The argument is passed in rather than taken from arg, because a toggle may send its new state
  // instead. A target that can't be found is logged and the press does nothing.
  void Invoke(const Json& given) {
    GameObject* object = Target();
    if (!object) {
      Log::Error("点击动作的目标已不存在: " + call + " -> " + path);
      return;
    }
    action(*object, given);
  }
};

// Reads the entries under `key` ({"target": path, "call": name, "arg": any});
// `attach` gets each one that names a known action and a target that exists.
template <class Attach>
void ReadActions(const ComponentRegistry& registry, SceneContext& context, GameObject& widget, const Json& data,
                 const char* key, Attach attach) {
  auto entries = data.find(key);
  if (entries == data.end()) return;
  if (!entries->is_array()) {
    Log::Error(std::string(key) + " 必须是数组: " + widget.name);
    return;
  }
  // Held weakly because the widget may be destroyed between reading the file and running the
  // deferred steps.
  const std::weak_ptr<GameObject> self = widget.weak();
  for (const Json& entry : *entries) {
    if (!entry.is_object()) {
      Log::Error(std::string(key) + " 的条目必须是对象: " + widget.name);
      continue;
    }
    // Shared between the deferred step and the listener made by attach, so a target found again at
    // one press is remembered for the next.
    auto bound = std::make_shared<BoundAction>();
    bound->call = ReadString(entry, "call", "");
    bound->path = ReadString(entry, "target", "");
    bound->time = ReadFloat(entry, "time", 0);
    if (auto arg = entry.find("arg"); arg != entry.end()) {
      bound->arg = *arg;
      bound->hasArg = true;
    }
    // The name is checked while reading, so an action has to be registered before any scene or
    // template that uses it is built. A bad entry is skipped and the others still bind.
    const SceneAction* action = registry.FindAction(bound->call);
    if (!action) {
      Log::Error("未知的点击动作: \"" + bound->call + "\" (" + widget.name + ")");
      continue;
    }
    bound->action = *action;
    context.Defer([&context, bound, self, attach] {
      auto owner = self.lock();
      // Also protects attach, whose callers capture a plain pointer to the widget's component.
      if (!owner || owner->destroyed()) return;
      GameObject* target = bound->path.empty() ? owner.get() : context.FindObject(bound->path);
      if (!target) {
        Log::Error("点击动作的目标不存在: " + bound->path + " (" + bound->call + ", " + owner->name + ")");
        return;
      }
      bound->target = target->weak();
      // A scene path such as "Managers/Sound" can be searched again later. An empty path means the
      // widget itself, which has no path to search by, and a template path is relative to the
      // copy's root, so as a scene path it could miss or hit an unrelated object.
      bound->lookUpAgain = !bound->path.empty() && !context.inTemplate();
      bound->world = &context.world();
      attach(bound);
    });
  }
}

// Shared by Image and Text, the two readers whose components are Graphics.
void ReadGraphic(Graphic& graphic, const Json& data) {
  graphic.SetColor(ReadColor(data, "color", graphic.color()));
  graphic.raycastTarget = ReadBool(data, "raycastTarget", graphic.raycastTarget);
}

void RegisterUi(ComponentRegistry& registry) {
  registry.Add("Canvas", [](GameObject& object, const Json& data, SceneContext&) {
    auto* canvas = object.AddComponent<Canvas>();
    canvas->referenceResolution = ReadVector2(data, "referenceResolution", canvas->referenceResolution);
    canvas->scaleWithScreenSize = ReadBool(data, "scaleWithScreenSize", canvas->scaleWithScreenSize);
    canvas->matchWidthOrHeight = ReadFloat(data, "matchWidthOrHeight", canvas->matchWidthOrHeight);
    canvas->sortOrder = ReadInt(data, "sortOrder", 0);
  });
  registry.Add("RectTransform", [](GameObject& object, const Json& data, SceneContext&) {
    auto* rect = object.AddComponent<RectTransform>();
    rect->anchorMin = ReadVector2(data, "anchorMin", rect->anchorMin);
    rect->anchorMax = ReadVector2(data, "anchorMax", rect->anchorMax);
    rect->pivot = ReadVector2(data, "pivot", rect->pivot);
    rect->SetAnchoredPosition(ReadVector2(data, "anchoredPosition", rect->anchoredPosition()));
    rect->SetSizeDelta(ReadVector2(data, "sizeDelta", rect->sizeDelta()));
  });
  registry.Add("Image", [](GameObject& object, const Json& data, SceneContext&) {
    auto* image = object.AddComponent<Image>();
    ReadGraphic(*image, data);
    image->sprite = ReadString(data, "sprite", "");
    image->fillAmount = ReadFloat(data, "fillAmount", 1);
    image->preserveAspect = ReadBool(data, "preserveAspect", false);
  });
  registry.Add("Text", [](GameObject& object, const Json& data, SceneContext&) {
    auto* text = object.AddComponent<Text>();
    ReadGraphic(*text, data);
    text->SetText(ReadString(data, "text", ""));
    text->fontSize = ReadInt(data, "fontSize", text->fontSize);
    text->minFontSize = ReadInt(data, "minFontSize", text->minFontSize);
    text->alignment = ReadEnum(data, "alignment", text->alignment);
  });
  // The readers below run long after this function returns and look actions up at that time, so
  // actions may be added after this call. The plain pointer means the registry must stay at the
  // same address for as long as its readers are used.
  const ComponentRegistry* actions = &registry;
  registry.Add("Button", [actions](GameObject& object, const Json& data, SceneContext& context) {
    auto* button = object.AddComponent<Button>();
    button->interactable = ReadBool(data, "interactable", true);
    // Each valid entry adds its own listener, so one button can call several actions, attached in
    // file order.
    ReadActions(*actions, context, object, data, "onClick", [button](std::shared_ptr<BoundAction> bound) {
      button->onClick.AddListener([bound] { bound->Invoke(bound->arg); });
    });
  });
  registry.Add("PointerEvents", [actions](GameObject& object, const Json& data, SceneContext& context) {
    auto* events = object.AddComponent<PointerEvents>();
    ReadActions(*actions, context, object, data, "onPointerDown", [events](std::shared_ptr<BoundAction> bound) {
      events->onPointerDown.AddListener([bound] { bound->Invoke(bound->arg); });
    });
  });
  registry.Add("ToggleGroup", [](GameObject& object, const Json& data, SceneContext&) {
    object.AddComponent<ToggleGroup>()->allowSwitchOff = ReadBool(data, "allowSwitchOff", false);
  });
  registry.Add("Toggle", [actions](GameObject& object, const Json& data, SceneContext& context) {
    auto* toggle = object.AddComponent<Toggle>();
    toggle->interactable = ReadBool(data, "interactable", true);
    // Set while reading, when no action from the file is attached yet, so the starting state
    // doesn't trigger them.
    toggle->SetIsOn(ReadBool(data, "isOn", false), false);
    // Queued before the actions, and steps run in order: the toggle joins its group first, so a
    // change made by joining doesn't reach this toggle's own actions.
    DeferReference<ToggleGroup>(context, data, "group", [toggle](ToggleGroup* group) { toggle->SetGroup(group); });
    ReadActions(*actions, context, object, data, "onValueChanged", [toggle](std::shared_ptr<BoundAction> bound) {
      // With "arg": 3 the action gets 3 whether the toggle goes on or off; without one it gets
      // true or false.
      toggle->onValueChanged.AddListener([bound](bool on) { bound->Invoke(bound->hasArg ? bound->arg : Json(on)); });
    });
  });
  registry.Add("UiClip", [actions](GameObject& object, const Json& data, SceneContext& context) {
    auto* clip = object.AddComponent<UiClip>();
    clip->slideFrom = ReadVector2(data, "slideFrom", clip->slideFrom);
    clip->slideSeconds = ReadFloat(data, "slideSeconds", clip->slideSeconds);
    clip->hideAfter = ReadFloat(data, "hideAfter", clip->hideAfter);
    ReadActions(*actions, context, object, data, "events", [clip](std::shared_ptr<BoundAction> bound) {
      // Here the entry's "time" counts: it says when in the clip the action is called. An entry
      // without a time is added at 0.
      clip->AddEvent(bound->time, [bound] { bound->Invoke(bound->arg); });
    });
  });
  registry.Add("ScrollRect", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* scroll = object.AddComponent<ScrollRect>();
    scroll->horizontal = ReadBool(data, "horizontal", scroll->horizontal);
    scroll->vertical = ReadBool(data, "vertical", scroll->vertical);
    // Content and viewport are often children of this object, and children are built after its
    // components, so both must wait for the deferred steps.
    DeferReference<RectTransform>(context, data, "content", [scroll](RectTransform* r) { scroll->SetContent(r); });
    DeferReference<RectTransform>(context, data, "viewport", [scroll](RectTransform* r) { scroll->SetViewport(r); });
  });
  registry.Add("ProgressBar", [](GameObject& object, const Json& data, SceneContext& context) {
    auto* bar = object.AddComponent<ProgressBar>();
    bar->minValue = ReadFloat(data, "minValue", 0);
    bar->maxValue = ReadFloat(data, "maxValue", 1);
    // Set after the limits, so SetValue works with the range from the file: with a maxValue of 10,
    // a value of 4 is applied against 10 and not against the default. The fill image is linked
    // later, in a deferred step.
    bar->SetValue(ReadFloat(data, "value", 0), false);
    DeferReference<Image>(context, data, "fill", [bar](Image* image) { bar->SetFillImage(image); });
  });
  registry.Add("CanvasGroup", [](GameObject& object, const Json& data, SceneContext&) {
    auto* group = object.AddComponent<CanvasGroup>();
    // With no fields given, the group changes nothing: full alpha, usable and hit by the pointer.
    group->SetAlpha(ReadFloat(data, "alpha", 1));
    group->interactable = ReadBool(data, "interactable", true);
    group->blocksRaycasts = ReadBool(data, "blocksRaycasts", true);
  });
}

}  // namespace

// The type names in the four groups are all different, so their order doesn't matter. Adding one
// of these names to the registry afterwards replaces the reader given here.
void RegisterPlatformComponents(ComponentRegistry& registry) {
  RegisterPhysics(registry);
  RegisterNavigation(registry);
  RegisterRender(registry);
  RegisterUi(registry);
}

}  // namespace curb
