#pragma once
// One passenger-count range of a level's spawn configuration: while the
// running passenger count n satisfies minVisitorCount <= n < maxVisitorCount,
// the colours of the listed vehicle groups may be spawned.

#include <cstdint>
#include <vector>

namespace curb {

struct VisitorSpawnRange {
  int32_t minVisitorCount = 0;
  int32_t maxVisitorCount = 0;  // exclusive
  // Positions in VehicleGroupManager::vehicleGroups; a position listed twice doubles its chance.
  std::vector<int32_t> allowedVisitorIndices;

  bool Holds(int count) const { return minVisitorCount <= count && count < maxVisitorCount; }
};

}  // namespace curb
