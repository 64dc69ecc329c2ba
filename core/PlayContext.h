#pragma once
// The play context: the one place a manager finds another. The session makes
// one per world; every manager takes it at Awake (`PlayContext::Of(world())`)
// and keeps it. Single managers claim their slot when they wake and release
// it when they go (the first live one wins; a later copy removes its own
// object), so a slot always names the live one, across scene loads too.
//
// The names the game gives its single instances (`GameManager::instance` ...)
// are accessors onto the current context's slots, for code with no world at
// hand (the programs, tests). Game code reads its own world's context: with
// two worlds alive the current one is the later.
//
// What has to travel up the folder order travels through the signals here,
// raised by the value's one owner.

#include <cstdint>
#include <memory>
#include <utility>

#include "core/PoolMgr.h"
#include "core/Props.h"
#include "core/RunPhase.h"
#include "core/Signal.h"
#include "platform/scene/Component.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace curb {

class AudioManager;
class CarController;
class ChannelService;
class ChooseRewardManager;
class Constant;
class GameManager;
class GameOverManager;
class GameUIManager;
class GuideManager;
class GuideState;
class LevelRun;
class LoadingManager;
class MaterialManager;
class PlayerPrefsManager;
class PlayerProfile;
class PopupTextManager;
class RewardHooks;
class RewardNode;
class SceneLoader;
class VehicleGroupManager;
class World;

// One manager slot: the live holder or null.
template <class T>
class Slot {
 public:
  T* get() const { return held_; }
  T* operator->() const { return held_; }
  explicit operator bool() const { return held_ != nullptr; }
  // False when another live one already holds it.
  bool Claim(T* candidate) {
    if (held_ && held_ != candidate) return false;
    held_ = candidate;
    return true;
  }
  void Release(const T* holder) {
    if (held_ == holder) held_ = nullptr;
  }

 private:
  T* held_ = nullptr;
};

// Profile values the display and the shop show (a prop's count: propCountChanged).
// PropsUnlocked: 1 once the props are shown unlocked, 0 when both looks are hidden.
// BestRun: the furthest stop any play has reached. NewBest: this play has just
// passed the best it started with (once a play), with the stop reached.
enum class ProfileValue { Money, ReviveNum, PropsUnlocked, BestRun, NewBest };
// Values of the level run the display shows.
enum class RunValue { Level, PassengersLeft };

class PlayContext {
 public:
  // The world's context, made on first use.
  static PlayContext& Of(World& world);
  // The world's context if it has one (a component's teardown uses this).
  static PlayContext* Find(World& world);
  // The context of the world made most recently and still alive.
  static PlayContext* Current();
  // The world's level run, if it has a context and a run.
  static LevelRun* RunOf(World& world);

  explicit PlayContext(World& world);
  ~PlayContext();
  PlayContext(const PlayContext&) = delete;
  PlayContext& operator=(const PlayContext&) = delete;

  World& world() const { return world_; }

  // --- single managers
  Slot<GameManager> gameManager;
  Slot<GuideManager> guideManager;
  Slot<PlayerPrefsManager> playerPrefsManager;
  Slot<GameOverManager> gameOverManager;
  Slot<Constant> constant;
  Slot<RewardNode> rewardNode;
  Slot<ChooseRewardManager> chooseRewardManager;
  Slot<AudioManager> audioManager;
  Slot<PopupTextManager> popupTextManager;
  Slot<MaterialManager> materialManager;
  Slot<GameUIManager> gameUIManager;
  Slot<LoadingManager> loadingManager;
  // The run and the channel as the folders below them see them (the same
  // objects as gameManager and constant).
  Slot<LevelRun> levelRun;
  Slot<ChannelService> channel;
  Slot<PlayerProfile> profile;
  // The tutorial as the folders below it see it (the same object as guideManager).
  Slot<GuideState> guideState;
  // The reward cards as the level end and the props see them (chooseRewardManager).
  Slot<RewardHooks> rewardHooks;
  // The loading screen as the run and the settings see it (loadingManager).
  Slot<SceneLoader> sceneLoader;

  // --- services owned by the context
  PoolMgr pool;
  // Moves on whenever the run's queue gains or loses a passenger, and when a
  // run comes or goes: a look that asks who is queued asks again only then.
  uint64_t queueChanges = 0;

  // --- signals
  // A profile value changed (raised by the profile after it stored it).
  Signal<ProfileValue, int> profileChanged;
  // A prop's held count changed (raised by the profile after it stored it).
  Signal<PropKind, int> propCountChanged;
  // `n` of a prop were handed over where the player sees them arrive (a
  // reward card, a super start), after the count changed. Raised by the profile.
  Signal<PropKind, int> propGained;
  // A value of the level run changed (raised by the run).
  Signal<RunValue, int> runChanged;
  // A level layout was built: true for a normal one, false for a hard one
  // (raised by the level setup; the level-start banner follows it).
  Signal<bool> layoutBuilt;
  // The fleet setup reached the pending vehicle-removing reward: true on a
  // new level (the rewards cut the fleet now), false on a restart (they drop
  // it). Raised by the fleet setup; the rewards answer.
  Signal<VehicleGroupManager&, bool> rewardCutDue;
  // A vehicle has parked at its slot (raised by the vehicle as it arrives; a
  // reward that waits for a new vehicle follows it).
  Signal<CarController*> vehicleParked;
  // A level ended: true for a win, false for a loss (raised by the run when
  // the end is due; the level end opens its panel).
  Signal<bool> levelEnded;
  // The run's phase moved (raised by the run; the display's prop buttons follow it).
  Signal<const RunPhase&> runPhaseChanged;
  // A level has started: true when its level-start banner is due (the next
  // level, a restart), false for the first level of a play. Raised by the run
  // at the end of the start; the display shows the banner, the emoji restart.
  Signal<bool> levelStarted;

 private:
  World& world_;
};

// `GameManager::instance` and its kind: reads the current context's slot
// (the latest world's), never a given world's.
template <auto Member>
struct InstanceOf {
  auto get() const -> decltype((std::declval<PlayContext&>().*Member).get()) {
    PlayContext* context = PlayContext::Current();
    return context ? (context->*Member).get() : nullptr;
  }
  auto operator->() const { return get(); }
  operator decltype((std::declval<PlayContext&>().*Member).get())() const { return get(); }
};

// A single manager's Awake: claims its slot, or removes the copy's own
// object and returns false when another live one holds it.
template <class T>
bool TakeSlot(Slot<T> PlayContext::*slot, T& self) {
  if ((PlayContext::Of(self.world()).*slot).Claim(&self)) return true;
  self.world().Destroy(&self.gameObject());
  return false;
}

// Its OnDestroy and destructor: frees the slot if it holds it.
template <class T>
void LeaveSlot(Slot<T> PlayContext::*slot, const T& self) {
  if (PlayContext* context = PlayContext::Find(self.world())) (context->*slot).Release(&self);
}

}  // namespace curb
