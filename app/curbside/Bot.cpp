#include "app/curbside/Bot.h"

#include <algorithm>
#include <array>

#include "core/play/BusStopStotManager.h"
#include "core/play/GameManager.h"
#include "core/play/GuideManager.h"
#include "core/play/SpotParking.h"
#include "core/play/VisitorController.h"
#include "platform/navigation/NavAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "vehicles/CarController.h"
#include "vehicles/HelicopterManager.h"
#include "vehicles/UndergroundParking.h"

namespace curb {

namespace {

size_t Index(VisitorType colour) { return static_cast<size_t>(colour); }

// Weight of the unserved passenger at `position`: the first one blocks
// everybody behind it, so it counts far more than the rest.
float Weight(size_t position) { return position == 0 ? 10.0f : 1.0f / static_cast<float>(1 + position); }

bool InSlot(const CarController& car) { return car.currentSpotParking != nullptr; }

}  // namespace

Bot::Bot(World& world, BotSettings settings) : world_(world), settings_(settings) {}

void Bot::BeginAttempt() {
  taps_ = 0;
  propsUsed_ = 0;
  lastTapTime_ = -1e9;
  queueSeen_ = 0;
  queueChanged_ = world_.time().time();
  lastTapped_.reset();
  vipTarget_ = nullptr;
  vipTargetObject_.reset();
}

std::optional<VisitorType> Bot::VisibleColour(const CarController& car) {
  if (car.isUnKnowCar || !IsColour(car.visitorType)) return std::nullopt;
  return car.visitorType;
}

bool Bot::WayToTheRoad(const CarController& car, std::vector<CarController*>& inTheWay) const {
  inTheWay.clear();
  const Vector3 direction = car.transform().forward();
  Vector3 origin = car.transform().position();
  // A ray that starts inside a collider passes through it: step just past
  // each vehicle hit and look on.
  for (int hits = 0; hits < 32; ++hits) {
    RaycastHit hit;
    if (!world_.physics().Raycast(origin, direction, hit, kRayLength)) return false;
    GameObject& struck = hit.gameObject();
    if (struck.CompareTag("Road")) return true;
    CarController* other = struck.GetComponent<CarController>();
    if (!other || other == &car) return false;
    if (std::find(inTheWay.begin(), inTheWay.end(), other) == inTheWay.end()) inTheWay.push_back(other);
    origin = hit.point + direction * 0.05f;
  }
  return false;
}

std::vector<VisitorType> Bot::UnservedColours(const GameManager& game, size_t& headPosition) const {
  std::array<int, kColourCount> seats{};
  if (const BusStopStotManager* slots = game.busStopStotManager) {
    for (const SpotParking* slot : slots->spotParkings) {
      const CarController* car = slot ? slot->currentCar : nullptr;
      if (!car || !IsColour(car->visitorType)) continue;
      seats[Index(car->visitorType)] += static_cast<int>(car->seats.size() - car->visitors.size());
    }
  }
  std::vector<VisitorType> unserved;
  headPosition = game.currentVisitors.size();
  for (size_t i = 0; i < game.currentVisitors.size(); ++i) {
    const VisitorController* visitor = game.currentVisitors[i];
    if (!visitor || !IsColour(visitor->visitorType)) continue;
    int& left = seats[Index(visitor->visitorType)];
    if (left > 0) {
      --left;
      continue;
    }
    if (unserved.empty()) headPosition = i;
    unserved.push_back(visitor->visitorType);
  }
  return unserved;
}

// Boarding, a vehicle on its way to a slot or a full one about to leave: the
// picture will change without a tap.
bool Bot::SomethingUnderWay(const GameManager& game) const {
  if (game.canRiding) return true;
  const BusStopStotManager* slots = game.busStopStotManager;
  if (!slots) return false;
  if (slots->HaveCarisMoving()) return true;
  if (slots->helicopterManager && slots->helicopterManager->isProcessing) return true;
  for (const SpotParking* slot : slots->spotParkings)
    if (slot && slot->currentCar && slot->currentCar->IsFull()) return true;
  return false;
}

int Bot::FreeSlots(const GameManager& game) const {
  int free = 0;
  if (const BusStopStotManager* slots = game.busStopStotManager)
    for (const SpotParking* slot : slots->spotParkings)
      if (slot && slot->parkingAvailable) ++free;
  return free;
}

std::vector<Bot::Candidate> Bot::Candidates() const {
  // Vehicles still inside a garage are out of sight.
  std::vector<const CarController*> inside;
  for (const UndergroundParking* garage : world_.FindObjectsOfType<UndergroundParking>())
    inside.insert(inside.end(), garage->cars.begin(), garage->cars.end());
  std::vector<Candidate> candidates;
  for (CarController* car : world_.FindObjectsOfType<CarController>()) {
    if (car->carState() != CarState::Idle || !car->carCanClick || InSlot(*car)) continue;
    if (std::find(inside.begin(), inside.end(), car) != inside.end()) continue;
    Candidate candidate;
    candidate.car = car;
    candidate.colour = VisibleColour(*car);
    candidate.reachable = WayToTheRoad(*car, candidate.inTheWay);
    candidate.clear = candidate.reachable && candidate.inTheWay.empty();
    candidates.push_back(candidate);
  }
  return candidates;
}

std::vector<const Bot::Candidate*> Bot::Plan(const Candidate& car, const std::vector<Candidate>& candidates,
                                             int depth) const {
  std::vector<const Candidate*> plan;
  // Depth first: whatever stands in a vehicle's way goes before it.
  auto add = [&](auto& self, const Candidate& next, int left) -> bool {
    if (std::find(plan.begin(), plan.end(), &next) != plan.end()) return true;
    if (!next.reachable || (left == 0 && !next.inTheWay.empty())) return false;
    for (const CarController* other : next.inTheWay) {
      const Candidate* blocker = nullptr;
      for (const Candidate& candidate : candidates)
        if (candidate.car == other) blocker = &candidate;
      // A vehicle on the move or out of reach: no plan yet.
      if (!blocker || !self(self, *blocker, left - 1)) return false;
    }
    plan.push_back(&next);
    return true;
  };
  if (!add(add, car, depth)) plan.clear();
  return plan;
}

const Bot::Candidate* Bot::OpenTheWayFor(VisitorType colour, const std::vector<Candidate>& candidates, int freeSlots,
                                         const std::array<float, kColourCount>& want) const {
  const Candidate* best = nullptr;
  size_t bestNeed = 0;
  float bestWant = 0;
  for (const Candidate& candidate : candidates) {
    if (candidate.clear || candidate.colour != colour || !candidate.reachable) continue;
    const std::vector<const Candidate*> plan = Plan(candidate, candidates, kPlanDepth);
    // Every vehicle of the plan takes a slot until its colour's turn.
    if (plan.empty() || plan.size() > static_cast<size_t>(freeSlots)) continue;
    for (const Candidate* step : plan) {
      if (!step->clear) continue;
      const float value = step->colour ? want[Index(*step->colour)] : 0.0f;
      if (!best || plan.size() < bestNeed || (plan.size() == bestNeed && value > bestWant + 1e-4f)) {
        best = step;
        bestNeed = plan.size();
        bestWant = value;
      }
    }
  }
  return best;
}

CarController* Bot::Choose(const GameManager& game, const std::vector<Candidate>& candidates,
                           const std::vector<VisitorType>& unserved, int freeSlots) const {
  // Boarding is strictly head first: a vehicle helps only once everybody
  // ahead of its colour has a seat, so the head's colour comes before all.
  const VisitorType head = unserved.front();
  std::array<float, kColourCount> want{};
  std::array<size_t, kColourCount> inSight{};
  for (size_t i = 0; i < unserved.size(); ++i) {
    ++inSight[Index(unserved[i])];
    if (i < static_cast<size_t>(kLookAhead)) want[Index(unserved[i])] += Weight(i);
  }
  // Between vehicles of one colour: one the queue in sight fills (it leaves
  // and frees its slot soon), the biggest of those, else the biggest.
  auto rank = [&](const Candidate& candidate) {
    const size_t seats = candidate.car->seats.size();
    const bool fills = candidate.colour && seats <= inSight[Index(*candidate.colour)];
    return (fills ? 1000 : 0) + seats;
  };

  // 1. A vehicle of the head's colour with a clear way.
  const Candidate* best = nullptr;
  for (const Candidate& candidate : candidates)
    if (candidate.clear && candidate.colour == head && (!best || rank(candidate) > rank(*best))) best = &candidate;
  if (best) return best->car;

  // 2. Clear the way for one, if the slots hold out for every vehicle that
  // has to go and the head's vehicle itself.
  if (const Candidate* opener = OpenTheWayFor(head, candidates, freeSlots, want)) return opener->car;

  // 3. A disguised vehicle may be the head's colour: worth a slot while one
  // can be spared, or when nothing will change by itself.
  const bool stillMoving = SomethingUnderWay(game);
  if (freeSlots >= kGambleSlots || !stillMoving)
    for (const Candidate& candidate : candidates)
      if (candidate.clear && !candidate.colour) return candidate.car;
  if (stillMoving) return nullptr;

  // 4. Nothing will change by itself: a player takes the likeliest gamble
  // rather than wait forever.
  float bestWant = -1;
  for (const Candidate& candidate : candidates) {
    if (!candidate.clear) continue;
    const float value = candidate.colour ? want[Index(*candidate.colour)] : 0.0f;
    if (value > bestWant + 1e-4f) {
      best = &candidate;
      bestWant = value;
    }
  }
  return best ? best->car : nullptr;
}

bool Bot::TryVipProp(GameManager& game, const std::vector<Candidate>& candidates,
                     const std::vector<VisitorType>& unserved, int freeSlots) {
  BusStopStotManager* slots = game.busStopStotManager;
  if (!slots || slots->spotParkings.empty()) return false;
  const SpotParking* vip = slots->spotParkings.front();
  if (!vip || vip->currentCar || SomethingUnderWay(game)) return false;
  const VisitorType head = unserved.front();
  // Worth a prop only when the head's colour can neither drive out nor be
  // let out by moving the vehicles in its way.
  if (freeSlots > 0) {
    for (const Candidate& candidate : candidates)
      if (candidate.clear && candidate.colour == head) return false;
    if (OpenTheWayFor(head, candidates, freeSlots, {})) return false;
  }
  for (const Candidate& candidate : candidates) {
    if (candidate.colour != head || !candidate.car->currentVehicleGroup) continue;
    // The prop button is a tap too: it keeps the tempo.
    lastTapTime_ = world_.time().time();
    ++propsUsed_;
    vipTarget_ = candidate.car;
    vipTargetObject_ = candidate.car->gameObject().weak();
    slots->VIPParcking();
    return true;
  }
  return false;
}

bool Bot::QueueFilling(const GameManager& game) {
  const double now = world_.time().time();
  if (game.currentVisitors.size() != queueSeen_) {
    queueSeen_ = game.currentVisitors.size();
    queueChanged_ = now;
  }
  return queueSeen_ < static_cast<size_t>(kQueueToSee) && now - queueChanged_ < kQueueSettle;
}

bool Bot::Settled() const {
  if (world_.time().time() - lastTapTime_ < kTapInterval) return false;
  auto object = lastTapped_.lock();
  if (!object || !object->activeInHierarchy()) return true;
  if (world_.time().time() - lastTapTime_ >= kSettleLimit) return true;
  const CarController* car = object->GetComponent<CarController>();
  if (!car || car->carState() != CarState::Moving) return true;
  // Moving without its navigation agent: still on the straight drive.
  return car->agent && car->agent->enabled();
}

void Bot::Tap(CarController& car) {
  ++taps_;
  lastTapTime_ = world_.time().time();
  lastTapped_ = car.gameObject().weak();
  car.OnPointerDown();
}

bool Bot::Step() {
  GameManager* game = GameManager::instance;
  if (!game || game->gameOver || game->isPause()) return false;
  BusStopStotManager* slots = game->busStopStotManager;

  // The VIP choice is open: the next tap picks the vehicle to lift.
  if (slots && slots->isChoosingCar) {
    if (!Settled()) return false;
    auto target = vipTargetObject_.lock();
    CarController* pick = target && target->activeInHierarchy() ? vipTarget_ : nullptr;
    if (!pick || pick->carState() != CarState::Idle || !pick->currentVehicleGroup) {
      // The vehicle meant for the lift has gone: any vehicle still in the lot will do.
      pick = nullptr;
      for (const Candidate& candidate : Candidates())
        if (candidate.car->currentVehicleGroup) {
          pick = candidate.car;
          break;
        }
    }
    vipTarget_ = nullptr;
    if (!pick) return false;
    Tap(*pick);
    return true;
  }
  // The last chance: only a prop can help now.
  const bool lastChance = game->isWaittingUsePropRevive();
  if ((lastChance && !settings_.useProps) || (!lastChance && !game->canClick()) || !Settled()) return false;

  // The tutorial hand shows the one vehicle that may go.
  if (const GuideManager* guide = GuideManager::instance; guide && guide->isGuideing) {
    CarController* pointed = guide->currentCar;
    if (lastChance || !pointed || pointed->carState() != CarState::Idle || FreeSlots(*game) == 0) return false;
    Tap(*pointed);
    return true;
  }

  // A player lets the passengers come into sight before choosing.
  if (QueueFilling(*game)) return false;
  const int freeSlots = FreeSlots(*game);
  size_t headPosition = 0;
  const std::vector<VisitorType> unserved = UnservedColours(*game, headPosition);
  // Everybody in sight has a seat coming (or nobody has arrived yet): watch.
  // There is no clock to beat, so while the passengers at the front still
  // have seats coming, watching costs nothing and shows more of the queue.
  if (unserved.empty() || headPosition > static_cast<size_t>(kPatience)) return false;

  // With props, a locked slot is bought (a video) before the last free one goes.
  if (settings_.useProps && !lastChance && freeSlots <= 1 && slots) {
    if (SpotParking* locked = slots->FindCanUnlockParking()) {
      lastTapTime_ = world_.time().time();
      ++propsUsed_;
      locked->OnPointerDown();
      return false;
    }
  }
  std::vector<Candidate> candidates = Candidates();
  if (settings_.useProps && TryVipProp(*game, candidates, unserved, freeSlots)) return false;
  if (freeSlots == 0 || lastChance) return false;
  CarController* chosen = Choose(*game, candidates, unserved, freeSlots);
  if (!chosen) return false;
  Tap(*chosen);
  return true;
}

}  // namespace curb
