/*
 * Level 1 has its own text; later levels show level minus one and a city.
 */
#include "presentation/LevelCaption.h"

#include "presentation/LocalizationManager.h"

namespace curb {

std::string LevelCaption(int level) {
  if (level == 1) return Localize("Hud/Prepare");
  // Level 2 gives city 0, 71 gives 69, 72 wraps to 0; level 0 gives 68.
  const int city = ((level - 2) % kCityCount + kCityCount) % kCityCount;
  return LocalizeFormat("Hud/LevelCaption", {std::to_string(level - 1), Localize("City/" + std::to_string(city))});
}

}  // namespace curb
