/*
 * Tweens the carrying object to a point over a fixed time, with an optional turn; for a null point
 * it logs a warning and never calls back.
 */
#include "core/PointManager.h"

#include "platform/log/Log.h"
#include "platform/scene/World.h"
#include "platform/tween/TweenManager.h"

namespace curb {

static constexpr float kMoveSeconds = 1.0f;

void PointManager::MoveToPoint(Transform* point, std::function<void()> callBack) {
  if (!point) {
    Log::Warning("MoveToPoint: 目标点为空");
    return;
  }
  auto tween = world().tweens().Move(transform(), point->position(), kMoveSeconds);
  if (callBack) tween->OnComplete(std::move(callBack));
}

void PointManager::MoveToPoint(Transform* point, const Vector3& playerRotation, std::function<void()> callBack) {
  if (!point) {
    Log::Warning("MoveToPoint: 目标点为空");
    return;
  }
  world().tweens().Move(transform(), point->position(), kMoveSeconds);
  // Runs alongside the move with the same duration; different lengths would part the callback from
  // the arrival.
  auto turn = world().tweens().Rotate(transform(), playerRotation, kMoveSeconds);
  if (callBack) turn->OnComplete(std::move(callBack));
}

}  // namespace curb
