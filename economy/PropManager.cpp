/*
 * Carries out the three props, whichever way they are paid for. Each named method passes its kind
 * to one of four general ones, which first ask Refused, then take the payment and hand over to
 * Carry for the effect. Payment goes through the player's profile, or through the channel's video,
 * whose callback runs the effect later. The effects themselves belong to the spawn, vehicle group
 * and bus stop managers found in Awake. QueueCuttingMoment stands apart from this path and seats
 * passengers directly through the GameManager.
 */
#include "economy/PropManager.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/RewardHooks.h"
#include "run/BusStopStotManager.h"
#include "run/GameManager.h"
#include "run/SpotParking.h"
#include "run/VisitorController.h"
#include "economy/Constant.h"
#include "economy/PlayerPrefsManager.h"
#include "core/Prompts.h"
#include "level/VehicleGroupManager.h"
#include "level/VisitorSpawnManager.h"
#include "platform/log/Log.h"
#include "platform/random/Random.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "presentation/LocalizationManager.h"
#include "vehicles/CarController.h"
#include "presentation/Feedback.h"

namespace curb {

namespace {

constexpr std::string_view kNoMoneyForProp = "Popup/NoMoneyForProp";
constexpr std::string_view kPropUsed = "Popup/PropUsed";
constexpr std::string_view kVipSlotBusy = "Popup/VipSlotBusy";

}  // namespace

// Looked up once per scene object; a lookup may find nothing, so each use checks its pointer.
void PropManager::Awake() {
  World& scene = world();
  play_ = &PlayContext::Of(scene);
  visitorSpawnManager = scene.FindObjectOfType<VisitorSpawnManager>();
  vehicleGroupManager = scene.FindObjectOfType<VehicleGroupManager>();
  busStopStotManager = scene.FindObjectOfType<BusStopStotManager>();
  tipsManager = scene.FindObjectOfType<Prompts>();
}

// The chance itself counts as free: at 30, draws 0 to 30 are free and 31 is not, which is 31 of
// the 101 possible draws. At 0 a draw of 0 is still free.
bool PropManager::UseIsFree(float zeroConsumption, int draw) { return !(zeroConsumption < static_cast<float>(draw)); }

// ---------------------------------------------------------------- ways to pay

bool PropManager::SpendHeldProp(PropKind kind) {
  Random& random = world().random();
  PlayerPrefsManager* profile = play_ ? play_->playerPrefsManager.get() : nullptr;
  if (!profile) {
    Log::Warning("没有玩家存档, 道具无法使用");
    return false;
  }
  const int held = profile->propNum(kind);
  if (held <= 0) {
    Feedback(play_).PopupKey(PropOf(kind).shortageKey);
    return false;
  }
  // The upper bound is passed as 101 so that 100 can be drawn too. Nothing is drawn when no prop
  // is held.
  const int draw = random.Range(0, kFreeUseDrawMax + 1);
  // The reward cards raise the chance; without them no use is made free by it.
  const float zeroConsumption = play_->rewardHooks ? play_->rewardHooks->ZeroConsumption() : 0.0f;
  if (UseIsFree(zeroConsumption, draw))
    Log::Info("本次道具免费使用");
  else
    profile->SetPropNum(kind, held - 1);
  return true;
}

bool PropManager::Pay(int num) {
  // A negative price would add coins when subtracted below; a price of 0 passes and costs nothing.
  if (num < 0) {
    Log::Error("道具价格无效: " + std::to_string(num));
    return false;
  }
  PlayerPrefsManager* profile = play_ ? play_->playerPrefsManager.get() : nullptr;
  if (!profile) {
    Log::Warning("没有玩家存档, 道具无法购买");
    return false;
  }
  // A balance equal to the price is enough.
  if (profile->money() < num) {
    Feedback(play_).PopupKey(kNoMoneyForProp);
    return false;
  }
  profile->SetMoney(profile->money() - num);
  return true;
}

// Returns before the effect has run; without a channel service the effect is dropped and nothing
// is spent.
void PropManager::AfterVideo(std::function<void()> effect) {
  Constant* channel = play_ ? play_->constant.get() : nullptr;
  if (!channel) {
    Log::Warning("没有广告服务, 道具未使用");
    return;
  }
  // The video can outlast this object, and the effect handed in by UseByVideo holds a bare `this`.
  // The weak handle is therefore tested before the effect runs. The callback owns its copies of
  // the effect and the feedback, since this call has long returned by then.
  channel->openVideo([alive = gameObject().weak(), effect = std::move(effect), feedback = Feedback(play_)] {
    if (!World::Alive(alive)) return;
    effect();
    feedback.PopupKey(kPropUsed);
  });
}

// A reward can come at any time: the prompts close a use panel only if it shows.
void PropManager::CloseUsePanel(PropKind which) {
  if (tipsManager) tipsManager->CloseUsePanel(which);
}

// ---------------------------------------------------------------- effects

void PropManager::VisitorRefresh() {
  if (visitorSpawnManager)
    visitorSpawnManager->VisitorRefresh();
  else
    Log::Error("没有游客生成管理器, 无法刷新游客");
}

void PropManager::VehicleRefresh() {
  if (vehicleGroupManager)
    vehicleGroupManager->VehicleRefresh();
  else
    Log::Error("没有车辆组管理器, 无法刷新车辆");
}

void PropManager::VisitorRefreshAndClose() {
  VisitorRefresh();
  CloseUsePanel(PropKind::VisitorRefresh);
}

// The panel closes first: closing unpauses, which gives taps back, and the
// reshuffle must refuse taps until its last pass.
void PropManager::VehicleRefreshAndClose() {
  CloseUsePanel(PropKind::VehicleRefresh);
  VehicleRefresh();
}

// This only opens the choice; the vehicle comes from a later tap. The choosing flag is raised
// before the panels change.
void PropManager::ChooseVipCar() {
  if (busStopStotManager) busStopStotManager->isChoosingCar = true;
  CloseUsePanel(PropKind::VipParcking);
  if (tipsManager)
    tipsManager->OpenOrCloseVipSpotParkingTipsPanel(true);
  else
    Log::Warning("没有提示管理器, VIP选车面板无法打开");
}

bool PropManager::VipParckingBusy() const { return busStopStotManager && busStopStotManager->VipSlotBusy(); }

// Only the VIP prop can be refused; the other two pass without a check of the slot.
bool PropManager::Refused(PropKind kind) const {
  if (kind != PropKind::VipParcking || !VipParckingBusy()) return false;
  Feedback(play_).PopupKey(kVipSlotBusy);
  return true;
}

// A reward leaves the use panel alone for the two refreshes, while the VIP choice takes the same
// steps however it was obtained. The switch has no default, so a value outside the list falls
// through to the error.
void PropManager::Carry(PropKind kind, bool byReward) {
  switch (kind) {
    case PropKind::VisitorRefresh:
      if (byReward)
        VisitorRefresh();
      else
        VisitorRefreshAndClose();
      return;
    case PropKind::VehicleRefresh:
      if (byReward)
        VehicleRefresh();
      else
        VehicleRefreshAndClose();
      return;
    case PropKind::VipParcking:
      ChooseVipCar();
      return;
  }
  Log::Error("没有这种道具: " + std::to_string(static_cast<int>(kind)));
}

// ---------------------------------------------------------------- any prop

void PropManager::UseByUse(PropKind kind) {
  // Refusal is tested before spending; the other way round, a busy VIP slot would cost the player
  // a prop for nothing.
  if (Refused(kind)) return;
  if (SpendHeldProp(kind)) Carry(kind, false);
}

void PropManager::UseByMoney(PropKind kind, int num) {
  if (Refused(kind)) return;
  if (Pay(num)) Carry(kind, false);
}

void PropManager::UseByVideo(PropKind kind) {
  // Before the video: nobody watches one for a prop that cannot be used.
  if (Refused(kind)) return;
  AfterVideo([this, kind] { Carry(kind, false); });
}

void PropManager::UseByReward(PropKind kind) {
  if (Refused(kind)) return;
  Carry(kind, true);
}

// ---------------------------------------------------------------- the named ways

void PropManager::VisitorSpawnByUse() { UseByUse(PropKind::VisitorRefresh); }
void PropManager::VisitorSpawnByMoney(int num) { UseByMoney(PropKind::VisitorRefresh, num); }
void PropManager::VisitorSpawnByVideo() { UseByVideo(PropKind::VisitorRefresh); }
void PropManager::VisitorSpawnByReward() { UseByReward(PropKind::VisitorRefresh); }

void PropManager::VehicleRefreshByUse() { UseByUse(PropKind::VehicleRefresh); }
void PropManager::VehicleRefreshByMoney(int num) { UseByMoney(PropKind::VehicleRefresh, num); }
void PropManager::VehicleRefreshByVideo() { UseByVideo(PropKind::VehicleRefresh); }
void PropManager::VehicleRefreshByReward() { UseByReward(PropKind::VehicleRefresh); }

void PropManager::VipParckingByUse() { UseByUse(PropKind::VipParcking); }
void PropManager::VipParckingByMoney(int num) { UseByMoney(PropKind::VipParcking, num); }
void PropManager::VipParckingByVideo() { UseByVideo(PropKind::VipParcking); }
void PropManager::VipParckingByReward() { UseByReward(PropKind::VipParcking); }

// ---------------------------------------------------------------- queue cutting

void PropManager::QueueCuttingMoment(CarController* car) {
  // With 6 seats and 2 passengers aboard, 4 seats are free. If 3 queued passengers match, those 3
  // board and the second loop makes 1 more.
  if (!car) return;
  GameManager* game = play_ ? play_->gameManager.get() : nullptr;
  if (!game) {
    Log::Error("没有游戏控制器, 无法插队上车");
    return;
  }
  // Free seats, not all seats: a vehicle may already carry someone when a reward reaches it.
  const int freeSeats = static_cast<int>(car->seats.size()) - static_cast<int>(car->visitors.size());
  std::vector<VisitorController*> collected;
  // Matches are gathered first and boarded afterwards, because boarding takes passengers out of
  // the queue, which must not change under this loop. A full vehicle collects nobody and skips the
  // second loop as well.
  for (VisitorController* visitor : game->currentVisitors) {
    if (static_cast<int>(collected.size()) >= freeSeats) break;
    if (visitor && visitor->visitorType == car->visitorType) collected.push_back(visitor);
  }
  // Once the level has ended nobody boards, out of turn or not.
  if (game->gameOver()) return;
  for (VisitorController* visitor : collected) game->Board(*visitor, *car);

  for (int seat = static_cast<int>(collected.size()); seat < freeSeats; ++seat) {
    // The fill may have emptied the queue and won: make nobody who cannot board.
    if (game->gameOver()) return;
    // The cast of a null pointer is null, so the one check below covers a missing spawn manager, a
    // failed spawn and an object of another type. Passengers already boarded stay aboard.
    auto* fresh = dynamic_cast<VisitorController*>(
        visitorSpawnManager ? visitorSpawnManager->SpawnVisitor(car->visitorType) : nullptr);
    if (!fresh) {
      Log::Error("无法生成插队的游客, 车辆未坐满");
      return;
    }
    // Counted before boarding, so the game's tally already includes this passenger when Board
    // runs.
    game->CountSpawnedVisitor();
    game->Board(*fresh, *car);
  }
}

}  // namespace curb
