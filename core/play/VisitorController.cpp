/*
 * Holds one passenger's links to the managers and moves it between standing, boarding and pooled.
 * Awake looks up the scene's managers and the object's own agent and animator, and some of these
 * may stay null, so later methods test them before use. Riding hands the passenger from the game
 * manager to a vehicle, and Init undoes that state before the object goes back to the pool.
 */
#include "core/play/VisitorController.h"

#include <algorithm>

#include "core/PointManager.h"
#include "core/PoolMgr.h"
#include "core/play/BusStopStotManager.h"
#include "core/play/GameManager.h"
#include "economy/TipsManager.h"
#include "platform/animation/Animator.h"
#include "platform/navigation/NavAgent.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"
#include "platform/tween/TweenManager.h"
#include "vehicles/CarController.h"

namespace curb {

void VisitorController::Awake() {
  World& scene = world();
  gameManager = scene.FindObjectOfType<GameManager>();
  busStopStotManager = scene.FindObjectOfType<BusStopStotManager>();
  pointManager = scene.FindObjectOfType<PointManager>();
  tipsManager = scene.FindObjectOfType<TipsManager>();
  agent = gameObject().GetComponent<NavAgent>();
  animator = gameObject().GetComponent<Animator>();
}

void VisitorController::Init() {
  StopAllCoroutines();
  world().tweens().Kill(&gameObject());
  if (pointManager && pointManager->visitorSpawnPoint)
    transform().SetLocalPosition(pointManager->visitorSpawnPoint->position());
  // Detached before the scale is set, so 0.75 applies without a former parent's scale on top.
  transform().SetParent(nullptr, true);
  transform().SetLocalScale(Vector3(kStandingScale));
  isMovingToQueue = false;
  currentCar = nullptr;
  moveToQueueCoroutine = {};
  if (agent) agent->SetEnabled(true);
  rided = false;
  // Pushed last, so the pool receives a passenger that is already reset.
  PoolMgr::Instance().Push(&gameObject());
}

void VisitorController::SetTargetPosition(const Vector3& position) {
  targetPosition = position;
}

void VisitorController::StopTo() {
  // The agent is halted only while on the mesh; the walk flag and coroutine below are cleared
  // either way.
  if (agent && agent->isOnNavMesh()) {
    agent->SetDestination(transform().position());
    agent->SetStopped(true);
  }
  isMovingToQueue = false;
  if (moveToQueueCoroutine) StopCoroutine(moveToQueueCoroutine);
  moveToQueueCoroutine = {};
}

void VisitorController::Riding(CarController* car) {
  GameManager* game = gameManager ? gameManager : GameManager::instance;
  if (game) {
    std::erase(game->visitors, this);
    game->RemoveVisitor(this);
  }
  currentCar = car;
  if (car) car->VisitorRiding(this);
}

}  // namespace curb
