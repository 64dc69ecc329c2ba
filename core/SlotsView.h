#pragma once
// The bus-stop slots as the passenger refresh sees them
// (BusStopStotManager): the vehicles standing at, or reserved for, a slot.

#include <vector>

namespace curb {

class CarController;

class SlotsView {
 public:
  // The vehicle of every slot but the VIP one that has one, in slot order.
  virtual std::vector<CarController*> CarsAtRegularSlots() const = 0;

 protected:
  ~SlotsView() = default;
};

}  // namespace curb
