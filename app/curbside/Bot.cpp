#include "app/curbside/Bot.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>
#include <utility>

#include "app/curbside/Replay.h"
#include "run/BusStopStotManager.h"
#include "run/GameManager.h"
#include "run/GuideManager.h"
#include "run/SpotParking.h"
#include "run/VisitorController.h"
#include "platform/navigation/NavAgent.h"
#include "platform/physics/Collider.h"
#include "platform/physics/Physics.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/tween/Tween.h"
#include "vehicles/CarController.h"
#include "vehicles/HelicopterManager.h"
#include "vehicles/UndergroundParking.h"

namespace curb {

namespace {

// How the bot weighs the end of a line of play, in passengers boarded.
constexpr double kSlotWorth = 3.0;       // a free slot
constexpr double kWaitingSlot = 2.0;     // a slot held by a vehicle no passenger in sight will fill
constexpr double kUnseenSeat = 0.25;     // each seat of it nobody in sight takes
constexpr double kFreeToGo = 0.1;        // a lot vehicle with a clear way
constexpr double kLateSeat = 0.05;       // per queue place the passenger for a parked seat stands back
constexpr double kDoomed = -1e6;         // every slot taken and the head has no seat: the level is lost
constexpr double kOutOfReach = -1e5;     // the head's vehicle needs more slots than are left
constexpr double kHidden = -1e4;         // no vehicle in sight can take the head
constexpr size_t kMostOptions = 6;
constexpr float kThinkAgain = 0.25f;     // game time between two looks that found nothing to do
constexpr float kPropTakesEffect = 1.5f; // game time a re-coloured queue is given before the next prop

bool InSlot(const CarController& car) { return car.currentSpotParking != nullptr; }

int Colour(VisitorType type) { return IsColour(type) ? static_cast<int>(type) : -1; }

}  // namespace

const std::vector<BotSkill>& BotSkills() {
  static const std::vector<BotSkill> skills = {
      {"casual", 2, 400, 25},
      {"regular", 3, 1500, 10},
      {"expert", 4, 3000, 5},
  };
  return skills;
}

std::optional<BotSkill> BotSkillNamed(std::string_view name) {
  for (const BotSkill& skill : BotSkills())
    if (name == skill.name) return skill;
  return std::nullopt;
}

BotSettings WithSkill(BotSettings settings, const BotSkill& skill, uint64_t seed) {
  settings.lookAheadTaps = skill.lookAheadTaps;
  settings.thinkingBudget = skill.thinkingBudget;
  settings.slipPercent = skill.slipPercent;
  settings.slipSeed = seed * 0x9E3779B97F4A7C15ull + 0x51495053ull;
  return settings;
}

Bot::Bot(World& world, BotSettings settings) : world_(world), settings_(settings), slips_(settings.slipSeed) {}

void Bot::BeginAttempt() {
  taps_ = 0;
  propsUsed_ = 0;
  revivesUsed_ = 0;
  lastTapTime_ = -1e9;
  queueSeen_ = 0;
  queueChanged_ = world_.time().time();
  lastTapped_.reset();
  vipTarget_ = nullptr;
  vipTargetObject_.reset();
  nextThought_ = -1e9;
}

std::optional<VisitorType> Bot::VisibleColour(const CarController& car) {
  if (car.isUnKnowCar || !IsColour(car.visitorType)) return std::nullopt;
  return car.visitorType;
}

bool Bot::WayToTheRoad(const CarController& car, std::vector<CarController*>& inTheWay) const {
  return car.WayToTheRoad(&inTheWay);
}

// ---------------------------------------------------------------- the picture

void Bot::LookAtTheStop(const GameManager& game, Picture& now) {
  now = Picture{};
  queue_.clear();
  for (const VisitorController* visitor : game.currentVisitors)
    queue_.push_back(visitor ? Colour(visitor->visitorType) : -1);
  suffix_.assign(kColourCount, std::vector<int>(queue_.size() + 1, 0));
  for (size_t i = queue_.size(); i-- > 0;)
    for (int c = 0; c < kColourCount; ++c) suffix_[c][i] = suffix_[c][i + 1] + (queue_[i] == c ? 1 : 0);

  const BusStopStotManager* slots = game.busStopStotManager;
  if (!slots) return;
  for (const SpotParking* slot : slots->spotParkings) {
    if (!slot) continue;
    if (slot->parkingAvailable()) ++now.freeSlots;
    const CarController* car = slot->currentCar;
    if (!car) continue;
    const bool vip = slot->spotParkingType == SpotParkingType::VIP;
    const int seats = static_cast<int>(car->seats.size());
    const int boarded = static_cast<int>(car->visitors.size());
    // A full vehicle is about to leave and give its slot back.
    if (boarded >= seats) {
      if (!vip && slot->isUnlocked) ++now.freeSlots;
      continue;
    }
    const std::optional<VisitorType> colour = VisibleColour(*car);
    now.parked.push_back({colour ? Colour(*colour) : -1, seats, boarded, static_cast<int>(car->carType),
                          vip || !slot->isUnlocked});
  }
  Board(now);
}

void Bot::LookAtTheLot() {
  lot_.clear();
  // Vehicles still inside a garage are out of sight; the one at the exit is not.
  std::vector<const CarController*> inside, atExit;
  const auto garages = world_.FindObjectsOfType<UndergroundParking>();
  for (const UndergroundParking* garage : garages) {
    inside.insert(inside.end(), garage->cars.begin(), garage->cars.end());
    if (garage->currentCar) atExit.push_back(garage->currentCar);
  }
  std::unordered_map<const CarController*, int> index;
  for (CarController* car : world_.FindObjectsOfType<CarController>()) {
    if (car->carState() != CarState::Idle || !car->carCanClick || InSlot(*car)) continue;
    if (std::find(inside.begin(), inside.end(), car) != inside.end()) continue;
    LotCar entry;
    entry.car = car;
    const std::optional<VisitorType> colour = VisibleColour(*car);
    entry.colour = colour ? Colour(*colour) : -1;
    entry.seats = static_cast<int>(car->seats.size());
    entry.kind = static_cast<int>(car->carType);
    entry.atGarageExit = std::find(atExit.begin(), atExit.end(), car) != atExit.end();
    index[car] = static_cast<int>(lot_.size());
    lot_.push_back(std::move(entry));
  }
  // Each garage's next vehicle, once the one at its exit has gone.
  for (const UndergroundParking* garage : garages) {
    const auto exit = garage->currentCar ? index.find(garage->currentCar) : index.end();
    if (garage->cars.empty() || exit == index.end()) continue;
    LotCar next;
    next.hidden = true;
    next.seats = 0;
    next.reachable = true;
    next.inTheWay.push_back(exit->second);
    lot_[exit->second].blocksSomeone = true;
    lot_.push_back(std::move(next));
  }
  std::vector<CarController*> way;
  for (LotCar& entry : lot_) {
    if (entry.hidden) continue;
    entry.reachable = WayToTheRoad(*entry.car, way);
    for (const CarController* other : way) {
      // One that has left the lot is on its way to the stop: it will not be in the way for long.
      if (!other->currentVehicleGroup && other->carState() == CarState::Moving) continue;
      const auto found = index.find(other);
      const int blocker = found == index.end() ? -1 : found->second;
      entry.inTheWay.push_back(blocker);
      if (blocker >= 0) lot_[blocker].blocksSomeone = true;
    }
  }
}

void Bot::Board(Picture& picture) const {
  while (picture.head < queue_.size()) {
    const int colour = queue_[picture.head];
    // As the stop does it: a partly loaded vehicle first, else the smallest kind.
    int best = -1;
    for (size_t i = 0; i < picture.parked.size(); ++i) {
      const Parked& car = picture.parked[i];
      if (colour < 0 || car.colour != colour || car.boarded >= car.seats) continue;
      if (best >= 0) {
        const Parked& chosen = picture.parked[best];
        const bool started = car.boarded > 0, chosenStarted = chosen.boarded > 0;
        if (started != chosenStarted ? !started : car.kind <= chosen.kind) continue;
      }
      best = static_cast<int>(i);
    }
    if (best < 0) return;
    Parked& car = picture.parked[best];
    ++car.boarded;
    ++picture.boarded;
    ++picture.head;
    if (car.boarded >= car.seats) {
      if (!car.keepsSlot) ++picture.freeSlots;
      picture.parked.erase(picture.parked.begin() + best);
    }
  }
}

// ---------------------------------------------------------------- planning

bool Bot::Clear(int car, const std::vector<char>& gone) const {
  const LotCar& entry = lot_[car];
  if (!entry.reachable) return false;
  return std::all_of(entry.inTheWay.begin(), entry.inTheWay.end(), [&](int other) { return other >= 0 && gone[other]; });
}

std::vector<int> Bot::Plan(int car, const std::vector<char>& gone) const {
  std::vector<int> plan;
  // Depth first: whatever stands in a vehicle's way goes before it.
  auto add = [&](auto& self, int next, int layers) -> bool {
    if (gone[next] || std::find(plan.begin(), plan.end(), next) != plan.end()) return true;
    const LotCar& entry = lot_[next];
    if (!entry.reachable) return false;
    for (int other : entry.inTheWay) {
      if (other >= 0 && gone[other]) continue;
      // A vehicle on the move or out of reach: no plan yet.
      if (other < 0 || layers == 0 || !self(self, other, layers - 1)) return false;
    }
    plan.push_back(next);
    return true;
  };
  if (!add(add, car, kPlanDepth)) plan.clear();
  return plan;
}

std::vector<std::pair<int, int>> Bot::Options(const Picture& picture, bool& gamble) const {
  gamble = false;
  std::vector<std::pair<int, int>> options;  // first tap, slots the line takes
  auto offer = [&](int tap, int slots) {
    for (auto& [known, cost] : options)
      if (known == tap) {
        cost = std::min(cost, slots);
        return;
      }
    // Two vehicles of a colour and kind that open nothing are one choice.
    const LotCar& entry = lot_[tap];
    if (!entry.blocksSomeone && !entry.atGarageExit)
      for (const auto& [known, cost] : options) {
        const LotCar& other = lot_[known];
        if (cost == slots && !other.blocksSomeone && !other.atGarageExit && other.colour == entry.colour &&
            other.kind == entry.kind)
          return;
      }
    options.emplace_back(tap, slots);
  };
  if (picture.head >= queue_.size()) return options;
  const int head = queue_[picture.head];
  for (size_t i = 0; i < lot_.size(); ++i) {
    if (picture.gone[i] || lot_[i].colour != head) continue;
    const std::vector<int> plan = Plan(static_cast<int>(i), picture.gone);
    if (plan.empty() || static_cast<int>(plan.size()) > picture.freeSlots) continue;
    offer(plan.front(), static_cast<int>(plan.size()));
  }
  // The head's colour may be disguised, or wait inside a garage behind the
  // vehicle at its exit.
  if (options.empty() && picture.freeSlots > 0) {
    gamble = true;
    for (size_t i = 0; i < lot_.size(); ++i)
      if (!picture.gone[i] && (lot_[i].colour < 0 || lot_[i].atGarageExit) && Clear(static_cast<int>(i), picture.gone))
        offer(static_cast<int>(i), 1);
  }
  std::stable_sort(options.begin(), options.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
  if (options.size() > kMostOptions) options.resize(kMostOptions);
  return options;
}

int Bot::SlotsToServeHead(const Picture& picture) const {
  if (picture.head >= queue_.size()) return 0;
  const int head = queue_[picture.head];
  int best = -1;
  for (size_t i = 0; i < lot_.size(); ++i) {
    if (picture.gone[i] || lot_[i].colour != head) continue;
    const std::vector<int> plan = Plan(static_cast<int>(i), picture.gone);
    if (!plan.empty() && (best < 0 || static_cast<int>(plan.size()) < best)) best = static_cast<int>(plan.size());
  }
  return best;
}

double Bot::Judge(const Picture& picture) const {
  // Parked seats against the passengers in sight behind the head.
  std::array<int, kColourCount> demand{};
  for (int c = 0; c < kColourCount; ++c) demand[c] = suffix_[c][std::min(picture.head, queue_.size())];
  double waste = 0;
  for (const Parked& car : picture.parked) {
    const int empty = car.seats - car.boarded;
    if (car.colour < 0) {
      waste += kWaitingSlot + empty * kUnseenSeat;
      continue;
    }
    const int covered = std::min(empty, demand[car.colour]);
    demand[car.colour] -= covered;
    // A vehicle some passengers in sight will board holds its slot less surely than one nobody will.
    if (covered < empty)
      waste += kWaitingSlot * (empty - covered) / empty + (empty - covered) * kUnseenSeat;
    if (covered > 0) {
      // How far back the passenger stands who fills the vehicle.
      int seen = 0;
      const int wanted = suffix_[car.colour][std::min(picture.head, queue_.size())] - demand[car.colour];
      for (size_t i = picture.head; i < queue_.size(); ++i)
        if (queue_[i] == car.colour && ++seen == wanted) {
          waste += static_cast<double>(i - picture.head) * kLateSeat;
          break;
        }
    }
  }
  // More vehicles free to go leave more ways to serve who comes next.
  int free = 0;
  for (size_t i = 0; i < lot_.size(); ++i)
    if (!picture.gone[i] && !lot_[i].hidden && Clear(static_cast<int>(i), picture.gone)) ++free;
  const double base = picture.boarded + picture.freeSlots * kSlotWorth - waste + free * kFreeToGo;
  if (picture.head >= queue_.size()) return base;
  if (picture.freeSlots == 0) return kDoomed + picture.boarded;
  const int need = SlotsToServeHead(picture);
  if (need < 0) return kHidden + base;
  if (need > picture.freeSlots) return kOutOfReach + picture.boarded;
  // The head's vehicle will take its slots.
  return base - need * kSlotWorth / 2;
}

void Bot::Take(Picture& picture, int tap) const {
  const LotCar& entry = lot_[tap];
  picture.gone[tap] = 1;
  picture.parked.push_back({entry.colour, entry.seats, 0, entry.kind, false});
  --picture.freeSlots;
  Board(picture);
}

double Bot::PlayOn(Picture picture, int& budget) const {
  for (int taps = 0; taps < kPlayOnTaps && budget > 0; ++taps) {
    if (picture.head >= queue_.size() || picture.freeSlots == 0) break;
    bool gamble = false;
    const std::vector<std::pair<int, int>> options = Options(picture, gamble);
    if (options.empty() || gamble) break;
    // The cheapest lines first; of those the one that leaves the least waiting.
    Picture best;
    double bestValue = -std::numeric_limits<double>::infinity();
    for (const auto& [tap, slots] : options) {
      if (slots > options.front().second) break;
      --budget;
      Picture next = picture;
      Take(next, tap);
      const double value = Judge(next);
      if (value > bestValue) {
        bestValue = value;
        best = std::move(next);
      }
    }
    picture = std::move(best);
  }
  return Judge(picture);
}

double Bot::Think(const Picture& picture, int depth, int& budget) const {
  --budget;
  if (picture.head >= queue_.size() || picture.freeSlots == 0) return Judge(picture);
  if (depth == 0 || budget <= 0) return PlayOn(picture, budget);
  bool gamble = false;
  const std::vector<std::pair<int, int>> options = Options(picture, gamble);
  if (options.empty()) return Judge(picture);
  // Betting on the unseen, a player may stop and see what comes out first.
  double best = gamble ? Judge(picture) : -std::numeric_limits<double>::infinity();
  for (const auto& [tap, slots] : options) {
    Picture next = picture;
    Take(next, tap);
    best = std::max(best, Think(next, depth - 1, budget));
  }
  return best;
}

int Bot::Choose(const Picture& now, bool somethingUnderWay) {
  bool gamble = false;
  std::vector<std::pair<int, int>> options = Options(now, gamble);
  // A garage letting a vehicle out or a disguised one on its way may show the head's colour.
  if (gamble && somethingUnderWay) return -1;
  if (options.empty()) {
    // Nothing in sight serves the head. Something on the move may change
    // that; otherwise a player makes the least harmful tap rather than wait
    // forever.
    if (somethingUnderWay) return -1;
    for (size_t i = 0; i < lot_.size(); ++i)
      if (!lot_[i].hidden && Clear(static_cast<int>(i), now.gone)) options.emplace_back(static_cast<int>(i), 1);
  }
  int budget = settings_.thinkingBudget;
  int best = -1;
  double bestValue = -std::numeric_limits<double>::infinity();
  std::vector<std::pair<int, double>> weighed;
  for (const auto& [tap, slots] : options) {
    Picture next = now;
    Take(next, tap);
    const double value = Think(next, settings_.lookAheadTaps - 1, budget);
    weighed.emplace_back(tap, value);
    if (value > bestValue + 1e-9) {
      best = tap;
      bestValue = value;
    }
  }
  // Every line loses as things stand: let what is on the move settle first.
  if (bestValue <= kOutOfReach / 2 && somethingUnderWay) return -1;
  if (settings_.slipPercent > 0 && weighed.size() > 1 && slips_.Range(0, 100) < settings_.slipPercent) {
    // A slip: another tap that does not lose at once, as a hurried player makes.
    std::vector<int> plausible;
    for (const auto& [tap, value] : weighed)
      if (tap != best && value > kOutOfReach / 2) plausible.push_back(tap);
    if (!plausible.empty()) return plausible[slips_.Range(0, static_cast<int>(plausible.size()))];
  }
  return best;
}

// ---------------------------------------------------------------- acting

// Boarding, a vehicle on its way to a slot or a full one about to leave: the
// picture will change without a tap.
bool Bot::SomethingUnderWay(const GameManager& game) const {
  if (game.canRiding()) return true;
  const BusStopStotManager* slots = game.busStopStotManager;
  if (!slots) return false;
  if (slots->HaveCarisMoving()) return true;
  if (slots->helicopterManager && slots->helicopterManager->isProcessing) return true;
  for (const SpotParking* slot : slots->spotParkings)
    if (slot && slot->currentCar && slot->currentCar->IsFull()) return true;
  for (const UndergroundParking* garage : world_.FindObjectsOfType<UndergroundParking>())
    if (garage->carOutTween && garage->carOutTween->IsActive()) return true;
  return false;
}

int Bot::FreeSlots(const GameManager& game) const {
  int free = 0;
  if (const BusStopStotManager* slots = game.busStopStotManager)
    for (const SpotParking* slot : slots->spotParkings)
      if (slot && slot->parkingAvailable()) ++free;
  return free;
}

bool Bot::TryVipProp(GameManager& game, const Picture& now) {
  BusStopStotManager* slots = game.busStopStotManager;
  if (!slots || slots->spotParkings.empty() || now.head >= queue_.size() || !PropsLeft()) return false;
  if (slots->VipSlotBusy() || SomethingUnderWay(game)) return false;
  // Worth a prop only when the head's colour can neither drive out nor be
  // let out by moving the vehicles in its way.
  bool gamble = false;
  if (FreeSlots(game) > 0 && !Options(now, gamble).empty() && !gamble) return false;
  const int head = queue_[now.head];
  for (const LotCar& entry : lot_) {
    if (entry.hidden || entry.colour != head || !entry.car->currentVehicleGroup) continue;
    // The prop button is a tap too: it keeps the tempo.
    lastTapTime_ = world_.time().time();
    if (!UseProp(game, PropKind::VipParcking)) return false;
    vipTarget_ = entry.car;
    vipTargetObject_ = entry.car->gameObject().weak();
    return true;
  }
  return false;
}

bool Bot::TryLastChanceProp(GameManager& game, const Picture& now) {
  if (TryVipProp(game, now)) return true;
  if (!PropsLeft()) return false;
  // Nothing of the head's colour can be lifted: a re-coloured queue may fit
  // the parked seats.
  lastTapTime_ = world_.time().time();
  if (!UseProp(game, PropKind::VisitorRefresh)) return false;
  nextThought_ = world_.time().time() + kPropTakesEffect;
  return true;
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
  if (recorder_) recorder_->Tap(car);
  if (pointAt) {
    pointAt(car);
    return;
  }
  car.OnPointerDown();
}

bool Bot::Step() {
  GameManager* game = GameManager::instance;
  if (!game || game->gameOver() || game->isPause()) return false;
  BusStopStotManager* slots = game->busStopStotManager;

  // The VIP choice is open: the next tap picks the vehicle to lift.
  if (slots && slots->isChoosingCar) {
    if (!Settled()) return false;
    auto target = vipTargetObject_.lock();
    CarController* pick = target && target->activeInHierarchy() ? vipTarget_ : nullptr;
    if (!pick || pick->carState() != CarState::Idle || !pick->currentVehicleGroup) {
      // The vehicle meant for the lift has gone: any vehicle still in the lot will do.
      pick = nullptr;
      LookAtTheLot();
      for (const LotCar& entry : lot_)
        if (!entry.hidden && entry.car->currentVehicleGroup) {
          pick = entry.car;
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
  Picture now;
  LookAtTheStop(*game, now);
  // Everybody in sight has a seat coming (or nobody has arrived yet): watch.
  // There is no clock to beat, so while the passengers at the front still
  // have seats coming, watching costs nothing and shows more of the queue.
  if (now.head >= queue_.size() || now.head > static_cast<size_t>(kPatience)) return false;
  if (world_.time().time() < nextThought_) return false;

  // With props, a locked slot is bought (a video) before the last free one goes.
  const int freeSlots = FreeSlots(*game);
  if (settings_.useProps && !lastChance && freeSlots <= 1 && slots && PropsLeft()) {
    if (SpotParking* locked = slots->FindCanUnlockParking()) {
      lastTapTime_ = world_.time().time();
      ++propsUsed_;
      if (recorder_) recorder_->Tap(*locked);
      locked->OnPointerDown();
      return false;
    }
  }
  // No slot to drive into and no prop to play: nothing the lot shows can be
  // tapped, so the look (a way to the road for every vehicle) would be thrown away.
  if (freeSlots == 0 && !lastChance && !PropsLeft()) return false;
  LookAtTheLot();
  now.gone.assign(lot_.size(), 0);
  if (lastChance) {
    TryLastChanceProp(*game, now);
    return false;
  }
  if (settings_.useProps && TryVipProp(*game, now)) return false;
  if (freeSlots == 0) return false;
  const int chosen = Choose(now, SomethingUnderWay(*game));
  if (chosen < 0) {
    nextThought_ = world_.time().time() + kThinkAgain;
    return false;
  }
  Tap(*lot_[chosen].car);
  return true;
}

}  // namespace curb
