/*
 * Turns the state of the passenger queue into sizes, markers and coloured chips. The components
 * read the game manager through the play context on each update and write to renderers, transforms
 * and labels, leaving the queue as it was. The per-passenger part remembers whether its visitor is
 * in line and asks again when the context's queueChanges has moved, while the marker and the
 * colour strip read the queue itself on drawn frames.
 */
#include "run/QueueLooks.h"

#include <algorithm>
#include <cmath>

#include "presentation/MaterialManager.h"
#include "platform/render/Material.h"
#include "run/GameManager.h"
#include "run/VisitorController.h"
#include "platform/render/Renderers.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"

namespace curb {

void PassengerFigure::Awake() {
  play_ = &PlayContext::Of(world());
  changes_ = world().FindObjectOfType<PassengerChangeCounter>(true);
}

void PassengerFigure::Start() {
  visitor_ = gameObject().GetComponent<VisitorController>();
  // Starting from the body's present scale lets the first update ease from it instead of jumping.
  if (visitor_ && visitor_->visitorRender) size_ = visitor_->visitorRender->transform().localScale().x;
}

void PassengerFigure::Update() {
  if (!visitor_ || !visitor_->visitorRender) return;
  Transform& body = visitor_->visitorRender->transform();
  if (&body == &transform()) return;  // the body must be a child, or the game's own scale would change
  const float dt = world().time().unscaledDeltaTime();

  // A new colour while waiting in line came from a shuffle: pop, and count it.
  const GameManager* game = play_->gameManager.get();
  // The queue lookup runs again only after a change, not on each frame. queueKnown_ forces the
  // first one, since the counter may still equal queueSeen_'s initial 0.
  if (game && !visitor_->currentCar && (!queueKnown_ || queueSeen_ != play_->queueChanges)) {
    inQueue_ = game->IsCurrentVisitor(visitor_);
    queueSeen_ = play_->queueChanges;
    queueKnown_ = true;
  }
  const bool waiting = game && !visitor_->currentCar && inQueue_;
  const int colour = waiting ? static_cast<int>(visitor_->visitorType) : -1;
  // Both colours must be known: going from 2 to 4 in line pops, while joining the line, from -1 to
  // 4, does not.
  if (colour >= 0 && seenColour_ >= 0 && colour != seenColour_) {
    pop_ = 0;
    if (changes_ && changes_->gameObject().activeInHierarchy()) changes_->PassengerChanged();
  }
  seenColour_ = colour;

  const float target = visitor_->currentCar ? 1.0f : waitingScale;
  const float step = changePerSecond * dt;
  // Moves at a constant rate and stops exactly on the target, so it cannot overshoot and swing.
  // From 1 to 1.5 at 4 units a second takes 0.125 seconds.
  size_ = size_ < target ? std::min(target, size_ + step) : std::max(target, size_ - step);
  float scale = size_;
  if (pop_ >= 0) {
    pop_ += dt;
    // Half a sine wave on top of size_, which stays free of the pop: at the midpoint a waiting
    // body of 1.5 is drawn at 2.25.
    if (pop_ >= kPopSeconds) pop_ = -1;
    else scale *= 1 + 0.5f * std::sin(3.14159265f * pop_ / kPopSeconds);
  }
  if (scale != body.localScale().x) body.SetLocalScale(Vector3(scale));
}

void QueueHeadMarker::Awake() { play_ = &PlayContext::Of(world()); }

void QueueHeadMarker::Start() { sprite_ = gameObject().GetComponent<SpriteRenderer>(); }

void QueueHeadMarker::Update() {
  if (!sprite_ || !world().drawn()) return;
  const GameManager* game = play_->gameManager.get();
  const VisitorController* head =
      game && !game->currentVisitors.empty() ? game->currentVisitors.front() : nullptr;
  // The front passenger can already have a vehicle; the marker hides then rather than follow it
  // aboard.
  const bool show = head && !head->currentCar && head->gameObject().activeInHierarchy() && !game->gameOver();
  sprite_->SetEnabled(show);
  if (!show) return;
  phase_ += world().time().unscaledDeltaTime() * 5.0f;
  transform().SetPosition(head->transform().position() + Vector3(0, height + bob * std::sin(phase_), 0));
}

// Boarded and null entries are passed over without splitting a run. With two groups asked for,
// red, red, blue, red gives red 2 and blue 1.
std::vector<NextColours::Group> NextColours::NextGroups(const std::vector<VisitorController*>& queue, int groups) {
  std::vector<Group> next;
  for (const VisitorController* visitor : queue) {
    if (!visitor || visitor->currentCar) continue;
    if (!next.empty() && next.back().colour == visitor->visitorType) {
      ++next.back().count;
      continue;
    }
    // Tested after the merge above, so the last group still counts its whole run before the next
    // colour ends the loop.
    if (static_cast<int>(next.size()) == groups) break;
    next.push_back({visitor->visitorType, 1});
  }
  return next;
}

void NextColours::Awake() {
  play_ = &PlayContext::Of(world());
  pill_ = gameObject().GetComponent<SpriteRenderer>();
}

void NextColours::Update() {
  if (!world().drawn()) return;  // shows the queue as it is on every drawn frame
  const GameManager* game = play_->gameManager.get();
  // Chip i and count i describe the same group, so the shorter list sets how many are shown.
  const int shown = static_cast<int>(std::min(chips.size(), counts.size()));
  const std::vector<Group> next =
      game && !game->gameOver() ? NextGroups(game->currentVisitors, shown) : std::vector<Group>{};
  if (pill_) pill_->SetEnabled(!next.empty());
  const MaterialManager* materials = play_->materialManager.get();
  for (int i = 0; i < shown; ++i) {
    const bool show = i < static_cast<int>(next.size());
    if (chips[i]) chips[i]->SetEnabled(show);
    if (counts[i]) counts[i]->SetEnabled(show);
    // Beyond this point next[i] is read, which exists only for shown groups.
    if (!show) continue;
    if (chips[i] && materials)
      if (const auto material = materials->GetMaterial(MaterialManager::MaterialName("Man", next[i].colour)))
        chips[i]->color = Color{material->color.r, material->color.g, material->color.b, 1};
    if (counts[i]) counts[i]->SetText(std::to_string(next[i].count));
  }
}

}  // namespace curb
