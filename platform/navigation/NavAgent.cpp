/*
 * Forwards an agent's orders and questions to the navigation service. OnEnable registers the agent
 * and keeps the service pointer and id together; Leave gives both up for OnDisable and the
 * destructor. While the pointer is null, state reads give defaults and orders do nothing or return
 * false.
 */
#include "platform/navigation/NavAgent.h"

#include "platform/log/Log.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/World.h"

namespace curb {

NavAgent::~NavAgent() { Leave(); }

void NavAgent::OnEnable() {
  // A second enable without a disable would otherwise leave the old id registered.
  Leave();
  _navigation = &world().navigation();
  _navId = _navigation->AddAgent(*this);
}

void NavAgent::OnDisable() { Leave(); }

void NavAgent::Leave() {
  if (_navigation && _navId != 0) _navigation->RemoveAgent(_navId);
  _navigation = nullptr;
  _navId = 0;
}

NavAgentState NavAgent::State() const {
  if (!_navigation) return {};
  return _navigation->AgentState(_navId);
}

bool NavAgent::SetDestination(const Vector3& target) {
  if (!_navigation) {
    Log::Warning("SetDestination on disabled NavAgent " + gameObject().name);
    return false;
  }
  Vector3 snapped;
  if (!_navigation->SetAgentDestination(_navId, target, snapped)) return false;
  // Stored only after the service accepts, so a refused target leaves the earlier destination in
  // place.
  _destination = snapped;
  _hasDestination = true;
  return true;
}

Vector3 NavAgent::destination() const { return _hasDestination ? _destination : transform().position(); }

void NavAgent::ResetPath() {
  if (_navigation) _navigation->ResetAgentPath(_navId);
}

bool NavAgent::pathPending() const { return State().pathPending; }

float NavAgent::remainingDistance() const { return State().remainingDistance; }

bool NavAgent::FartherThan(float reach) const {
  // The default distance is 0, so an unregistered agent is farther only than a negative reach.
  if (!_navigation) return NavAgentState{}.remainingDistance > reach;
  return _navigation->AgentFartherThan(_navId, reach);
}

bool NavAgent::hasPath() const { return State().hasPath; }

Vector3 NavAgent::velocity() const { return State().velocity; }

void NavAgent::SetVelocity(const Vector3& value) {
  if (_navigation) _navigation->SetAgentVelocity(_navId, value);
}

bool NavAgent::isOnNavMesh() const { return _navigation && _navigation->AgentOnMesh(_navId); }

bool NavAgent::Warp(const Vector3& position) {
  if (!_navigation) return false;
  return _navigation->WarpAgent(_navId, position);
}

void Navigation::ForgetAgent(NavAgent& agent) {
  // No RemoveAgent here: with the pointer cleared, a later Leave skips the departing service.
  agent._navigation = nullptr;
  agent._navId = 0;
}

}  // namespace curb
