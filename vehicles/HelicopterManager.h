#pragma once
// The VIP airlift's task queue. A vehicle chosen in VIP choosing mode joins
// `carQueue`; the task routine sends one helicopter per vehicle, at most one
// every 3.5 s of game time, whether or not the earlier flights have ended.
// `isProcessing` stays true until 3.5 s after the last launch; the loss
// monitor never judges the level stuck meanwhile.

#include <deque>
#include <vector>

#include "platform/scene/Component.h"
#include "vehicles/CarOwner.h"

namespace curb {

class CarController;
class GameObject;
class PointManager;
struct Template;

class HelicopterManager : public Component, public CarOwner {
 public:
  static constexpr float kLaunchInterval = 3.5f;  // game time

  PointManager* pointManager = nullptr;
  const Template* helicopter = nullptr;  // scene-set
  std::deque<CarController*> carQueue;
  // Helicopters in flight, so a level reset can stop every one of them.
  std::vector<GameObject*> helicopterObjs;
  bool isProcessing = false;

  void Awake() override;
  // Level start: stops launching, resets every helicopter in flight (and the
  // vehicle it still fetches or carries) and forgets every task.
  void Init();
  // A vehicle chosen for the VIP slot joins the queue; an idle queue launches at once.
  void EnqueueHelicopterTask(CarController* car);
  Routine ProcessHelicopterTasks();
  // A helicopter from the pool at the spawn point flies off to fetch `car`.
  void HelicopterTakeCar(CarController* car);

  // The airlift holds a chosen vehicle from its queue until a helicopter sets it down.
  void Hold(CarController& car) override { EnqueueHelicopterTask(&car); }
  void Release(CarController& car) override;
};

}  // namespace curb
