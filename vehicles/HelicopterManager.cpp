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

}  // namespace curb
