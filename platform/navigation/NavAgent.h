#pragma once
// An object that walks or drives over a named walkable surface.
//
// Enabling the component places it on its surface at the transform's position
// (moved onto the mesh if it stands just off it); disabling takes it off.
// After each crowd step the engine writes the agent's position to the
// transform and, with updateRotation, turns its heading toward the velocity.
// Moving the transform from elsewhere while enabled warps the agent there.

#include <cstdint>
#include <string>

#include "platform/math/Math.h"
#include "platform/navigation/Navigation.h"
#include "platform/scene/Component.h"

namespace curb {

class NavAgent : public Component {
 public:
  NavAgent() = default;
  ~NavAgent() override;

  std::string surface = "Vehicle";  // a change moves the agent to that surface on the next step
  float speed = 3.5f;               // units per second
  float angularSpeed = 120;         // degrees per second
  float acceleration = 8;           // units per second squared
  float radius = 0.5f;
  float height = 2;
  float stoppingDistance = 0;  // arrives (and stops) this far short of the destination
  bool updateRotation = true;
  // The crowd eases every agent in over its last two radii. On: the agent
  // lands on the destination once within 0.05; off: once within one frame's
  // travel at full speed, cutting the slow tail short.
  bool autoBraking = true;

  // Asks for a path; false (and nothing changes) when the agent or the target
  // is off the mesh. The path is taken on a later crowd step: pathPending.
  bool SetDestination(const Vector3& target);
  // The last destination, moved onto the mesh; the position when none was set.
  Vector3 destination() const;
  // A stopped agent keeps its path but brakes to a halt; it goes on when released.
  void SetStopped(bool value) { _stopped = value; }
  bool isStopped() const { return _stopped; }
  void ResetPath();
  // True from SetDestination until the crowd has a path.
  bool pathPending() const;
  // Ground distance left along the path; 0 with no path or once arrived,
  // infinity while the path is pending.
  float remainingDistance() const;
  // pathPending() || remainingDistance() > reach, in one look and usually without measuring the path.
  bool FartherThan(float reach) const;
  bool hasPath() const;
  Vector3 velocity() const;
  void SetVelocity(const Vector3& value);
  bool isOnNavMesh() const;
  // On: high-quality avoidance of other agents, and pushed by them. Off: none
  // of either; the agent walks through others (others still avoid it).
  void SetObstacleAvoidance(bool on) { _obstacleAvoidance = on; }
  bool obstacleAvoidance() const { return _obstacleAvoidance; }
  // Moves the agent onto the mesh at `position` at once, forgetting its path;
  // false (and nothing moves) when that point is off the mesh.
  bool Warp(const Vector3& position);

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class Navigation;
  void Leave();
  NavAgentState State() const;

  Navigation* _navigation = nullptr;  // set while registered
  uint32_t _navId = 0;
  Vector3 _destination{0, 0, 0};
  bool _hasDestination = false;
  bool _stopped = false;
  bool _obstacleAvoidance = true;
};

}  // namespace curb
