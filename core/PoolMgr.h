#pragma once
// The object pool: passengers, vehicles, helicopters, effects and popup texts
// are taken from here and given back instead of being made and destroyed.
// The play context owns it. Its root "ObjectPool" belongs to the current
// scene; the first Get after a scene change starts a fresh pool.

#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "platform/math/Math.h"
#include "platform/scene/Ref.h"

namespace curb {

class Transform;
class World;
struct Template;

class PoolMgr {
 public:
  // The pool of the world's play context.
  static PoolMgr& Of(World& world);
  PoolMgr() = default;
  PoolMgr(const PoolMgr&) = delete;
  PoolMgr& operator=(const PoolMgr&) = delete;

  // Every Get returns an active object for the template, activated after placement.
  GameObject* Get(const Template& recipe);
  // Put under `parent`, keeping its world position.
  GameObject* Get(const Template& recipe, Transform* parent);
  GameObject* Get(const Template& recipe, const Vector3& position);
  // World rotation first, then world position.
  GameObject* Get(const Template& recipe, const Vector3& position, const Quaternion& quaternin);
  // Put under `parent` (keeping its world position), then local rotation and local position.
  GameObject* Get(const Template& recipe, const Vector3& position, const Quaternion& quaternin, Transform* parent);

  // Takes back a copy handed out earlier: queued under its key, deactivated, put under the root.
  void Push(GameObject* object);

  // The key of a template is its name; of a copy, its name without "(Clone)".
  static std::string KeyOf(std::string_view name);

  // For tests and diagnostics.
  GameObject* pool() const;
  int WaitingCount(std::string_view key) const;
  int copiesMade() const { return copiesMade_; }
  // Per template key: the most copies one pool has held at once (handed out
  // and waiting), over the whole process; a fresh pool after a scene change
  // starts counting from zero again. For soak runs: bounded means no leak.
  const std::map<std::string, int, std::less<>>& PeakSizes() const { return peakSizes_; }

 private:
  GameObject* Take(const Template& recipe);
  bool EnsureRoot(World& world);

  std::map<std::string, std::deque<Ref<GameObject>>, std::less<>> objectPool;
  Ref<GameObject> pool_;
  int copiesMade_ = 0;
  // Copies made by the current pool, per key, and the largest such count seen.
  std::map<std::string, int, std::less<>> sizes_;
  std::map<std::string, int, std::less<>> peakSizes_;
};

}  // namespace curb
