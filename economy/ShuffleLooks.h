#pragma once
// Props that show what they did: a vehicle whose colour a shuffle changed
// flips over in its new colour, a passenger in the queue pops, and once the
// shuffle is over a toast counts what changed (the passenger's pop is part
// of PassengerFigure, which sizes its body). Looks only, on real time.

#include <utility>
#include <vector>

#include "core/Signal.h"
#include "core/Types.h"
#include "run/QueueLooks.h"
#include "platform/scene/Component.h"

namespace curb {

class CarController;
class PlayContext;
class VehicleGroupManager;

// One per level scene: gathers the changes of one frame into one toast, and
// flips each lot vehicle a colour shuffle deals a new colour.
class ShuffleNotes : public PassengerChangeCounter {
 public:
  void Awake() override;
  void Update() override;

 private:
  void Dealt(CarController& car, VisitorType before);

  // The vehicles a colour shuffle dealt while they showed their colour, with
  // the colour each had when the shuffle began.
  std::vector<std::pair<CarController*, VisitorType>> before_;
  bool refreshing_ = false;
  int quietFrames_ = 0;
  VehicleGroupManager* fleet_ = nullptr;  // the fleet whose deals are heard
  Connection dealt_;
  PlayContext* play_ = nullptr;
};

// On a vehicle: flips the body over when a shuffle changes its colour in the
// lot (each pass that changes it flips it again). Enabled only while it
// flips, so a lot of still vehicles costs nothing a frame.
class VehicleFlip : public Component {
 public:
  static constexpr float kSeconds = 0.4f;

  // Standing in the lot with its colour on show (not disguised, not under a garage).
  static bool ShowsColour(const CarController& car);

  // Starts a flip (again, if one runs).
  void Play();
  bool flipping() const { return flip_ >= 0; }

  void Start() override;
  void Update() override;

 private:
  CarController* car_ = nullptr;
  float flip_ = -1;  // seconds into a flip; below 0 none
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
