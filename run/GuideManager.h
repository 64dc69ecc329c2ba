#pragma once
// The first-level hand guide. Level setup hands it the tutorial layout's
// vehicles in order; the hand points at one vehicle at a time, the vehicle
// tap lets only that vehicle through (see `isGuideing`, `currentCar`), and
// once every vehicle has been tapped the profile records the first tutorial
// as done. The first live one is `instance`; a later copy removes its own
// object.
//
// Starting the guide again (a restart of the tutorial level) drops the
// running guide and clears `isClicked` on the listed vehicles: they come back
// from the pool with the flag of the earlier attempt, which would otherwise
// let the new guide skip them without a tap.
//
// The hand points only while the stop has a free slot: a guided tap can then
// never be refused, so the guide never moves on past a vehicle that stayed.

#include <memory>
#include <vector>

#include "core/GuideState.h"
#include "core/PlayContext.h"
#include "platform/scene/Component.h"

namespace curb {

class BusStopStotManager;
class CarController;
class GameObject;

class GuideManager : public Component, public GuideState {
 public:
  static constexpr InstanceOf<&PlayContext::guideManager> instance{};

  std::vector<CarController*> cars;
  // While set, only `currentCar` accepts taps.
  bool isGuideing = false;
  CarController* currentCar = nullptr;
  int currentCarIndex = 0;

  bool IsGuideing() const override { return isGuideing; }
  // `currentCar` while a slot is free for it; none while the stop is full.
  const CarController* GuideCar() const override;

  // Points at `cars` one after another, each until it has been tapped.
  void StartGuide(std::vector<CarController*> vehicles) override;
  // Ends a running guide without recording the tutorial as done.
  void StopGuide() override;
  void AddHand(CarController* car);
  void RemoveHand(CarController* car);

  ~GuideManager() override;
  void Awake() override;
  void OnDestroy() override;

 private:
  Routine Guide();
  void Finish();
  // Stops a guide still waiting on a tap and hides its hand.
  void DropRunningGuide();
  bool CurrentAlive() const;
  bool SlotFree() const;

  BusStopStotManager* busStopStotManager_ = nullptr;

  // Vehicles can be destroyed with the scene while the guide waits on them.
  std::vector<std::weak_ptr<GameObject>> alive_;
  RoutineHandle guide_;
};

}  // namespace curb
