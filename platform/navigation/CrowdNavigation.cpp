// The navigation service over a backend's meshes and crowds (CrowdSurface.h):
// one surface per name, and the agents' bookkeeping every backend shares —
// joining and leaving the crowd, following transforms moved from outside,
// paths, arrival, stopping distance, turning toward the velocity.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/log/Log.h"
#include "platform/navigation/CrowdSurface.h"
#include "platform/navigation/NavAgent.h"
#include "platform/navigation/Navigation.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Transform.h"

namespace curb {
namespace {

constexpr float kMaxCrowdStep = 0.1f;  // longer steps let agents cut through corners
constexpr float kArriveDistance = 0.05f;
// Margin on the straight-line test before an agent's corridor is measured.
constexpr float kArrivalSlack = 0.25f;
constexpr float kPlacementSlack = 0.5f;
constexpr float kMovedEpsilon = 1e-3f;
constexpr float kTurnMinSpeed = 0.1f;
constexpr float kNoNeighbourRange = 0.01f;
// Margin on the neighbour range before a standing agent rejoins the crowd's step.
constexpr float kWakeSlack = 0.1f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

struct Surface {
  NavBuildSettings settings;
  std::unique_ptr<CrowdSurface> crowd;
};

bool Finite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Clamps to at least `low`, NaN included.
float AtLeast(float value, float low) { return value > low ? value : low; }

float GroundDistance(const Vector3& a, const Vector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

bool Moved(const Vector3& a, const Vector3& b, float epsilon) {
  return !(std::fabs(a.x - b.x) <= epsilon && std::fabs(a.y - b.y) <= epsilon && std::fabs(a.z - b.z) <= epsilon);
}

std::string Format(const Vector3& v) {
  char text[96];
  std::snprintf(text, sizeof text, "(%.2f, %.2f, %.2f)", v.x, v.y, v.z);
  return text;
}

// How far from the mesh an agent (or its destination) may stand and still be moved onto it.
Vector3 PlacementHalfExtents(float radius, float height, const NavBuildSettings& settings) {
  const float horizontal = kPlacementSlack + 2 * std::max(AtLeast(radius, 0), settings.agentRadius);
  const float vertical = 0.5f * std::max(AtLeast(height, 0), settings.agentHeight) + settings.agentMaxClimb;
  return Vector3(horizontal, vertical, horizontal);
}

Vector3 PlacementHalfExtents(const NavAgent& agent, const Surface& surface) {
  return PlacementHalfExtents(agent.radius, agent.height, surface.settings);
}

bool Snap(const Surface& surface, const Vector3& point, const Vector3& halfExtents, uint32_t& poly,
          Vector3& nearest) {
  poly = 0;
  if (!Finite(point)) return false;
  Vector3 found;
  poly = surface.crowd->NearestPoly(point, halfExtents, found);
  if (!poly) return false;
  nearest = found;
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

bool SameSettings(const NavBuildSettings& a, const NavBuildSettings& b) {
  return a.cellSize == b.cellSize && a.cellHeight == b.cellHeight && a.agentRadius == b.agentRadius &&
         a.agentHeight == b.agentHeight && a.agentMaxClimb == b.agentMaxClimb && a.maxSlope == b.maxSlope;
}

class MeshMemo final : public NavMeshMemo {
 public:
  // A few scenes' worth: a tool plays one scene, a test a handful.
  static constexpr size_t kMostKept = 8;

  struct Kept {
    NavMeshSource source;
    NavBuildSettings settings;
    std::unique_ptr<CrowdSurface> surface;  // never stepped: copies start from it
  };

  const CrowdSurface* Find(const NavMeshSource& source, const NavBuildSettings& settings) const {
    for (const Kept& kept : kept_)
      if (SameSettings(kept.settings, settings) && kept.source.triangles == source.triangles &&
          kept.source.vertices == source.vertices)
        return kept.surface.get();
    return nullptr;
  }

  void Keep(const NavMeshSource& source, const NavBuildSettings& settings, std::unique_ptr<CrowdSurface> surface) {
    if (!surface) return;
    if (kept_.size() >= kMostKept) kept_.erase(kept_.begin());
    kept_.push_back(Kept{source, settings, std::move(surface)});
  }

 private:
  std::vector<Kept> kept_;
};

// Checks the geometry and hands it to the backend; null with `problem` set on failure.
std::unique_ptr<Surface> BuildMesh(const NavMeshSource& source, const NavBuildSettings& settings,
                                   std::string& problem, MeshMemo* memo) {
  problem = CheckSource(source, settings);
  if (!problem.empty()) return nullptr;
  if (const CrowdSurface* kept = memo ? memo->Find(source, settings) : nullptr)
    if (std::unique_ptr<CrowdSurface> crowd = kept->Copy()) {
      auto surface = std::make_unique<Surface>();
      surface->settings = settings;
      surface->crowd = std::move(crowd);
      return surface;
    }
  CrowdMeshInput input;
  input.vertexCount = static_cast<int>(source.vertices.size());
  input.triangleCount = static_cast<int>(source.triangles.size() / 3);
  input.vertices.resize(source.vertices.size() * 3);
  for (int i = 0; i < input.vertexCount; ++i) {
    input.vertices[i * 3] = source.vertices[i].x;
    input.vertices[i * 3 + 1] = source.vertices[i].y;
    input.vertices[i * 3 + 2] = source.vertices[i].z;
  }
  input.triangles = source.triangles;
  std::vector<int>& triangles = input.triangles;
  // Ground counts from either side: turn down-facing triangles up, as Recast only walks on +y faces.
  for (int t = 0; t < input.triangleCount; ++t) {
    const Vector3& a = source.vertices[triangles[t * 3]];
    const Vector3& b = source.vertices[triangles[t * 3 + 1]];
    const Vector3& c = source.vertices[triangles[t * 3 + 2]];
    if (glm::cross(b - a, c - a).y < 0) std::swap(triangles[t * 3 + 1], triangles[t * 3 + 2]);
  }
  std::unique_ptr<CrowdSurface> crowd = BuildCrowdSurface(input, settings, problem);
  if (!crowd) return nullptr;
  if (memo) memo->Keep(source, settings, crowd->Copy());
  auto surface = std::make_unique<Surface>();
  surface->settings = settings;
  surface->crowd = std::move(crowd);
  return surface;
}

class CrowdNavigation final : public Navigation {
 public:
  ~CrowdNavigation() override {
    for (auto& [id, record] : agents_) ForgetAgent(*record.agent);
  }

  bool BuildSurface(const std::string& name, const NavMeshSource& source,
                    const NavBuildSettings& settings) override {
    std::string problem;
    std::unique_ptr<Surface> built = BuildMesh(source, settings, problem, memo_.get());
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
      record.parked = false;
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
      record.parked = false;
      record.goal = Goal::None;
    }
    surfaces_.clear();
  }

  void ShareMeshes(std::shared_ptr<NavMeshMemo> memo) override { memo_ = std::static_pointer_cast<MeshMemo>(memo); }

  bool HasSurface(const std::string& name) const override { return surfaces_.count(name) != 0; }

  bool SamplePosition(const std::string& name, const Vector3& point, float maxDistance,
                      Vector3& nearest) const override {
    const Surface* surface = FindSurface(name);
    if (!surface || !(maxDistance >= 0) || !std::isfinite(maxDistance)) return false;
    const Vector3 half(maxDistance, maxDistance + 2 * surface->settings.cellHeight, maxDistance);
    uint32_t poly;
    Vector3 found;
    if (!Snap(*surface, point, half, poly, found) || GroundDistance(point, found) > maxDistance) return false;
    nearest = found;
    return true;
  }

  bool FindPath(const std::string& name, const Vector3& from, const Vector3& to,
                std::vector<Vector3>& corners) const override {
    corners.clear();
    const Surface* surface = FindSurface(name);
    if (!surface || !Finite(from) || !Finite(to)) return false;
    return surface->crowd->FindPath(from, to, PlacementHalfExtents(0, 0, surface->settings), corners);
  }

  void Update(float deltaTime) override {
    const float step = std::isfinite(deltaTime) ? std::clamp(deltaTime, 0.0f, kMaxCrowdStep) : 0.0f;
    for (auto& [id, record] : agents_) Sync(record);
    if (step <= 0) return;
    WakeNearWalkers();
    for (auto& [name, surface] : surfaces_) surface->crowd->Step(step);
    for (auto& [id, record] : agents_)
      if (record.parked)
        WriteTransform(record, record.parkedAt);  // held where the crowd left it, as a step would
      else if (record.on)
        AfterStep(record, step);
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
    if (record->parked) Unpark(*record);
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
    if (record->parked) {
      // A standing agent told to stand is left where it is.
      if (velocity.x == 0 && velocity.z == 0) return;
      Unpark(*record);
    }
    record->on->crowd->SetVelocity(record->index, Vector3(velocity.x, 0, velocity.z), false);
  }

  bool WarpAgent(uint32_t id, const Vector3& position) override {
    Record* record = FindRecord(id);
    if (!record) return false;
    const Surface* surface = FindSurface(record->surface);
    if (!surface) return false;
    uint32_t poly;
    Vector3 nearest;
    if (!Snap(*surface, position, PlacementHalfExtents(*record->agent, *surface), poly, nearest)) return false;
    Leave(*record);
    record->goal = Goal::None;
    record->SetRemaining(0);
    record->agent->transform().SetPosition(position);
    return Join(*record, true);
  }

  bool AgentOnMesh(uint32_t id) const override {
    const Record* record = FindRecord(id);
    return record && record->on;
  }

  int steppedAgentCount() const override {
    return static_cast<int>(std::count_if(agents_.begin(), agents_.end(), [](const auto& entry) {
      return entry.second.on && !entry.second.parked;
    }));
  }

  NavAgentState AgentState(uint32_t id) const override { return State(id, std::nullopt); }

  bool AgentFartherThan(uint32_t id, float reach) const override {
    const NavAgentState state = State(id, reach);
    return state.pathPending || state.remainingDistance > reach;
  }

 private:
  // With `reach`, a path not measured yet whose straight ground line to the
  // end is already longer reads as infinitely long: the path is never
  // shorter than that line (the slack covers rounding), and the length
  // measured later comes from the same corridor.
  NavAgentState State(uint32_t id, std::optional<float> reach) const {
    NavAgentState state;
    const Record* record = FindRecord(id);
    if (!record || !record->on) return state;
    state.onMesh = true;
    // A suspended agent reads as the crowd last left it.
    const CrowdAgentView agent = record->on->crowd->Read(record->index);
    state.velocity = agent.velocity;
    if (record->goal == Goal::Moving) {
      state.pathPending = Pending(agent);
      state.hasPath = !state.pathPending;
      if (!state.pathPending && record->remainingStale) {
        if (reach && GroundDistance(agent.position, agent.target) > *reach + kArrivalSlack) {
          state.remainingDistance = kInfinity;
          return state;
        }
        record->SetRemaining(DistanceLeft(*record, agent));
      }
      state.remainingDistance = state.pathPending ? kInfinity : record->remaining;
    } else if (record->goal == Goal::Arrived) {
      state.remainingDistance = record->remaining;
    }
    return state;
  }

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
    // At rest (arrived, without a path, or stopped) for two steps:
    // suspended from the crowd's steps, so it costs nothing a frame, until it
    // is sent somewhere, let go, moved, taken off, or a walker comes within
    // neighbour range (it then takes the step as it would have in the crowd).
    // The first step at rest settles it on the surface and trims its
    // corridor; after that a step changes nothing of an agent that arrived or
    // has no path. A stopped one on a path would still have its corridor
    // tidied and its turn at the crowd's path optimisation; it keeps both as
    // they were when it stopped.
    bool parked = false;
    bool restedLastStep = false;
    CrowdAgentParams applied;  // what the crowd agent was last given
    // The transform's Euler angles, kept with the rotation they were read from.
    Quaternion anglesOf = Identity();
    Vector3 angles{0, 0, 0};
    bool anglesKept = false;
    Vector3 parkedAt{0, 0, 0};  // the crowd's position of it when it was suspended

    void SetRemaining(float value) const {
      remaining = value;
      remainingStale = false;
    }
  };

  static bool Pending(const CrowdAgentView& agent) {
    if (agent.targetReplan) return false;  // still following the old corridor
    return agent.targetState == kCrowdTargetRequesting || agent.targetState == kCrowdTargetWaitingForQueue ||
           agent.targetState == kCrowdTargetWaitingForPath;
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
  static CrowdAgentParams MakeParams(const NavAgent& agent, bool following, bool crowded) {
    CrowdAgentParams params;
    params.radius = AtLeast(agent.radius, 0.01f);
    params.height = AtLeast(agent.height, 0.01f);
    params.maxAcceleration = AtLeast(agent.acceleration, 0);
    params.maxSpeed = agent.isStopped() ? 0.0f : AtLeast(agent.speed, 0);
    params.pathOptimizationRange = params.radius * 30;
    params.updateFlags = kCrowdAnticipateTurns | kCrowdOptimizeVis | kCrowdOptimizeTopo;
    if (agent.obstacleAvoidance()) {
      params.collisionQueryRange = params.radius * 8;
      // Sampling also shies from walls, which would slow an agent crawling to any
      // destination near an edge; the corridor keeps it off walls, so sample only
      // with other agents about. With no speed Detour's sampling divides by zero.
      if (following && crowded && params.maxSpeed > 0) params.updateFlags |= kCrowdObstacleAvoidance;
    } else {
      // The crowd pushes apart every pair of neighbours; an agent that sees none is never pushed.
      params.collisionQueryRange = kNoNeighbourRange;
    }
    params.separationWeight = 0;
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
    uint32_t poly;
    Vector3 nearest;
    if (!Snap(*surface, at, PlacementHalfExtents(agent, *surface), poly, nearest)) {
      // Pooled and seated objects are enabled off the mesh all the time: a routine note.
      if (warn) Log::Debug("NavAgent " + name + " at " + Format(at) + " is off the \"" + record.surface +
                             "\" navigation mesh");
      return false;
    }
    const CrowdAgentParams params = MakeParams(agent, false, false);
    const int index = surface->crowd->AddAgent(nearest, params);
    if (index < 0) {
      Log::Warning("NavAgent " + name + ": the \"" + record.surface + "\" crowd is full");
      return false;
    }
    record.on = surface;
    record.index = index;
    record.restedLastStep = false;
    record.applied = params;
    record.heightOffset = at.y - nearest.y;
    record.lastWritten = Vector3(kInfinity);
    WriteTransform(record, nearest);
    return true;
  }

  void Leave(Record& record) {
    if (record.on) record.on->crowd->RemoveAgent(record.index);
    record.on = nullptr;
    record.index = -1;
    record.parked = false;
    record.restedLastStep = false;
  }

  void Park(Record& record) {
    record.parkedAt = record.on->crowd->Read(record.index).position;
    record.parked = record.on->crowd->Suspend(record.index);
  }

  // Back into the crowd's steps as it was when it stopped.
  void Unpark(Record& record) {
    record.on->crowd->Resume(record.index);
    record.parked = false;
    record.restedLastStep = false;
  }

  // Still after a step, and nothing to take it anywhere while its fields stay as they are.
  static bool AtRest(const Record& record, const CrowdAgentView& crowdAgent) {
    if (crowdAgent.velocity != Vector3(0, 0, 0)) return false;
    if (record.goal != Goal::Moving) return true;
    return record.agent->isStopped() && !Pending(crowdAgent);
  }

  // How far the crowd looks for an agent's neighbours (as MakeParams sets it).
  static float NeighbourRange(const NavAgent& agent) {
    return agent.obstacleAvoidance() ? AtLeast(agent.radius, 0.01f) * 8 : kNoNeighbourRange;
  }

  // A standing agent that a stepped one comes near enough to be its
  // neighbour would be shoved (and shove back): it takes this step as it
  // would have in the crowd. Only neighbours act on each other in a step.
  void WakeNearWalkers() {
    standing_.clear();
    walking_.clear();
    for (auto& [id, record] : agents_)
      if (record.parked)
        standing_.push_back(&record);
      else if (record.on)
        walking_.push_back(&record);
    if (standing_.empty() || walking_.empty()) return;
    for (Record* still : standing_)
      for (const Record* walker : walking_) {
        if (walker->on != still->on) continue;
        const float reach = NeighbourRange(*still->agent) + NeighbourRange(*walker->agent) + kWakeSlack;
        const float dx = walker->lastWritten.x - still->parkedAt.x, dz = walker->lastWritten.z - still->parkedAt.z;
        if (dx * dx + dz * dz > reach * reach) continue;
        // Still at rest: suspended again after this step unless it is shoved.
        still->on->crowd->Resume(still->index);
        still->parked = false;
        SetParams(*still);
        break;
      }
  }

  bool RequestPath(Record& record, const Vector3& target) {
    uint32_t poly;
    Vector3 nearest;
    if (!Snap(*record.on, target, PlacementHalfExtents(*record.agent, *record.on), poly, nearest)) return false;
    if (!record.on->crowd->RequestTarget(record.index, poly, nearest)) return false;
    record.goal = Goal::Moving;
    record.destination = nearest;
    record.SetRemaining(kInfinity);
    return true;
  }

  // Velocity requests keep an agent still; a reset target would keep its last desired velocity.
  void Halt(Record& record, bool now) {
    const Vector3 zero(0, 0, 0);
    record.on->crowd->RequestVelocity(record.index, zero);
    if (now) record.on->crowd->SetVelocity(record.index, zero, true);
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
    // Let go: back into the steps, to walk on.
    if (record.parked && record.goal == Goal::Moving && !agent.isStopped()) Unpark(record);
    if (record.parked) return;
    SetParams(record);
  }

  // The crowd copies the parameters in; the same ones again change nothing.
  void SetParams(Record& record) {
    const bool crowded = record.on->crowd->Read(record.index).neighbours > 0;
    const CrowdAgentParams params = MakeParams(*record.agent, record.goal == Goal::Moving, crowded);
    if (SameParams(params, record.applied)) return;
    record.on->crowd->SetAgentParams(record.index, params);
    record.applied = params;
  }

  static bool SameParams(const CrowdAgentParams& a, const CrowdAgentParams& b) {
    return a.radius == b.radius && a.height == b.height && a.maxAcceleration == b.maxAcceleration &&
           a.maxSpeed == b.maxSpeed && a.collisionQueryRange == b.collisionQueryRange &&
           a.pathOptimizationRange == b.pathOptimizationRange && a.separationWeight == b.separationWeight &&
           a.updateFlags == b.updateFlags;
  }

  void AfterStep(Record& record, float step) {
    CrowdAgentView crowdAgent = record.on->crowd->Read(record.index);
    NavAgent& agent = *record.agent;
    if (!crowdAgent.valid) {
      Log::Warning("NavAgent " + agent.gameObject().name + " lost the \"" + record.surface + "\" navigation mesh");
      Leave(record);
      record.goal = Goal::None;
      return;
    }
    if (record.goal == Goal::Moving) {
      const int target = crowdAgent.targetState;
      if (target == kCrowdTargetFailed) {
        Log::Warning("NavAgent " + agent.gameObject().name + " found no path to " + Format(record.destination));
        Halt(record, false);
        record.goal = Goal::None;
        record.SetRemaining(0);
      } else if (target == kCrowdTargetNone || target == kCrowdTargetVelocity) {
        record.goal = Goal::None;
        record.SetRemaining(0);
      } else if (!Pending(crowdAgent)) {
        if (!agent.isStopped() && MayArrive(agent, crowdAgent, step)) {
          record.SetRemaining(DistanceLeft(record, crowdAgent));
          CheckArrival(record, crowdAgent, step);
        } else {
          // Far from the end: measured only when asked, from this same corridor.
          record.remainingStale = true;
        }
      }
    }
    WriteTransform(record, crowdAgent.position);
    if (agent.updateRotation) Turn(record, crowdAgent.velocity, step);
    const bool resting = AtRest(record, crowdAgent);
    if (resting && record.restedLastStep) Park(record);
    record.restedLastStep = resting;
  }

  // Whether the agent may be within arrival reach: the straight ground
  // distance to the end is a lower bound of the corridor's length, so only
  // agents near the end need the corridor measured every step.
  static bool MayArrive(const NavAgent& agent, const CrowdAgentView& crowdAgent, float step) {
    float reach = agent.autoBraking ? kArriveDistance : std::max(kArriveDistance, agent.speed * step);
    if (agent.stoppingDistance > 0) reach = std::max(reach, agent.stoppingDistance);
    return !(GroundDistance(crowdAgent.position, crowdAgent.target) > reach + kArrivalSlack);
  }

  void CheckArrival(Record& record, CrowdAgentView& crowdAgent, float step) {
    const NavAgent& agent = *record.agent;
    const float left = record.remaining;
    if (agent.stoppingDistance > 0 && left <= agent.stoppingDistance) {
      Arrive(record, crowdAgent);
      return;
    }
    const float landing = agent.autoBraking ? kArriveDistance : std::max(kArriveDistance, agent.speed * step);
    if (left > landing) return;
    // The crowd eases in without end; finish the last stretch along the surface.
    record.on->crowd->MoveToTarget(record.index, crowdAgent, PlacementHalfExtents(agent, *record.on));
    Arrive(record, crowdAgent);
    record.SetRemaining(0);
  }

  // Stops the agent dead; the step's velocity goes too, so it does not turn on arriving.
  void Arrive(Record& record, CrowdAgentView& crowdAgent) {
    Halt(record, true);
    crowdAgent.velocity = Vector3(0, 0, 0);
    record.goal = Goal::Arrived;
  }

  // Ground length of the straight path from the agent on to its end.
  float DistanceLeft(const Record& record, const CrowdAgentView& crowdAgent) const {
    Vector3 points[kMaxPathCorners];
    const int count = record.on->crowd->CornersToTarget(
        record.index, crowdAgent, PlacementHalfExtents(0, 0, record.on->settings), points);
    if (count <= 0) return GroundDistance(crowdAgent.position, crowdAgent.target);
    float length = 0;
    Vector3 previous = crowdAgent.position;
    for (int i = 0; i < count; ++i) {
      length += GroundDistance(previous, points[i]);
      previous = points[i];
    }
    if (count == kMaxPathCorners) length += GroundDistance(previous, crowdAgent.target);
    return length;
  }

  void WriteTransform(Record& record, const Vector3& position) {
    const Vector3 target(position.x, position.y + record.heightOffset, position.z);
    Transform& transform = record.agent->transform();
    if (Moved(target, record.lastWritten, 1e-6f)) transform.SetPosition(target);
    record.lastWritten = transform.position();
  }

  static void Turn(Record& record, const Vector3& velocity, float step) {
    NavAgent& agent = *record.agent;
    if (std::hypot(velocity.x, velocity.z) < kTurnMinSpeed || !(agent.angularSpeed > 0)) return;
    Transform& transform = agent.transform();
    // The angles of the same rotation are the same: walking straight, it does not turn.
    const Quaternion rotation = transform.rotation();
    if (!record.anglesKept || rotation != record.anglesOf) {
      record.anglesOf = rotation;
      record.angles = EulerAngles(rotation);
      record.anglesKept = true;
    }
    const Vector3 euler = record.angles;
    const float wanted = glm::degrees(std::atan2(velocity.x, velocity.z));
    const float maxTurn = agent.angularSpeed * step;
    const float turn = std::clamp(std::remainder(wanted - euler.y, 360.0f), -maxTurn, maxTurn);
    if (std::fabs(turn) < 1e-4f) return;
    transform.SetRotation(Euler(euler.x, euler.y + turn, euler.z));
  }

  std::map<std::string, std::unique_ptr<Surface>> surfaces_;
  std::map<uint32_t, Record> agents_;  // by id: the order agents joined, so runs repeat exactly
  uint32_t nextId_ = 1;
  std::shared_ptr<MeshMemo> memo_;
  std::vector<Record*> standing_, walking_;  // the step's, kept for their storage
};

}  // namespace

std::shared_ptr<NavMeshMemo> NavMeshMemo::Create() { return std::make_shared<MeshMemo>(); }

std::unique_ptr<Navigation> Navigation::Create() { return std::make_unique<CrowdNavigation>(); }

}  // namespace curb
