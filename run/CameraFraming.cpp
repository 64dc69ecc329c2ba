/*
 * Moves the camera to the nearest spot from which the level's idle cars, garages, stop slots and
 * queue places fit between the HUD bands. Update watches the level-start counter and the screen
 * size: a new level collects its points afresh, a new size reuses the stored ones, and both end in
 * FrameOn. That turns the HUD heights into screen fractions, lets Frame search for the position,
 * and jumps or glides there. Every search starts from the camera position first seen, so earlier
 * moves do not add up.
 */
#include "run/CameraFraming.h"

#include <algorithm>
#include <cmath>

#include "core/PointManager.h"
#include "run/BusStopStotManager.h"
#include "run/GameManager.h"
#include "run/SpotParking.h"
#include "level/VehicleGroupManager.h"
#include "platform/render/Camera.h"
#include "platform/scene/World.h"
#include "platform/tween/TweenManager.h"
#include "platform/ui/UiSystem.h"
#include "vehicles/CarController.h"
#include "vehicles/UndergroundParking.h"
#include "vehicles/UndergroundParkingManager.h"

namespace curb {

namespace {

// Cuts the horizontal range from -1..1 to -0.94..0.94 of the view's tangent.
constexpr float kSide = 0.03f;  // screen fraction kept free at the left and the right
constexpr float kNear = 5.0f;   // scene units: the camera never comes closer to a point

struct Span {
  float low, high;
  bool empty() const { return low > high; }
};

// For points in camera space moved by `forward` along the view, the sideways
// moves (on one axis) that keep every point inside [from, to] of the view's
// tangent on that axis.
Span Sideways(const std::vector<Vector3>& points, int axis, float forward, float tangent, float from, float to) {
  Span span{-1e9f, 1e9f};
  for (const Vector3& p : points) {
    const float depth = p.z - forward;
    // A point at p with depth d stays in range for moves from p - to * d * tangent to p - from * d
    // * tangent. With p 2, d 10, tangent 0.5 and limits of ±0.94 that is -2.7 to 6.7; each further
    // point narrows the span.
    span.low = std::max(span.low, p[axis] - to * depth * tangent);
    span.high = std::min(span.high, p[axis] - from * depth * tangent);
  }
  return span;
}

}  // namespace

std::optional<Vector3> CameraFraming::Frame(const Vector3& start, const Quaternion& rotation, float fieldOfView,
                                            float aspect, const std::vector<Vector3>& points, float top,
                                            float bottom) {
  // The negated comparisons also turn away NaN. With bottom not below top the vertical range would
  // be empty or reversed, and backing away could not help.
  if (points.empty() || !(fieldOfView > 0) || !(aspect > 0) || !(bottom > top)) return std::nullopt;
  const Quaternion toCamera = glm::inverse(rotation);
  std::vector<Vector3> local;
  local.reserve(points.size());
  float nearest = 1e9f;
  for (const Vector3& p : points) {
    local.push_back(toCamera * (p - start));
    nearest = std::min(nearest, local.back().z);
  }
  const float tanV = std::tan(glm::radians(fieldOfView) * 0.5f);
  const float tanH = tanV * aspect;
  // Screen fractions to view tangents: x runs -1..1 left to right, y 1..-1 top to bottom.
  const float xFrom = -1 + 2 * kSide, xTo = 1 - 2 * kSide;
  const float yFrom = 1 - 2 * bottom, yTo = 1 - 2 * top;
  // Backing away only loosens the limits, because to is greater than from on both axes. One border
  // therefore separates the distances that fit from those that do not, which is what makes halving
  // valid. The middle of each span centres the points in the free area.
  auto fits = [&](float forward, Vector3* move) {
    const Span x = Sideways(local, 0, forward, tanH, xFrom, xTo);
    const Span y = Sideways(local, 1, forward, tanV, yFrom, yTo);
    if (x.empty() || y.empty()) return false;
    if (move) *move = Vector3((x.low + x.high) * 0.5f, (y.low + y.high) * 0.5f, forward);
    return true;
  };
  // Closer fits less: the nearest position that still fits, by halving.
  float out = -std::max(100.0f, std::fabs(nearest));
  // At this end the nearest point is 5 units deep. With that point at depth 30 the search runs
  // between -100 and 25.
  float in = nearest - kNear;
  if (!fits(out, nullptr)) return std::nullopt;
  if (fits(in, nullptr)) out = in;
  // `out` fits throughout, so stopping at any step leaves a usable answer. A gap of 125 drops
  // below 0.01 after 14 halvings; the cap ends the loop should rounding keep the gap open.
  for (int i = 0; i < 40 && in - out > 0.01f; ++i) {
    const float middle = (in + out) * 0.5f;
    (fits(middle, nullptr) ? out : in) = middle;
  }
  Vector3 move(0, 0, out);
  // `out` has already passed, so this call is made for the centred sideways move it writes.
  fits(out, &move);
  return start + rotation * move;
}

void CameraFraming::Awake() { play_ = &PlayContext::Of(world()); }

void CameraFraming::Start() {
  camera_ = gameObject().GetComponent<Camera>();
  if (!camera_) camera_ = Camera::Main(world());
}

void CameraFraming::Update() {
  const GameManager* game = play_->gameManager.get();
  // Leaves the seen values untouched, so framing still happens once both exist.
  if (!camera_ || !game) return;
  const Vector2 screen = world().ui().screenSize();
  if (game->levelStarts == seenStarts_ && screen == seenScreen_) return;
  // `seenStarts_` begins at -1, so the first pass counts as a new level and frames without a
  // glide.
  const bool newLevel = game->levelStarts != seenStarts_;
  // A level that follows another glides; a new screen jumps there at once.
  const bool animate = seenStarts_ >= 0 && screen == seenScreen_;
  seenStarts_ = game->levelStarts;
  seenScreen_ = screen;
  if (newLevel)
    Reframe(animate);
  else
    FrameOn(framed_, false);
}

std::vector<Vector3> CameraFraming::PointsInUse() const {
  std::vector<Vector3> points;
  // Adds the eight corners of a box: a reach of 2.2 around x 10 gives 7.8 and 12.2, on the ground
  // and at `height`, so the tops stay in view too.
  auto ground = [&](Vector3 at, float reach, float height) {
    for (float dx : {-reach, reach})
      for (float dz : {-reach, reach}) {
        points.push_back(at + Vector3(dx, 0, dz));
        points.push_back(at + Vector3(dx, height, dz));
      }
  };
  const GameManager* game = play_->gameManager.get();
  // Cars that are moving, inactive or tied to a garage do not widen the frame.
  if (game && game->vehicleGroupManager)
    for (const CarController* car : game->vehicleGroupManager->totalVehicles)
      if (car && car->gameObject().activeInHierarchy() && car->carState() == CarState::Idle &&
          !car->currentUndergroundParking)
        ground(car->transform().position(), margin, 1.6f);
  if (game && game->undergroundParkingManager)
    for (const UndergroundParking* garage : game->undergroundParkingManager->undergroundParkings)
      if (garage && garage->gameObject().activeInHierarchy()) ground(garage->transform().position(), margin, 2.0f);
  // An empty lot (a level laid out by hand) is shown whole.
  if (points.empty()) return points;
  // The stop and the queue are always in play.
  if (game && game->busStopStotManager)
    for (const SpotParking* slot : game->busStopStotManager->spotParkings)
      if (slot) ground(slot->transform().position(), 1.4f, 1.6f);
  if (game && game->pointManager)
    for (const Transform* point : game->pointManager->lineUpPositions)
      if (point) ground(point->position(), 0.8f, 1.4f);
  return points;
}

void CameraFraming::Reframe(bool animate) {
  framed_ = PointsInUse();
  FrameOn(framed_, animate);
}

void CameraFraming::FrameOn(const std::vector<Vector3>& points, bool animate) {
  if (!camera_) return;
  Transform& t = camera_->transform();
  // Taken once, before the first move; later the camera's own position is already a framed one.
  if (!home_) {
    home_ = t.position();
    homeFar_ = camera_->farClip;
  }
  const Vector2 screen = world().ui().screenSize();
  if (screen.x <= 0 || screen.y <= 0) return;
  // The HUD sizes are in canvas units, so they need the canvas height: a 1080 by 1920 screen gives
  // 1920, and the free band runs from 230 / 1920 = 0.12 to 1 - 390 / 1920 = 0.80.
  const float canvasHeight = 1080.0f * screen.y / screen.x;
  const std::optional<Vector3> framed = Frame(*home_, t.rotation(), camera_->fieldOfView, screen.x / screen.y, points,
                                              hudTop / canvasHeight, 1 - hudBottom / canvasHeight);
  const Vector3 target = framed.value_or(*home_);
  // Distance gained along the view. Going 30 forward cuts a far clip of 200 to 170, and going back
  // lengthens it; the lower bound keeps the far plane beyond the near one.
  const float closer = glm::dot(target - *home_, t.rotation() * Vector3(0, 0, 1));
  camera_->farClip = std::max(camera_->nearClip + 1, homeFar_ - closer);
  // A glide still running would otherwise go on pulling the camera to its old target.
  world().tweens().Kill(&t.gameObject());
  if (!animate) {
    t.SetPosition(target);
    return;
  }
  world().tweens().Move(t, target, moveSeconds)->SetEase(Ease::OutCubic)->SetUpdate(true);
}

}  // namespace curb
