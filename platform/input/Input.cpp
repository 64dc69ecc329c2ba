/*
 * Turns fed-in pointer and key changes into state that holds still while a frame reads it. The
 * feeding calls wrap their arguments in a Change and hand it to Feed, which applies it at once
 * between frames and queues it while inFrame_ is set. BeginFrame replays the queue in order.
 * EndFrame wipes the events and the down/up flags but leaves the held state, so a key held across
 * frames keeps reading as held.
 */
#include "platform/input/Input.h"

#include "platform/log/Log.h"

namespace curb {

// Gives -1 for Key::Count or a value cast from outside the enumeration, so callers test the sign
// before indexing.
int Input::Index(Key key) {
  const int index = static_cast<int>(key);
  return index >= 0 && index < kKeyCount ? index : -1;
}

void Input::PressPointer(Vector2 screenPosition) {
  // The key is a filler: Apply reads it just for the two key kinds.
  Feed({Change::Kind::Pointer, {PointerEvent::Type::Press, screenPosition}, Key::Escape});
}

void Input::ReleasePointer(Vector2 screenPosition) {
  Feed({Change::Kind::Pointer, {PointerEvent::Type::Release, screenPosition}, Key::Escape});
}

void Input::MovePointer(Vector2 screenPosition) {
  Feed({Change::Kind::Pointer, {PointerEvent::Type::Move, screenPosition}, Key::Escape});
}

void Input::SetKeyDown(Key key) {
  // Rejected here because Apply indexes the key arrays without checking.
  if (Index(key) < 0) {
    Log::Warning("input: unknown key ignored");
    return;
  }
  Feed({Change::Kind::KeyDown, {}, key});
}

void Input::SetKeyUp(Key key) {
  if (Index(key) < 0) {
    Log::Warning("input: unknown key ignored");
    return;
  }
  Feed({Change::Kind::KeyUp, {}, key});
}

bool Input::GetKey(Key key) const {
  const int index = Index(key);
  return index >= 0 && keyHeld_[index];
}

bool Input::GetKeyDown(Key key) const {
  const int index = Index(key);
  return index >= 0 && keyDownThisFrame_[index];
}

bool Input::GetKeyUp(Key key) const {
  const int index = Index(key);
  return index >= 0 && keyUpThisFrame_[index];
}

void Input::Feed(const Change& change) {
  if (inFrame_)
    deferred_.push_back(change);
  else
    Apply(change);
}

void Input::Apply(const Change& change) {
  switch (change.kind) {
    case Change::Kind::Pointer:
      frameEvents_.push_back(change.pointer);
      pointerPosition_ = change.pointer.position;
      if (change.pointer.type == PointerEvent::Type::Press) {
        pointerHeld_ = true;
        pointerDownThisFrame_ = true;
      } else if (change.pointer.type == PointerEvent::Type::Release) {
        pointerHeld_ = false;
        // A press and a release landing in the same frame leave both flags set and pointerHeld_
        // false, so a quick tap still shows.
        pointerUpThisFrame_ = true;
      }
      break;
    case Change::Kind::KeyDown: {
      const int index = Index(change.key);
      if (!keyHeld_[index]) keyDownThisFrame_[index] = true;  // key repeat is not a new press
      keyHeld_[index] = true;
      break;
    }
    case Change::Kind::KeyUp: {
      const int index = Index(change.key);
      if (keyHeld_[index]) keyUpThisFrame_[index] = true;
      keyHeld_[index] = false;
      break;
    }
  }
}

void Input::BeginFrame() {
  inFrame_ = true;
  std::vector<Change> pending;
  // Leaves deferred_ empty for the changes that arrive during this frame.
  pending.swap(deferred_);
  for (const Change& change : pending) Apply(change);
}

void Input::EndFrame() {
  inFrame_ = false;
  frameEvents_.clear();
  pointerDownThisFrame_ = false;
  pointerUpThisFrame_ = false;
  for (int i = 0; i < kKeyCount; ++i) {
    keyDownThisFrame_[i] = false;
    keyUpThisFrame_[i] = false;
  }
}

}  // namespace curb
