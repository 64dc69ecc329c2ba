/*
 * Keeps a collider's entry in the physics service in step with its enabled state. physics_ is both
 * the link and the registered flag, so a repeated enable or disable does nothing, and the setters
 * notify only while it is set.
 */
#include "platform/physics/Collider.h"

#include "platform/physics/Physics.h"
#include "platform/scene/World.h"

namespace curb {

GameObject& RaycastHit::gameObject() const { return collider->gameObject(); }
Transform& RaycastHit::transform() const { return collider->transform(); }

Collider::~Collider() {
  // The world frees objects at teardown without disabling them first.
  if (physics_) physics_->Remove(*this);
}

void Collider::OnEnable() {
  if (physics_) return;
  physics_ = &world().physics();
  physics_->Add(*this);
}

void Collider::OnDisable() {
  if (!physics_) return;
  Physics* physics = physics_;
  // Cleared before Remove so registered() already reads false during that call.
  physics_ = nullptr;
  physics->Remove(*this);
}

void Collider::NotifyChanged() {
  if (physics_) physics_->Changed(*this);
}

void Collider::SetCenter(const Vector3& value) {
  center = value;
  NotifyChanged();
}

void BoxCollider::SetSize(const Vector3& value) {
  size = value;
  NotifyChanged();
}

void SphereCollider::SetRadius(float value) {
  radius = value;
  NotifyChanged();
}

}  // namespace curb
