#pragma once
// The row of bus-stop slots: which slot is free, which parked vehicle the
// head passenger may board, and the two monitors that find a stuck level
// and notice when it is free again. Element 0 of `spotParkings` is the VIP
// slot; the list order is the order slots are handed out and searched.

#include <vector>

#include "core/ParkingSlots.h"
#include "run/SpotParking.h"
#include "platform/scene/Component.h"

namespace curb {

class CarController;
class HelicopterManager;
class PlayContext;
class Prompts;
class SpotParking;
class VisitorController;

class BusStopStotManager : public Component, public ParkingSlots {
 public:
  static constexpr float kMonitorSeconds = 1.5f;

  std::vector<SpotParking*> spotParkings;
  // The next tap on a vehicle sends it to the VIP slot.
  bool isChoosingCar = false;
  Prompts* tipsManager = nullptr;
  HelicopterManager* helicopterManager = nullptr;

  void Awake() override;
  // Level start: resets every slot and starts the loss monitor.
  void Init();

  bool IsChoosingCar() const override { return isChoosingCar; }
  void SetChoosingCar(bool value) override { isChoosingCar = value; }

  SpotParking* FindAvailableParking() const override;
  // The vehicle `visitor` boards now: a parked, not full one of its colour,
  // a partly loaded one first, else the smallest kind.
  CarController* FindAvailableCar(const VisitorController& visitor) const;
  // A not full vehicle of `visitor`'s colour holding a slot, in any state.
  CarController* FindAvailableCarBefore(const VisitorController& visitor) const;
  bool HaveCarisMoving() const;
  bool IsHaveCarInspotParking() const;
  // No slot holds a vehicle with room left; offered for scenes and tools, nothing in the game calls it.
  bool AllCarisFull() const;
  // The first Video slot still locked.
  SpotParking* FindCanUnlockParking() const;
  std::vector<CarController*> CarsAtRegularSlots() const override;

  // The VIP prop: spends one (or a video) and waits for the vehicle to lift.
  // Refused, with a popup, while the VIP slot is busy.
  void VIPParcking();
  // The VIP slot holds or awaits a vehicle: one parked, one on its way by
  // helicopter, or a choice still to be made. A second lift would land on it.
  bool VipSlotBusy() const;
  void GroyOutParkingSprite(bool showOrRestore);

  void StartMonitoring();
  void StopMonitoring();
  void StartReviveMonitoring();
  void StopReviveMonitoring();

 private:
  Routine MonitorGameStatus();
  Routine MonitorGameStatusInWaittingRevive();
  SpotParking* VipSlot() const override;
  bool HelicopterBusy() const;

  RoutineHandle monitorCoroutine;
  RoutineHandle reviveMonitorCoroutine;
  PlayContext* play_ = nullptr;
};

}  // namespace curb
