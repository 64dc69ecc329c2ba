#pragma once
// One group of the lot: its colour and its vehicles by kind. The vehicles
// stand under the group's object in the scene; at level start Init sorts,
// colours and counts them.

#include <vector>

#include "core/Fleet.h"
#include "core/Types.h"
#include "platform/scene/Component.h"
#include "vehicles/CarOwner.h"

namespace curb {

class CarController;
class VehicleGroupManager;

class VehicleGroup : public Component, public CarOwner, public LotGroup {
 public:
  VehicleGroupManager* vehicleGroupManager = nullptr;
  VisitorType visitorType = VisitorType::Red;
  std::vector<CarController*> Buss;
  std::vector<CarController*> Vans;
  std::vector<CarController*> Cars;

  void Awake() override;
  // Sorts the group's active vehicles into its lists and the kind pools,
  // colours them with the group colour and counts them in the records.
  void Init();
  // The list that holds vehicles of `kind`.
  std::vector<CarController*>& VehiclesOf(CarType kind);
  // Its vehicles still waiting in a garage: the garage holds them, yet they
  // count under the group's colour for the seat budget.
  std::vector<CarController*> WaitingInGarages();

  // Holds the vehicles standing in its part of the lot, on the list of their kind.
  void Hold(CarController& car) override;
  // The vehicle leaves the lot: off the list, the kind pool and the count.
  void Release(CarController& car) override;
  CarOwner& AsOwner() override { return *this; }
};

}  // namespace curb
