// The variant each shipped level is drawn in. `curbside-levels tune` finds
// them: a level's own stream is drawn again in the next variant until the
// regular player wins it as often as its category aims for and the solver
// proves it. Levels not listed are drawn in variant 0.

#include "app/curbside-levels/LevelTool.h"

namespace curb::levels {

std::map<std::string, int> TunedVariants() {
  // Found with `tune --runs 20` on the set of seed 20261223; the three marked
  // 50 runs fell outside the aims over 100 runs and were tuned again from variant 20.
  return {
      {"Simple_Common_4", 1},  // 95 % at regular in 20 runs
      {"Simple_Common_7", 1},  // 95 % at regular in 20 runs
      {"Simple_Common_10", 1},  // 100 % at regular in 20 runs
      {"Simple_Common_13", 1},  // 95 % at regular in 20 runs
      {"Simple_Common_16", 1},  // 95 % at regular in 20 runs
      {"Simple_Common_19", 2},  // 100 % at regular in 20 runs
      {"Simple_Common_20", 23},  // 100 % at regular in 50 runs
      {"Simple_Special_4", 1},  // 100 % at regular in 20 runs
      {"Simple_Special_6", 1},  // 100 % at regular in 20 runs
      {"Simple_Special_7", 1},  // 100 % at regular in 20 runs
      {"Simple_Special_12", 1},  // 100 % at regular in 20 runs
      {"Simple_Special_19", 1},  // 100 % at regular in 20 runs
      {"Hard_Common_1", 5},  // 50 % at regular in 20 runs
      {"Hard_Common_2", 7},  // 30 % at regular in 20 runs
      {"Hard_Common_3", 15},  // 45 % at regular in 20 runs
      {"Hard_Common_4", 1},  // 65 % at regular in 20 runs
      {"Hard_Common_5", 5},  // 30 % at regular in 20 runs
      {"Hard_Common_6", 16},  // 60 % at regular in 20 runs
      {"Hard_Common_7", 5},  // 70 % at regular in 20 runs
      {"Hard_Common_9", 3},  // 50 % at regular in 20 runs
      {"Hard_Common_10", 5},  // 45 % at regular in 20 runs
      {"Hard_Common_11", 1},  // 60 % at regular in 20 runs
      {"Hard_Common_12", 2},  // 55 % at regular in 20 runs
      {"Hard_Common_13", 3},  // 50 % at regular in 20 runs
      {"Hard_Common_15", 3},  // 45 % at regular in 20 runs
      {"Hard_Common_16", 3},  // 35 % at regular in 20 runs
      {"Hard_Common_18", 6},  // 60 % at regular in 20 runs
      {"Hard_Common_19", 17},  // 35 % at regular in 20 runs
      {"Hard_Common_20", 6},  // 65 % at regular in 20 runs
      {"Hard_Special_1", 2},  // 55 % at regular in 20 runs
      {"Hard_Special_2", 5},  // 45 % at regular in 20 runs
      {"Hard_Special_3", 7},  // 45 % at regular in 20 runs
      {"Hard_Special_4", 10},  // 40 % at regular in 20 runs
      {"Hard_Special_5", 4},  // 45 % at regular in 20 runs
      {"Hard_Special_6", 6},  // 40 % at regular in 20 runs
      {"Hard_Special_7", 4},  // 45 % at regular in 20 runs
      {"Hard_Special_8", 1},  // 40 % at regular in 20 runs
      {"Hard_Special_9", 2},  // 45 % at regular in 20 runs
      {"Hard_Special_10", 1},  // 50 % at regular in 20 runs
      {"Hard_Special_11", 2},  // 55 % at regular in 20 runs
      {"Hard_Special_12", 3},  // 40 % at regular in 20 runs
      {"Hard_Special_13", 25},  // 38 % at regular in 50 runs
      {"Hard_Special_15", 23},  // 62 % at regular in 50 runs
      {"Hard_Special_16", 13},  // 55 % at regular in 20 runs
      {"Hard_Special_17", 1},  // 55 % at regular in 20 runs
      {"Hard_Special_18", 1},  // 65 % at regular in 20 runs
      {"Hard_Special_19", 15},  // 45 % at regular in 20 runs
      {"Hard_Special_20", 10},  // 50 % at regular in 20 runs
  };
}

}  // namespace curb::levels
