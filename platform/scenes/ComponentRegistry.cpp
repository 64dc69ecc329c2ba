/*
 * Turns JSON descriptions into live object trees. BuildObject creates one object, fills its
 * fields, runs the reader registered for each component type and then builds the children the same
 * way, all sharing one SceneContext. Readers that need other objects queue steps on that context,
 * and these must run once the tree is complete. The template recipe runs them itself; after
 * BuildObject or BuildInto it is up to the caller to call RunDeferred.
 */
#include "platform/scenes/ComponentRegistry.h"

#include <memory>

#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"

namespace curb {

GameObject* SceneContext::FindObject(std::string_view path) const {
  if (templateRoot_) {
    if (path.empty() || path == ".") return templateRoot_;
    Transform* found = templateRoot_->transform().Find(path);
    return found ? &found->gameObject() : nullptr;
  }
  // "UI/Panel/Title" gives the head "UI" and a search for "Panel/Title" below it; without a slash
  // the head is the whole path. Roots may share a name, so a failed search goes on to the next
  // match.
  const size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (GameObject* root : world_.RootObjects()) {
    if (root->name != head) continue;
    if (slash == std::string_view::npos) return root;
    if (Transform* found = root->transform().Find(path.substr(slash + 1))) return &found->gameObject();
  }
  return nullptr;
}

Transform* SceneContext::FindTransform(std::string_view path) const {
  GameObject* object = FindObject(path);
  return object ? &object->transform() : nullptr;
}

const Template* SceneContext::FindTemplate(std::string_view name) const { return world_.templates().Find(name); }

void SceneContext::RunDeferred() {
  // Steps may add steps; run until none are left.
  for (size_t i = 0; i < deferred_.size(); ++i) {
    // Moved out before the call: a step that defers another can make the vector reallocate, which
    // would destroy the function while it runs. The index loop copes with that growth too.
    auto step = std::move(deferred_[i]);
    step();
  }
  deferred_.clear();
}

void ComponentRegistry::Add(std::string typeName, ComponentReader reader) {
  // Adding a name again replaces its reader.
  readers_[std::move(typeName)] = std::move(reader);
}

const ComponentReader* ComponentRegistry::Find(std::string_view typeName) const {
  // The map's std::less<> lets a string_view be looked up without building a string. The returned
  // pointer stays valid while other names are added.
  auto found = readers_.find(typeName);
  return found == readers_.end() ? nullptr : &found->second;
}

void ComponentRegistry::AddAction(std::string name, SceneAction action) {
  actions_[std::move(name)] = std::move(action);
}

const SceneAction* ComponentRegistry::FindAction(std::string_view name) const {
  auto found = actions_.find(name);
  return found == actions_.end() ? nullptr : &found->second;
}

static void ReadObjectFields(GameObject& object, const Json& description, const ComponentRegistry& registry,
                             SceneContext& context) {
  object.tag = ReadString(description, "tag", object.tag);
  const std::string layerName = ReadString(description, "layer", "");
  if (!layerName.empty()) {
    const int layer = Layers::NameToLayer(layerName);
    if (layer < 0)
      Log::Warning("未知的层: " + layerName + " (" + object.name + ")");
    else
      object.layer = layer;
  }
  Transform& transform = object.transform();
  transform.SetLocalPosition(ReadVector3(description, "position", transform.localPosition()));
  // Rotation and scale are set just when given, so a root made beforehand otherwise keeps its own.
  if (description.contains("rotation"))
    transform.SetLocalEulerAngles(ReadVector3(description, "rotation", Vector3(0)));
  if (description.contains("scale")) {
    const Json& scale = description["scale"];
    // A single number scales evenly: 2 becomes (2, 2, 2).
    if (scale.is_number())
      transform.SetLocalScale(Vector3(AsFloat(scale, object.name + ".scale", 1)));
    else
      transform.SetLocalScale(ReadVector3(description, "scale", Vector3(1)));
  }

  if (auto components = description.find("components"); components != description.end()) {
    if (!components->is_array()) {
      Log::Error("components 必须是数组: " + object.name);
    } else {
      for (const Json& component : *components) {
        const std::string type = ReadString(component, "type", "");
        const ComponentReader* reader = registry.Find(type);
        // An unknown type costs that one component; the rest of the object is still built.
        if (!reader) {
          Log::Error("未知的组件类型: \"" + type + "\" (" + object.name + ")");
          continue;
        }
        (*reader)(object, component, context);
      }
    }
  }

  // Children come after the components, so a reader that needs a child must defer the lookup.
  if (auto children = description.find("children"); children != description.end() && children->is_array())
    for (const Json& child : *children) BuildObject(context.world(), registry, child, &transform, context);

  // Activation last, so a whole inactive subtree is built first.
  if (!ReadBool(description, "active", true)) object.SetActive(false);
}

GameObject* BuildObject(World& world, const ComponentRegistry& registry, const Json& description,
                        Transform* parent, SceneContext& context) {
  if (!description.is_object()) {
    Log::Error("场景物体描述必须是对象");
    return nullptr;
  }
  GameObject* object = world.CreateObject(ReadString(description, "name", "GameObject"), parent);
  ReadObjectFields(*object, description, registry, context);
  return object;
}

void BuildInto(GameObject& root, const ComponentRegistry& registry, const Json& description, SceneContext& context) {
  ReadObjectFields(root, description, registry, context);
}

Template MakeDataTemplate(const ComponentRegistry& registry, std::string name, const Json& description) {
  // Each run of the recipe reads this one copy, whatever the caller later does with its JSON. The
  // registry is held by plain pointer and must outlive the template.
  auto shared = std::make_shared<const Json>(description);
  const ComponentRegistry* registryPtr = &registry;
  Template recipe;
  recipe.name = std::move(name);
  recipe.build = [shared, registryPtr](GameObject& root) {
    SceneContext context(root.world(), &root);
    // Keep the copy's own name; its fields come from the description.
    BuildInto(root, *registryPtr, *shared, context);
    // Must run before the context leaves scope, since queued steps may hold a reference to it.
    context.RunDeferred();
  };
  return recipe;
}

}  // namespace curb
