#include "vehicles/UndergroundParking.h"

#include <algorithm>

#include "core/PoolMgr.h"
#include "platform/log/Log.h"
#include "platform/render/Renderers.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/tween/TweenManager.h"
#include "vehicles/CarController.h"

namespace curb {

namespace {
constexpr float kCarOutSeconds = 1.0f;
}  // namespace

std::string SurplusVehicleCount(std::size_t count) {
  const std::string digits = std::to_string(count);
  return count < 10 ? "0" + digits : digits;
}

void FaceSurplusVehiclePanel(GameObject* panel, const Transform& owner) {
  if (!panel) return;
  const Vector3 turn = owner.localEulerAngles();
  panel->transform().SetLocalEulerAngles(Vector3(turn.x, -turn.y, turn.z));
}

void UndergroundParking::Init() {
  cars.clear();
  currentCar = nullptr;
  if (carOutTween) carOutTween->Kill();
  carOutTween.reset();
  PoolMgr::Of(world()).Push(&gameObject());
}

void UndergroundParking::Initialize() {
  FaceSurplusVehiclePanel(surplusVehiclePanel, transform());
  UpdateSurplusVehicleText();
  CarOut();
}

void UndergroundParking::CarOut() {
  // A vehicle that went away without telling its garage leaves a null entry.
  while (!cars.empty() && !cars.front()) {
    Log::Warning("地下停车场: 队列中的车辆无效");
    cars.erase(cars.begin());
    UpdateSurplusVehicleText();
  }
  if (cars.empty()) {
    Log::Info("地下停车场车辆出完");
    return;
  }
  CarController* car = cars.front();
  car->carCanClick = false;

  // Without its anchors the vehicle comes out where the garage stands.
  if (!startPoint || !endPoint) Log::Error("地下停车场: 缺少出车点位 " + gameObject().name);
  const Vector3 start = startPoint ? startPoint->position() : transform().position();
  const Vector3 end = endPoint ? endPoint->position() : start;
  Transform& body = car->transform();
  body.SetPosition(start);
  body.SetLocalEulerAngles(Vector3(0, transform().localEulerAngles().y + 90, 0));

  // The garage is a target too: its removal must not leave a callback behind.
  carOutTween = world().tweens().Move(body, end, kCarOutSeconds)->SetTarget(&gameObject())->OnComplete([this, car] {
    car->carCanClick = true;
    currentCar = car;
    car->OutOfGarage();
    UpdateSurplusVehicleText();
  });
}

void UndergroundParking::Hold(CarController& car) {
  if (std::find(cars.begin(), cars.end(), &car) == cars.end()) cars.push_back(&car);
  car.currentUndergroundParking = this;
}

// The vehicle keeps naming the garage until it reaches a slot: that arrival lets the next one out.
void UndergroundParking::Release(CarController& car) { std::erase(cars, &car); }

void UndergroundParking::UpdateSurplusVehicleText() {
  if (surplusVehicleText) surplusVehicleText->SetText(SurplusVehicleCount(cars.size()));
}

}  // namespace curb
