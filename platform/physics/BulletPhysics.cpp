// Physics queries served by Bullet's collision world (no dynamics).
#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/Transform.h"

namespace curb {
namespace {

// Shapes thinner than this are thickened so Bullet's shape code stays sane.
constexpr float kMinExtent = 1e-4f;
// Overlaps count contacts up to this separation, so touching counts.
constexpr float kTouchTolerance = 1e-4f;
// A swept box must sink this far into a collider to be stopped by it.
constexpr float kGrazeTolerance = 1e-3f;

btVector3 ToBullet(const Vector3& v) { return btVector3(v.x, v.y, v.z); }
Vector3 FromBullet(const btVector3& v) { return Vector3(v.x(), v.y(), v.z()); }
btQuaternion ToBullet(const Quaternion& q) { return btQuaternion(q.x, q.y, q.z, q.w); }

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

bool OnLayers(const Collider& collider, unsigned layerMask) {
  const int layer = collider.gameObject().layer;
  // Shifting by a negative amount, or by 32 or more, is undefined for a 32-bit mask, so such
  // layers match nothing. Layer 3 matches when bit value 8 is set.
  if (layer < 0 || layer > 31) return false;
  return (layerMask & (1u << layer)) != 0;
}

// One registered collider and its Bullet object, with the world shape last applied.
struct Body {
  Collider* collider = nullptr;
  uint64_t serial = 0;  // registration order, breaks ties between equal results
  btCollisionObject object;
  std::unique_ptr<btCollisionShape> shape;
  // Starts true and is set again by Changed; Refresh clears it. While set, the body is recomputed
  // even if its transform has not moved.
  bool dirty = true;
  uint64_t poseVersion = 0;  // the transform's world version last applied
  bool posed = false;
  Vector3 center{0, 0, 0};
  Quaternion rotation = Identity();
  Vector3 halfExtents{0, 0, 0};  // boxes
  float margin = 0;              // boxes: Bullet rounds their edges by this much
  float radius = 0;              // spheres

  // Ground truth of Bullet's contact test: the distance from `point` to the
  // shape, a box's edges rounded by its margin; negative inside.
  float DistanceTo(const Vector3& point) const {
    // Negative inside, down to -radius at the centre.
    if (collider->kind() == ColliderKind::Sphere) return glm::length(point - center) - radius;
    const Vector3 local = glm::inverse(rotation) * (point - center);
    // The box is shrunk by its margin to a core, the distance to that core is taken, and the
    // margin is subtracted again. With half size 1 and margin 0.04, a point at (2, 0, 0) is 1.04
    // from the core and so 1 from the box. Anywhere within the core the result is -margin.
    const Vector3 outside = glm::max(glm::abs(local) - (halfExtents - Vector3(margin)), Vector3(0));
    return glm::length(outside) - margin;
  }

  // Distance along the unit ray to where it enters the shape, within maxDistance.
  // A ray that starts inside never enters, so it is not reported.
  bool Enter(const Vector3& origin, const Vector3& unit, float maxDistance, float& distance, Vector3& normal) const {
    if (collider->kind() == ColliderKind::Sphere) return EnterSphere(origin, unit, maxDistance, distance, normal);
    return EnterBox(origin, unit, maxDistance, distance, normal);
  }

 private:
  bool EnterSphere(const Vector3& origin, const Vector3& unit, float maxDistance, float& distance,
                   Vector3& normal) const {
    const Vector3 offset = origin - center;
    // Solves |offset + t * unit| = radius for t. As unit has length 1, the quadratic has no
    // leading factor. From 5 units in front of a sphere of radius 1: excess is 24, along is -5,
    // the discriminant is 1, and t is 5 - 1 = 4.
    const float excess = glm::dot(offset, offset) - radius * radius;
    // Zero or less means the origin is on the surface or inside, which does not count as entering.
    if (excess <= 0) return false;
    const float along = glm::dot(offset, unit);
    const float discriminant = along * along - excess;
    if (discriminant < 0) return false;
    const float t = -along - std::sqrt(discriminant);
    // A negative t puts the whole sphere behind the origin.
    if (t < 0 || t > maxDistance) return false;
    distance = t;
    normal = glm::normalize(origin + unit * t - center);
    return true;
  }

  // Slab test in the box's own frame.
  bool EnterBox(const Vector3& origin, const Vector3& unit, float maxDistance, float& distance,
                Vector3& normal) const {
    // Rotation keeps lengths, so distances found in the box's frame are also world distances; only
    // the normal has to be turned back.
    const Quaternion toLocal = glm::inverse(rotation);
    const Vector3 from = toLocal * (origin - center);
    const Vector3 direction = toLocal * unit;
    float enter = -std::numeric_limits<float>::infinity();
    float exit = std::numeric_limits<float>::infinity();
    Vector3 localNormal(0);
    for (int axis = 0; axis < 3; ++axis) {
      const float h = halfExtents[axis];
      // The ray runs parallel to this pair of faces, so dividing would blow up. It either stays
      // between them for its whole length or misses the box.
      if (std::abs(direction[axis]) < 1e-12f) {
        if (std::abs(from[axis]) > h) return false;
        continue;
      }
      const float inverse = 1.0f / direction[axis];
      float near = (-h - from[axis]) * inverse;
      float far = (h - from[axis]) * inverse;
      // A ray heading down the axis meets the +h face first, so the two are swapped to keep near
      // as the entry.
      if (near > far) std::swap(near, far);
      // The ray is inside the box only once it is inside all three slabs, so the latest entry
      // names the face hit. On an equal entry, as at an exact edge, the earlier axis keeps the
      // normal.
      if (near > enter) {
        enter = near;
        localNormal = Vector3(0);
        localNormal[axis] = direction[axis] > 0 ? -1.0f : 1.0f;
      }
      exit = std::min(exit, far);
      if (enter > exit) return false;
    }
    // A negative entry means that the origin is already inside or that the box lies behind it.
    if (enter < 0 || enter > maxDistance) return false;
    distance = enter;
    normal = rotation * localNormal;
    return true;
  }
};

// Relies on Add having stored the Body in the user pointer. OverlapSphere's probe has none, so it
// must not be passed here.
Body* BodyOf(const btCollisionObject* object) { return static_cast<Body*>(object->getUserPointer()); }

// Colliders whose bounding boxes the ray crosses, from Bullet's broadphase tree.
struct RayCandidates : btBroadphaseRayCallback {
  RayCandidates(const Vector3& unit, float length) {
    for (int axis = 0; axis < 3; ++axis) {
      // Bullet's tree walk reads these inherited fields: the inverse direction, a sign for each
      // axis to pick the near side of a bound, and the length limit. The large value stands in for
      // division by zero on an axis the ray does not move along.
      m_rayDirectionInverse[axis] = unit[axis] == 0 ? BT_LARGE_FLOAT : 1.0f / unit[axis];
      m_signs[axis] = m_rayDirectionInverse[axis] < 0;
    }
    m_lambda_max = length;
  }

  bool process(const btBroadphaseProxy* proxy) override {
    bodies.push_back(BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
    return true;
  }

  std::vector<Body*> bodies;
};

// Gathers the bodies whose bounds overlap a query box. Overlapping bounds do not prove that the
// shapes meet, so callers still run their own exact test on each.
struct AabbCandidates : btBroadphaseAabbCallback {
  bool process(const btBroadphaseProxy* proxy) override {
    bodies.push_back(BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject)));
    return true;
  }
  std::vector<Body*> bodies;
};

// An oriented box as the separating-axis test sees it.
struct Obb {
  Vector3 center{0};
  Vector3 axes[3];
  Vector3 half{0};

  Obb(const Vector3& c, const Quaternion& rotation, const Vector3& h) : center(c), half(h) {
    axes[0] = rotation * Vector3(1, 0, 0);
    axes[1] = rotation * Vector3(0, 1, 0);
    axes[2] = rotation * Vector3(0, 0, 1);
  }
  // Half the length of the box's shadow on the axis, which must have unit length. Half sizes of 1
  // along x and z, turned 45 degrees about y, give about 1.414 along world x.
  float Radius(const Vector3& axis) const {
    return half.x * std::abs(glm::dot(axes[0], axis)) + half.y * std::abs(glm::dot(axes[1], axis)) +
           half.z * std::abs(glm::dot(axes[2], axis));
  }
  // World-axis half sizes of the box's bounds.
  Vector3 Reach() const { return Vector3(Radius(Vector3(1, 0, 0)), Radius(Vector3(0, 1, 0)), Radius(Vector3(0, 0, 1))); }
};

// How far `mover` travels along the unit `direction` before it sinks into
// `still`: the separating-axis test with each axis's overlap as an interval of
// travel. 0 when they already overlap; false when they never meet.
bool SweepObb(const Obb& mover, const Vector3& direction, const Obb& still, float& distance, Vector3& normal) {
  // Room for three face axes from each box plus nine cross products of their edges. Two boxes are
  // apart exactly when their shadows are apart on at least one of these.
  Vector3 axes[15];
  int count = 0;
  for (int i = 0; i < 3; ++i) axes[count++] = mover.axes[i];
  for (int i = 0; i < 3; ++i) axes[count++] = still.axes[i];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const Vector3 cross = glm::cross(mover.axes[i], still.axes[j]);
      const float length = glm::length(cross);
      // Nearly parallel edges give a cross product close to zero, with no usable direction. The
      // face axes already cover that case, and dividing would spoil the test with meaningless
      // numbers.
      if (length > 1e-5f) axes[count++] = cross / length;
    }
  const Vector3 between = still.center - mover.center;
  // Whether they meet counts only real sinking; where they touch is exact.
  float enter = -std::numeric_limits<float>::infinity();
  float exit = std::numeric_limits<float>::infinity();
  float touch = -std::numeric_limits<float>::infinity();
  for (int a = 0; a < count; ++a) {
    const Vector3& axis = axes[a];
    const float contact = mover.Radius(axis) + still.Radius(axis);
    // Depth is measured short of real contact so that a box resting on a floor can slide along it.
    // With half sizes of 0.5 each, contact is 1 and reach 0.999: centres 0.9995 apart still count
    // as separate.
    const float reach = contact - kGrazeTolerance;
    // Together the boxes are too thin on this axis to sink in by the tolerance.
    if (reach <= 0) return false;
    const float gap = glm::dot(between, axis);
    const float speed = glm::dot(direction, axis);
    // Travel does not change the gap on this axis, so it either keeps the boxes apart for the
    // whole sweep or sets no limit.
    if (std::abs(speed) < 1e-7f) {
      if (std::abs(gap) >= reach) return false;
      continue;
    }
    // The shadows overlap while the remaining gap is under reach in size. With gap 5, speed 1 and
    // reach 0.999, that is from 4.001 to 5.999. Negative speed reverses the two ends, hence the
    // swap.
    float from = (gap - reach) / speed, to = (gap + reach) / speed;
    if (from > to) std::swap(from, to);
    // The last axis to close is the one that brings the boxes together, so it gives the normal,
    // turned to face against the motion.
    if (from > enter) {
      enter = from;
      normal = speed > 0 ? -axis : axis;
    }
    exit = std::min(exit, to);
    // The overlap intervals have no common stretch left, so there is no moment at which all axes
    // overlap.
    if (enter >= exit) return false;
    touch = std::max(touch, std::min((gap - contact) / speed, (gap + contact) / speed));
  }
  // The shared interval ended at or before the start: the mover is leaving or already past.
  if (exit <= 0) return false;
  // Reports first contact, not the deeper point that proved the hit: 4 rather than 4.001 for a
  // contact of 1 and a gap of 5 at speed 1. Negative values mean that the boxes touch or overlap
  // at the start and become 0.
  distance = std::max(std::min(touch, enter), 0.0f);
  // Already sunk in at the start, so no axis closed during the sweep; the normal simply faces back
  // along the motion.
  if (enter <= 0) normal = -direction;
  return true;
}

struct SphereContacts : btCollisionWorld::ContactResultCallback {
  unsigned layerMask = 0;
  const btCollisionObject* probe = nullptr;
  std::vector<Body*> touched;

  // Replaces Bullet's group and mask test, which would refuse every collider because Add registers
  // them with an empty mask.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    const Body* body = BodyOf(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    return OnLayers(*body->collider, layerMask);
  }

  btScalar addSingleResult(btManifoldPoint& point, const btCollisionObjectWrapper* a, int, int,
                           const btCollisionObjectWrapper* b, int, int) override {
    // The algorithms report near misses within their contact threshold too.
    if (point.getDistance() > kTouchTolerance) return 0;
    // Bullet may pass the probe as either side of the pair, so the collider is whichever one is
    // not the probe.
    const btCollisionObject* other = a->getCollisionObject() == probe ? b->getCollisionObject()
                                                                      : a->getCollisionObject();
    // One collider can report several contact points and so appear here more than once;
    // OverlapSphere removes the repeats.
    touched.push_back(BodyOf(other));
    return 0;
  }
};

// Keeps one Body for each registered collider and answers queries against them. Add, Remove and
// Changed maintain the set. Each query first brings poses up to date through SyncTransforms,
// directly or through BoxCastAll. Raycast, BoxCastAll and CheckSphere then narrow the field by
// bounds and test the candidates with the code above, while OverlapSphere leaves the contact test
// to Bullet. Registration serials put equal results in a fixed order, whatever order the
// broadphase delivers them in.
class BulletPhysics final : public Physics {
 public:
  BulletPhysics()
      : dispatcher_(&configuration_), world_(&dispatcher_, &broadphase_, &configuration_) {}

  ~BulletPhysics() override {
    // bodies_ is declared after world_ and so destroyed before it. The objects must be taken out
    // first, or the world's destructor would visit freed memory.
    for (auto& body : bodies_) world_.removeCollisionObject(&body->object);
  }

  // Bullet's broadphase picks the candidates; the hit itself is computed exactly
  // for boxes and spheres (Bullet's convex ray casts round the corners off).
  bool Raycast(const Vector3& origin, const Vector3& direction, RaycastHit& hit, float maxDistance,
               unsigned layerMask) override {
    SyncTransforms();
    const float length = glm::length(direction);
    // Written as a negated comparison so that NaN is refused along with zero.
    if (!(length > 0) || !std::isfinite(length) || !Finite(origin)) {
      Log::Warning("射线起点或方向无效，忽略射线检测");
      return false;
    }
    if (!(maxDistance > 0) || bodies_.empty()) return false;
    const Vector3 unit = direction / length;

    // The broadphase needs a finite segment: stop where the ray leaves every collider's bounds.
    btVector3 boundsMin, boundsMax;
    broadphase_.getBroadphaseAabb(boundsMin, boundsMax);
    const Vector3 boundsCenter = FromBullet((boundsMin + boundsMax) * 0.5f);
    // Distance to the centre of the bounds, plus half their diagonal, plus 1 to spare. For bounds
    // 10 units on a side seen from 20 away, that is 20 + 8.66 + 1 = 29.66, so an infinite
    // maxDistance still gives a finite segment.
    const float reach = glm::length(origin - boundsCenter) + (boundsMax - boundsMin).length() * 0.5f + 1.0f;
    const float rayLength = std::min(maxDistance, reach);

    RayCandidates candidates(unit, rayLength);
    broadphase_.rayTest(ToBullet(origin), ToBullet(origin + unit * rayLength), candidates);

    const Body* nearest = nullptr;
    for (const Body* body : candidates.bodies) {
      if (!OnLayers(*body->collider, layerMask)) continue;
      float distance = 0;
      Vector3 normal(0);
      if (!body->Enter(origin, unit, rayLength, distance, normal)) continue;
      // hit.distance holds the best so far and means something only once nearest is set. At equal
      // distance the collider registered first wins.
      if (nearest && (distance > hit.distance || (distance == hit.distance && body->serial > nearest->serial)))
        continue;
      nearest = body;
      hit.distance = distance;
      hit.normal = normal;
    }
    // Nothing has been written to hit at this point, so a miss leaves the caller's value alone.
    if (!nearest) return false;
    hit.collider = nearest->collider;
    hit.point = origin + unit * hit.distance;
    return true;
  }

  bool BoxCast(const Vector3& center, const Vector3& halfExtents, const Quaternion& rotation,
               const Vector3& direction, RaycastHit& hit, float maxDistance, const Collider* ignore,
               unsigned layerMask) override {
    std::vector<RaycastHit> hits = BoxCastAll(center, halfExtents, rotation, direction, maxDistance, ignore, layerMask);
    if (hits.empty()) return false;
    // BoxCastAll sorts by distance, so the front entry is the nearest.
    hit = hits.front();
    return true;
  }

  // Bullet's broadphase picks the candidates; the sweep is an exact
  // separating-axis test (Bullet's convex sweeps skip starting overlaps).
  std::vector<RaycastHit> BoxCastAll(const Vector3& center, const Vector3& halfExtents, const Quaternion& rotation,
                                     const Vector3& direction, float maxDistance, const Collider* ignore,
                                     unsigned layerMask) override {
    SyncTransforms();
    const float length = glm::length(direction);
    if (!(length > 0) || !std::isfinite(length) || !Finite(center) || !Finite(halfExtents)) {
      Log::Warning("盒体扫掠的起点、尺寸或方向无效，忽略检测");
      return {};
    }
    // Unlike Raycast, a distance of 0 is accepted: it tests the box where it stands, since hits at
    // distance 0 pass the limit below.
    if (!(maxDistance >= 0) || bodies_.empty()) return {};
    const Vector3 unit = direction / length;
    // An infinite reach times a zero direction component would be NaN and ruin the bounds, so the
    // sweep is capped.
    const float reach = std::min(maxDistance, 1e6f);
    const Obb mover(center, rotation, glm::abs(halfExtents));

    const Vector3 bounds = mover.Reach();
    const Vector3 end = center + unit * reach;
    AabbCandidates candidates;
    // One world-aligned box around the whole sweep, start to end, widened by the mover's own
    // bounds. A long diagonal sweep collects many bodies that SweepObb then rejects.
    broadphase_.aabbTest(ToBullet(glm::min(center, end) - bounds), ToBullet(glm::max(center, end) + bounds), candidates);

    std::vector<std::pair<uint64_t, RaycastHit>> found;
    for (const Body* body : candidates.bodies) {
      if (body->collider == ignore || !OnLayers(*body->collider, layerMask)) continue;
      // A sphere takes part as the world-aligned cube around it, with its radius as every half
      // size.
      const Obb still = body->collider->kind() == ColliderKind::Sphere
                            ? Obb(body->center, Identity(), Vector3(body->radius))
                            : Obb(body->center, body->rotation, body->halfExtents);
      RaycastHit hit;
      if (!SweepObb(mover, unit, still, hit.distance, hit.normal) || hit.distance > reach) continue;
      hit.collider = body->collider;
      // The centre of the moving box when it stops, not the place where the surfaces meet.
      hit.point = center + unit * hit.distance;
      found.emplace_back(body->serial, hit);
    }
    // std::sort may reorder equal entries, so the unique serial settles ties and keeps the result
    // repeatable.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
      return a.second.distance != b.second.distance ? a.second.distance < b.second.distance : a.first < b.first;
    });
    std::vector<RaycastHit> hits;
    hits.reserve(found.size());
    for (const auto& entry : found) hits.push_back(entry.second);
    return hits;
  }

  std::vector<Collider*> OverlapSphere(const Vector3& center, float radius, unsigned layerMask) override {
    SyncTransforms();
    if (!(radius >= 0) || !std::isfinite(radius) || !Finite(center)) {
      Log::Warning("球形重叠检测的半径无效: " + std::to_string(radius));
      return {};
    }
    if (bodies_.empty()) return {};
    btSphereShape sphere(radius);
    // The probe lives on the stack and is not added to the world; contactTest accepts such an
    // object, so there is nothing to remove afterwards.
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBullet(center)));

    SphereContacts callback;
    callback.layerMask = layerMask;
    callback.probe = &probe;
    world_.contactTest(&probe, callback);

    // Sorting by serial puts repeats of one body side by side, which std::unique needs, and
    // returns colliders in registration order.
    std::sort(callback.touched.begin(), callback.touched.end(),
              [](const Body* a, const Body* b) { return a->serial < b->serial; });
    callback.touched.erase(std::unique(callback.touched.begin(), callback.touched.end()), callback.touched.end());
    std::vector<Collider*> found;
    found.reserve(callback.touched.size());
    for (const Body* body : callback.touched) found.push_back(body->collider);
    return found;
  }

  bool CheckSphere(const Vector3& center, float radius, std::string_view tag, unsigned layerMask) override {
    SyncTransforms();
    if (!(radius >= 0) || !std::isfinite(radius) || !Finite(center)) {
      Log::Warning("球形重叠检测的半径无效: " + std::to_string(radius));
      return false;
    }
    if (bodies_.empty()) return false;
    AabbCandidates candidates;
    // Widened by the touch tolerance so that a collider just touching the sphere is not lost
    // before the distance test.
    const btVector3 reach(radius + kTouchTolerance, radius + kTouchTolerance, radius + kTouchTolerance);
    broadphase_.aabbTest(ToBullet(center) - reach, ToBullet(center) + reach, candidates);
    for (const Body* body : candidates.bodies)
      if (OnLayers(*body->collider, layerMask) && body->collider->gameObject().CompareTag(tag) &&
          body->DistanceTo(center) - radius <= kTouchTolerance)
        return true;
    return false;
  }

  void SyncTransforms() override {
    const uint64_t counter = Transform::changeCounter();
    // The cheap way out for repeated queries: no transform has changed since the last sync and no
    // collider has reported a field change.
    if (counter == syncedCounter_ && !anyDirty_) return;
    syncedCounter_ = counter;
    anyDirty_ = false;
    for (auto& body : bodies_) {
      // Only colliders whose own world pose or fields changed are recomputed.
      if (!body->dirty && body->posed && body->collider->transform().worldVersion() == body->poseVersion) continue;
      Refresh(*body);
    }
  }

  int colliderCount() const override { return static_cast<int>(bodies_.size()); }

  void Add(Collider& collider) override {
    // Adding a collider twice keeps the first Body and its serial.
    if (byCollider_.count(&collider)) return;
    auto body = std::make_unique<Body>();
    body->collider = &collider;
    body->serial = nextSerial_++;
    body->object.setUserPointer(body.get());
    // The shape and pose must be set before the object joins the world, which computes its bounds
    // from them. False skips the bounds update, as the object has no broadphase entry yet.
    Refresh(*body, false);
    // No pairs between colliders: nothing here needs contacts among them.
    world_.addCollisionObject(&body->object, btBroadphaseProxy::StaticFilter, 0);
    byCollider_[&collider] = body.get();
    // Moving the pointer does not move the Body, so the addresses held by byCollider_ and by
    // Bullet stay valid.
    bodies_.push_back(std::move(body));
  }

  void Remove(Collider& collider) override {
    const auto found = byCollider_.find(&collider);
    if (found == byCollider_.end()) return;
    Body* body = found->second;
    byCollider_.erase(found);
    // Must come before the erase below, which frees the Body and the object inside it.
    world_.removeCollisionObject(&body->object);
    bodies_.erase(std::find_if(bodies_.begin(), bodies_.end(), [body](const auto& b) { return b.get() == body; }));
  }

  void Changed(Collider& collider) override {
    const auto found = byCollider_.find(&collider);
    if (found == byCollider_.end()) return;
    // Only marks the body; the next sync does the work, so several changes between queries cost
    // one Refresh.
    found->second->dirty = true;
    anyDirty_ = true;
  }

 private:
  // Recomputes the collider's world shape; touches Bullet only when it differs.
  void Refresh(Body& body, bool inWorld = true) {
    const Collider& collider = *body.collider;
    const Transform& transform = collider.transform();
    // Mirrored objects have negative scale, but sizes must stay positive.
    const Vector3 scale = glm::abs(transform.lossyScale());
    const Vector3 center = transform.TransformPoint(collider.center);
    const Quaternion rotation = transform.rotation();
    // Recorded even when nothing turns out to differ below, so that the next sync can skip this
    // body.
    body.poseVersion = transform.worldVersion();
    body.posed = true;
    bool shapeChanged = false;

    if (collider.kind() == ColliderKind::Box) {
      const Vector3& size = static_cast<const BoxCollider&>(collider).size;
      // Tied to dirty so that the warning comes when fields change, not each time the object
      // moves.
      if (body.dirty && glm::any(glm::lessThan(size, Vector3(0))))
        Log::Warning("盒体碰撞器尺寸为负，按绝对值使用: " + collider.gameObject().name);
      // A size of (2, 0, 4) at scale 1 becomes half sizes of (1, 0.0001, 2).
      const Vector3 halfExtents = glm::max(glm::abs(size) * scale * 0.5f, Vector3(kMinExtent));
      shapeChanged = !body.shape || halfExtents != body.halfExtents;
      if (shapeChanged) {
        auto box = std::make_unique<btBoxShape>(ToBullet(halfExtents));
        // The margin lies inside the box; keep it small against thin boxes.
        const float thinnest = glm::min(halfExtents.x, glm::min(halfExtents.y, halfExtents.z));
        // A thinnest half size of 0.02 limits the margin to 0.01. DistanceTo uses the value stored
        // below, so it must match the one Bullet holds.
        box->setMargin(std::min(box->getMargin(), thinnest * 0.5f));
        body.margin = box->getMargin();
        body.shape = std::move(box);
        body.halfExtents = halfExtents;
      }
    } else {
      const float radius = static_cast<const SphereCollider&>(collider).radius;
      if (body.dirty && radius < 0)
        Log::Warning("球体碰撞器半径为负，按绝对值使用: " + collider.gameObject().name);
      // A sphere cannot stretch unevenly, so the largest axis decides: radius 0.5 at scale (1, 2,
      // 3) becomes 1.5.
      const float largestScale = std::max(scale.x, std::max(scale.y, scale.z));
      const float worldRadius = std::max(std::abs(radius) * largestScale, kMinExtent);
      shapeChanged = !body.shape || worldRadius != body.radius;
      if (shapeChanged) {
        body.shape = std::make_unique<btSphereShape>(worldRadius);
        body.radius = worldRadius;
      }
    }
    // Cleared only after the warnings above have read it.
    body.dirty = false;

    const bool moved = center != body.center || rotation != body.rotation;
    if (!shapeChanged && !moved) return;
    body.center = center;
    body.rotation = rotation;
    // Replacing body.shape freed the old shape, so the object must be given the new one before
    // Bullet looks at it again.
    if (shapeChanged) body.object.setCollisionShape(body.shape.get());
    body.object.setWorldTransform(btTransform(ToBullet(rotation), ToBullet(center)));
    // Without this the broadphase would go on using the old bounds and miss the collider in its
    // new place.
    if (inWorld) world_.updateSingleAabb(&body.object);
  }

  btDefaultCollisionConfiguration configuration_;
  btCollisionDispatcher dispatcher_;
  btDbvtBroadphase broadphase_;
  // Built from the three members above, which must therefore be declared before it and outlive it.
  btCollisionWorld world_;
  // Held by pointer because Bullet and byCollider_ keep Body addresses that must survive growth of
  // the vector.
  std::vector<std::unique_ptr<Body>> bodies_;  // registration order
  std::unordered_map<const Collider*, Body*> byCollider_;
  // Not reused after a Remove, so a collider added again sorts behind those that stayed.
  uint64_t nextSerial_ = 0;
  uint64_t syncedCounter_ = 0;
  bool anyDirty_ = false;
};

}  // namespace

std::unique_ptr<Physics> Physics::Create() { return std::make_unique<BulletPhysics>(); }

}  // namespace curb
