/*
 * Moves a passenger through its states: placed in line, moved up the queue, sent to a vehicle,
 * seated, reset for the pool. SetQueuePlace records a place and SetTargetPosition starts the
 * MoveToQueue routine unless one is running. queuePlace is the place asked for and linePlace the
 * last one reached; the gap between them tells the routine how many places to step through. Riding
 * ends that routine before GoToTheCar uses the same agent, and SitDown closes the hop. The
 * routines poll the agent every 0.1 s and give up walking when it is disabled or off the
 * navigation mesh.
 */
#include "run/VisitorController.h"

#include <algorithm>
#include <string>

#include "core/PointManager.h"
#include "core/PoolMgr.h"
#include "core/Prompts.h"
#include "run/BusStopStotManager.h"
#include "run/GameManager.h"
#include "platform/animation/Animator.h"
#include "platform/log/Log.h"
#include "platform/navigation/NavAgent.h"
#include "platform/random/Random.h"
#include "platform/render/Material.h"
#include "platform/render/Renderers.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/tween/TweenManager.h"
#include "presentation/AudioManager.h"
#include "presentation/MaterialManager.h"
#include "presentation/Feedback.h"
#include "vehicles/CarController.h"

namespace curb {

void VisitorController::Awake() {
  World& scene = world();
  play_ = &PlayContext::Of(scene);
  gameManager = scene.FindObjectOfType<GameManager>();
  busStopStotManager = scene.FindObjectOfType<BusStopStotManager>();
  pointManager = scene.FindObjectOfType<PointManager>();
  tipsManager = scene.FindObjectOfType<Prompts>();
  agent = gameObject().GetComponent<NavAgent>();
  animator = gameObject().GetComponent<Animator>();
}

bool VisitorController::AgentUsable() const { return agent && agent->isActiveAndEnabled(); }

bool VisitorController::AgentOnSurface() const { return agent && agent->isOnNavMesh(); }

// False as well when the agent is disabled or off the mesh, so a loop waiting on it ends instead
// of polling forever.
bool VisitorController::StillWalking() const {
  return AgentUsable() && agent->isOnNavMesh() &&
         agent->FartherThan(kArrivedDistance);
}

void VisitorController::Init() {
  // Runs before the other resets, so that no walk goes on steering a passenger that is waiting for
  // reuse.
  StopAllCoroutines();
  world().tweens().Kill(&gameObject());
  if (pointManager && pointManager->visitorSpawnPoint)
    transform().SetLocalPosition(pointManager->visitorSpawnPoint->position());
  transform().SetParent(nullptr, true);
  transform().SetLocalScale(Vector3(kStandingScale));
  isMovingToQueue = false;
  queuePlace = linePlace = -1;
  currentCar = nullptr;
  moveToQueueCoroutine = {};
  // SitDown switched the agent off for the ride; the next use needs it on.
  if (agent) agent->SetEnabled(true);
  rided = false;
  PoolMgr::Of(world()).Push(&gameObject());
}

void VisitorController::Initialize(VisitorType type) {
  if (agent) agent->SetObstacleAvoidance(false);
  SetVisitorState(VisitorState::LineUp);
  // Stored before the material is looked up, so PassengerColour answers correctly even when the
  // body keeps its old look.
  visitorType = type;
  if (!IsColour(type)) return;
  MaterialManager* materials = play_ ? play_->materialManager.get() : nullptr;
  if (!materials) {
    Log::Warning("没有材质管理器，乘客保持原来的颜色");
    return;
  }
  // An unknown name is logged by the manager; the body keeps its material.
  if (auto material = materials->GetMaterial(MaterialManager::MaterialName("Man", type)))
    SetMaterial(std::move(material));
}

void VisitorController::SetVisitorState(VisitorState state) {
  if (animator) {
    // Clears triggers that have not been used up yet; a leftover one could start an old animation
    // after the new state is set.
    animator->ResetTrigger("Idle");
    animator->ResetTrigger("Walk");
    animator->ResetTrigger("Ride");
  }
  // Without a usable agent the triggers stay cleared and no new one fires, so callers must set the
  // state while the agent is still enabled.
  if (!AgentUsable()) return;
  // A seated passenger plays the standing animation too.
  const char* trigger = nullptr;
  switch (state) {
    case VisitorState::LineUp:
    case VisitorState::Riding:
      agent->SetStopped(true);
      agent->SetVelocity(Vector3(0));
      trigger = "Idle";
      break;
    case VisitorState::Walking:
      agent->SetStopped(false);
      trigger = "Walk";
      break;
  }
  if (!trigger || !animator) return;
  animator->SetTrigger(trigger);
  // Passengers side by side would otherwise step in lockstep.
  animator->speed = world().random().Range(kMinAnimationSpeed, kMaxAnimationSpeed);
}

void VisitorController::SetTargetPosition(const Vector3& position) {
  targetPosition = position;
  if (isMovingToQueue) return;
  // The walk runs at once to its first wait and may already be over.
  const RoutineHandle walk = StartCoroutine(MoveToQueue());
  // A walk that ended inside StartCoroutine has already cleared the handle; storing it now would
  // leave a finished routine on record.
  if (isMovingToQueue) moveToQueueCoroutine = walk;
}

void VisitorController::SetQueuePlace(int place) {
  // A place outside the list, or one with no point, is refused and the passenger keeps its earlier
  // place and target.
  const int places = pointManager ? static_cast<int>(pointManager->lineUpPositions.size()) : 0;
  if (place < 0 || place >= places || !pointManager->lineUpPositions[place]) {
    Log::Warning("排队点位不存在: " + std::to_string(place));
    return;
  }
  // A walk cut short by this new place may have all but arrived: it stands there.
  if (linePlace < 0 && queuePlace >= 0) {
    // Measured along the ground. Within 0.35 of the old place it counts as reached, so the next
    // walk goes place by place; with linePlace still -1 it would head straight for the new one.
    Vector3 apart = transform().position() - PlacePosition(queuePlace);
    apart.y = 0;
    if (glm::length(apart) < kStepReach) linePlace = queuePlace;
  }
  queuePlace = place;
  SetTargetPosition(pointManager->lineUpPositions[place]->position());
}

// Does not check the range: places passed in lie between 0 and one SetQueuePlace has accepted.
// Without a point it answers with the passenger's own position.
Vector3 VisitorController::PlacePosition(int place) const {
  const Transform* point = pointManager ? pointManager->lineUpPositions[place] : nullptr;
  return point ? point->position() : transform().position();
}

bool VisitorController::PlaceTaken(int place) const {
  const GameManager* game = gameManager ? gameManager : play_->gameManager.get();
  // The head of the line, place 0, has nobody to wait for. A queuePlace equal to the list's size
  // still passes, because the entry read is the one before it.
  if (!game || queuePlace < 1 || queuePlace > static_cast<int>(game->currentVisitors.size())) return false;
  const VisitorController* ahead = game->currentVisitors[queuePlace - 1];
  if (!ahead || ahead == this) return false;
  Vector3 apart = ahead->transform().position() - PlacePosition(place);
  apart.y = 0;
  // Strictly less: at 0.2 from the place the passenger ahead still blocks it, at exactly 0.3 it no
  // longer does.
  return glm::length(apart) < kPlaceLeft;
}

Routine VisitorController::MoveToQueue() {
  isMovingToQueue = true;
  bool standing = false;
  // From linePlace 5 to queuePlace 3 the walk goes to 4, then 3, then on to targetPosition.
  // queuePlace is read afresh each round, so a lower place given meanwhile adds steps to the same
  // walk. A passenger with linePlace -1 skips the loop.
  while (queuePlace >= 0 && linePlace > queuePlace) {
    const int next = linePlace - 1;
    if (PlaceTaken(next)) {
      // Set once per wait, so the standing animation is not triggered again at every check.
      if (!standing) SetVisitorState(VisitorState::LineUp);
      standing = true;
      co_await WaitForSeconds(kWalkCheckInterval);
      continue;
    }
    standing = false;
    if (AgentOnSurface()) agent->SetDestination(PlacePosition(next));
    // Ends at 0.35 rather than the 0.1 of a full arrival, so the passenger passes through the
    // places between without halting. Losing the agent also ends it, and the place then counts as
    // reached.
    while (AgentUsable() && agent->isOnNavMesh() && agent->FartherThan(kStepReach)) {
      SetVisitorState(VisitorState::Walking);
      co_await WaitForSeconds(kWalkCheckInterval);
    }
    linePlace = next;
  }
  if (AgentOnSurface()) agent->SetDestination(targetPosition);
  while (StillWalking()) {
    SetVisitorState(VisitorState::Walking);
    co_await WaitForSeconds(kWalkCheckInterval);
  }
  // Aims the agent at its own position, leaving it no ground to cover.
  if (AgentUsable()) agent->SetDestination(transform().position());
  SetVisitorState(VisitorState::LineUp);
  if (queuePlace >= 0) linePlace = queuePlace;
  isMovingToQueue = false;
  moveToQueueCoroutine = {};
}

void VisitorController::StopTo() {
  if (AgentOnSurface()) {
    agent->SetDestination(transform().position());
    agent->SetStopped(true);
  }
  // The stopped routine never reaches its own last lines, so the flag is cleared here; left set,
  // it would make SetTargetPosition refuse to start another walk. Both places are kept, so the
  // next walk goes on from linePlace.
  isMovingToQueue = false;
  if (moveToQueueCoroutine) StopCoroutine(moveToQueueCoroutine);
  moveToQueueCoroutine = {};
}

void VisitorController::Riding(CarController* car) {
  GameManager* game = gameManager ? gameManager : play_->gameManager.get();
  if (game) game->RemoveVisitor(this);
  // The walk to the vehicle takes the agent over from a walk to a queue
  // place still under way, which would otherwise end by standing in line.
  if (moveToQueueCoroutine) StopCoroutine(moveToQueueCoroutine);
  moveToQueueCoroutine = {};
  isMovingToQueue = false;
  queuePlace = linePlace = -1;
  // Set before the vehicle is told, since GoToTheCar makes the passenger a child of currentCar.
  currentCar = car;
  if (car) car->VisitorRiding(this);
}

Routine VisitorController::GoToTheCar(Vector3 seatPoint) {
  Transform* boardingPoint = pointManager ? pointManager->carPoint : nullptr;
  if (!boardingPoint) Log::Warning("没有上车点，乘客直接上车");
  if (boardingPoint && AgentOnSurface()) agent->SetDestination(boardingPoint->position());
  // With no boarding point or no usable agent the walk is skipped and the hop starts from where
  // the passenger stands.
  while (boardingPoint && StillWalking()) {
    SetVisitorState(VisitorState::Walking);
    co_await WaitForSeconds(kWalkCheckInterval);
  }
  if (currentCar) {
    // Keeps the world position, so the passenger does not jump when it changes parent.
    transform().SetParent(&currentCar->transform(), true);
  } else {
    Log::Warning("乘客没有车辆，无法上车");
  }
  world().tweens().Move(transform(), seatPoint, kHopDuration)->OnComplete([this] { SitDown(); });
}

void VisitorController::SitDown() {
  transform().SetLocalRotation(Identity());
  transform().SetLocalScale(Vector3(kSeatedScale));
  if (AgentOnSurface()) agent->SetDestination(transform().position());
  // Must come before the agent is disabled: SetVisitorState returns early without a usable agent
  // and the seated animation would not start.
  SetVisitorState(VisitorState::Riding);
  if (agent) agent->SetEnabled(false);
  rided = true;
  Feedback(world()).Sound(&AudioManager::passengerGetInCarClip);
}

void VisitorController::FaceTarget(const Vector3& target) {
  Vector3 direction = target - transform().position();
  direction.y = 0;
  // A target straight above, below or at the passenger gives no ground direction, and normalising
  // a zero vector would yield invalid numbers.
  if (glm::length(direction) < 1e-4f) return;
  transform().SetRotation(LookRotation(glm::normalize(direction)));
}

void VisitorController::SetMaterial(std::shared_ptr<Material> newMaterial) {
  if (visitorRender) visitorRender->SetMaterial(std::move(newMaterial));
}

}  // namespace curb
