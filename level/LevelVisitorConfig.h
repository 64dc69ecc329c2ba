#pragma once
// The passenger spawn configuration of one level layout: the colours dealt to
// its vehicle groups and the ranges that shape the order passengers arrive in.
// The file format is described in level/LevelDataManager.h.

#include <string>
#include <vector>

#include "core/Types.h"
#include "level/VisitorSpawnRange.h"

namespace curb {

struct LevelVisitorConfig {
  std::string levelName;  // the full level name, "Simple_Common_3"
  // The last entry is the final range, where a colour has no per-range cap.
  std::vector<VisitorSpawnRange> spawnRanges;
  // One colour per vehicle group, dealt in random order at level start.
  std::vector<VisitorType> visitorGenerationOrder;
};

}  // namespace curb
