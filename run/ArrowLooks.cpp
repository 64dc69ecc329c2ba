/*
 * Rescales vehicle arrows so that they stay legible on screen. Each drawn frame, Update works out
 * the pixel floor and whether a general refit is due, then passes the vehicles to Fit, which
 * measures with DrawnSize and writes scale and position. The sizes and tips first seen are kept in
 * bases_, so each fit starts from the same base and growth never compounds.
 */
#include "run/ArrowLooks.h"

#include <algorithm>
#include <cmath>

#include "level/VehicleGroup.h"
#include "level/VehicleGroupManager.h"
#include "run/GameManager.h"
#include "platform/physics/Collider.h"
#include "platform/render/Camera.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"
#include "platform/scene/World.h"
#include "platform/ui/UiSystem.h"
#include "vehicles/CarController.h"

namespace curb {

void ArrowLooks::Awake() { play_ = &PlayContext::Of(world()); }

void ArrowLooks::Start() {
  camera_ = gameObject().GetComponent<Camera>();
  if (!camera_) camera_ = Camera::Main(world());
}

// An end at or behind the camera plane has no usable projection, so that span counts as 0; if both
// do, Fit leaves the arrow alone.
float ArrowLooks::DrawnSize(const Camera& camera, const GameObject& arrow, Vector2 screen) {
  const Transform& t = arrow.transform();
  auto span = [&](Vector3 from, Vector3 to) {
    const Vector3 a = camera.WorldToScreenPoint(t.TransformPoint(from), screen);
    const Vector3 b = camera.WorldToScreenPoint(t.TransformPoint(to), screen);
    return a.z > 0 && b.z > 0 ? std::hypot(a.x - b.x, a.y - b.y) : 0.0f;
  };
  return std::max(span({0, kTail, 0}, {0, kTip, 0}), span({-kWing, 0, 0}, {kWing, 0, 0}));
}

void ArrowLooks::Update() {
  const GameManager* game = play_->gameManager.get();
  if (!camera_ || !game || !game->vehicleGroupManager) return;
  // Nobody sees a world that is never drawn (the headless runs): fit everything
  // once drawing starts.
  if (!world().drawn()) {
    framesSinceFit_ = kRefitFrames;
    return;
  }
  const Vector2 screen = world().ui().screenSize();
  if (screen.x <= 0 || screen.y <= 0) return;
  const Transform& view = camera_->transform();
  const bool moved = view.position() != seenAt_ || view.rotation() != seenTurn_ || screen != seenScreen_;
  const bool refit = moved || ++framesSinceFit_ >= kRefitFrames;
  if (refit) framesSinceFit_ = 0;
  seenAt_ = view.position();
  seenTurn_ = view.rotation();
  seenScreen_ = screen;
  // On a screen 1080 wide, the default 25 becomes 50 pixels.
  const float floor = minPixels * screen.x / 540.0f;
  for (VehicleGroup* group : game->vehicleGroupManager->vehicleGroups)
    if (group)
      for (CarType kind : {CarType::Bus, CarType::Van, CarType::Car})
        for (const CarController* car : group->VehiclesOf(kind)) Fit(car, floor, screen, refit);
  // Vehicles out of a garage stand in a group too; the rest of the level's are listed here.
  for (const CarController* car : game->vehicleGroupManager->totalVehicles) Fit(car, floor, screen, refit);
}

void ArrowLooks::Fit(const CarController* car, float floor, Vector2 screen, bool refit) {
  GameObject* arrow = car ? car->arrow : nullptr;
  if (!arrow) return;
  Transform& t = arrow->transform();
  // try_emplace keeps the first record, taken before Fit has changed the arrow, even if it is
  // hidden at the time.
  auto [at, fresh] = bases_.try_emplace(arrow, Base{t.localScale().y, 0});
  Base& base = at->second;
  if (fresh) base.tipZ = t.localPosition().z + kTip * base.scale;
  const bool cameInView = !base.inView;
  base.inView = arrow->activeInHierarchy();
  if (!base.inView || !(refit || cameInView)) return;
  // The length now tells the length at the base size: it scales with the arrow.
  const float now = DrawnSize(*camera_, *arrow, screen);
  const float scaleNow = t.localScale().y;
  if (!(now > 0) || !(scaleNow > 0)) return;
  // An arrow drawn 30 pixels long at scale 1.5 with base 1 gives 20; a floor of 25 then asks for
  // 1.25.
  const float atBase = now * base.scale / scaleNow;
  const float halfLength = car->bodyCollider ? car->bodyCollider->size.z * 0.5f : 1.0f;
  // The largest scale that keeps the tail within tailLimit: with tipZ 0.63 and half-length 1,
  // (0.63 + 0.7) / 0.84 is about 1.58. A roof below the base scale is overridden by the base.
  const float roof = (base.tipZ + tailLimit * halfLength) / (kTip - kTail);
  const float scale = std::min(base.scale * std::clamp(floor / atBase, 1.0f, maxGrowth), std::max(roof, base.scale));
  if (std::fabs(scale - scaleNow) < 1e-3f * base.scale) return;
  t.SetLocalScale(Vector3(scale));
  Vector3 place = t.localPosition();
  // Moves the centre back as the arrow grows so the tip stays put: 0.63 - 0.43 * 1.25 = 0.0925.
  place.z = base.tipZ - kTip * scale;
  t.SetLocalPosition(place);
}

}  // namespace curb
