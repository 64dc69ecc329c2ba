/*
 * Works out the draw order of the UI graphics and uses it to route presses, first to a widget and
 * otherwise into the scene along a camera ray. ProcessInput hands each press to RoutePress, which
 * tests the collected graphics from the top down and turns to PressScene when none is hit. The
 * list is collected afresh for each press, so what one handler shows or hides already counts for
 * the next press. A scene press that misses may still reach an object close by, within tapSlop_.
 * MeasureText stands apart and sizes text.
 */
#include "platform/ui/UiSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/input/Input.h"
#include "platform/log/Log.h"
#include "platform/physics/Physics.h"
#include "platform/render/Camera.h"
#include "platform/scene/World.h"
#include "platform/ui/Widgets.h"

namespace curb {

namespace {

// A nested canvas is reached by the tree walk from its root, so treating it as a root too would
// list its graphics twice.
bool IsRootCanvas(const Canvas& canvas) {
  for (const Transform* t = canvas.transform().parent(); t; t = t->parent())
    if (t->gameObject().GetComponent<Canvas>()) return false;
  return true;
}

bool CanvasesEnabled(const GameObject& object) {
  for (const Canvas* canvas : object.GetComponents<Canvas>())
    if (!canvas->enabled()) return false;
  return true;
}

// An object without a group, or with only disabled ones, does not let taps through.
bool GroupsLetTapsThrough(const GameObject& object) {
  for (const CanvasGroup* group : object.GetComponents<CanvasGroup>())
    if (group->enabled() && !group->blocksRaycasts) return true;
  return false;
}

// Depth first, parents before children, earlier siblings first: the draw order.
void CollectTree(const GameObject& object, bool takesTaps, std::vector<Graphic*>& graphics,
                 std::vector<bool>& taps) {
  // An inactive object or a disabled canvas cuts off the whole subtree, while a disabled graphic
  // below skips only itself.
  if (object.destroyed() || !object.activeInHierarchy() || !CanvasesEnabled(object)) return;
  // Once off, this stays off for the whole subtree: a child group that blocks raycasts cannot turn
  // taps back on.
  takesTaps = takesTaps && !GroupsLetTapsThrough(object);
  for (Graphic* graphic : object.GetComponents<Graphic>()) {
    if (!graphic->enabled()) continue;
    graphics.push_back(graphic);
    // Pushed together with the graphic, so both vectors share one index; Collect pairs them by it.
    taps.push_back(takesTaps && graphic->raycastTarget);
  }
  for (const Transform* child : object.transform().children()) CollectTree(child->gameObject(), takesTaps, graphics, taps);
}

// UTF-8 decoding for the headless text estimate; a broken byte counts as one narrow character.
char32_t NextCodePoint(std::string_view text, size_t& i) {
  const auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
  const unsigned char lead = byte(i);
  // The lead byte tells how many bytes follow: 0xE2 gives 2. A stray continuation byte gives 0 and
  // is returned as it is.
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (i + extra >= text.size()) extra = 0;  // cut short
  // Keeps the payload bits of the lead byte. For E2 82 AC the mask is 0x0F, leaving 2; the loop
  // then makes 0x82 and finally 0x20AC.
  char32_t code = extra == 0 ? lead : lead & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) code = (code << 6) | (byte(i + k) & 0x3F);
  i += 1 + extra;
  return code;
}

bool IsWide(char32_t code) {
  return (code >= 0x1100 && code <= 0x115F) || (code >= 0x2E80 && code <= 0xA4CF) ||
         (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0xF900 && code <= 0xFAFF) ||
         (code >= 0xFE30 && code <= 0xFE4F) || (code >= 0xFF00 && code <= 0xFF60) ||
         (code >= 0xFFE0 && code <= 0xFFE6) || code >= 0x1F300;
}

}  // namespace

UiSystem::UiSystem(World& world) : world_(world) {}

void UiSystem::SetScreenSize(Vector2 value) {
  // The comparison is negated so that NaN is refused as well. A refused size leaves the old one in
  // place.
  if (!(value.x >= 1 && value.y >= 1) || !std::isfinite(value.x) || !std::isfinite(value.y)) {
    Log::Warning("screen size ignored: " + std::to_string(value.x) + " x " + std::to_string(value.y));
    return;
  }
  screenSize_ = value;
}

bool UiSystem::TapScreen(Vector2 screenPosition) {
  // The far edges are outside: on a screen 1080 wide, x = 1079.5 is accepted and x = 1080 is not.
  if (!(screenPosition.x >= 0 && screenPosition.y >= 0 && screenPosition.x < screenSize_.x &&
        screenPosition.y < screenSize_.y)) {
    Log::Warning("tap off the screen ignored: " + std::to_string(screenPosition.x) + ", " +
                 std::to_string(screenPosition.y));
    return false;
  }
  // The tap is only fed to the input here and gets routed by ProcessInput, so true means it was
  // accepted, not that it hit something.
  world_.input().PressPointer(screenPosition);
  world_.input().ReleasePointer(screenPosition);
  return true;
}

void UiSystem::ProcessInput(Input& input) {
  input.BeginFrame();
  // A handler may feed more input; that goes to the next frame, but copy to be safe.
  const std::vector<PointerEvent> events = input.pointerEvents();
  // Only presses act; other pointer events are passed over.
  for (const PointerEvent& event : events)
    if (event.type == PointerEvent::Type::Press) RoutePress(event.position);
}

std::vector<UiSystem::Candidate> UiSystem::Collect() const {
  std::vector<Canvas*> roots;
  for (Canvas* canvas : world_.FindObjectsOfType<Canvas>())
    if (IsRootCanvas(*canvas)) roots.push_back(canvas);
  // Creation order breaks ties, so a later canvas of equal order draws on top.
  std::stable_sort(roots.begin(), roots.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortOrder < b->sortOrder; });
  std::vector<Graphic*> graphics;
  std::vector<bool> taps;
  for (const Canvas* canvas : roots) {
    const GameObject& object = canvas->gameObject();
    bool takesTaps = true;
    // The tree walk starts at the canvas itself, so groups above it have to be checked here.
    for (const Transform* t = object.transform().parent(); t; t = t->parent())
      if (GroupsLetTapsThrough(t->gameObject())) takesTaps = false;
    CollectTree(object, takesTaps, graphics, taps);
  }
  std::vector<Candidate> candidates;
  candidates.reserve(graphics.size());
  for (size_t i = 0; i < graphics.size(); ++i) candidates.push_back({graphics[i], taps[i]});
  return candidates;
}

std::vector<Graphic*> UiSystem::GraphicsInDrawOrder() const {
  std::vector<Graphic*> graphics;
  for (const Candidate& candidate : Collect()) graphics.push_back(candidate.graphic);
  return graphics;
}

GameObject* UiSystem::WidgetAt(Vector2 screenPosition) const {
  const std::vector<Candidate> candidates = Collect();
  // Backwards through the draw order, so the graphic drawn on top wins. One that takes no taps is
  // passed over and those beneath it get their turn.
  for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
    if (!it->takesTaps) continue;
    GameObject& object = it->graphic->gameObject();
    if (RectTransform::ScreenRectOf(object).Contains(screenPosition)) return &object;
  }
  return nullptr;
}

void UiSystem::RoutePress(Vector2 screenPosition) {
  // A graphic that takes taps stops the press even if no button or toggle is found for it; the
  // scene does not get it.
  if (GameObject* widget = WidgetAt(screenPosition)) {
    PressWidget(*widget);
    return;
  }
  PressScene(screenPosition);
}

void UiSystem::PressWidget(GameObject& widget) {
  if (CanvasGroup::HoldsTapsAt(widget)) return;
  // Climbs from the hit graphic to the nearest active button or toggle, so a press on a label
  // inside a button clicks the button. Disabled ones are skipped and the climb goes on.
  for (Transform* t = &widget.transform(); t; t = t->parent()) {
    GameObject& object = t->gameObject();
    for (Button* button : object.GetComponents<Button>()) {
      if (!button->isActiveAndEnabled()) continue;
      button->Click();
      // Leaves right after the click, since its handler may have destroyed the objects being
      // walked.
      return;
    }
    for (Toggle* toggle : object.GetComponents<Toggle>()) {
      if (!toggle->isActiveAndEnabled()) continue;
      toggle->Click();
      return;
    }
  }
}

GameObject* UiSystem::CastAt(const Camera& camera, Vector2 screenPosition) const {
  const Ray ray = camera.ScreenPointToRay(screenPosition, screenSize_);
  RaycastHit hit;
  if (!world_.physics().Raycast(ray.origin, ray.direction, hit, camera.farClip - camera.nearClip,
                                Layers::DefaultRaycastMask))
    return nullptr;
  return &hit.gameObject();
}

namespace {

bool TakesNearTaps(const GameObject& object) {
  for (const auto& component : object.components())
    if (component->isActiveAndEnabled() && component->TakesNearTaps()) return true;
  return false;
}

}  // namespace

GameObject* UiSystem::NearestNearTap(const Camera& camera, Vector2 screenPosition) const {
  // Rings a quarter of the slop apart, samples about a fifth of the slop apart
  // along each: finer than a car's width at any slop.
  constexpr int kRings = 4;
  // Collected once for all sample points; calling WidgetAt for each would walk the canvases up to
  // 80 times.
  const std::vector<Candidate> widgets = Collect();
  const auto covered = [&](Vector2 point) {
    for (const Candidate& candidate : widgets)
      if (candidate.takesTaps && RectTransform::ScreenRectOf(candidate.graphic->gameObject()).Contains(point)) return true;
    return false;
  };
  for (int ring = 1; ring <= kRings; ++ring) {
    // With a slop of 20 the radii are 5, 10, 15 and 20, with 8, 16, 24 and 32 samples. More
    // samples on wider rings keep the spacing even.
    const float radius = tapSlop_ * static_cast<float>(ring) / kRings;
    const int samples = 8 * ring;
    GameObject* best = nullptr;
    float bestDistance = 0;
    for (int i = 0; i < samples; ++i) {
      const float angle = 6.2831853f * static_cast<float>(i) / static_cast<float>(samples);
      const Vector2 point = screenPosition + Vector2(std::cos(angle), std::sin(angle)) * radius;
      // Points under a widget are skipped, so a near tap cannot reach an object through the UI.
      if (point.x < 0 || point.y < 0 || point.x >= screenSize_.x || point.y >= screenSize_.y || covered(point)) continue;
      GameObject* object = CastAt(camera, point);
      if (!object || !TakesNearTaps(*object)) continue;
      // Two targets on one ring: the one whose middle is nearer the finger.
      const Vector3 middle = camera.WorldToScreenPoint(object->transform().position(), screenSize_);
      const float distance = glm::length(Vector2(middle.x, middle.y) - screenPosition);
      if (!best || distance < bestDistance) {
        best = object;
        bestDistance = distance;
      }
    }
    // An inner ring wins outright, even if an object found further out has its middle nearer the
    // finger.
    if (best) return best;
  }
  return nullptr;
}

GameObject* UiSystem::SceneObjectAt(Vector2 screenPosition, bool* exact) const {
  if (exact) *exact = true;
  const Camera* camera = Camera::Main(world_);
  if (!camera) return nullptr;
  GameObject* target = CastAt(*camera, screenPosition);
  // An exact hit that takes near taps is kept. Any other hit, or none, gives way to a near target
  // if there is one; without one the exact result stands.
  if (tapSlop_ > 0 && !(target && TakesNearTaps(*target)))
    if (GameObject* near = NearestNearTap(*camera, screenPosition)) {
      target = near;
      if (exact) *exact = false;
    }
  return target;
}

void UiSystem::PressScene(Vector2 screenPosition) {
  if (!Camera::Main(world_)) {
    if (!warnedNoCamera_) Log::Warning("tap not sent into the scene: no active camera");
    // Keeps repeated taps from filling the log.
    warnedNoCamera_ = true;
    return;
  }
  GameObject* target = SceneObjectAt(screenPosition);
  if (!target) return;
  GameObject& object = *target;
  const auto alive = object.weak();
  std::vector<Component*> components;
  // Copied first, because a handler may change the object's component list during the loop.
  for (const auto& component : object.components()) components.push_back(component.get());
  for (Component* component : components) {
    // A handler may destroy the object or switch the others off.
    if (!World::Alive(alive)) return;
    // Every enabled component hears the press, unlike a widget press, which ends at the first
    // button or toggle.
    if (component->isActiveAndEnabled()) component->OnPointerDown();
  }
}

Vector2 UiSystem::MeasureText(std::string_view text, int fontSize) const {
  // A measuring function, when set, replaces the estimate below entirely.
  if (measure_) return measure_(text, fontSize);
  const float em = static_cast<float>(std::max(fontSize, 0));
  float widest = 0;
  float line = 0;
  int lines = 1;
  for (size_t i = 0; i < text.size();) {
    const char32_t code = NextCodePoint(text, i);
    if (code == U'\n') {
      widest = std::max(widest, line);
      line = 0;
      ++lines;
      continue;
    }
    // At size 10, "ab" and "c" on two lines are 11 and 5.5 wide, which gives 11 x 24.
    line += IsWide(code) ? em : 0.55f * em;
  }
  // The last line has no newline after it to trigger the comparison in the loop.
  widest = std::max(widest, line);
  return Vector2(widest, text.empty() ? 0.0f : lines * em * 1.2f);
}

}  // namespace curb
