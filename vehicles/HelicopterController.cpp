#include "vehicles/HelicopterController.h"

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "core/Fleet.h"
#include "core/Prompts.h"
#include "core/ParkingSlots.h"
#include "core/PointManager.h"
#include "core/PoolMgr.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/tween/TweenManager.h"
#include "presentation/AudioManager.h"
#include "presentation/Feedback.h"
#include "vehicles/CarController.h"
#include "vehicles/HelicopterManager.h"
#include "vehicles/UndergroundParking.h"

namespace curb {

void HelicopterController::Awake() {
  World& scene = world();
  pointManager = scene.FindObjectOfType<PointManager>();
  busStopStotManager = scene.FindObjectOfType<ParkingSlots>();
  vehicleGroupManager = scene.FindObjectOfType<FleetList>();
  tipsManager = scene.FindObjectOfType<Prompts>();
  propManager = scene.FindObjectOfType<CuttingMoments>();
  helicopterManager = scene.FindObjectOfType<HelicopterManager>();
}

void HelicopterController::OnEnable() {
  world().tweens().Kill(&gameObject());
  StartCoroutine(Rotate());
}

// Deactivation has stopped the rotor already; a flight must not go on in the pool.
void HelicopterController::OnDisable() { world().tweens().Kill(&gameObject()); }

Routine HelicopterController::Rotate() {
  while (true) {
    if (wing) {
      const float degrees = kRotorDegrees * world().time().fixedDeltaTime();
      Transform& rotor = wing->transform();
      rotor.SetLocalRotation(rotor.localRotation() * glm::angleAxis(glm::radians(degrees), Up()));
    }
    co_await WaitForFrame();
  }
}

ParkingSpot* HelicopterController::VipSlot() const {
  return busStopStotManager ? busStopStotManager->VipSlot() : nullptr;
}

// A reset can reach the vehicle twice: the VIP slot's own reset (the slot
// names it from the launch on) and this helicopter's. Whichever comes first
// sends it to the pool; the pool keeps what it holds inactive, and a vehicle
// handed out again accepts taps, while a chosen one refuses them until its
// reset. So a vehicle failing either test is no longer this helicopter's.
CarController* HelicopterController::CarStillOurs() const {
  if (!currentCar || !World::Alive(carObject_)) return nullptr;
  if (!currentCar->gameObject().activeSelf() || currentCar->carCanClick) return nullptr;
  return currentCar;
}

// Taken off the slot before the vehicle's reset, so the slot's own reset
// cannot reach it a second time.
void HelicopterController::ReleaseVipClaim(CarController* car) const {
  ParkingSpot* vip = VipSlot();
  if (car && vip && vip->CurrentCar() == car) vip->SetCurrentCar(nullptr);
}

void HelicopterController::FlyTo(const Vector3& target, std::function<void()> next) {
  world().tweens().Move(transform(), target, kLegSeconds)->OnComplete(std::move(next));
}

void HelicopterController::MovetTo(CarController* car) {
  if (!car) {
    Log::Warning("直升机没有要吊的车辆");
    Init();
    return;
  }
  currentCar = car;
  carObject_ = car->gameObject().weak();
  // Claimed at launch: the level is never judged stuck while the vehicle is on its way.
  if (ParkingSpot* vip = VipSlot())
    vip->SetCurrentCar(car);
  else
    Log::Error("没有VIP车位, 吊来的车辆无处停放");
  Feedback(world()).Sound(&AudioManager::helicopterClip);
  if (helicopterManager) {
    std::vector<GameObject*>& flying = helicopterManager->helicopterObjs;
    if (std::find(flying.begin(), flying.end(), &gameObject()) == flying.end()) flying.push_back(&gameObject());
  }
  FlyTo(car->transform().position() + Vector3(0, kAboveCar, 0), [this] { OverTheCar(); });
}

void HelicopterController::OverTheCar() {
  CarController* car = CarStillOurs();
  if (!car) {
    Log::Warning("要吊的车辆已不在, 直升机返回");
    ReleaseVipClaim(currentCar);
    currentCar = nullptr;
    if (pointManager && pointManager->helicopterDestoryPoint)
      FlyTo(pointManager->helicopterDestoryPoint->position(), [this] { AtTheExit(); });
    else
      AtTheExit();
    return;
  }
  car->transform().SetParent(&transform(), true);
  if (car->helicopterTag) car->helicopterTag->SetActive(false);
  // A disguised vehicle shows its colour only now, as it is lifted.
  car->SetUnKnowCar(false);
  car->SetDiscardFactor(-1);
  if (!pointManager || !pointManager->vipStallPoint) {
    Log::Error("没有VIP停车点, 车辆原地放下");
    OverTheStall();
    return;
  }
  FlyTo(pointManager->vipStallPoint->position() + Vector3(0, kAboveStall, 0), [this] { OverTheStall(); });
}

void HelicopterController::OverTheStall() {
  if (CarController* car = CarStillOurs()) {
    car->transform().SetParent(nullptr, true);
    car->transform().SetEulerAngles(CarController::SlotFacing());
    car->SetCarState(CarState::PickVisitor);
    ParkingSpot* vip = VipSlot();
    car->MoveTo(CarPlace::AtSlot, vip ? &vip->AsOwner() : nullptr);
    if (propManager)
      propManager->QueueCuttingMoment(car);
    else
      Log::Error("没有道具管理器, VIP车辆无人上车");
    currentCar = nullptr;
    // The garage lets its next vehicle out only once this one is set down.
    if (UndergroundParking* garage = car->currentUndergroundParking) {
      garage->currentCar = nullptr;
      garage->CarOut();
      car->currentUndergroundParking = nullptr;
    }
  } else {
    Log::Warning("吊运途中车辆已不在");
    ReleaseVipClaim(currentCar);
  }
  currentCar = nullptr;
  if (pointManager && pointManager->helicopterDestoryPoint)
    FlyTo(pointManager->helicopterDestoryPoint->position(), [this] { AtTheExit(); });
  else
    AtTheExit();
}

void HelicopterController::AtTheExit() {
  if (helicopterManager) std::erase(helicopterManager->helicopterObjs, &gameObject());
  Init();
}

void HelicopterController::Init() {
  StopAllCoroutines();
  world().tweens().Kill(&gameObject());
  // The claim goes either way: a vehicle that is no longer ours is in the pool already.
  ReleaseVipClaim(currentCar);
  if (CarController* car = CarStillOurs()) car->Init();
  currentCar = nullptr;
  carObject_.reset();
  PoolMgr::Of(world()).Push(&gameObject());
}

}  // namespace curb
