#pragma once
// The tutorial as the folders below it see it (GuideManager): the level
// setup starts it with the tutorial layout's vehicles, and a vehicle's tap
// asks whether it runs and which vehicle alone may go. Reached through the
// play context.

#include <vector>

namespace curb {

class CarController;

class GuideState {
 public:
  // Points at `vehicles` one after another, each until it has been tapped.
  virtual void StartGuide(std::vector<CarController*> vehicles) = 0;
  // The tutorial runs (`isGuideing`): only GuideCar() accepts taps.
  virtual bool IsGuideing() const = 0;
  // The vehicle it points at now; none while it waits for a free slot.
  virtual const CarController* GuideCar() const = 0;
  // A level past the first tutorial ends a guide still running.
  virtual void StopGuide() = 0;

 protected:
  ~GuideState() = default;
};

}  // namespace curb
