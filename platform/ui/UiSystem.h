#pragma once
// Routes the player's pointer: widgets first, then the 3D scene.
//
// Each press of a frame goes to the topmost widget under the pointer that
// takes taps: a Graphic with raycastTarget, in an enabled canvas, not below a
// CanvasGroup that lets taps through. Topmost means the highest canvas sort
// order, then the last in draw order (depth first, later siblings on top).
// The nearest Button or Toggle at or above that widget is pressed when it is
// interactable and no CanvasGroup above holds taps; either way the widget
// swallows the tap. A press that meets no
// widget becomes a ray from the main camera into the scene, and every active
// enabled component on the collider's object hit first gets OnPointerDown.

#include <functional>
#include <string_view>
#include <vector>

#include "platform/math/Math.h"

namespace curb {

class World;
class Input;
class GameObject;
class Graphic;
class Canvas;

class UiSystem {
 public:
  explicit UiSystem(World& world);

  // Opens the input frame and routes its presses (the world calls this first).
  void ProcessInput(Input& input);

  // The window's size in pixels; the headless default is a 1080 x 1920 portrait phone.
  Vector2 screenSize() const { return screenSize_; }
  void SetScreenSize(Vector2 value);

  // Queues a press and release at a screen point, routed next frame (tests, bot).
  // False, and nothing queued, for a point off the screen.
  bool TapScreen(Vector2 screenPosition);

  // The widget a press at this point would reach, or null.
  GameObject* WidgetAt(Vector2 screenPosition) const;

  // Graphics that would be drawn, back to front.
  std::vector<Graphic*> GraphicsInDrawOrder() const;

  // Text size in canvas units. The window build sets the font's measure; the
  // headless estimate is one em for wide (CJK) characters, 0.55 em for others.
  using TextMeasure = std::function<Vector2(std::string_view text, int fontSize)>;
  void SetTextMeasure(TextMeasure measure) { measure_ = std::move(measure); }
  Vector2 MeasureText(std::string_view text, int fontSize) const;

 private:
  struct Candidate {
    Graphic* graphic;
    bool takesTaps;
  };
  std::vector<Candidate> Collect() const;
  void RoutePress(Vector2 screenPosition);
  void PressWidget(GameObject& widget);
  void PressScene(Vector2 screenPosition);

  World& world_;
  Vector2 screenSize_{1080, 1920};
  TextMeasure measure_;
  bool warnedNoCamera_ = false;
};

}  // namespace curb
