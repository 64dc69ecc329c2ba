/*
 * Computes widget rectangles and keeps the state rules of the controls. No layout is cached: each
 * query climbs from the object to its topmost canvas and comes back down one Frame per level, so a
 * change of anchors, scale or screen size shows in the next call. Group effects are found by the
 * same climb through the parents. Toggle and ToggleGroup call each other to keep the number of
 * toggles on within the group's rule, and the state is changed before listeners are told.
 */
#include "platform/ui/Widgets.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/ui/UiSystem.h"

namespace curb {

namespace {

// An object's rectangle in its own pivot-relative units, and the map from
// those units to canvas space: canvasPoint = offset + scale * localPoint.
struct Frame {
  // The pivot is the origin here, so the minimum corner is usually negative.
  Rect local;
  // Where the pivot lies in canvas space.
  Vector2 offset{0, 0};
  // Product of the local scales from below the root canvas down to this object.
  Vector2 scale{1, 1};
  const Canvas* canvas = nullptr;
};

// Puts the pivot at the canvas centre: for a width of 1080 local x runs from -540 to 540 and the
// offset of 540 maps it to 0..1080. The canvas object's own RectTransform and local scale play no
// part.
Frame RootFrame(const Canvas& canvas) {
  const Vector2 size = canvas.size();
  Frame frame;
  frame.local = Rect{-size.x * 0.5f, -size.y * 0.5f, size.x, size.y};
  frame.offset = size * 0.5f;
  frame.canvas = &canvas;
  return frame;
}

Frame ChildFrame(const Frame& parent, const GameObject& object) {
  const Vector3 localScale = object.transform().localScale();
  Frame frame;
  frame.canvas = parent.canvas;
  frame.scale = parent.scale * Vector2(localScale.x, localScale.y);
  const RectTransform* rt = object.GetComponent<RectTransform>();
  // A plain object shares its parent's rectangle and pivot, but its own scale still applies to
  // what is below it.
  if (!rt) {
    frame.local = parent.local;
    frame.offset = parent.offset;
    return frame;
  }
  const Vector2 parentMin = parent.local.min();
  const Vector2 parentSize = parent.local.size();
  const Vector2 anchorMin = parentMin + parentSize * rt->anchorMin;
  const Vector2 anchorMax = parentMin + parentSize * rt->anchorMax;
  // With both anchors at one point the span is zero and sizeDelta is the whole size. Stretched
  // over a 1080 wide parent, a sizeDelta of -40 gives 1040.
  const Vector2 size = (anchorMax - anchorMin) + rt->sizeDelta();
  const Vector2 pivotInParent = anchorMin + (anchorMax - anchorMin) * rt->pivot + rt->anchoredPosition();
  const Vector2 min = -size * rt->pivot;
  frame.local = Rect{min.x, min.y, size.x, size.y};
  // Uses the parent's scale, not the object's own: the pivot's place is in parent units, and the
  // own scale stretches only what lies around the pivot.
  frame.offset = parent.offset + parent.scale * pivotInParent;
  return frame;
}

// Walks down from the topmost canvas above the object; none when there is no canvas.
std::optional<Frame> FrameOf(const GameObject& object) {
  std::vector<const GameObject*> chain;
  for (const Transform* t = &object.transform(); t; t = t->parent()) chain.push_back(&t->gameObject());
  int rootIndex = -1;
  // The chain starts at the object and ends at the scene root, so searching from the back finds
  // the topmost canvas. Anything above that canvas is left out of the layout.
  for (int i = static_cast<int>(chain.size()) - 1; i >= 0; --i) {
    if (chain[i]->GetComponent<Canvas>()) {
      rootIndex = i;
      break;
    }
  }
  if (rootIndex < 0) return std::nullopt;
  Frame frame = RootFrame(*chain[rootIndex]->GetComponent<Canvas>());
  // Each frame needs its parent's, hence the order from just below the canvas down to the object.
  // For the canvas object itself the loop does not run.
  for (int i = rootIndex - 1; i >= 0; --i) frame = ChildFrame(frame, *chain[i]);
  return frame;
}

Rect ToCanvas(const Frame& frame) {
  const Vector2 a = frame.offset + frame.scale * frame.local.min();
  const Vector2 b = frame.offset + frame.scale * frame.local.max();
  // A negative scale swaps the corners. Sorting them keeps width and height from going negative,
  // which Contains relies on: offset 100, scale -1 and local -20..80 give 120 and 20, hence x = 20
  // and width 100.
  const Vector2 lo = glm::min(a, b);
  const Vector2 hi = glm::max(a, b);
  return Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

bool Finite(float value) { return std::isfinite(value); }

}  // namespace

// ---------------------------------------------------------------- RectTransform

void RectTransform::Stretch() {
  // The pivot can stay as it is: with no offset and no extra size the rectangle covers the parent
  // for any pivot.
  anchorMin = {0, 0};
  anchorMax = {1, 1};
  anchoredPosition_ = {0, 0};
  sizeDelta_ = {0, 0};
}

Rect RectTransform::RectOf(const GameObject& object) {
  const auto frame = FrameOf(object);
  return frame ? frame->local : Rect{};
}

Rect RectTransform::CanvasRectOf(const GameObject& object) {
  const auto frame = FrameOf(object);
  return frame ? ToCanvas(*frame) : Rect{};
}

Rect RectTransform::ScreenRectOf(const GameObject& object) {
  const auto frame = FrameOf(object);
  if (!frame) return Rect{};
  const Rect r = ToCanvas(*frame);
  const float s = frame->canvas->scaleFactor();
  const float screenHeight = frame->canvas->world().ui().screenSize().y;
  // Flipping y makes the top edge the minimum. On a screen 1920 high at scale 1, a rectangle from
  // y = 100 to 150 starts at 1920 - 150 = 1770.
  return Rect{r.x * s, screenHeight - (r.y + r.height) * s, r.width * s, r.height * s};
}

// Keeps overwriting the result on the way up, so the last canvas found wins, the same one FrameOf
// lays out from.
Canvas* RectTransform::CanvasOf(const GameObject& object) {
  Canvas* found = nullptr;
  for (const Transform* t = &object.transform(); t; t = t->parent())
    if (Canvas* canvas = t->gameObject().GetComponent<Canvas>()) found = canvas;
  return found;
}

// ---------------------------------------------------------------- Canvas

float Canvas::scaleFactor() const {
  if (!scaleWithScreenSize) return 1;
  const Vector2 screen = world().ui().screenSize();
  if (referenceResolution.x <= 0 || referenceResolution.y <= 0) return 1;
  // Blend in log space so that doubling one side and halving the other cancel out.
  const float logWidth = std::log2(screen.x / referenceResolution.x);
  const float logHeight = std::log2(screen.y / referenceResolution.y);
  const float match = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
  // On a 2160 x 1920 screen with a 1080 x 1920 reference the logs are 1 and 0, so a match of 0
  // gives 2, 1 gives 1 and 0.5 gives about 1.41.
  return std::exp2(logWidth + (logHeight - logWidth) * match);
}

Vector2 Canvas::size() const { return world().ui().screenSize() / scaleFactor(); }

// Inverse of CanvasToScreen: both divide or multiply by the same factor and flip y against the
// screen height.
Vector2 Canvas::ScreenToCanvas(Vector2 screen) const {
  const float s = scaleFactor();
  return Vector2(screen.x / s, (world().ui().screenSize().y - screen.y) / s);
}

Vector2 Canvas::CanvasToScreen(Vector2 canvasPoint) const {
  const float s = scaleFactor();
  return Vector2(canvasPoint.x * s, world().ui().screenSize().y - canvasPoint.y * s);
}

// ---------------------------------------------------------------- Graphic, Text

float Graphic::visibleAlpha() const { return color_.a * CanvasGroup::AlphaAt(gameObject()); }

// Measured at fontSize, even where minFontSize would let the text be drawn smaller.
float Text::preferredWidth() const { return world().ui().MeasureText(text, fontSize).x; }

float Text::preferredHeight() const { return world().ui().MeasureText(text, fontSize).y; }

// ---------------------------------------------------------------- Selectable, Button

bool Selectable::IsInteractable() const {
  return interactable && isActiveAndEnabled() && CanvasGroup::InteractableAt(gameObject());
}

bool Button::Click() {
  if (!IsInteractable()) return false;
  onClick.Invoke();
  return true;
}

// ---------------------------------------------------------------- Toggle, ToggleGroup

void Toggle::SetIsOn(bool value, bool notify) {
  ToggleGroup* owner = group();
  // Only the sole active toggle is held on; if several are on, any of them may still be switched
  // off. A refused change fires no event.
  if (!value && isOn_ && owner && !owner->allowSwitchOff) {
    const auto on = owner->ActiveToggles();
    if (on.size() == 1 && on.front() == this) return;  // the group's last one stays on
  }
  if (isOn_ == value) return;
  // The own state is set before the others are turned off, so their listeners already see this
  // toggle on. When B replaces A, A reports false first and B reports true after it.
  isOn_ = value;
  if (value && owner) owner->TurnOthersOff(*this, notify);
  if (notify) onValueChanged.Invoke(value);
}

void Toggle::SetGroup(ToggleGroup* value) {
  if (ToggleGroup* old = group()) old->Leave(*this);
  group_.Set(value);
  if (!value) return;
  // Joining comes first, so that the checks below count this toggle. An off toggle that joins an
  // empty group without allowSwitchOff is its first member and is switched on at once.
  value->Join(*this);
  if (isOn_) value->TurnOthersOff(*this, true);
  value->EnsureValidState();
}

bool Toggle::Click() {
  if (!IsInteractable()) return false;
  // The group may refuse to switch its last toggle off; the press still counts as handled.
  SetIsOn(!isOn_);
  return true;
}

// Builds a new list, so members may join or leave while a caller loops over it. References to
// destroyed toggles are skipped here and dropped at the next Join or Leave.
std::vector<Toggle*> ToggleGroup::toggles() const {
  std::vector<Toggle*> alive;
  for (const auto& member : members_)
    if (Toggle* toggle = member.get()) alive.push_back(toggle);
  return alive;
}

std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
  std::vector<Toggle*> on;
  for (Toggle* toggle : toggles())
    if (toggle->isOn()) on.push_back(toggle);
  return on;
}

void ToggleGroup::SetAllTogglesOff(bool notify) {
  const bool allowed = allowSwitchOff;
  // SetIsOn would refuse to switch off the last toggle, so the rule is lifted for the loop and
  // then restored. A group that normally keeps one on is left with none until it is next checked
  // or a toggle is switched on.
  allowSwitchOff = true;
  for (Toggle* toggle : toggles()) toggle->SetIsOn(false, notify);
  allowSwitchOff = allowed;
}

void ToggleGroup::EnsureValidState() {
  const auto members = toggles();
  if (members.empty()) return;
  const auto on = ActiveToggles();
  if (on.empty()) {
    if (!allowSwitchOff) members.front()->SetIsOn(true);
    return;
  }
  // First means earliest to join, since members_ keeps the order of joining.
  if (on.size() > 1) TurnOthersOff(*on.front(), true);
}

void ToggleGroup::Join(Toggle& toggle) {
  std::erase_if(members_, [](const WidgetRef<Toggle>& member) { return member.get() == nullptr; });
  // Joining twice keeps the original place and adds no second entry.
  for (const auto& member : members_)
    if (member.get() == &toggle) return;
  members_.emplace_back(&toggle);
}

void ToggleGroup::Leave(Toggle& toggle) {
  std::erase_if(members_, [&toggle](const WidgetRef<Toggle>& member) {
    Toggle* held = member.get();
    return held == nullptr || held == &toggle;
  });
}

void ToggleGroup::TurnOthersOff(Toggle& keep, bool notify) {
  for (Toggle* toggle : toggles()) {
    if (toggle == &keep || !toggle->isOn_) continue;
    // Writes the field directly and so bypasses the check in SetIsOn. Callers make sure that
    // `keep` is already on, so the group still has one.
    toggle->isOn_ = false;
    if (notify) toggle->onValueChanged.Invoke(false);
  }
}

// ---------------------------------------------------------------- ScrollRect

RectTransform* ScrollRect::viewport() const {
  if (RectTransform* view = viewport_.get()) return view;
  return gameObject().GetComponent<RectTransform>();
}

float ScrollRect::NormalizedPosition(int axis) const {
  RectTransform* body = content();
  RectTransform* view = viewport();
  if (!body || !view) return 0;
  const Rect contentRect = body->canvasRect();
  const Rect viewRect = view->canvasRect();
  const float contentMin = axis == 0 ? contentRect.x : contentRect.y;
  const float viewMin = axis == 0 ? viewRect.x : viewRect.y;
  const float hidden = axis == 0 ? contentRect.width - viewRect.width : contentRect.height - viewRect.height;
  // When the content fits there is no hidden length to divide by, so the answer is simply one end
  // or the other.
  if (hidden <= 0) return viewMin > contentMin ? 1.0f : 0.0f;
  // With a view 400 high at 0 and content 1000 high, 600 is hidden: content starting at 0 gives 0,
  // and content starting at -600 gives 1.
  return (viewMin - contentMin) / hidden;
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
  if (!Finite(value)) {
    Log::Warning("scroll position ignored: not a number");
    return;
  }
  RectTransform* body = content();
  RectTransform* view = viewport();
  if (!body || !view) {
    Log::Warning("scroll view without content: " + gameObject().name);
    return;
  }
  value = std::clamp(value, 0.0f, 1.0f);
  const Rect contentRect = body->canvasRect();
  const Rect viewRect = view->canvasRect();
  const float contentMin = axis == 0 ? contentRect.x : contentRect.y;
  const float viewMin = axis == 0 ? viewRect.x : viewRect.y;
  const float hidden = axis == 0 ? contentRect.width - viewRect.width : contentRect.height - viewRect.height;
  // The content's minimum edge should end up `value * hidden` below the view's. For a view of 400
  // and content of 1000 both starting at 0, a value of 1 gives a shift of -600.
  const float shift = viewMin - value * hidden - contentMin;  // canvas units
  // The anchored position is in the parent's units, which its scale stretches.
  float parentScale = 1;
  if (Transform* parent = body->transform().parent()) {
    if (const auto frame = FrameOf(parent->gameObject())) parentScale = axis == 0 ? frame->scale.x : frame->scale.y;
  }
  // Under a parent scaled to nothing no move would show and the division would blow up, so the
  // position is left alone.
  if (std::fabs(parentScale) < 1e-6f) return;
  Vector2 position = body->anchoredPosition();
  // At a parent scale of 0.5, a shift of -600 canvas units needs -1200 here.
  position[axis] += shift / parentScale;
  body->SetAnchoredPosition(position);
}

// ---------------------------------------------------------------- ProgressBar

float ProgressBar::value() const {
  // Clamps on reading, so a range changed since the last SetValue is respected. The ends are
  // sorted because std::clamp needs them in order and minValue may be the larger.
  const float lo = std::min(minValue, maxValue);
  const float hi = std::max(minValue, maxValue);
  return std::clamp(value_, lo, hi);
}

void ProgressBar::SetValue(float value, bool notify) {
  if (!Finite(value)) {
    Log::Warning("progress value ignored: not a number");
    return;
  }
  // Compares clamped values: at 1 in a range of 0..1, setting 3 leaves 1 and fires nothing. The
  // fill is refreshed in either case, since the range may have changed, and before the event, so
  // listeners find it up to date.
  const float before = this->value();
  value_ = value;
  const float after = this->value();
  value_ = after;
  RefreshFill();
  if (notify && after != before) onValueChanged.Invoke(after);
}

float ProgressBar::normalizedValue() const {
  const float span = maxValue - minValue;
  // Guards the division for an empty range. A reversed range works too: from 10 to 0, a value of
  // 2.5 gives -7.5 / -10 = 0.75.
  if (std::fabs(span) < 1e-9f) return 0;
  return (value() - minValue) / span;
}

void ProgressBar::SetNormalizedValue(float value, bool notify) {
  if (!Finite(value)) {
    Log::Warning("progress value ignored: not a number");
    return;
  }
  // In a range of 20 to 60, 0.25 becomes 30. SetValue then does the clamping, the fill and the
  // event.
  SetValue(minValue + (maxValue - minValue) * std::clamp(value, 0.0f, 1.0f), notify);
}

void ProgressBar::SetFillImage(Image* image) {
  fill_.Set(image);
  RefreshFill();
}

// Runs from the setters only; after a direct change of minValue or maxValue the image follows at
// the next one.
void ProgressBar::RefreshFill() {
  if (Image* fill = fill_.get()) fill->fillAmount = normalizedValue();
}

// ---------------------------------------------------------------- CanvasGroup

void CanvasGroup::SetAlpha(float value) {
  // NaN would pass through std::clamp unchanged and then spoil each product in AlphaAt.
  if (!Finite(value)) return;
  alpha_ = std::clamp(value, 0.0f, 1.0f);
}

// Nested groups multiply: 0.5 inside 0.5 shows at 0.25. Disabled groups count as absent.
float CanvasGroup::AlphaAt(const GameObject& object) {
  float alpha = 1;
  for (const Transform* t = &object.transform(); t; t = t->parent())
    for (const CanvasGroup* group : t->gameObject().GetComponents<CanvasGroup>())
      if (group->enabled()) alpha *= group->alpha_;
  return alpha;
}

// One group that is not interactable anywhere above is enough; a nearer one cannot override it.
bool CanvasGroup::InteractableAt(const GameObject& object) {
  for (const Transform* t = &object.transform(); t; t = t->parent())
    for (const CanvasGroup* group : t->gameObject().GetComponents<CanvasGroup>())
      if (group->enabled() && !group->interactable) return false;
  return true;
}

bool CanvasGroup::BlocksRaycastsAt(const GameObject& object) {
  for (const Transform* t = &object.transform(); t; t = t->parent())
    for (const CanvasGroup* group : t->gameObject().GetComponents<CanvasGroup>())
      if (group->enabled() && !group->blocksRaycasts) return false;
  return true;
}

// Differs from blocksRaycasts in where the tap ends: here the widget is still found and uses up
// the press, while a group that does not block lets it go to whatever lies behind.
bool CanvasGroup::HoldsTapsAt(const GameObject& object) {
  for (const Transform* t = &object.transform(); t; t = t->parent())
    for (const CanvasGroup* group : t->gameObject().GetComponents<CanvasGroup>())
      if (group->enabled() && group->holdsTaps) return true;
  return false;
}

}  // namespace curb
