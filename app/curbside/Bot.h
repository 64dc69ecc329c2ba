#pragma once
// The built-in player of headless runs. It sees what a player sees: the lot's
// vehicles in their visible colour (a disguised one shows none, one still
// inside a garage is out of sight), the queue's colours head first, the slots
// and what stands in them; it judges by eye whether a vehicle has a clear
// straight way to the road and taps at a human tempo, one vehicle at most
// every 0.5 s of game time, once the previous one has settled.
//
// Boarding is strictly head first and nothing runs against the clock, so the
// bot acts only when the passengers at the front have no seat coming, and
// then plans a few taps ahead in its head: it plays the queue it sees against
// the slots, trying the vehicles of the first unserved passenger's colour and
// the vehicles in their way, and picks the first tap of the line of play that
// boards the most without running out of slots, keeps slots free and leaves
// no parked seat waiting for passengers it cannot see coming. Only when no
// known vehicle can serve that passenger does it gamble on a disguised
// vehicle or on what a garage lets out next.
//
// With props it plays the prop buttons as a player does (a held prop first,
// then coins, then a video): it buys a locked slot before the last free one
// goes, lifts a vehicle of the head's colour to the VIP slot when none can
// drive out, re-colours the queue when the last chance comes, takes a revive
// offer, and after a win doubles its coins and picks the strongest card.
// A player's patience is limited: so many props and revives per attempt.

#include <cstddef>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/Props.h"
#include "core/Types.h"
#include "platform/random/Random.h"

namespace curb {

class CarController;
class GameManager;
class GameObject;
class GameOverManager;
class PlayRecorder;
class TipsManager;
class World;
struct PropButton;

struct BotSettings {
  // Use props, revives, the double coins and the reward cards.
  bool useProps = false;
  int propsPerAttempt = 4;
  int revivesPerAttempt = 1;
  // How well it plays: the taps it weighs every way of, the moments of play
  // it pictures per choice, and how often (percent of choices) it takes a
  // plausible but worse tap, drawn from its own stream so the game's random
  // source is untouched. The defaults are the full-strength player.
  int lookAheadTaps = 5;
  int thinkingBudget = 4000;
  int slipPercent = 0;
  uint64_t slipSeed = 0;
};

// A named player: how far it looks ahead and how often it slips.
struct BotSkill {
  const char* name;
  int lookAheadTaps;
  int thinkingBudget;
  int slipPercent;
};
// casual, regular, expert, weakest first.
const std::vector<BotSkill>& BotSkills();
std::optional<BotSkill> BotSkillNamed(std::string_view name);
// The settings of `skill` for a play of `seed`: each seed slips differently.
BotSettings WithSkill(BotSettings settings, const BotSkill& skill, uint64_t seed);

class Bot {
 public:
  static constexpr float kTapInterval = 0.5f;  // game time
  static constexpr float kSettleLimit = 3.0f;  // game time a straight drive may take at most
  // Layers of vehicles the bot looks through to open a way.
  static constexpr int kPlanDepth = 3;
  // Taps the bot plays on the cheapest way beyond those it weighs every way of
  // (BotSettings).
  static constexpr int kPlayOnTaps = 8;
  // The bot waits while the first passenger without a seat coming stands
  // further back in the queue than this.
  static constexpr int kPatience = 2;
  // A queue shorter than this that is still filling up is waited for.
  static constexpr int kQueueToSee = 12;
  static constexpr float kQueueSettle = 0.5f;  // game time without a newcomer

  explicit Bot(World& world, BotSettings settings = {});

  // Looks at the level and taps at most one vehicle; true when it tapped.
  bool Step();
  // A new level attempt: the counts start over.
  void BeginAttempt();
  int taps() const { return taps_; }
  int propsUsed() const { return propsUsed_; }
  int revivesUsed() const { return revivesUsed_; }

  // A revive offer is open. With props and revives left it takes the offer
  // (a free revive, else coins when they suffice, else the video) and
  // returns true; otherwise it closes the offer, which loses the level.
  bool AnswerRevive(GameManager& game, TipsManager& tips);
  // The win panel is open. With props: the double coins (a video) and the
  // strongest card are taken before the next level.
  void CollectWin(GameOverManager& end);

  // Presses the button at `path` under `root` (the root itself when empty)
  // as a player would: only if it is shown, interactable and wired. A click
  // is written to `recorder` when one is given.
  static bool Press(GameObject* root, const char* path = "", PlayRecorder* recorder = nullptr);

  // Every tap and click the bot makes from now on is written there (null: none).
  void SetRecorder(PlayRecorder* recorder) { recorder_ = recorder; }
  // When set, the bot shows the vehicle it means instead of tapping it, and
  // waits for someone else to tap it (the browser test taps the screen).
  std::function<void(CarController&)> pointAt;

  // The colour a player sees on a vehicle; none for a disguised one.
  static std::optional<VisitorType> VisibleColour(const CarController& car);
  // The vehicles standing between `car` and the road along its straight
  // drive, nearest first, in `inTheWay`. False when something else stands
  // in the way or no road lies ahead.
  bool WayToTheRoad(const CarController& car, std::vector<CarController*>& inTheWay) const;

 private:
  // A vehicle standing in the lot that a tap can send off.
  struct LotCar {
    CarController* car = nullptr;
    int colour = -1;  // -1: disguised
    int seats = 0;
    int kind = 0;
    bool reachable = false;
    // Lot cars in the way, nearest first; -1 for something that is no lot car (yet).
    std::vector<int> inTheWay;
    // Stands at a garage's exit: the garage lets its next vehicle out once it has gone.
    bool atGarageExit = false;
    // Stands in the way of another lot car.
    bool blocksSomeone = false;
    // What a garage lets out next, unseen: it comes once the vehicle at the
    // exit (its only one in the way) has gone. No car to tap yet.
    bool hidden = false;
  };
  // A vehicle holding a slot, as the bot pictures it.
  struct Parked {
    int colour = -1;
    int seats = 0;
    int boarded = 0;
    int kind = 0;
    // Its slot stays closed to the lot once it leaves (the VIP slot).
    bool keepsSlot = false;
  };
  // One moment of a line of play.
  struct Picture {
    std::vector<Parked> parked;
    std::vector<char> gone;  // lot cars tapped along the line
    int freeSlots = 0;
    size_t head = 0;  // first passenger of the queue still waiting
    int boarded = 0;
  };

  // The queue and the slots as the player sees them now, boarded as far as they go.
  void LookAtTheStop(const GameManager& game, Picture& now);
  // The lot cars and what stands in each one's way.
  void LookAtTheLot();
  // Boards what the parked vehicles can take, head first; full ones leave.
  void Board(Picture& picture) const;
  bool Clear(int car, const std::vector<char>& gone) const;
  // The lot cars that must go, in an order that works, for `car` to drive
  // out (`car` last); empty when that takes more than kPlanDepth layers.
  std::vector<int> Plan(int car, const std::vector<char>& gone) const;
  // Taps worth weighing for the first waiting passenger, with the slots each
  // line needs. When no vehicle in sight can take that passenger they are
  // gambles on what a disguised vehicle or a garage hides, and `gamble` says so.
  std::vector<std::pair<int, int>> Options(const Picture& picture, bool& gamble) const;
  // Slots the cheapest way to a vehicle of the head's colour takes; -1 when none is known.
  int SlotsToServeHead(const Picture& picture) const;
  // Worth of where a line of play ends, in passengers boarded: free slots
  // count, parked seats nobody in sight will take count against, and a head
  // no slot is left for loses the level.
  double Judge(const Picture& picture) const;
  // Sends lot car `tap` to a slot and boards what follows.
  void Take(Picture& picture, int tap) const;
  double Think(const Picture& picture, int depth, int& budget) const;
  // Beyond the taps thought through: plays on the cheapest way for each next
  // passenger, as far as the queue in sight goes, and judges where that ends.
  double PlayOn(Picture picture, int& budget) const;
  // The tap that starts the best line of play; -1 when none is worth it.
  int Choose(const Picture& now, bool somethingUnderWay);

  bool SomethingUnderWay(const GameManager& game) const;
  int FreeSlots(const GameManager& game) const;
  bool TryVipProp(GameManager& game, const Picture& now);
  // The last chance: the VIP lift if it serves the head, else a queue re-colour.
  bool TryLastChanceProp(GameManager& game, const Picture& now);
  // Presses the prop's button and pays on its panel; false when nothing was spent.
  bool UseProp(GameManager& game, PropKind prop);
  bool PropsLeft() const;
  bool Settled() const;
  // Notes newcomers; true while the queue is still filling up and short.
  bool QueueFilling(const GameManager& game);
  void Tap(CarController& car);

  World& world_;
  BotSettings settings_;
  Random slips_;
  PlayRecorder* recorder_ = nullptr;
  int taps_ = 0;
  int propsUsed_ = 0;
  int revivesUsed_ = 0;
  double lastTapTime_ = -1e9;
  size_t queueSeen_ = 0;
  double queueChanged_ = 0;
  std::weak_ptr<GameObject> lastTapped_;
  CarController* vipTarget_ = nullptr;
  std::weak_ptr<GameObject> vipTargetObject_;
  double nextThought_ = -1e9;

  // The latest look: the lot, and the queue's colours head first.
  std::vector<LotCar> lot_;
  std::vector<int> queue_;
  // suffix_[c][i]: passengers of colour c from queue position i on.
  std::vector<std::vector<int>> suffix_;
};

}  // namespace curb
