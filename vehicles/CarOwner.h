#pragma once
// Whatever holds a live vehicle: a lot group, a garage, a slot, the airlift.
// A vehicle has one owner at a time; CarController::MoveTo is the only caller,
// so a vehicle is never on two owners' lists.

namespace curb {

class CarController;

class CarOwner {
 public:
  // Puts `car` on this owner's list and points the vehicle's field at it.
  virtual void Hold(CarController& car) = 0;
  // Takes `car` off again.
  virtual void Release(CarController& car) = 0;

 protected:
  ~CarOwner() = default;
};

}  // namespace curb
