#pragma once
// Props that show what they did: a vehicle whose colour a shuffle changed
// flips over in its new colour, a passenger in the queue pops, and once the
// shuffle is over a toast counts what changed (the passenger's pop is part
// of PassengerFigure, which sizes its body). Looks only, on real time.

#include <utility>
#include <vector>

#include "core/Types.h"
#include "run/QueueLooks.h"
#include "platform/scene/Component.h"

namespace curb {

class CarController;
class PlayContext;

// One per level scene: gathers the changes of one frame into one toast.
class ShuffleNotes : public PassengerChangeCounter {
 public:
  void Awake() override;
  void Update() override;

 private:
  // The lot's vehicles and their colours, kept up to the frame a colour shuffle begins.
  std::vector<std::pair<CarController*, VisitorType>> before_;
  bool refreshing_ = false;
  int quietFrames_ = 0;
  PlayContext* play_ = nullptr;
};

// On a vehicle: flips the body over when its colour changes in the lot (each
// pass of a shuffle that changes it flips it again).
class VehicleFlip : public Component {
 public:
  static constexpr float kSeconds = 0.4f;

  // Standing in the lot with its colour on show (not disguised, not under a garage).
  static bool ShowsColour(const CarController& car);

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  CarController* car_ = nullptr;
  VisitorType seen_ = VisitorType::None;
  int seenStarts_ = -1;
  float flip_ = -1;  // seconds into a flip; below 0 none
  PlayContext* play_ = nullptr;
};

// On a prop-use panel's "use" button: greyed while none of its prop is held.
class HeldPropLook : public Component {
 public:
  int prop = 0;  // 0 passenger refresh, 1 vehicle refresh, 2 VIP slot

  void Awake() override;
  void Update() override;

 private:
  PlayContext* play_ = nullptr;
};

}  // namespace curb
