#pragma once
// One bus-stop slot. A Free slot is open from the start of every level, a
// Video slot is locked until paid for, the VIP slot takes only vehicles the
// helicopter brings. Every reference is set in the scene.
//
// The slot keeps one record of its vehicle; reserving, arriving, giving a
// reservation back, leaving and the helicopter's claim all write it, and
// whether a driving vehicle may take the slot follows from it and the lock.

#include "core/ParkingSlots.h"
#include "core/Types.h"
#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "vehicles/CarOwner.h"

namespace curb {

class CarController;
class GameObject;
class PlayContext;
class SpriteRenderer;
struct Template;

class SpotParking : public Component, public CarOwner, public ParkingSpot {
 public:
  static constexpr float kGreyAlpha = 150.0f / 255.0f;
  static constexpr float kUnlockFxHeight = 2.5f;
  static constexpr float kUnlockFxSeconds = 0.5f;
  // How far ahead of the slot the lane runs: a bus turning on the spot there
  // clears the noses of the buses parked beside it.
  static constexpr float kLaneDistance = 4.0f;

  // The vehicle that occupies or has reserved the slot; null when empty.
  CarController* const& currentCar = car_;
  GameObject* spotLockSprite = nullptr;
  SpriteRenderer* spotVideoSprite = nullptr;  // greyed while taps are refused
  GameObject* spotSprite = nullptr;
  SpotParkingType spotParkingType = SpotParkingType::Free;
  // Open for reuse: set in the scene on every Free slot; a Video slot gets it
  // when unlocked and loses it at level start. The VIP slot never opens.
  bool isUnlocked = false;
  const Template* unlockFx = nullptr;

  // A vehicle driving to the bus stop may take this slot now: it is open and empty.
  bool parkingAvailable() const;

  // Level reset: recycles the occupying vehicle and locks Video slots again.
  void Init();
  // The occupying vehicle has left.
  void Initialize();
  // Reserves the slot for `car`; returns where the car should drive.
  Vector3 Park(CarController& car) override;
  // Undoes a reservation (the tapped vehicle was blocked).
  void ExitVehicle(CarController& car) override;
  // Opens the slot at once; the lock shakes off and the effect follows.
  void UnLockSpotParking();
  // Attention wobble of the lock icon of a locked slot.
  void ShakeAndScaleEffect();
  void IconGreyOut(bool showOrRestore);

  void Awake() override;
  // A tap on a locked Video slot offers a video that unlocks it.
  void OnPointerDown() override;

  // Holds a vehicle from the moment it leaves the lot for the slot until it drives off.
  void Hold(CarController& car) override;
  // The vehicle is gone: the slot is free as after a departure.
  void Release(CarController& car) override;

  CarController* CurrentCar() const override { return car_; }
  // The helicopter claims the slot for the vehicle it lifts, and gives the claim back.
  void SetCurrentCar(CarController* car) override { car_ = car; }
  CarOwner& AsOwner() override { return *this; }
  Vector3 LanePoint() const override;

 private:
  // `car` takes the slot and names it as its own.
  void Take(CarController& car);
  // `car` gives the slot up: empty again if it held it, and the car names no slot.
  void GiveUp(CarController& car);

  CarController* car_ = nullptr;
  PlayContext* play_ = nullptr;
};

}  // namespace curb
