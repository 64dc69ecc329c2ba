#pragma once
// How much the layouts of a pool differ, read off the layout files with the
// lot's geometry (no play): the driving axes used, the blocker depth (how
// many rounds of "every vehicle with a clear way out leaves" clear the lot)
// and the lot coverage (the share of the lot's 2 x 2 unit cells a vehicle
// stands on).

#include <string>
#include <vector>

namespace curb {
class ResourceStore;
}

namespace curb::levels {

struct LotGeometry;

struct LayoutVariety {
  std::string name;
  int vehicles = 0;  // in the lot, garage queues left out
  int axes = 0;      // of 4: across, along and the two diagonals
  int depth = 0;     // rounds to clear the lot; 1 when every vehicle can leave at once
  double coverage = 0;  // percent of the lot
};

// Nothing for a layout that does not read.
std::vector<LayoutVariety> MeasureVariety(ResourceStore& resources, const LotGeometry& lot, const std::vector<std::string>& names);
// A row per pool: layouts, mean axes and how many use one, mean and deepest depth, mean and least coverage.
std::string VarietyTable(const std::vector<LayoutVariety>& layouts);

}  // namespace curb::levels
