#pragma once
// The navigation service: named walkable surfaces, each with its own
// navigation mesh and crowd, and the agents that move on them.
//
// Game code builds the surfaces when a scene loads and moves things with
// NavAgent; the agent hooks at the bottom exist for NavAgent alone. Only the
// backend talks to Recast/Detour. Distances are measured in the ground plane.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Math.h"

namespace curb {

class NavAgent;

// Walkable geometry: `triangles` holds index triples into `vertices`. A
// triangle counts as ground whichever way round it is wound; one steeper than
// the slope limit is not walkable.
struct NavMeshSource {
  std::vector<Vector3> vertices;
  std::vector<int> triangles;

  // A flat rectangle, size.x along x and size.y along z, turned yawDegrees about y.
  void AddQuad(const Vector3& center, const Vector2& size, float yawDegrees = 0);
};

// Recast settings in world units and degrees. The mesh keeps agentRadius clear
// of every open edge: a corridor stays walkable while it is wider than
// 2 × agentRadius (with the defaults, a 1-unit corridor keeps 0.4 of its width).
struct NavBuildSettings {
  float cellSize = 0.1f;
  float cellHeight = 0.1f;
  float agentRadius = 0.3f;
  float agentHeight = 2;
  float agentMaxClimb = 0.3f;
  float maxSlope = 45;
};

// What a NavAgent reads back about itself.
struct NavAgentState {
  bool onMesh = false;
  bool pathPending = false;
  bool hasPath = false;
  float remainingDistance = 0;  // infinity while pending
  Vector3 velocity{0, 0, 0};
};

// Surfaces built once and kept for the navigations that share the memo (a
// tool playing many runs of one scene, each in a world of its own): a build
// of the same geometry and settings takes the kept mesh with a fresh crowd.
class NavMeshMemo {
 public:
  static std::shared_ptr<NavMeshMemo> Create();
  virtual ~NavMeshMemo() = default;
};

class Navigation {
 public:
  virtual ~Navigation() = default;
  static std::unique_ptr<Navigation> Create();

  // Builds from here on take their meshes from `memo` and keep new ones there.
  virtual void ShareMeshes(std::shared_ptr<NavMeshMemo> memo) = 0;

  // Builds or rebuilds the named surface. Bad input (no triangles, indices out
  // of range, non-finite numbers, bad settings, nothing walkable) logs an error
  // and returns false; an existing surface of that name is kept. Agents of a
  // rebuilt surface rejoin it where they stand and ask again for their paths.
  virtual bool BuildSurface(const std::string& surface, const NavMeshSource& source,
                            const NavBuildSettings& settings = {}) = 0;
  // Drops every surface; their agents stay enabled but off the mesh (paths
  // forgotten) until a surface of their name is built again.
  virtual void ClearSurfaces() = 0;
  virtual bool HasSurface(const std::string& surface) const = 0;

  // Nearest point of the surface within maxDistance (ground plane) of point.
  virtual bool SamplePosition(const std::string& surface, const Vector3& point, float maxDistance,
                              Vector3& nearest) const = 0;
  // Corners of the shortest path, the snapped start first and the snapped end
  // last. False when an end is off the mesh or the path cannot reach `to`
  // (then `corners` holds the partial path, if any).
  virtual bool FindPath(const std::string& surface, const Vector3& from, const Vector3& to,
                        std::vector<Vector3>& corners) const = 0;

  // One crowd step per surface (frame time clamped to 0.1 s; nothing moves at
  // 0), then every agent's transform follows its crowd agent.
  virtual void Update(float deltaTime) = 0;

  // --- agent hooks (NavAgent calls these)
  // Registers an enabled agent and places it on its surface at its transform
  // (logs a warning when it cannot). Returns its id, never 0. An agent left off
  // the mesh stays registered and joins when its surface is built or when its
  // transform is moved onto the mesh.
  virtual uint32_t AddAgent(NavAgent& agent) = 0;
  virtual void RemoveAgent(uint32_t id) = 0;
  // False when the agent or the target is off the mesh; `snapped` gets the
  // target moved onto the mesh.
  virtual bool SetAgentDestination(uint32_t id, const Vector3& target, Vector3& snapped) = 0;
  virtual void ResetAgentPath(uint32_t id) = 0;
  virtual void SetAgentVelocity(uint32_t id, const Vector3& velocity) = 0;
  // Moves the agent to the mesh point nearest `position`, forgetting its path.
  virtual bool WarpAgent(uint32_t id, const Vector3& position) = 0;
  virtual NavAgentState AgentState(uint32_t id) const = 0;
  // AgentState(id).pathPending || AgentState(id).remainingDistance > reach,
  // measuring the path only when its straight line does not already tell.
  virtual bool AgentFartherThan(uint32_t id, float reach) const = 0;
  // AgentState(id).onMesh without measuring anything.
  virtual bool AgentOnMesh(uint32_t id) const = 0;
  // Agents the crowds step each frame. One at rest for two steps (arrived,
  // without a path, or stopped on its path) is not stepped, and reads as it
  // stood, until it is sent on, let go, moved, disabled or a walker comes
  // within its neighbour range.
  virtual int steppedAgentCount() const = 0;

 protected:
  // A backend going away before its agents tells each one it is gone.
  static void ForgetAgent(NavAgent& agent);
};

}  // namespace curb
