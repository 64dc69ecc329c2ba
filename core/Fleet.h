#pragma once
// The fleet's managers as the vehicles and helicopters below them see them:
// the lot group a vehicle stands in, the fleet's list, the passenger supply,
// the props and the prompts. VehicleGroup, VehicleGroupManager,
// VisitorSpawnManager, PropManager and TipsManager are these; a vehicle finds
// them in the scene as these types.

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

// Nothing is asked of the passenger supply from below: a helicopter only
// finds it when it is made.
class PassengerSupply {
 protected:
  ~PassengerSupply() = default;
};

class CuttingMoments {
 public:
  // Boards the waiting passengers of `car`'s colour at once and makes new
  // ones for the seats left.
  virtual void QueueCuttingMoment(CarController* car) = 0;

 protected:
  ~CuttingMoments() = default;
};

class VipPrompt {
 public:
  virtual void OpenOrCloseVipSpotParkingTipsPanel(bool b) = 0;

 protected:
  ~VipPrompt() = default;
};

}  // namespace curb
