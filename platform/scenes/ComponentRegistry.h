#pragma once
// Maps the component type names used in scene files to code that adds and
// configures the component. Each game folder registers its own kinds.

#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/GameObject.h"

namespace curb {

class World;
struct Template;

// What a component reader may look up while its object tree is being built.
class SceneContext {
 public:
  SceneContext(World& world, GameObject* templateRoot) : world_(world), templateRoot_(templateRoot) {}

  World& world() const { return world_; }
  // True while a template copy is built (paths start at the copy's root).
  bool inTemplate() const { return templateRoot_ != nullptr; }
  // Inside a template, paths start at the copy's root ("" is the root itself);
  // in a scene, the first name is a root object. Names are joined by '/'.
  GameObject* FindObject(std::string_view path) const;
  Transform* FindTransform(std::string_view path) const;
  template <class T>
  T* FindComponent(std::string_view path) const {
    GameObject* object = FindObject(path);
    return object ? object->GetComponent<T>() : nullptr;
  }
  const Template* FindTemplate(std::string_view name) const;
  // Runs after the whole tree exists, before Awake: references are wired here.
  void Defer(std::function<void()> step) { deferred_.push_back(std::move(step)); }
  void RunDeferred();

 private:
  World& world_;
  GameObject* templateRoot_;
  std::vector<std::function<void()>> deferred_;
};

using ComponentReader = std::function<void(GameObject&, const nlohmann::json&, SceneContext&)>;

// What a button or toggle in a scene file calls: the named operation on the
// target object, with the entry's "arg" (a toggle without one passes its new
// state). The action finds the component it needs on the target itself.
using SceneAction = std::function<void(GameObject& target, const nlohmann::json& arg)>;

class ComponentRegistry {
 public:
  void Add(std::string typeName, ComponentReader reader);
  const ComponentReader* Find(std::string_view typeName) const;

  // Names are "Owner.Operation", e.g. "SettingManager.SoundMute".
  void AddAction(std::string name, SceneAction action);
  const SceneAction* FindAction(std::string_view name) const;

 private:
  std::map<std::string, ComponentReader, std::less<>> readers_;
  std::map<std::string, SceneAction, std::less<>> actions_;
};

// Builds an object (and its children) described by `description` under `parent`.
GameObject* BuildObject(World& world, const ComponentRegistry& registry, const nlohmann::json& description,
                        Transform* parent, SceneContext& context);
// Fills an existing root from a description (used by templates read from files).
void BuildInto(GameObject& root, const ComponentRegistry& registry, const nlohmann::json& description,
               SceneContext& context);
// A template whose recipe is an object description.
Template MakeDataTemplate(const ComponentRegistry& registry, std::string name, const nlohmann::json& description);

}  // namespace curb
