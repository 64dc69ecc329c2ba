#pragma once
// Box and sphere colliders. A collider follows its object's world position,
// rotation and scale; `center` is an offset in the object's local space.
// Set the fields before the collider is enabled (a template recipe does), or
// change them later through the setters so the physics service hears of it.

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace curb {

class Physics;

enum class ColliderKind { Box, Sphere };

class Collider : public Component {
 public:
  ~Collider() override;

  Vector3 center{0, 0, 0};
  bool isTrigger = false;

  void SetCenter(const Vector3& value);
  virtual ColliderKind kind() const = 0;
  // Registered with the physics service (enabled on an active object).
  bool registered() const { return physics_ != nullptr; }

  void OnEnable() override;
  void OnDisable() override;

 protected:
  void NotifyChanged();

 private:
  Physics* physics_ = nullptr;
};

class BoxCollider : public Collider {
 public:
  Vector3 size{1, 1, 1};  // full edge lengths, before the object's scale

  void SetSize(const Vector3& value);
  ColliderKind kind() const override { return ColliderKind::Box; }
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;  // scaled by the largest axis of the object's scale

  void SetRadius(float value);
  ColliderKind kind() const override { return ColliderKind::Sphere; }
};

}  // namespace curb
