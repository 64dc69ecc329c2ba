/*
 * Holds one group's vehicles by kind and enters them in the manager's fleet books. Init runs after
 * the group has been given its colour: it empties the lists, adds count records, then colours,
 * places and counts each vehicle found under the group's object. From then on Hold and Release
 * keep the lists up to date as vehicles come and go.
 */
#include "level/VehicleGroup.h"

#include <algorithm>

#include "level/VehicleGroupManager.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "vehicles/CarController.h"

namespace curb {

void VehicleGroup::Awake() { vehicleGroupManager = world().FindObjectOfType<VehicleGroupManager>(); }

std::vector<CarController*>& VehicleGroup::VehiclesOf(CarType kind) {
  switch (kind) {
    case CarType::Bus: return Buss;
    case CarType::Van: return Vans;
    case CarType::Car: break;
  }
  // A kind outside the three also ends here; Init rejects such vehicles before placing them.
  return Cars;
}

std::vector<CarController*> VehicleGroup::WaitingInGarages() {
  std::vector<CarController*> waiting;
  for (CarController* car : gameObject().GetComponentsInChildren<CarController>())
    if (car->carPlace() == CarPlace::InGarage && car->currentVehicleGroup == this) waiting.push_back(car);
  return waiting;
}

void VehicleGroup::Hold(CarController& car) {
  std::vector<CarController*>& list = VehiclesOf(car.carType);
  // Holding a vehicle twice leaves it on the list once.
  if (std::find(list.begin(), list.end(), &car) == list.end()) list.push_back(&car);
  car.currentVehicleGroup = this;
}

void VehicleGroup::Release(CarController& car) {
  if (vehicleGroupManager) {
    vehicleGroupManager->LeaveVehicleGroup(car);
    return;
  }
  // Without a manager there are no pools or counts to correct, only the group's own list and the
  // vehicle's link.
  std::erase(VehiclesOf(car.carType), &car);
  car.currentVehicleGroup = nullptr;
}

void VehicleGroup::Init() {
  Buss.clear();
  Vans.clear();
  Cars.clear();
  VehicleGroupManager* manager = vehicleGroupManager;
  if (!manager) {
    Log::Error("车辆组没有车辆组管理器: " + gameObject().name);
    return;
  }
  for (CarType kind : {CarType::Bus, CarType::Van, CarType::Car})
    manager->carStatisticsManagers.emplace_back(kind, visitorType, 0);

  for (CarController* car : gameObject().GetComponentsInChildren<CarController>()) {
    std::vector<CarController*>* pool = manager->GetVehiclePoolByType(car->carType);
    if (!pool) {
      Log::Warning("车辆种类无效, 未加入车辆组: " + car->gameObject().name);
      continue;
    }
    car->Initialize(visitorType);
    if (car->carPlace() != CarPlace::InGarage) car->MoveTo(CarPlace::InLot, this);
    pool->push_back(car);
    // Setup marked it earlier; its look is only now settled.
    if (car->isUnKnowCar) car->SetUnKnowCar(true);
    // Looked up by the vehicle's own colour, so it must follow Initialize.
    if (CarStatisticsManager* record = manager->GetCarStatisticsManagerByType(car->carType, car->visitorType))
      ++record->carCount;
    else
      manager->carStatisticsManagers.emplace_back(car->carType, car->visitorType, 1);
    // Set for garage vehicles too; WaitingInGarages finds them by this link.
    car->currentVehicleGroup = this;
  }
}

}  // namespace curb
