// The variant each shipped level is drawn in. `curbside-levels tune` finds
// them: a level's own stream is drawn again in the next variant until the
// regular player wins it as often as its category aims for and the solver
// proves it. Levels not listed are drawn in variant 0.

#include "app/curbside-levels/LevelTool.h"

namespace curb::levels {

std::map<std::string, int> TunedVariants() {
  return {
  };
}

}  // namespace curb::levels
