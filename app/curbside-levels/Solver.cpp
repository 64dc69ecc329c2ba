#include "app/curbside-levels/Solver.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <tuple>
#include <unordered_set>

#include "app/curbside-levels/LevelTool.h"
#include "app/curbside/Bot.h"
#include "app/curbside/BotPlay.h"
#include "app/curbside/Options.h"
#include "app/curbside/Replay.h"
#include "app/curbside/Session.h"
#include "app/curbside/StopSignals.h"
#include "run/BusStopStotManager.h"
#include "run/GameManager.h"
#include "run/GuideManager.h"
#include "run/SpotParking.h"
#include "run/VisitorController.h"
#include "level/LevelRecords.h"
#include "level/VehicleGroup.h"
#include "level/VehicleGroupManager.h"
#include "level/VisitorSpawnManager.h"
#include "platform/log/Log.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/storage/DataFolder.h"
#include "platform/storage/OutputFile.h"
#include "platform/storage/ResourceStore.h"
#include "platform/storage/SqliteKeyValueStore.h"
#include "platform/tween/Tween.h"
#include "vehicles/CarController.h"
#include "vehicles/UndergroundParking.h"
#include "vehicles/UndergroundParkingManager.h"

namespace curb::levels {

namespace {

// Moments of play the search pictures per choice; plenty for a lot of a hundred vehicles.
constexpr int kSearchBudget = 40000;
// Ways weighed at each moment: the cheapest few.
constexpr size_t kBranches = 4;
// Layers of vehicles looked through to open a way.
constexpr int kOpenDepth = 6;
// A run of the spawn ranges when several colours are allowed: the guess takes the longest the game draws.
constexpr int kLongestRun = 9;

// ---------------------------------------------------------------- the budget

// The end of a solve's budget of wall time; asked often, so the clock is read only now and then.
class Deadline {
 public:
  explicit Deadline(double seconds)
      : end_(std::chrono::steady_clock::now() +
             std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(seconds))) {}

  bool Passed() const {
    if (!passed_ && ++asked_ % 256 == 0) passed_ = std::chrono::steady_clock::now() >= end_;
    return passed_;
  }
  bool PassedNow() const {
    if (!passed_) passed_ = std::chrono::steady_clock::now() >= end_;
    return passed_;
  }

 private:
  std::chrono::steady_clock::time_point end_;
  mutable uint64_t asked_ = 0;
  mutable bool passed_ = false;
};

// ---------------------------------------------------------------- the model

struct Vehicle {
  int colour = -1;
  int seats = 0;
  int kind = 0;
  bool reachable = true;     // nothing but vehicles stands between it and the road
  std::vector<int> blockers; // vehicles of the model in its way
  int garage = -1;           // queued in this garage, or -1 for one in the lot
  int place = 0;             // its place in the garage's queue
  CarController* car = nullptr;
};

struct Parked {
  int colour = -1;
  int seats = 0;
  int boarded = 0;
  int kind = 0;
};

struct State {
  std::vector<char> gone;
  std::vector<int> released;  // per garage: the place of the vehicle at its exit
  std::vector<Parked> parked;
  int freeSlots = 0;
  size_t head = 0;
};

struct Model {
  const Deadline* deadline = nullptr;  // past it every search gives up at once
  std::vector<Vehicle> vehicles;
  std::vector<int> passengers;  // colours, head first: the queue, then the ones the ranges call for
  size_t queued = 0;            // of which this many stand in the queue now

  bool Available(const State& state, int v) const {
    const Vehicle& vehicle = vehicles[v];
    if (state.gone[v] || !vehicle.reachable) return false;
    if (vehicle.garage >= 0 && state.released[vehicle.garage] != vehicle.place) return false;
    return std::all_of(vehicle.blockers.begin(), vehicle.blockers.end(), [&](int b) { return state.gone[b] != 0; });
  }

  // As the stop boards: the head into a partly loaded vehicle of its colour first, else the smallest kind.
  void Board(State& state) const {
    while (state.head < passengers.size()) {
      const int colour = passengers[state.head];
      int best = -1;
      for (size_t i = 0; i < state.parked.size(); ++i) {
        const Parked& car = state.parked[i];
        if (car.colour != colour || car.boarded >= car.seats) continue;
        if (best >= 0) {
          const Parked& chosen = state.parked[best];
          const bool started = car.boarded > 0, chosenStarted = chosen.boarded > 0;
          if (started != chosenStarted ? !started : car.kind <= chosen.kind) continue;
        }
        best = static_cast<int>(i);
      }
      if (best < 0) return;
      Parked& car = state.parked[best];
      ++car.boarded;
      ++state.head;
      if (car.boarded >= car.seats) {
        ++state.freeSlots;
        state.parked.erase(state.parked.begin() + best);
      }
    }
  }

  void Take(State& state, int v) const {
    const Vehicle& vehicle = vehicles[v];
    state.gone[v] = 1;
    if (vehicle.garage >= 0) ++state.released[vehicle.garage];
    state.parked.push_back({vehicle.colour, vehicle.seats, 0, vehicle.kind});
    --state.freeSlots;
    Board(state);
  }

  // The first passenger no parked seat is waiting for; passengers.size() when every one has a seat.
  size_t FirstUncovered(const State& state) const {
    std::map<int, int> cover;
    for (const Parked& car : state.parked) cover[car.colour] += car.seats - car.boarded;
    for (size_t i = state.head; i < passengers.size(); ++i) {
      int& seats = cover[passengers[i]];
      if (seats > 0)
        --seats;
      else
        return i;
    }
    return passengers.size();
  }

  // What must go, in an order that works, before `v` can leave (`v` last);
  // empty when it is out of reach within kOpenDepth layers.
  std::vector<int> Opening(const State& state, int v) const {
    std::vector<int> plan;
    std::function<bool(int, int)> add = [&](int next, int layers) {
      if (deadline && deadline->Passed()) return false;
      if (state.gone[next] || std::find(plan.begin(), plan.end(), next) != plan.end()) return true;
      const Vehicle& vehicle = vehicles[next];
      if (!vehicle.reachable || layers < 0) return false;
      if (vehicle.garage >= 0) {
        // The ones before it in its garage come out and go first.
        for (const Vehicle& other : vehicles)
          if (&other != &vehicle && other.garage == vehicle.garage && other.place < vehicle.place &&
              other.place >= state.released[vehicle.garage]) {
            const int o = static_cast<int>(&other - vehicles.data());
            if (!add(o, layers - 1)) return false;
          }
      }
      for (int b : vehicle.blockers)
        if (!add(b, layers - 1)) return false;
      plan.push_back(next);
      return true;
    };
    if (!add(v, kOpenDepth)) plan.clear();
    return plan;
  }

  // Taps worth weighing: the first move of each way to a vehicle of the
  // first uncovered passenger's colour, cheapest ways first.
  std::vector<int> Moves(const State& state, size_t uncovered, int reserve = 0) const {
    if (uncovered >= passengers.size() || state.freeSlots <= 0) return {};
    const int colour = passengers[uncovered];
    // The first passenger of each colour from the uncovered one on: a vehicle whose passengers come soon is a cheap opener.
    std::map<int, size_t> soon;
    for (size_t i = passengers.size(); i-- > uncovered;) soon[passengers[i]] = i;
    auto when = [&](int c) { return soon.count(c) ? soon[c] : passengers.size() + 1; };
    // The passengers of that colour in a row from there: a vehicle they fill to the last seat leaves soonest.
    int run = 0;
    while (uncovered + run < passengers.size() && passengers[uncovered + run] == colour) ++run;
    auto fit = [&](int seats) { return seats <= run ? run - seats : 1000 + seats - run; };
    std::vector<std::pair<std::tuple<int, int, size_t>, int>> ranked;  // (cost, fit, soon), first move
    for (size_t v = 0; v < vehicles.size(); ++v) {
      if (state.gone[v] || vehicles[v].colour != colour) continue;
      const std::vector<int> plan = Opening(state, static_cast<int>(v));
      // A line that keeps slots spare copes with passengers the guess got wrong; a direct fit always may go.
      const int slots = plan.size() == 1 ? state.freeSlots : state.freeSlots - reserve;
      if (plan.empty() || static_cast<int>(plan.size()) > slots) continue;
      // Of the vehicles free to go first, the one whose passengers come soonest.
      int first = -1;
      for (int step : plan)
        if (Available(state, step) && (first < 0 || when(vehicles[step].colour) < when(vehicles[first].colour))) first = step;
      if (first < 0) continue;
      ranked.push_back({{static_cast<int>(plan.size()), fit(vehicles[v].seats), when(vehicles[first].colour)}, first});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> moves;
    for (const auto& [key, move] : ranked) {
      if (std::find(moves.begin(), moves.end(), move) != moves.end()) continue;
      // Two vehicles alike that open nothing are one choice.
      bool same = false;
      for (int known : moves) {
        const Vehicle &a = vehicles[known], &b = vehicles[move];
        same = same || (a.colour == b.colour && a.kind == b.kind && a.garage < 0 && b.garage < 0 &&
                        a.colour == colour && b.colour == colour);
      }
      if (same) continue;
      moves.push_back(move);
      if (moves.size() >= kBranches) break;
    }
    return moves;
  }
};

uint64_t Hash(const State& state) {
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&](uint64_t value) { hash = (hash ^ value) * 1099511628211ull; };
  for (size_t i = 0; i < state.gone.size(); ++i)
    if (state.gone[i]) mix(i + 1);
  mix(state.head + 100000);
  std::vector<uint64_t> parked;
  for (const Parked& car : state.parked)
    parked.push_back((static_cast<uint64_t>(car.colour) << 32) | (static_cast<uint64_t>(car.seats) << 16) | car.boarded);
  std::sort(parked.begin(), parked.end());
  for (uint64_t value : parked) mix(value);
  return hash;
}

// Depth first over the moves, each state once; the first tap of a line that
// seats every passenger, else of the line that seats the most.
class Search {
 public:
  explicit Search(const Model& model) : model_(model) {}

  bool found() const { return found_; }
  int spent() const { return spent_; }

  // Lines that keep two slots spare first, then one, then none.
  int FirstMove(const State& start) {
    found_ = false;
    bestReach_ = 0;
    bestMove_ = -1;
    int spent = 0;
    for (int reserve = 2; reserve >= 0; --reserve) {
      budget_ = kSearchBudget / 3;
      reserve_ = reserve;
      seen_.clear();
      const std::vector<int> moves = model_.Moves(start, model_.FirstUncovered(start), reserve);
      for (int move : moves) {
        State next = start;
        model_.Take(next, move);
        first_ = move;
        if (Dive(next)) {
          found_ = true;
          spent_ = spent + kSearchBudget / 3 - budget_;
          return move;
        }
        if (budget_ <= 0) break;
      }
      spent += kSearchBudget / 3 - budget_;
    }
    spent_ = spent;
    if (bestMove_ >= 0) return bestMove_;
    const std::vector<int> moves = model_.Moves(start, model_.FirstUncovered(start));
    return moves.empty() ? -1 : moves.front();
  }

 private:
  bool Dive(const State& state) {
    const size_t uncovered = model_.FirstUncovered(state);
    if (uncovered >= model_.passengers.size()) return true;
    if (uncovered > bestReach_) {
      bestReach_ = uncovered;
      bestMove_ = first_;
    }
    if (model_.deadline && model_.deadline->Passed()) budget_ = 0;
    if (--budget_ <= 0 || !seen_.insert(Hash(state)).second) return false;
    for (int move : model_.Moves(state, uncovered, reserve_)) {
      State next = state;
      model_.Take(next, move);
      if (Dive(next)) return true;
      if (budget_ <= 0) return false;
    }
    return false;
  }

  const Model& model_;
  std::unordered_set<uint64_t> seen_;
  int budget_ = 0;
  size_t bestReach_ = 0;
  int bestMove_ = -1;
  int first_ = -1;
  int reserve_ = 0;
  int spent_ = 0;
  bool found_ = false;
};

int Colour(VisitorType type) { return IsColour(type) ? static_cast<int>(type) : -1; }

// ---------------------------------------------------------------- the player

// Plays the real game with the model's best move whenever all is still.
class SolverPlayer : public Player {
 public:
  SolverPlayer(World& world, const LotGeometry& lot, const VehicleSaveData& layout, const UndergroundParkingSaveData& parkings,
               PlayRecorder& recorder, const Deadline& deadline)
      : world_(world), lot_(lot), layout_(layout), parkings_(parkings), recorder_(recorder), deadline_(deadline) {}

  void BeginAttempt() override { taps_ = 0; }
  void Step() override;
  bool AnswerRevive(GameManager& game, TipsManager& tips) override {
    recorder_.BeginTurn(world_, PlayerTurn::Revive);
    recorder_.Answer(false);
    (void)game;
    (void)tips;
    return false;
  }
  void CollectWin(GameOverManager&) override {}
  int taps() const override { return taps_; }
  int propsUsed() const override { return 0; }
  int revivesUsed() const override { return 0; }
  // Past the budget the play ends where it stands.
  bool onTrack() const override { return !deadline_.PassedNow(); }

  const std::vector<int>& tapped() const { return tapped_; }
  const std::vector<double>& tapTimes() const { return tapTimes_; }

 private:
  bool Still(const GameManager& game) const;
  Model Look(const GameManager& game, State& state);
  int LayoutIndex(const CarController& car);
  void Tap(CarController& car);

  World& world_;
  const LotGeometry& lot_;
  const VehicleSaveData& layout_;
  const UndergroundParkingSaveData& parkings_;
  PlayRecorder& recorder_;
  const Deadline& deadline_;
  int taps_ = 0;
  std::vector<int> tapped_;
  std::vector<double> tapTimes_;
  std::map<const CarController*, int> indices_;
  double lastTap_ = -1e9;
};

bool SolverPlayer::Still(const GameManager& game) const {
  if (game.gameOver() || game.isPause() || !game.canClick()) return false;
  // A tap needs a moment to show what it did.
  if (world_.time().time() - lastTap_ < 0.2) return false;
  for (const CarController* car : world_.FindObjectsOfType<CarController>()) {
    // On its straight drive, bouncing back or driving to its slot; one leaving has given its slot back.
    if (car->carState() == CarState::Moving && (car->currentSpotParking || car->currentVehicleGroup)) return false;
    if (car->currentSpotParking && car->IsFull()) return false;
  }
  for (const UndergroundParking* garage : world_.FindObjectsOfType<UndergroundParking>())
    if (garage->carOutTween && garage->carOutTween->IsActive()) return false;
  const BusStopStotManager* slots = game.busStopStotManager;
  if (slots && !game.currentVisitors.empty() && game.currentVisitors.front() &&
      slots->FindAvailableCar(*game.currentVisitors.front()))
    return false;
  // The queue as full as it gets: more of it to plan with.
  const VisitorSpawnManager* spawner = game.visitorSpawnManager;
  const bool filling = spawner && spawner->isGenerating() &&
                       static_cast<int>(game.currentVisitors.size()) < game.currentMaxVisitors;
  return !filling;
}

int SolverPlayer::LayoutIndex(const CarController& car) {
  if (const auto found = indices_.find(&car); found != indices_.end()) return found->second;
  return -1;
}

Model SolverPlayer::Look(const GameManager& game, State& state) {
  Model model;
  std::map<const CarController*, int> index;
  // Garages: the vehicle at the exit stands in the lot, the rest wait inside.
  std::vector<const UndergroundParking*> garages;
  if (game.undergroundParkingManager)
    for (const UndergroundParking* garage : game.undergroundParkingManager->undergroundParkings)
      if (garage) garages.push_back(garage);
  std::vector<const CarController*> inside;
  for (const UndergroundParking* garage : garages) inside.insert(inside.end(), garage->cars.begin(), garage->cars.end());

  for (CarController* car : world_.FindObjectsOfType<CarController>()) {
    if (car->carState() != CarState::Idle || !car->carCanClick || car->currentSpotParking || !car->currentVehicleGroup) continue;
    if (std::find(inside.begin(), inside.end(), car) != inside.end()) continue;
    Vehicle vehicle;
    vehicle.car = car;
    vehicle.colour = Colour(car->visitorType);
    vehicle.seats = static_cast<int>(car->seats.size());
    vehicle.kind = static_cast<int>(car->carType);
    index[car] = static_cast<int>(model.vehicles.size());
    model.vehicles.push_back(vehicle);
  }
  // The drive of each one as the game makes it: the body swept ahead to what it meets, the road within reach there counting as reached.
  std::vector<CarController*> way;
  for (Vehicle& vehicle : model.vehicles) {
    vehicle.reachable = vehicle.car->WayToTheRoad(&way);
    for (const CarController* other : way) {
      const auto found = index.find(other);
      // One on its way to the stop is soon out of the way.
      if (found != index.end()) vehicle.blockers.push_back(found->second);
    }
  }
  const size_t inLot = model.vehicles.size();
  state.released.assign(garages.size(), 0);
  for (size_t g = 0; g < garages.size(); ++g) {
    const UndergroundParking& garage = *garages[g];
    if (garage.currentCar) {
      const auto found = index.find(garage.currentCar);
      if (found != index.end()) {
        model.vehicles[found->second].garage = static_cast<int>(g);
        model.vehicles[found->second].place = 0;
      }
    } else {
      state.released[g] = 1;  // nothing at the exit: the first inside comes out next
    }
    if (!garage.endPoint) continue;
    // Those inside come out at the exit facing the garage's turn plus 90 degrees; their way is the lot's.
    const Quaternion out = Euler(0, garage.transform().localEulerAngles().y + 90, 0);
    for (size_t i = 0; i < garage.cars.size(); ++i) {
      const CarController* car = garage.cars[i];
      Vehicle vehicle;
      vehicle.car = const_cast<CarController*>(car);
      vehicle.colour = Colour(car->visitorType);
      vehicle.seats = static_cast<int>(car->seats.size());
      vehicle.kind = static_cast<int>(car->carType);
      vehicle.garage = static_cast<int>(g);
      vehicle.place = static_cast<int>(i) + 1;
      const Footprint body = VehicleFootprint(lot_, vehicle.kind, garage.endPoint->position(), out);
      std::vector<std::pair<float, int>> contacts;
      for (size_t o = 0; o < inLot; ++o) {
        const CarController& other = *model.vehicles[o].car;
        if (model.vehicles[o].garage >= 0) continue;
        const Footprint standing = VehicleFootprint(lot_, static_cast<int>(other.carType), other.transform().position(),
                                                    other.transform().rotation());
        if (const std::optional<float> at = ContactDistance(body, standing, lot_.Diagonal()))
          contacts.emplace_back(*at, static_cast<int>(o));
      }
      std::sort(contacts.begin(), contacts.end());
      for (const auto& [at, o] : contacts) {
        if (lot_.BesideRoad(body.centre + body.forward * at)) break;
        vehicle.blockers.push_back(o);
      }
      model.vehicles.push_back(vehicle);
    }
  }

  // Slots: the open ones; parked vehicles with their seats.
  if (const BusStopStotManager* slots = game.busStopStotManager)
    for (const SpotParking* slot : slots->spotParkings) {
      if (!slot) continue;
      if (slot->parkingAvailable() && slot->spotParkingType != SpotParkingType::VIP) ++state.freeSlots;
      const CarController* car = slot->currentCar;
      if (car && car->IsNotFull())
        state.parked.push_back({Colour(car->visitorType), static_cast<int>(car->seats.size()),
                                static_cast<int>(car->visitors.size()), static_cast<int>(car->carType)});
    }

  // Passengers: the queue, then what the spawn ranges call for next.
  for (const VisitorController* visitor : game.currentVisitors) model.passengers.push_back(visitor ? Colour(visitor->visitorType) : -1);
  model.queued = model.passengers.size();
  const VisitorSpawnManager* spawner = game.visitorSpawnManager;
  if (spawner && spawner->levelVisitorConfig && game.vehicleGroupManager && spawner->isGenerating()) {
    std::map<int, int> budget;
    for (const VisitorStatisticsManager& record : spawner->visitorStatisticsManagers)
      budget.try_emplace(Colour(record.visitorType), record.canSpawnCount);
    const auto& ranges = spawner->levelVisitorConfig->spawnRanges;
    const auto& groups = game.vehicleGroupManager->vehicleGroups;
    int spawned = game.totalSpawnVisitor(), most = game.maxVisitors;
    int current = -1;
    std::map<int, int> inRange;
    for (int guard = 0; spawned < most && guard < 100000; ++guard) {
      const auto found = std::find_if(ranges.begin(), ranges.end(), [&](const VisitorSpawnRange& r) { return r.Holds(spawned); });
      if (found == ranges.end()) break;
      const int r = static_cast<int>(found - ranges.begin());
      if (r != current) {
        current = r;
        inRange.clear();
      }
      const bool final = r + 1 == static_cast<int>(ranges.size());
      int colour = -1;
      for (int32_t g : found->allowedVisitorIndices) {
        if (g < 0 || g >= static_cast<int>(groups.size()) || !groups[g]) continue;
        const int c = Colour(groups[g]->visitorType);
        if (budget[c] > 0 && (final || inRange[c] <= VisitorSpawnManager::kRangeCap)) {
          colour = c;
          break;
        }
      }
      if (colour < 0) {
        most += found->maxVisitorCount - spawned;
        spawned = found->maxVisitorCount;
        continue;
      }
      int run = std::min({kLongestRun, budget[colour], found->maxVisitorCount - spawned});
      if (!final) run = std::min(run, VisitorSpawnManager::kRangeCap + 1 - inRange[colour]);
      for (int i = 0; i < std::max(run, 1); ++i) model.passengers.push_back(colour);
      budget[colour] -= run;
      inRange[colour] += run;
      spawned += std::max(run, 1);
    }
  }
  state.gone.assign(model.vehicles.size(), 0);
  state.head = 0;
  model.Board(state);
  return model;
}

void SolverPlayer::Step() {
  GameManager* game = GameManager::instance;
  if (!game) return;
  if (indices_.empty()) {
    // Lot vehicles stand where the layout put them until the first tap; a
    // garage's queue is still whole, in the order of its file entry.
    for (const CarController* car : world_.FindObjectsOfType<CarController>())
      for (size_t i = 0; i < layout_.vehicles.size(); ++i) {
        const VehicleData& entry = layout_.vehicles[i];
        if (static_cast<int>(entry.carType) == static_cast<int>(car->carType) &&
            Distance(entry.position, car->transform().position()) < 0.1f)
          indices_[car] = static_cast<int>(i);
      }
    if (game->undergroundParkingManager) {
      const auto& garages = game->undergroundParkingManager->undergroundParkings;
      for (size_t g = 0; g < garages.size() && g < parkings_.parkingDataList.size(); ++g)
        for (size_t i = 0; garages[g] && i < garages[g]->cars.size(); ++i)
          if (i < parkings_.parkingDataList[g].vehicleIndicesInParking.size())
            indices_[garages[g]->cars[i]] = parkings_.parkingDataList[g].vehicleIndicesInParking[i];
    }
  }
  if (!Still(*game)) return;
  if (deadline_.PassedNow()) return;
  // The first level's hand lets only the vehicle it points at go: the proof follows it, as a player must.
  if (const GuideManager* guide = GuideManager::instance; guide && guide->isGuideing) {
    if (guide->currentCar && guide->currentCar->carState() == CarState::Idle) Tap(*guide->currentCar);
    return;
  }
  State state;
  Model model = Look(*game, state);
  model.deadline = &deadline_;
  Search search(model);
  const int move = search.FirstMove(state);
  // A search cut short by the budget knows no good move.
  if (deadline_.PassedNow()) return;
  // A designer's look into the search.
  if (std::getenv("CURBSIDE_SOLVE_DEBUG")) {
    const size_t uncovered = model.FirstUncovered(state);
    std::fprintf(stderr, "t=%.1f queue=%zu passengers=%zu uncovered=%zu colour=%d free=%d parked=%zu found=%d spent=%d move=%d",
                 world_.time().time(), model.queued, model.passengers.size(), uncovered,
                 uncovered < model.passengers.size() ? model.passengers[uncovered] : -9, state.freeSlots, state.parked.size(),
                 search.found(), search.spent(), move);
    if (move >= 0) std::fprintf(stderr, " (colour %d, seats %d, blockers %zu)", model.vehicles[move].colour, model.vehicles[move].seats, model.vehicles[move].blockers.size());
    std::fprintf(stderr, "\n");
  }
  if (move < 0) return;
  CarController* car = model.vehicles[move].car;
  if (!car || car->carState() != CarState::Idle) return;
  Tap(*car);
}

void SolverPlayer::Tap(CarController& car) {
  recorder_.BeginTurn(world_, PlayerTurn::Step);
  ++taps_;
  lastTap_ = world_.time().time();
  tapped_.push_back(LayoutIndex(car));
  tapTimes_.push_back(world_.time().time());
  recorder_.Tap(car);
  car.OnPointerDown();
  recorder_.Count(taps_, 0, 0);
}


}  // namespace

SolveResult SolveLevel(const std::filesystem::path& resources, const LotGeometry& lot, const std::string& name, uint64_t seed,
                       int tries, double budgetSeconds, const PlayAt& at, const std::filesystem::path& keep) {
  const Deadline deadline(budgetSeconds);
  SolveResult result;
  result.name = name;
  ResourceStore store(resources);
  const std::optional<std::string> text = store.LoadText(LayoutPath(name));
  const std::optional<VehicleSaveData> layout = text ? ReadVehicleSaveData(*text, name) : std::nullopt;
  const std::optional<std::string> garageText = store.LoadText(GaragePath(name));
  const std::optional<UndergroundParkingSaveData> parkings =
      garageText ? ReadUndergroundParkingSaveData(*garageText, name) : std::nullopt;
  if (!layout || !parkings) {
    result.note = "no layout or garage file that reads";
    return result;
  }
  for (int attempt = 0; attempt < tries && !StopRequested(); ++attempt) {
    const uint64_t playSeed = seed + static_cast<uint64_t>(attempt);
    const std::filesystem::path data = ProfileFor(at);
    if (data.empty()) {
      result.note = "no temporary folder for the play's profile";
      return result;
    }
    const std::filesystem::path recording = data / "solution.replay";
    Options options;
    options.headless = options.bot = true;
    options.levels = 1;
    options.seed = playSeed;
    options.resources = resources.string();
    options.data = data.string();
    // The recording names the layout and its number, so a replay plays it on its own.
    PlayLayoutAt(options, name, at);
    bool won = false;
    SolverPlayer* solver = nullptr;
    {
      PlayRecorder recorder;
      std::string error;
      if (!recorder.Open(recording.string(), options, error)) {
        result.note = error;
        return result;
      }
      Session session(options, resources.string());
      SolverPlayer player(session.world(), lot, *layout, *parkings, recorder, deadline);
      solver = &player;
      PlayWithBot(
          session, options, [&](const AttemptResult& a) { won = a.win && a.name == name; }, {}, kToolLimits,
          PlaySource{.player = &player});
      recorder.Finish();
      result.taps = solver->tapped();
      result.tapTimes = solver->tapTimes();
    }
    if (!won && deadline.PassedNow()) {
      std::error_code ignored;
      std::filesystem::remove_all(data, ignored);
      char note[96];
      std::snprintf(note, sizeof note, "not proven within the budget of %g s", budgetSeconds);
      result.note = note;
      result.outOfBudget = true;
      return result;
    }
    if (!won) {
      result.note = "the play was lost";
      std::error_code ignored;
      std::filesystem::remove_all(data, ignored);
      continue;
    }
    // The proof: the recorded taps, played back in a fresh game, win too.
    std::string error;
    const std::optional<ReplayScript> script = ReadReplay(recording.string(), error);
    std::string recorded;
    if (script && !keep.empty()) {
      std::ifstream in(recording, std::ios::binary);
      recorded.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::error_code ignored;
    std::filesystem::remove_all(data, ignored);
    if (!script) {
      result.note = "the recording cannot be read: " + error;
      continue;
    }
    const std::filesystem::path replayData = ProfileFor(at);
    if (replayData.empty()) {
      result.note = "no temporary folder for the replay's profile";
      return result;
    }
    Options replayOptions = script->options;
    replayOptions.resources = resources.string();
    replayOptions.data = replayData.string();
    bool replayWon = false;
    PlaySummary summary;
    {
      Session session(replayOptions, resources.string());
      summary = PlayWithBot(
          session, replayOptions, [&](const AttemptResult& a) { replayWon = a.win && a.name == name; }, {},
          kToolLimits, PlaySource{.replay = &*script});
    }
    std::filesystem::remove_all(replayData, ignored);
    if (replayWon && summary.completed) {
      if (!keep.empty()) {
        const std::filesystem::path kept = keep / (RowLabel(name, at) + ".replay");
        std::filesystem::create_directories(keep, ignored);
        if (!WriteOutputFile(kept, recorded, std::nullopt, error)) {
          result.note = "the winning recording cannot be kept: " + error;
          return result;
        }
      }
      result.solved = true;
      result.seed = playSeed;
      result.note.clear();
      return result;
    }
    result.note = "the replay of the winning play did not win";
  }
  return result;
}

std::string SolveLine(const SolveResult& result) {
  std::string line = std::string(result.solved ? "solved " : result.outOfBudget ? "unproven " : "unsolved ") + result.name + " " +
                     std::to_string(result.seed);
  for (size_t i = 0; i < result.taps.size(); ++i) {
    char tap[48];
    std::snprintf(tap, sizeof tap, " %d@%.2f", result.taps[i], i < result.tapTimes.size() ? result.tapTimes[i] : 0.0);
    line += tap;
  }
  if (!result.solved) line += " # " + result.note;
  return line;
}

bool ParseSolveLine(const std::string& line, SolveResult& result) {
  std::istringstream in(line);
  std::string word;
  if (!(in >> word) || (word != "solved" && word != "unsolved" && word != "unproven")) return false;
  result = SolveResult{};
  result.solved = word == "solved";
  result.outOfBudget = word == "unproven";
  if (!(in >> result.name >> result.seed)) return false;
  while (in >> word) {
    if (word == "#") {
      std::getline(in, result.note);
      if (!result.note.empty() && result.note.front() == ' ') result.note.erase(0, 1);
      break;
    }
    int tap = 0;
    double time = 0;
    if (std::sscanf(word.c_str(), "%d@%lf", &tap, &time) != 2) return false;
    result.taps.push_back(tap);
    result.tapTimes.push_back(time);
  }
  return true;
}

}  // namespace curb::levels
