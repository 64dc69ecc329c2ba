#include "vehicles/CarController.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/Fleet.h"
#include "core/Prompts.h"
#include "core/GuideState.h"
#include "core/LevelRun.h"
#include "core/ParkingSlots.h"
#include "core/Passenger.h"
#include "core/PlayContext.h"
#include "core/PointManager.h"
#include "core/PoolMgr.h"
#include "platform/log/Log.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/Navigation.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/render/Material.h"
#include "platform/render/Renderers.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/tween/TweenManager.h"
#include "presentation/AudioManager.h"
#include "presentation/LocalizationManager.h"
#include "presentation/MaterialManager.h"
#include "presentation/PopupTextManager.h"
#include "vehicles/CarOwner.h"
#include "vehicles/HelicopterManager.h"
#include "vehicles/UndergroundParking.h"
#include "presentation/Feedback.h"

namespace curb {

namespace {

constexpr const char* kNoFreeSlot = "Popup/NoFreeSlot";

void Show(GameObject* object, bool visible) {
  if (object) object->SetActive(visible);
}

// The lot group or slot as the owner it is; none without one.
template <class Face>
CarOwner* OwnerOf(Face* face) {
  return face ? &face->AsOwner() : nullptr;
}

// Gives a pooled effect back unless the scene already took it down.
void PushBack(const std::weak_ptr<GameObject>& effect) {
  if (!World::Alive(effect)) return;
  GameObject* object = effect.lock().get();
  PoolMgr::Of(object->world()).Push(object);
}

}  // namespace

float CarController::OpenBodyFactor(CarType kind) {
  switch (kind) {
    case CarType::Bus: return -1.0f;
    case CarType::Van: return -0.95f;
    case CarType::Car: return -0.6f;
  }
  return -1.0f;
}

void CarController::SetCarState(CarState value) {
  _carState = value;
  Show(smoke, value == CarState::Moving);
}

CarOwner* CarController::Owner() const {
  switch (_carPlace) {
    case CarPlace::InLot: return OwnerOf(currentVehicleGroup);
    case CarPlace::InGarage: return currentUndergroundParking;
    case CarPlace::Driving:
    case CarPlace::AtSlot: return OwnerOf(currentSpotParking);
    case CarPlace::Airlift: return helicopterManager;
    case CarPlace::Pooled:
    case CarPlace::Leaving: break;
  }
  return nullptr;
}

void CarController::MoveTo(CarPlace place, CarOwner* owner) {
  CarOwner* old = Owner();
  if (old && old != owner) old->Release(*this);
  _carPlace = place;
  if (owner) owner->Hold(*this);
}

void CarController::OutOfGarage() {
  MoveTo(CarPlace::InLot, OwnerOf(currentVehicleGroup));
}

void CarController::Awake() {
  World& scene = world();
  play_ = &PlayContext::Of(scene);
  pointManager = scene.FindObjectOfType<PointManager>();
  busStopStotManager = scene.FindObjectOfType<ParkingSlots>();
  helicopterManager = scene.FindObjectOfType<HelicopterManager>();
  tipsManager = scene.FindObjectOfType<Prompts>();
  vehicleGroupManager = scene.FindObjectOfType<FleetList>();
  agent = gameObject().GetComponent<NavAgent>();
  if (agent) agent->SetEnabled(false);
  bodyCollider = gameObject().GetComponent<BoxCollider>();
  if (!bodyCollider) Log::Warning("车辆缺少盒体碰撞器, 直行检测退化为射线: " + gameObject().name);
}

void CarController::OnEnable() {
  if (_carPlace == CarPlace::Pooled) _carPlace = CarPlace::InLot;
}

// --- look

void CarController::Initialize(VisitorType type) {
  SetCarState(CarState::Idle);
  visitorType = type;
  ChangeColor(type);
}

void CarController::ChangeColor(VisitorType visitorColorType) {
  if (!IsColour(visitorColorType)) return;
  if (carType != CarType::Bus && carType != CarType::Van && carType != CarType::Car) return;
  MaterialManager* materials = play_ ? play_->materialManager.get() : nullptr;
  if (!materials) {
    Log::Warning("材质管理器不存在, 车辆颜色未改变");
    return;
  }
  std::shared_ptr<Material> material =
      materials->GetMaterial(MaterialManager::MaterialName(ToString(carType), visitorColorType));
  if (material) SetMaterial(std::move(material));
}

void CarController::SetUnKnowCar(bool UnKnowOrKnow) {
  isUnKnowCar = UnKnowOrKnow;
  if (UnKnowOrKnow) {
    // The disguise hides the colour only: the way it faces stays in view.
    ChangeColor(VisitorType::Black);
    Show(unKnowCarTag, true);
  } else {
    ChangeColor(visitorType);
    Show(unKnowCarTag, false);
  }
}

void CarController::SetDiscardFactor(float newValue) {
  if (newValue != kClosedBody) Show(seat, true);
  if (!carRender || !carRender->sharedMaterial()) return;
  std::shared_ptr<Material> own = carRender->sharedMaterial()->Clone();
  own->SetFloat("_DiscardFactor", newValue);
  carRender->SetMaterial(std::move(own));
}

void CarController::SetMaterial(std::shared_ptr<Material> newMaterial) {
  if (carRender) carRender->SetMaterial(std::move(newMaterial));
}

// --- tap

void CarController::OnPointerDown() {
  const LevelRun* game = play_ ? play_->levelRun.get() : nullptr;
  const bool canClick = game && game->canClick();

  const GuideState* guide = play_ ? play_->guideState.get() : nullptr;
  if (guide && guide->IsGuideing() && canClick) {
    if (guide->GuideCar() != this) return;
    isClicked = true;
  }

  if (busStopStotManager && busStopStotManager->IsChoosingCar() && carCanClick) {
    // Only a vehicle still standing in the lot can be lifted: one driving to
    // or standing at a slot has left its group, and lifting it would free
    // nothing in the lot while stranding its reservation. Choosing mode stays
    // on for the next tap.
    if (carState() != CarState::Idle || !currentVehicleGroup) return;
    carCanClick = false;
    busStopStotManager->SetChoosingCar(false);
    SetCarState(CarState::Moving);
    Show(arrow, false);
    Show(unKnowCarTag, false);
    Show(helicopterTag, true);
    // Off its group and into the airlift's queue.
    MoveTo(CarPlace::Airlift, helicopterManager);
    if (!helicopterManager) Log::Error("直升机管理器不存在, 车辆无法被吊走");
    if (tipsManager) tipsManager->OpenOrCloseVipSpotParkingTipsPanel(false);
    return;
  }

  if (carState() != CarState::Idle || !canClick || !carCanClick) return;
  if (busStopStotManager && busStopStotManager->FindAvailableParking())
    TryMove();
  else
    Feedback(world()).Popup(Localize(kNoFreeSlot));
}

// --- the drive

void CarController::TryMove() {
  Show(hand, false);
  startPosition = transform().position();
  SetCarState(CarState::Moving);
  StartCoroutine(MoveForward());
}

Routine CarController::MoveForward() {
  // Fixed at the start: a bounce or a turn must not bend the drive.
  const Vector3 direction = transform().forward();
  // Reserved before the outcome is known, so no other vehicle takes it meanwhile.
  if (ParkingSpot* spot = busStopStotManager ? busStopStotManager->FindAvailableParking() : nullptr)
    spot->Park(*this);

  while (true) {
    // A pausing panel holds the drive where it is.
    if (world().time().timeScale <= 0) {
      co_await WaitForFrame();
      continue;
    }
    // The fixed step keeps the advance per frame independent of frame rate and time scale.
    const float step = moveSpeed * world().time().fixedDeltaTime();
    RaycastHit hit;
    const bool contact = CastAhead(direction, step, hit);
    // The body stops where it touches, never inside what it met.
    transform().Translate(direction * (contact ? hit.distance : step));
    if (contact) {
      if (hit.gameObject().CompareTag("Road") || IsAtRoadTrigger()) {
        MoveToRoadAndNavigate();
        co_return;
      }
      BackToStartWithCollisionEffect(&hit.gameObject());
      Feedback(world()).Sound(&AudioManager::hitCarClip);
      if (currentSpotParking) currentSpotParking->ExitVehicle(*this);
      co_return;
    }
    co_await WaitForFrame();
  }
}

namespace {

struct Box {
  Vector3 center{0};
  Vector3 halfExtents{0};
  Quaternion rotation = Identity();
};

Box WorldBox(const Transform& transform, const BoxCollider* collider) {
  if (!collider) return Box{transform.position(), Vector3(0), transform.rotation()};
  return Box{transform.TransformPoint(collider->center), glm::abs(collider->size * transform.lossyScale()) * 0.5f,
             transform.rotation()};
}

}  // namespace

bool CarController::CastAhead(const Vector3& direction, float distance, RaycastHit& hit) const {
  const Box box = WorldBox(transform(), bodyCollider);
  return world().physics().BoxCast(box.center, box.halfExtents, box.rotation, direction, hit, distance, bodyCollider);
}

std::vector<RaycastHit> CarController::CastAllAhead(const Vector3& direction, float distance) const {
  const Box box = WorldBox(transform(), bodyCollider);
  return world().physics().BoxCastAll(box.center, box.halfExtents, box.rotation, direction, distance, bodyCollider);
}

bool CarController::IsAtRoadTrigger() const { return IsAtRoadTriggerAt(transform().position()); }

bool CarController::IsAtRoadTriggerAt(const Vector3& position) const {
  return world().physics().CheckSphere(position, kRoadRadius, "Road");
}

bool CarController::WayToTheRoad(std::vector<CarController*>* inTheWay) const {
  if (inTheWay) inTheWay->clear();
  // Far enough to cross any lot.
  constexpr float kFarAhead = 100.0f;
  const Vector3 start = transform().position(), direction = transform().forward();
  // The drive decides at each contact, where the vehicle then stands: the
  // road there lets it on, whatever it met.
  for (const RaycastHit& hit : CastAllAhead(direction, kFarAhead)) {
    GameObject& struck = hit.gameObject();
    if (struck.CompareTag("Road") || IsAtRoadTriggerAt(start + direction * hit.distance)) return true;
    CarController* other = struck.GetComponent<CarController>();
    if (!other || other == this) return false;
    if (inTheWay && std::find(inTheWay->begin(), inTheWay->end(), other) == inTheWay->end())
      inTheWay->push_back(other);
  }
  return false;
}

void CarController::BackToStartWithCollisionEffect(GameObject* hitCar) {
  std::weak_ptr<GameObject> effect;
  if (hitFx && headstock)
    effect = PoolMgr::Of(world()).Get(*hitFx, headstock->position())->weak();
  else
    Log::Warning("车辆缺少碰撞特效或车头点: " + gameObject().name);

  TweenManager& tweens = world().tweens();
  const bool shakes = hitCar && hitCar->CompareTag("Car");
  TweenPtr back = tweens.Move(transform(), startPosition, kBounceSeconds)
                      ->SetEase(Ease::Linear)
                      ->OnComplete([this] { SetCarState(CarState::Idle); });
  if (!shakes) {
    // Nothing wobbles to end the effect: it goes back with the bounce (also
    // when a reset cuts the bounce short), so effects never pile up.
    back->OnKill([effect] { PushBack(effect); });
    return;
  }
  if (CarController* blocker = hitCar->GetComponent<CarController>()) blocker->ShowBlocking();
  // OnKill follows completion and also a reset of either vehicle.
  hitCarTween = tweens.ShakeRotation(hitCar->transform(), kBounceSeconds, Vector3(0, 0, 5), 10, 90, true)
                    ->SetEase(Ease::OutElastic)
                    ->OnKill([effect] { PushBack(effect); });
}

void CarController::ShowBlocking() {
  if (!carRender || !carRender->sharedMaterial()) return;
  if (blockingTween) blockingTween->Kill();  // gives the material back first
  std::shared_ptr<Material> before = carRender->sharedMaterial();
  std::shared_ptr<Material> lit = before->Clone();
  carRender->SetMaterial(lit);
  const Color base = before->color;
  blockingTween = world()
                      .tweens()
                      .Float(0, 1, kBlockingSeconds,
                             [lit, base](float t) {
                               const float glow = kBlockingGlow * std::sin(3.14159265f * std::fmod(t * 2, 1.0f));
                               lit->color = Color{base.r + (1 - base.r) * glow, base.g + (1 - base.g) * glow,
                                                  base.b + (1 - base.b) * glow, base.a};
                             },
                             &gameObject())
                      ->SetEase(Ease::Linear)
                      ->OnKill([self = gameObject().weak(), render = carRender, lit, before] {
                        if (self.lock() && render->sharedMaterial() == lit) render->SetMaterial(before);
                      });
}

void CarController::MoveToRoadAndNavigate() {
  // Off its group: the slot reserved at the tap holds it from here.
  MoveTo(CarPlace::Driving, OwnerOf(currentSpotParking));
  SetCarState(CarState::Moving);
  Show(arrow, false);
  SetUnKnowCar(false);
  // After the colour: a new colour material drops the opening.
  SetDiscardFactor(OpenBodyFactor(carType));
  NavigateToTargetPosition();
}

void CarController::NavigateToTargetPosition() {
  Log::Info("前往停车点");
  const std::optional<Vector3> target = GetSpotParkingPosition();
  if (!target) {
    Feedback(world()).Popup(Localize(kNoFreeSlot));
    return;
  }
  slotPosition_ = *target;
  // The road takes the vehicle to the lane in front of the row; it backs in
  // from there, so it never crosses the vehicles parked beside its slot.
  const Vector3 destination = currentSpotParking && OnRoadNetwork() ? currentSpotParking->LanePoint() : *target;
  if (agent) {
    agent->SetEnabled(true);
    agent->SetDestination(destination);
  } else {
    Log::Error("车辆缺少导航组件: " + gameObject().name);
  }
  StartCoroutine(WaitForArrival());
}

std::optional<Vector3> CarController::GetSpotParkingPosition() {
  ParkingSpot* found = busStopStotManager ? busStopStotManager->FindAvailableParking() : nullptr;
  ParkingSpot* chosen = currentSpotParking ? currentSpotParking : found;
  if (!chosen) return std::nullopt;
  const Vector3 target = chosen->Park(*this);
  // Without a reservation the slot found now takes the vehicle over.
  if (carPlace() == CarPlace::Driving) MoveTo(CarPlace::Driving, OwnerOf(chosen));
  return target;
}

bool CarController::AgentDriving() const {
  if (!agent || !agent->gameObject().activeInHierarchy() || !agent->enabled() || !agent->isOnNavMesh())
    return false;
  return agent->FartherThan(kArrivedDistance);
}

bool CarController::OnRoadNetwork() const { return agent && world().navigation().HasSurface(agent->surface); }

Routine CarController::DriveStraight(Vector3 to, Quaternion facing) {
  while (true) {
    const float dt = world().time().deltaTime();
    const Quaternion now = transform().rotation();
    const float turn = Angle(now, facing);
    if (turn > 0.5f) {
      transform().SetRotation(Slerp(now, facing, std::min(1.0f, kSlotTurnSpeed * dt / turn)));
      co_await WaitForFrame();
      continue;
    }
    transform().SetRotation(facing);
    Vector3 left = to - transform().position();
    left.y = 0;
    const float distance = glm::length(left), step = kSlotLegSpeed * dt;
    if (distance <= step) {
      transform().SetPosition(Vector3(to.x, transform().position().y, to.z));
      co_return;
    }
    transform().Translate(left * (step / distance));
    co_await WaitForFrame();
  }
}

Routine CarController::WaitForArrival() {
  Feedback(world()).Sound(&AudioManager::carMoveToBusStopClip);
  while (AgentDriving()) co_await WaitForFrame();

  if (agent) agent->SetEnabled(false);
  if (currentSpotParking && OnRoadNetwork()) co_await DriveStraight(slotPosition_, Euler(SlotFacing()));
  SetCarState(CarState::PickVisitor);
  MoveTo(CarPlace::AtSlot, OwnerOf(currentSpotParking));
  transform().SetEulerAngles(SlotFacing());
  Log::Info("到达目标停车位");

  // The garage lets its next vehicle out only once this one is parked.
  if (UndergroundParking* garage = currentUndergroundParking) {
    garage->currentCar = nullptr;
    garage->CarOut();
    currentUndergroundParking = nullptr;
  }
  if (play_) play_->vehicleParked.Raise(this);
}

// --- boarding and departure

void CarController::VisitorRiding(Passenger* visitor) {
  if (!visitor) return;
  if (!IsNotFull()) {
    Log::Warning("车辆已满, 乘客无法上车");
    return;
  }
  visitors.push_back(visitor);
  if (IsFull()) StartCoroutine(LeaveToDestory());
}

Vector3 CarController::GetLastSeatPoint() const {
  if (visitors.empty() || visitors.size() > seats.size() || !seats[visitors.size() - 1]) {
    Log::Error("车辆没有对应的座位点");
    return transform().position();
  }
  return seats[visitors.size() - 1]->position();
}

bool CarController::RidedAllVisitor() const {
  for (const Passenger* visitor : visitors)
    if (visitor && !visitor->Rided()) return false;
  return true;
}

Routine CarController::LeaveToDestory() {
  while (!RidedAllVisitor()) co_await WaitForSeconds(kSeatedCheckSeconds);

  const std::optional<Vector3> lane =
      currentSpotParking && OnRoadNetwork() ? std::optional<Vector3>(currentSpotParking->LanePoint()) : std::nullopt;
  // Frees the slot: nobody holds the vehicle on its way out.
  MoveTo(CarPlace::Leaving, nullptr);
  SetCarState(CarState::Moving);
  Feedback(world()).Sound(&AudioManager::carLeaveBusStopClip);
  // Out along the slot's own axis to the lane first, clear of its neighbours.
  if (lane) co_await DriveStraight(*lane, transform().rotation());
  if (agent && pointManager && pointManager->destoryPoint) {
    agent->SetEnabled(true);
    agent->SetDestination(pointManager->destoryPoint->position());
  } else {
    Log::Error("车辆无法前往出口: " + gameObject().name);
  }
  while (AgentDriving()) co_await WaitForFrame();

  if (agent) agent->SetEnabled(false);
  Init();
}

// --- reset and removal

void CarController::Init() {
  StopAllCoroutines();
  if (vehicleDisappearanceTween) vehicleDisappearanceTween->Kill();
  if (hitCarTween) hitCarTween->Kill();
  if (blockingTween) blockingTween->Kill();
  vehicleDisappearanceTween.reset();
  hitCarTween.reset();
  blockingTween.reset();
  world().tweens().Kill(&gameObject());

  MoveTo(CarPlace::Pooled, nullptr);
  currentSpotParking = nullptr;
  // Taken out first: a passenger's reset must not find itself still on board.
  std::vector<Passenger*> onBoard = std::move(visitors);
  visitors.clear();
  for (Passenger* visitor : onBoard)
    if (visitor) visitor->Init();

  carCanClick = true;
  Show(arrow, true);
  Show(helicopterTag, false);
  Show(unKnowCarTag, false);
  isUnKnowCar = false;
  if (agent) agent->SetEnabled(false);
  SetDiscardFactor(kClosedBody);
  Show(seat, false);

  currentVehicleGroup = nullptr;
  currentUndergroundParking = nullptr;

  transform().SetParent(nullptr, true);
  transform().SetLocalPosition(Vector3(0));
  transform().SetLocalRotation(Identity());
  transform().SetLocalScale(Vector3(kPooledScale));
  SetCarState(CarState::Idle);
  PoolMgr::Of(world()).Push(&gameObject());
}

void CarController::LeaveFleet() {
  if (!vehicleGroupManager) return;
  std::vector<CarController*>& fleet = vehicleGroupManager->TotalVehicles();
  fleet.erase(std::remove(fleet.begin(), fleet.end(), this), fleet.end());
}

void CarController::VehicleDisappearance() {
  carCanClick = false;
  MoveTo(CarPlace::Leaving, nullptr);
  transform().SetParent(nullptr, true);
  // Real time: a reward's removal plays out even while the game is paused.
  vehicleDisappearanceTween =
      world().tweens().DelayedCall(kVanishDelay, [this] { Vanish(); }, &gameObject())->SetUpdate(true);
}

void CarController::Vanish() {
  std::weak_ptr<GameObject> puff;
  if (destroySmoke) puff = PoolMgr::Of(world()).Get(*destroySmoke, transform().position())->weak();
  TweenManager& tweens = world().tweens();
  tweens.Sequence()
      ->Append(tweens.Scale(transform(), 1.0f, kVanishGrowSeconds))
      ->Append(tweens.Scale(transform(), 0.0f, kVanishShrinkSeconds))
      ->SetUpdate(true)
      ->SetTarget(&gameObject())
      ->OnComplete([this, puff, &tweens] {
        Init();
        LeaveFleet();
        // The puff outlives the vehicle a moment; it is its own tween's target.
        if (GameObject* smokeFx = puff.lock().get(); smokeFx && World::Alive(puff))
          tweens.DelayedCall(kVanishSmokeSeconds, [puff] { PushBack(puff); }, smokeFx)->SetUpdate(true);
      });
}

void CarController::VehicleDestroy() {
  carCanClick = false;
  transform().SetParent(nullptr, true);
  Init();
  LeaveFleet();
  Log::Info("删减");
}

}  // namespace curb
