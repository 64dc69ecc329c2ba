#pragma once
// Behaviour attached to a scene object. The engine calls, in order:
// Awake when the object is created, OnEnable whenever it becomes active,
// Start once before the first Update, Update every frame while active and
// enabled, OnDisable when it stops being active, OnDestroy when destroyed.

#include <cstdint>

#include "platform/routines/Routine.h"

namespace curb {

class GameObject;
class Transform;
class World;

class Component {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  World& world() const;

  bool enabled() const { return enabled_; }
  // Disabling stops Update and calls OnDisable but leaves routines running.
  void SetEnabled(bool value);
  bool isActiveAndEnabled() const;

  RoutineHandle StartCoroutine(Routine routine);
  void StopCoroutine(RoutineHandle& handle);
  void StopAllCoroutines();

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  // The engine stops calling a component whose class does not override this.
  virtual void Update();
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // The player's pointer pressed this object's collider.
  virtual void OnPointerDown() {}
  // True for a target small on a phone: a press that hits no such target
  // exactly still reaches the nearest one within the UI's tap slop.
  virtual bool TakesNearTaps() const { return false; }

 private:
  friend class GameObject;
  friend class World;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool enabledCalled_ = false;  // OnEnable ran more recently than OnDisable
  bool updates_ = true;         // false once the empty Update above has run
  bool listed_ = false;         // in the world's update list
  uint64_t serial_ = 0;         // attach order: the order of Start and Update
};

}  // namespace curb
