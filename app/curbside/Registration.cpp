/*
 * Fills the registry by passing it through the registration function of the platform layer and
 * then of each game folder. A component kind is added in its own folder's function; only a new
 * folder needs another call in this list.
 */
#include "app/curbside/Registration.h"

#include "core/CoreReaders.h"
#include "run/RunReaders.h"
#include "economy/EconomyReaders.h"
#include "level/LevelReaders.h"
#include "platform/scenes/PlatformComponents.h"
#include "presentation/PresentationReaders.h"
#include "rewards/RewardReaders.h"
#include "screens/ScreenReaders.h"
#include "vehicles/VehicleReaders.h"

namespace curb {

// Bottom-up, each folder its own classes.
void RegisterAllComponents(ComponentRegistry& registry) {
  RegisterPlatformComponents(registry);
  RegisterCoreReaders(registry);
  RegisterPresentationReaders(registry);
  RegisterVehicleReaders(registry);
  RegisterLevelReaders(registry);
  RegisterRunReaders(registry);
  RegisterEconomyReaders(registry);
  RegisterRewardReaders(registry);
  RegisterScreenReaders(registry);
}

}  // namespace curb
