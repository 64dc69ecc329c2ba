#include "vehicles/CarController.h"

#include "core/PointManager.h"
#include "core/PoolMgr.h"
#include "core/play/BusStopStotManager.h"
#include "core/play/VisitorController.h"
#include "economy/TipsManager.h"
#include "level/VehicleGroupManager.h"
#include "platform/log/Log.h"
#include "platform/navigation/NavAgent.h"
#include "platform/render/Material.h"
#include "platform/render/Renderers.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/tween/TweenManager.h"
#include "vehicles/HelicopterManager.h"

namespace curb {

namespace {
void Show(GameObject* object, bool visible) {
  if (object) object->SetActive(visible);
}
}  // namespace

void CarController::SetCarState(CarState value) {
  _carState = value;
  Show(smoke, value == CarState::Moving);
}

void CarController::Awake() {
  World& scene = world();
  pointManager = scene.FindObjectOfType<PointManager>();
  busStopStotManager = scene.FindObjectOfType<BusStopStotManager>();
  helicopterManager = scene.FindObjectOfType<HelicopterManager>();
  tipsManager = scene.FindObjectOfType<TipsManager>();
  vehicleGroupManager = scene.FindObjectOfType<VehicleGroupManager>();
  agent = gameObject().GetComponent<NavAgent>();
  if (agent) agent->SetEnabled(false);
}

void CarController::Init() {
  StopAllCoroutines();
  if (vehicleDisappearanceTween) vehicleDisappearanceTween->Kill();
  if (hitCarTween) hitCarTween->Kill();
  vehicleDisappearanceTween.reset();
  hitCarTween.reset();
  world().tweens().Kill(&gameObject());

  currentSpotParking = nullptr;
  // Taken out first: a passenger's reset must not find itself still on board.
  std::vector<VisitorController*> onBoard = std::move(visitors);
  visitors.clear();
  for (VisitorController* visitor : onBoard)
    if (visitor) visitor->Init();

  carCanClick = true;
  Show(arrow, true);
  Show(helicopterTag, false);
  Show(unKnowCarTag, false);
  isUnKnowCar = false;
  if (agent) agent->SetEnabled(false);
  SetDiscardFactor(kClosedBody);
  Show(seat, false);

  transform().SetParent(nullptr, true);
  transform().SetLocalPosition(Vector3(0));
  transform().SetLocalRotation(Identity());
  transform().SetLocalScale(Vector3(kPooledScale));
  SetCarState(CarState::Idle);
  PoolMgr::Instance().Push(&gameObject());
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

void CarController::VisitorRiding(VisitorController* visitor) {
  if (!visitor) return;
  if (!IsNotFull()) {
    Log::Warning("车辆已满, 乘客无法上车");
    return;
  }
  visitors.push_back(visitor);
  // A full vehicle leaves once every passenger is seated: that departure
  // arrives with the vehicle's drive.
}

Vector3 CarController::GetLastSeatPoint() const {
  if (visitors.empty() || visitors.size() > seats.size() || !seats[visitors.size() - 1]) {
    Log::Error("车辆没有对应的座位点");
    return transform().position();
  }
  return seats[visitors.size() - 1]->position();
}

bool CarController::RidedAllVisitor() const {
  for (const VisitorController* visitor : visitors)
    if (visitor && !visitor->rided) return false;
  return true;
}

}  // namespace curb
