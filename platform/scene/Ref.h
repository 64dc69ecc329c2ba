#pragma once
// A handle to a scene object or to one of its components that reads as null
// once the object is destroyed. Hold one wherever the holder may outlive the
// target's scene: an object kept across scene loads pointing into the level
// scene, a service keeping a callback's owner.
//
//   Ref<Text> caption;                   // null
//   caption = label->GetComponent<Text>();
//   if (caption) caption->SetText("…");  // false from the moment it is destroyed
//   Text* raw = caption.get();           // null then too
//
// It reads as null as soon as Destroy marks the object (its removal waits for
// the end of the frame), and after the object's scene unloads or its World
// goes. A component lives and dies with its object. Copying costs one weak
// count; every read locks the object's weak life once, so keep `get()` in a
// local across a loop. `->` and `*` on a null Ref are as wrong as on a null
// pointer: test it first. Main thread only, as the scene is.

#include <cstddef>
#include <memory>
#include <type_traits>

#include "platform/scene/GameObject.h"

namespace curb {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Set(target); }
  Ref& operator=(T* target) {
    Set(target);
    return *this;
  }
  Ref& operator=(std::nullptr_t) {
    Set(nullptr);
    return *this;
  }

  T* get() const {
    const std::shared_ptr<GameObject> object = life_.lock();
    return object && !object->destroyed() ? target_ : nullptr;
  }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }

  // Compares what the handle reads now: a destroyed target equals nullptr.
  friend bool operator==(const Ref& ref, const T* target) { return ref.get() == target; }

 private:
  void Set(T* target) {
    target_ = target;
    if (!target) {
      life_.reset();
    } else if constexpr (std::is_same_v<std::remove_const_t<T>, GameObject>) {
      life_ = const_cast<GameObject*>(target)->weak();
    } else {
      static_assert(std::is_base_of_v<Component, T>, "Ref holds a GameObject or a Component");
      life_ = target->gameObject().weak();
    }
  }

  std::weak_ptr<GameObject> life_;
  T* target_ = nullptr;
};

}  // namespace curb
