/*
 * Turns shuffles into something the player sees. One component listens to the current fleet's
 * colour deals: a deal records the vehicle's starting colour and may start its flip, and the
 * per-frame update compares those records with the final colours once the fleet stops refreshing.
 * Passenger changes arrive through an inherited count instead and get their own toast. The prop
 * button look stands apart and follows the profile's held count.
 */
#include "economy/ShuffleLooks.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "run/GameManager.h"
#include "level/VehicleGroupManager.h"
#include "economy/PlayerPrefsManager.h"
#include "platform/ui/Widgets.h"
#include "platform/render/Renderers.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "presentation/LocalizationManager.h"
#include "presentation/PopupTextManager.h"
#include "vehicles/CarController.h"

namespace curb {

void ShuffleNotes::Awake() { play_ = &PlayContext::Of(world()); }

void ShuffleNotes::Update() {
  PopupTextManager* popups = play_->popupTextManager.get();
  const GameManager* game = play_->gameManager.get();
  VehicleGroupManager* fleet = game ? game->vehicleGroupManager : nullptr;
  // The game manager may bring another fleet or none, so the subscription follows the pointer;
  // with no fleet an empty Connection replaces it.
  if (fleet != fleet_) {
    fleet_ = fleet;
    dealt_ = fleet ? fleet->colourDealt.Connect([this](CarController& car, VisitorType before) { Dealt(car, before); })
                   : Connection();
  }
  // A colour shuffle runs a few passes; what changed is counted once it is over.
  const bool refreshing = fleet && fleet->isRefreshing;
  if (!refreshing && refreshing_) {
    int changed = 0;
    // Membership in the fleet's list is tested before the pointer is followed, since a vehicle may
    // have left during the shuffle. The comparison is with the starting colour: red, blue, red
    // counts nothing, while red, blue, green counts once.
    for (const auto& [car, colour] : before_)
      changed += std::find(fleet->totalVehicles.begin(), fleet->totalVehicles.end(), car) != fleet->totalVehicles.end() &&
                 VehicleFlip::ShowsColour(*car) && car->visitorType != colour;
    if (changed > 0 && popups) popups->ShowPopup(LocalizeFormat("Shuffle/Vehicles", {std::to_string(changed)}));
  }
  if (!refreshing) before_.clear();
  refreshing_ = refreshing;

  // A queue shuffle changes every colour within a frame; the toast follows once it is done.
  if (passengers_ == 0) return;
  // Updates that find a pending count are numbered here: the first two return, the third shows the
  // toast and resets both counters.
  if (++quietFrames_ < 3) return;
  if (popups) popups->ShowPopup(LocalizeFormat("Shuffle/Passengers", {std::to_string(passengers_)}));
  passengers_ = 0;
  quietFrames_ = 0;
}

void ShuffleNotes::Dealt(CarController& car, VisitorType before) {
  // Only a vehicle standing in the lot, showing its colour, changes by a shuffle.
  if (!car.gameObject().activeInHierarchy() || !VehicleFlip::ShowsColour(car)) return;
  // Keeps the first deal only, so a later pass of the same shuffle cannot overwrite the starting
  // colour.
  const bool seen = std::any_of(before_.begin(), before_.end(), [&](const auto& entry) { return entry.first == &car; });
  if (!seen) before_.emplace_back(&car, before);
  if (car.visitorType == before) return;
  if (VehicleFlip* flip = car.gameObject().GetComponent<VehicleFlip>()) flip->Play();
}

bool VehicleFlip::ShowsColour(const CarController& car) {
  return car.carState() == CarState::Idle && !car.currentSpotParking &&
         !(car.unKnowCarTag && car.unKnowCarTag->activeSelf()) &&
         car.transform().position().y > -1;  // not waiting under a garage
}

void VehicleFlip::Play() {
  flip_ = 0;
  SetEnabled(true);
}

void VehicleFlip::Start() {
  car_ = gameObject().GetComponent<CarController>();
  // Play may have run before Start; flip_ is then 0 and the component must stay enabled to finish
  // that flip.
  if (flip_ < 0) SetEnabled(false);
}

void VehicleFlip::Update() {
  if (!car_ || !car_->carRender || flip_ < 0) {
    SetEnabled(false);
    return;
  }
  flip_ += world().time().unscaledDeltaTime();
  Transform& body = car_->carRender->transform();
  if (flip_ >= kSeconds) {
    flip_ = -1;
    body.SetLocalScale(Vector3(1));
    SetEnabled(false);
    return;
  }
  // Turned edge-on half-way, then back in the new colour, lifted a little.
  const float t = flip_ / kSeconds;
  const float turn = std::fabs(std::cos(3.14159265f * t));
  const float lift = 1 + 0.25f * std::sin(3.14159265f * t);
  // At 0.1 s t is 0.25, giving a width of about 0.71 and a lift of about 1.18. At 0.2 s the cosine
  // reaches 0, so the width is held at 0.05 to keep the body from collapsing to nothing, and the
  // lift peaks at 1.25.
  body.SetLocalScale(Vector3(std::max(turn, 0.05f), lift, lift));
}

void HeldPropLook::Awake() { play_ = &PlayContext::Of(world()); }

void HeldPropLook::Update() {
  const PlayerPrefsManager* profile = play_->playerPrefsManager.get();
  if (!profile || !IsPropKind(prop)) return;
  const int held = profile->propNum(static_cast<PropKind>(prop));
  const float shade = held > 0 ? 1.0f : 0.5f;
  if (auto* face = gameObject().GetComponent<Image>()) face->SetColor({shade, shade, shade, face->alpha()});
  for (Text* label : gameObject().GetComponentsInChildren<Text>()) label->SetAlpha(held > 0 ? 1.0f : 0.55f);
}

}  // namespace curb
