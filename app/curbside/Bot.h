#pragma once
// The built-in player of headless runs. It sees what a player sees: the lot's
// vehicles in their visible colour (a disguised one shows none), the queue's
// colours head first, the slots and what stands in them; it judges by eye
// whether a vehicle has a clear straight way to the road and taps at a human
// tempo, one vehicle at most every 0.5 s of game time, once the previous one
// has settled.
//
// Boarding is strictly head first, so the bot plays for the first passenger
// without a seat coming: a vehicle of that colour with a clear way, else the
// vehicles in the way of one if the free slots hold out for all of them,
// else a disguised vehicle; the last free slot goes to nothing else unless
// nothing would change without a tap. With props it buys a locked slot (a
// video) before the last free one goes, and lifts a vehicle of the head's
// colour to the VIP slot when none can drive out.

#include <array>
#include <memory>
#include <optional>
#include <vector>

#include "core/Types.h"

namespace curb {

class CarController;
class GameManager;
class GameObject;
class World;

struct BotSettings {
  // Unlock slots by video and use the VIP prop to lift out a blocked vehicle
  // the head of the queue needs.
  bool useProps = false;
};

class Bot {
 public:
  static constexpr float kTapInterval = 0.5f;  // game time
  static constexpr float kSettleLimit = 3.0f;  // game time a straight drive may take at most
  static constexpr int kLookAhead = 12;        // unserved passengers the bot weighs
  static constexpr float kRayLength = 100.0f;
  // Layers of vehicles the bot looks through to open a way.
  static constexpr int kPlanDepth = 3;
  // A disguised vehicle is a gamble worth a slot only with this many free.
  static constexpr int kGambleSlots = 2;
  // The bot waits while the first passenger without a seat coming stands
  // further back in the queue than this.
  static constexpr int kPatience = 2;
  // A queue shorter than this that is still filling up is waited for.
  static constexpr int kQueueToSee = 12;
  static constexpr float kQueueSettle = 0.5f;  // game time without a newcomer

  explicit Bot(World& world, BotSettings settings = {});

  // Looks at the level and taps at most one vehicle; true when it tapped.
  bool Step();
  // A new level attempt: the count of taps starts over.
  void BeginAttempt();
  int taps() const { return taps_; }
  int propsUsed() const { return propsUsed_; }

  // The colour a player sees on a vehicle; none for a disguised one.
  static std::optional<VisitorType> VisibleColour(const CarController& car);
  // The vehicles standing between `car` and the road along its straight
  // drive, nearest first, in `inTheWay`. False when something else stands
  // in the way or no road lies ahead.
  bool WayToTheRoad(const CarController& car, std::vector<CarController*>& inTheWay) const;

 private:
  struct Candidate {
    CarController* car = nullptr;
    std::optional<VisitorType> colour;
    // Only vehicles stand between it and the road...
    bool reachable = false;
    // ...these ones, nearest first.
    std::vector<CarController*> inTheWay;
    bool clear = false;
  };

  // The queue's colours that no parked or arriving vehicle has a seat for
  // yet, head first; `headPosition` is where the first of them stands.
  std::vector<VisitorType> UnservedColours(const GameManager& game, size_t& headPosition) const;
  bool SomethingUnderWay(const GameManager& game) const;
  int FreeSlots(const GameManager& game) const;
  std::vector<Candidate> Candidates() const;
  CarController* Choose(const GameManager& game, const std::vector<Candidate>& candidates,
                        const std::vector<VisitorType>& unserved, int freeSlots) const;
  // The vehicles that must leave, in an order that works, for `car` to
  // drive out (`car` last); empty when that takes more than `depth` layers.
  std::vector<const Candidate*> Plan(const Candidate& car, const std::vector<Candidate>& candidates, int depth) const;
  // The first vehicle to tap so that a vehicle of `colour` can drive out
  // within `freeSlots` slots; null when there is none.
  const Candidate* OpenTheWayFor(VisitorType colour, const std::vector<Candidate>& candidates, int freeSlots,
                                 const std::array<float, kColourCount>& want) const;
  bool TryVipProp(GameManager& game, const std::vector<Candidate>& candidates, const std::vector<VisitorType>& unserved,
                  int freeSlots);
  bool Settled() const;
  // Notes newcomers; true while the queue is still filling up and short.
  bool QueueFilling(const GameManager& game);
  void Tap(CarController& car);

  World& world_;
  BotSettings settings_;
  int taps_ = 0;
  int propsUsed_ = 0;
  double lastTapTime_ = -1e9;
  size_t queueSeen_ = 0;
  double queueChanged_ = 0;
  std::weak_ptr<GameObject> lastTapped_;
  CarController* vipTarget_ = nullptr;
  std::weak_ptr<GameObject> vipTargetObject_;
};

}  // namespace curb
