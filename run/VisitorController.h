#pragma once
// One passenger: walks along the bus-stop queue with its navigation agent,
// walks to its vehicle when its turn comes, hops into its seat and rides away
// as the vehicle's child. Its reset gives it back to the pool.

#include <memory>

#include "core/Passenger.h"
#include "core/Types.h"
#include "platform/math/Math.h"
#include "platform/scene/Component.h"

namespace curb {

class Animator;
class BusStopStotManager;
class CarController;
class GameManager;
class Material;
class MeshRenderer;
class NavAgent;
class PlayContext;
class PointManager;
class Prompts;

class VisitorController : public Component, public Passenger {
 public:
  static constexpr float kStandingScale = 0.75f;
  static constexpr float kSeatedScale = 0.6f;
  static constexpr float kWalkCheckInterval = 0.1f;  // game time
  static constexpr float kArrivedDistance = 0.1f;
  // Moving up the line, a passenger goes on to the next place once this
  // close to the one it walks to, and takes a place only once the passenger
  // ahead stands farther than kPlaceLeft from it.
  static constexpr float kStepReach = 0.35f;
  static constexpr float kPlaceLeft = 0.3f;
  static constexpr float kHopDuration = 0.2f;
  static constexpr float kMinAnimationSpeed = 0.9f;
  static constexpr float kMaxAnimationSpeed = 1.1f;

  GameManager* gameManager = nullptr;
  BusStopStotManager* busStopStotManager = nullptr;
  PointManager* pointManager = nullptr;
  Prompts* tipsManager = nullptr;
  NavAgent* agent = nullptr;
  Animator* animator = nullptr;
  MeshRenderer* visitorRender = nullptr;  // the body that shows the colour

  CarController* currentCar = nullptr;
  Vector3 targetPosition{0, 0, 0};  // the queue position last sent to
  // The queue place it is sent to and the last one it reached; -1: none.
  int queuePlace = -1;
  int linePlace = -1;
  bool isMovingToQueue = false;
  RoutineHandle moveToQueueCoroutine;
  VisitorType visitorType = VisitorType::Red;
  // Sat down in its vehicle; a full vehicle leaves only when all have.
  bool rided = false;

  void Awake() override;
  // Recycles the passenger into the pool.
  void Init() override;
  bool Rided() const override { return rided; }
  // Gives the passenger its colour and puts it in line.
  void Initialize(VisitorType type) override;
  VisitorType PassengerColour() const override { return visitorType; }
  // Animation and agent for a state; every trigger fired draws a new speed.
  void SetVisitorState(VisitorState state);
  // Sends the passenger to a queue position; a running walk keeps its destination.
  void SetTargetPosition(const Vector3& position);
  // Sends the passenger to queue place `place` (its index in the queue).
  // Up the line it walks place by place, each once the passenger ahead has
  // left it, so the line closes up from the head and keeps its corners; a
  // passenger joining or sent back walks straight there.
  void SetQueuePlace(int place);
  // Stops where it stands and ends a running walk.
  void StopTo();
  // Boards `car`: leaves the controller's lists and takes the next seat.
  void Riding(CarController* car);
  // Walks to the boarding point, then hops into `seatPoint` (world) and sits
  // down as the vehicle's child. Started by the boarding step as the
  // passenger's own routine.
  Routine GoToTheCar(Vector3 seatPoint);
  // Turns to look along the ground toward `target`; offered, nothing in the game calls it.
  void FaceTarget(const Vector3& target);
  void SetMaterial(std::shared_ptr<Material> newMaterial);

 private:
  Routine MoveToQueue();
  Vector3 PlacePosition(int place) const;
  // The passenger ahead in the queue still stands on `place`.
  bool PlaceTaken(int place) const;
  bool AgentUsable() const;
  bool AgentOnSurface() const;
  // The agent still has ground to cover toward its destination.
  bool StillWalking() const;
  void SitDown();

  PlayContext* play_ = nullptr;
};

}  // namespace curb
