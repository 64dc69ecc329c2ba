/*
 * Sends one pooled helicopter per queued vehicle. EnqueueHelicopterTask fills the queue and starts
 * the routine, which pops a vehicle, launches for it and waits before the next. The isProcessing
 * flag keeps a single routine running, so a vehicle queued during the wait is picked up by the
 * same loop. Init has to stop that routine before it resets the helicopters and the queue.
 */
#include "vehicles/HelicopterManager.h"

#include "core/PointManager.h"
#include "core/PoolMgr.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Template.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "vehicles/CarController.h"
#include "vehicles/HelicopterController.h"

namespace curb {

void HelicopterManager::Awake() { pointManager = world().FindObjectOfType<PointManager>(); }

void HelicopterManager::Init() {
  StopAllCoroutines();
  // A helicopter's reset gives it back to the pool; walk a copy of the list.
  const std::vector<GameObject*> flying = std::move(helicopterObjs);
  helicopterObjs.clear();
  for (GameObject* object : flying)
    if (HelicopterController* controller = object ? object->GetComponent<HelicopterController>() : nullptr)
      controller->Init();
  carQueue.clear();
  // The stopped routine never reaches its own reset of this flag; left true, it would keep later
  // vehicles from starting a new routine.
  isProcessing = false;
}

// Erases every entry for the car; one already popped for launch is no longer here, so the call
// then changes nothing.
void HelicopterManager::Release(CarController& car) { std::erase(carQueue, &car); }

void HelicopterManager::EnqueueHelicopterTask(CarController* car) {
  if (!car) return;
  carQueue.push_back(car);
  if (!isProcessing) StartCoroutine(ProcessHelicopterTasks());
}

Routine HelicopterManager::ProcessHelicopterTasks() {
  isProcessing = true;
  while (!carQueue.empty()) {
    CarController* car = carQueue.front();
    carQueue.pop_front();
    HelicopterTakeCar(car);
    // The wait follows a failed launch too. Three vehicles queued together go at about 0, 3.5 and
    // 7 s, and the flag drops at 10.5 s.
    co_await WaitForSeconds(kLaunchInterval);
  }
  isProcessing = false;
}

void HelicopterManager::HelicopterTakeCar(CarController* car) {
  if (!car) return;
  if (!helicopter) {
    Log::Error("没有直升机模板, 车辆无法被吊走");
    return;
  }
  if (!pointManager || !pointManager->helicopterSpawnPoint) {
    Log::Error("没有直升机出发点, 车辆无法被吊走");
    return;
  }
  GameObject* object = PoolMgr::Of(world()).Get(*helicopter, pointManager->helicopterSpawnPoint->position());
  HelicopterController* controller = object ? object->GetComponent<HelicopterController>() : nullptr;
  if (!controller) {
    Log::Error("直升机模板没有 HelicopterController: " + helicopter->name);
    // The object already came out of the pool, so it goes back before the early return.
    if (object) PoolMgr::Of(world()).Push(object);
    return;
  }
  controller->MovetTo(car);
}

}  // namespace curb
