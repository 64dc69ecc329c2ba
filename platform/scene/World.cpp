/*
 * Runs a scene frame by frame: it creates objects, delivers component callbacks and frees what was
 * destroyed. Building a tree raises a construction depth, and Awake waits until the outermost
 * construction ends. Destroy runs the final callbacks and marks objects; RemoveDestroyed frees
 * them at the end of Tick or during a scene unload. Listing, the update pass and removal share one
 * list sorted by attach serial and one cursor, so code that changes the list during a pass must
 * also correct the cursor.
 */
#include "platform/scene/World.h"

#include <algorithm>

#include "platform/audio/Audio.h"
#include "platform/host/HostBridge.h"
#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/navigation/Navigation.h"
#include "platform/physics/Physics.h"
#include "platform/random/Random.h"
#include "platform/routines/RoutineScheduler.h"
#include "platform/scenes/SceneManager.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/UiSystem.h"

namespace curb {

World::World(const WorldOptions& options)
    : routines_(std::make_unique<RoutineScheduler>(time_)),
      tweens_(std::make_unique<TweenManager>(time_)),
      physics_(Physics::Create()),
      navigation_(Navigation::Create()),
      random_(std::make_unique<Random>(options.seed)),
      input_(std::make_unique<Input>()),
      ui_(std::make_unique<UiSystem>(*this)),
      audio_(std::make_unique<AudioSystem>(*this)),
      templates_(this) {
  tweens_->SetRandom(random_.get());
}

World::~World() {
  // Frames and tweens may point into components: drop them before the objects.
  routines_->StopEverything();
  tweens_->KillAll();
  // All are marked before the first is freed, so a Ref to any of them already reads as null. This
  // loop calls neither OnDisable nor OnDestroy.
  for (const auto& object : objects_) object->destroyed_ = true;
  updating_.clear();
  objects_.clear();
  gameState_.reset();
}

void World::Register(GameObject& object) { object.id_ = nextObjectId_++; }

GameObject* World::CreateObject(std::string name, Transform* parent) {
  auto object = std::make_shared<GameObject>(*this, std::move(name));
  GameObject* raw = object.get();
  Register(*raw);
  objects_.push_back(std::move(object));
  // Keeps the local pose. Under an inactive parent the object becomes inactive here, before it has
  // components to notify.
  if (parent) raw->transform().SetParent(parent, false);
  return raw;
}

GameObject* World::Instantiate(const Template& recipe, Transform* parent) {
  // Components added by the recipe wait for EndConstruction, so their Awake sees the finished
  // tree.
  BeginConstruction();
  GameObject* root = CreateObject(recipe.name + "(Clone)", parent);
  if (recipe.build) recipe.build(*root);
  EndConstruction();
  return root;
}

GameObject* World::Instantiate(const Template& recipe, const Vector3& position, const Quaternion& rotation,
                               Transform* parent) {
  BeginConstruction();
  GameObject* root = CreateObject(recipe.name + "(Clone)", parent);
  if (recipe.build) recipe.build(*root);
  // Replaces any root pose the recipe set, in world space, and comes before EndConstruction so
  // that Awake sees it.
  root->transform().SetPositionAndRotation(position, rotation);
  EndConstruction();
  return root;
}

void World::BeginConstruction() { ++constructionDepth_; }

void World::EndConstruction() {
  if (constructionDepth_ == 0) return;
  // With nested constructions the inner end takes the depth from 2 to 1 and returns; the outer one
  // reaches 0 and wakes everything pending.
  if (--constructionDepth_ > 0) return;
  std::vector<Component*> pending;
  // Taken into a local list because an Awake may build more objects, which fill and empty
  // pendingAwake_ themselves.
  pending.swap(pendingAwake_);
  for (Component* component : pending) {
    if (component->gameObject().destroyed()) continue;
    component->awoken_ = true;
    component->Awake();
  }
  // A second pass, so each OnEnable runs after the Awake calls of the whole batch. The
  // enabledCalled_ test skips components already enabled by a callback during the first pass.
  for (Component* component : pending) {
    if (component->gameObject().destroyed()) continue;
    if (component->gameObject().activeInHierarchy() && component->enabled() && !component->enabledCalled_)
      CallOnEnable(*component);
  }
}

void World::ComponentAttached(Component& component) {
  // Serials only rise, so appending keeps the list sorted, as List and the update pass require.
  component.serial_ = nextComponentSerial_++;
  component.listed_ = true;
  updating_.push_back(&component);
  if (constructionDepth_ > 0) {
    pendingAwake_.push_back(&component);
    return;
  }
  AwakeAndEnable(component);
}

void World::AwakeAndEnable(Component& component) {
  component.awoken_ = true;
  // Runs even when the object is inactive or the component disabled; those conditions hold back
  // OnEnable alone.
  component.Awake();
  if (component.gameObject().activeInHierarchy() && component.enabled() && !component.gameObject().destroyed())
    CallOnEnable(component);
}

void World::List(Component& component) {
  // A component that has not started is listed whatever its Update does, because Start is called
  // from the update pass.
  if (component.listed_ || (component.started_ && !component.updates_)) return;
  component.listed_ = true;
  // Finds the attach-order place: serial 5 goes between 3 and 8.
  const auto at = std::lower_bound(updating_.begin(), updating_.end(), component.serial_,
                                   [](const Component* c, uint64_t serial) { return c->serial_ < serial; });
  // Taken before the insertion, which may invalidate the iterator. With the cursor at 4, an
  // insertion at 2 moves the running component to 5, and the cursor follows it.
  const size_t index = static_cast<size_t>(at - updating_.begin());
  updating_.insert(at, &component);
  // Inserted behind the running pass: it waits for the next frame, as its place says.
  if (updatePass_ && index <= updateCursor_) ++updateCursor_;
}

// Keeps the order of the remaining entries. A dropped component that is enabled again returns
// through CallOnEnable, which calls List.
void World::CompactUpdateList() {
  updating_.erase(std::remove_if(updating_.begin(), updating_.end(),
                                 [](Component* c) {
                                   const bool keep = c->awoken_ && c->isActiveAndEnabled() &&
                                                     (!c->started_ || c->updates_);
                                   if (!keep) c->listed_ = false;
                                   return !keep;
                                 }),
                  updating_.end());
}

void World::CallOnEnable(Component& component) {
  List(component);
  // Set before the callback, so an OnEnable that disables its own component still gets the
  // matching OnDisable.
  component.enabledCalled_ = true;
  component.OnEnable();
}

void World::CallOnDisable(Component& component) {
  // Pairs the callbacks: without an earlier OnEnable there is no OnDisable.
  if (!component.enabledCalled_) return;
  component.enabledCalled_ = false;
  component.OnDisable();
}

void World::ActivationChanged(GameObject& object, bool wasActive) {
  if (wasActive == object.activeInHierarchy()) return;
  const bool nowActive = object.activeInHierarchy();
  // Snapshot the subtree: OnEnable/OnDisable may reparent things.
  std::vector<GameObject*> subtree{&object};
  for (size_t i = 0; i < subtree.size(); ++i)
    for (Transform* child : subtree[i]->transform().children()) subtree.push_back(&child->gameObject());
  for (GameObject* member : subtree) {
    if (member->destroyed()) continue;
    // Copied because a callback may add components and so reallocate the object's own vector.
    std::vector<Component*> components;
    for (const auto& component : member->components()) components.push_back(component.get());
    for (Component* component : components) {
      if (!component->awoken_) continue;  // still under construction
      // The member's flag is read again because an earlier callback may have switched it off.
      if (!nowActive || !member->activeInHierarchy()) {
        CallOnDisable(*component);
        // Not tied to OnDisable: a disabled component keeps its routines, and they must stop when
        // its object becomes inactive.
        routines_->StopAll(*component);
      } else if (component->enabled() && !component->enabledCalled_) {
        CallOnEnable(*component);
      }
    }
  }
}

void World::Destroy(GameObject* object) {
  if (!object || object->destroyed()) return;
  std::vector<GameObject*> subtree{object};
  // The list grows while it is walked, which puts parents before their children.
  for (size_t i = 0; i < subtree.size(); ++i)
    for (Transform* child : subtree[i]->transform().children()) subtree.push_back(&child->gameObject());
  for (GameObject* member : subtree) MarkDestroyed(*member);
  anyDestroyed_ = true;
}

void World::MarkDestroyed(GameObject& object) {
  // A callback of an earlier member may already have destroyed this object.
  if (object.destroyed_) return;
  std::vector<Component*> components;
  for (const auto& component : object.components()) components.push_back(component.get());
  for (Component* component : components) {
    CallOnDisable(*component);
    // Follows OnDisable, so a routine started in that callback is stopped too.
    routines_->StopAll(*component);
  }
  // During OnDisable the object still counts as alive; by OnDestroy a Ref to it reads as null and
  // StartCoroutine refuses new routines.
  object.destroyed_ = true;
  for (Component* component : components) component->OnDestroy();
}

void World::DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  if (object->transform().parent()) {
    Log::Warning("只有根物体可以跨场景保留: " + object->name);
    return;
  }
  object->survivesSceneLoad_ = true;
}

bool World::SurvivesSceneLoad(const GameObject& object) const {
  const Transform* t = &object.transform();
  while (t->parent()) t = t->parent();
  return t->gameObject().survivesSceneLoad_;
}

void World::DestroySceneObjects() {
  for (const auto& object : objects_) {
    // Roots are enough, since Destroy takes the whole subtree along.
    if (!object->transform().parent() && !object->survivesSceneLoad_) Destroy(object.get());
  }
  RemoveDestroyed();
}

// The oldest active match wins; inactive objects are not found.
GameObject* World::Find(std::string_view name) const {
  for (const auto& object : objects_)
    if (!object->destroyed_ && object->activeInHierarchy_ && object->name == name) return object.get();
  return nullptr;
}

GameObject* World::FindById(uint64_t id) const {
  // Objects stay in creation order, so their ids ascend.
  auto found = std::lower_bound(objects_.begin(), objects_.end(), id,
                                [](const std::shared_ptr<GameObject>& object, uint64_t value) { return object->id_ < value; });
  if (found == objects_.end() || (*found)->id_ != id || (*found)->destroyed_) return nullptr;
  return found->get();
}

std::vector<GameObject*> World::RootObjects() const {
  std::vector<GameObject*> roots;
  for (const auto& object : objects_)
    if (!object->destroyed_ && !object->transform().parent()) roots.push_back(object.get());
  return roots;
}

// False for an object that is marked but not yet freed, as well as for one already gone.
bool World::Alive(const std::weak_ptr<GameObject>& object) {
  auto locked = object.lock();
  return locked && !locked->destroyed();
}

void World::UpdateComponents() {
  // Components attached during this pass get their first Update next frame.
  const uint64_t attachedBefore = nextComponentSerial_;
  // Tells List and RemoveDestroyed that the cursor is in use and must be corrected.
  updatePass_ = true;
  for (updateCursor_ = 0; updateCursor_ < updating_.size(); ++updateCursor_) {
    Component* component = updating_[updateCursor_];
    if (component->serial_ >= attachedBefore) break;  // the list is in attach order
    if (!component->awoken_ || !component->isActiveAndEnabled()) {
      // Entries are not erased during the loop; the stale flag leaves that to the compaction
      // below.
      updateListStale_ = true;
      continue;
    }
    if (!component->started_) {
      component->started_ = true;
      component->Start();
      // Start may have disabled the component or destroyed its object, in which case Update must
      // not follow.
      if (!component->isActiveAndEnabled()) continue;
    }
    // Not touched after its Update: that may have unloaded the scene it lived in.
    component->Update();
  }
  updatePass_ = false;
  if (updateListStale_) {
    updateListStale_ = false;
    CompactUpdateList();
  }
}

void World::RemoveDestroyed() {
  if (!anyDestroyed_) return;
  anyDestroyed_ = false;
  for (const auto& object : objects_) {
    if (!object->destroyed_) continue;
    Transform& transform = object->transform();
    // A destroyed subtree goes as a whole; detach it from a surviving parent.
    if (transform.parent() && !transform.parent()->gameObject().destroyed_) transform.DetachFromParent();
  }
  // A scene unload may come from inside an update pass: keep its place.
  size_t kept = 0, cursor = updateCursor_;
  // With the cursor at 3 and entries 1 and 3 removed, the cursor drops to 1; the loop's increment
  // then gives 2, where old entry 4 now stands.
  for (size_t i = 0; i < updating_.size(); ++i) {
    Component* component = updating_[i];
    if (component->gameObject().destroyed_) {
      component->listed_ = false;
      if (updatePass_ && i <= updateCursor_) --cursor;  // wraps below zero; the pass's ++ brings it back
      continue;
    }
    updating_[kept++] = component;
  }
  updating_.resize(kept);
  updateCursor_ = cursor;
  // EndConstruction would otherwise reach components of freed objects.
  pendingAwake_.erase(std::remove_if(pendingAwake_.begin(), pendingAwake_.end(),
                                     [](Component* c) { return c->gameObject().destroyed_; }),
                      pendingAwake_.end());
  std::vector<std::shared_ptr<GameObject>> removed;
  // Stable, so ids still ascend for the binary search in FindById.
  auto keep = std::stable_partition(objects_.begin(), objects_.end(),
                                    [](const auto& object) { return !object->destroyed_; });
  removed.assign(std::make_move_iterator(keep), std::make_move_iterator(objects_.end()));
  objects_.erase(keep, objects_.end());
  // Children point at parents: clear the links before freeing anything.
  for (const auto& object : removed) {
    object->transform().parent_ = nullptr;
    object->transform().children_.clear();
  }
  // Frees the objects that have no other shared owner, once the world's lists no longer contain
  // them.
  removed.clear();
}

// The order matters: components, routines and tweens run before physics takes over the transforms,
// and drawing follows. Removal is last, so outside a scene unload an object destroyed in this
// frame stays in memory until the other steps are done.
void World::Tick(float unscaledSeconds) {
  time_.BeginFrame(unscaledSeconds);
  if (scenes_) scenes_->Update();
  if (host_) host_->Pump(*this);
  ui_->ProcessInput(*input_);
  UpdateComponents();
  routines_->Tick();
  tweens_->Update();
  navigation_->Update(time_.deltaTime());
  physics_->SyncTransforms();
  if (onDraw) onDraw();
  input_->EndFrame();
  RemoveDestroyed();
}

void World::RunFrames(int frames, float frameSeconds) {
  for (int i = 0; i < frames; ++i) Tick(frameSeconds);
}

// The condition is tested before the first frame and again after each one. With a limit of 1 and
// frames of 0.25, at most four frames run. The frame time must be positive, or the limit is never
// reached.
bool World::RunUntil(const std::function<bool()>& done, float maxSeconds, float frameSeconds) {
  double spent = 0;
  while (!done()) {
    if (spent >= maxSeconds) return false;
    Tick(frameSeconds);
    spent += frameSeconds;
  }
  return true;
}

}  // namespace curb
