#pragma once
// One passenger: its colour, the queue position it was sent to, the vehicle
// it boarded, and its reset back to the pool.
//
// Still to come with the passengers' walking: Initialize (colour material and
// line state), SetVisitorState (animation triggers and agent), the walk to a
// queue position that SetTargetPosition starts, GoToTheCar (walk to the
// boarding point and hop into the seat, which sets `rided`), FaceTarget and
// SetMaterial. Until then a passenger stays where it stands and only
// remembers its queue position.

#include "core/Types.h"
#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace curb {

class Animator;
class BusStopStotManager;
class CarController;
class GameManager;
class MeshRenderer;
class NavAgent;
class PointManager;
class TipsManager;

class VisitorController : public Component {
 public:
  static constexpr float kStandingScale = 0.75f;
  static constexpr float kSeatedScale = 0.6f;

  GameManager* gameManager = nullptr;
  BusStopStotManager* busStopStotManager = nullptr;
  PointManager* pointManager = nullptr;
  TipsManager* tipsManager = nullptr;
  NavAgent* agent = nullptr;
  Animator* animator = nullptr;
  MeshRenderer* visitorRender = nullptr;

  CarController* currentCar = nullptr;
  Vector3 targetPosition{0, 0, 0};  // the queue position last sent to
  bool isMovingToQueue = false;
  RoutineHandle moveToQueueCoroutine;
  VisitorType visitorType = VisitorType::Red;
  // Sat down in its vehicle; a full vehicle leaves only when all have.
  bool rided = false;

  void Awake() override;
  // Recycles the passenger into the pool.
  void Init();
  // Sends the passenger to a queue position.
  void SetTargetPosition(const Vector3& position);
  // Stops where it stands and ends a running walk.
  void StopTo();
  // Boards `car`: leaves the controller's lists and takes the next seat.
  void Riding(CarController* car);
};

}  // namespace curb
