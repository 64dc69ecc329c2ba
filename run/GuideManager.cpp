/*
 * Runs the tutorial as one coroutine that walks a list of vehicles and waits, frame by frame,
 * until the current one is tapped or destroyed. StartGuide fills the vehicle list and a parallel
 * list of weak references, so one index serves both and a destroyed vehicle is noticed before its
 * pointer is used. Reaching the end of the list goes through Finish, which records the tutorial;
 * StopGuide and a restart drop the coroutine without it.
 */
#include "run/GuideManager.h"

#include <utility>

#include "core/PlayerProfile.h"
#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "run/BusStopStotManager.h"
#include "vehicles/CarController.h"

namespace curb {


GuideManager::~GuideManager() {
  LeaveSlot(&PlayContext::guideManager, *this);
  if (PlayContext* context = PlayContext::Find(world())) context->guideState.Release(this);
}

void GuideManager::Awake() {
  // A copy that does not get the slot stops here, before it can claim the guide state.
  if (!TakeSlot(&PlayContext::guideManager, *this)) return;
  PlayContext::Of(world()).guideState.Claim(this);
  busStopStotManager_ = world().FindObjectOfType<BusStopStotManager>();
}

void GuideManager::OnDestroy() {
  LeaveSlot(&PlayContext::guideManager, *this);
  if (PlayContext* context = PlayContext::Find(world())) context->guideState.Release(this);
}

void GuideManager::AddHand(CarController* car) {
  if (car && car->hand) car->hand->SetActive(true);
}

void GuideManager::RemoveHand(CarController* car) {
  if (car && car->hand) car->hand->SetActive(false);
}

void GuideManager::StartGuide(std::vector<CarController*> vehicles) {
  // Must come before the lists are cleared: hiding the old hand looks up the current vehicle in
  // alive_, and with that list empty the hand would stay on.
  DropRunningGuide();
  cars.clear();
  alive_.clear();
  for (CarController* car : vehicles) {
    if (!car) {
      Log::Error("引导车辆列表中有空项, 已跳过");
      continue;
    }
    // A restarted tutorial level gets its vehicles back from the pool with the old tap.
    car->isClicked = false;
    cars.push_back(car);
    alive_.push_back(car->gameObject().weak());
  }
  currentCarIndex = 0;
  guide_ = StartCoroutine(Guide());
}

void GuideManager::StopGuide() {
  if (!isGuideing) return;
  Log::Info("引导已结束: 关卡已越过新手引导");
  DropRunningGuide();
}

bool GuideManager::SlotFree() const {
  // Without a stop to ask, nothing can refuse the tap.
  return !busStopStotManager_ || busStopStotManager_->FindAvailableParking();
}

const CarController* GuideManager::GuideCar() const { return SlotFree() ? currentCar : nullptr; }

void GuideManager::DropRunningGuide() {
  if (guide_) StopCoroutine(guide_);
  if (isGuideing && CurrentAlive()) RemoveHand(currentCar);
  isGuideing = false;
  currentCar = nullptr;
}

bool GuideManager::CurrentAlive() const {
  const auto index = static_cast<size_t>(currentCarIndex);
  return index < alive_.size() && World::Alive(alive_[index]);
}

// Null entries were left out by StartGuide, so a list with no usable vehicle skips the loop and
// goes straight to Finish.
Routine GuideManager::Guide() {
  isGuideing = true;
  while (static_cast<size_t>(currentCarIndex) < cars.size()) {
    currentCar = cars[currentCarIndex];
    if (!CurrentAlive()) {
      Log::Warning("引导车辆已不存在, 跳过");
      ++currentCarIndex;
      continue;
    }
    // The hand shows only while the stop can take the vehicle.
    while (CurrentAlive() && !currentCar->isClicked) {
      if (SlotFree())
        AddHand(currentCar);
      else
        RemoveHand(currentCar);
      co_await WaitForFrame();
    }
    // The wait also ends when the vehicle is destroyed, and then there is no hand left to hide.
    if (CurrentAlive()) RemoveHand(currentCar);
    ++currentCarIndex;
  }
  Finish();
}

void GuideManager::Finish() {
  Log::Info("引导完成！");
  // Cleared before the profile is looked up, so the guide ends even when there is no profile to
  // record it.
  isGuideing = false;
  currentCar = nullptr;
  PlayContext* play = PlayContext::Find(world());
  if (PlayerProfile* profile = play ? play->profile.get() : nullptr)
    profile->SetGuideLevel1(true);
  else
    Log::Warning("没有玩家存档管理器, 引导完成未记录");
}

}  // namespace curb
