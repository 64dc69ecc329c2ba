#pragma once
// The bus-stop slots as the folders below them see them: a slot to reserve,
// give back and hand a vehicle to, and the row that says which slot is free,
// whether the next tap picks a vehicle for the VIP slot and which vehicles
// stand at the slots. SpotParking and
// BusStopStotManager are these; a vehicle keeps them as these types.

#include <vector>

#include "platform/math/Math.h"

namespace curb {

class CarController;
class CarOwner;

class ParkingSpot {
 public:
  // Reserves the slot for `car`; returns where the car should drive.
  virtual Vector3 Park(CarController& car) = 0;
  // Undoes a reservation (the tapped vehicle was blocked).
  virtual void ExitVehicle(CarController& car) = 0;
  // The vehicle that occupies or has reserved the slot (`currentCar`).
  virtual CarController* CurrentCar() const = 0;
  // The helicopter's claim on the slot for the vehicle it lifts (null gives it back).
  virtual void SetCurrentCar(CarController* car) = 0;
  // The slot as the owner of the vehicle standing at it.
  virtual CarOwner& AsOwner() = 0;
  // Where the lane in front of the row meets the slot's own axis: a vehicle
  // leaves the lane here to back in, and joins it here on its way out.
  virtual Vector3 LanePoint() const = 0;

 protected:
  ~ParkingSpot() = default;
};

class ParkingSlots {
 public:
  // The next tap on a vehicle sends it to the VIP slot (`isChoosingCar`).
  virtual bool IsChoosingCar() const = 0;
  virtual void SetChoosingCar(bool value) = 0;
  virtual ParkingSpot* FindAvailableParking() const = 0;
  // The first slot, or none when the row is empty.
  virtual ParkingSpot* VipSlot() const = 0;
  // The vehicle of every slot but the VIP one that has one, in slot order
  // (the passenger refresh reads them).
  virtual std::vector<CarController*> CarsAtRegularSlots() const = 0;

 protected:
  ~ParkingSlots() = default;
};

}  // namespace curb
