/*
 * Stores a scene object's data and searches for components by dynamic type on the object, below it
 * or above it. AddComponent stores a new component and passes it to the world, which runs its
 * callbacks. Searches return non-owning pointers that are valid as long as the object exists.
 */
#pragma once
// A scene object: name, tag, layer, activation, a transform and components.
// Objects are owned by their World; Destroy removes them at the end of the frame.

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/Transform.h"

namespace curb {

class World;

namespace Layers {
constexpr int Default = 0;
// A layer number is a bit index: the mask below clears 1u << 2, which is 4, and leaves the other
// bits set.
constexpr int IgnoreRaycast = 2;
constexpr int UI = 5;
// Every layer but "Ignore Raycast", the mask ray casts use by default.
constexpr unsigned DefaultRaycastMask = ~(1u << IgnoreRaycast);
int NameToLayer(std::string_view name);  // -1 when unknown
}  // namespace Layers

// Must be owned by a shared_ptr, as World::CreateObject arranges; otherwise weak() gives an empty
// pointer and a Ref to the object reads as null.
class GameObject : public std::enable_shared_from_this<GameObject> {
 public:
  GameObject(World& world, std::string name);
  ~GameObject();
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;

  std::string name;
  std::string tag = "Untagged";
  int layer = Layers::Default;

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }
  World& world() const { return world_; }
  uint64_t id() const { return id_; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool value);
  bool destroyed() const { return destroyed_; }
  bool CompareTag(std::string_view value) const { return tag == value; }
  std::weak_ptr<GameObject> weak() { return weak_from_this(); }

  // Outside a construction, Awake has already run when this returns, so fields set through the
  // result come too late for it. Inside one, Awake waits for the outermost EndConstruction.
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto component = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = component.get();
    Attach(std::move(component));
    return raw;
  }

  // The cast also matches classes derived from T; with several matches the first one attached is
  // returned.
  template <class T>
  T* GetComponent() const {
    for (const auto& component : components_)
      if (auto* typed = dynamic_cast<T*>(component.get())) return typed;
    return nullptr;
  }

  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> found;
    for (const auto& component : components_)
      if (auto* typed = dynamic_cast<T*>(component.get())) found.push_back(typed);
    return found;
  }

  // Depth first, this object first; inactive objects only when asked.
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) {
    std::vector<T*> found;
    CollectInChildren<T>(*this, includeInactive, found);
    return found;
  }

  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) {
    // An inactive object has no active descendants, so the whole branch can be given up here.
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* own = GetComponent<T>()) return own;
    for (Transform* child : transform_.children())
      if (T* found = child->gameObject().GetComponentInChildren<T>(includeInactive)) return found;
    return nullptr;
  }

  // Starts with this object itself, then climbs to the root; activation is not considered.
  template <class T>
  T* GetComponentInParent() {
    for (Transform* t = &transform_; t; t = t->parent())
      if (T* found = t->gameObject().GetComponent<T>()) return found;
    return nullptr;
  }

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

 private:
  friend class World;
  friend class Transform;

  template <class T>
  static void CollectInChildren(GameObject& object, bool includeInactive, std::vector<T*>& found) {
    if (!includeInactive && !object.activeInHierarchy_) return;
    for (const auto& component : object.components_)
      if (auto* typed = dynamic_cast<T*>(component.get())) found.push_back(typed);
    for (Transform* child : object.transform_.children())
      CollectInChildren<T>(child->gameObject(), includeInactive, found);
  }

  void Attach(std::unique_ptr<Component> component);
  void ParentChanged();
  void RefreshActiveInHierarchy();

  World& world_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  // Set by World::Register; World::FindById depends on ids rising in creation order.
  uint64_t id_ = 0;
  bool activeSelf_ = true;
  // Cached result of this object's flag and its parent's, rewritten by RefreshActiveInHierarchy.
  bool activeInHierarchy_ = true;
  // Set while the object still exists in memory; RemoveDestroyed frees it later.
  bool destroyed_ = false;
  // Has an effect on root objects, since the world looks it up on the root of a tree.
  bool survivesSceneLoad_ = false;
};

}  // namespace curb
