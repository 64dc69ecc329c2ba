/*
 * Initialize appends the garages found below this object, and Init resets each non-null one before
 * dropping the pointers.
 */
#include "vehicles/UndergroundParkingManager.h"

#include "platform/scene/GameObject.h"
#include "vehicles/UndergroundParking.h"

namespace curb {

void UndergroundParkingManager::Init() {
  for (UndergroundParking* garage : undergroundParkings)
    if (garage) garage->Init();
  undergroundParkings.clear();
}

void UndergroundParkingManager::Initialize() {
  // Appends without a duplicate check, so repeating it without Init lists garages twice.
  for (UndergroundParking* garage : gameObject().GetComponentsInChildren<UndergroundParking>())
    undergroundParkings.push_back(garage);
}

}  // namespace curb
