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
#include "presentation/PopupTextManager.h"
#include "vehicles/CarController.h"
#include "presentation/Feedback.h"

namespace curb {

namespace {

constexpr std::string_view kNoVisitorRefreshProp = "Popup/NoVisitorRefreshProp";
constexpr std::string_view kNoVehicleRefreshProp = "Popup/NoVehicleRefreshProp";
constexpr std::string_view kNoVipParckingProp = "Popup/NoVipParckingProp";
constexpr std::string_view kNoMoneyForProp = "Popup/NoMoneyForProp";
constexpr std::string_view kPropUsed = "Popup/PropUsed";
constexpr std::string_view kVipSlotBusy = "Popup/VipSlotBusy";



// The held count of one prop in the profile.
struct HeldProp {
  int (PlayerPrefsManager::*count)() const;
  void (PlayerPrefsManager::*setCount)(int);
  std::string_view shortage;
};

constexpr HeldProp kVisitorRefresh{&PlayerPrefsManager::visitorRefreshNum, &PlayerPrefsManager::SetVisitorRefreshNum,
                                   kNoVisitorRefreshProp};
constexpr HeldProp kVehicleRefresh{&PlayerPrefsManager::vehicleRefreshNum, &PlayerPrefsManager::SetVehicleRefreshNum,
                                   kNoVehicleRefreshProp};
constexpr HeldProp kVipParcking{&PlayerPrefsManager::vipParckingNum, &PlayerPrefsManager::SetVipParckingNum,
                                kNoVipParckingProp};

// The reward cards raise it; without the reward manager no use is made free by them.
float ZeroConsumption(World& world) {
  PlayContext* play = PlayContext::Find(world);
  return play && play->rewardHooks ? play->rewardHooks->ZeroConsumption() : 0.0f;
}

// Spends one held prop unless the draw makes this use free; false, with the
// shortage popup, when none is held.
bool SpendHeldProp(World& world, const HeldProp& prop) {
  Random& random = world.random();
  PlayerPrefsManager* profile = PlayerPrefsManager::instance;
  if (!profile) {
    Log::Warning("没有玩家存档, 道具无法使用");
    return false;
  }
  const int held = (profile->*prop.count)();
  if (held <= 0) {
    Feedback(world).PopupKey(prop.shortage);
    return false;
  }
  const int draw = random.Range(0, PropManager::kFreeUseDrawMax + 1);
  if (PropManager::UseIsFree(ZeroConsumption(world), draw))
    Log::Info("本次道具免费使用");
  else
    (profile->*prop.setCount)(held - 1);
  return true;
}

// Takes the price; false, with the shortage popup, when the coins fall short.
bool Pay(World& world, int num) {
  if (num < 0) {
    Log::Error("道具价格无效: " + std::to_string(num));
    return false;
  }
  PlayerPrefsManager* profile = PlayerPrefsManager::instance;
  if (!profile) {
    Log::Warning("没有玩家存档, 道具无法购买");
    return false;
  }
  // A balance equal to the price is enough.
  if (profile->money() < num) {
    Feedback(world).PopupKey(kNoMoneyForProp);
    return false;
  }
  profile->SetMoney(profile->money() - num);
  return true;
}

}  // namespace

void PropManager::Awake() {
  World& scene = world();
  visitorSpawnManager = scene.FindObjectOfType<VisitorSpawnManager>();
  vehicleGroupManager = scene.FindObjectOfType<VehicleGroupManager>();
  busStopStotManager = scene.FindObjectOfType<BusStopStotManager>();
  tipsManager = scene.FindObjectOfType<Prompts>();
}

bool PropManager::UseIsFree(float zeroConsumption, int draw) { return !(zeroConsumption < static_cast<float>(draw)); }

// ---------------------------------------------------------------- ways to pay

void PropManager::AfterVideo(std::function<void()> effect) {
  if (!Constant::instance) {
    Log::Warning("没有广告服务, 道具未使用");
    return;
  }
  Constant::instance->openVideo([alive = gameObject().weak(), effect = std::move(effect), feedback = Feedback(world())] {
    if (!World::Alive(alive)) return;
    effect();
    feedback.PopupKey(kPropUsed);
  });
}

// A reward can come at any time: the prompts close a use panel only if it shows.
void PropManager::CloseUsePanel(PropPanel which) {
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
  CloseUsePanel(PropPanel::VisitorRefresh);
}

// The panel closes first: closing unpauses, which gives taps back, and the
// reshuffle must refuse taps until its last pass.
void PropManager::VehicleRefreshAndClose() {
  CloseUsePanel(PropPanel::VehicleRefresh);
  VehicleRefresh();
}

void PropManager::ChooseVipCar() {
  if (busStopStotManager) busStopStotManager->isChoosingCar = true;
  CloseUsePanel(PropPanel::VipParcking);
  if (tipsManager)
    tipsManager->OpenOrCloseVipSpotParkingTipsPanel(true);
  else
    Log::Warning("没有提示管理器, VIP选车面板无法打开");
}

bool PropManager::VipParckingBusy() const { return busStopStotManager && busStopStotManager->VipSlotBusy(); }

bool PropManager::RefuseVipWhileBusy() const {
  if (!VipParckingBusy()) return false;
  Feedback(world()).PopupKey(kVipSlotBusy);
  return true;
}

// ---------------------------------------------------------------- passenger refresh

void PropManager::VisitorSpawnByUse() {
  if (SpendHeldProp(world(), kVisitorRefresh)) VisitorRefreshAndClose();
}

void PropManager::VisitorSpawnByMoney(int num) {
  if (Pay(world(), num)) VisitorRefreshAndClose();
}

void PropManager::VisitorSpawnByVideo() {
  AfterVideo([this] { VisitorRefreshAndClose(); });
}

void PropManager::VisitorSpawnByReward() { VisitorRefresh(); }

// ---------------------------------------------------------------- vehicle refresh

void PropManager::VehicleRefreshByUse() {
  if (SpendHeldProp(world(), kVehicleRefresh)) VehicleRefreshAndClose();
}

void PropManager::VehicleRefreshByMoney(int num) {
  if (Pay(world(), num)) VehicleRefreshAndClose();
}

void PropManager::VehicleRefreshByVideo() {
  AfterVideo([this] { VehicleRefreshAndClose(); });
}

void PropManager::VehicleRefreshByReward() { VehicleRefresh(); }

// ---------------------------------------------------------------- VIP slot

void PropManager::VipParckingByUse() {
  if (RefuseVipWhileBusy()) return;
  if (SpendHeldProp(world(), kVipParcking)) ChooseVipCar();
}

void PropManager::VipParckingByMoney(int num) {
  if (RefuseVipWhileBusy()) return;
  if (Pay(world(), num)) ChooseVipCar();
}

void PropManager::VipParckingByVideo() {
  // Before the video: nobody watches one for a prop that cannot be used.
  if (RefuseVipWhileBusy()) return;
  AfterVideo([this] { ChooseVipCar(); });
}

void PropManager::VipParckingByReward() {
  if (RefuseVipWhileBusy()) return;
  ChooseVipCar();
}

// ---------------------------------------------------------------- queue cutting

void PropManager::QueueCuttingMoment(CarController* car) {
  if (!car) return;
  GameManager* game = GameManager::instance;
  if (!game) {
    Log::Error("没有游戏控制器, 无法插队上车");
    return;
  }
  // Free seats, not all seats: a vehicle may already carry someone when a reward reaches it.
  const int freeSeats = static_cast<int>(car->seats.size()) - static_cast<int>(car->visitors.size());
  std::vector<VisitorController*> collected;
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
    auto* fresh = dynamic_cast<VisitorController*>(
        visitorSpawnManager ? visitorSpawnManager->SpawnVisitor(car->visitorType) : nullptr);
    if (!fresh) {
      Log::Error("无法生成插队的游客, 车辆未坐满");
      return;
    }
    game->SetTotalSpawnVisitor(game->totalSpawnVisitor() + 1);
    game->Board(*fresh, *car);
  }
}

}  // namespace curb
