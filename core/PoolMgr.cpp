/*
 * Hands out copies of templates and takes them back, with one queue of waiting objects per key.
 * Each Get goes through Take, which pops the front of the queue; when the queue is empty, a new
 * copy is first sent through Push and so comes out the same way. Take and Push both call
 * EnsureRoot before touching the queues, because a lost root or another world empties them.
 */
#include "core/PoolMgr.h"

#include <algorithm>

#include "core/PlayContext.h"
#include "platform/log/Log.h"
#include "platform/scene/Template.h"
#include "platform/scene/World.h"

namespace curb {

PoolMgr& PoolMgr::Of(World& world) { return PlayContext::Of(world).pool; }

std::string PoolMgr::KeyOf(std::string_view name) {
  static constexpr std::string_view kClone = "(Clone)";
  std::string key(name);
  // Removes every occurrence, so "Bus(Clone)(Clone)" gives "Bus".
  for (size_t at = key.find(kClone); at != std::string::npos; at = key.find(kClone, at)) key.erase(at, kClone.size());
  return key;
}

GameObject* PoolMgr::pool() const { return pool_.get(); }

// Counts queue entries, so an object destroyed while waiting is included until Take drops it.
int PoolMgr::WaitingCount(std::string_view key) const {
  auto found = objectPool.find(key);
  return found == objectPool.end() ? 0 : static_cast<int>(found->second.size());
}

bool PoolMgr::EnsureRoot(World& world) {
  GameObject* root = pool();
  if (root && &root->world() == &world) return false;
  // The old root went with its scene: everything it held is forgotten.
  GameObject* made = world.CreateObject("ObjectPool");
  pool_ = made;
  objectPool.clear();
  sizes_.clear();
  return true;
}

GameObject* PoolMgr::Take(const Template& recipe) {
  if (!recipe.world) {
    Log::Error("对象池: 模板不属于任何场景: " + recipe.name);
    return nullptr;
  }
  World& world = *recipe.world;
  EnsureRoot(world);
  // Push files by KeyOf of the object's name, so the two must agree, or a new copy would not land
  // in the queue read below.
  const std::string key = recipe.name;
  auto& queue = objectPool[key];
  // Something else may have destroyed a waiting object; never hand that out.
  while (!queue.empty() && !queue.front()) {
    Log::Warning("对象池: 丢弃已销毁的对象: " + key);
    queue.pop_front();
    // The lost copy stops counting, so its replacement does not raise the peak: 3 drops to 2, then
    // returns to 3.
    --sizes_[key];
  }
  if (queue.empty()) {
    GameObject* copy = world.Instantiate(recipe);
    ++copiesMade_;
    int& peak = peakSizes_[key];
    // With a size of 2 and a peak of 5, a new copy makes the size 3 and leaves the peak at 5.
    peak = std::max(peak, ++sizes_[key]);
    // Push parents the copy to the root, so the move under its holder has to come afterwards.
    Push(copy);
    GameObject* root = pool();
    const std::string holderName = key + "Pool";
    Transform* holder = root->transform().Find(holderName);
    if (!holder) holder = &world.CreateObject(holderName, &root->transform())->transform();
    copy->transform().SetParent(holder, true);
  }
  auto& ready = objectPool[key];
  GameObject* object = ready.front().get();
  ready.pop_front();
  return object;
}

GameObject* PoolMgr::Get(const Template& recipe) {
  GameObject* object = Take(recipe);
  if (object) object->SetActive(true);
  return object;
}

GameObject* PoolMgr::Get(const Template& recipe, Transform* parent) {
  GameObject* object = Take(recipe);
  if (!object) return nullptr;
  object->transform().SetParent(parent, true);
  object->SetActive(true);
  return object;
}

GameObject* PoolMgr::Get(const Template& recipe, const Vector3& position) {
  GameObject* object = Take(recipe);
  if (!object) return nullptr;
  object->transform().SetPosition(position);
  object->SetActive(true);
  return object;
}

GameObject* PoolMgr::Get(const Template& recipe, const Vector3& position, const Quaternion& quaternin) {
  GameObject* object = Take(recipe);
  if (!object) return nullptr;
  object->transform().SetRotation(quaternin);
  object->transform().SetPosition(position);
  object->SetActive(true);
  return object;
}

GameObject* PoolMgr::Get(const Template& recipe, const Vector3& position, const Quaternion& quaternin,
                         Transform* parent) {
  GameObject* object = Take(recipe);
  if (!object) return nullptr;
  Transform& transform = object->transform();
  // The parent is set first because the local rotation and position are relative to it.
  transform.SetParent(parent, true);
  transform.SetLocalRotation(quaternin);
  transform.SetLocalPosition(position);
  object->SetActive(true);
  return object;
}

void PoolMgr::Push(GameObject* object) {
  if (!object || object->destroyed()) {
    Log::Warning("对象池: 不能回收空的或已销毁的对象");
    return;
  }
  // Without a root (nothing taken yet in this scene) make one, as Get does.
  EnsureRoot(object->world());
  auto& queue = objectPool[KeyOf(object->name)];
  // An object queued twice would be handed to two takers, so a second Push changes nothing and
  // only logs a warning.
  for (const auto& waiting : queue) {
    if (waiting == object) {
      Log::Warning("对象池: 对象已在池中: " + object->name);
      return;
    }
  }
  queue.push_back(object);
  object->SetActive(false);
  object->transform().SetParent(&pool()->transform(), true);
}

}  // namespace curb
