#pragma once
// One vehicle of the lot: its look (colour, disguise, opened body), the
// player's tap, the straight drive out of the lot that either bounces back
// or reaches the road, the drive to its reserved slot, boarding, the
// departure once full and seated, its removals, and its reset back to the
// pool.

#include <memory>
#include <optional>
#include <vector>

#include "core/Types.h"
#include "platform/math/Math.h"
#include "platform/scene/Component.h"
#include "platform/tween/Tween.h"

namespace curb {

class BoxCollider;
class CarOwner;
class FleetList;
class GameObject;
class HelicopterManager;
class LotGroup;
class Material;
class MeshRenderer;
class NavAgent;
class ParkingSlots;
class ParkingSpot;
class Passenger;
class PlayContext;
class PointManager;
class Transform;
class UndergroundParking;
class Prompts;
struct RaycastHit;
struct Template;

class CarController : public Component {
 public:
  static constexpr float kClosedBody = -2.0f;
  static constexpr float kPooledScale = 0.8f;
  // A vehicle whose centre is this close to a "Road" collider has reached the road.
  static constexpr float kRoadRadius = 1.2f;
  static constexpr float kBounceSeconds = 0.2f;
  // The vehicle a bounce struck lights up, twice, however far away it stands.
  static constexpr float kBlockingSeconds = 0.8f;
  static constexpr float kBlockingGlow = 0.7f;  // share of white at the brightest
  static constexpr float kArrivedDistance = 0.1f;
  static constexpr float kSeatedCheckSeconds = 0.1f;
  static constexpr float kVanishDelay = 2.04f;  // real time
  static constexpr float kVanishGrowSeconds = 0.3f;
  static constexpr float kVanishShrinkSeconds = 0.2f;
  static constexpr float kVanishSmokeSeconds = 0.25f;
  // Between the lane and the slot: backing in and pulling out, and the turn on the spot before.
  static constexpr float kSlotLegSpeed = 8.0f;
  static constexpr float kSlotTurnSpeed = 540.0f;  // degrees per second
  // Every slot faces the bus stop the same way.
  static Vector3 SlotFacing() { return Vector3(0, -26, 0); }
  // How far the body opens on the road for each kind.
  static float OpenBodyFactor(CarType kind);

  NavAgent* agent = nullptr;
  // Found: the vehicle's own box; the straight drive sweeps it ahead.
  BoxCollider* bodyCollider = nullptr;
  PointManager* pointManager = nullptr;
  ParkingSlots* busStopStotManager = nullptr;
  HelicopterManager* helicopterManager = nullptr;
  Prompts* tipsManager = nullptr;
  FleetList* vehicleGroupManager = nullptr;

  VisitorType visitorType = VisitorType::Red;
  CarType carType = CarType::Car;
  // Passengers on board, in boarding order; passenger i sits on seats[i].
  std::vector<Passenger*> visitors;
  // One anchor per seat: the capacity is seats.size().
  std::vector<Transform*> seats;
  ParkingSpot* currentSpotParking = nullptr;
  // The lot group the vehicle stands in; none once it has left it.
  LotGroup* currentVehicleGroup = nullptr;
  // The garage the vehicle came out of, until it reaches a slot.
  UndergroundParking* currentUndergroundParking = nullptr;

  Transform* headstock = nullptr;  // front of the vehicle: the hit effect shows here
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
  Vector3 startPosition{0, 0, 0};  // where the tap found it; the bounce returns here
  bool carCanClick = true;
  bool isUnKnowCar = false;
  // Tapped while the tutorial pointed at it; never cleared here.
  bool isClicked = false;
  TweenPtr vehicleDisappearanceTween;
  TweenPtr hitCarTween;  // the shake of the vehicle this one struck
  TweenPtr blockingTween;  // this vehicle lighting up after it stopped another

  CarState carState() const { return _carState; }
  void SetCarState(CarState value);

  // Where the vehicle is; the place names its one owner: its group in the
  // lot, its garage, its slot while driving there and parked, the airlift.
  CarPlace carPlace() const { return _carPlace; }
  // The owner holding the vehicle now; null while it leaves or lies in the pool.
  CarOwner* Owner() const;
  // Takes the vehicle off its owner and puts it on `owner` at `place`: the
  // one way a vehicle changes hands, so it is never on two owners' lists.
  void MoveTo(CarPlace place, CarOwner* owner);
  // The drive out of a garage is over: the vehicle stands in the lot, its group's again.
  void OutOfGarage();

  void Awake() override;
  // Handed out of the pool: it stands in the lot until an owner takes it.
  void OnEnable() override;
  // Resets the vehicle (its passengers with it) and gives it back to the pool.
  void Init();
  // Fleet setup: idle, with colour `type`.
  void Initialize(VisitorType type);
  // The body material of this kind in `visitorColorType`; None changes nothing.
  void ChangeColor(VisitorType visitorColorType);
  // Disguised: drawn black with the question tag; the arrow stays. Revealing
  // shows the true colour.
  void SetUnKnowCar(bool UnKnowOrKnow);
  // -2 closes the body; any other value opens it and shows the seats.
  void SetDiscardFactor(float newValue);
  void SetMaterial(std::shared_ptr<Material> newMaterial);

  // The player's tap; a finger's near miss counts too (a car is small on a phone).
  void OnPointerDown() override;
  bool TakesNearTaps() const override { return true; }
  // Starts the straight drive from where the vehicle stands.
  void TryMove();
  // Drives straight ahead until its body touches something, then leaves for
  // the road or bounces back.
  Routine MoveForward();
  // The first collider the vehicle's body meets when it moves `distance`
  // along `direction` from where it stands (its own body aside). Without a
  // box collider the sweep is a ray from the centre.
  bool CastAhead(const Vector3& direction, float distance, RaycastHit& hit) const;
  // Every collider the body meets on the way, nearest first.
  std::vector<RaycastHit> CastAllAhead(const Vector3& direction, float distance) const;
  // Within reach of a "Road" collider.
  bool IsAtRoadTrigger() const;
  // The same test for the vehicle standing at `position`.
  bool IsAtRoadTriggerAt(const Vector3& position) const;
  // Whether only vehicles stand between this one and the road, by the straight
  // drive's own rules: they are listed in `inTheWay`, nearest first, and with
  // none listed the drive reaches the road now. False when something else
  // (a garage, nothing at all) ends the way.
  bool WayToTheRoad(std::vector<CarController*>* inTheWay = nullptr) const;
  // Back to the tap position in 0.2 s; `hitCar` wobbles and lights up if it is a vehicle.
  void BackToStartWithCollisionEffect(GameObject* hitCar);
  // Lights the body up for kBlockingSeconds on a copy of its material; the
  // material it had comes back unless its colour changed meanwhile.
  void ShowBlocking();
  void MoveToRoadAndNavigate();
  void NavigateToTargetPosition();
  // Reserves a slot (the vehicle's own reservation first) and returns where
  // it stands; none when no slot is free.
  std::optional<Vector3> GetSpotParkingPosition();
  Routine WaitForArrival();

  // A passenger has boarded; a full vehicle then waits for them to sit and leaves.
  void VisitorRiding(Passenger* visitor);
  // The seat of the passenger who boarded last.
  Vector3 GetLastSeatPoint() const;
  bool IsNotFull() const { return visitors.size() < seats.size(); }
  bool IsFull() const { return visitors.size() == seats.size(); }
  // Every passenger on board has sat down (true with nobody on board).
  bool RidedAllVisitor() const;
  // Frees the slot and drives to the exit once every passenger sits, then resets.
  Routine LeaveToDestory();

  // Leaves the lot with a puff of smoke after 2.04 s, on real time.
  void VehicleDisappearance();
  // Leaves the lot at once.
  void VehicleDestroy();

 private:
  bool AgentDriving() const;
  // The scene has a road network for the agent: without one the vehicle
  // stays where its drives end, as tools and hand-built scenes expect.
  bool OnRoadNetwork() const;
  // Turns on the spot to `facing`, then drives straight to `to` keeping it.
  Routine DriveStraight(Vector3 to, Quaternion facing);
  void Vanish();
  void LeaveFleet();

  PlayContext* play_ = nullptr;
  CarState _carState = CarState::Idle;
  // The slot's own place, where the drive to it ends.
  Vector3 slotPosition_{0, 0, 0};
  // A vehicle laid out in a scene stands in the lot.
  CarPlace _carPlace = CarPlace::InLot;
};

}  // namespace curb
