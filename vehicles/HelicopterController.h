#pragma once
// One helicopter of the VIP airlift. Taken from the pool at the spawn point,
// it claims the VIP slot for its vehicle, flies to the vehicle, lifts it over
// the lot to the VIP stall, sets it down there to be filled at once, and
// flies off to its exit point, where it goes back to the pool. Each leg is a
// 2.5 s move of its world position. The rotor spins while it is active.

#include <functional>
#include <memory>

#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace curb {

class CarController;
class CuttingMoments;
class FleetList;
class GameObject;
class HelicopterManager;
class ParkingSlots;
class ParkingSpot;
class PointManager;
class Prompts;

class HelicopterController : public Component {
 public:
  static constexpr float kLegSeconds = 2.5f;
  // The vehicle hangs this far below the helicopter.
  static constexpr float kAboveCar = 3.0f;
  // So the hanging vehicle comes down just above the stall.
  static constexpr float kAboveStall = 3.1f;
  // Per displayed frame, times the fixed physics step.
  static constexpr float kRotorDegrees = 500.0f;

  GameObject* wing = nullptr;  // scene-set: the rotor
  PointManager* pointManager = nullptr;
  ParkingSlots* busStopStotManager = nullptr;
  FleetList* vehicleGroupManager = nullptr;
  Prompts* tipsManager = nullptr;
  CuttingMoments* propManager = nullptr;
  HelicopterManager* helicopterManager = nullptr;
  // The vehicle being fetched or carried; none once it is set down.
  CarController* currentCar = nullptr;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // The whole flight for `car`, leg after leg.
  void MovetTo(CarController* car);
  // Stops the flight; a vehicle still fetched or carried is reset with it.
  // Gives the helicopter back to the pool.
  void Init();
  Routine Rotate();

 private:
  void OverTheCar();
  void OverTheStall();
  void AtTheExit();
  // One 2.5 s leg of the helicopter's world position, then `next`.
  void FlyTo(const Vector3& target, std::function<void()> next);
  // The vehicle if it is still this helicopter's to fetch or carry.
  CarController* CarStillOurs() const;
  ParkingSpot* VipSlot() const;
  void ReleaseVipClaim(CarController* car) const;

  std::weak_ptr<GameObject> carObject_;
};

}  // namespace curb
