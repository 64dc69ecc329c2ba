/*
 * Keeps an object's effective activation current and hands new components to the world. An object
 * is effectively active when its own flag and its parent's effective flag are both set, and a
 * change is pushed down the whole subtree. The world then gets the earlier value and runs
 * callbacks if the result differs.
 */
#include "platform/scene/GameObject.h"

#include "platform/scene/World.h"

namespace curb {

namespace Layers {
int NameToLayer(std::string_view name) {
  if (name == "Default") return Default;
  if (name == "TransparentFX") return 1;
  if (name == "Ignore Raycast") return IgnoreRaycast;
  if (name == "Water") return 4;
  if (name == "UI") return UI;
  return -1;
}
}  // namespace Layers

GameObject::GameObject(World& world, std::string objectName)
    : name(std::move(objectName)), world_(world), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::Attach(std::unique_ptr<Component> component) {
  // Owner and storage are set before the world is told, because that call may run Awake at once.
  component->gameObject_ = this;
  Component& attached = *component;
  components_.push_back(std::move(component));
  world_.ComponentAttached(attached);
}

void GameObject::SetActive(bool value) {
  if (activeSelf_ == value || destroyed_) return;
  const bool wasActive = activeInHierarchy_;
  activeSelf_ = value;
  RefreshActiveInHierarchy();
  world_.ActivationChanged(*this, wasActive);
}

void GameObject::ParentChanged() {
  const bool wasActive = activeInHierarchy_;
  RefreshActiveInHierarchy();
  world_.ActivationChanged(*this, wasActive);
}

void GameObject::RefreshActiveInHierarchy() {
  const Transform* parent = transform_.parent();
  // Written before the recursion, since each child reads its parent's flag.
  activeInHierarchy_ = activeSelf_ && (!parent || parent->gameObject().activeInHierarchy_);
  for (Transform* child : transform_.children()) child->gameObject().RefreshActiveInHierarchy();
}

}  // namespace curb
