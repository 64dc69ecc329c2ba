// Navigation in the browser: the same service as the desktop's Detour backend,
// with Recast, Detour and DetourCrowd running in the page (npm's
// @recast-navigation, see navigation.js beside this file). The agent
// bookkeeping matches the desktop's; the mesh build, the queries and the crowd
// are theirs, a different Detour version, so paths can differ slightly.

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

extern "C" {
int curbside_nav_build(const float* vertices, int vertexCount, const int* triangles, int triangleCount,
                       const float* settings, char* error, int errorSize);
void curbside_nav_free(int surface);
uint32_t curbside_nav_nearest(int surface, const float* point, const float* halfExtents, float* nearest);
int curbside_nav_path(int surface, const float* from, const float* to, const float* halfExtents, float* corners,
                      int maxCorners, int* complete);
int curbside_nav_move_along(int surface, const float* from, const float* to, const float* halfExtents, float* out);
int curbside_nav_add_agent(int surface, const float* position, const float* params, int flags);
void curbside_nav_agent_params(int surface, int index, const float* params, int flags);
void curbside_nav_remove_agent(int surface, int index);
int curbside_nav_request_target(int surface, int index, uint32_t ref, const float* position);
void curbside_nav_request_velocity(int surface, int index, const float* velocity);
void curbside_nav_agent_read(int surface, int index, float* out);
void curbside_nav_agent_write(int surface, int index, const float* position, const float* velocity, int every);
void curbside_nav_update(int surface, float deltaTime);
}

namespace curb {
namespace {

// DetourCrowd's values, which the page's module does not export.
enum : int {
  kAgentInvalid = 0,
  kTargetNone = 0,
  kTargetFailed = 1,
  kTargetRequesting = 3,
  kTargetWaitingForQueue = 4,
  kTargetWaitingForPath = 5,
  kTargetVelocity = 6,
};
enum : int {
  kAnticipateTurns = 1,
  kObstacleAvoidanceFlag = 2,
  kOptimizeVis = 8,
  kOptimizeTopo = 16,
};
constexpr float kMaxCrowdStep = 0.1f;  // longer steps let agents cut through corners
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
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// One agent's view of its crowd slot, read back after each step.
struct CrowdAgentView {
  float npos[3];
  float vel[3];
  float target[3];
  int state = 0;
  int targetState = 0;
  bool targetReplan = false;
  int neighbours = 0;
};

struct Surface {
  NavBuildSettings settings;
  int id = 0;  // the page's surface
  ~Surface() {
    if (id) curbside_nav_free(id);
  }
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

bool Snap(const Surface& surface, const Vector3& point, const Vector3& halfExtents, uint32_t& ref,
          Vector3& nearest) {
  ref = 0;
  if (!Finite(point)) return false;
  float center[3], extents[3], found[3];
  ToFloats(point, center);
  ToFloats(halfExtents, extents);
  ref = curbside_nav_nearest(surface.id, center, extents, found);
  if (!ref) return false;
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

std::unique_ptr<Surface> BuildMesh(const NavMeshSource& source, const NavBuildSettings& settings,
                                   std::string& problem) {
  problem = CheckSource(source, settings);
  if (!problem.empty()) return nullptr;
  const float cs = settings.cellSize;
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
  Vector3 low = source.vertices[0], high = source.vertices[0];
  for (const Vector3& v : source.vertices) {
    low = glm::min(low, v);
    high = glm::max(high, v);
  }
  if (static_cast<double>((high.x - low.x) / cs + 1) * ((high.z - low.z) / cs + 1) > kMaxGridCells) {
    problem = "area too large for cell size " + std::to_string(cs);
    return nullptr;
  }
  const float minRegion = std::max(1.0f, std::floor(kMinRegionArea / (cs * cs)));
  const float mergeRegion = std::max(minRegion, std::floor(kMergeRegionArea / (cs * cs)));
  const float packed[9] = {settings.cellSize, settings.cellHeight, settings.agentRadius, settings.agentHeight,
                           settings.agentMaxClimb, settings.maxSlope, minRegion, mergeRegion,
                           std::floor(kMaxEdgeLength / cs)};
  char error[256] = {};
  auto surface = std::make_unique<Surface>();
  surface->settings = settings;
  surface->id = curbside_nav_build(vertices.data(), vertexCount, triangles.data(), triangleCount, packed, error,
                                   sizeof error);
  if (!surface->id) {
    problem = error;
    return nullptr;
  }
  return surface;
}

class WebNavigation final : public Navigation {
 public:
  ~WebNavigation() override {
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
    uint32_t ref;
    Vector3 found;
    if (!Snap(*surface, point, half, ref, found) || GroundDistance(point, found) > maxDistance) return false;
    nearest = found;
    return true;
  }

  bool FindPath(const std::string& name, const Vector3& from, const Vector3& to,
                std::vector<Vector3>& corners) const override {
    corners.clear();
    const Surface* surface = FindSurface(name);
    if (!surface || !Finite(from) || !Finite(to)) return false;
    float start[3], end[3], half[3];
    ToFloats(from, start);
    ToFloats(to, end);
    ToFloats(PlacementHalfExtents(0, 0, surface->settings), half);
    std::vector<float> points(kMaxCorners * 3);
    int complete = 0;
    const int count = curbside_nav_path(surface->id, start, end, half, points.data(), kMaxCorners, &complete);
    for (int i = 0; i < count; ++i) corners.push_back(FromFloats(&points[i * 3]));
    return count > 0 && complete;
  }

  void Update(float deltaTime) override {
    const float step = std::isfinite(deltaTime) ? std::clamp(deltaTime, 0.0f, kMaxCrowdStep) : 0.0f;
    for (auto& [id, record] : agents_) Sync(record);
    if (step <= 0) return;
    for (auto& [name, surface] : surfaces_) curbside_nav_update(surface->id, step);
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
    const float wanted[3] = {velocity.x, 0, velocity.z};
    curbside_nav_agent_write(record->on->id, record->index, nullptr, wanted, 0);
  }

  bool WarpAgent(uint32_t id, const Vector3& position) override {
    Record* record = FindRecord(id);
    if (!record) return false;
    const Surface* surface = FindSurface(record->surface);
    if (!surface) return false;
    const NavAgent& agent = *record->agent;
    uint32_t ref;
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
    const CrowdAgentView agent = Read(*record);
    state.onMesh = true;
    state.velocity = FromFloats(agent.vel);
    if (record->goal == Goal::Moving) {
      state.pathPending = Pending(agent);
      state.hasPath = !state.pathPending;
      if (!state.pathPending && record->remainingStale) record->SetRemaining(CorridorDistance(*record->on, agent));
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

  static bool Pending(const CrowdAgentView& agent) {
    if (agent.targetReplan) return false;  // still following the old corridor
    return agent.targetState == kTargetRequesting || agent.targetState == kTargetWaitingForQueue ||
           agent.targetState == kTargetWaitingForPath;
  }

  static CrowdAgentView Read(const Record& record) {
    float raw[13];
    curbside_nav_agent_read(record.on->id, record.index, raw);
    CrowdAgentView view;
    std::copy(raw, raw + 3, view.npos);
    std::copy(raw + 3, raw + 6, view.vel);
    std::copy(raw + 6, raw + 9, view.target);
    view.state = static_cast<int>(raw[9]);
    view.targetState = static_cast<int>(raw[10]);
    view.targetReplan = raw[11] != 0;
    view.neighbours = static_cast<int>(raw[12]);
    return view;
  }

  // Packed as navigation.js reads them.
  struct AgentParams {
    float values[7];
    int flags;
  };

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
  static AgentParams MakeParams(const NavAgent& agent, bool following, bool crowded) {
    struct {
      float radius, height, maxAcceleration, maxSpeed, collisionQueryRange, pathOptimizationRange, separationWeight;
      int updateFlags;
    } params{};
    params.radius = AtLeast(agent.radius, 0.01f);
    params.height = AtLeast(agent.height, 0.01f);
    params.maxAcceleration = AtLeast(agent.acceleration, 0);
    params.maxSpeed = agent.isStopped() ? 0.0f : AtLeast(agent.speed, 0);
    params.pathOptimizationRange = params.radius * 30;
    params.updateFlags = kAnticipateTurns | kOptimizeVis | kOptimizeTopo;
    if (agent.obstacleAvoidance()) {
      params.collisionQueryRange = params.radius * 8;
      // Sampling also shies from walls, which would slow an agent crawling to any
      // destination near an edge; the corridor keeps it off walls, so sample only
      // with other agents about. With no speed Detour's sampling divides by zero.
      if (following && crowded && params.maxSpeed > 0) params.updateFlags |= kObstacleAvoidanceFlag;
    } else {
      // The crowd pushes apart every pair of neighbours; an agent that sees none is never pushed.
      params.collisionQueryRange = kNoNeighbourRange;
    }
    params.separationWeight = 0;
    return AgentParams{{params.radius, params.height, params.maxAcceleration, params.maxSpeed,
                        params.collisionQueryRange, params.pathOptimizationRange, params.separationWeight},
                       params.updateFlags};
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
    uint32_t ref;
    Vector3 nearest;
    if (!Snap(*surface, at, PlacementHalfExtents(agent.radius, agent.height, surface->settings), ref, nearest)) {
      // Pooled and seated objects are enabled off the mesh all the time: a note, not a fault.
      if (warn) Log::Info("NavAgent " + name + " at " + Format(at) + " is off the \"" + record.surface +
                             "\" navigation mesh");
      return false;
    }
    const AgentParams params = MakeParams(agent, false, false);
    float position[3];
    ToFloats(nearest, position);
    const int index = curbside_nav_add_agent(surface->id, position, params.values, params.flags);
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
    if (record.on) curbside_nav_remove_agent(record.on->id, record.index);
    record.on = nullptr;
    record.index = -1;
  }

  bool RequestPath(Record& record, const Vector3& target) {
    const NavAgent& agent = *record.agent;
    uint32_t ref;
    Vector3 nearest;
    if (!Snap(*record.on, target, PlacementHalfExtents(agent.radius, agent.height, record.on->settings), ref,
              nearest))
      return false;
    float position[3];
    ToFloats(nearest, position);
    if (!curbside_nav_request_target(record.on->id, record.index, ref, position)) return false;
    record.goal = Goal::Moving;
    record.destination = nearest;
    record.SetRemaining(kInfinity);
    return true;
  }

  // Velocity requests keep an agent still; a reset target would keep its last desired velocity.
  void Halt(Record& record, bool now) {
    const float zero[3] = {0, 0, 0};
    curbside_nav_request_velocity(record.on->id, record.index, zero);
    if (!now) return;
    curbside_nav_agent_write(record.on->id, record.index, nullptr, zero, 1);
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
    const bool crowded = Read(record).neighbours > 0;
    const AgentParams params = MakeParams(agent, record.goal == Goal::Moving, crowded);
    curbside_nav_agent_params(record.on->id, record.index, params.values, params.flags);
  }

  void AfterStep(Record& record, float step) {
    CrowdAgentView crowdAgent = Read(record);
    NavAgent& agent = *record.agent;
    if (crowdAgent.state == kAgentInvalid) {
      Log::Warning("NavAgent " + agent.gameObject().name + " lost the \"" + record.surface + "\" navigation mesh");
      Leave(record);
      record.goal = Goal::None;
      return;
    }
    if (record.goal == Goal::Moving) {
      const int target = crowdAgent.targetState;
      if (target == kTargetFailed) {
        Log::Warning("NavAgent " + agent.gameObject().name + " found no path to " + Format(record.destination));
        Halt(record, false);
        record.goal = Goal::None;
        record.SetRemaining(0);
      } else if (target == kTargetNone || target == kTargetVelocity) {
        record.goal = Goal::None;
        record.SetRemaining(0);
      } else if (!Pending(crowdAgent)) {
        if (!agent.isStopped() && MayArrive(agent, crowdAgent, step)) {
          record.SetRemaining(CorridorDistance(*record.on, crowdAgent));
          CheckArrival(record, crowdAgent, step);
        } else {
          // Far from the end: measured only when asked, from this same corridor.
          record.remainingStale = true;
        }
      }
    }
    if (!record.on) return;
    WriteTransform(record, crowdAgent.npos);
    if (agent.updateRotation) Turn(agent, crowdAgent.vel, step);
  }

  // Whether the agent may be within arrival reach: the straight ground
  // distance to the end is a lower bound of the corridor's length, so only
  // agents near the end need the corridor measured every step.
  static bool MayArrive(const NavAgent& agent, const CrowdAgentView& crowdAgent, float step) {
    float reach = agent.autoBraking ? kArriveDistance : std::max(kArriveDistance, agent.speed * step);
    if (agent.stoppingDistance > 0) reach = std::max(reach, agent.stoppingDistance);
    return !(GroundDistance(crowdAgent.npos, crowdAgent.target) > reach + kArrivalSlack);
  }

  void CheckArrival(Record& record, CrowdAgentView& crowdAgent, float step) {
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
    float half[3], moved[3];
    ToFloats(PlacementHalfExtents(agent.radius, agent.height, record.on->settings), half);
    if (curbside_nav_move_along(record.on->id, crowdAgent.npos, crowdAgent.target, half, moved)) {
      std::copy(moved, moved + 3, crowdAgent.npos);
      const float zero[3] = {0, 0, 0};
      curbside_nav_agent_write(record.on->id, record.index, moved, zero, 1);
    }
    Halt(record, true);
    record.goal = Goal::Arrived;
    record.SetRemaining(0);
  }

  // Ground length of the straight path from the agent to its end (a fresh
  // path: the page's crowd does not show its corridor).
  static float CorridorDistance(const Surface& surface, const CrowdAgentView& crowdAgent) {
    float points[kMaxCorners * 3];
    float half[3];
    ToFloats(PlacementHalfExtents(0, 0, surface.settings), half);
    int complete = 0;
    const int count =
        curbside_nav_path(surface.id, crowdAgent.npos, crowdAgent.target, half, points, kMaxCorners, &complete);
    if (count <= 0) return GroundDistance(crowdAgent.npos, crowdAgent.target);
    float length = 0;
    const float* previous = crowdAgent.npos;
    for (int i = 0; i < count; ++i) {
      length += GroundDistance(previous, &points[i * 3]);
      previous = &points[i * 3];
    }
    if (count == kMaxCorners) length += GroundDistance(previous, crowdAgent.target);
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

std::unique_ptr<Navigation> Navigation::Create() { return std::make_unique<WebNavigation>(); }

}  // namespace curb
