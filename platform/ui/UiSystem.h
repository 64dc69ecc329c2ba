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
// When that ray meets no object that takes near taps (Component::TakesNearTaps)
// and a tap slop is set, the nearest such object within the slop gets the
// press instead: rays in rings around the point, none from a point a widget
// covers, and the first ring with a hit wins (its object nearest the point).
// The bot and the replays call OnPointerDown themselves, never through here.

#include <cmath>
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
class Camera;

class UiSystem {
 public:
  explicit UiSystem(World& world);

  // Opens the input frame and routes its presses (the world calls this first).
  void ProcessInput(Input& input);

  // The window's size in pixels; the headless default is a 1080 x 1920 portrait phone.
  Vector2 screenSize() const { return screenSize_; }
  void SetScreenSize(Vector2 value);

  // The near-miss radius in screen pixels; 0 (the default, headless) takes
  // exact hits only. The window sets it from its pixel density.
  float tapSlop() const { return tapSlop_; }
  void SetTapSlop(float pixels) { tapSlop_ = std::isfinite(pixels) && pixels > 0 ? pixels : 0.0f; }

  // Queues a press and release at a screen point, routed next frame (tests, bot).
  // False, and nothing queued, for a point off the screen.
  bool TapScreen(Vector2 screenPosition);

  // The widget a press at this point would reach, or null.
  GameObject* WidgetAt(Vector2 screenPosition) const;
  // The scene object a press at this point would reach past the widgets (the
  // first hit, or a near miss's target), or null; `exact` tells which.
  GameObject* SceneObjectAt(Vector2 screenPosition, bool* exact = nullptr) const;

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
  // The object a ray through this point hits first, or null.
  GameObject* CastAt(const Camera& camera, Vector2 screenPosition) const;
  // The nearest object that takes near taps within the slop, or null.
  GameObject* NearestNearTap(const Camera& camera, Vector2 screenPosition) const;

  World& world_;
  Vector2 screenSize_{1080, 1920};
  float tapSlop_ = 0;
  TextMeasure measure_;
  bool warnedNoCamera_ = false;
};

}  // namespace curb
