#pragma once
// The widget tree: rectangles laid out inside a canvas, and the widgets that
// sit on them. Nothing here draws; the window build reads these components.
//
// Layout. A Canvas fills the screen; its units are reference pixels, scaled to
// the screen by the canvas scaler. Each RectTransform places itself inside its
// parent's rectangle: anchors are fractions of the parent (0,0 bottom-left,
// 1,1 top-right), the pivot is a fraction of its own rectangle, the anchored
// position is the pivot's offset from the anchor point and sizeDelta is what
// the size adds to the anchors' span. Canvas space has y up (like the anchors);
// screen rectangles have y down (like Input). UI positions live here, not in
// the Transform: only the Transform's local scale counts (x and y, around the
// pivot, so a panel scaled to 0 takes no taps); rotation is not laid out.
// An object without a RectTransform takes its parent's rectangle.

#include <memory>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Event.h"

namespace curb {

class Canvas;
class Image;
class ToggleGroup;

// Axis-aligned rectangle: (x, y) is the minimum corner.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;

  Vector2 min() const { return {x, y}; }
  Vector2 max() const { return {x + width, y + height}; }
  Vector2 size() const { return {width, height}; }
  Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  // Minimum edges inside, maximum edges outside, so neighbours never share a point.
  bool Contains(Vector2 point) const {
    return point.x >= x && point.x < x + width && point.y >= y && point.y < y + height;
  }
  bool operator==(const Rect&) const = default;
};

// A component reference that reads as null once its object is destroyed.
template <class T>
class WidgetRef {
 public:
  WidgetRef() = default;
  WidgetRef(T* component) { Set(component); }  // NOLINT: implicit on purpose
  void Set(T* component) {
    ptr_ = component;
    owner_ = component ? component->gameObject().weak() : std::weak_ptr<GameObject>();
  }
  T* get() const {
    auto owner = owner_.lock();
    return owner && !owner->destroyed() ? ptr_ : nullptr;
  }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<GameObject> owner_;
};

class RectTransform : public Component {
 public:
  Vector2 anchorMin{0.5f, 0.5f};
  Vector2 anchorMax{0.5f, 0.5f};
  Vector2 pivot{0.5f, 0.5f};

  Vector2 anchoredPosition() const { return anchoredPosition_; }
  void SetAnchoredPosition(Vector2 value) { anchoredPosition_ = value; }
  Vector2 sizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 value) { sizeDelta_ = value; }
  void SetAnchors(Vector2 min, Vector2 max) {
    anchorMin = min;
    anchorMax = max;
  }
  // Fills the parent exactly (anchors 0..1, no offsets).
  void Stretch();

  // Own rectangle relative to the pivot, in canvas units, before scaling.
  Rect rect() const { return RectOf(gameObject()); }
  // In canvas units with the origin at the canvas's bottom-left corner, y up.
  Rect canvasRect() const { return CanvasRectOf(gameObject()); }
  // In screen pixels, origin top-left, y down.
  Rect screenRect() const { return ScreenRectOf(gameObject()); }
  // The canvas this rectangle is laid out in (the topmost one above it).
  Canvas* canvas() const { return CanvasOf(gameObject()); }

  // The same for any object (empty rectangles when it is not under a canvas).
  static Rect RectOf(const GameObject& object);
  static Rect CanvasRectOf(const GameObject& object);
  static Rect ScreenRectOf(const GameObject& object);
  static Canvas* CanvasOf(const GameObject& object);

 private:
  Vector2 anchoredPosition_{0, 0};
  Vector2 sizeDelta_{100, 100};
};

// A screen-filling root of widgets. Nested canvases lay out like any other
// rectangle and draw in their root's order.
class Canvas : public Component {
 public:
  Vector2 referenceResolution{1080, 1920};
  // Scale with the screen; false keeps one canvas unit per screen pixel.
  bool scaleWithScreenSize = true;
  // 0 matches the screen width to the reference width, 1 the height; between blends.
  float matchWidthOrHeight = 0;
  // Higher draws on top and takes taps first.
  int sortOrder = 0;

  // Screen pixels per canvas unit.
  float scaleFactor() const;
  // Canvas units covering the screen.
  Vector2 size() const;
  Vector2 ScreenToCanvas(Vector2 screen) const;
  Vector2 CanvasToScreen(Vector2 canvasPoint) const;
};

// A drawn widget: colour (alpha included) and whether it takes taps.
class Graphic : public Component {
 public:
  bool raycastTarget = true;

  Color color() const { return color_; }
  void SetColor(Color value) { color_ = value; }
  float alpha() const { return color_.a; }
  void SetAlpha(float value) { color_.a = value; }
  // Alpha after every enclosing CanvasGroup.
  float visibleAlpha() const;
  RectTransform* rectTransform() const { return gameObject().GetComponent<RectTransform>(); }

 private:
  Color color_;
};

class Image : public Graphic {
 public:
  std::string sprite;     // picture name in the resource store; empty draws a plain rectangle
  float fillAmount = 1;   // fraction drawn, from the left
  bool preserveAspect = false;
};

enum class TextAnchor {
  UpperLeft, UpperCenter, UpperRight,
  MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};

class Text : public Graphic {
 public:
  std::string text;  // UTF-8
  int fontSize = 36;
  // Above 0: a text that would not fit its rectangle is drawn smaller, down
  // to this size (a long name in a narrow column).
  int minFontSize = 0;
  TextAnchor alignment = TextAnchor::MiddleCenter;

  void SetText(std::string value) { text = std::move(value); }
  // Size the text needs on one line per '\n', in canvas units.
  float preferredWidth() const;
  float preferredHeight() const;
};

// Something the player can press. CanvasGroups above can switch it off too.
class Selectable : public Component {
 public:
  bool interactable = true;
  // Active, enabled, interactable and not inside a non-interactable group.
  bool IsInteractable() const;
};

class Button : public Selectable {
 public:
  ClickEvent onClick;
  // A press by the player: fires onClick only when interactable. True when fired.
  bool Click();
};

// Relays a press on the object's 3D collider to listeners wired in the scene,
// the way a button relays a click on a widget.
class PointerEvents : public Component {
 public:
  ClickEvent onPointerDown;
  void OnPointerDown() override { onPointerDown.Invoke(); }
};

class Toggle : public Selectable {
 public:
  BoolEvent onValueChanged;

  bool isOn() const { return isOn_; }
  // Inside a group that does not allow switching off, the last toggle on stays on.
  void SetIsOn(bool value, bool notify = true);
  ToggleGroup* group() const { return group_.get(); }
  // Joins (or with null leaves) a group, which then keeps its rule at once: a
  // toggle that joins on switches the others off, and a group that must keep
  // one on switches its first member on when none is.
  void SetGroup(ToggleGroup* value);
  // A press by the player: flips the toggle when interactable. True when handled.
  bool Click();

 private:
  friend class ToggleGroup;
  bool isOn_ = false;
  WidgetRef<ToggleGroup> group_;
};

// Keeps exactly one member on, or at most one with allowSwitchOff.
class ToggleGroup : public Component {
 public:
  bool allowSwitchOff = false;

  std::vector<Toggle*> toggles() const;
  std::vector<Toggle*> ActiveToggles() const;
  bool AnyTogglesOn() const { return !ActiveToggles().empty(); }
  void SetAllTogglesOff(bool notify = true);
  // Turns the first member on when none is and switching off is not allowed;
  // keeps only the first when several are on.
  void EnsureValidState();

  void Start() override { EnsureValidState(); }

 private:
  friend class Toggle;
  void Join(Toggle& toggle);
  void Leave(Toggle& toggle);
  void TurnOthersOff(Toggle& keep, bool notify);
  std::vector<WidgetRef<Toggle>> members_;
};

// A scroll view: moves `content` inside `viewport` (its own rectangle when
// none). Positions run 0..1; vertically 0 is the bottom, horizontally 0 the left.
// There is no inertia: positions change only when set.
class ScrollRect : public Component {
 public:
  bool horizontal = true;
  bool vertical = true;

  RectTransform* content() const { return content_.get(); }
  RectTransform* viewport() const;
  void SetContent(RectTransform* value) { content_.Set(value); }
  void SetViewport(RectTransform* value) { viewport_.Set(value); }

  float verticalNormalizedPosition() const { return NormalizedPosition(1); }
  void SetVerticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }
  float horizontalNormalizedPosition() const { return NormalizedPosition(0); }
  void SetHorizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }

 private:
  float NormalizedPosition(int axis) const;
  void SetNormalizedPosition(float value, int axis);
  WidgetRef<RectTransform> content_;
  WidgetRef<RectTransform> viewport_;
};

// A bar between minValue and maxValue; the fill image shows the fraction.
class ProgressBar : public Component {
 public:
  float minValue = 0;
  float maxValue = 1;
  FloatEvent onValueChanged;

  // Always inside [minValue, maxValue] (also after the range changes).
  float value() const;
  void SetValue(float value, bool notify = true);
  // 0 at minValue, 1 at maxValue (0 when the range is empty).
  float normalizedValue() const;
  void SetNormalizedValue(float value, bool notify = true);
  Image* fillImage() const { return fill_.get(); }
  void SetFillImage(Image* image);

 private:
  void RefreshFill();
  float value_ = 0;
  WidgetRef<Image> fill_;
};

// Fades, disables and hides from taps everything at and below its object.
class CanvasGroup : public Component {
 public:
  bool interactable = true;
  bool blocksRaycasts = true;
  // The player's presses on widgets below are swallowed and press nothing
  // (a panel still popping in or out); code may still press its controls.
  bool holdsTaps = false;

  float alpha() const { return alpha_; }
  void SetAlpha(float value);

  // Effects of the enabled groups on the object and its ancestors.
  static float AlphaAt(const GameObject& object);
  static bool InteractableAt(const GameObject& object);
  static bool BlocksRaycastsAt(const GameObject& object);
  static bool HoldsTapsAt(const GameObject& object);

 private:
  float alpha_ = 1;
};

}  // namespace curb
