// The browser's navigation backend: Recast, Detour and DetourCrowd running in
// the page (npm's @recast-navigation, see navigation.js beside this file),
// addressed by surface id and crowd slot. CrowdNavigation.cpp keeps the
// agents over it, as over Detour on the desktop; the Detour version differs,
// so paths can differ slightly.

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/navigation/CrowdSurface.h"

extern "C" {
// C linkage keeps these names unmangled, so the page's script can supply them by name. The result
// is the new surface's id, or 0 on failure with the reason written into error; settings holds the
// twelve floats in the order BuildCrowdSurface packs them.
int curbside_nav_build(const float* vertices, int vertexCount, const int* triangles, int triangleCount,
                       const float* settings, char* error, int errorSize);
void curbside_nav_free(int surface);
uint32_t curbside_nav_nearest(int surface, const float* point, const float* halfExtents, float* nearest);
// Writes up to maxCorners points of three floats each and returns how many, so corners needs
// maxCorners * 3 floats.
int curbside_nav_path(int surface, const float* from, const float* to, const float* halfExtents, float* corners,
                      int maxCorners, int* complete);
int curbside_nav_move_along(int surface, const float* from, const float* to, const float* halfExtents, float* out);
int curbside_nav_add_agent(int surface, const float* position, const float* params, int flags);
void curbside_nav_agent_params(int surface, int index, const float* params, int flags);
void curbside_nav_remove_agent(int surface, int index);
int curbside_nav_request_target(int surface, int index, uint32_t ref, const float* position);
void curbside_nav_request_velocity(int surface, int index, const float* velocity);
// out must have room for thirteen floats, laid out as Read unpacks them.
void curbside_nav_agent_read(int surface, int index, float* out);
// SetVelocity passes a null position and MoveToTarget a null velocity, each for the half it does
// not mean to change.
void curbside_nav_agent_write(int surface, int index, const float* position, const float* velocity, int every);
void curbside_nav_update(int surface, float deltaTime);
}

namespace curb {
namespace {

constexpr int kAgentInvalid = 0;  // DetourCrowd's agent state

void ToFloats(const Vector3& v, float* out) {
  out[0] = v.x;
  out[1] = v.y;
  out[2] = v.z;
}

Vector3 FromFloats(const float* v) { return Vector3(v[0], v[1], v[2]); }

// Packed as navigation.js reads them.
struct PackedParams {
  // Seven floats in the order Pack lists them; a change of order here must be made in
  // navigation.js too.
  float values[7];
  int flags;
};

PackedParams Pack(const CrowdAgentParams& p) {
  return PackedParams{{p.radius, p.height, p.maxAcceleration, p.maxSpeed, p.collisionQueryRange,
                       p.pathOptimizationRange, p.separationWeight},
                      p.updateFlags};
}

// Owns one surface of the page through its id. The destructor frees that surface, so copying is
// forbidden: two copies would free the same id twice. The methods flatten vectors into float
// arrays, because only plain numbers and pointers cross to the page.
class WebSurface final : public CrowdSurface {
 public:
  explicit WebSurface(int id) : id_(id) {}
  ~WebSurface() override { curbside_nav_free(id_); }
  WebSurface(const WebSurface&) = delete;
  WebSurface& operator=(const WebSurface&) = delete;

  uint32_t NearestPoly(const Vector3& point, const Vector3& halfExtents, Vector3& nearest) const override {
    float center[3], extents[3], found[3];
    ToFloats(point, center);
    ToFloats(halfExtents, extents);
    const uint32_t ref = curbside_nav_nearest(id_, center, extents, found);
    // Reference 0 means no polygon was found; the caller's nearest then keeps its old value.
    if (ref) nearest = FromFloats(found);
    return ref;
  }

  // Corners are appended to what the vector already holds, and a partial path is appended too: the
  // result is true only when there are corners and the page marks the path complete. A count of
  // zero or below adds nothing.
  bool FindPath(const Vector3& from, const Vector3& to, const Vector3& halfExtents,
                std::vector<Vector3>& corners) const override {
    float points[kMaxPathCorners * 3];
    int complete = 0;
    const int count = Path(from, to, halfExtents, points, &complete);
    for (int i = 0; i < count; ++i) corners.push_back(FromFloats(&points[i * 3]));
    return count > 0 && complete;
  }

  int AddAgent(const Vector3& position, const CrowdAgentParams& params) override {
    float at[3];
    ToFloats(position, at);
    const PackedParams packed = Pack(params);
    return curbside_nav_add_agent(id_, at, packed.values, packed.flags);
  }

  void SetAgentParams(int index, const CrowdAgentParams& params) override {
    const PackedParams packed = Pack(params);
    curbside_nav_agent_params(id_, index, packed.values, packed.flags);
  }

  void RemoveAgent(int index) override { curbside_nav_remove_agent(id_, index); }

  bool RequestTarget(int index, uint32_t poly, const Vector3& position) override {
    float at[3];
    ToFloats(position, at);
    return curbside_nav_request_target(id_, index, poly, at) != 0;
  }

  void RequestVelocity(int index, const Vector3& velocity) override {
    float wanted[3];
    ToFloats(velocity, wanted);
    curbside_nav_request_velocity(id_, index, wanted);
  }

  void SetVelocity(int index, const Vector3& velocity, bool all) override {
    float wanted[3];
    ToFloats(velocity, wanted);
    curbside_nav_agent_write(id_, index, nullptr, wanted, all ? 1 : 0);
  }

  void Step(float deltaTime) override { curbside_nav_update(id_, deltaTime); }

  // Unpacks the page's flat record: floats 0 to 2 are the position, 3 to 5 the velocity, 6 to 8
  // the target, then state, target state, replan flag and neighbour count. The integers travel as
  // floats and are cast back. The view is a snapshot, so it goes stale after the next Step.
  CrowdAgentView Read(int index) const override {
    float raw[13];
    curbside_nav_agent_read(id_, index, raw);
    CrowdAgentView view;
    view.position = FromFloats(raw);
    view.velocity = FromFloats(raw + 3);
    view.target = FromFloats(raw + 6);
    view.valid = static_cast<int>(raw[9]) != kAgentInvalid;
    view.targetState = static_cast<int>(raw[10]);
    view.targetReplan = raw[11] != 0;
    view.neighbours = static_cast<int>(raw[12]);
    return view;
  }

  // A fresh path: the page's crowd does not show its corridor.
  int CornersToTarget(int, const CrowdAgentView& agent, const Vector3& halfExtents,
                      Vector3* points) const override {
    // The agent's slot goes unused, since position and target come from the view. points must have
    // room for kMaxPathCorners entries, the most that Path can deliver.
    float found[kMaxPathCorners * 3];
    int complete = 0;
    const int count = Path(agent.position, agent.target, halfExtents, found, &complete);
    for (int i = 0; i < count; ++i) points[i] = FromFloats(&found[i * 3]);
    // A negative count from the page becomes 0, so callers can use the result as a length.
    return std::max(count, 0);
  }

  // Moves the agent along the surface towards its target without waiting for a Step. When the page
  // reports failure, both its agent and the caller's view stay as they were.
  void MoveToTarget(int index, CrowdAgentView& agent, const Vector3& halfExtents) override {
    float from[3], to[3], half[3], moved[3];
    ToFloats(agent.position, from);
    ToFloats(agent.target, to);
    ToFloats(halfExtents, half);
    if (!curbside_nav_move_along(id_, from, to, half, moved)) return;
    curbside_nav_agent_write(id_, index, moved, nullptr, 0);
    // The view gets the same point that was just written to the page, so the two agree without
    // another Read.
    agent.position = FromFloats(moved);
  }

 private:
  int Path(const Vector3& from, const Vector3& to, const Vector3& halfExtents, float* points, int* complete) const {
    float start[3], end[3], half[3];
    ToFloats(from, start);
    ToFloats(to, end);
    ToFloats(halfExtents, half);
    return curbside_nav_path(id_, start, end, half, points, kMaxPathCorners, complete);
  }

  int id_;  // the page's surface
};

}  // namespace

std::unique_ptr<CrowdSurface> BuildCrowdSurface(const CrowdMeshInput& input, const NavBuildSettings& settings,
                                                std::string& problem) {
  const float cs = settings.cellSize;
  // The bounding box starts from the first vertex, so the mesh must have at least one.
  float low[3] = {input.vertices[0], input.vertices[1], input.vertices[2]};
  float high[3] = {low[0], low[1], low[2]};
  for (int i = 0; i < input.vertexCount; ++i)
    for (int k = 0; k < 3; ++k) {
      low[k] = std::min(low[k], input.vertices[i * 3 + k]);
      high[k] = std::max(high[k], input.vertices[i * 3 + k]);
    }
  // Counts the grid cells over x and z only, as height adds none. A lot of 100 by 60 at cell size
  // 0.5 gives 201 * 121 = 24321 cells. The product is taken in double, and the check comes before
  // the build so that an oversized grid is never requested.
  if (static_cast<double>((high[0] - low[0]) / cs + 1) * ((high[2] - low[2]) / cs + 1) > kMaxGridCells) {
    problem = "area too large for cell size " + std::to_string(cs);
    return nullptr;
  }
  // Areas become cell counts by dividing by one cell's area: at cell size 0.5 a cell covers 0.25,
  // so an area of 2 is 8 cells. The minimum is held at one cell, and the merge size is never below
  // it.
  const float minRegion = std::max(1.0f, std::floor(kMinRegionArea / (cs * cs)));
  const float mergeRegion = std::max(minRegion, std::floor(kMergeRegionArea / (cs * cs)));
  // The order is fixed by what the page reads. The edge length is given in cells, while the
  // agent's sizes stay in world units.
  const float packed[12] = {settings.cellSize,      settings.cellHeight, settings.agentRadius,
                            settings.agentHeight,   settings.agentMaxClimb, settings.maxSlope,
                            minRegion,              mergeRegion,         std::floor(kMaxEdgeLength / cs),
                            kMaxAgentsPerSurface,   kCrowdAgentRadius,   kMaxQueryNodes};
  // Zero-filled, so a failure that writes no message still leaves a terminated string for problem.
  char error[256] = {};
  const int id = curbside_nav_build(input.vertices.data(), input.vertexCount, input.triangles.data(),
                                    input.triangleCount, packed, error, sizeof error);
  if (!id) {
    problem = error;
    return nullptr;
  }
  // From here the WebSurface owns the id and frees it when destroyed.
  return std::make_unique<WebSurface>(id);
}

}  // namespace curb
