/*
 * Answers questions about the parking slots and the vehicles on them, opens the VIP choice, and
 * watches for a level that can no longer move on. Init resets the slots and starts the first
 * monitor, which tells GameManager when play is stuck and ends. The revive monitor does the
 * reverse, reporting when play can continue. Each reports once per start, so it has to be started
 * again to keep watching.
 */
#include "run/BusStopStotManager.h"

#include <algorithm>

#include "core/ChannelService.h"
#include "core/PlayerProfile.h"
#include "core/PlayContext.h"
#include "core/Prompts.h"
#include "run/GameManager.h"
#include "run/SpotParking.h"
#include "run/VisitorController.h"
#include "platform/log/Log.h"
#include "presentation/LocalizationManager.h"
#include "presentation/PopupTextManager.h"
#include "presentation/Feedback.h"
#include "platform/routines/RoutineScheduler.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "vehicles/CarController.h"
#include "vehicles/HelicopterManager.h"

namespace curb {

void BusStopStotManager::Awake() {
  play_ = &PlayContext::Of(world());
  tipsManager = world().FindObjectOfType<Prompts>();
  helicopterManager = world().FindObjectOfType<HelicopterManager>();
}

void BusStopStotManager::Init() {
  // StartMonitoring leaves a running coroutine alone, so without this stop the old one would carry
  // on with part of its wait already spent. A revive monitor left over from the previous level
  // could likewise report into the new one.
  StopMonitoring();
  StopReviveMonitoring();
  for (SpotParking* slot : spotParkings)
    if (slot) slot->Init();
  if (tipsManager && tipsManager->DropVipChoice()) isChoosingCar = false;
  GroyOutParkingSprite(false);
  StartMonitoring();
}

std::vector<CarController*> BusStopStotManager::CarsAtRegularSlots() const {
  std::vector<CarController*> cars;
  for (const SpotParking* slot : spotParkings)
    if (slot && slot->currentCar && slot->spotParkingType != SpotParkingType::VIP) cars.push_back(slot->currentCar);
  return cars;
}

SpotParking* BusStopStotManager::FindAvailableParking() const {
  for (SpotParking* slot : spotParkings)
    if (slot && slot->parkingAvailable()) return slot;
  return nullptr;
}

// A matching vehicle that is already part full wins at once, in slot order; empty ones are held
// back until the whole row has been searched. With an empty Bus in front of an empty Car the
// visitor gets the Car, but if the Bus already holds someone it gets the Bus. The stable sort
// keeps slot order among vehicles of the same kind.
CarController* BusStopStotManager::FindAvailableCar(const VisitorController& visitor) const {
  std::vector<CarController*> empty;
  for (SpotParking* slot : spotParkings) {
    CarController* car = slot ? slot->currentCar : nullptr;
    if (!car || car->visitorType != visitor.visitorType || car->carState() != CarState::PickVisitor) continue;
    if (!car->visitors.empty() && car->IsNotFull()) return car;
    if (car->visitors.empty() && car->IsNotFull()) empty.push_back(car);
  }
  if (empty.empty()) return nullptr;
  // Car (2) before Van (1) before Bus (0): the smallest kind fills first.
  std::stable_sort(empty.begin(), empty.end(), [](const CarController* a, const CarController* b) {
    return static_cast<int>(a->carType) > static_cast<int>(b->carType);
  });
  return empty.front();
}

// Unlike FindAvailableCar, this ignores the vehicle's state and kind, so one still driving to its
// slot can be returned. The first match in slot order wins.
CarController* BusStopStotManager::FindAvailableCarBefore(const VisitorController& visitor) const {
  for (SpotParking* slot : spotParkings) {
    CarController* car = slot ? slot->currentCar : nullptr;
    if (car && car->visitorType == visitor.visitorType && car->IsNotFull()) return car;
  }
  return nullptr;
}

bool BusStopStotManager::HaveCarisMoving() const {
  return std::any_of(spotParkings.begin(), spotParkings.end(), [](const SpotParking* slot) {
    return slot && slot->currentCar && slot->currentCar->carState() == CarState::Moving;
  });
}

bool BusStopStotManager::IsHaveCarInspotParking() const {
  return std::any_of(spotParkings.begin(), spotParkings.end(),
                     [](const SpotParking* slot) { return slot && slot->currentCar; });
}

// Also true when no slot holds a vehicle; IsHaveCarInspotParking tells the two cases apart.
bool BusStopStotManager::AllCarisFull() const {
  return std::none_of(spotParkings.begin(), spotParkings.end(), [](const SpotParking* slot) {
    return slot && slot->currentCar && slot->currentCar->IsNotFull();
  });
}

SpotParking* BusStopStotManager::FindCanUnlockParking() const {
  for (SpotParking* slot : spotParkings)
    if (slot && slot->spotParkingType == SpotParkingType::Video && !slot->isUnlocked) return slot;
  return nullptr;
}

// The slot can be spoken for while it still looks empty: during the player's choice, and while
// vehicles wait in the helicopter's queue.
bool BusStopStotManager::VipSlotBusy() const {
  if (isChoosingCar) return true;
  if (const SpotParking* vip = VipSlot(); vip && vip->currentCar) return true;
  return helicopterManager && !helicopterManager->carQueue.empty();
}

// A held prop is spent as soon as the choice opens, so a count of 3 becomes 2 before any vehicle
// is picked. With none held, the choice opens from the video callback instead and the count is
// untouched.
void BusStopStotManager::VIPParcking() {
  if (VipSlotBusy()) {
    Feedback(world()).PopupKey("Popup/VipSlotBusy");
    return;
  }
  auto choose = [this] {
    isChoosingCar = true;
    if (tipsManager) tipsManager->OpenOrCloseVipSpotParkingTipsPanel(true);
  };
  PlayerProfile* profile = play_ ? play_->profile.get() : nullptr;
  if (profile && profile->vipParckingNum() > 0) {
    profile->SetVipParckingNum(profile->vipParckingNum() - 1);
    choose();
    return;
  }
  ChannelService* channel = play_ ? play_->channel.get() : nullptr;
  if (!channel) {
    Log::Warning("渠道服务不存在, 无法播放视频");
    return;
  }
  // The callback may run after this object is gone, and choose captures `this`, so the weak handle
  // is checked first.
  auto alive = gameObject().weak();
  channel->openVideo([alive, choose] {
    if (World::Alive(alive)) choose();
  });
}

void BusStopStotManager::GroyOutParkingSprite(bool showOrRestore) {
  for (SpotParking* slot : spotParkings)
    if (slot) slot->IconGreyOut(showOrRestore);
}

void BusStopStotManager::StartMonitoring() {
  // A monitor that has ended leaves its handle set, so the handle alone would block a restart;
  // IsRunning tells the difference.
  if (monitorCoroutine && world().routines().IsRunning(monitorCoroutine)) return;
  monitorCoroutine = StartCoroutine(MonitorGameStatus());
}

void BusStopStotManager::StopMonitoring() {
  if (monitorCoroutine) StopCoroutine(monitorCoroutine);
  monitorCoroutine = {};
}

void BusStopStotManager::StartReviveMonitoring() {
  if (reviveMonitorCoroutine && world().routines().IsRunning(reviveMonitorCoroutine)) return;
  reviveMonitorCoroutine = StartCoroutine(MonitorGameStatusInWaittingRevive());
}

void BusStopStotManager::StopReviveMonitoring() {
  if (reviveMonitorCoroutine) StopCoroutine(reviveMonitorCoroutine);
  reviveMonitorCoroutine = {};
}

// The VIP slot is found by position, so it has to stay first in spotParkings, whereas
// CarsAtRegularSlots excludes it by type.
SpotParking* BusStopStotManager::VipSlot() const { return spotParkings.empty() ? nullptr : spotParkings.front(); }

bool BusStopStotManager::HelicopterBusy() const { return helicopterManager && helicopterManager->isProcessing; }

// Stuck: the VIP slot is empty, no helicopter is on its way, no slot is free,
// nothing drives to a slot and no boarding is imminent.
Routine BusStopStotManager::MonitorGameStatus() {
  Log::Info("开始更新游戏状态");
  while (true) {
    // Waiting at the top of the loop gives a new level one full interval before it is judged, and
    // means the `continue` below still yields rather than spinning.
    co_await WaitForSeconds(kMonitorSeconds);
    GameManager* game = play_->gameManager.get();
    if (!game) continue;
    SpotParking* vip = VipSlot();
    const bool stuck = !(vip && vip->currentCar) && !HelicopterBusy() && !FindAvailableParking() &&
                       !HaveCarisMoving() && !game->canRiding() && !game->gameOver();
    if (stuck) {
      game->SetIsWaittingUsePropRevive(true);
      co_return;
    }
  }
}

// Checks every frame, paused or not, so a revive bought on a pausing panel counts at once.
Routine BusStopStotManager::MonitorGameStatusInWaittingRevive() {
  Log::Info("游戏状态恢复判定开始");
  while (true) {
    co_await WaitForFrame();
    GameManager* game = play_->gameManager.get();
    // A finished game is skipped rather than ending the watch, so the monitor goes on if gameOver
    // turns false again.
    if (!game || game->gameOver()) continue;
    SpotParking* vip = VipSlot();
    // The exact opposite of the conditions in MonitorGameStatus, apart from gameOver. A change to
    // one list needs the same change in the other, or a state could count as stuck and free at
    // once.
    const bool free = (vip && vip->currentCar) || HelicopterBusy() || FindAvailableParking() ||
                      HaveCarisMoving() || game->canRiding();
    if (free) {
      game->SetIsWaittingUsePropRevive(false);
      co_return;
    }
  }
}

}  // namespace curb
