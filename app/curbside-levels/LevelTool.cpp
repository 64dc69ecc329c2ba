/*
 * Generates, checks, measures and tunes the lot levels from a command line. Run wraps RunCommand
 * with signal handling and removal of the scratch folder; RunCommand parses the options, reads the
 * lot's geometry from the scene and hands over to one command. Generation places vehicles so that
 * the reverse of placement clears the lot, and derives the passengers from that order; validation
 * reads the files back through the game's readers and tests the geometry with a tolerance.
 * Commands that play levels can split the work over children, which run this program with --worker
 * and answer in text lines.
 */
#include "app/curbside-levels/LevelTool.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "app/curbside-levels/Jobs.h"
#include "app/curbside-levels/Journey.h"
#include "app/curbside-levels/Map.h"
#include "app/curbside-levels/Numbers.h"
#include "app/curbside-levels/Plan.h"
#include "app/curbside-levels/Solver.h"
#include "app/curbside-levels/Variety.h"
#include "app/curbside/Bot.h"
#include "app/curbside/BotPlay.h"
#include "app/curbside/Options.h"
#include "app/curbside/Session.h"
#include "app/curbside/StopSignals.h"
#include "core/LevelName.h"
#include "core/Types.h"
#include "run/GameManager.h"
#include "level/LevelDataManager.h"
#include "level/LevelManager.h"
#include "level/LevelRecords.h"
#include "platform/json/Json.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/render/Camera.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/OutputFile.h"
#include "platform/storage/ResourceStore.h"
#include "platform/scene/World.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "vehicles/CarController.h"

#ifndef CURBSIDE_RESOURCES
#define CURBSIDE_RESOURCES "resources"
#endif

namespace curb::levels {

namespace {

// The seed the shipped set is generated with.
constexpr uint64_t kShippedSeed = 20261223;
// solve's exit code when every level not proven ran out of its budget.
constexpr int kExitUnproven = 3;
// The ceiling of solve's --budget: a day.
constexpr int64_t kMaxBudgetSeconds = 86400;
// Runs of one level a child process of `report` plays.
constexpr int kRunsPerJob = 10;
// Variants `tune` tries per level.
constexpr int kVariantsTried = 40;
// Room between neighbours, so a vehicle never grazes another on its way out.
constexpr float kGap = 0.2f;
// Generated footprints stay this far inside the lot, while validation lets them reach kTolerance
// outside it, so rounding in the files does not turn a generated level into a faulty one.
constexpr float kLotMargin = 0.1f;
// Checks of shipped data forgive rounding in the files.
constexpr float kTolerance = 0.01f;
// The final passenger range ends far beyond any lot's seats.
constexpr int kFinalRangeEnd = 100000;
// Garage queues: how far beyond the camera's reach they start, and how far apart they stand.
constexpr float kQueueMargin = 20.0f;
constexpr float kQueueSpacing = 2.0f;

// The ground plane is (x, z), so facing (0, 1) has (1, 0) on its right. The result has the length
// of its input.
Vector2 RightOf(Vector2 forward) { return Vector2(forward.y, -forward.x); }

// Exact headings, so files do not depend on the platform's sin and cos.
constexpr float kHalfRoot = 0.70710678f;
constexpr float kSin22 = 0.38268343f;
constexpr float kCos22 = 0.92387953f;

// Headings count eighths of a turn from +z towards +x. The double modulo folds sums such as
// `heading + 4` and negative values into the table: -1 becomes 7 and 10 becomes 2.
Vector2 HeadingDirection(int heading) {
  static const Vector2 directions[8] = {{0, 1},  {kHalfRoot, kHalfRoot},   {1, 0},  {kHalfRoot, -kHalfRoot},
                                        {0, -1}, {-kHalfRoot, -kHalfRoot}, {-1, 0}, {-kHalfRoot, kHalfRoot}};
  return directions[((heading % 8) + 8) % 8];
}

// The turn of `heading` × 45 degrees about the vertical axis, as (y, w) of the quaternion.
Quaternion HeadingRotation(int heading) {
  // The tables hold the sine and cosine of half the turn. Heading 3 is 135 degrees, half of it
  // 67.5, so sine kCos22 and cosine kSin22. Heading 6 has a negative cosine and is written with
  // both signs flipped, as w 0.707 and y -0.707.
  static const float halfSin[8] = {0, kSin22, kHalfRoot, kCos22, 1, kCos22, kHalfRoot, kSin22};
  static const float halfCos[8] = {1, kCos22, kHalfRoot, kSin22, 0, -kSin22, -kHalfRoot, -kCos22};
  const int h = ((heading % 8) + 8) % 8;
  // q and -q are one turn: write the one with w >= 0.
  const float sign = halfCos[h] < 0 ? -1.0f : 1.0f;
  return Quaternion(sign * halfCos[h], 0, sign * halfSin[h], 0);
}

Vector2 Ground(Vector3 v) { return Vector2(v.x, v.z); }

// Dropping the height shortens a tilted forward, so it is scaled back to length 1. One that points
// straight up or down leaves almost nothing to scale and falls back to +z instead of dividing by
// nearly zero.
Vector2 GroundForward(Quaternion rotation) {
  const Vector2 forward = Ground(rotation * Forward());
  const float length = glm::length(forward);
  return length > 1e-4f ? forward / length : Vector2(0, 1);
}

// Half the width of the rectangle's shadow on `axis`, which must have length 1. With half sizes 2
// and 1 at 45 degrees to the axis it is 2 * 0.707 + 1 * 0.707, about 2.12.
float Radius(const Footprint& f, Vector2 axis) {
  return f.halfLength * std::fabs(glm::dot(f.forward, axis)) + f.halfWidth * std::fabs(glm::dot(RightOf(f.forward), axis));
}

// Computed here rather than with std::hash, whose values differ between libraries. GenerateLevel
// mixes the result into the seed, so a change here gives every level another layout for the same
// seed.
uint64_t NameHash(const std::string& name) {
  uint64_t hash = 1469598103934665603ull;
  for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

std::string Fixed(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", value);
  return text;
}

// --- reading the scene

const Json* FindByName(const Json& list, std::string_view name) {
  if (!list.is_array()) return nullptr;
  // The first match wins. The pointer leads into the list, so the scene that was parsed must
  // outlive it.
  for (const Json& item : list)
    if (item.is_object() && ReadString(item, "name", "") == name) return &item;
  return nullptr;
}

const Json* FindComponent(const Json& object, std::string_view type) {
  const auto components = object.find("components");
  if (components == object.end() || !components->is_array()) return nullptr;
  for (const Json& component : *components)
    if (component.is_object() && ReadString(component, "type", "") == type) return &component;
  return nullptr;
}

// --- generation

struct Vehicle {
  int carType = 2;
  // Eighths of a turn, as HeadingDirection takes them.
  int heading = 0;
  Vector3 position{0};
  int group = 0;
  int garage = -1;  // the garage it waits in, if any
  Footprint footprint;
};

// `heading` is the turn of the garage itself; vehicles leave it two headings further on. `body` is
// ground that must stay clear and `exitSweep` the whole path of a bus driving out, and Fits tests
// new vehicles against the first.
struct Garage {
  int heading = 0;
  Vector3 position{0};
  Footprint body;  // GarageFootprint
  Footprint exitSweep;
  std::vector<Vehicle> queue;
};

// The settings Catalogue gives a kind of level. Shares and chances are percentages, and each min
// and max pair includes both ends. The vehicle range counts the garage queues too.
struct Recipe {
  int minVehicles = 20, maxVehicles = 60;
  int minColours = 3, maxColours = 5;
  int minGarages = 0, maxGarages = 0;
  int minQueue = 2, maxQueue = 4;
  bool allFree = false;     // nothing blocks anything: the tutorial
  bool diagonals = true;    // headings of 45 degrees too
  int diagonalShare = 15;   // percent of free throws at a slant
  int rowShare = 90;        // percent of vehicles set beside or ahead of another
  bool rows = false;        // start from lanes across the lot
  int rowGaps = 20;         // percent of lane places left open
  int busShare = 20, vanShare = 30;  // percent; cars take the rest
  int rangeVehicles = 3;    // vehicles per passenger range along the clearing order; 0: one range
  int pairShare = 0;        // percent of ranges that take one vehicle more
  int garageMix = 0;        // percent of garage vehicles asked for before the lot is clear
  int disorder = 0;         // percent chance to swap neighbours of the clearing order for the passengers
  int streak = 0;           // percent chance a vehicle takes the colour of the one cleared before it
  bool separated = false;   // no look-alike colours (Blue and DarkBlue, Purple and Pink): the tutorial
};

// Builds a single level: Make adds to the vehicles and garages without clearing them, so a second
// level needs a new Generator. `_lot` is a reference and must outlive it. The random draws come
// from one stream, so an added, removed or reordered draw changes whatever is drawn after it for
// the same seed.
class Generator {
 public:
  Generator(const LotGeometry& lot, uint64_t seed) : _lot(lot), _random(seed) {}

  LevelFiles Make(const std::string& name, const Recipe& recipe);

 private:
  // The upper bound of `_random.Range` is exclusive, as its use for list indexes shows; this
  // wrapper includes both ends.
  int Range(int min, int maxInclusive) { return _random.Range(min, maxInclusive + 1); }
  // The draw is 0 to 99, so 0 percent does not happen and 100 percent does. It uses up a draw in
  // either case.
  bool Chance(int percent) { return _random.Range(0, 100) < percent; }
  int PickKind(const Recipe& recipe) {
    // With the default shares of 20 and 30, rolls 0-19 give a bus, 20-49 a van and 50-99 a car.
    // The two shares must not add up to more than 100, or cars vanish and vans get fewer than
    // asked.
    const int roll = _random.Range(0, 100);
    if (roll < recipe.busShare) return static_cast<int>(CarType::Bus);
    if (roll < recipe.busShare + recipe.vanShare) return static_cast<int>(CarType::Van);
    return static_cast<int>(CarType::Car);
  }
  int PickHeading(const Recipe& recipe) {
    // Odd headings are the slanted ones. Range(0, 4) gives 0 to 3, so the results are 1, 3, 5, 7
    // or 0, 2, 4, 6.
    return recipe.diagonals && Chance(recipe.diagonalShare) ? _random.Range(0, 4) * 2 + 1 : _random.Range(0, 4) * 2;
  }
  Vector3 PickSpot() {
    // Spots lie on a grid of tenths. Rounding the low edge up and the high edge down keeps them
    // within the lot: an edge at -7.25 gives -72 tenths, so -7.2 is the lowest spot.
    const int x = _random.Range(static_cast<int>(std::ceil(_lot.minX * 10)), static_cast<int>(std::floor(_lot.maxX * 10)) + 1);
    const int z = _random.Range(static_cast<int>(std::ceil(_lot.minZ * 10)), static_cast<int>(std::floor(_lot.maxZ * 10)) + 1);
    return Vector3(static_cast<float>(x) / 10.0f, 0, static_cast<float>(z) / 10.0f);
  }
  bool PlaceGarage(const Recipe& recipe);
  bool PlaceVehicle(const Recipe& recipe);
  void FillGaps(const Recipe& recipe, int target);
  void PlaceRows(const Recipe& recipe, int target);
  bool Fits(const Vehicle& vehicle, const Recipe& recipe) const;

  const LotGeometry& _lot;
  Random _random;
  std::vector<Vehicle> _vehicles;  // lot vehicles, in placement order
  std::vector<Garage> _garages;
};

// Gives up after 400 throws, and Make goes on without the garage, so a level can end up with fewer
// garages than its recipe asks for. Garages come before lot vehicles, which are then fitted around
// them.
bool Generator::PlaceGarage(const Recipe& recipe) {
  for (int attempt = 0; attempt < 400; ++attempt) {
    Garage garage;
    garage.heading = _random.Range(0, 8);
    garage.position = PickSpot();
    const Quaternion rotation = HeadingRotation(garage.heading);
    garage.body = GarageFootprint(_lot, garage.position, rotation);
    garage.exitSweep = Sweep(GarageExitFootprint(_lot, garage.position, rotation), _lot.Diagonal());
    if (!_lot.Contains(garage.body, kLotMargin)) continue;
    bool clear = true;
    // Bodies must stand 0.4 apart, and neither garage may stand in the other's way out. The test
    // runs both ways because a way out points in one direction. Two ways out may cross each other.
    for (const Garage& other : _garages)
      clear = clear && !Overlaps(garage.body, other.body, 2 * kGap) && !Overlaps(garage.exitSweep, other.body, kGap) &&
              !Overlaps(other.exitSweep, garage.body, kGap);
    if (!clear) continue;
    const int queued = Range(recipe.minQueue, recipe.maxQueue);
    for (int i = 0; i < queued; ++i) {
      Vehicle vehicle;
      vehicle.carType = PickKind(recipe);
      // The garage is not in the list yet, so the present size is the index it is about to get.
      vehicle.garage = static_cast<int>(_garages.size());
      vehicle.heading = garage.heading + 2;  // garages let vehicles out facing their turn plus 90 degrees
      // Out of sight and reach, one under another, so no two share a spot.
      vehicle.position = _lot.QueueSpot(garage.position, i);
      garage.queue.push_back(vehicle);
    }
    _garages.push_back(std::move(garage));
    return true;
  }
  return false;
}

// Keeps the rule the whole level rests on: a new vehicle can drive straight out past everything
// placed before it. Undoing the placement from the last vehicle to the first therefore clears the
// lot. Vehicles placed earlier may be blocked by the new one, which is what makes a puzzle.
bool Generator::Fits(const Vehicle& vehicle, const Recipe& recipe) const {
  if (!_lot.Contains(vehicle.footprint, kLotMargin)) return false;
  // The sweep is as long as the lot's diagonal and more, so it covers the path to the edge from
  // any spot.
  const Footprint sweep = Sweep(vehicle.footprint, _lot.Diagonal());
  for (const Garage& garage : _garages)
    if (Overlaps(vehicle.footprint, garage.body, kGap) || Overlaps(sweep, garage.body, kGap / 4)) return false;
  // Standing room first: it is cheap and rules out most places of a full lot.
  for (const Vehicle& other : _vehicles)
    if (Overlaps(vehicle.footprint, other.footprint, kGap)) return false;
  for (const Vehicle& other : _vehicles) {
    // The path needs a quarter of the standing gap, 0.05. With `allFree` the reverse must hold
    // too: the new vehicle may not stand in the way of an earlier one, so the order of leaving
    // does not matter.
    if (Overlaps(sweep, other.footprint, kGap / 4)) return false;
    if (recipe.allFree && Overlaps(Sweep(other.footprint, _lot.Diagonal()), vehicle.footprint, kGap / 4)) return false;
  }
  return true;
}

// Makes up to 300 throws and adds the first vehicle that fits. False means that none did, not that
// the lot is proven full; Make asks again a few times and then turns to FillGaps.
bool Generator::PlaceVehicle(const Recipe& recipe) {
  for (int attempt = 0; attempt < 300; ++attempt) {
    Vehicle vehicle;
    vehicle.carType = PickKind(recipe);
    const VehicleKind& kind = _lot.kinds[vehicle.carType];
    if (!_vehicles.empty() && Chance(recipe.rowShare)) {
      // Beside or ahead of a vehicle already there: lots fill in rows.
      const Vehicle& near = _vehicles[_random.Range(0, static_cast<int>(_vehicles.size()))];
      // Three in four face the same way as the neighbour; the others face the opposite way, so
      // they still line up with it.
      vehicle.heading = Chance(75) ? near.heading : near.heading + 4;
      const Vector2 forward = HeadingDirection(near.heading);
      const float jitter = static_cast<float>(_random.Range(0, 2)) / 10.0f;
      Vector2 offset;
      if (Chance(70)) {
        // Centre to centre for two vehicles side by side. Half widths of 0.5 each give 0.5 + 0.5 +
        // 0.2 + 0.05 = 1.25, or 1.35 with the jitter. The extra 0.05 keeps the rounding of the
        // position below from eating into the gap that Fits asks for.
        const float side = near.footprint.halfWidth + kind.width / 2 + kGap + 0.05f + jitter;
        offset = RightOf(forward) * (Chance(50) ? side : -side) +
                 forward * (static_cast<float>(_random.Range(-2, 3)) / 10.0f);
      } else {
        const float ahead = near.footprint.halfLength + kind.length / 2 + kGap + 0.05f + jitter;
        offset = forward * (Chance(50) ? ahead : -ahead);
      }
      const Vector2 centre = Ground(near.position) + offset;
      // Rounded before the footprint is made, so Fits judges the place that goes into the layout
      // and not a slightly different one.
      vehicle.position = Vector3(std::round(centre.x * 100) / 100, 0, std::round(centre.y * 100) / 100);
    } else {
      vehicle.heading = PickHeading(recipe);
      vehicle.position = PickSpot();
    }
    vehicle.heading = ((vehicle.heading % 8) + 8) % 8;
    // A neighbour's heading is even in such a recipe and the turn of 4 keeps it so; this holds the
    // rule for whatever heading comes out above.
    if (!recipe.diagonals && vehicle.heading % 2 == 1) continue;
    vehicle.footprint = VehicleFootprint(_lot, vehicle.carType, vehicle.position, HeadingRotation(vehicle.heading));
    if (!Fits(vehicle, recipe)) continue;
    _vehicles.push_back(vehicle);
    return true;
  }
  return false;
}

void Generator::PlaceRows(const Recipe& recipe, int target) {
  // Lanes across the whole lot, each one kind and one direction, filled from the
  // back: each vehicle drives out past the ones already behind it.
  const bool vertical = Chance(50);
  // "Across" steps from lane to lane and "along" runs down a lane: x and z for vertical lanes, z
  // and x for the others. The rest of the method works in these two and turns back to x and z when
  // it sets the position.
  const float across0 = vertical ? _lot.minX : _lot.minZ, across1 = vertical ? _lot.maxX : _lot.maxZ;
  const float along0 = vertical ? _lot.minZ : _lot.minX, along1 = vertical ? _lot.maxZ : _lot.maxX;
  for (float lane = across0 + kLotMargin; static_cast<int>(_vehicles.size()) < target;) {
    const int carType = PickKind(recipe);
    const VehicleKind& kind = _lot.kinds[carType];
    // Stops at the first drawn kind that is too wide for the strip left over; a narrower kind is
    // not tried. PlaceVehicle and FillGaps can still use that strip.
    if (lane + kind.width + kLotMargin > across1) break;
    const bool forward = Chance(50);
    const int heading = vertical ? (forward ? 0 : 4) : (forward ? 2 : 6);
    const float centreAcross = lane + kind.width / 2;
    for (float back = kLotMargin; static_cast<int>(_vehicles.size()) < target;) {
      const float length = kind.length;
      if (back + length + kLotMargin > along1 - along0) break;
      // `back` is measured from the end the lane's vehicles face away from. In a forward lane it
      // counts up from along0, in the other down from along1, so in both the next vehicle stands
      // in front of the ones before it.
      const float centreAlong = forward ? along0 + back + length / 2 : along1 - back - length / 2;
      // Moves on before the chance to skip, so a skipped place stays open at the size of one
      // vehicle. With length 2 the places start at 0.1, 2.35, 4.6 and so on.
      back += length + kGap + 0.05f;
      if (Chance(recipe.rowGaps)) continue;
      Vehicle vehicle;
      vehicle.carType = carType;
      vehicle.heading = heading;
      const float a = std::round(centreAcross * 100) / 100, b = std::round(centreAlong * 100) / 100;
      vehicle.position = vertical ? Vector3(a, 0, b) : Vector3(b, 0, a);
      vehicle.footprint = VehicleFootprint(_lot, carType, vehicle.position, HeadingRotation(heading));
      // A place that a garage or its own path rules out is passed over and the lane goes on behind
      // it.
      if (Fits(vehicle, recipe)) _vehicles.push_back(vehicle);
    }
    lane += kind.width + kGap + 0.05f;
  }
}

void Generator::FillGaps(const Recipe& recipe, int target) {
  // Every spot of a fine grid at every heading, in random order: finds the room random throws miss.
  std::vector<std::pair<Vector3, int>> candidates;
  // Steps of a quarter from the first multiple inside the lot: an edge at -7.3 starts at -7.25.
  // Without diagonals the heading steps by 2, which leaves the four straight ones.
  for (float x = std::ceil(_lot.minX * 4) / 4; x <= _lot.maxX; x += 0.25f)
    for (float z = std::ceil(_lot.minZ * 4) / 4; z <= _lot.maxZ; z += 0.25f)
      for (int heading = 0; heading < 8; heading += recipe.diagonals ? 1 : 2) candidates.emplace_back(Vector3(x, 0, z), heading);
  // Shuffles from the end, swapping each entry with one at or before it. Without the shuffle the
  // fill would pack one corner of the lot first.
  for (int i = static_cast<int>(candidates.size()) - 1; i > 0; --i) std::swap(candidates[i], candidates[_random.Range(0, i + 1)]);
  for (const auto& [position, heading] : candidates) {
    // Also the way out when the target is 0 or less, which happens when the garage queues alone
    // reach the wanted number.
    if (static_cast<int>(_vehicles.size()) >= target) return;
    Vehicle vehicle;
    vehicle.carType = PickKind(recipe);
    vehicle.heading = heading;
    vehicle.position = position;
    vehicle.footprint = VehicleFootprint(_lot, vehicle.carType, position, HeadingRotation(heading));
    if (Fits(vehicle, recipe)) _vehicles.push_back(vehicle);
  }
}

// Works in a fixed order: garages, lot vehicles, groups, colours, clearing order, passenger
// ranges. The passenger ranges can be derived from the clearing order because Fits made sure that
// order works. The methods that place things are done before the first pointer to a vehicle is
// taken.
LevelFiles Generator::Make(const std::string& name, const Recipe& recipe) {
  const int target = Range(recipe.minVehicles, recipe.maxVehicles);
  const int garages = Range(recipe.minGarages, recipe.maxGarages);
  for (int i = 0; i < garages; ++i) PlaceGarage(recipe);
  // Queued vehicles count towards the target, so the lot gets what is left: a target of 50 with
  // queues of 4 and 6 leaves 40 places in the lot.
  int queued = 0;
  for (const Garage& garage : _garages) queued += static_cast<int>(garage.queue.size());
  if (recipe.rows) PlaceRows(recipe, target - queued);
  // A full lot stops the fill: a few misses in a row mean no room is left.
  for (int misses = 0; static_cast<int>(_vehicles.size()) + queued < target && misses < 4;)
    misses = PlaceVehicle(recipe) ? 0 : misses + 1;
  FillGaps(recipe, target - queued);

  // Every vehicle of the level, lot vehicles first in placement order: the file index.
  std::vector<Vehicle*> all;
  // These pointers lead into `_vehicles` and the queues, so neither may gain or lose an entry from
  // here on.
  for (Vehicle& vehicle : _vehicles) all.push_back(&vehicle);
  for (Garage& garage : _garages)
    for (Vehicle& vehicle : garage.queue) all.push_back(&vehicle);

  // Colours: each group in use holds at least one vehicle.
  const int colours = std::clamp(Range(recipe.minColours, recipe.maxColours), 1, std::min(_lot.groupCount, std::max(1, static_cast<int>(all.size()))));
  // The first vehicles of a shuffled order take one group each and the rest draw freely. With 3
  // colours and 12 vehicles, three random vehicles get groups 0, 1 and 2 and nine draw among them,
  // so no group starts empty.
  std::vector<int> order(all.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  for (int i = static_cast<int>(order.size()) - 1; i > 0; --i) std::swap(order[i], order[_random.Range(0, i + 1)]);
  for (size_t i = 0; i < order.size(); ++i)
    all[order[i]]->group = i < static_cast<size_t>(colours) ? static_cast<int>(i) : _random.Range(0, colours);

  // Black also draws disguised vehicles: only a level with every colour uses it.
  std::vector<int> palette;
  for (int c = 0; c < (colours >= kColourCount ? kColourCount : kColourCount - 1); ++c) palette.push_back(c);
  for (int i = static_cast<int>(palette.size()) - 1; i > 0; --i) std::swap(palette[i], palette[_random.Range(0, i + 1)]);
  // After the shuffle the first `colours` entries are a random choice. Group g is shown in
  // palette[g]: vehicles and ranges carry group numbers, and this list alone ties them to colours.
  palette.resize(colours);
  if (recipe.separated) {
    // Colours a new player cannot mix up: the look-alike of a colour in use gives way to one not in use.
    const int clear[] = {static_cast<int>(VisitorType::Red), static_cast<int>(VisitorType::Green), static_cast<int>(VisitorType::Blue),
                         static_cast<int>(VisitorType::Yellow), static_cast<int>(VisitorType::Orange),
                         static_cast<int>(VisitorType::Purple)};
    // The search looks at the palette as it stands after earlier replacements, so two look-alikes
    // do not get the same substitute. {DarkBlue, Pink, Red} becomes Green for DarkBlue, as Red is
    // taken, and then Blue for Pink.
    for (int& colour : palette) {
      if (colour != static_cast<int>(VisitorType::DarkBlue) && colour != static_cast<int>(VisitorType::Pink)) continue;
      for (int other : clear)
        if (std::find(palette.begin(), palette.end(), other) == palette.end()) {
          colour = other;
          break;
        }
    }
  }

  // Passengers arrive roughly in the clearing order (the reverse of placement,
  // then the garages' queues), so early colours match the vehicles free early.
  std::vector<Vehicle*> clearing;
  // Backwards through the placement: the last vehicle placed has a clear way out and leaves first.
  for (auto it = _vehicles.rbegin(); it != _vehicles.rend(); ++it) clearing.push_back(&*it);
  const size_t lotVehicles = clearing.size();
  std::vector<size_t> after(_garages.size(), lotVehicles / 4);  // a garage's next vehicle comes after its last
  // Takes the first vehicle of every queue, then the second, and so on, until a round adds
  // nothing. Shorter queues drop out early, and a level without garages ends after one empty
  // round.
  for (size_t place = 0, added = 1; added > 0; ++place) {
    added = 0;
    for (size_t g = 0; g < _garages.size(); ++g) {
      if (place >= _garages[g].queue.size()) continue;
      // Hard levels ask for garage vehicles while the lot is still full: clear their way out first.
      const size_t from = std::min(after[g], clearing.size());
      // With 80 vehicles in the list and a lower limit of 20, a mixed vehicle lands at 20 to 80,
      // both included. Without the mix it goes to the end, after the whole lot.
      const size_t at = Chance(recipe.garageMix) ? from + _random.Range(0, static_cast<int>(clearing.size() - from) + 1) : clearing.size();
      clearing.insert(clearing.begin() + static_cast<std::ptrdiff_t>(at), &_garages[g].queue[place]);
      for (size_t& other : after)
        if (other > at) ++other;
      // Keeps a queue in its own order: its next vehicle may not come before this one. The loop
      // above shifts the limits behind the insertion. With limits {30, 20} and garage 1 inserting
      // at 25, they become 31 and 26.
      after[g] = at + 1;
      ++added;
    }
  }
  // Colours come in streaks: a vehicle often shares the colour of the one
  // cleared before it, so the queue changes colour less often.
  if (recipe.streak > 0) {
    // Runs from front to back, so a copied group can be copied again and streaks grow. At 70
    // percent a vehicle is followed by one copy with chance 0.7 and by two with 0.49.
    for (size_t i = 1; i < clearing.size(); ++i)
      if (Chance(recipe.streak)) clearing[i]->group = clearing[i - 1]->group;
    // Every group in use keeps at least one vehicle.
    std::vector<int> count(colours, 0);
    for (const Vehicle* vehicle : all) ++count[vehicle->group];
    for (int g = 0; g < colours; ++g)
      while (count[g] == 0) {
        // Streaks can wipe out a group, which then takes a random vehicle from a group that has
        // two or more. Such a group exists while there are at least as many vehicles as colours:
        // if one group is empty, the others share more vehicles than there are of them.
        Vehicle* taken = all[_random.Range(0, static_cast<int>(all.size()))];
        if (count[taken->group] < 2) continue;
        --count[taken->group];
        taken->group = g;
        ++count[g];
      }
  }
  VehicleSaveData layout;
  for (const Vehicle* vehicle : all)
    layout.vehicles.push_back(VehicleData{static_cast<CarType>(vehicle->carType), vehicle->position,
                                          HeadingRotation(vehicle->heading), vehicle->group});
  UndergroundParkingSaveData parkings;
  // Garage files name vehicles by their index in the layout file. `all` holds the lot first and
  // then the queues in this same order, so counting on from the lot gives the indexes: 50 lot
  // vehicles and queues of 3 and 4 give 50-52 and 53-56.
  int index = static_cast<int>(_vehicles.size());
  for (size_t g = 0; g < _garages.size(); ++g) {
    UndergroundParkingData garage{static_cast<int>(g), _garages[g].position, HeadingRotation(_garages[g].heading), {}};
    for (size_t i = 0; i < _garages[g].queue.size(); ++i) garage.vehicleIndicesInParking.push_back(index++);
    parkings.parkingDataList.push_back(std::move(garage));
  }

  // Hard levels call for vehicles a little out of the clearing order.
  for (size_t i = 0; i + 1 < clearing.size(); ++i)
    if (Chance(recipe.disorder) && (clearing[i]->garage < 0 || clearing[i]->garage != clearing[i + 1]->garage))
      std::swap(clearing[i], clearing[i + 1]);
  LevelVisitorConfig config;
  config.levelName = name;
  int start = 0;
  // The floor of 0 keeps a negative setting from wrapping to a huge size. 0 skips the loop below
  // and leaves one final range that allows every colour.
  const size_t single = static_cast<size_t>(std::max(0, recipe.rangeVehicles));
  // The last vehicles share the final range, where any colour may come.
  for (size_t begin = 0, chunk = single; chunk > 0 && begin + 2 * chunk <= clearing.size(); begin += chunk) {
    // Two vehicles' passengers mixed in one range make the player guess.
    chunk = single + (Chance(recipe.pairShare) ? 1 : 0);
    // Tested again because the size was just drawn anew and may have grown by one. A range needs
    // as many vehicles after it as it takes itself: with 20 vehicles and one per range, 19 ranges
    // are made and the last vehicle falls to the final range.
    if (begin + 2 * chunk > clearing.size()) break;
    VisitorSpawnRange range;
    range.minVisitorCount = start;
    for (size_t i = begin; i < begin + chunk; ++i) {
      // Ranges are counted in passengers, not vehicles. Vehicles with 4 and 6 seats in ranges of
      // their own give 0-4 and 4-10: each range starts where the one before ended, which
      // CheckSpawnConfig relies on.
      start += _lot.kinds[clearing[i]->carType].seats;
      range.allowedVisitorIndices.push_back(clearing[i]->group);
    }
    range.maxVisitorCount = start;
    config.spawnRanges.push_back(std::move(range));
  }
  // Starts at the seats asked for so far and runs far beyond the rest, so the counts have no gap
  // up to the end of the level.
  VisitorSpawnRange final{start, kFinalRangeEnd, {}};
  for (int g = 0; g < colours; ++g) final.allowedVisitorIndices.push_back(g);
  config.spawnRanges.push_back(std::move(final));
  for (int colour : palette) config.visitorGenerationOrder.push_back(static_cast<VisitorType>(colour));

  // The paths have no extension, as the resource store takes them; WriteLevels adds ".json".
  LevelFiles files;
  files.name = name;
  files.layoutPath = LayoutPath(name);
  files.garagePath = GaragePath(name);
  files.spawnPath = SpawnConfigPath(name);
  files.layoutText = WriteVehicleSaveData(layout) + "\n";
  files.garageText = WriteUndergroundParkingSaveData(parkings) + "\n";
  files.spawnText = LevelDataManager::ConfigToJson(config) + "\n";
  return files;
}

// --- validation

struct LevelCheck {
  const LotGeometry& lot;
  std::string name;
  // Shared by the levels of one validation, while `ok` speaks for this level alone.
  std::vector<std::string>& problems;
  bool ok = true;

  // Notes the problem and returns, so one run of the checks lists as many faults of a level as it
  // can find.
  void Problem(const std::string& text) {
    problems.push_back(name + ": " + text);
    ok = false;
  }
};

// Existence is asked first so that a missing file and an unreadable one get different messages.
// The path is empty when the level name is not valid, and that counts as missing.
std::optional<std::string> LoadText(ResourceStore& resources, const std::string& path, LevelCheck& check, const char* what) {
  if (path.empty() || !resources.Exists(path)) {
    check.Problem(std::string(what) + " " + path + " is missing");
    return std::nullopt;
  }
  std::optional<std::string> text = resources.LoadText(path);
  if (!text) check.Problem(std::string(what) + " " + path + " cannot be read");
  return text;
}

// Reads a file with the game's own reader; anything the reader complains about is a problem.
template <typename Read>
auto ReadAsGame(LevelCheck& check, const std::string& text, const std::string& path, const char* what, Read read) {
  // Catches what the reader logs while it lives, so it must be made before the read. Lines above
  // Info become problems even when the file parsed, because the reader may have made do with a
  // fallback. When nothing was read, the one message about parsing stands for them.
  LogCapture capture;
  auto record = read(text, path);
  if (!record) {
    check.Problem(std::string(what) + " " + path + " does not parse");
  } else {
    for (const LogLine& line : capture.lines())
      if (line.level > LogLevel::Info) check.Problem(std::string(what) + " " + path + ": the game reports \"" + line.text + "\"");
  }
  return record;
}

struct PlacedVehicle {
  // The index in the layout file. It can differ from the place in the list, because CheckLevel
  // leaves out entries with an unknown carType.
  int index = 0;
  int carType = 0;
  Vector3 position{0};
  Quaternion rotation{1, 0, 0, 0};
  bool inGarage = false;
};

// Two stages: first each garage and vehicle is tested for standing room, then the lot is emptied
// step by step to see whether the vehicles in it can leave. Negative gaps and margins allow an
// overlap of kTolerance, where the generator asked for free space.
void CheckGeometry(LevelCheck& check, const std::vector<PlacedVehicle>& vehicles,
                   const std::vector<std::pair<Vector3, Quaternion>>& garagePoses) {
  const LotGeometry& lot = check.lot;
  std::vector<Footprint> garages, garageExits;
  for (size_t g = 0; g < garagePoses.size(); ++g) {
    garages.push_back(GarageFootprint(lot, garagePoses[g].first, garagePoses[g].second));
    garageExits.push_back(Sweep(GarageExitFootprint(lot, garagePoses[g].first, garagePoses[g].second), lot.Diagonal()));
    if (!lot.Contains(garages.back(), -kTolerance)) check.Problem("garage " + std::to_string(g) + " reaches outside the lot");
    // Comparing with earlier garages alone reports a pair once.
    for (size_t o = 0; o < g; ++o)
      if (Overlaps(garages[g], garages[o], -kTolerance))
        check.Problem("garages " + std::to_string(o) + " and " + std::to_string(g) + " overlap");
  }
  // Unlike an overlap, standing in the way has a direction, so both orders of a pair are tried.
  for (size_t g = 0; g < garages.size(); ++g)
    for (size_t o = 0; o < garages.size(); ++o)
      if (g != o && Overlaps(garageExits[g], garages[o], -kTolerance))
        check.Problem("garage " + std::to_string(o) + " stands in the way out of garage " + std::to_string(g));

  std::vector<const PlacedVehicle*> lotVehicles;
  std::vector<Footprint> footprints;
  for (const PlacedVehicle& vehicle : vehicles) {
    if (vehicle.inGarage) {
      // The garage does not keep taps off its queue: where it waits must.
      if (!lot.OutOfReach(vehicle.position))
        check.Problem("vehicle " + std::to_string(vehicle.index) + " waits in a garage within the player's reach, " +
                      Fixed(Distance(lot.camera, vehicle.position)) + " units from the camera");
      continue;
    }
    const Footprint footprint = VehicleFootprint(lot, vehicle.carType, vehicle.position, vehicle.rotation);
    const std::string label = "vehicle " + std::to_string(vehicle.index);
    if (!lot.Contains(footprint, -kTolerance))
      check.Problem(label + " at (" + Fixed(vehicle.position.x) + ", " + Fixed(vehicle.position.z) + ") reaches outside the lot");
    for (size_t g = 0; g < garages.size(); ++g)
      if (Overlaps(footprint, garages[g], -kTolerance)) check.Problem(label + " overlaps garage " + std::to_string(g));
    // `footprints` and `lotVehicles` grow together, so the same place in both is the same vehicle;
    // the message needs the file index from the second.
    for (size_t o = 0; o < footprints.size(); ++o)
      if (Overlaps(footprint, footprints[o], -kTolerance))
        check.Problem(label + " overlaps vehicle " + std::to_string(lotVehicles[o]->index));
    lotVehicles.push_back(&vehicle);
    footprints.push_back(footprint);
  }

  // Peel off every vehicle with a clear way out until none is left or all are stuck.
  std::vector<bool> gone(footprints.size(), false);
  size_t left = footprints.size();
  // Goes over the lot again as long as a pass frees something. If vehicle 0 is blocked by 1, 1 by
  // 2, and 2 is free, the first pass takes 2, the second 1 and the third 0. A pass without
  // progress means the rest block one another or stand before a garage.
  for (bool progress = true; progress && left > 0;) {
    progress = false;
    for (size_t i = 0; i < footprints.size(); ++i) {
      if (gone[i]) continue;
      // The drive stops at the first thing it meets; the road within reach there lets it on.
      std::optional<float> contact;
      auto meet = [&](const Footprint& other) {
        // Keeps the nearest contact over the garages and the vehicles still there. Vehicles
        // already gone no longer count, which is how one departure opens the way for others.
        const std::optional<float> at = ContactDistance(footprints[i], other, lot.Diagonal(), -kTolerance);
        if (at && (!contact || *at < *contact)) contact = at;
      };
      for (const Footprint& garage : garages) meet(garage);
      for (size_t o = 0; o < footprints.size(); ++o)
        if (o != i && !gone[o]) meet(footprints[o]);
      // Stuck unless the way is free to the end, or the vehicle's centre is already beside the
      // road at the point where it would first touch something.
      if (contact && !lot.BesideRoad(footprints[i].centre + footprints[i].forward * *contact)) continue;
      gone[i] = true;
      --left;
      progress = true;
    }
  }
  if (left > 0) {
    std::string stuck;
    for (size_t i = 0; i < footprints.size(); ++i)
      if (!gone[i]) stuck += (stuck.empty() ? "" : ", ") + std::to_string(lotVehicles[i]->index);
    check.Problem(std::to_string(left) + " vehicles can never drive out: " + stuck);
  }
}

// Checks that the colours suffice, that the ranges name groups the scene has, and that the
// passenger counts have no gap. `groupsUsed` is the highest group number plus one, so unused
// numbers below it need a colour too, since colours are looked up by group number.
void CheckSpawnConfig(LevelCheck& check, const LevelVisitorConfig& config, int groupsUsed, int seats) {
  const LotGeometry& lot = check.lot;
  if (config.levelName != check.name) check.Problem("spawn configuration names level \"" + config.levelName + "\"");
  const int colours = static_cast<int>(config.visitorGenerationOrder.size());
  if (colours < groupsUsed)
    check.Problem(std::to_string(colours) + " colours configured for " + std::to_string(groupsUsed) + " vehicle groups");
  if (config.spawnRanges.empty()) {
    check.Problem("spawn configuration has no passenger ranges");
    return;
  }
  std::vector<std::pair<int, int>> spans;
  for (size_t r = 0; r < config.spawnRanges.size(); ++r) {
    const VisitorSpawnRange& range = config.spawnRanges[r];
    const std::string label = "passenger range " + std::to_string(r);
    spans.emplace_back(range.minVisitorCount, range.maxVisitorCount);
    if (range.allowedVisitorIndices.empty()) check.Problem(label + " allows no vehicle group");
    for (int group : range.allowedVisitorIndices)
      if (group < 0 || group >= lot.groupCount)
        check.Problem(label + " allows vehicle group " + std::to_string(group) + ", outside the scene's " + std::to_string(lot.groupCount));
  }
  // Skipping a used-up range jumps to its end: every count on the way must lie in some range.
  int needed = seats;
  // Must run before the sort, because the range left out is the last one in the file. With 60
  // seats and ranges 0-20, 20-40 and 40-100000, the need is the largest of 60, 20 + 60 and 40 +
  // 60, so 100.
  for (size_t r = 0; r + 1 < spans.size(); ++r) needed = std::max(needed, spans[r].second + seats);
  std::sort(spans.begin(), spans.end());
  int covered = 0;
  for (const auto& [min, max] : spans) {
    // The spans are sorted by start, so once one begins past the covered part no later one can
    // close the hole. 0-20 and 25-100 cover up to 20; 0-20 and 20-100 cover up to 100.
    if (min > covered) break;
    covered = std::max(covered, max);
  }
  if (covered < needed)
    check.Problem("passenger ranges cover counts up to " + std::to_string(covered) + ", " + std::to_string(needed) + " are needed");
}

// Runs every check its files allow: a file that is missing or does not parse is reported and skips
// the parts that need it, while the others go on. The result speaks for this level, although the
// problems join the caller's list.
bool CheckLevel(ResourceStore& resources, const LotGeometry& lot, const std::string& name, std::vector<std::string>& problems) {
  LevelCheck check{lot, name, problems};
  const std::string layoutPath = LayoutPath(name), garagePath = GaragePath(name), spawnPath = SpawnConfigPath(name);
  std::optional<VehicleSaveData> layout;
  std::optional<UndergroundParkingSaveData> garages;
  std::optional<LevelVisitorConfig> spawn;
  if (auto text = LoadText(resources, layoutPath, check, "layout file"))
    layout = ReadAsGame(check, *text, layoutPath, "layout file", ReadVehicleSaveData);
  if (auto text = LoadText(resources, garagePath, check, "garage file"))
    garages = ReadAsGame(check, *text, garagePath, "garage file", ReadUndergroundParkingSaveData);
  if (auto text = LoadText(resources, spawnPath, check, "spawn configuration"))
    spawn = ReadAsGame(check, *text, spawnPath, "spawn configuration", LevelDataManager::ParseConfig);

  std::vector<PlacedVehicle> vehicles;
  int seats = 0, groupsUsed = 0;
  // Counts every entry, including ones left out below for their carType, because garages refer to
  // places in the file.
  const int count = layout ? static_cast<int>(layout->vehicles.size()) : 0;
  if (layout) {
    for (int i = 0; i < count; ++i) {
      const VehicleData& entry = layout->vehicles[i];
      const std::string label = "vehicle " + std::to_string(i);
      PlacedVehicle vehicle{i, static_cast<int>(entry.carType), entry.position, entry.rotation, false};
      // Comes before any use of `lot.kinds`, which has three entries and is indexed with this
      // value.
      if (vehicle.carType < 0 || vehicle.carType > 2) {
        check.Problem(label + " has carType " + std::to_string(vehicle.carType) + ", not 0, 1 or 2");
        continue;
      }
      if (std::fabs(glm::length(vehicle.rotation) - 1) > 1e-3f) check.Problem(label + " has a rotation that is not a unit quaternion");
      if (entry.vehicleGroupIndex < 0 || entry.vehicleGroupIndex >= lot.groupCount)
        check.Problem(label + " is in vehicle group " + std::to_string(entry.vehicleGroupIndex) + ", outside the scene's " +
                      std::to_string(lot.groupCount));
      else
        groupsUsed = std::max(groupsUsed, entry.vehicleGroupIndex + 1);
      // A valid entry adds its seats whether it stands in the lot or waits in a garage;
      // CheckSpawnConfig compares the passenger ranges with this total.
      seats += lot.kinds[vehicle.carType].seats;
      // The loader builds one vehicle for two entries of a kind on one spot.
      for (const PlacedVehicle& other : vehicles)
        if (other.carType == vehicle.carType && Distance(other.position, vehicle.position) < LevelManager::kSameDistance &&
            Angle(other.rotation, vehicle.rotation) < LevelManager::kSameAngle)
          check.Problem(label + " stands on the spot of vehicle " + std::to_string(other.index) + ": the game builds one");
      vehicles.push_back(vehicle);
    }
  }

  std::vector<std::pair<Vector3, Quaternion>> garagePoses;
  if (garages) {
    // A vehicle may wait in one garage at most. The second garage to list it, or a garage listing
    // it twice, gets a problem naming the garage that had it first.
    std::map<int, int> claimed;  // vehicle index -> garage
    for (size_t g = 0; g < garages->parkingDataList.size(); ++g) {
      const UndergroundParkingData& entry = garages->parkingDataList[g];
      const std::string label = "garage " + std::to_string(g);
      garagePoses.emplace_back(entry.position, entry.rotation);
      for (int index : entry.vehicleIndicesInParking) {
        if (!layout) break;  // the layout's own problem says it all
        if (index < 0 || index >= count) {
          check.Problem(label + " lists vehicle " + std::to_string(index) + ", but the level has " + std::to_string(count) + " vehicles");
          continue;
        }
        if (const auto it = claimed.find(index); it != claimed.end()) {
          check.Problem(label + " lists vehicle " + std::to_string(index) + ", already in garage " + std::to_string(it->second));
          continue;
        }
        claimed[index] = static_cast<int>(g);
        // Found by its file index and not by place, since the list may have holes. An entry left
        // out for its carType is claimed but marks nothing.
        for (PlacedVehicle& vehicle : vehicles)
          if (vehicle.index == index) vehicle.inGarage = true;
      }
    }
  }

  if (layout && seats <= 0) check.Problem("seat budget is 0: no passenger would come");
  if (spawn) CheckSpawnConfig(check, *spawn, groupsUsed, seats);
  // Needs both files: without the garage file the queued vehicles would pass for lot vehicles and
  // be reported as outside the lot or on top of one another.
  if (layout && garages) CheckGeometry(check, vehicles, garagePoses);
  return check.ok;
}

// The names and recipes of the set: 4 tutorial levels, 17 simple ones and 20 each of the three
// other categories. GenerateLevel finds a recipe here by name, so a level must be listed to be
// generated. The order here is the order GenerateLevels returns.
std::vector<std::pair<std::string, Recipe>> Catalogue() {
  std::vector<std::pair<std::string, Recipe>> levels;
  Recipe tutorial;
  tutorial.allFree = true;
  tutorial.diagonals = false;
  tutorial.busShare = 0;
  tutorial.vanShare = 40;
  // 0 gives a single range in which any colour may come; with nothing blocked, passengers in any
  // order can be served from the lot.
  tutorial.rangeVehicles = 0;
  tutorial.rowShare = 30;
  tutorial.separated = true;
  // Each call copies the tutorial recipe and fixes the number of colours by setting both ends
  // alike.
  auto easy = [&](int minVehicles, int maxVehicles, int colours) {
    Recipe recipe = tutorial;
    recipe.minVehicles = minVehicles;
    recipe.maxVehicles = maxVehicles;
    recipe.minColours = recipe.maxColours = colours;
    return recipe;
  };
  levels.emplace_back(LevelName::First().ToString(), easy(5, 6, 2));
  levels.emplace_back(LevelName(LevelName::kSimpleCommon, 1).ToString(), easy(8, 10, 2));
  levels.emplace_back(LevelName(LevelName::kSimpleCommon, 2).ToString(), easy(10, 12, 3));
  levels.emplace_back(LevelName(LevelName::kSimpleCommon, 3).ToString(), easy(12, 14, 3));

  Recipe simple;
  simple.minVehicles = 20;
  simple.maxVehicles = 60;
  simple.minColours = 3;
  simple.maxColours = 4;
  // One vehicle per range: the passengers ask for one colour at a time, in the clearing order,
  // until the final range.
  simple.rangeVehicles = 1;
  simple.rows = true;
  simple.rowGaps = 50;
  for (int i = 4; i <= 20; ++i) levels.emplace_back(LevelName(LevelName::kSimpleCommon, i).ToString(), simple);
  // Asks for one or two garages of 3 to 6 vehicles, so 3 to 12 of the 20 to 60 vehicles wait in
  // garages.
  Recipe simpleSpecial = simple;
  simpleSpecial.minGarages = 1;
  simpleSpecial.maxGarages = 2;
  simpleSpecial.minQueue = 3;
  simpleSpecial.maxQueue = 6;
  for (int i = 1; i <= 20; ++i) levels.emplace_back(LevelName(LevelName::kSimpleSpecial, i).ToString(), simpleSpecial);

  Recipe hard;
  hard.minVehicles = 60;
  hard.maxVehicles = 120;
  hard.minColours = 6;
  hard.maxColours = 8;
  hard.busShare = 25;
  hard.vanShare = 30;
  hard.rangeVehicles = 1;
  hard.pairShare = 5;
  hard.disorder = 10;
  hard.rows = true;
  hard.rowGaps = 30;
  // With six colours and more, a queue that changed colour at every vehicle
  // would leave four slots no chance.
  hard.streak = 70;
  for (int i = 1; i <= 20; ++i) levels.emplace_back(LevelName(LevelName::kHardCommon, i).ToString(), hard);
  Recipe hardSpecial = hard;
  hardSpecial.minGarages = 2;
  hardSpecial.maxGarages = 3;
  // Every garage vehicle is placed at random in the clearing order, from a quarter of the lot's
  // vehicles onward, so the player must open a garage's way out before the lot is empty.
  hardSpecial.garageMix = 100;
  hardSpecial.minQueue = 5;
  hardSpecial.maxQueue = 10;
  for (int i = 1; i <= 20; ++i) levels.emplace_back(LevelName(LevelName::kHardSpecial, i).ToString(), hardSpecial);
  return levels;
}

void Usage() {
  std::fprintf(stderr,
               "usage: curbside-levels generate --seed S [--out DIR] [--resources DIR]\n"
               "       curbside-levels validate [--resources DIR]\n"
               "       curbside-levels report [--runs M] [--seed S] [--level NAME]... [--skill casual|regular|expert]...\n"
               "                              [--at-level N|drawn] [--tutorial] [--disguise N] [--jobs N] [--resources DIR]\n"
               "       curbside-levels report --plan FILE [--runs M] [--seed S] [--level NAME]... [--skill ...]... [--resources DIR]\n"
               "       curbside-levels report --merge RESULTS... [--plan FILE] [--level NAME]... [--skill ...]...\n"
               "       curbside-levels report --variety [--level NAME]... [--resources DIR]\n"
               "       curbside-levels solve [--level NAME]... [--seed S] [--budget SECONDS] [--at-level N|drawn] [--tutorial]\n"
               "                             [--keep DIR] [--jobs N] [--resources DIR]\n"
               "       curbside-levels tune [--level NAME]... [--runs M] [--from V] [--at-level N] [--jobs N]\n"
               "       curbside-levels journey [--seeds A-B] [--levels N] [--skill NAME]... [--plot FILE.png] [--jobs N]\n"
               "       curbside-levels map NAME --out FILE.png [--seed S] [--disguise N] [--resources DIR]\n");
}

}  // namespace

// --- geometry

bool Overlaps(const Footprint& a, const Footprint& b, float gap) {
  // Separating axis test for two turned rectangles. A positive gap asks for that much room between
  // them; a negative one forgives that much overlap. Half lengths of 2 each, nose to tail, centres
  // 4.1 apart: a gap of 0.2 needs 4.2 and calls it an overlap, a gap of -0.01 needs 3.99 and does
  // not.
  const Vector2 between = b.centre - a.centre;
  // Far apart for their bounding circles: the common case, decided cheaply.
  const float reach = std::hypot(a.halfLength, a.halfWidth) + std::hypot(b.halfLength, b.halfWidth) + gap;
  if (glm::dot(between, between) >= reach * reach) return false;
  // For rectangles the four side directions are enough: if none of them shows the shadows apart,
  // the rectangles meet.
  const Vector2 axes[4] = {a.forward, RightOf(a.forward), b.forward, RightOf(b.forward)};
  for (const Vector2& axis : axes)
    if (std::fabs(glm::dot(between, axis)) >= Radius(a, axis) + Radius(b, axis) + gap) return false;
  return true;
}

// Stretches the rectangle forwards and leaves its rear where it was. Half length 2 and distance 10
// move the centre by 5 and make the half length 7, so it reaches from -2 to 12 around the old
// centre.
Footprint Sweep(const Footprint& footprint, float distance) {
  Footprint sweep = footprint;
  sweep.centre += footprint.forward * (distance / 2);
  sweep.halfLength += distance / 2;
  return sweep;
}

// Nothing when `other` is not met within `reach`, 0 when the two already touch. In between it
// halves the interval, which works because a longer sweep covers a shorter one. `clear` is known
// to miss and `touching` to hit, so the result lies at most a thousandth past the first contact; a
// reach of 40 takes 16 halvings.
std::optional<float> ContactDistance(const Footprint& mover, const Footprint& other, float reach, float gap) {
  if (!Overlaps(Sweep(mover, reach), other, gap)) return std::nullopt;
  if (Overlaps(mover, other, gap)) return 0.0f;
  float clear = 0, touching = reach;
  while (touching - clear > 1e-3f) {
    const float middle = (clear + touching) / 2;
    (Overlaps(Sweep(mover, middle), other, gap) ? touching : clear) = middle;
  }
  return touching;
}

// The 10 on top of the true diagonal makes a sweep from any spot of the lot run out past its edge
// in every direction.
float LotGeometry::Diagonal() const { return std::hypot(maxX - minX, maxZ - minZ) + 10.0f; }

// Straight below the garage, going deeper with the place in the queue. A camera at height 30 that
// sees 100 far gives a floor of -70, less the margin -90, and place 3 waits at -96.
Vector3 LotGeometry::QueueSpot(Vector3 garage, int place) const {
  // A round depth well past the far end of the camera's view.
  const float depth = std::floor((camera.y - cameraReach) / 10.0f) * 10.0f - kQueueMargin;
  return Vector3(garage.x, depth - kQueueSpacing * static_cast<float>(place), garage.z);
}

// The position is the vehicle's centre, so the bus's diagonal is added to keep its body out as
// well. The distance is taken in all three dimensions, so depth counts.
bool LotGeometry::OutOfReach(Vector3 position) const {
  const VehicleKind& bus = kinds[static_cast<int>(CarType::Bus)];
  return Distance(camera, position) > cameraReach + std::hypot(bus.length, bus.width);
}

// Measures to the nearest edge of the lot. A centre beyond an edge gives a negative distance and
// counts as beside the road.
bool LotGeometry::BesideRoad(Vector2 centre) const {
  const float edge = std::min(std::min(centre.x - minX, maxX - centre.x), std::min(centre.y - minZ, maxZ - centre.y));
  return edge <= CarController::kRoadRadius;
}

// Four corners are enough, since both shapes are convex. A positive margin keeps the corners that
// far inside; a negative one lets them reach that far outside.
bool LotGeometry::Contains(const Footprint& f, float margin) const {
  const Vector2 along = f.forward * f.halfLength, across = RightOf(f.forward) * f.halfWidth;
  for (const Vector2& corner : {f.centre + along + across, f.centre + along - across, f.centre - along + across, f.centre - along - across})
    if (corner.x < minX + margin || corner.x > maxX - margin || corner.y < minZ + margin || corner.y > maxZ - margin) return false;
  return true;
}

Footprint VehicleFootprint(const LotGeometry& lot, int carType, Vector3 position, Quaternion rotation) {
  // The clamp keeps the index within the three kinds; CheckLevel has turned away other values by
  // then.
  const VehicleKind& kind = lot.kinds[std::clamp(carType, 0, 2)];
  return Footprint{Ground(position), GroundForward(rotation), kind.length / 2, kind.width / 2};
}

Footprint GarageFootprint(const LotGeometry& lot, Vector3 position, Quaternion rotation) {
  const Vector2 exit = GroundForward(rotation * Euler(0, 90, 0));
  const VehicleKind& bus = lot.kinds[static_cast<int>(CarType::Bus)];
  // The ground a garage needs runs from the back of its box to the nose of a bus standing at the
  // exit, as any kind may come out. With a box 4 long, an exit at 3 and a bus of 5, back is -2 and
  // front 5.5: the centre lies 1.75 ahead and the half length is 3.75.
  const float back = -lot.garageSize.x / 2, front = lot.garageExit + bus.length / 2;
  return Footprint{Ground(position) + exit * ((back + front) / 2), exit, (front - back) / 2,
                   std::max(lot.garageSize.y, bus.width) / 2};
}

// A bus standing at the exit point. The callers sweep it over the lot's diagonal to get the way
// out. The exit faces the garage's forward turned by 90 degrees, the same direction as the two
// headings added in PlaceGarage.
Footprint GarageExitFootprint(const LotGeometry& lot, Vector3 position, Quaternion rotation) {
  const Vector2 exit = GroundForward(rotation * Euler(0, 90, 0));
  const VehicleKind& bus = lot.kinds[static_cast<int>(CarType::Bus)];
  return Footprint{Ground(position) + exit * lot.garageExit, exit, bus.length / 2, bus.width / 2};
}

// Takes the sizes from the game's own scene, so the tool measures what the game builds. Whatever
// is lacking ends the read with one problem, because every later measure depends on it.
std::optional<LotGeometry> ReadLotGeometry(ResourceStore& resources, std::vector<std::string>& problems) {
  const std::optional<std::string> text = resources.LoadText("Scenes/Game");
  const std::optional<Json> scene = text ? ParseJson(*text, "Scenes/Game") : std::nullopt;
  if (!scene || !scene->is_object()) {
    problems.push_back("Scenes/Game: missing or not JSON");
    return std::nullopt;
  }
  LotGeometry lot;
  // A null value to refer to when a section is missing: FindByName finds nothing in it, and the
  // ordinary messages below follow.
  static const Json none;
  const Json& templates = scene->contains("templates") ? (*scene)["templates"] : none;
  const Json& objects = scene->contains("objects") ? (*scene)["objects"] : none;
  // The order must match the values of CarType, since `kinds` is indexed with them.
  const char* kindNames[3] = {"Bus", "Van", "Car"};
  for (int k = 0; k < 3; ++k) {
    const Json* recipe = FindByName(templates, kindNames[k]);
    const Json* object = recipe && recipe->contains("object") ? &(*recipe)["object"] : nullptr;
    const Json* box = object ? FindComponent(*object, "BoxCollider") : nullptr;
    const Json* car = object ? FindComponent(*object, "CarController") : nullptr;
    if (!box || !car) {
      problems.push_back(std::string("Scenes/Game: template ") + kindNames[k] + " lacks its collider or CarController");
      return std::nullopt;
    }
    // The body the game sweeps is the collider at the template's scale.
    Vector3 scale(1);
    if (const auto found = object->find("scale"); found != object->end())
      scale = found->is_number() ? Vector3(found->get<float>()) : ReadVector3(*object, "scale", Vector3(1));
    // A mirrored template has a negative scale, and a size must not be. Length is taken along z,
    // the way a vehicle faces, and width along x.
    const Vector3 size = glm::abs(ReadVector3(*box, "size", Vector3(0)) * scale);
    lot.kinds[k] = VehicleKind{size.z, size.x, car->contains("seats") && (*car)["seats"].is_array() ? static_cast<int>((*car)["seats"].size()) : 0};
  }
  const Json* garage = FindByName(templates, "UndergroundParking");
  const Json* garageObject = garage && garage->contains("object") ? &(*garage)["object"] : nullptr;
  const Json* garageBox = garageObject ? FindComponent(*garageObject, "BoxCollider") : nullptr;
  const Json* exit = garageObject && garageObject->contains("children") ? FindByName((*garageObject)["children"], "EndPoint") : nullptr;
  if (!garageBox || !exit) {
    problems.push_back("Scenes/Game: template UndergroundParking lacks its collider or EndPoint");
    return std::nullopt;
  }
  const Vector3 garageSize = ReadVector3(*garageBox, "size", Vector3(0));
  lot.garageSize = Vector2(garageSize.x, garageSize.z);
  // The exit lies along the garage's own x, which is the direction GarageFootprint gets from its
  // quarter turn.
  lot.garageExit = ReadVector3(*exit, "position", Vector3(0)).x;

  const Json* camera = FindByName(objects, "Main Camera");
  const Json* lens = camera ? FindComponent(*camera, "Camera") : nullptr;
  if (!lens) {
    problems.push_back("Scenes/Game: no Main Camera with a Camera");
    return std::nullopt;
  }
  lot.camera = ReadVector3(*camera, "position", Vector3(0));
  // When the scene names no far clip, the default of the camera type itself applies.
  lot.cameraReach = ReadFloat(*lens, "farClip", Camera{}.farClip);

  const Json* roads = FindByName(objects, "Roads");
  bool west = false, east = false, south = false, north = false;
  if (roads && roads->contains("children")) {
    for (const Json& road : (*roads)["children"]) {
      const Json* box = road.is_object() ? FindComponent(road, "BoxCollider") : nullptr;
      if (!box || ReadString(road, "tag", "") != "Road") continue;
      const Vector3 centre = ReadVector3(road, "position", Vector3(0)) + ReadVector3(*box, "center", Vector3(0));
      const Vector3 half = ReadVector3(*box, "size", Vector3(0)) / 2.0f;
      const std::string name = ReadString(road, "name", "");
      // The lot is what the inner edges of the four roads enclose. A western road centred at -12
      // with half width 2 puts minX at -10. The flags tell a road at 0 from one that was not
      // found.
      if (name == "RoadWest") lot.minX = centre.x + half.x, west = true;
      if (name == "RoadEast") lot.maxX = centre.x - half.x, east = true;
      if (name == "RoadSouth") lot.minZ = centre.z + half.z, south = true;
      if (name == "RoadNorth") lot.maxZ = centre.z - half.z, north = true;
    }
  }
  // Also refuses roads that enclose nothing, since placement and sweeps need a lot with a positive
  // size both ways.
  if (!west || !east || !south || !north || lot.minX >= lot.maxX || lot.minZ >= lot.maxZ) {
    problems.push_back("Scenes/Game: Roads lacks RoadWest, RoadEast, RoadSouth or RoadNorth around a lot");
    return std::nullopt;
  }
  const Json* groups = FindByName(objects, "VehicleGroups");
  // Counts the groups the scene offers; group numbers in the files must stay below this, and the
  // generator draws no more colours than this.
  if (groups && groups->contains("children") && (*groups)["children"].is_array())
    for (const Json& child : (*groups)["children"])
      if (child.is_object() && FindComponent(child, "VehicleGroup")) ++lot.groupCount;
  if (lot.groupCount == 0) {
    problems.push_back("Scenes/Game: no vehicle groups under VehicleGroups");
    return std::nullopt;
  }
  return lot;
}

// --- files

std::string LayoutPath(const std::string& levelName) {
  // An invalid name gives an empty path, which LoadText reports as a missing file.
  const LevelName name(levelName);
  if (!name.valid()) return {};
  return "Data/VehicleData/" + name.category() + "/VehicleData_" + name.number();
}

std::string GaragePath(const std::string& levelName) {
  const LevelName name(levelName);
  if (!name.valid()) return {};
  return "Data/UndergroundParkingData/" + name.category() + "/UndergroundParkingData_" + name.number();
}

std::string SpawnConfigPath(const std::string& levelName) { return LevelDataManager::ConfigPath(levelName); }

// The names come from the same Catalogue that GenerateLevel searches, so the lookup succeeds and
// the result can be taken without a test. A level without a tuned variant uses 0.
std::vector<LevelFiles> GenerateLevels(uint64_t seed, const LotGeometry& lot) {
  std::vector<LevelFiles> files;
  const std::map<std::string, int> variants = TunedVariants();
  for (const auto& [name, recipe] : Catalogue()) {
    const auto tuned = variants.find(name);
    files.push_back(*GenerateLevel(seed, lot, name, tuned == variants.end() ? 0 : tuned->second));
  }
  return files;
}

std::optional<LevelFiles> GenerateLevel(uint64_t seed, const LotGeometry& lot, const std::string& name, int variant) {
  for (const auto& [known, recipe] : Catalogue()) {
    // The seed, the name and the variant together fix a level, so the same three give the same
    // files. Variant 0 adds nothing to the mix; other variants shuffle the bits to give an
    // unrelated stream.
    if (known != name) continue;
    // Each level has its own stream, so adding or retuning a level leaves the others as they were.
    Generator generator(lot, seed ^ NameHash(name) ^ (static_cast<uint64_t>(variant) * 0x9E3779B97F4A7C15ull));
    return generator.Make(name, recipe);
  }
  return std::nullopt;
}

bool WriteLevels(const std::vector<LevelFiles>& levels, const std::filesystem::path& root) {
  // Every path first: a name that would leave the output folder writes nothing at all.
  for (const LevelFiles& level : levels) {
    for (const std::string* path : {&level.layoutPath, &level.garagePath, &level.spawnPath}) {
      if (DataFolder::IsSafePath(*path)) continue;
      Log::Error("拒绝写入输出目录之外的关卡文件: " + PrintableName(*path) + " (" + PrintableName(level.name) + ")");
      return false;
    }
  }
  for (const LevelFiles& level : levels) {
    for (const auto& [path, text] : {std::pair{&level.layoutPath, &level.layoutText}, std::pair{&level.garagePath, &level.garageText},
                                     std::pair{&level.spawnPath, &level.spawnText}}) {
      // The extension is added after the path check above, which sees the path without it.
      const std::filesystem::path file = root / (*path + ".json");
      std::error_code error;
      std::filesystem::create_directories(file.parent_path(), error);
      if (error) {
        Log::Error("关卡文件目录无法创建: " + PrintableName(file.parent_path().string()) + ": " + error.message());
        return false;
      }
      std::string problem;
      // The first failure ends the writing. Files written before it stay, so after a false the
      // folder may hold a mix of new and old levels.
      if (!WriteOutputFile(file, *text, std::nullopt, problem)) {
        Log::Error("关卡文件写入失败: " + problem);
        return false;
      }
    }
  }
  return true;
}

// The layout files decide which levels exist: a garage or spawn file without a layout is not
// looked at. A category without any level is a problem of its own, so an empty folder does not
// pass as valid.
ValidationReport ValidateLevels(ResourceStore& resources, const LotGeometry& lot) {
  ValidationReport report;
  for (const std::string_view category : LevelName::kCategories) {
    const std::string folder = "Data/VehicleData/" + std::string(category);
    // Listed, not read: each level's files are read by its own check.
    const auto files = resources.ListTexts(folder, LevelManager::IsLevelFileName);
    if (files.empty()) report.problems.push_back(std::string(category) + ": no levels in " + folder);
    for (const ResourceStore::Listed& file : files) {
      // The number is what follows the last underscore: VehicleData_12 in a category gives that
      // category's level 12.
      const size_t last = file.name.rfind('_');
      const std::string name = LevelName(category, file.name.substr(last + 1)).ToString();
      ++report.levels;
      if (CheckLevel(resources, lot, name, report.problems)) ++report.valid;
    }
  }
  return report;
}

std::vector<std::string> ShippedLevelNames(ResourceStore& resources) {
  std::vector<std::string> names;
  for (const std::string_view category : LevelName::kCategories) {
    // Sorted by the number's value, since by text 10 would come before 2. The categories keep the
    // order of kCategories.
    std::vector<std::pair<long, std::string>> numbered;
    for (const ResourceStore::Listed& file : resources.ListTexts("Data/VehicleData/" + std::string(category), LevelManager::IsLevelFileName)) {
      const size_t last = file.name.rfind('_');
      const std::string number = file.name.substr(last + 1);
      numbered.emplace_back(std::strtol(number.c_str(), nullptr, 10), LevelName(category, number).ToString());
    }
    // Simple_Common_2 before Simple_Common_10.
    std::stable_sort(numbered.begin(), numbered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& entry : numbered) names.push_back(std::move(entry.second));
  }
  return names;
}

namespace {

// This process's temporary folders all live in one, removed whole at exit
// (and by Run on its way out, a stop signal's way too).
struct Scratch {
  std::filesystem::path root;
  void Remove() {
    if (root.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
    // Makes a second call do nothing: Run removes the folder on its way out, and the destructor
    // runs again at exit.
    root.clear();
  }
  ~Scratch() { Remove(); }
};

// Made at the first call and destroyed at normal program exit, which covers ways out that do not
// pass through Run's own removal.
Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

}  // namespace

std::optional<std::filesystem::path> ScratchFolder(std::string& error) {
  namespace fs = std::filesystem;
  Scratch& scratch = TheScratch();
  // One folder serves the whole process: the first call makes it and later calls return the same.
  // After a Remove the next call makes a new one.
  if (!scratch.root.empty()) return scratch.root;
  std::error_code failure;
  const fs::path temp = fs::temp_directory_path(failure);
  if (failure) {
    const char* named = std::getenv("TMPDIR");
    error = "no temporary folder" + (named ? " (TMPDIR " + PrintableName(named) + ")" : std::string()) + ": " + failure.message();
    return std::nullopt;
  }
  const fs::path root = temp / ("curbside-levels-" + std::to_string(::getpid()));
  // One left by an earlier process of the same number is stale.
  fs::remove_all(root, failure);
  // create_directory returns false without an error when the folder already exists, for example
  // because the removal above did not succeed. That is refused too, so old files are not mixed
  // with new ones.
  if (!fs::create_directory(root, failure) || failure) {
    error = "cannot make a temporary folder in " + PrintableName(temp.string()) + ": " +
            (failure ? failure.message() : std::string("it already exists"));
    return std::nullopt;
  }
  scratch.root = root;
  return root;
}

// The counter gives each call a folder of its own: profile-1, profile-2 and so on. An empty path
// means failure and has been logged. Callers remove the folder themselves when done; what they
// leave goes with the scratch folder.
std::filesystem::path FreshProfile(bool tutorialDone) {
  static int made = 0;
  std::string error;
  const std::optional<std::filesystem::path> root = ScratchFolder(error);
  if (!root) {
    Log::Error("没有临时档案目录: " + error);
    return {};
  }
  const std::filesystem::path data = *root / ("profile-" + std::to_string(++made));
  std::error_code failure;
  std::filesystem::remove_all(data, failure);
  if (!std::filesystem::create_directory(data, failure) || failure) {
    Log::Error("临时档案目录无法创建: " + PrintableName(data.string()) + ": " + failure.message());
    return {};
  }
  // The tutorial done: each level is played as in normal play.
  if (!tutorialDone) return data;
  if (auto store = SqliteKeyValueStore::Open(DefaultStorePath(data)))
    for (const char* key : {"guideLevel1", "guideLevel2", "guideLevel3", "guideLevel4"}) store->SetInt(key, 1);
  return data;
}

LevelStartHook SwitchToLevel(const std::string& name) {
  // Shared by pointer because the hook may be copied: a plain flag in the lambda would be set in
  // one copy and still be false in another, and the level would be switched again.
  auto switched = std::make_shared<bool>(false);
  // The play opens on level 1; the level under test replaces it at once, kept whole (level 1 is never cut).
  return [name, switched](GameManager& game, bool restart) {
    if (restart || *switched) return;
    *switched = true;
    game.TestLoadTargetLevel(name);
  };
}

namespace {

Options ToolPlayOptions(const std::filesystem::path& resources, const std::filesystem::path& data, uint64_t seed,
                        const std::string& skill) {
  // One attempt per session, without a window, played by the bot. The run is told apart from
  // others by its seed alone.
  Options options;
  options.headless = options.bot = true;
  options.levels = 1;
  options.seed = seed;
  options.botSkill = skill;
  options.resources = resources.string();
  options.data = data.string();
  return options;
}

}  // namespace

std::vector<LevelReport> ReportLevels(const std::filesystem::path& resources, const std::vector<std::string>& names, int runs,
                                      uint64_t seed, const std::string& skill, int firstRun, const PlayAt& at) {
  std::vector<LevelReport> reports;
  // The runs read the same texts and build the same meshes: once is enough.
  const SessionMemo memo;
  // The data folder stays empty: each run's profile lives in memory.
  const std::filesystem::path data = FreshProfile();
  for (const std::string& name : names) {
    if (StopRequested()) break;
    LevelReport report;
    report.name = name;
    report.skill = skill;
    for (int run = firstRun; run < firstRun + runs; ++run) {
      if (StopRequested()) break;
      // A fresh profile per run: a run plays the same wherever and after whatever it runs.
      {
        // The seed depends on the run's number and not on the process that plays it. Runs 10 to 19
        // in a child with firstRun 10 use seed + 10 to seed + 19, just as in one long series, so
        // splitting a report does not change its counts.
        Options options = ToolPlayOptions(resources, data, seed + static_cast<uint64_t>(run), skill);
        PlayLayoutAt(options, name, at);
        options.profileInMemory = true;
        Session session(options, resources.string(), &memo);
        // The tutorial done, as FreshProfile leaves it, unless a new player's flags are asked for.
        if (KeyValueStore* store = session.world().store(); store && !at.tutorial)
          for (const char* key : {"guideLevel1", "guideLevel2", "guideLevel3", "guideLevel4"}) store->SetInt(key, 1);
        PlayWithBot(
            session, options,
            [&](const AttemptResult& attempt) {
              ++report.runs;
              // A win counts when the level played is the one asked for. Another level still adds
              // to runs, taps and time, and `wrongLevel` lets the table say so.
              if (attempt.win && attempt.name == name) ++report.wins;
              if (attempt.name != name) ++report.wrongLevel;
              report.taps += attempt.taps;
              report.passengers += attempt.passengers;
              // Rounded to whole milliseconds per attempt, so sums are whole numbers and come out
              // the same in whatever order the parts are added.
              report.gameMilliseconds += std::llround(attempt.simSeconds * 1000);
            },
            {}, kToolLimits);
      }
    }
    reports.push_back(report);
  }
  std::error_code ignored;
  std::filesystem::remove_all(data, ignored);
  return reports;
}

// Adds the counts and leaves name and skill alone; the caller sets those, as the total often
// carries a label and not a plain level name.
void Add(LevelReport& total, const LevelReport& part) {
  total.runs += part.runs;
  total.wins += part.wins;
  total.taps += part.taps;
  total.passengers += part.passengers;
  total.gameMilliseconds += part.gameMilliseconds;
  total.wrongLevel += part.wrongLevel;
}

std::string ReportLine(const LevelReport& report) {
  const std::string seconds = std::to_string(report.gameMilliseconds);
  // Fields are split at spaces, so an empty skill is written as "-" to keep the count of fields.
  // ParseReportLine turns it back and must read the same eight fields in the same order.
  return "report " + report.name + " " + (report.skill.empty() ? "-" : report.skill) + " " + std::to_string(report.runs) +
         " " + std::to_string(report.wins) + " " + std::to_string(report.taps) + " " + std::to_string(report.passengers) +
         " " + seconds + " " + std::to_string(report.wrongLevel);
}

std::optional<LevelReport> ParseReportLine(const std::string& line) {
  char name[256], skill[64];
  LevelReport report;
  long long milliseconds = 0;
  // The widths leave room for the closing zero in both buffers. Other text gives fewer than eight
  // fields and nothing is returned, so readers can pass over lines that are no report.
  if (std::sscanf(line.c_str(), "report %255s %63s %d %d %d %d %lld %d", name, skill, &report.runs, &report.wins,
                  &report.taps, &report.passengers, &milliseconds, &report.wrongLevel) != 8)
    return std::nullopt;
  report.name = name;
  report.skill = std::string(skill) == "-" ? "" : skill;
  report.gameMilliseconds = milliseconds;
  return report;
}

namespace {

// A counter on the terminal that the next line of output overwrites.
class Progress {
 public:
  // Writes to stderr but asks about stdout: when the table goes to a file or a pipe, the counter
  // stays quiet.
  explicit Progress(const char* what) : what_(what), shown_(::isatty(STDOUT_FILENO) == 1) {}
  ~Progress() { Clear(); }
  void Show(int done, int total) {
    if (!shown_) return;
    std::fprintf(stderr, "\r%s: %d of %d", what_, done, total);
    std::fflush(stderr);
    dirty_ = true;
  }
  void Clear() {
    if (!dirty_) return;
    // Back to the start of the line and erase to its end. `dirty_` makes this happen only when a
    // counter is on the screen.
    std::fprintf(stderr, "\r\033[K");
    std::fflush(stderr);
    dirty_ = false;
  }

 private:
  const char* what_;
  bool shown_;
  bool dirty_ = false;
};

// A line of a report or a proof: a layout at a place where it is played.
struct Row {
  std::string name;
  PlayAt at;
};

// The layout's vehicles, garage vehicles included, as the game counts them for the cut; 0 when it does not read.
int LayoutVehicles(ResourceStore& resources, const std::string& name) {
  const std::optional<std::string> text = resources.LoadText(LayoutPath(name));
  const std::optional<VehicleSaveData> layout = text ? ReadVehicleSaveData(*text, name) : std::nullopt;
  return layout ? static_cast<int>(layout->vehicles.size()) : 0;
}

// Whole (neither a number nor drawn), at the named number, or at each number a play draws the layout at.
std::vector<Row> RowsOf(ResourceStore& resources, const std::vector<std::string>& names, std::optional<int> atLevel, bool drawn,
                        bool tutorial, int extraDisguise) {
  // Builds the rows of a report or proof. Drawn wins over a number, and a level drawn at three
  // places gives three rows; the other two modes give one row per name. The extra disguises are
  // set on every place afterwards.
  std::vector<Row> rows;
  for (const std::string& name : names) {
    std::vector<PlayAt> places;
    if (drawn)
      places = DrawnAt(name, LayoutVehicles(resources, name));
    else if (atLevel)
      places.push_back(AtNumber(name, *atLevel, tutorial));
    else
      places.push_back(PlayAt{.tutorial = tutorial});
    // A name no play draws (not a level name) is still played whole, so the table says what became of it.
    if (places.empty()) places.push_back(PlayAt{});
    for (PlayAt& at : places) {
      at.extraDisguise = extraDisguise;
      rows.push_back({name, at});
    }
  }
  return rows;
}

// What a worker is told of a row's place; nothing for the whole layout.
std::vector<std::string> PlayAtArguments(const PlayAt& at) {
  std::vector<std::string> arguments;
  // Level 1 is the default of a worker and is left out. The options must be ones RunCommand reads
  // back to the same place: level 12 as a new player gives "--at-level 12 --tutorial".
  if (at.level != 1) arguments = {"--at-level", std::to_string(at.level)};
  if (at.tutorial) arguments.push_back("--tutorial");
  if (at.extraDisguise > 0) {
    arguments.push_back("--disguise");
    arguments.push_back(std::to_string(at.extraDisguise));
  }
  return arguments;
}

// Long jobs first, so the last ones to finish are short: Hard levels, then garages, then the rest.
int JobWeight(const std::string& level) {
  // Hard levels with garages weigh 3, other Hard ones 2, Simple ones with garages 1 and the rest
  // 0.
  const LevelName name(level);
  const bool garages = name.category() == LevelName::kSimpleSpecial || name.category() == LevelName::kHardSpecial;
  return (name.IsHard() ? 2 : 0) + (garages ? 1 : 0);
}

std::vector<LevelReport> ReportInChildren(const std::string& resources, const std::vector<Row>& rows,
                                          const std::vector<std::string>& skills, int runs, uint64_t seed, int workers,
                                          std::vector<std::string>& failures) {
  // A job plays at most kRunsPerJob runs of one level at one skill, so the
  // last jobs to end are short. The jobs are counted, not listed: a job's
  // level, skill and first run follow from its number.
  std::vector<Row> order = rows;
  // Rows of equal weight keep their order. The callbacks must look up jobs in `order` and not in
  // `rows`.
  std::stable_sort(order.begin(), order.end(), [](const Row& a, const Row& b) { return JobWeight(a.name) > JobWeight(b.name); });
  // Rounded up: 25 runs are 3 jobs, of 10, 10 and 5 runs.
  const size_t chunks = (static_cast<size_t>(runs) + kRunsPerJob - 1) / kRunsPerJob;
  const size_t perLevel = skills.size() * chunks;
  // Points into `order` and `skills`, which stay unchanged while the jobs run.
  struct Work {
    const Row* row;
    const std::string* skill;
    int from, runs;
    std::string Label() const { return RowLabel(row->name, row->at); }
  };
  auto work = [&](size_t job) {
    // Job numbers count chunks first, then skills, then rows. With 2 skills and 3 chunks a row has
    // 6 jobs, so job 7 is row 1, skill 0 and chunk 1, which starts at run 10.
    const size_t within = job % perLevel;
    const int from = static_cast<int>(within % chunks) * kRunsPerJob;
    return Work{&order[job / perLevel], &skills[within / chunks], from, std::min(kRunsPerJob, runs - from)};
  };
  std::map<std::pair<std::string, std::string>, LevelReport> found;
  Progress progress("report");
  RunJobs(
      ThisProgram(), order.size() * perLevel,
      [&](size_t job) {
        const Work w = work(job);
        std::vector<std::string> arguments{"report", "--worker", "--level", w.row->name, "--skill", *w.skill, "--runs",
                                           std::to_string(w.runs), "--from", std::to_string(w.from), "--seed",
                                           std::to_string(seed), "--resources", resources};
        for (std::string& argument : PlayAtArguments(w.row->at)) arguments.push_back(std::move(argument));
        return arguments;
      },
      workers,
      [&](int done, int total, size_t job, const JobResult& result) {
        progress.Show(done, total);
        const Work w = work(job);
        std::optional<LevelReport> report;
        size_t from = 0;
        // Looks at finished lines only, up to their newline, so a line cut off by a dying child is
        // not taken for a result. The last one that parses counts.
        for (size_t to; (to = result.output.find('\n', from)) != std::string::npos; from = to + 1)
          if (auto parsed = ParseReportLine(result.output.substr(from, to - from))) report = parsed;
        if (result.exitCode != 0 || !report) {
          failures.push_back(w.Label() + " (" + *w.skill + "): the child process failed, exit " + std::to_string(result.exitCode));
          return;
        }
        // Jobs of one row and skill add up here in the order they end. The key uses the label, as
        // one level can stand in several rows at different places.
        LevelReport& sum = found[{w.Label(), *w.skill}];
        sum.name = w.Label();
        sum.skill = report->skill;
        Add(sum, *report);
      });
  progress.Clear();
  std::vector<LevelReport> reports;
  // Back in the order the caller gave, not the order of the work. A row whose jobs all failed has
  // no entry and is left out; its failures are listed separately.
  for (const Row& row : rows)
    for (const std::string& skill : skills)
      if (auto it = found.find({RowLabel(row.name, row.at), skill}); it != found.end()) reports.push_back(it->second);
  return reports;
}

// With a whole of 0 this divides by 1 and gives 0 for 0 of 0.
double Percent(int part, int whole) { return 100.0 * part / std::max(1, whole); }

// The table: a row per level with its win rate at each skill and the mean
// taps and game time at the middle skill, then the categories and the aims.
void PrintReport(const std::vector<LevelReport>& reports, const std::vector<std::string>& names,
                 const std::vector<std::string>& skills) {
  // The skill whose taps and game time are shown: regular when it was measured, else the first one
  // given. `skills` must not be empty.
  const std::string middle = std::find(skills.begin(), skills.end(), "regular") != skills.end() ? "regular" : skills.front();
  std::map<std::pair<std::string, std::string>, const LevelReport*> by;
  // Pointers into `reports`, by label and skill, so the list must stay as it is while the table is
  // printed.
  for (const LevelReport& report : reports) by[{report.name, report.skill}] = &report;
  int width = 20;
  for (const std::string& name : names) width = std::max(width, static_cast<int>(name.size()));
  std::printf("%-*s %5s", width, "level", "runs");
  for (const std::string& skill : skills) std::printf(" %8s", skill.c_str());
  std::printf(" %8s %8s\n", "taps", "game s");
  std::map<std::string, std::map<std::string, std::pair<int, int>>> categories;  // category -> skill -> (wins, runs)
  int simpleMet = 0, simple = 0, hardMet = 0, hard = 0, expertMet = 0, expert = 0;
  for (const std::string& name : names) {
    const LevelReport* row = by.count({name, middle}) ? by[{name, middle}] : nullptr;
    // A name without a result at the middle skill gets no line, since its run count, taps and time
    // come from there.
    if (!row) continue;
    std::printf("%-*s %5d", width, name.c_str(), row->runs);
    bool wrong = false;
    // The name may be a row's label; RowLevel takes the level out of it so that the category and
    // the Hard test work.
    const LevelName parsed(RowLevel(name));
    for (const std::string& skill : skills) {
      const LevelReport* report = by.count({name, skill}) ? by[{name, skill}] : nullptr;
      if (!report) {
        std::printf(" %8s", "-");
        continue;
      }
      wrong = wrong || report->wrongLevel > 0;
      std::printf(" %7.0f%%", Percent(report->wins, report->runs));
      if (parsed.valid()) {
        // Sums wins and runs and not rates, so a level with more runs weighs more in its
        // category's share.
        categories[parsed.category()][skill].first += report->wins;
        categories[parsed.category()][skill].second += report->runs;
      }
      if (skill == "expert") {
        ++expert;
        if (report->wins > 0) ++expertMet;
      }
    }
    const double n = std::max(1, row->runs);
    std::printf(" %8.1f %8.1f%s\n", row->taps / n, row->gameMilliseconds / 1000.0 / n, wrong ? "  (the game played another level)" : "");
    const double rate = Percent(row->wins, row->runs);
    // The aims are set for regular, so they are counted only when that is the middle skill. A rate
    // of 85 misses both: too high for a Hard level and too low for a Simple one.
    if (middle == "regular" && parsed.IsHard()) {
      ++hard;
      if (rate >= 20 && rate <= 80) ++hardMet;
    } else if (middle == "regular") {
      ++simple;
      if (rate >= 90) ++simpleMet;
    }
  }
  for (const auto& [category, tallies] : categories) {
    std::printf("%-*s %5s", width, category.c_str(), "");
    for (const std::string& skill : skills) {
      const auto it = tallies.find(skill);
      if (it == tallies.end())
        std::printf(" %8s", "-");
      else
        std::printf(" %7.0f%%", Percent(it->second.first, it->second.second));
    }
    std::printf("\n");
  }
  if (middle == "regular")
    std::printf("aims at regular: %d of %d Simple levels won in at least 90 %% of runs, %d of %d Hard levels in 20 %% to 80 %%\n",
                simpleMet, simple, hardMet, hard);
  if (expert > 0) std::printf("aims at expert: %d of %d levels won at least once\n", expertMet, expert);
}

}  // namespace

namespace {

// A resources folder that shares everything with `resources` but its own copy of the level data.
std::optional<std::filesystem::path> ScratchResources(const std::filesystem::path& resources) {
  namespace fs = std::filesystem;
  std::string problem;
  const std::optional<fs::path> scratch = ScratchFolder(problem);
  if (!scratch) {
    Log::Error("调校目录无法准备: " + problem);
    return std::nullopt;
  }
  // A leftover from an earlier call is removed first. TuneLevel writes its variants here, so the
  // level data must be a real copy: written through a link, a variant would land in the given
  // resources.
  const fs::path root = *scratch / "tune";
  std::error_code error;
  fs::remove_all(root, error);
  fs::create_directories(root, error);
  fs::directory_iterator entries(resources, error);
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    const fs::directory_entry& entry = *entries;
    if (entry.path().filename() == "Data") {
      fs::copy(entry.path(), root / "Data", fs::copy_options::recursive, error);
    } else {
      // Made absolute because a relative link is resolved from the folder it lies in, not from the
      // working directory.
      const fs::path target = fs::absolute(entry.path(), error);
      if (!error) fs::create_directory_symlink(target, root / entry.path().filename(), error);
    }
    if (error) break;
  }
  if (error) {
    Log::Error("调校目录无法准备: " + error.message());
    return std::nullopt;
  }
  return root;
}

// What a tune worker reports for one level; the parent reads a negative variant as "none found".
struct TuneResult {
  std::string name;
  int variant = -1;  // -1: none of the variants tried met the aim
  double rate = 0;
};

bool WithinAim(const std::string& name, double rate) {
  // A margin inside the shipped aims (20 % to 80 %, at least 90 %): a few runs measure roughly.
  if (LevelName(name).IsHard()) return rate >= 30 && rate <= 70;
  return rate >= 95;
}

// Tries variants in turn and keeps the first that passes the file check, the win rate and the
// solver, in that order, so the solver runs only on variants that have already passed the others.
// A variant that fails is overwritten by the next. When none passes, or the files cannot be
// written, the variant stays -1.
TuneResult TuneLevel(const std::filesystem::path& resources, const LotGeometry& lot, const std::string& name, uint64_t seed,
                     int runs, int firstVariant, int variants, const PlayAt& at) {
  TuneResult result;
  result.name = name;
  const std::optional<std::filesystem::path> scratch = ScratchResources(resources);
  if (!scratch) return result;
  for (int variant = firstVariant; variant < firstVariant + variants && !StopRequested(); ++variant) {
    const std::optional<LevelFiles> files = GenerateLevel(seed, lot, name, variant);
    if (!files || !WriteLevels({*files}, *scratch)) break;
    ResourceStore store(*scratch);
    std::vector<std::string> problems;
    if (!CheckLevel(store, lot, name, problems)) continue;
    const std::vector<LevelReport> reports = ReportLevels(*scratch, {name}, runs, 1, "regular", 0, at);
    const double rate = reports.empty() ? 0 : Percent(reports[0].wins, reports[0].runs);
    std::fprintf(stderr, "%s variant %d: %.0f %%\n", name.c_str(), variant, rate);
    if (!WithinAim(name, rate)) continue;
    if (!SolveLevel(*scratch, lot, name, 1, 6, kSolveBudgetSeconds, at).solved) continue;
    result.variant = variant;
    result.rate = rate;
    break;
  }
  std::error_code ignored;
  // Removes the copy and the links, not what the links point to.
  std::filesystem::remove_all(*scratch, ignored);
  return result;
}

// 2 is the exit code for a command line that cannot be used; failures of the work itself give 1.
int BadNumber(const std::string& error) {
  std::fprintf(stderr, "%s\n", error.c_str());
  return 2;
}

// `report --plan FILE`: the report's jobs as command lines, this program and the resources by absolute path.
int WritePlan(const std::string& file, const std::vector<std::string>& names, const std::vector<std::string>& skills,
              int runs, uint64_t seed, const std::filesystem::path& resources) {
  std::error_code error;
  // The plan's lines are run later by other programs, for which /proc/self/exe would mean
  // themselves. So the real path is written, and the short form is just the fallback.
  std::filesystem::path program = std::filesystem::canonical("/proc/self/exe", error);
  if (error) program = ThisProgram();
  const std::filesystem::path root = std::filesystem::absolute(resources, error);
  std::ofstream out(file, std::ios::trunc);
  const std::vector<PlannedJob> jobs = PlanReportJobs(names, skills, runs, kRunsPerJob);
  for (const PlannedJob& job : jobs) out << PlanCommand(program.string(), job, seed, root) << "\n";
  // Errors of buffered writes show up at the flush, so it must come before the test of the stream.
  out.flush();
  if (!out) {
    std::fprintf(stderr, "cannot write the plan %s\n", file.c_str());
    return 1;
  }
  std::printf("%zu jobs written to %s\n", jobs.size(), file.c_str());
  return 0;
}

// `report --merge RESULTS...`: the table of a local report from the jobs' lines;
// with the plan, every (level, skill) must have all the runs it asked for.
int MergeReport(ResourceStore& resources, const std::vector<std::string>& files, const std::string& plan,
                const std::vector<std::string>& only, const std::vector<std::string>& skillsGiven) {
  // Sums the result lines of a plan's jobs into one table. Problems do not stop it: the table is
  // printed with what there is, the problems follow, and the exit code is 1.
  if (files.empty()) {
    std::fprintf(stderr, "--merge takes the files the plan's jobs wrote (\"-\" for standard input)\n");
    return 2;
  }
  const MergedResults merged = MergeResultFiles(files);
  // Levels and skills in the order a local report prints them.
  std::vector<std::string> names = only, skills = skillsGiven;
  // Adds a value that the list does not hold yet, so the order of the calls decides the order in
  // the table.
  auto addIfFound = [&](std::vector<std::string>& list, const std::string& value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
  };
  if (names.empty()) {
    // Shipped levels first, in their usual order, then other names in the order the results bring
    // them. The skills below follow the same pattern.
    for (const std::string& name : ShippedLevelNames(resources))
      for (const LevelReport& report : merged.reports)
        if (report.name == name) addIfFound(names, name);
    for (const LevelReport& report : merged.reports) addIfFound(names, report.name);
  }
  if (skills.empty()) {
    for (const BotSkill& skill : BotSkills())
      for (const LevelReport& report : merged.reports)
        if (report.skill == skill.name) addIfFound(skills, skill.name);
    for (const LevelReport& report : merged.reports) addIfFound(skills, report.skill);
  }
  std::vector<std::string> failures = merged.problems;
  if (!plan.empty()) {
    std::map<std::pair<std::string, std::string>, int> asked;
    std::string problem;
    if (!ReadPlannedRuns(plan, asked, problem)) failures.push_back(problem);
    std::map<std::pair<std::string, std::string>, int> found;
    for (const LevelReport& report : merged.reports) found[{report.name, report.skill}] = report.runs;
    // Looking up a missing key makes an entry with 0 runs, so a job without results shows as "0 of
    // 30". Those new entries are why the second loop asks for runs > 0 before it calls something
    // unplanned.
    for (const auto& [key, runs] : asked)
      if (found[key] != runs)
        failures.push_back(key.first + " (" + key.second + "): " + std::to_string(found[key]) + " of " +
                           std::to_string(runs) + " runs in the results");
    for (const auto& [key, runs] : found)
      if (runs > 0 && !asked.count(key)) failures.push_back(key.first + " (" + key.second + "): not in the plan");
  }
  if (merged.reports.empty()) failures.push_back("no report lines in the results");
  if (!skills.empty()) PrintReport(merged.reports, names, skills);
  for (const std::string& failure : failures) std::printf("%s\n", failure.c_str());
  return failures.empty() ? 0 : 1;
}

// Empty when `folder` can be listed; else why not ("Too many levels of
// symbolic links", "Permission denied", ...). A folder still to be made
// passes when `mayBeMissing`.
std::string FolderProblem(const std::string& folder, bool mayBeMissing) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  // Asked before the error, because the same call can set an error for a folder that does not
  // exist.
  if (mayBeMissing && status.type() == fs::file_type::not_found) return {};
  if (error) return error.message();
  if (!fs::is_directory(status)) return "not a folder";
  // Being a folder is not enough: opening it shows whether its entries may be read.
  fs::directory_iterator listing(folder, error);
  return error ? error.message() : std::string();
}

// Goes from the options to the resources folder, the scratch folder and the lot's geometry, and
// then into one command; a failure at any of these ends it before work begins. Commands that use
// children start them with the same command and --worker, and that branch prints lines for the
// parent instead of a table.
int RunCommand(const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    Usage();
    return 2;
  }
  const std::string& command = arguments[0];
  // Known commands are told apart before the options are read, so a misspelt command shows the
  // usage and not a complaint about an option.
  if (command != "generate" && command != "validate" && command != "report" && command != "solve" && command != "map" &&
      command != "tune" && command != "journey") {
    Usage();
    return 2;
  }
  // Stays empty when not given, because the commands differ: generate insists on a seed, tune
  // falls back to the shipped one and the others to 1.
  std::optional<uint64_t> seed;
  int runs = 3;
  int jobs = CoreCount();
  int disguised = 0, from = 0;
  double budget = kSolveBudgetSeconds;
  bool worker = false, merge = false;
  std::string plan;
  // Where a layout is played: whole (none), at a named number, or at each number a play draws it at.
  std::optional<int> atLevel;
  bool drawn = false, tutorial = false, variety = false;
  std::string keep, plot;
  JourneyOptions journey;
  std::vector<std::string> only, skills, results;
  std::string out, resourcesRoot = CURBSIDE_RESOURCES;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& option = arguments[i];
    // An option that takes a value but stands last matches none of the branches below and ends in
    // the message about incomplete options.
    const bool hasValue = i + 1 < arguments.size();
    std::string error;
    if (option == "--seed" && hasValue) {
      seed = SeedNumber(option, arguments[++i], error);
      if (!seed) return BadNumber(error);
    } else if (option == "--runs" && hasValue) {
      const std::optional<int64_t> value = WholeNumber(option, arguments[++i], 1, kMaxRuns, error);
      if (!value) return BadNumber(error);
      runs = static_cast<int>(*value);
    } else if (option == "--jobs" && hasValue) {
      const std::optional<int64_t> value = WholeNumber(option, arguments[++i], 1, kMaxWorkers, error);
      if (!value) return BadNumber(error);
      jobs = static_cast<int>(*value);
    } else if (option == "--budget" && hasValue) {
      const std::optional<int64_t> value = WholeNumber(option, arguments[++i], 1, kMaxBudgetSeconds, error);
      if (!value) return BadNumber(error);
      budget = static_cast<double>(*value);
    } else if (option == "--level" && hasValue) {
      only.push_back(arguments[++i]);
    } else if (option == "--skill" && hasValue) {
      const std::string& value = arguments[++i];
      if (!BotSkillNamed(value)) {
        std::fprintf(stderr, "--skill takes casual, regular or expert, not \"%s\"\n", value.c_str());
        return 2;
      }
      skills.push_back(value);
    } else if (option == "--disguise" && hasValue) {
      const std::optional<int64_t> value = WholeNumber(option, arguments[++i], 0, kMaxLayoutVehicles, error);
      if (!value) return BadNumber(error);
      disguised = static_cast<int>(*value);
    } else if (option == "--from" && hasValue) {
      // The first run of a worker, the first variant of tune.
      const std::optional<int64_t> value = WholeNumber(option, arguments[++i], 0, kMaxRuns * kVariantsTried, error);
      if (!value) return BadNumber(error);
      from = static_cast<int>(*value);
    } else if (option == "--at-level" && hasValue) {
      // Takes the next argument as a word or a number; both ways step over it. The two settings
      // are kept apart, and RowsOf lets drawn win when both are given.
      if (arguments[i + 1] == "drawn") {
        drawn = true;
        ++i;
      } else {
        const std::optional<int64_t> value = WholeNumber(option, arguments[++i], 1, kMaxStartLevel, error);
        if (!value) return BadNumber(error + " or \"drawn\"");
        atLevel = static_cast<int>(*value);
      }
    } else if (option == "--tutorial") {
      tutorial = true;
    } else if (option == "--variety") {
      variety = true;
    } else if (option == "--keep" && hasValue) {
      keep = arguments[++i];
    } else if (option == "--plot" && hasValue) {
      plot = arguments[++i];
    } else if (option == "--levels" && hasValue) {
      const std::optional<int64_t> value = WholeNumber(option, arguments[++i], 1, kMaxJourneyLevels, error);
      if (!value) return BadNumber(error);
      journey.levels = static_cast<int>(*value);
    } else if (option == "--seeds" && hasValue) {
      const std::string& text = arguments[++i];
      // "5-9" splits at its first dash into 5 and 9. Without a dash the first number is missing
      // and the text is refused.
      const size_t dash = text.find('-');
      const std::optional<uint64_t> first = dash == std::string::npos ? std::nullopt : SeedNumber(option, text.substr(0, dash), error);
      const std::optional<uint64_t> last = first ? SeedNumber(option, text.substr(dash + 1), error) : std::nullopt;
      // The test for order comes before the subtraction, which would wrap to a huge value for
      // unsigned numbers the wrong way round. The difference must stay below kMaxRuns, as both
      // ends count.
      if (!first || !last || *last < *first || *last - *first >= static_cast<uint64_t>(kMaxRuns)) {
        std::fprintf(stderr, "--seeds takes A-B, two seeds with A <= B and at most %lld of them, not \"%s\"\n",
                     static_cast<long long>(kMaxRuns), text.c_str());
        return 2;
      }
      journey.firstSeed = *first;
      journey.lastSeed = *last;
    } else if (option == "--worker") {
      worker = true;
    } else if (command == "report" && option == "--plan" && hasValue) {
      plan = arguments[++i];
    } else if (command == "report" && option == "--merge") {
      merge = true;
    } else if (command == "report" && merge && option.rfind("--", 0) != 0) {
      // Result files are the bare words after --merge, so --merge must come before them. A single
      // "-" does not start with two dashes and counts as one.
      results.push_back(option);
    } else if (option == "--out" && hasValue) {
      out = arguments[++i];
    } else if (option == "--resources" && hasValue) {
      resourcesRoot = arguments[++i];
    } else if (command == "map" && option.rfind("--", 0) != 0) {
      only.push_back(option);
    } else {
      std::fprintf(stderr, "unknown or incomplete option \"%s\"\n", option.c_str());
      Usage();
      return 2;
    }
  }

  // generate may name a folder that does not exist yet, since WriteLevels makes folders as needed.
  // The other commands read from it and need it now.
  if (const std::string problem = FolderProblem(resourcesRoot, command == "generate");
      !problem.empty()) {
    std::fprintf(stderr, "the resources folder %s cannot be used: %s\n", PrintableName(resourcesRoot).c_str(), problem.c_str());
    return 1;
  }
  if (command == "report" || command == "solve" || command == "map" || command == "tune") {
    // Every play needs a profile of its own in a temporary folder: no folder, no play.
    std::string problem;
    if (!ScratchFolder(problem)) {
      std::fprintf(stderr, "%s\n", problem.c_str());
      return 1;
    }
  }
  ResourceStore resources(resourcesRoot);
  // A folder of levels alone is measured against the repository's scene.
  ResourceStore repository(CURBSIDE_RESOURCES);
  // Layouts are read from the given folder in any case; just the geometry falls back to the other
  // one.
  ResourceStore& scene = resources.Exists("Scenes/Game") ? resources : repository;
  std::vector<std::string> problems;
  const std::optional<LotGeometry> lot = ReadLotGeometry(scene, problems);
  if (!lot) {
    for (const std::string& problem : problems) std::printf("%s\n", problem.c_str());
    return 1;
  }

  if (command == "journey") {
    Log::SetConsoleLevel(LogLevel::Error);
    journey.resources = resources.root();
    journey.skills = skills;
    // No skill named means all of them; the report command does the same.
    if (journey.skills.empty())
      for (const BotSkill& skill : BotSkills()) journey.skills.push_back(skill.name);
    journey.jobs = jobs;
    journey.plot = plot;
    journey.worker = worker;
    return RunJourney(journey);
  }
  if (command == "generate") {
    if (!seed) {
      std::fprintf(stderr, "generate needs --seed S\n");
      return 2;
    }
    const std::vector<LevelFiles> levels = GenerateLevels(*seed, *lot);
    // Without --out the levels go into the resources folder itself and replace the files there.
    if (!WriteLevels(levels, out.empty() ? resources.root() : std::filesystem::path(out))) return 1;
    std::printf("%zu levels written to %s\n", levels.size(), (out.empty() ? resources.root().string() : out).c_str());
    return 0;
  }
  if (command == "report") {
    // The game's own chatter would drown the table.
    Log::SetConsoleLevel(LogLevel::Error);
    // Remembered before the list is filled: a merge without --skill takes its skills from the
    // results and not from the full list.
    const bool skillsGiven = !skills.empty();
    if (skills.empty())
      for (const BotSkill& skill : BotSkills()) skills.push_back(skill.name);
    const std::vector<std::string> names = only.empty() ? ShippedLevelNames(resources) : only;
    if ((merge || !plan.empty()) && (atLevel || drawn || tutorial || disguised > 0)) {
      // A plan's job and a merged line name a whole layout only.
      std::fprintf(stderr, "--plan and --merge measure whole layouts as shipped; run --at-level, --tutorial or --disguise locally\n");
      return 2;
    }
    // Stands before the plan branch because --plan has two meanings: with --merge it names the
    // plan to check against, alone the file to write.
    if (merge) return MergeReport(resources, results, plan, only, skillsGiven ? skills : std::vector<std::string>{});
    if (!plan.empty()) return WritePlan(plan, names, skills, runs, seed.value_or(1), resources.root());
    if (variety) {
      // Read off the files, no play: quick enough to ask after every generate.
      std::printf("%s", VarietyTable(MeasureVariety(resources, *lot, names)).c_str());
      return 0;
    }
    if (worker) {
      const std::vector<Row> rows = RowsOf(resources, names, atLevel, drawn, tutorial, disguised);
      for (const std::string& skill : skills)
        for (const Row& row : rows) {
          // `from` is the number of the first run, so a worker plays its share of the series that
          // the parent split up.
          const std::vector<LevelReport> reports = ReportLevels(resources.root(), {row.name}, runs, seed.value_or(1), skill, from, row.at);
          // A run cut short by a stop is no count at all.
          if (StopRequested()) return 1;
          for (const LevelReport& report : reports) std::printf("%s\n", ReportLine(report).c_str());
        }
      return 0;
    }
    const std::vector<Row> rows = RowsOf(resources, names, atLevel, drawn, tutorial, disguised);
    std::vector<LevelReport> reports;
    std::vector<std::string> failures;
    if (jobs > 1) {
      reports = ReportInChildren(resources.root().string(), rows, skills, runs, seed.value_or(1), jobs, failures);
    } else {
      // The same measurement in this process: one series per row and skill starting at run 0, with
      // the label put in place of the plain name so that PrintReport finds it.
      Progress progress("report");
      int done = 0;
      for (const Row& row : rows)
        for (const std::string& skill : skills) {
          for (LevelReport& report : ReportLevels(resources.root(), {row.name}, runs, seed.value_or(1), skill, 0, row.at)) {
            report.name = RowLabel(row.name, row.at);
            reports.push_back(std::move(report));
          }
          progress.Show(++done, static_cast<int>(rows.size() * skills.size()));
        }
    }
    // After a stop the counts are incomplete, so no table is printed.
    if (StopRequested()) return 1;
    std::vector<std::string> labels;
    for (const Row& row : rows) labels.push_back(RowLabel(row.name, row.at));
    PrintReport(reports, labels, skills);
    for (const std::string& failure : failures) std::printf("%s\n", failure.c_str());
    return failures.empty() ? 0 : 1;
  }
  if (command == "tune") {
    // Finds each level's variant: the tool's own search, a level per child process.
    Log::SetConsoleLevel(LogLevel::Error);
    const uint64_t levelSeed = seed.value_or(kShippedSeed);
    const int first = from;  // --from V: the first variant tried
    if (drawn) {
      std::fprintf(stderr, "tune takes --at-level N, a number, not drawn: each variant is measured at one place\n");
      return 2;
    }
    // The place used when no number is given: the whole layout. With a number, AtNumber works out
    // the place for each level further down.
    const PlayAt tuneAt = atLevel ? PlayAt{.level = *atLevel, .tutorial = tutorial} : PlayAt{.tutorial = tutorial};
    const std::vector<std::string> names = only.empty() ? ShippedLevelNames(resources) : only;
    if (worker) {
      for (const std::string& name : names) {
        PlayAt at = atLevel ? AtNumber(name, *atLevel, tutorial) : tuneAt;
        at.extraDisguise = disguised;
        const TuneResult result = TuneLevel(resources.root(), *lot, name, levelSeed, runs, first, kVariantsTried, at);
        std::printf("tuned %s %d %.0f\n", result.name.c_str(), result.variant, result.rate);
      }
      return 0;
    }
    std::vector<std::vector<std::string>> work;
    for (const std::string& name : names) {
      // A job is one level with its whole search, and the seed is passed on explicitly so that the
      // child builds the same variants as this process would.
      work.push_back({"tune", "--worker", "--level", name, "--runs", std::to_string(runs), "--seed", std::to_string(levelSeed),
                      "--from", std::to_string(first), "--resources", resources.root().string()});
      PlayAt at = atLevel ? AtNumber(name, *atLevel, tutorial) : tuneAt;
      at.extraDisguise = disguised;
      for (std::string& argument : PlayAtArguments(at)) work.back().push_back(std::move(argument));
    }
    bool all = true;
    RunJobs(ThisProgram(), work, jobs, [&](int done, int total, size_t job, const JobResult& child) {
      char name[256];
      int variant = -1;
      double rate = 0;
      // Needs all three fields; a child that failed or was stopped gives fewer, and its level is
      // reported as having no variant.
      const bool read = std::sscanf(child.output.c_str(), "tuned %255s %d %lf", name, &variant, &rate) == 3;
      if (!read || variant < 0) all = false;
      if (read && variant >= 0)
        std::printf("[%d/%d]     {\"%s\", %d},  // %.0f %% at regular\n", done, total, name, variant, rate);
      else
        std::printf("[%d/%d] %s: no variant met the aim\n", done, total, names[job].c_str());
      std::fflush(stdout);
    });
    return all ? 0 : 1;
  }
  if (command == "map") {
    if (only.size() != 1 || out.empty()) {
      std::fprintf(stderr, "map needs one level NAME and --out FILE.png\n");
      return 2;
    }
    Log::SetConsoleLevel(LogLevel::Error);
    // The picture is drawn from one start of the level, which the seed fixes; without --seed it is
    // 1.
    LevelMapper mapper(resources.root(), *lot, seed.value_or(1));
    std::string error;
    const std::optional<MapPicture> picture = mapper.Draw(only[0], disguised, error);
    if (!picture) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    if (!WriteMapPng(out, *picture, error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    std::printf("%s: %d x %d written to %s\n", only[0].c_str(), picture->width, picture->height, out.c_str());
    return 0;
  }
  if (command == "solve") {
    Log::SetConsoleLevel(LogLevel::Error);
    const std::vector<std::string> names = only.empty() ? ShippedLevelNames(resources) : only;
    const std::vector<Row> rows = RowsOf(resources, names, atLevel, drawn, tutorial, disguised);
    // Both ways of running, worker and single process, go through here, so their results carry the
    // same labels.
    auto solve = [&](const Row& row) {
      SolveResult result = SolveLevel(resources.root(), *lot, row.name, seed.value_or(1), 6, budget, row.at, keep);
      result.name = RowLabel(row.name, row.at);
      return result;
    };
    if (worker) {
      for (const Row& row : rows) {
        const SolveResult result = solve(row);
        if (StopRequested()) return 1;
        std::printf("%s\n", SolveLine(result).c_str());
      }
      return 0;
    }
    int done = 0, solved = 0, unproven = 0;
    const int total = static_cast<int>(rows.size());
    // Prints one result and keeps the three counts on which the exit code below rests. It is
    // called from this thread in both branches, so the counts need no lock.
    auto show = [&](const SolveResult& result) {
      ++done;
      if (result.solved) ++solved;
      if (result.outOfBudget) ++unproven;
      std::printf("[%d/%d] %s %s", done, total, result.name.c_str(),
                  result.solved ? "solved" : result.outOfBudget ? "NOT PROVEN" : "NOT SOLVED");
      if (result.solved) {
        std::printf(" (seed %llu, %zu taps, the replay wins):", static_cast<unsigned long long>(result.seed), result.taps.size());
        for (int tap : result.taps) std::printf(" %d", tap);
      } else {
        std::printf(": %s", result.note.c_str());
      }
      std::printf("\n");
      std::fflush(stdout);
    };
    if (jobs > 1) {
      std::vector<Row> order = rows;
      // Sorted by weight as in a report, so results are printed as they end and not in the order
      // of `rows`.
      std::stable_sort(order.begin(), order.end(), [](const Row& a, const Row& b) { return JobWeight(a.name) > JobWeight(b.name); });
      std::vector<std::vector<std::string>> work;
      for (const Row& row : order) {
        work.push_back({"solve", "--worker", "--level", row.name, "--seed", std::to_string(seed.value_or(1)), "--budget",
                        std::to_string(static_cast<int64_t>(budget)), "--resources", resources.root().string()});
        for (std::string& argument : PlayAtArguments(row.at)) work.back().push_back(std::move(argument));
        if (!keep.empty()) {
          work.back().push_back("--keep");
          work.back().push_back(keep);
        }
      }
      RunJobs(ThisProgram(), work, jobs, [&](int, int, size_t job, const JobResult& child) {
        SolveResult result;
        bool read = false;
        std::istringstream lines(child.output);
        // Parses every line because the call stands before `|| read`; a line that is no result
        // leaves `read` as it was.
        for (std::string line; std::getline(lines, line);) read = ParseSolveLine(line, result) || read;
        if (!read || child.exitCode != 0) {
          // Starts from an empty result so that nothing a failed child managed to print is counted
          // as solved.
          result = SolveResult{};
          result.name = RowLabel(order[job].name, order[job].at);
          result.note = "the child process failed, exit " + std::to_string(child.exitCode);
        }
        show(result);
      });
    } else {
      for (const Row& row : rows) {
        const SolveResult result = solve(row);
        if (StopRequested()) break;
        show(result);
      }
    }
    if (StopRequested()) return 1;
    std::printf("%d levels, %d solved", total, solved);
    if (unproven > 0) std::printf(", %d not proven within the budget of %g s", unproven, budget);
    std::printf("\n");
    // A level the solver gave up on is a failure; one it ran out of time on is its own case.
    if (solved == total) return 0;
    // Of 10 levels, 8 solved and 2 out of budget give kExitUnproven. One the solver gave up on
    // makes the sum 9 and the code 1.
    return solved + unproven == total ? kExitUnproven : 1;
  }
  if (command == "validate") {
    const ValidationReport report = ValidateLevels(resources, *lot);
    for (const std::string& problem : report.problems) std::printf("%s\n", problem.c_str());
    std::printf("%d levels, %d valid\n", report.levels, report.valid);
    // Decided by the problems and not by the count, so a category without levels fails as well
    // even when every level found is valid.
    return report.problems.empty() ? 0 : 1;
  }
  Usage();
  return 2;
}

}  // namespace

// The way in for the program. The handler goes in before any child or folder exists, and the
// scratch folder is removed after the command has returned, when no session uses it any more.
int Run(const std::vector<std::string>& arguments) {
  // A stop signal ends the children and the plays at their next frame; the temporary folders go with them.
  InstallStopSignals();
  const int code = RunCommand(arguments);
  TheScratch().Remove();
  if (!StopRequested()) return code;
  std::fprintf(stderr, "curbside-levels: stopped by signal %d; its child processes ended and its temporary folders removed\n",
               StopSignal());
  // The shell's custom for a program ended by a signal: 130 for an interrupt, which is signal 2.
  // It replaces whatever code the command returned.
  return 128 + StopSignal();
}

}  // namespace curb::levels
