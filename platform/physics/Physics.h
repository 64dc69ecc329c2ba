#pragma once
// Collision queries against the scene's colliders: ray casts, box casts and
// sphere overlaps. No dynamics: colliders follow their objects' transforms.
//
// Colliders register themselves while enabled and active, so disabled or
// inactive objects are never found. Every query first brings the collider
// poses up to date, so a query right after a move sees the new pose.
// Trigger colliders are found by both queries like any other collider.

#include <limits>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/GameObject.h"

namespace curb {

class Collider;

struct RaycastHit {
  Collider* collider = nullptr;
  Vector3 point{0, 0, 0};   // world point on the collider's surface
  Vector3 normal{0, 0, 0};  // unit surface normal at the point
  float distance = 0;       // from the ray's origin to the point
  // Only valid when the cast hit something.
  GameObject& gameObject() const;
  Transform& transform() const;
};

class Physics {
 public:
  virtual ~Physics() = default;
  static std::unique_ptr<Physics> Create();

  // Nearest collider on the layers of `layerMask` within `maxDistance` along
  // `direction` (any length but zero). Colliders that contain `origin` are not
  // reported, so a cast from inside an object's own body sees past it.
  // Equal distances go to the collider registered first.
  virtual bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit,
                       float maxDistance = std::numeric_limits<float>::infinity(),
                       unsigned layerMask = Layers::DefaultRaycastMask) = 0;
  // Sweeps an oriented box (centre, half extents, rotation) along `direction`
  // and reports the first collider it runs into within `maxDistance`:
  // `distance` is how far the box moves before it touches, 0 for a collider it
  // already overlaps at the start. Faces that only touch (within 1 mm) do not
  // stop it, so a box slides past a neighbour it merely grazes. `ignore` is
  // skipped (the moving object's own collider). `point` is where the box's
  // centre stands at contact. Spheres are swept against as their bounding
  // cubes. Equal distances go to the collider registered first.
  virtual bool BoxCast(const Vector3& center, const Vector3& halfExtents, const Quaternion& rotation,
                       const Vector3& direction, RaycastHit& hit, float maxDistance,
                       const Collider* ignore = nullptr, unsigned layerMask = Layers::DefaultRaycastMask) = 0;
  // The same sweep, reporting every collider it runs into within `maxDistance`,
  // nearest first.
  virtual std::vector<RaycastHit> BoxCastAll(const Vector3& center, const Vector3& halfExtents,
                                             const Quaternion& rotation, const Vector3& direction,
                                             float maxDistance, const Collider* ignore = nullptr,
                                             unsigned layerMask = Layers::DefaultRaycastMask) = 0;
  // Every collider on the layers of `layerMask` that touches or lies inside the
  // sphere (exact shapes, not bounding boxes), in registration order.
  virtual std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, unsigned layerMask = ~0u) = 0;
  // Whether a collider whose object carries `tag` touches or lies inside the
  // sphere: the same answer as OverlapSphere filtered by tag (boxes with their
  // edges rounded by Bullet's collision margin, as Bullet sees them), from a
  // closed-form distance instead of Bullet's contact solver.
  virtual bool CheckSphere(const Vector3& center, float radius, std::string_view tag, unsigned layerMask = ~0u) = 0;

  // Brings every collider's world pose up to date; nearly free when no
  // transform changed since the last call. The world calls it once a frame.
  virtual void SyncTransforms() = 0;
  virtual int colliderCount() const = 0;

  // Called by colliders: when they become active, stop being active, or change shape.
  virtual void Add(Collider& collider) = 0;
  virtual void Remove(Collider& collider) = 0;
  virtual void Changed(Collider& collider) = 0;
};

}  // namespace curb
