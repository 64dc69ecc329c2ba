/*
 * Empties a belt into the pool and shows its vehicle count, which is refreshed only on request,
 * not when the list changes.
 */
#include "vehicles/ConveyorBelt.h"

#include "core/PoolMgr.h"
#include "platform/render/Renderers.h"
#include "platform/scene/GameObject.h"
#include "vehicles/UndergroundParking.h"

namespace curb {

void ConveyorBelt::Init() {
  // Drops only the pointers; the vehicles themselves are neither reset nor pooled here.
  cars.clear();
  PoolMgr::Of(world()).Push(&gameObject());
}

void ConveyorBelt::Initialize() {
  FaceSurplusVehiclePanel(surplusVehiclePanel, transform());
  UpdateSurplusVehicleText();
}

void ConveyorBelt::UpdateSurplusVehicleText() {
  if (surplusVehicleText) surplusVehicleText->SetText(SurplusVehicleCount(cars.size()));
}

}  // namespace curb
