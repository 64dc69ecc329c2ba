/*
 * Per-frame motions that overwrite position or scale from a base captured once, so the movement
 * doesn't drift and outside changes to the animated value are lost on the next update.
 */
#include "presentation/HudMotion.h"

#include <cmath>

#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/ui/Widgets.h"

namespace curb {

void Bob::Start() {
  rect_ = gameObject().GetComponent<RectTransform>();
  if (rect_) base_ = rect_->anchoredPosition();
}

void Bob::Update() {
  if (!rect_) return;
  phase_ += world().time().unscaledDeltaTime() * speed;
  rect_->SetAnchoredPosition(base_ + Vector2(0, height * std::sin(phase_)));
}

void Pulse::Awake() { base_ = transform().localScale(); }

void Pulse::Update() {
  phase_ += world().time().unscaledDeltaTime() * speed;
  // Starts at 1 for phase 0 and peaks at 1 + amount at pi: 0.12 gives 1.12.
  const float s = 1 + amount * 0.5f * (1 - std::cos(phase_));
  transform().SetLocalScale(base_ * s);
}

void GivesWayTo::Update() {
  const bool away = other && other->gameObject().activeInHierarchy();
  if (away) transform().SetLocalScale(Vector3(0));
  else if (away_) transform().SetLocalScale(Vector3(1));
  away_ = away;
}

}  // namespace curb
