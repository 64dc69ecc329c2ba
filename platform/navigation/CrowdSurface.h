#pragma once
// What a navigation backend provides for one walkable surface: its mesh's
// queries and its crowd, addressed by crowd slot. CrowdNavigation.cpp keeps
// the agents (joining, paths, arrival, turning) over this for every backend;
// the desktop's is Detour (DetourNavigation.cpp), the browser's the page's
// recast-navigation (platform/web/WebNavigation.cpp). Vectors are world units.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/math/Math.h"
#include "platform/navigation/Navigation.h"

namespace curb {

constexpr int kMaxPathCorners = 256;

// Recast and crowd settings both backends build with.
constexpr long long kMaxGridCells = 16LL * 1024 * 1024;
constexpr float kMinRegionArea = 0.05f;   // square units; smaller islands are dropped
constexpr float kMergeRegionArea = 2.0f;  // square units
constexpr float kMaxEdgeLength = 12.0f;
// A level has at most about 35 agents on a surface at once (the queue and
// the passengers walking to their seats); every crowd step walks all slots.
constexpr int kMaxAgentsPerSurface = 96;
constexpr float kCrowdAgentRadius = 2.0f;  // sizes the crowd's neighbour grid
constexpr int kMaxQueryNodes = 2048;

// DetourCrowd's numbering, which both backends speak.
// Update flags.
constexpr int kCrowdAnticipateTurns = 1;
constexpr int kCrowdObstacleAvoidance = 2;
constexpr int kCrowdOptimizeVis = 8;
constexpr int kCrowdOptimizeTopo = 16;
// Target states.
constexpr int kCrowdTargetNone = 0;
constexpr int kCrowdTargetFailed = 1;
constexpr int kCrowdTargetValid = 2;
constexpr int kCrowdTargetRequesting = 3;
constexpr int kCrowdTargetWaitingForQueue = 4;
constexpr int kCrowdTargetWaitingForPath = 5;
constexpr int kCrowdTargetVelocity = 6;

struct CrowdAgentParams {
  float radius = 0;
  float height = 0;
  float maxAcceleration = 0;
  float maxSpeed = 0;
  float collisionQueryRange = 0;
  float pathOptimizationRange = 0;
  float separationWeight = 0;
  int updateFlags = 0;  // kCrowd… flags
};

// One crowd slot as the last step left it.
struct CrowdAgentView {
  Vector3 position{0, 0, 0};
  Vector3 velocity{0, 0, 0};
  Vector3 target{0, 0, 0};  // the end of the path the agent follows
  bool valid = false;       // false once the crowd has lost the agent's polygon
  int targetState = kCrowdTargetNone;
  bool targetReplan = false;  // a new path is asked for while the old one is followed
  int neighbours = 0;
};

// Walkable triangles checked and wound upward, flattened for Recast.
struct CrowdMeshInput {
  std::vector<float> vertices;  // x, y, z per vertex
  std::vector<int> triangles;
  int vertexCount = 0;
  int triangleCount = 0;
};

class CrowdSurface {
 public:
  virtual ~CrowdSurface() = default;

  // The polygon nearest `point` within halfExtents (0 when none) and the point on it.
  virtual uint32_t NearestPoly(const Vector3& point, const Vector3& halfExtents, Vector3& nearest) const = 0;
  // Corners of the shortest path between the ends snapped within halfExtents;
  // false when an end is off the mesh or the path stops short (`corners` then
  // holds the partial path, if any).
  virtual bool FindPath(const Vector3& from, const Vector3& to, const Vector3& halfExtents,
                        std::vector<Vector3>& corners) const = 0;

  // A crowd slot, or a negative number when the crowd is full.
  virtual int AddAgent(const Vector3& position, const CrowdAgentParams& params) = 0;
  virtual void SetAgentParams(int index, const CrowdAgentParams& params) = 0;
  virtual void RemoveAgent(int index) = 0;
  virtual bool RequestTarget(int index, uint32_t poly, const Vector3& position) = 0;
  virtual void RequestVelocity(int index, const Vector3& velocity) = 0;
  // The agent's velocity now; with `all`, also the desired and steered ones (a dead stop).
  virtual void SetVelocity(int index, const Vector3& velocity, bool all) = 0;
  virtual void Step(float deltaTime) = 0;
  virtual CrowdAgentView Read(int index) const = 0;
  // Corners of the straight path from the agent on to agent.target, into
  // `points` (at most kMaxPathCorners); 0 when there is none. A backend that
  // keeps no corridor finds the path afresh, its ends snapped within halfExtents.
  virtual int CornersToTarget(int index, const CrowdAgentView& agent, const Vector3& halfExtents,
                              Vector3* points) const = 0;
  // Moves the agent along the surface onto agent.target (the last stretch the
  // crowd would ease in without end); agent.position follows. A backend that
  // keeps no corridor finds the agent's polygon within halfExtents.
  virtual void MoveToTarget(int index, CrowdAgentView& agent, const Vector3& halfExtents) = 0;

  // Takes a standing agent out of the crowd's steps, everything about it kept
  // and its slot held, until it is resumed or removed; false when the backend
  // cannot (the agent then stays in the crowd).
  virtual bool Suspend(int /*index*/) { return false; }
  virtual void Resume(int /*index*/) {}

  // A surface on the same mesh with an empty crowd of its own, as a fresh
  // build would give; null when the backend cannot share its mesh.
  virtual std::unique_ptr<CrowdSurface> Copy() const { return nullptr; }
};

// The backend's mesh build and crowd; null with `problem` set on failure.
std::unique_ptr<CrowdSurface> BuildCrowdSurface(const CrowdMeshInput& input, const NavBuildSettings& settings,
                                                std::string& problem);

}  // namespace curb
