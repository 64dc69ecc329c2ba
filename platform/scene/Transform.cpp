/*
 * Stores each pose locally and derives the world pose only when it is read, caching the result.
 * Local setters end in Changed, which bumps a counter shared by all transforms and drops the
 * caches of this transform and its descendants; the next read that needs them rebuilds through
 * UpdateWorld, ancestors first. World setters convert the value into the parent's space and hand
 * it to the local ones. parent_ and the parent's children_ must change together, since rebuilding
 * climbs the first and invalidation walks down the second.
 */
#include "platform/scene/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "platform/scene/GameObject.h"

namespace curb {

void Transform::SetLocalPosition(const Vector3& value) {
  localPosition_ = value;
  Changed();
}

void Transform::SetLocalRotation(const Quaternion& value) {
  localRotation_ = glm::normalize(value);
  Changed();
}

void Transform::SetLocalScale(const Vector3& value) {
  localScale_ = value;
  Changed();
}

void Transform::Changed() {
  ++changeCounter_;
  Invalidate();
}

void Transform::Invalidate() {
  // An invalid transform has no valid descendant, so the walk can end here. The version stays put
  // too: a change at counter 7 stores 7, and one at 8 with no read between leaves it at 7, which
  // no reader has seen yet.
  if (!worldValid_) return;
  worldValid_ = false;
  inverseValid_ = false;
  worldVersion_ = changeCounter_;
  for (Transform* child : children_) child->Invalidate();
}

void Transform::UpdateWorld() const {
  // Translation × rotation × scale, composed directly: the products with the
  // translation and the scale only copy and scale columns.
  Matrix4 local = glm::mat4_cast(localRotation_);
  local[0] *= localScale_.x;
  local[1] *= localScale_.y;
  local[2] *= localScale_.z;
  local[3] = Vector4(localPosition_, 1.0f);
  if (parent_) {
    // Validating the parent first keeps the rule that Invalidate's early return relies on.
    if (!parent_->worldValid_) parent_->UpdateWorld();
    worldMatrix_ = parent_->worldMatrix_ * local;
    // As a point through the parent's matrix, not the matrix's last column:
    // the same value position() gave before it was cached, to the last bit.
    worldPosition_ = Vector3(parent_->worldMatrix_ * Vector4(localPosition_, 1.0f));
    // Normalizing at each level keeps rounding errors from building up down a deep hierarchy.
    worldRotation_ = glm::normalize(parent_->worldRotation_ * localRotation_);
    worldScale_ = parent_->worldScale_ * localScale_;
  } else {
    worldMatrix_ = local;
    worldPosition_ = localPosition_;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  worldValid_ = true;
}

// Read through the cache, so the next change of the pose bumps the version again.
uint64_t Transform::worldVersion() const {
  if (!worldValid_) UpdateWorld();
  return worldVersion_;
}

Matrix4 Transform::localToWorldMatrix() const {
  if (!worldValid_) UpdateWorld();
  return worldMatrix_;
}

Vector3 Transform::position() const {
  // A root's local pose is its world pose, so this answers without filling the cache.
  if (!parent_) return localPosition_;
  if (!worldValid_) UpdateWorld();
  return worldPosition_;
}

Quaternion Transform::rotation() const {
  if (!parent_) return localRotation_;
  if (!worldValid_) UpdateWorld();
  return worldRotation_;
}

Vector3 Transform::lossyScale() const {
  if (!parent_) return localScale_;
  if (!worldValid_) UpdateWorld();
  return worldScale_;
}

void Transform::SetPosition(const Vector3& value) {
  if (!parent_) {
    SetLocalPosition(value);
    return;
  }
  SetLocalPosition(parent_->InverseTransformPoint(value));
}

void Transform::SetRotation(const Quaternion& value) {
  if (!parent_) {
    SetLocalRotation(value);
    return;
  }
  // World rotation is parent * local, so the parent's inverse goes on the left; quaternion
  // products don't commute.
  SetLocalRotation(glm::inverse(parent_->rotation()) * value);
}

void Transform::SetPositionAndRotation(const Vector3& position, const Quaternion& rotation) {
  SetRotation(rotation);
  SetPosition(position);
}

void Transform::LookAt(const Vector3& worldPoint) {
  SetRotation(LookRotation(worldPoint - position()));
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
  return Vector3(localToWorldMatrix() * Vector4(local, 1.0f));
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
  if (!worldValid_) UpdateWorld();
  // Inverted at most once per world pose, however many points are converted; Invalidate clears
  // both flags together.
  if (!inverseValid_) {
    inverseMatrix_ = glm::inverse(worldMatrix_);
    inverseValid_ = true;
  }
  return Vector3(inverseMatrix_ * Vector4(world, 1.0f));
}

void Transform::DetachFromParent() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  parent_ = nullptr;
  Changed();
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  // IsChildOf walks up from the new parent; a loop in the parent chain would make that walk and
  // root() endless.
  if (newParent == this || (newParent && newParent->IsChildOf(*this))) return;  // no cycles
  // Read before detaching, while the old parent still contributes to the world pose.
  const Vector3 worldPosition = position();
  const Quaternion worldRotation = rotation();
  const Vector3 worldScale = lossyScale();
  DetachFromParent();
  parent_ = newParent;
  if (parent_) parent_->children_.push_back(this);
  Changed();
  if (worldPositionStays) {
    const Vector3 parentScale = parent_ ? parent_->lossyScale() : Vector3(1);
    // Undoes the parent's scale per axis: world 6 under parent -2 gives 6 / 2 * -1 = -3. The floor
    // avoids dividing by zero; a parent axis of 0 gives local 0, as its sign is 0.
    localScale_ = worldScale / glm::max(glm::abs(parentScale), Vector3(1e-6f)) * glm::sign(parentScale);
    SetRotation(worldRotation);
    SetPosition(worldPosition);
  }
  Changed();
  // Called last, so the owner sees the new links and the final pose.
  owner_.ParentChanged();
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return children_[static_cast<size_t>(index)];
}

Transform* Transform::Find(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (Transform* child : children_) {
    if (child->owner_.name == head) {
      if (slash == std::string_view::npos) return child;
      // A failed branch doesn't end the search: for "A/B" with two children named A, the second is
      // tried when the first has no B.
      if (Transform* found = child->Find(path.substr(slash + 1))) return found;
    }
  }
  return nullptr;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  const auto& siblings = parent_->children_;
  return static_cast<int>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

// Sibling order doesn't enter the world pose, so no cache is dropped.
void Transform::SetAsLastSibling() {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  siblings.push_back(this);
}

// A transform counts as a child of itself.
bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &ancestor) return true;
  return false;
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return *t;
}

}  // namespace curb
