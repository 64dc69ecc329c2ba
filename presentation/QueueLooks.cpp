/*
 * Adjusts how the passenger queue looks, every frame and on unscaled time, so the motion goes on
 * when game time is slowed or stopped. PassengerFigure eases a body's size, and QueueHeadMarker
 * hovers over the first waiting passenger; both read game state without changing it.
 */
#include "presentation/QueueLooks.h"

#include <algorithm>
#include <cmath>

#include "core/play/GameManager.h"
#include "core/play/VisitorController.h"
#include "platform/render/Renderers.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"

namespace curb {

void PassengerFigure::Start() { visitor_ = gameObject().GetComponent<VisitorController>(); }

void PassengerFigure::Update() {
  if (!visitor_ || !visitor_->visitorRender) return;
  Transform& body = visitor_->visitorRender->transform();
  if (&body == &transform()) return;  // the body must be a child, or the game's own scale would change
  const float target = visitor_->currentCar ? 1.0f : waitingScale;
  const float now = body.localScale().x;
  const float step = changePerSecond * world().time().unscaledDeltaTime();
  // The min and max stop the step at the target: from 0.95 towards 1 with a step of 0.1 the result
  // is 1, not 1.05.
  const float next = now < target ? std::min(target, now + step) : std::max(target, now - step);
  if (next != now) body.SetLocalScale(Vector3(next));
}

void QueueHeadMarker::Start() { sprite_ = gameObject().GetComponent<SpriteRenderer>(); }

void QueueHeadMarker::Update() {
  if (!sprite_) return;
  const GameManager* game = GameManager::instance;
  const VisitorController* head =
      game && !game->currentVisitors.empty() ? game->currentVisitors.front() : nullptr;
  const bool show = head && !head->currentCar && head->gameObject().activeInHierarchy() && !game->gameOver;
  sprite_->SetEnabled(show);
  if (!show) return;
  // The phase advances only while the marker shows, and one bob takes about 1.26 s (2π / 5).
  phase_ += world().time().unscaledDeltaTime() * 5.0f;
  transform().SetPosition(head->transform().position() + Vector3(0, height + bob * std::sin(phase_), 0));
}

}  // namespace curb
