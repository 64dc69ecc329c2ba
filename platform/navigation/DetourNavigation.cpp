// Navigation served by Recast (mesh build), Detour (queries) and DetourCrowd
// (agents): one navigation mesh, query and crowd per named surface.

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <vector>

#include "platform/log/Log.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/Navigation.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace curb {
namespace {

constexpr float kMaxCrowdStep = 0.1f;  // longer steps let agents cut through corners
constexpr int kMaxAgentsPerSurface = 256;
constexpr float kCrowdAgentRadius = 2.0f;  // sizes the crowd's neighbour grid
constexpr int kMaxQueryNodes = 2048;
constexpr int kMaxPathPolys = 256;
constexpr int kMaxCorners = 256;
constexpr float kArriveDistance = 0.05f;
// Margin on the straight-line test before an agent's corridor is measured.
constexpr float kArrivalSlack = 0.25f;
constexpr float kPlacementSlack = 0.5f;
constexpr float kMovedEpsilon = 1e-3f;
constexpr float kTurnMinSpeed = 0.1f;
constexpr float kNoNeighbourRange = 0.01f;
constexpr long long kMaxGridCells = 16LL * 1024 * 1024;
constexpr float kMinRegionArea = 0.05f;    // square units; smaller islands are dropped
constexpr float kMergeRegionArea = 2.0f;   // square units
constexpr float kMaxEdgeLength = 12.0f;
constexpr unsigned short kWalkableFlag = 1;  // the crowd's default filter rejects polygons with no flags
constexpr unsigned char kAvoidanceHigh = 0;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* pointer) const {
    Free(pointer);
  }
};
using HeightfieldPtr = std::unique_ptr<rcHeightfield, FreeWith<rcFreeHeightField>>;
using CompactPtr = std::unique_ptr<rcCompactHeightfield, FreeWith<rcFreeCompactHeightfield>>;
using ContoursPtr = std::unique_ptr<rcContourSet, FreeWith<rcFreeContourSet>>;
using PolyMeshPtr = std::unique_ptr<rcPolyMesh, FreeWith<rcFreePolyMesh>>;
using DetailPtr = std::unique_ptr<rcPolyMeshDetail, FreeWith<rcFreePolyMeshDetail>>;
using NavMeshPtr = std::unique_ptr<dtNavMesh, FreeWith<dtFreeNavMesh>>;
using QueryPtr = std::unique_ptr<dtNavMeshQuery, FreeWith<dtFreeNavMeshQuery>>;
using CrowdPtr = std::unique_ptr<dtCrowd, FreeWith<dtFreeCrowd>>;

// Keeps Recast's first error so the build failure can say why.
class RecastContext : public rcContext {
 public:
  RecastContext() : rcContext(true) {}
  std::string firstError;

 protected:
  void doLog(const rcLogCategory category, const char* message, const int length) override {
    if (category == RC_LOG_ERROR && firstError.empty()) firstError.assign(message, static_cast<size_t>(length));
  }
};

struct Surface {
  NavBuildSettings settings;
  // Declared in this order so the crowd and query go before the mesh they use.
  NavMeshPtr mesh;
  QueryPtr query;
  CrowdPtr crowd;
  dtQueryFilter filter;
};

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Clamps to at least `low`, NaN included.
float AtLeast(float value, float low) { return value > low ? value : low; }

float GroundDistance(const float* a, const float* b) { return std::hypot(a[0] - b[0], a[2] - b[2]); }

float GroundDistance(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

bool Moved(const Vector3& a, const Vector3& b, float epsilon) {
  return !(std::fabs(a.x - b.x) <= epsilon && std::fabs(a.y - b.y) <= epsilon && std::fabs(a.z - b.z) <= epsilon);
}

std::string Format(const Vector3& v) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
  return text;
}

void ToFloats(const Vector3& v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

Vector3 FromFloats(const float* v) { return Vector3(v[0], v[1], v[2]); }

// How far from the mesh an agent (or its destination) may stand and still be moved onto it.
Vector3 PlacementHalfExtents(float radius, float height, const NavBuildSettings& settings) {
  const float horizontal = kPlacementSlack + 2 * std::max(AtLeast(radius, 0), settings.agentRadius);
  const float vertical = 0.5f * std::max(AtLeast(height, 0), settings.agentHeight) + settings.agentMaxClimb;
  return Vector3(horizontal, vertical, horizontal);
}

bool Snap(const Surface& surface, const Vector3& point, const Vector3& halfExtents, dtPolyRef& ref,
          Vector3& nearest) {
  ref = 0;
  if (!Finite(point)) return false;
  float center[3], extents[3], found[3];
  ToFloats(point, center);
  ToFloats(halfExtents, extents);
  if (dtStatusFailed(surface.query->findNearestPoly(center, extents, &surface.filter, &ref, found)) || !ref)
    return false;
  nearest = FromFloats(found);
  return true;
}

std::string CheckSource(const NavMeshSource& source, const NavBuildSettings& settings) {
  const NavBuildSettings& s = settings;
  if (!(s.cellSize > 0) || !(s.cellHeight > 0) || !std::isfinite(s.cellSize) || !std::isfinite(s.cellHeight))
    return "cell size and cell height must be positive";
  if (!(s.agentRadius >= 0) || !(s.agentHeight > 0) || !(s.agentMaxClimb >= 0) || !(s.maxSlope >= 0) ||
      !(s.maxSlope <= 90) || !std::isfinite(s.agentRadius) || !std::isfinite(s.agentHeight) ||
      !std::isfinite(s.agentMaxClimb))
    return "agent settings out of range";
  if (source.vertices.empty() || source.triangles.empty()) return "no triangles";
  if (source.triangles.size() % 3 != 0) return "triangle index count is not a multiple of 3";
  if (source.vertices.size() > static_cast<size_t>(std::numeric_limits<int>::max() / 3) ||
      source.triangles.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
    return "too much geometry";
  for (size_t i = 0; i < source.vertices.size(); ++i)
    if (!Finite(source.vertices[i])) return "vertex " + std::to_string(i) + " is not a finite point";
  const int count = static_cast<int>(source.vertices.size());
  for (size_t i = 0; i < source.triangles.size(); ++i)
    if (source.triangles[i] < 0 || source.triangles[i] >= count)
      return "triangle index " + std::to_string(i) + " (" + std::to_string(source.triangles[i]) +
             ") is out of range";
  return {};
}

// Runs the Recast pipeline and wraps the result for Detour; null with `problem` set on failure.
std::unique_ptr<Surface> BuildMesh(const NavMeshSource& source, const NavBuildSettings& settings,
                                   std::string& problem) {
  problem = CheckSource(source, settings);
  if (!problem.empty()) return nullptr;

  const float cs = settings.cellSize;
  const float ch = settings.cellHeight;
  const int vertexCount = static_cast<int>(source.vertices.size());
  const int triangleCount = static_cast<int>(source.triangles.size() / 3);
  std::vector<float> vertices(source.vertices.size() * 3);
  for (int i = 0; i < vertexCount; ++i) ToFloats(source.vertices[i], &vertices[i * 3]);
  std::vector<int> triangles(source.triangles);
  // Ground counts from either side: turn down-facing triangles up, as Recast only walks on +y faces.
  for (int t = 0; t < triangleCount; ++t) {
    const Vector3& a = source.vertices[triangles[t * 3]];
    const Vector3& b = source.vertices[triangles[t * 3 + 1]];
    const Vector3& c = source.vertices[triangles[t * 3 + 2]];
    if (glm::cross(b - a, c - a).y < 0) std::swap(triangles[t * 3 + 1], triangles[t * 3 + 2]);
  }

  RecastContext context;
  std::vector<unsigned char> areas(static_cast<size_t>(triangleCount), RC_NULL_AREA);
  rcMarkWalkableTriangles(&context, settings.maxSlope, vertices.data(), vertexCount, triangles.data(),
                          triangleCount, areas.data());
  if (std::none_of(areas.begin(), areas.end(), [](unsigned char area) { return area != RC_NULL_AREA; })) {
    problem = "no triangle is flat enough to walk on";
    return nullptr;
  }

  float bmin[3], bmax[3];
  rcCalcBounds(vertices.data(), vertexCount, bmin, bmax);
  bmax[1] += ch;  // room for the spans of flat ground
  int width = 0, depth = 0;
  rcCalcGridSize(bmin, bmax, cs, &width, &depth);
  if (static_cast<long long>(width) * depth > kMaxGridCells) {
    problem = "area too large for cell size " + std::to_string(cs);
    return nullptr;
  }
  // Rounded with a little slack: 0.3 / 0.1 is 2.9999998 in floats.
  const int walkableHeight = static_cast<int>(std::ceil(settings.agentHeight / ch - 1e-3f));
  const int walkableClimb = static_cast<int>(std::floor(settings.agentMaxClimb / ch + 1e-3f));
  const int walkableRadius = static_cast<int>(std::ceil(settings.agentRadius / cs - 1e-3f));

  auto failed = [&](const char* step) {
    problem = std::string(step) + (context.firstError.empty() ? "" : ": " + context.firstError);
    return nullptr;
  };

  HeightfieldPtr solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&context, *solid, width, depth, bmin, bmax, cs, ch))
    return failed("could not allocate the height field");
  if (!rcRasterizeTriangles(&context, vertices.data(), vertexCount, triangles.data(), areas.data(), triangleCount,
                            *solid, walkableClimb))
    return failed("could not rasterize the triangles");
  // No ledge filter: the open edges of the ground are its boundary, and erosion keeps agents off them.
  rcFilterLowHangingWalkableObstacles(&context, walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&context, walkableHeight, *solid);

  CompactPtr compact(rcAllocCompactHeightfield());
  if (!compact || !rcBuildCompactHeightfield(&context, walkableHeight, walkableClimb, *solid, *compact))
    return failed("could not build the compact height field");
  solid.reset();
  if (walkableRadius > 0 && !rcErodeWalkableArea(&context, walkableRadius, *compact))
    return failed("could not keep the agent radius clear of the edges");
  if (!rcBuildDistanceField(&context, *compact)) return failed("could not build the distance field");
  const int minRegion = std::max(1, static_cast<int>(kMinRegionArea / (cs * cs)));
  const int mergeRegion = std::max(minRegion, static_cast<int>(kMergeRegionArea / (cs * cs)));
  if (!rcBuildRegions(&context, *compact, 0, minRegion, mergeRegion)) return failed("could not build regions");

  ContoursPtr contours(rcAllocContourSet());
  if (!contours || !rcBuildContours(&context, *compact, 1.3f, static_cast<int>(kMaxEdgeLength / cs), *contours))
    return failed("could not trace contours");
  if (contours->nconts == 0) {
    problem = "nothing walkable is left once the agent radius is kept clear of the edges";
    return nullptr;
  }
  PolyMeshPtr polys(rcAllocPolyMesh());
  if (!polys || !rcBuildPolyMesh(&context, *contours, DT_VERTS_PER_POLYGON, *polys))
    return failed("could not build polygons");
  DetailPtr detail(rcAllocPolyMeshDetail());
  if (!detail || !rcBuildPolyMeshDetail(&context, *polys, *compact, cs * 6, ch, *detail))
    return failed("could not build the detail mesh");
  if (polys->npolys == 0) {
    problem = "nothing walkable is left once the agent radius is kept clear of the edges";
    return nullptr;
  }
  for (int i = 0; i < polys->npolys; ++i) polys->flags[i] = polys->areas[i] != RC_NULL_AREA ? kWalkableFlag : 0;

  dtNavMeshCreateParams params{};
  params.verts = polys->verts;
  params.vertCount = polys->nverts;
  params.polys = polys->polys;
  params.polyAreas = polys->areas;
  params.polyFlags = polys->flags;
  params.polyCount = polys->npolys;
  params.nvp = polys->nvp;
  params.detailMeshes = detail->meshes;
  params.detailVerts = detail->verts;
  params.detailVertsCount = detail->nverts;
  params.detailTris = detail->tris;
  params.detailTriCount = detail->ntris;
  params.walkableHeight = settings.agentHeight;
  params.walkableRadius = settings.agentRadius;
  params.walkableClimb = settings.agentMaxClimb;
  rcVcopy(params.bmin, polys->bmin);
  rcVcopy(params.bmax, polys->bmax);
  params.cs = cs;
  params.ch = ch;
  params.buildBvTree = true;
  unsigned char* data = nullptr;
  int dataSize = 0;
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
    problem = "Detour could not pack the mesh (too many vertices for one tile?)";
    return nullptr;
  }

  auto surface = std::make_unique<Surface>();
  surface->settings = settings;
  surface->mesh.reset(dtAllocNavMesh());
  if (!surface->mesh || dtStatusFailed(surface->mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
    dtFree(data);
    problem = "Detour could not load the mesh";
    return nullptr;
  }
  surface->query.reset(dtAllocNavMeshQuery());
  if (!surface->query || dtStatusFailed(surface->query->init(surface->mesh.get(), kMaxQueryNodes))) {
    problem = "Detour could not make a query";
    return nullptr;
  }
  surface->crowd.reset(dtAllocCrowd());
  if (!surface->crowd || !surface->crowd->init(kMaxAgentsPerSurface, kCrowdAgentRadius, surface->mesh.get())) {
    problem = "Detour could not make a crowd";
    return nullptr;
  }
  dtObstacleAvoidanceParams avoidance = *surface->crowd->getObstacleAvoidanceParams(kAvoidanceHigh);
  avoidance.velBias = 0.5f;
  avoidance.adaptiveDivs = 7;
  avoidance.adaptiveRings = 3;
  avoidance.adaptiveDepth = 3;
  surface->crowd->setObstacleAvoidanceParams(kAvoidanceHigh, &avoidance);
  surface->filter.setIncludeFlags(kWalkableFlag);
  surface->filter.setExcludeFlags(0);
  return surface;
}

class DetourNavigation final : public Navigation {
 public:
  ~DetourNavigation() override {
    for (auto& [id, record] : agents_) ForgetAgent(*record.agent);
  }

  bool BuildSurface(const std::string& name, const NavMeshSource& source,
                    const NavBuildSettings& settings) override {
    std::string problem;
    std::unique_ptr<Surface> built = BuildMesh(source, settings, problem);
    if (!built) {
      Log::Error("navigation surface \"" + name + "\" not built: " + problem);
      return false;
    }
    // The old crowd goes with the old mesh: take its agents off, then put them on the new one.
    std::vector<std::pair<Record*, Goal>> moved;
    for (auto& [id, record] : agents_) {
      if (record.surface != name) continue;
      moved.emplace_back(&record, record.goal);
      record.on = nullptr;
      record.index = -1;
    }
    surfaces_[name] = std::move(built);
    for (auto& [record, goal] : moved) {
      record->goal = Goal::None;
      if (!Join(*record, true)) continue;
      if (goal == Goal::Moving)
        RequestPath(*record, record->destination);
      else
        record->goal = goal;
    }
    return true;
  }

  void ClearSurfaces() override {
    for (auto& [id, record] : agents_) {
      record.on = nullptr;
      record.index = -1;
      record.goal = Goal::None;
    }
    surfaces_.clear();
  }

  bool HasSurface(const std::string& name) const override { return surfaces_.count(name) != 0; }

  bool SamplePosition(const std::string& name, const Vector3& point, float maxDistance,
                      Vector3& nearest) const override {
    const Surface* surface = FindSurface(name);
    if (!surface || !(maxDistance >= 0) || !std::isfinite(maxDistance)) return false;
    const Vector3 half(maxDistance, maxDistance + 2 * surface->settings.cellHeight, maxDistance);
    dtPolyRef ref;
    Vector3 found;
    if (!Snap(*surface, point, half, ref, found) || GroundDistance(point, found) > maxDistance) return false;
    nearest = found;
    return true;
  }

  bool FindPath(const std::string& name, const Vector3& from, const Vector3& to,
                std::vector<Vector3>& corners) const override {
    corners.clear();
    const Surface* surface = FindSurface(name);
    if (!surface) return false;
    const Vector3 half = PlacementHalfExtents(0, 0, surface->settings);
    dtPolyRef startRef, endRef;
    Vector3 start, end;
    if (!Snap(*surface, from, half, startRef, start) || !Snap(*surface, to, half, endRef, end)) return false;
    float startPos[3], endPos[3];
    ToFloats(start, startPos);
    ToFloats(end, endPos);
    std::vector<dtPolyRef> path(kMaxPathPolys);
    int pathCount = 0;
    if (dtStatusFailed(surface->query->findPath(startRef, endRef, startPos, endPos, &surface->filter, path.data(),
                                                &pathCount, kMaxPathPolys)) ||
        pathCount == 0)
      return false;
    const bool complete = path[pathCount - 1] == endRef;
    if (!complete) {
      float wanted[3];
      dtVcopy(wanted, endPos);
      surface->query->closestPointOnPoly(path[pathCount - 1], wanted, endPos, nullptr);
    }
    std::vector<float> points(kMaxCorners * 3);
    std::vector<unsigned char> flags(kMaxCorners);
    std::vector<dtPolyRef> refs(kMaxCorners);
    int count = 0;
    if (dtStatusFailed(surface->query->findStraightPath(startPos, endPos, path.data(), pathCount, points.data(),
                                                        flags.data(), refs.data(), &count, kMaxCorners)))
      return false;
    for (int i = 0; i < count; ++i) corners.push_back(FromFloats(&points[i * 3]));
    return complete;
  }

  void Update(float deltaTime) override {
    const float step = std::isfinite(deltaTime) ? std::clamp(deltaTime, 0.0f, kMaxCrowdStep) : 0.0f;
    for (auto& [id, record] : agents_) Sync(record);
    if (step <= 0) return;
    for (auto& [name, surface] : surfaces_) surface->crowd->update(step, nullptr);
    for (auto& [id, record] : agents_)
      if (record.on) AfterStep(record, step);
  }

  uint32_t AddAgent(NavAgent& agent) override {
    if (nextId_ == 0) nextId_ = 1;
    const uint32_t id = nextId_++;
    Record& record = agents_[id];
    record.agent = &agent;
    record.surface = agent.surface;
    Join(record, true);
    return id;
  }

  void RemoveAgent(uint32_t id) override {
    auto found = agents_.find(id);
    if (found == agents_.end()) return;
    Leave(found->second);
    agents_.erase(found);
  }

  bool SetAgentDestination(uint32_t id, const Vector3& target, Vector3& snapped) override {
    Record* record = FindRecord(id);
    if (!record) return false;
    const std::string& name = record->agent->gameObject().name;
    if (!record->on) {
      Log::Warning("SetDestination: NavAgent " + name + " is not on a navigation mesh");
      return false;
    }
    if (!RequestPath(*record, target)) {
      Log::Warning("SetDestination: " + Format(target) + " for NavAgent " + name + " is off the \"" +
                   record->surface + "\" navigation mesh");
      return false;
    }
    snapped = record->destination;
    return true;
  }

  void ResetAgentPath(uint32_t id) override {
    Record* record = FindRecord(id);
    if (!record || !record->on) return;
    Halt(*record, false);
    record->goal = Goal::None;
    record->SetRemaining(0);
  }

  void SetAgentVelocity(uint32_t id, const Vector3& velocity) override {
    Record* record = FindRecord(id);
    if (!record || !record->on || !Finite(velocity)) return;
    dtCrowdAgent* agent = record->on->crowd->getEditableAgent(record->index);
    dtVset(agent->vel, velocity.x, 0, velocity.z);
  }

  bool WarpAgent(uint32_t id, const Vector3& position) override {
    Record* record = FindRecord(id);
    if (!record) return false;
    const Surface* surface = FindSurface(record->surface);
    if (!surface) return false;
    const NavAgent& agent = *record->agent;
    dtPolyRef ref;
    Vector3 nearest;
    if (!Snap(*surface, position, PlacementHalfExtents(agent.radius, agent.height, surface->settings), ref, nearest))
      return false;
    Leave(*record);
    record->goal = Goal::None;
    record->SetRemaining(0);
    record->agent->transform().SetPosition(position);
    return Join(*record, true);
  }

  NavAgentState AgentState(uint32_t id) const override {
    NavAgentState state;
    const Record* record = FindRecord(id);
    if (!record || !record->on) return state;
    const dtCrowdAgent* agent = record->on->crowd->getEditableAgent(record->index);
    state.onMesh = true;
    state.velocity = FromFloats(agent->vel);
    if (record->goal == Goal::Moving) {
      state.pathPending = Pending(*agent);
      state.hasPath = !state.pathPending;
      if (!state.pathPending && record->remainingStale) record->SetRemaining(CorridorDistance(*record->on, *agent));
      state.remainingDistance = state.pathPending ? kInfinity : record->remaining;
    } else if (record->goal == Goal::Arrived) {
      state.remainingDistance = record->remaining;
    }
    return state;
  }

 private:
  enum class Goal { None, Moving, Arrived };

  struct Record {
    NavAgent* agent = nullptr;
    std::string surface;      // the surface joined, or waited for while off the mesh
    Surface* on = nullptr;    // null while off the mesh
    int index = -1;           // slot in the crowd
    Vector3 lastWritten{0, 0, 0};  // where the transform was left (a change means someone moved it)
    Vector3 lastTried{0, 0, 0};    // where joining last failed
    float heightOffset = 0;  // the transform's height above the mesh, kept while it moves
    Goal goal = Goal::None;
    Vector3 destination{0, 0, 0};
    // Ground distance left; while stale, the corridor as the last step left it
    // has not been measured yet (nothing changes it before the next step).
    mutable float remaining = 0;
    mutable bool remainingStale = false;

    void SetRemaining(float value) const {
      remaining = value;
      remainingStale = false;
    }
  };

  static bool Pending(const dtCrowdAgent& agent) {
    if (agent.targetReplan) return false;  // still following the old corridor
    return agent.targetState == DT_CROWDAGENT_TARGET_REQUESTING ||
           agent.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
           agent.targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
  }

  Surface* FindSurface(const std::string& name) const {
    auto found = surfaces_.find(name);
    return found == surfaces_.end() ? nullptr : found->second.get();
  }

  Record* FindRecord(uint32_t id) {
    auto found = agents_.find(id);
    return found == agents_.end() ? nullptr : &found->second;
  }

  const Record* FindRecord(uint32_t id) const {
    auto found = agents_.find(id);
    return found == agents_.end() ? nullptr : &found->second;
  }

  // `crowded`: the agent had neighbours on the last step.
  static dtCrowdAgentParams MakeParams(const NavAgent& agent, bool following, bool crowded) {
    dtCrowdAgentParams params{};
    params.radius = AtLeast(agent.radius, 0.01f);
    params.height = AtLeast(agent.height, 0.01f);
    params.maxAcceleration = AtLeast(agent.acceleration, 0);
    params.maxSpeed = agent.isStopped() ? 0.0f : AtLeast(agent.speed, 0);
    params.pathOptimizationRange = params.radius * 30;
    params.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
    if (agent.obstacleAvoidance()) {
      params.collisionQueryRange = params.radius * 8;
      // Sampling also shies from walls, which would slow an agent crawling to any
      // destination near an edge; the corridor keeps it off walls, so sample only
      // with other agents about. With no speed Detour's sampling divides by zero.
      if (following && crowded && params.maxSpeed > 0) params.updateFlags |= DT_CROWD_OBSTACLE_AVOIDANCE;
    } else {
      // The crowd pushes apart every pair of neighbours; an agent that sees none is never pushed.
      params.collisionQueryRange = kNoNeighbourRange;
    }
    params.separationWeight = 0;
    params.obstacleAvoidanceType = kAvoidanceHigh;
    params.queryFilterType = 0;
    return params;
  }

  // Places the agent on its surface at its transform; false leaves it off the mesh.
  bool Join(Record& record, bool warn) {
    NavAgent& agent = *record.agent;
    const std::string& name = agent.gameObject().name;
    const Vector3 at = agent.transform().position();
    record.lastTried = at;
    Surface* surface = FindSurface(record.surface);
    if (!surface) {
      if (warn) Log::Warning("NavAgent " + name + ": there is no walkable surface \"" + record.surface + "\"");
      return false;
    }
    dtPolyRef ref;
    Vector3 nearest;
    if (!Snap(*surface, at, PlacementHalfExtents(agent.radius, agent.height, surface->settings), ref, nearest)) {
      // Pooled and seated objects are enabled off the mesh all the time: a note, not a fault.
      if (warn) Log::Info("NavAgent " + name + " at " + Format(at) + " is off the \"" + record.surface +
                             "\" navigation mesh");
      return false;
    }
    const dtCrowdAgentParams params = MakeParams(agent, false, false);
    float position[3];
    ToFloats(nearest, position);
    const int index = surface->crowd->addAgent(position, &params);
    if (index < 0) {
      Log::Warning("NavAgent " + name + ": the \"" + record.surface + "\" crowd is full");
      return false;
    }
    record.on = surface;
    record.index = index;
    record.heightOffset = at.y - nearest.y;
    record.lastWritten = Vector3(kInfinity);
    WriteTransform(record, position);
    return true;
  }

  void Leave(Record& record) {
    if (record.on) record.on->crowd->removeAgent(record.index);
    record.on = nullptr;
    record.index = -1;
  }

  bool RequestPath(Record& record, const Vector3& target) {
    const NavAgent& agent = *record.agent;
    dtPolyRef ref;
    Vector3 nearest;
    if (!Snap(*record.on, target, PlacementHalfExtents(agent.radius, agent.height, record.on->settings), ref,
              nearest))
      return false;
    float position[3];
    ToFloats(nearest, position);
    if (!record.on->crowd->requestMoveTarget(record.index, ref, position)) return false;
    record.goal = Goal::Moving;
    record.destination = nearest;
    record.SetRemaining(kInfinity);
    return true;
  }

  // Velocity requests keep an agent still; a reset target would keep its last desired velocity.
  void Halt(Record& record, bool now) {
    const float zero[3] = {0, 0, 0};
    record.on->crowd->requestMoveVelocity(record.index, zero);
    if (!now) return;
    dtCrowdAgent* agent = record.on->crowd->getEditableAgent(record.index);
    dtVset(agent->vel, 0, 0, 0);
    dtVset(agent->nvel, 0, 0, 0);
    dtVset(agent->dvel, 0, 0, 0);
  }

  // Follows changes made since the last step: surface name, transform moved by others, fields.
  void Sync(Record& record) {
    NavAgent& agent = *record.agent;
    if (agent.surface != record.surface) {
      Leave(record);
      record.goal = Goal::None;
      record.surface = agent.surface;
      Join(record, true);
    }
    const Vector3 at = agent.transform().position();
    if (record.on && Moved(at, record.lastWritten, kMovedEpsilon)) {
      // The crowd owns positions: an agent moved from outside leaves and rejoins where it now is.
      const bool walking = record.goal == Goal::Moving;
      Leave(record);
      record.goal = Goal::None;
      if (Join(record, true) && walking) RequestPath(record, record.destination);
    } else if (!record.on && Moved(at, record.lastTried, kMovedEpsilon)) {
      Join(record, false);
    }
    if (!record.on) return;
    const bool crowded = record.on->crowd->getAgent(record.index)->nneis > 0;
    const dtCrowdAgentParams params = MakeParams(agent, record.goal == Goal::Moving, crowded);
    record.on->crowd->updateAgentParameters(record.index, &params);
  }

  void AfterStep(Record& record, float step) {
    dtCrowdAgent* crowdAgent = record.on->crowd->getEditableAgent(record.index);
    NavAgent& agent = *record.agent;
    if (crowdAgent->state == DT_CROWDAGENT_STATE_INVALID) {
      Log::Warning("NavAgent " + agent.gameObject().name + " lost the \"" + record.surface + "\" navigation mesh");
      Leave(record);
      record.goal = Goal::None;
      return;
    }
    if (record.goal == Goal::Moving) {
      const unsigned char target = crowdAgent->targetState;
      if (target == DT_CROWDAGENT_TARGET_FAILED) {
        Log::Warning("NavAgent " + agent.gameObject().name + " found no path to " + Format(record.destination));
        Halt(record, false);
        record.goal = Goal::None;
        record.SetRemaining(0);
      } else if (target == DT_CROWDAGENT_TARGET_NONE || target == DT_CROWDAGENT_TARGET_VELOCITY) {
        record.goal = Goal::None;
        record.SetRemaining(0);
      } else if (!Pending(*crowdAgent)) {
        if (!agent.isStopped() && MayArrive(agent, *crowdAgent, step)) {
          record.SetRemaining(CorridorDistance(*record.on, *crowdAgent));
          CheckArrival(record, *crowdAgent, step);
        } else {
          // Far from the end: measured only when asked, from this same corridor.
          record.remainingStale = true;
        }
      }
    }
    WriteTransform(record, crowdAgent->npos);
    if (agent.updateRotation) Turn(agent, crowdAgent->vel, step);
  }

  // Whether the agent may be within arrival reach: the straight ground
  // distance to the end is a lower bound of the corridor's length, so only
  // agents near the end need the corridor measured every step.
  static bool MayArrive(const NavAgent& agent, const dtCrowdAgent& crowdAgent, float step) {
    float reach = agent.autoBraking ? kArriveDistance : std::max(kArriveDistance, agent.speed * step);
    if (agent.stoppingDistance > 0) reach = std::max(reach, agent.stoppingDistance);
    return !(GroundDistance(crowdAgent.npos, crowdAgent.corridor.getTarget()) > reach + kArrivalSlack);
  }

  void CheckArrival(Record& record, dtCrowdAgent& crowdAgent, float step) {
    const NavAgent& agent = *record.agent;
    const float left = record.remaining;
    if (agent.stoppingDistance > 0 && left <= agent.stoppingDistance) {
      Halt(record, true);
      record.goal = Goal::Arrived;
      return;
    }
    const float landing = agent.autoBraking ? kArriveDistance : std::max(kArriveDistance, agent.speed * step);
    if (left > landing) return;
    // The crowd eases in without end; finish the last stretch along the surface.
    float end[3];
    dtVcopy(end, crowdAgent.corridor.getTarget());
    crowdAgent.corridor.movePosition(end, record.on->query.get(), &record.on->filter);
    dtVcopy(crowdAgent.npos, crowdAgent.corridor.getPos());
    Halt(record, true);
    record.goal = Goal::Arrived;
    record.SetRemaining(0);
  }

  // Ground length of the straight path along the agent's corridor to its end.
  static float CorridorDistance(const Surface& surface, const dtCrowdAgent& crowdAgent) {
    float points[kMaxCorners * 3];
    unsigned char flags[kMaxCorners];
    dtPolyRef refs[kMaxCorners];
    int count = 0;
    const float* end = crowdAgent.corridor.getTarget();
    if (dtStatusFailed(surface.query->findStraightPath(crowdAgent.npos, end, crowdAgent.corridor.getPath(),
                                                       crowdAgent.corridor.getPathCount(), points, flags, refs,
                                                       &count, kMaxCorners)) ||
        count == 0)
      return GroundDistance(crowdAgent.npos, end);
    float length = 0;
    const float* previous = crowdAgent.npos;
    for (int i = 0; i < count; ++i) {
      length += GroundDistance(previous, &points[i * 3]);
      previous = &points[i * 3];
    }
    if (count == kMaxCorners) length += GroundDistance(previous, end);
    return length;
  }

  void WriteTransform(Record& record, const float* position) {
    const Vector3 target(position[0], position[1] + record.heightOffset, position[2]);
    Transform& transform = record.agent->transform();
    if (Moved(target, record.lastWritten, 1e-6f)) transform.SetPosition(target);
    record.lastWritten = transform.position();
  }

  static void Turn(NavAgent& agent, const float* velocity, float step) {
    if (std::hypot(velocity[0], velocity[2]) < kTurnMinSpeed || !(agent.angularSpeed > 0)) return;
    Transform& transform = agent.transform();
    const Vector3 euler = transform.eulerAngles();
    const float wanted = glm::degrees(std::atan2(velocity[0], velocity[2]));
    const float maxTurn = agent.angularSpeed * step;
    const float turn = std::clamp(std::remainder(wanted - euler.y, 360.0f), -maxTurn, maxTurn);
    if (std::fabs(turn) < 1e-4f) return;
    transform.SetRotation(Euler(euler.x, euler.y + turn, euler.z));
  }

  std::map<std::string, std::unique_ptr<Surface>> surfaces_;
  std::map<uint32_t, Record> agents_;  // by id: the order agents joined, so runs repeat exactly
  uint32_t nextId_ = 1;
};

}  // namespace

std::unique_ptr<Navigation> Navigation::Create() { return std::make_unique<DetourNavigation>(); }

}  // namespace curb
