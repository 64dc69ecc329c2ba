/*
 * Brings the game to a named screen so that it can be looked at in a known state. A table gives
 * each name a level, a wait, an action that opens the screen and a second wait for it to settle.
 * ScreenStager takes one entry and is stepped once a frame: it waits for the game, moves to the
 * level, acts once and returns true when the second wait is over. An unknown name or a failed
 * action makes every later step return false, so the caller has to tell failure from waiting by
 * other means than that result.
 */
#include "app/curbside/Screens.h"

#include <functional>
#include <vector>

#include "core/LevelName.h"
#include "run/BusStopStotManager.h"
#include "run/GameManager.h"
#include "run/GuideManager.h"
#include "screens/GameOverManager.h"
#include "economy/PropManager.h"
#include "level/VehicleGroupManager.h"
#include "presentation/Feedback.h"
#include "vehicles/CarController.h"
#include "screens/StoreManager.h"
#include "screens/TipsManager.h"
#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "presentation/LocalizationManager.h"
#include "screens/SettingManager.h"

namespace curb {

namespace {

// Frames at 60 a second.
constexpr int kLevelSettles = 330;  // the level-start banner has gone, the queue has filled
// Half a second is 30 frames at this rate, which leaves 20 to spare.
constexpr int kPanelSettles = 50;   // a panel's 0.5 s opening, and a little

// The level a screen is played on (0: none, the title) and what is done there.
struct Plan {
  ScreenInfo info;
  int level;
  int actAfter;     // frames after the level scene started
  int readyAfter;   // frames after the action
  // May be null when the screen needs nothing done. Returning false means an object it needs is
  // not in the scene, and the staging then fails for good.
  std::function<bool(World&, GameManager&)> act;
};

// Null when the game has no tips manager or holds one of another type, so the actions below test
// it before use.
TipsManager* Tips(GameManager& game) { return dynamic_cast<TipsManager*>(game.tipsManager); }

// Taps the vehicle whose way out is blocked farthest from it (within a
// short drive): it bounces back and the vehicle that stopped it lights up.
bool TapBlocked(World&, GameManager& game) {
  if (!game.vehicleGroupManager) return false;
  CarController* chosen = nullptr;
  // Below any real distance, so the first vehicle that qualifies is always taken, even at distance
  // 0.
  float farthest = -1;
  std::vector<CarController*> inTheWay;
  for (CarController* car : game.vehicleGroupManager->totalVehicles) {
    // Only idle vehicles count, and an empty list means nothing stands in the way, so a tap would
    // not give a bounce.
    if (!car || car->carState() != CarState::Idle || !car->WayToTheRoad(&inTheWay) || inTheWay.empty()) continue;
    const Vector3 apart = inTheWay.front()->transform().position() - car->transform().position();
    const float distance = glm::length(apart);
    // Of blockers at distances 2, 4 and 7 the one at 4 wins: 7 is over the limit. On a tie the
    // earlier vehicle in the list stays chosen.
    if (distance > farthest && distance < 5) {
      farthest = distance;
      chosen = car;
    }
  }
  if (!chosen) return false;
  chosen->OnPointerDown();
  return true;
}

// A prop paid for by video: the window build shows the simulated video.
bool PlayVideo(World& world, GameManager&) {
  PropManager* props = world.FindObjectOfType<PropManager>();
  if (!props) return false;
  props->VisitorSpawnByVideo();
  return true;
}

// Built on first use and kept until the program ends, which lets Find hand out pointers into it.
// Each row gives name and description, level, frames before the action, frames after it, and the
// action.
const std::vector<Plan>& Plans() {
  static const std::vector<Plan> plans = {
      {{"title", "the title scene with the loading bar"}, 0, 0, 40, nullptr},
      {{"guide", "level 1 of a new player: the hand points at the first vehicle"}, 1, kLevelSettles, 0, nullptr},
      {{"garages", "a level with underground garages"}, 6, 10, kLevelSettles,
       [](World&, GameManager& game) {
         // Level 6 is only a stepping stone here and is replaced after 10 frames, so the long
         // settling time comes after the action instead of before it.
         game.TestLoadTargetLevel(LevelName(LevelName::kHardSpecial, 1).ToString());
         return true;
       }},
      {{"banner", "the level-start banner over the prop bar"}, 6, kLevelSettles, 40,
       [](World&, GameManager& game) {
         // By now the first banner has gone; restarting brings it up again, and 40 frames later it
         // is still showing.
         game.RestartCurrentGame();
         return true;
       }},
      {{"toast", "a toast in the top bar"}, 6, kLevelSettles, 32,
       [](World& world, GameManager&) {
         Feedback(world).Popup(Localize("Popup/NoFreeSlot"));
         return true;
       }},
      {{"bounce", "a bounce: the vehicle that blocked it lights up"}, 6, kLevelSettles, 22, TapBlocked},
      {{"vip", "the VIP choice: pick the vehicle the helicopter lifts"}, 6, kLevelSettles, kPanelSettles,
       [](World&, GameManager& game) {
         // Both managers are checked before anything is changed, so a failure does not leave the
         // choosing mode on without its panel.
         if (!Tips(game) || !game.busStopStotManager) return false;
         game.busStopStotManager->isChoosingCar = true;
         Tips(game)->OpenOrCloseVipSpotParkingTipsPanel(true);
         return true;
       }},
      {{"reward-chip", "a reward in effect, noted in the HUD"}, 6, kLevelSettles, kPanelSettles,
       [](World&, GameManager& game) {
         if (!Tips(game)) return false;
         Tips(game)->ShowCurrentReward(Localize("RewardType/2"), true);
         return true;
       }},
      {{"celebration", "a won level, before the win panel"}, 6, kLevelSettles, 42,
       [](World&, GameManager& game) {
         game.GameOver(true);
         return true;
       }},
      {{"win", "the win panel with its reward cards"}, 6, kLevelSettles, 120 + kPanelSettles + 20,
       [](World&, GameManager& game) {
         // The same action as for the celebration, only seen later: 120 + 50 + 20 = 190 frames
         // after the win instead of 42.
         game.GameOver(true);
         return true;
       }},
      {{"lose", "the lose panel with the ranking list"}, 6, kLevelSettles, 260,
       [](World&, GameManager& game) {
         game.GameOver(false);
         return true;
       }},
      {{"lastchance", "the last-chance countdown of a stuck level"}, 6, kLevelSettles, kPanelSettles,
       [](World&, GameManager& game) {
         if (!Tips(game)) return false;
         // The countdown is a coroutine and has to be started on a component. The empty callback
         // is there because staging wants nothing to follow it.
         Tips(game)->StartCoroutine(Tips(game)->OpenOrCloseWaittingUsePropRevive(true, [] {}));
         return true;
       }},
      {{"revive-slot", "the revive offer that unlocks a slot"}, 6, kLevelSettles, kPanelSettles,
       [](World&, GameManager& game) {
         if (!Tips(game)) return false;
         Tips(game)->OpenOrCloseSpotParkingRevive(true);
         return true;
       }},
      {{"revive-queue", "the revive offer that refreshes the queue"}, 6, kLevelSettles, kPanelSettles,
       [](World&, GameManager& game) {
         if (!Tips(game)) return false;
         Tips(game)->OpenOrCloseVisitorRevive(true);
         return true;
       }},
      {{"prop-use", "a prop-use panel with none of the prop held"}, 6, kLevelSettles, kPanelSettles,
       [](World&, GameManager& game) {
         if (!Tips(game)) return false;
         Tips(game)->OpenOrCloseUseVisitorRefreshProp(true);
         return true;
       }},
      // The window build shows the simulated video; a headless run completes it at once.
      {{"video", "a rewarded video playing"}, 6, kLevelSettles, 90,
       PlayVideo},
      {{"video-done", "a rewarded video watched to its end"}, 6, kLevelSettles, 60 * 6,
       PlayVideo},
      {{"shop", "the coin shop"}, 6, kLevelSettles, kPanelSettles,
       [](World& world, GameManager&) {
         StoreManager* store = world.FindObjectOfType<StoreManager>();
         if (!store) return false;
         store->OpenOrClosePanel(true);
         return true;
       }},
      {{"settings", "the settings panel"}, 6, kLevelSettles, kPanelSettles,
       [](World& world, GameManager&) {
         SettingManager* settings = world.FindObjectOfType<SettingManager>();
         if (!settings) return false;
         settings->OpenOrCloseSettingPanel(true);
         return true;
       }},
  };
  return plans;
}

// Null for an unknown name; the match is exact, including case.
const Plan* Find(std::string_view name) {
  for (const Plan& plan : Plans())
    if (name == plan.info.name) return &plan;
  return nullptr;
}

}  // namespace

// Copies just the name and description of each plan, in table order, so callers never see the
// waits or actions.
const std::vector<ScreenInfo>& Screens() {
  static const std::vector<ScreenInfo> screens = [] {
    std::vector<ScreenInfo> list;
    for (const Plan& plan : Plans()) list.push_back(plan.info);
    return list;
  }();
  return screens;
}

bool IsScreen(std::string_view name) { return Find(name) != nullptr; }

ScreenStager::ScreenStager(World& world, std::string name) : world_(world), name_(std::move(name)) {
  if (!Find(name_)) {
    Log::Error("unknown screen: " + name_);
    failed_ = true;
  }
}

// Call it once a frame, because the waits are counted in calls. True means the screen is ready
// now; false means still waiting or failed.
bool ScreenStager::Step() {
  if (failed_) return false;
  // Find cannot give null here, since the constructor set failed_ for any name it does not know.
  const Plan& plan = *Find(name_);
  // The title has no level and no action, so this is its only wait: with 40 frames the 41st call
  // is the first to return true.
  if (plan.level == 0) return ++frame_ > plan.readyAfter;
  GameManager* game = GameManager::instance;
  if (!game) return false;  // still loading
  // Done a single time, on the first call that finds a game; the frames spent loading before it
  // are not counted.
  if (!levelSet_) {
    levelSet_ = true;
    if (plan.level != game->currentLevel()) {
      // The first level's hand guide would go on pointing on the later level.
      if (GuideManager* guide = GuideManager::instance; guide && guide->isGuideing) {
        // The coroutines stop first so that they cannot go on moving the hand, and the hand is
        // removed while currentCar still says which vehicle has it.
        guide->StopAllCoroutines();
        if (guide->currentCar) guide->RemoveHand(guide->currentCar);
        guide->isGuideing = false;
        guide->currentCar = nullptr;
      }
      game->StartAtLevel(plan.level);
    }
  }
  ++frame_;
  // The toast acts on counted frame 330 and is ready on frame 362, 32 later. Setting actedAt_
  // keeps the action from running twice. The guide has no action and a second wait of 0, so it is
  // ready on frame 330 itself.
  if (actedAt_ < 0 && frame_ >= plan.actAfter) {
    if (plan.act && !plan.act(world_, *game)) {
      Log::Error("screen " + name_ + ": what it opens is missing from the scene");
      failed_ = true;
      return false;
    }
    actedAt_ = frame_;
  }
  return actedAt_ >= 0 && frame_ - actedAt_ >= plan.readyAfter;
}

}  // namespace curb
