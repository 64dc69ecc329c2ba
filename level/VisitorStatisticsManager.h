#pragma once
// The passenger budget of one colour: how many are still owed and how many
// have come. Spawning moves one from the first count to the second; the queue
// refresh moves them back and forth when it re-colours passengers.

#include "core/Types.h"

namespace curb {

struct VisitorStatisticsManager {
  VisitorStatisticsManager(VisitorType visitorType, int canSpawnCount)
      : visitorType(visitorType), canSpawnCount(canSpawnCount) {}

  VisitorType visitorType;
  int canSpawnCount;  // still to be spawned
  int generatedCount = 0;
};

}  // namespace curb
