/*
 * Keeps one parking slot's reservation, its lock and the effects of unlocking it. Slot and vehicle
 * point at each other: Take sets both sides and GiveUp clears them, and parking, holding, leaving
 * and releasing all go through that pair. On a locked video slot a press opens a video, and its
 * callback unlocks the slot. isUnlocked turns true at once, so the slot can be taken while the
 * lock is still shaking.
 */
#include "run/SpotParking.h"

#include <utility>

#include "core/ChannelService.h"
#include "core/PlayContext.h"
#include "core/PoolMgr.h"
#include "run/GameManager.h"
#include "platform/log/Log.h"
#include "platform/render/Renderers.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/tween/TweenManager.h"
#include "presentation/LocalizationManager.h"
#include "presentation/PopupTextManager.h"
#include "presentation/Feedback.h"
#include "vehicles/CarController.h"

namespace curb {

void SpotParking::Awake() { play_ = &PlayContext::Of(world()); }

bool SpotParking::parkingAvailable() const {
  // A VIP slot is refused here even when unlocked; a Free one ignores isUnlocked below.
  if (car_ || spotParkingType == SpotParkingType::VIP) return false;
  return spotParkingType == SpotParkingType::Free || isUnlocked;
}

void SpotParking::Init() {
  // The car's reset clears its own reservation; take it off the slot first
  // so nothing can reach it through here while it returns to the pool.
  if (CarController* car = std::exchange(car_, nullptr)) car->Init();
  // Unlocking lasts for one run: all but Free slots lock again, and a Video slot also gets its
  // lock sprite back.
  if (spotParkingType != SpotParkingType::Free) {
    isUnlocked = false;
    if (spotParkingType == SpotParkingType::Video) {
      if (spotLockSprite) spotLockSprite->SetActive(true);
      if (spotSprite) spotSprite->SetActive(false);
    }
  }
}

// Unlike Init, this forgets the vehicle without resetting it and leaves the lock as it is.
void SpotParking::Initialize() { car_ = nullptr; }

// Taking the slot again with the same vehicle changes nothing, so a held slot can be parked in
// directly.
void SpotParking::Take(CarController& car) {
  car_ = &car;
  car.currentSpotParking = this;
}

void SpotParking::GiveUp(CarController& car) {
  // Each side is cleared only if it still names the other. A late call from a vehicle that has
  // lost the slot leaves the new holder's reservation alone.
  if (car_ == &car) car_ = nullptr;
  if (car.currentSpotParking == this) car.currentSpotParking = nullptr;
}

Vector3 SpotParking::Park(CarController& car) {
  Take(car);
  return transform().position();
}

void SpotParking::ExitVehicle(CarController& car) { GiveUp(car); }

Vector3 SpotParking::LanePoint() const { return transform().position() + transform().forward() * kLaneDistance; }

void SpotParking::Hold(CarController& car) { Take(car); }

void SpotParking::Release(CarController& car) { GiveUp(car); }

void SpotParking::UnLockSpotParking() {
  isUnlocked = true;
  // Without both sprites the slot is unlocked all the same, but with no shake and no effect.
  if (!spotLockSprite || !spotSprite) return;

  // The callbacks run after this method has returned, so they capture these copies instead of
  // reading the slot's fields later.
  GameObject* lock = spotLockSprite;
  GameObject* marking = spotSprite;
  const Template* fx = unlockFx;
  const Vector3 fxPosition = transform().position() + Vector3(0, kUnlockFxHeight, 0);
  World& scene = world();
  scene.tweens()
      .ShakePosition(lock->transform(), 0.3f, Vector3(0.2f), 10, 90, true)
      ->SetUpdate(true)
      ->OnComplete([lock, marking, fx, fxPosition, &scene] {
        lock->SetActive(false);
        marking->SetActive(true);
        if (!fx) return;
        GameObject* effect = PoolMgr::Of(scene).Get(*fx, fxPosition);
        scene.tweens()
            .DelayedCall(kUnlockFxSeconds, [effect, &scene] { PoolMgr::Of(scene).Push(effect); }, effect)
            ->SetUpdate(true);
      });
}

void SpotParking::ShakeAndScaleEffect() {
  if (isUnlocked || !spotLockSprite) return;
  GameObject* lock = spotLockSprite;
  const Vector3 scale = lock->transform().localScale();
  TweenManager& tweens = world().tweens();
  // Ends tweens bound to the lock first, so repeated calls do not pile up shakes. The new one runs
  // five times 0.3 seconds, 1.5 in all.
  tweens.Kill(lock);
  tweens.Sequence()
      ->Append(tweens.ShakeRotation(lock->transform(), 0.3f, Vector3(0, 10, 0), 20, 0, false))
      ->SetLoops(5, LoopType::Restart)
      ->OnKill([lock, scale] {
        // A shake cut off midway would otherwise leave the lock tilted.
        lock->transform().SetLocalScale(scale);
        lock->transform().SetLocalRotation(Identity());
      });
}

void SpotParking::IconGreyOut(bool showOrRestore) {
  if (!spotVideoSprite) return;
  spotVideoSprite->color.a = showOrRestore ? kGreyAlpha : 1.0f;
}

void SpotParking::OnPointerDown() {
  if (spotParkingType != SpotParkingType::Video || isUnlocked) return;
  GameManager* game = play_->gameManager.get();
  if (!game || !game->canClick() || game->isWaittingUsePropRevive()) return;
  ChannelService* channel = play_->channel.get();
  if (!channel) {
    Log::Warning("渠道服务不存在, 无法播放解锁视频");
    return;
  }
  // The video may finish after the slot's object is gone, so the callback tests this weak
  // reference before it touches the slot.
  auto alive = gameObject().weak();
  channel->openVideo([this, alive, feedback = Feedback(world())] {
    if (!World::Alive(alive)) return;
    UnLockSpotParking();
    feedback.PopupKey("Popup/UnlockSuccess");
  });
}

}  // namespace curb
