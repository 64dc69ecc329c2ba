#pragma once
// The fleet's managers as the vehicles and helicopters below them see them:
// the lot group a vehicle stands in, the fleet's list and the props.
// VehicleGroup, VehicleGroupManager and PropManager are these; a vehicle
// finds them in the scene as these types.

#include <vector>

namespace curb {

class CarController;
class CarOwner;

class LotGroup {
 public:
  // The group as the owner of the vehicles standing in it.
  virtual CarOwner& AsOwner() = 0;

 protected:
  ~LotGroup() = default;
};

class FleetList {
 public:
  // Every vehicle of the level (`totalVehicles`); a removed one takes itself off.
  virtual std::vector<CarController*>& TotalVehicles() = 0;

 protected:
  ~FleetList() = default;
};

class CuttingMoments {
 public:
  // Boards the waiting passengers of `car`'s colour at once and makes new
  // ones for the seats left.
  virtual void QueueCuttingMoment(CarController* car) = 0;

 protected:
  ~CuttingMoments() = default;
};

}  // namespace curb
