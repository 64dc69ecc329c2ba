#pragma once
// One group of the lot: its colour and its vehicles by kind. The vehicles
// stand under the group's object in the scene; at level start Init sorts,
// colours and counts them.

#include <vector>

#include "core/Types.h"
#include "platform/scene/Component.h"

namespace curb {

class CarController;
class VehicleGroupManager;

class VehicleGroup : public Component {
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
};

}  // namespace curb
