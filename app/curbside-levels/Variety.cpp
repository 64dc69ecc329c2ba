/*
 * Measures how varied level layouts are and prints the figures as a table per category. For each
 * level whose layout and garage files both load, the lot's vehicles become footprints, from which
 * come the number of distinct axes, the rounds needed to empty the lot and the share of it
 * covered. Nothing is played: the rounds use geometry alone, without passengers or slots. The
 * table then works from those measurements only, so it needs no resources.
 */
#include "app/curbside-levels/Variety.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>

#include "app/curbside-levels/LevelTool.h"
#include "core/LevelName.h"
#include "level/LevelRecords.h"
#include "platform/storage/ResourceStore.h"

namespace curb::levels {

namespace {

constexpr float kCell = 2;  // units

LayoutVariety Measure(const std::string& name, const VehicleSaveData& layout, const UndergroundParkingSaveData& garages,
                      const LotGeometry& lot) {
  LayoutVariety variety;
  variety.name = name;
  std::vector<Footprint> vehicles, fixed;
  for (const VehicleData& vehicle : layout.vehicles) {
    // Garage queues wait out of reach; only the lot is measured.
    if (lot.OutOfReach(vehicle.position)) continue;
    vehicles.push_back(VehicleFootprint(lot, static_cast<int>(vehicle.carType), vehicle.position, vehicle.rotation));
  }
  for (const UndergroundParkingData& garage : garages.parkingDataList)
    fixed.push_back(GarageFootprint(lot, garage.position, garage.rotation));
  variety.vehicles = static_cast<int>(vehicles.size());

  // Opposite headings share an axis, in steps of 45 degrees. A heading of -90 becomes 270, then
  // 90, then step 2, the same as +90. The last modulo folds 170 degrees, which rounds to step 4,
  // back onto step 0.
  std::set<int> axes;
  for (const Footprint& f : vehicles) {
    const double degrees = std::atan2(f.forward.y, f.forward.x) * 180 / 3.14159265358979;
    axes.insert(static_cast<int>(std::lround(std::fmod(degrees + 360, 180) / 45)) % 4);
  }
  variety.axes = static_cast<int>(axes.size());

  // Rounds: all that can leave at the start of a round leave together.
  std::vector<bool> gone(vehicles.size(), false);
  size_t left = vehicles.size();
  while (left > 0) {
    std::vector<size_t> leaving;
    for (size_t i = 0; i < vehicles.size(); ++i) {
      if (gone[i]) continue;
      std::optional<float> contact;
      // Keeps the nearest contact ahead of vehicle i, since only the first obstacle decides
      // whether it gets out.
      auto meet = [&](const Footprint& other) {
        const std::optional<float> at = ContactDistance(vehicles[i], other, lot.Diagonal());
        if (at && (!contact || *at < *contact)) contact = at;
      };
      // Garages block in every round, as they never join the vehicles that are gone.
      for (const Footprint& garage : fixed) meet(garage);
      for (size_t o = 0; o < vehicles.size(); ++o)
        if (o != i && !gone[o]) meet(vehicles[o]);
      // A blocked vehicle still leaves if its centre, moved forward to the point of contact, is
      // beside the road.
      if (!contact || lot.BesideRoad(vehicles[i].centre + vehicles[i].forward * *contact)) leaving.push_back(i);
    }
    if (leaving.empty()) break;  // stuck: validate says which
    // Marked only after the whole scan, so the result doesn't depend on vehicle order: three
    // vehicles nose to tail, each freed only by the one ahead, give depth 3.
    for (size_t i : leaving) gone[i] = true;
    left -= leaving.size();
    ++variety.depth;
  }

  int cells = 0, covered = 0;
  // Samples at cell centres: a side from 0 to 9 gives centres 1, 3, 5 and 7, leaving out the last
  // unit. A cell counts whole however little a vehicle overlaps it.
  for (float x = lot.minX + kCell / 2; x < lot.maxX; x += kCell)
    for (float z = lot.minZ + kCell / 2; z < lot.maxZ; z += kCell) {
      ++cells;
      const Footprint cell{Vector2(x, z), Vector2(0, 1), kCell / 2, kCell / 2};
      if (std::any_of(vehicles.begin(), vehicles.end(), [&](const Footprint& f) { return Overlaps(cell, f); })) ++covered;
    }
  variety.coverage = cells > 0 ? 100.0 * covered / cells : 0;
  return variety;
}

}  // namespace

std::vector<LayoutVariety> MeasureVariety(ResourceStore& resources, const LotGeometry& lot, const std::vector<std::string>& names) {
  std::vector<LayoutVariety> measured;
  for (const std::string& name : names) {
    const std::optional<std::string> text = resources.LoadText(LayoutPath(name));
    const std::optional<std::string> garageText = resources.LoadText(GaragePath(name));
    const std::optional<VehicleSaveData> layout = text ? ReadVehicleSaveData(*text, name) : std::nullopt;
    const std::optional<UndergroundParkingSaveData> garages =
        garageText ? ReadUndergroundParkingSaveData(*garageText, name) : std::nullopt;
    // A level that fails to load or parse is skipped, so the result can be shorter than `names`
    // and must be matched by name, not index.
    if (layout && garages) measured.push_back(Measure(name, *layout, *garages, lot));
  }
  return measured;
}

std::string VarietyTable(const std::vector<LayoutVariety>& layouts) {
  struct Pool {
    int layouts = 0, oneAxis = 0, axes = 0, depth = 0, deepest = 0;
    double coverage = 0, least = 100;
  };
  std::map<std::string, Pool> pools;
  // Keeps categories in order of first appearance, which the map would sort by name.
  std::vector<std::string> order;
  for (const LayoutVariety& v : layouts) {
    const std::string category(LevelName(v.name).category());
    if (!pools.count(category)) order.push_back(category);
    Pool& pool = pools[category];
    ++pool.layouts;
    // Also counts a layout with no vehicles on the lot, whose axes are 0.
    if (v.axes <= 1) ++pool.oneAxis;
    pool.axes += v.axes;
    pool.depth += v.depth;
    pool.deepest = std::max(pool.deepest, v.depth);
    pool.coverage += v.coverage;
    pool.least = std::min(pool.least, v.coverage);
  }
  std::string text;
  char line[200];
  std::snprintf(line, sizeof line, "%-16s %7s %6s %8s %6s %7s %9s %9s\n", "pool", "layouts", "axes", "one axis", "depth",
                "deepest", "coverage", "least");
  text += line;
  for (const std::string& category : order) {
    const Pool& p = pools[category];
    // A double, so the averages keep their fractions: 7 axes over 2 layouts print as 3.5.
    const double n = std::max(1, p.layouts);
    std::snprintf(line, sizeof line, "%-16s %7d %6.1f %8d %6.1f %7d %8.0f%% %8.0f%%\n", category.c_str(), p.layouts, p.axes / n,
                  p.oneAxis, p.depth / n, p.deepest, p.coverage / n, p.least);
    text += line;
  }
  return text;
}

}  // namespace curb::levels
