#pragma once
// One vehicle of the lot: its colour, kind, state, passengers and seats, and
// its reset back to the pool.
//
// Still to come with the vehicle's drive: the tap and the VIP choosing tap,
// TryMove / MoveForward with the ray and the road test, the bounce back with
// its hit effect, MoveToRoadAndNavigate / WaitForArrival to the reserved
// slot, the departure LeaveToDestory once full and seated (VisitorRiding
// marks the spot), the colour materials (Initialize, ChangeColor,
// SetUnKnowCar), the removals VehicleDisappearance / VehicleDestroy, and the
// vehicle's group and garage links. Until then vehicles are parked by hand.

#include <memory>
#include <vector>

#include "core/Types.h"
#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/tween/Tween.h"

namespace curb {

class BusStopStotManager;
class GameObject;
class HelicopterManager;
class Material;
class MeshRenderer;
class NavAgent;
class PointManager;
class SpotParking;
class TipsManager;
class Transform;
class VehicleGroupManager;
class VisitorController;
struct Template;

class CarController : public Component {
 public:
  static constexpr float kClosedBody = -2.0f;
  static constexpr float kPooledScale = 0.8f;

  NavAgent* agent = nullptr;
  PointManager* pointManager = nullptr;
  BusStopStotManager* busStopStotManager = nullptr;
  HelicopterManager* helicopterManager = nullptr;
  TipsManager* tipsManager = nullptr;
  VehicleGroupManager* vehicleGroupManager = nullptr;

  VisitorType visitorType = VisitorType::Red;
  CarType carType = CarType::Car;
  // Passengers on board, in boarding order; passenger i sits on seats[i].
  std::vector<VisitorController*> visitors;
  // One anchor per seat: the capacity is seats.size().
  std::vector<Transform*> seats;
  SpotParking* currentSpotParking = nullptr;

  Transform* headstock = nullptr;
  GameObject* arrow = nullptr;
  GameObject* helicopterTag = nullptr;
  GameObject* unKnowCarTag = nullptr;
  GameObject* hand = nullptr;
  GameObject* smoke = nullptr;  // shown exactly while Moving
  const Template* hitFx = nullptr;
  const Template* destroySmoke = nullptr;
  GameObject* seat = nullptr;  // the seats shown inside the opened body
  MeshRenderer* carRender = nullptr;
  float moveSpeed = 10;
  Vector3 startPosition{0, 0, 0};
  bool carCanClick = true;
  bool isUnKnowCar = false;
  bool isClicked = false;
  TweenPtr vehicleDisappearanceTween;
  TweenPtr hitCarTween;

  CarState carState() const { return _carState; }
  void SetCarState(CarState value);

  void Awake() override;
  // Resets the vehicle (its passengers with it) and gives it back to the pool.
  void Init();
  // -2 closes the body; any other value opens it and shows the seats.
  void SetDiscardFactor(float newValue);
  void SetMaterial(std::shared_ptr<Material> newMaterial);

  // A passenger has boarded.
  void VisitorRiding(VisitorController* visitor);
  // The seat of the passenger who boarded last.
  Vector3 GetLastSeatPoint() const;
  bool IsNotFull() const { return visitors.size() < seats.size(); }
  bool IsFull() const { return visitors.size() == seats.size(); }
  // Every passenger on board has sat down (true with nobody on board).
  bool RidedAllVisitor() const;

 private:
  CarState _carState = CarState::Idle;
};

}  // namespace curb
