// The desktop's navigation backend: Recast builds the mesh, Detour answers
// the queries and DetourCrowd moves the agents, one of each per surface.
// CrowdNavigation.cpp keeps the agents over it.

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/navigation/CrowdSurface.h"

namespace curb {
namespace {

// Turns triangle soup into a Detour navigation mesh and serves path queries and crowd movement
// over it. BuildCrowdSurface runs the Recast stages in sequence, with each stage reading what an
// earlier one left, packs the polygons into one Detour tile and hands that to a DetourSurface.
// Equip must then give the surface a query and a crowd before any other method is called; Copy
// does the same over the shared mesh. Crowd calls go by slot index, and a suspended slot is kept
// by clearing the crowd's own active flag and listing the index in suspended_.
constexpr int kMaxPathPolys = 256;
constexpr unsigned short kWalkableFlag = 1;  // the crowd's default filter rejects polygons with no flags
// Index of the crowd's avoidance preset: Equip tunes this entry and Params points the agents at
// it, so the two must agree.
constexpr unsigned char kAvoidanceHigh = 0;

// Params and Read pass flags and target states through as plain integers without translating them,
// so a mismatch in numbering has to stop the build here.
static_assert(kCrowdAnticipateTurns == int{DT_CROWD_ANTICIPATE_TURNS} &&
              kCrowdObstacleAvoidance == int{DT_CROWD_OBSTACLE_AVOIDANCE} &&
              kCrowdOptimizeVis == int{DT_CROWD_OPTIMIZE_VIS} && kCrowdOptimizeTopo == int{DT_CROWD_OPTIMIZE_TOPO});
static_assert(kCrowdTargetNone == int{DT_CROWDAGENT_TARGET_NONE} &&
              kCrowdTargetFailed == int{DT_CROWDAGENT_TARGET_FAILED} &&
              kCrowdTargetValid == int{DT_CROWDAGENT_TARGET_VALID} &&
              kCrowdTargetRequesting == int{DT_CROWDAGENT_TARGET_REQUESTING} &&
              kCrowdTargetWaitingForQueue == int{DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE} &&
              kCrowdTargetWaitingForPath == int{DT_CROWDAGENT_TARGET_WAITING_FOR_PATH} &&
              kCrowdTargetVelocity == int{DT_CROWDAGENT_TARGET_VELOCITY});

// Deleter that carries the library's free function in its type. It has no state, so the unique_ptr
// need not store a function pointer, and Recast and Detour objects go back through the allocator
// they came from.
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
// Shared: copies of a surface walk the same mesh with crowds of their own.
using NavMeshPtr = std::shared_ptr<dtNavMesh>;
using QueryPtr = std::unique_ptr<dtNavMeshQuery, FreeWith<dtFreeNavMeshQuery>>;
using CrowdPtr = std::unique_ptr<dtCrowd, FreeWith<dtFreeCrowd>>;

// Keeps Recast's first error so the build failure can say why.
class RecastContext : public rcContext {
 public:
  // True switches logging on; with it off rcContext would not call doLog and firstError would stay
  // empty.
  RecastContext() : rcContext(true) {}
  std::string firstError;

 protected:
  void doLog(const rcLogCategory category, const char* message, const int length) override {
    // Later errors are dropped, and the text is taken by its given length.
    if (category == RC_LOG_ERROR && firstError.empty()) firstError.assign(message, static_cast<size_t>(length));
  }
};

void ToFloats(const Vector3& v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

Vector3 FromFloats(const float* v) { return Vector3(v[0], v[1], v[2]); }

class DetourSurface final : public CrowdSurface {
 public:
  // Declared in this order so the crowd and query go before the mesh they use.
  NavMeshPtr mesh;
  // Searches use the query's own node pool even through const methods, so two threads must not
  // search one surface at the same time. That is also why copies share the mesh but not the query.
  QueryPtr query;
  CrowdPtr crowd;
  // For the searches this class makes itself; the crowd steers with filters of its own.
  dtQueryFilter filter;

  // The query and the crowd over `mesh`, as every surface starts; false with `problem` set.
  bool Equip(std::string& problem) {
    // The mesh must be set before this runs, since both the query and the crowd are bound to it
    // here.
    query.reset(dtAllocNavMeshQuery());
    if (!query || dtStatusFailed(query->init(mesh.get(), kMaxQueryNodes))) {
      problem = "Detour could not make a query";
      return false;
    }
    crowd.reset(dtAllocCrowd());
    if (!crowd || !crowd->init(kMaxAgentsPerSurface, kCrowdAgentRadius, mesh.get())) {
      problem = "Detour could not make a crowd";
      return false;
    }
    // Copied from the preset, changed and written back, so the fields not named here keep Detour's
    // defaults.
    dtObstacleAvoidanceParams avoidance = *crowd->getObstacleAvoidanceParams(kAvoidanceHigh);
    avoidance.velBias = 0.5f;
    avoidance.adaptiveDivs = 7;
    avoidance.adaptiveRings = 3;
    avoidance.adaptiveDepth = 3;
    crowd->setObstacleAvoidanceParams(kAvoidanceHigh, &avoidance);
    filter.setIncludeFlags(kWalkableFlag);
    filter.setExcludeFlags(0);
    return true;
  }

  // A listed slot is held by an agent, is inactive in the crowd and appears once. AddAgent, Resume
  // and RemoveAgent rely on this.
  std::vector<int> suspended_;  // slots of suspended agents, inactive to the crowd

  std::unique_ptr<CrowdSurface> Copy() const override {
    // Agents and suspended slots are not carried over. If Equip fails its message is dropped and
    // the caller sees just null.
    auto copy = std::make_unique<DetourSurface>();
    copy->mesh = mesh;
    std::string problem;
    if (!copy->Equip(problem)) return nullptr;
    return copy;
  }

  uint32_t NearestPoly(const Vector3& point, const Vector3& halfExtents, Vector3& nearest) const override {
    float center[3], extents[3], found[3];
    ToFloats(point, center);
    ToFloats(halfExtents, extents);
    dtPolyRef ref = 0;
    // Detour reports success with a zero reference when no polygon lies in the box, so both are
    // checked. On 0 the caller's `nearest` is left untouched.
    if (dtStatusFailed(query->findNearestPoly(center, extents, &filter, &ref, found)) || !ref) return 0;
    nearest = FromFloats(found);
    return ref;
  }

  bool FindPath(const Vector3& from, const Vector3& to, const Vector3& halfExtents,
                std::vector<Vector3>& corners) const override {
    Vector3 start{0, 0, 0}, end{0, 0, 0};
    const dtPolyRef startRef = NearestPoly(from, halfExtents, start);
    const dtPolyRef endRef = NearestPoly(to, halfExtents, end);
    if (!startRef || !endRef) return false;
    float startPos[3], endPos[3];
    ToFloats(start, startPos);
    ToFloats(end, endPos);
    std::vector<dtPolyRef> path(kMaxPathPolys);
    int pathCount = 0;
    if (dtStatusFailed(query->findPath(startRef, endRef, startPos, endPos, &filter, path.data(), &pathCount,
                                       kMaxPathPolys)) ||
        pathCount == 0)
      return false;
    // Detour also succeeds when it can't reach the goal, returning the way to the nearest polygon
    // it found. A last polygon other than endRef is what tells a partial path from a whole one.
    const bool complete = path[pathCount - 1] == endRef;
    if (!complete) {
      // The goal lies outside the last polygon reached, so the end is pulled onto that polygon.
      // The copy keeps the wanted point intact while endPos is overwritten.
      float wanted[3];
      dtVcopy(wanted, endPos);
      query->closestPointOnPoly(path[pathCount - 1], wanted, endPos, nullptr);
    }
    std::vector<float> points(kMaxPathCorners * 3);
    std::vector<unsigned char> flags(kMaxPathCorners);
    std::vector<dtPolyRef> refs(kMaxPathCorners);
    int count = 0;
    if (dtStatusFailed(query->findStraightPath(startPos, endPos, path.data(), pathCount, points.data(),
                                               flags.data(), refs.data(), &count, kMaxPathCorners)))
      return false;
    // Corners are appended, so whatever the caller already had in the vector stays in front. A
    // partial path is filled in too, with false returned.
    for (int i = 0; i < count; ++i) corners.push_back(FromFloats(&points[i * 3]));
    return complete;
  }

  int AddAgent(const Vector3& position, const CrowdAgentParams& params) override {
    float at[3];
    ToFloats(position, at);
    const dtCrowdAgentParams detour = Params(params);
    // The crowd takes the first inactive slot: a suspended agent's is not free.
    for (int index : suspended_) crowd->getEditableAgent(index)->active = true;
    // With agents in slots 0, 1 and 2 and slot 1 suspended, the loop above makes 1 look taken, so
    // the new agent gets 3. Without it the crowd would reuse slot 1 and overwrite the agent held
    // there. The flags must be cleared again before the next Step, also when the crowd is full and
    // the result is negative.
    const int index = crowd->addAgent(at, &detour);
    for (int held : suspended_) crowd->getEditableAgent(held)->active = false;
    return index;
  }

  // Out of the crowd's steps, every field kept; its slot stays taken.
  bool Suspend(int index) override {
    dtCrowdAgent* agent = crowd->getEditableAgent(index);
    // Refuses an index out of range, an empty slot and a slot already suspended, which keeps
    // duplicates out of suspended_.
    if (!agent || !agent->active) return false;
    agent->active = false;
    suspended_.push_back(index);
    return true;
  }

  void Resume(int index) override {
    const auto held = std::find(suspended_.begin(), suspended_.end(), index);
    // Resuming a slot that was not suspended does nothing, so an empty slot can't be switched on
    // by mistake.
    if (held == suspended_.end()) return;
    suspended_.erase(held);
    crowd->getEditableAgent(index)->active = true;
  }

  void SetAgentParams(int index, const CrowdAgentParams& params) override {
    const dtCrowdAgentParams detour = Params(params);
    crowd->updateAgentParameters(index, &detour);
  }

  void RemoveAgent(int index) override {
    // The entry has to go along with the agent. Left behind, it would make AddAgent treat the free
    // slot as taken, and would later deactivate a new agent placed there.
    suspended_.erase(std::remove(suspended_.begin(), suspended_.end(), index), suspended_.end());
    crowd->removeAgent(index);
  }

  bool RequestTarget(int index, uint32_t poly, const Vector3& position) override {
    float at[3];
    ToFloats(position, at);
    // False when the index is out of range or `poly` is 0, so a failed NearestPoly result is
    // turned down here. The path itself is worked out during later steps.
    return crowd->requestMoveTarget(index, poly, at);
  }

  void RequestVelocity(int index, const Vector3& velocity) override {
    float wanted[3];
    ToFloats(velocity, wanted);
    crowd->requestMoveVelocity(index, wanted);
  }

  void SetVelocity(int index, const Vector3& velocity, bool all) override {
    dtCrowdAgent* agent = crowd->getEditableAgent(index);
    // The crowd accelerates from vel towards nvel in a step. Setting vel alone therefore lets the
    // agent speed up again towards its old goal velocity, while setting all three to zero leaves
    // nothing pulling it on.
    ToFloats(velocity, agent->vel);
    if (!all) return;
    ToFloats(velocity, agent->nvel);
    ToFloats(velocity, agent->dvel);
  }

  void Step(float deltaTime) override { crowd->update(deltaTime, nullptr); }

  CrowdAgentView Read(int index) const override {
    // The slot must be in range, as the pointer is not checked. A suspended agent can still be
    // read, since its fields stay in place.
    const dtCrowdAgent& agent = *crowd->getAgent(index);
    CrowdAgentView view;
    view.position = FromFloats(agent.npos);
    view.velocity = FromFloats(agent.vel);
    view.target = FromFloats(agent.corridor.getTarget());
    view.valid = agent.state != DT_CROWDAGENT_STATE_INVALID;
    view.targetState = agent.targetState;
    view.targetReplan = agent.targetReplan;
    view.neighbours = agent.nneis;
    return view;
  }

  // Along the corridor the crowd follows.
  int CornersToTarget(int index, const CrowdAgentView&, const Vector3&, Vector3* points) const override {
    const dtCrowdAgent& agent = *crowd->getAgent(index);
    float found[kMaxPathCorners * 3];
    unsigned char flags[kMaxPathCorners];
    dtPolyRef refs[kMaxPathCorners];
    int count = 0;
    // Pulls a straight line through the polygons the corridor already holds, so no new search is
    // made. `points` must have room for kMaxPathCorners entries.
    if (dtStatusFailed(query->findStraightPath(agent.npos, agent.corridor.getTarget(), agent.corridor.getPath(),
                                               agent.corridor.getPathCount(), found, flags, refs, &count,
                                               kMaxPathCorners)))
      return 0;
    for (int i = 0; i < count; ++i) points[i] = FromFloats(&found[i * 3]);
    return count;
  }

  void MoveToTarget(int index, CrowdAgentView& view, const Vector3&) override {
    dtCrowdAgent* agent = crowd->getEditableAgent(index);
    float end[3];
    dtVcopy(end, agent->corridor.getTarget());
    // Slides along the mesh from the corridor's position, so the agent can't cut across a gap, and
    // the corridor's polygons are updated on the way.
    agent->corridor.movePosition(end, query.get(), &filter);
    // The corridor may stop before the target, so its own position is read back. Without this the
    // agent and its corridor would disagree at the next step.
    dtVcopy(agent->npos, agent->corridor.getPos());
    view.position = FromFloats(agent->npos);
  }

 private:
  static dtCrowdAgentParams Params(const CrowdAgentParams& params) {
    dtCrowdAgentParams detour{};
    detour.radius = params.radius;
    detour.height = params.height;
    detour.maxAcceleration = params.maxAcceleration;
    detour.maxSpeed = params.maxSpeed;
    detour.collisionQueryRange = params.collisionQueryRange;
    detour.pathOptimizationRange = params.pathOptimizationRange;
    detour.separationWeight = params.separationWeight;
    // Detour keeps the flags in one byte; the four defined ones add up to 27, so they fit.
    detour.updateFlags = static_cast<unsigned char>(params.updateFlags);
    detour.obstacleAvoidanceType = kAvoidanceHigh;
    // Filter 0 of the crowd, which is left at its defaults.
    detour.queryFilterType = 0;
    return detour;
  }
};

}  // namespace

// Runs the Recast pipeline and wraps the result for Detour.
std::unique_ptr<CrowdSurface> BuildCrowdSurface(const CrowdMeshInput& input, const NavBuildSettings& settings,
                                                std::string& problem) {
  const float cs = settings.cellSize;
  const float ch = settings.cellHeight;
  const int vertexCount = input.vertexCount;
  const int triangleCount = input.triangleCount;
  const std::vector<float>& vertices = input.vertices;
  const std::vector<int>& triangles = input.triangles;

  RecastContext context;
  // Triangles start as unwalkable, and the call below marks those whose upward normal is within
  // maxSlope. This depends on the winding: a triangle facing down stays unwalkable.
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
  // Widened before multiplying, because 65536 by 65536 cells would overflow an int. A grid of 4096
  // by 4096 is exactly at the limit and still passes.
  if (static_cast<long long>(width) * depth > kMaxGridCells) {
    problem = "area too large for cell size " + std::to_string(cs);
    return nullptr;
  }
  // Rounded with a little slack: 0.3 / 0.1 is 2.9999998 in floats.
  const int walkableHeight = static_cast<int>(std::ceil(settings.agentHeight / ch - 1e-3f));
  // Height and radius round up and climb rounds down, so the agent is not taken for smaller or
  // more nimble than it is. At climb 0.3 and cell height 0.1, 2.9999998 plus 0.001 floors to 3,
  // where the bare quotient would give 2.
  const int walkableClimb = static_cast<int>(std::floor(settings.agentMaxClimb / ch + 1e-3f));
  const int walkableRadius = static_cast<int>(std::ceil(settings.agentRadius / cs - 1e-3f));

  // Names the step and adds Recast's first error if there was one. The null it returns converts to
  // the empty surface pointer.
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
  // Has to follow the filter above, which makes low obstacles walkable from the span beneath them;
  // run the other way round, spans without headroom could be marked walkable again.
  rcFilterWalkableLowHeightSpans(&context, walkableHeight, *solid);

  CompactPtr compact(rcAllocCompactHeightfield());
  if (!compact || !rcBuildCompactHeightfield(&context, walkableHeight, walkableClimb, *solid, *compact))
    return failed("could not build the compact height field");
  // The compact field now holds what the later stages read, so the large height field is freed
  // early.
  solid.reset();
  // Shrinks the area by the agent's radius, so that an agent's centre can follow a polygon's edge
  // without its body crossing the real boundary. A radius of zero has nothing to erode.
  if (walkableRadius > 0 && !rcErodeWalkableArea(&context, walkableRadius, *compact))
    return failed("could not keep the agent radius clear of the edges");
  if (!rcBuildDistanceField(&context, *compact)) return failed("could not build the distance field");
  // Areas become cell counts. At cell size 0.25 a cell covers 0.0625, so 0.05 gives 0.8, cut to 0
  // and raised to 1, while the merge size is 32. The outer max keeps the merge size from falling
  // below the minimum with coarse cells.
  const int minRegion = std::max(1, static_cast<int>(kMinRegionArea / (cs * cs)));
  const int mergeRegion = std::max(minRegion, static_cast<int>(kMergeRegionArea / (cs * cs)));
  if (!rcBuildRegions(&context, *compact, 0, minRegion, mergeRegion)) return failed("could not build regions");

  ContoursPtr contours(rcAllocContourSet());
  // The outline may stray 1.3 cells from the traced edge, and the longest edge is converted from
  // world units to cells: 12 at cell size 0.25 is 48.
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
  // The query filter accepts a polygon by its flags, not its area, so without this step no search
  // would find any ground.
  for (int i = 0; i < polys->npolys; ++i) polys->flags[i] = polys->areas[i] != RC_NULL_AREA ? kWalkableFlag : 0;

  // Starts zeroed, which leaves off-mesh links out and puts the single tile at the origin. The
  // arrays are borrowed from polys and detail, which must live until the data is packed.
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
  // These three are in world units, unlike the cell counts passed to Recast above.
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

  auto surface = std::make_unique<DetourSurface>();
  surface->mesh = NavMeshPtr(dtAllocNavMesh(), dtFreeNavMesh);
  // With DT_TILE_FREE_DATA the mesh takes over the buffer once it has loaded; when loading fails
  // the buffer is still ours, hence the dtFree below.
  if (!surface->mesh || dtStatusFailed(surface->mesh->init(data, dataSize, DT_TILE_FREE_DATA))) {
    dtFree(data);
    problem = "Detour could not load the mesh";
    return nullptr;
  }
  if (!surface->Equip(problem)) return nullptr;
  return surface;
}

}  // namespace curb
