#include "vehicles/HelicopterManager.h"

#include "core/PointManager.h"
#include "platform/scene/World.h"

namespace curb {

void HelicopterManager::Awake() { pointManager = world().FindObjectOfType<PointManager>(); }

void HelicopterManager::Init() {
  StopAllCoroutines();
  carQueue.clear();
  helicopterObjs.clear();
  isProcessing = false;
}

void HelicopterManager::EnqueueHelicopterTask(CarController* car) {
  if (!car) return;
  carQueue.push_back(car);
}

}  // namespace curb
