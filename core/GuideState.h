#pragma once
// The tutorial as a vehicle's tap sees it: whether it runs and which vehicle
// alone may go. GuideManager is it; reached through the play context.

namespace curb {

class CarController;

class GuideState {
 public:
  // The tutorial runs (`isGuideing`): only GuideCar() accepts taps.
  virtual bool IsGuideing() const = 0;
  // The vehicle it points at now (`currentCar`).
  virtual const CarController* GuideCar() const = 0;

 protected:
  ~GuideState() = default;
};

}  // namespace curb
