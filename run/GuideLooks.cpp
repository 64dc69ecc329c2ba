/*
 * Shows the tutorial's instruction chip and the ghost hand that answers a wrong tap. On each
 * update the tip reads the guided vehicle through the play context, picks the line for that step
 * and places the chip beside the vehicle's point on the canvas. A press on another vehicle travels
 * from its nudge component to the tip, which stores a start point and a timer; later updates slide
 * the hand from there. The guide and the game are read here, not changed.
 */
#include "run/GuideLooks.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "run/GameManager.h"
#include "run/GuideManager.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/ui/UiSystem.h"
#include "platform/ui/Widgets.h"
#include "presentation/LocalizationManager.h"
#include "vehicles/CarController.h"

namespace curb {

namespace {

// Indexed by the guide's vehicle index; a fifth vehicle (index 4) is clamped to the last line.
constexpr const char* kSteps[] = {"Guide/Tap", "Guide/Drive", "Guide/Board", "Guide/Full"};
constexpr float kAbove = 2.4f;  // the hand's height over the vehicle, scene units

}  // namespace

void GuideTip::Start() {
  rect_ = gameObject().GetComponent<RectTransform>();
  group_ = gameObject().GetComponent<CanvasGroup>();
  if (!group_) group_ = gameObject().AddComponent<CanvasGroup>();
  group_->blocksRaycasts = false;
  // Alpha hides the chip while its object stays active, so Update keeps running and can show it
  // again.
  group_->SetAlpha(0);
  if (nudgeHand) nudgeHand->gameObject().SetActive(false);
}

Vector2 GuideTip::CanvasPointOf(const Vector3& at) const {
  Camera* camera = Camera::Main(world());
  const Canvas* canvas = rect_ ? rect_->canvas() : nullptr;
  if (!camera || !canvas) return {0, 0};
  const Vector3 screen = camera->WorldToScreenPoint(at, world().ui().screenSize());
  return canvas->ScreenToCanvas(Vector2(screen.x, screen.y));
}

void GuideTip::Nudge(const CarController& tapped) {
  if (!nudgeHand) return;
  // The start is fixed here in canvas units, while Update works out the end anew each frame and so
  // follows a moving vehicle. A further tap restarts the slide.
  from_ = CanvasPointOf(tapped.transform().position() + Vector3(0, kAbove, 0));
  nudge_ = 0;
  nudgeHand->gameObject().SetActive(true);
}

void GuideTip::Awake() { play_ = &PlayContext::Of(world()); }

void GuideTip::Update() {
  if (!rect_ || !group_) return;
  const GuideManager* guide = play_->guideManager.get();
  const GameManager* game = play_->gameManager.get();
  // GuideCar is null while the stop is full, so the chip hides then too.
  const CarController* car = guide && guide->isGuideing ? guide->GuideCar() : nullptr;
  const bool show = car && car->gameObject().activeInHierarchy() && game && !game->gameOver();
  group_->SetAlpha(show ? 1.0f : 0.0f);
  if (!show) {
    // Ends a slide in progress, or it would resume when the chip comes back.
    nudge_ = -1;
    if (nudgeHand) nudgeHand->gameObject().SetActive(false);
    return;
  }
  const int step = std::clamp(guide->currentCarIndex, 0, static_cast<int>(std::size(kSteps)) - 1);
  if (text) text->SetText(Localize(kSteps[step]));

  // Sized to its line, beside the hand: to its right, or to its left near the right edge.
  const Canvas* canvas = rect_->canvas();
  const Vector2 size = canvas ? canvas->size() : Vector2(1080, 1920);
  if (text) {
    const float width = world().ui().MeasureText(text->text, text->fontSize).x + 80;
    rect_->SetSizeDelta({std::min(width, size.x - 40), rect_->sizeDelta().y});
    if (auto* line = text->gameObject().GetComponent<RectTransform>())
      line->SetSizeDelta({rect_->sizeDelta().x - 30, line->sizeDelta().y});
  }
  const Vector2 hand = CanvasPointOf(car->transform().position() + Vector3(0, kAbove, 0));
  const Vector2 half = rect_->sizeDelta() * 0.5f;
  Vector2 at = hand + Vector2(half.x + 70, 20);
  // On a 1080-wide canvas with a 480-wide chip and the hand at x 600, the right side gives a
  // centre of 910 and an edge of 1150, past 1060, so the chip goes left to 290. Subtracting -20
  // keeps the same lift as on the right.
  if (at.x + half.x > size.x - 20) at = hand - Vector2(half.x + 70, -20);
  // The width cap above keeps these bounds in order: a 1040-wide chip on a 1080 canvas gets 540
  // for both.
  at.x = std::clamp(at.x, half.x + 20, size.x - half.x - 20);
  at.y = std::clamp(at.y, half.y + 400, size.y - half.y - 240);
  // The chip is anchored at the canvas's bottom-left corner.
  rect_->SetAnchoredPosition(at);

  if (nudge_ < 0 || !nudgeHand) return;
  nudge_ += world().time().unscaledDeltaTime();
  if (nudge_ >= kNudgeSeconds) {
    nudge_ = -1;
    nudgeHand->gameObject().SetActive(false);
    return;
  }
  const float t = nudge_ / kNudgeSeconds;
  const float eased = 1 - (1 - t) * (1 - t);
  // Canvas points to the chip's own frame (the hand is its child, anchored at its centre).
  const Vector2 point = from_ + (hand - from_) * eased;
  nudgeHand->SetAnchoredPosition(point - at);
  // Fades over the last fifth of the slide: alpha is 1 up to t 0.8, 0.5 at t 0.9.
  if (auto* image = nudgeHand->gameObject().GetComponent<Image>()) image->SetAlpha(t < 0.8f ? 1.0f : (1 - t) * 5);
}

void GuideNudge::Awake() {
  play_ = &PlayContext::Of(world());
  tip_ = world().FindObjectOfType<GuideTip>(true);
}

void GuideNudge::OnPointerDown() {
  const GuideManager* guide = play_->guideManager.get();
  const GameManager* game = play_->gameManager.get();
  const auto* car = gameObject().GetComponent<CarController>();
  if (!guide || !guide->isGuideing || !game || !game->canClick() || !car || car == guide->GuideCar()) return;
  if (tip_ && tip_->gameObject().activeInHierarchy()) tip_->Nudge(*car);
}

}  // namespace curb
