#pragma once
// Position, rotation and scale of a scene object, local to its parent.

#include <string_view>
#include <vector>

#include "platform/math/Math.h"

namespace curb {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  GameObject& gameObject() const { return owner_; }

  Vector3 localPosition() const { return localPosition_; }
  Quaternion localRotation() const { return localRotation_; }
  Vector3 localScale() const { return localScale_; }
  Vector3 localEulerAngles() const { return EulerAngles(localRotation_); }
  void SetLocalPosition(const Vector3& value);
  void SetLocalRotation(const Quaternion& value);
  void SetLocalScale(const Vector3& value);
  void SetLocalEulerAngles(const Vector3& degrees) { SetLocalRotation(Euler(degrees)); }

  Vector3 position() const;
  Quaternion rotation() const;
  Vector3 eulerAngles() const { return EulerAngles(rotation()); }
  // World scale along the local axes (exact for unrotated or uniform scaling).
  Vector3 lossyScale() const;
  void SetPosition(const Vector3& value);
  void SetRotation(const Quaternion& value);
  void SetEulerAngles(const Vector3& degrees) { SetRotation(Euler(degrees)); }
  void SetPositionAndRotation(const Vector3& position, const Quaternion& rotation);

  Vector3 forward() const { return rotation() * Forward(); }
  Vector3 right() const { return rotation() * Right(); }
  Vector3 up() const { return rotation() * Up(); }
  void LookAt(const Vector3& worldPoint);
  void Translate(const Vector3& worldOffset) { SetPosition(position() + worldOffset); }

  Matrix4 localToWorldMatrix() const;
  Vector3 TransformPoint(const Vector3& local) const;
  Vector3 InverseTransformPoint(const Vector3& world) const;

  Transform* parent() const { return parent_; }
  // Reparents; with worldPositionStays the world pose is kept, else the local pose.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  const std::vector<Transform*>& children() const { return children_; }
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int index) const;
  // Direct child by name, or a path of names separated by '/'.
  Transform* Find(std::string_view path) const;
  int GetSiblingIndex() const;
  void SetAsLastSibling();
  bool IsChildOf(const Transform& ancestor) const;
  Transform& root();

  // Bumped on every change of any transform; lets caches (physics, render)
  // skip a frame in which nothing moved.
  static uint64_t changeCounter() { return changeCounter_; }
  // Differs from any value read before whenever this transform's world pose
  // has changed since (its own change or an ancestor's): equal values, the
  // same world pose.
  uint64_t worldVersion() const;

 private:
  friend class GameObject;
  friend class World;
  void Changed();
  // Drops the cached world pose of this transform and its descendants.
  void Invalidate();
  void UpdateWorld() const;
  void DetachFromParent();

  GameObject& owner_;
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_{0, 0, 0};
  Quaternion localRotation_ = Identity();
  Vector3 localScale_{1, 1, 1};
  // The world pose, computed on demand from the parent's. A valid cache
  // implies a valid parent cache, so invalidation stops at the first
  // transform already invalid.
  mutable Matrix4 worldMatrix_{1.0f};
  mutable Vector3 worldPosition_{0, 0, 0};
  mutable Quaternion worldRotation_ = Identity();
  mutable Vector3 worldScale_{1, 1, 1};
  mutable bool worldValid_ = false;
  // The inverse world matrix, made when first asked for after a change.
  mutable Matrix4 inverseMatrix_{1.0f};
  mutable bool inverseValid_ = false;
  uint64_t worldVersion_ = 0;
  static inline uint64_t changeCounter_ = 0;
};

}  // namespace curb
