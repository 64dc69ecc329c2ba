#include "app/curbside/Registration.h"

#include "core/CoreComponents.h"
#include "core/play/PlayComponents.h"
#include "economy/Constant.h"
#include "economy/EconomyComponents.h"
#include "economy/PlayerPrefsManager.h"
#include "level/LevelComponents.h"
#include "platform/scenes/PlatformComponents.h"
#include "presentation/CosmeticComponents.h"
#include "presentation/PanelComponents.h"
#include "presentation/PopupComponents.h"
#include "rewards/RewardComponents.h"
#include "vehicles/VehicleComponents.h"
#include "vehicles/VehicleSupportComponents.h"

namespace curb {

void RegisterAllComponents(ComponentRegistry& registry) {
  RegisterPlatformComponents(registry);
  RegisterCoreComponents(registry);
  RegisterPlayComponents(registry);
  RegisterChannelComponents(registry);
  RegisterProfileReaders(registry);
  RegisterLevelComponents(registry);
  RegisterVehicleComponents(registry);
  RegisterVehicleSupportComponents(registry);
  RegisterPopupComponents(registry);
  RegisterPanelComponents(registry);
  RegisterCosmeticComponents(registry);
  RegisterRewardComponents(registry);
  RegisterEconomyComponents(registry);
}

}  // namespace curb
