#pragma once
// Pointer and keyboard state for one frame.
//
// Screen coordinates are pixels with the origin at the top-left corner of the
// window and y growing downwards (the way SDL reports them).
//
// The window build (or a test, or the bot) feeds events in; the frame reads
// them. The UI system opens each frame with BeginFrame and the world closes it
// with EndFrame. An event fed in while a frame runs (a bot tapping from its
// Update) belongs to the next frame, so it is never lost and never seen twice.

#include <vector>

#include "platform/math/Math.h"

namespace curb {

enum class Key {
  Escape,
  Space,
  Enter,
  Back,  // Android back button (mapped from AC Back / Escape on desktop)
  Left,
  Right,
  Up,
  Down,
  Delete,
  Backspace,
  Tab,
  F1,
  F2,
  F3,
  F4,
  F5,
  Count
};

struct PointerEvent {
  enum class Type { Press, Release, Move };
  Type type = Type::Press;
  Vector2 position{0, 0};
};

class Input {
 public:
  // --- feeding
  void PressPointer(Vector2 screenPosition);
  void ReleasePointer(Vector2 screenPosition);
  void MovePointer(Vector2 screenPosition);
  void SetKeyDown(Key key);
  void SetKeyUp(Key key);

  // --- reading (this frame)
  Vector2 pointerPosition() const { return pointerPosition_; }
  bool GetPointer() const { return pointerHeld_; }
  bool GetPointerDown() const { return pointerDownThisFrame_; }
  bool GetPointerUp() const { return pointerUpThisFrame_; }
  // Pointer events of this frame, in the order they happened.
  const std::vector<PointerEvent>& pointerEvents() const { return frameEvents_; }

  bool GetKey(Key key) const;
  // True only during the frame the key went down (or up).
  bool GetKeyDown(Key key) const;
  bool GetKeyUp(Key key) const;

  // --- frame bracket
  // Applies what was fed in while the previous frame ran.
  void BeginFrame();
  // Clears this frame's events and the down/up flags.
  void EndFrame();

 private:
  struct Change {
    enum class Kind { Pointer, KeyDown, KeyUp };
    Kind kind = Kind::Pointer;
    PointerEvent pointer;
    Key key = Key::Escape;
  };
  void Feed(const Change& change);
  void Apply(const Change& change);
  static int Index(Key key);

  static constexpr int kKeyCount = static_cast<int>(Key::Count);
  bool inFrame_ = false;
  std::vector<Change> deferred_;
  std::vector<PointerEvent> frameEvents_;
  Vector2 pointerPosition_{0, 0};
  bool pointerHeld_ = false;
  bool pointerDownThisFrame_ = false;
  bool pointerUpThisFrame_ = false;
  bool keyHeld_[kKeyCount] = {};
  bool keyDownThisFrame_[kKeyCount] = {};
  bool keyUpThisFrame_[kKeyCount] = {};
};

}  // namespace curb
