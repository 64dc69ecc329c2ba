#include "platform/ui/UiClip.h"

#include <algorithm>
#include <utility>

#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/tween/Ease.h"
#include "platform/ui/Widgets.h"

namespace curb {

void UiClip::OnEnable() {
  RectTransform* rect = gameObject().GetComponent<RectTransform>();
  // The place is taken once: a clip cut short must not leave its start
  // offset behind as the next place.
  if (rect && !homeKnown_) {
    home_ = rect->anchoredPosition();
    homeKnown_ = true;
  }
  elapsed_ = 0;
  nextEvent_ = 0;
  playing_ = true;
  Place(0);
}

void UiClip::AddEvent(float time, std::function<void()> call) {
  const auto at = std::upper_bound(events_.begin(), events_.end(), time,
                                   [](float t, const Event& event) { return t < event.time; });
  events_.insert(at, {time, std::move(call)});
}

void UiClip::OnDisable() {
  playing_ = false;
  Place(1);
}

void UiClip::Place(float t) {
  RectTransform* rect = gameObject().GetComponent<RectTransform>();
  if (!rect || !homeKnown_) return;
  rect->SetAnchoredPosition(home_ + slideFrom * (1 - EaseValue(Ease::OutCubic, std::clamp(t, 0.0f, 1.0f))));
}

void UiClip::Update() {
  if (!playing_) return;
  elapsed_ += world().time().unscaledDeltaTime();
  Place(slideSeconds > 0 ? elapsed_ / slideSeconds : 1);
  // An event may hide the object (OnDisable ends the play) or destroy it.
  auto alive = gameObject().weak();
  while (playing_ && nextEvent_ < events_.size() && events_[nextEvent_].time <= elapsed_) {
    const size_t index = nextEvent_++;
    if (events_[index].call) events_[index].call();
    if (!World::Alive(alive)) return;
  }
  if (playing_ && hideAfter > 0 && elapsed_ >= hideAfter) gameObject().SetActive(false);
}

}  // namespace curb
