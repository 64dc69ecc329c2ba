/*
 * Connects a component to the world through the object it is attached to; the world holds the
 * routine scheduler and the update list used here. That object pointer is null until
 * GameObject::Attach sets it, so transform() and world() need an attached component, while
 * enabling and the routine calls test the pointer first.
 */
#include "platform/scene/Component.h"

#include "platform/log/Log.h"
#include "platform/routines/RoutineScheduler.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace curb {

Transform& Component::transform() const { return gameObject_->transform(); }

World& Component::world() const { return gameObject_->world(); }

// Reached when a class has no override: the component is marked as needing no updates, and the
// compaction after the pass drops it.
void Component::Update() {
  updates_ = false;
  world().updateListStale_ = true;
}

void Component::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  // The new value is kept even when no callback is due; activation or the end of construction
  // reads it later.
  if (!gameObject_ || !gameObject_->activeInHierarchy() || gameObject_->destroyed() || !awoken_) return;
  if (value)
    world().CallOnEnable(*this);
  else
    world().CallOnDisable(*this);
}

bool Component::isActiveAndEnabled() const {
  return enabled_ && gameObject_ && gameObject_->activeInHierarchy() && !gameObject_->destroyed();
}

RoutineHandle Component::StartCoroutine(Routine routine) {
  if (!gameObject_ || !gameObject_->activeInHierarchy() || gameObject_->destroyed()) {
    Log::Warning("routine not started: " + (gameObject_ ? gameObject_->name : std::string("?")) +
                 " is inactive");
    return {};
  }
  return world().routines().Start(*this, std::move(routine));
}

void Component::StopCoroutine(RoutineHandle& handle) {
  if (gameObject_) world().routines().Stop(handle);
  handle = {};
}

void Component::StopAllCoroutines() {
  if (gameObject_) world().routines().StopAll(*this);
}

}  // namespace curb
