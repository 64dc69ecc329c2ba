#pragma once
// An underground garage: holds a queue of vehicles and lets them out one at a
// time. The next one comes out only when the last one has reached a slot or
// been set down by the helicopter; the garage never watches its own exit.

#include <cstddef>
#include <string>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/tween/Tween.h"
#include "vehicles/CarOwner.h"

namespace curb {

class CarController;
class GameObject;
class TextLabel;
class Transform;

class UndergroundParking : public Component, public CarOwner {
 public:
  // Still inside, in the order they come out; the first is the next one out
  // or the one now driving out.
  std::vector<CarController*> cars;
  // Came out last and has not reached a slot yet.
  CarController* currentCar = nullptr;
  GameObject* surplusVehiclePanel = nullptr;
  TextLabel* surplusVehicleText = nullptr;  // vehicles still inside
  Transform* startPoint = nullptr;
  Transform* endPoint = nullptr;
  TweenPtr carOutTween;  // the running drive-out

  // Empties the garage, stops a drive-out and gives the garage back to the pool.
  void Init();
  // Called once the garage is filled: counter panel, counter, first vehicle out.
  void Initialize();
  // Lets the next vehicle drive out; callers clear currentCar first.
  void CarOut();
  void UpdateSurplusVehicleText();

  // Queues a vehicle at the back; it stays the garage's until its drive-out ends.
  void Hold(CarController& car) override;
  void Release(CarController& car) override;
};

// Shared with the conveyor belt.
// Two digits at least: "00".."09", then the plain number.
std::string SurplusVehicleCount(std::size_t count);
// The panel cancels its owner's turn about the vertical axis.
void FaceSurplusVehiclePanel(GameObject* panel, const Transform& owner);

}  // namespace curb
