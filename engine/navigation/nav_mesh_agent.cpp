/*
 * Passes an agent's queries and orders on to the navigation system, which works out the answers.
 * Enabling registers the agent there; disabling or destroying it unregisters it. While _system is
 * null, orders are refused, flags read false, speeds and distances are zero, and positions come
 * from the object's own transform.
 */
#include "engine/navigation/nav_mesh_agent.h"

#include "engine/navigation/nav_mesh_system.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace engine {

NavMeshAgent::~NavMeshAgent() = default;

// Asks the world for the system rather than using _system, which is still null at the first
// enable.
void NavMeshAgent::OnEnable() { GetWorld().GetSystem<NavMeshSystem>().Register(*this); }

void NavMeshAgent::OnDisable() {
  if (_system) _system->Unregister(*this);
}

void NavMeshAgent::OnDestroy() {
  // The world runs OnDisable first, which unregistered; this is a no-op then.
  if (_system) _system->Unregister(*this);
}

// A crowd slot of 0 or more settles it; only an agent without one needs the system's answer about
// walking by corners.
bool NavMeshAgent::IsOnNavMesh() const { return _system && (_crowdIndex >= 0 || _system->WalksByCorners(*this)); }

bool NavMeshAgent::WalksByCorners() const { return _system && _system->WalksByCorners(*this); }

bool NavMeshAgent::HasPath() const { return _system && _system->HasPath(*this); }

bool NavMeshAgent::PathPending() const { return _system && _system->PathPending(*this); }

NavMeshPathStatus NavMeshAgent::PathStatus() const {
  return _system ? _system->PathStatus(*this) : NavMeshPathStatus::Invalid;
}

// A stored destination counts only while the agent is on the mesh; otherwise this is where the
// agent stands.
Vec3 NavMeshAgent::Destination() const { return _hasDestination && IsOnNavMesh() ? _destination : NextPosition(); }

Vec3 NavMeshAgent::SteeringTarget() const {
  return _system ? _system->SteeringTarget(*this) : GetTransform().Position();
}

Vec3 NavMeshAgent::Velocity() const { return _system ? _system->Velocity(*this, false) : Vec3(0.0f); }

Vec3 NavMeshAgent::DesiredVelocity() const { return _system ? _system->Velocity(*this, true) : Vec3(0.0f); }

float NavMeshAgent::RemainingDistance() const { return _system ? _system->RemainingDistance(*this) : 0.0f; }

Vec3 NavMeshAgent::NextPosition() const { return _system ? _system->AgentPosition(*this) : GetTransform().Position(); }

bool NavMeshAgent::SetDestination(const Vec3& target) { return _system && _system->SetDestination(*this, target); }

bool NavMeshAgent::CalculatePath(const Vec3& target, NavMeshPath& path) const {
  // An agent that was never enabled can still plan, through the world's system if there is one.
  // Without one the path is cleared, so the caller keeps no stale corners.
  const NavMeshSystem* system = _system ? _system : GetWorld().FindSystem<NavMeshSystem>();
  if (!system) {
    path.Clear();
    return false;
  }
  return system->CalculatePath(NextPosition(), target, path);
}

bool NavMeshAgent::SetPath(const NavMeshPath& path) { return _system && _system->SetPath(*this, path); }

void NavMeshAgent::ResetPath() {
  if (_system) _system->ResetPath(*this);
}

bool NavMeshAgent::Warp(const Vec3& position) { return _system && _system->Warp(*this, position); }

}  // namespace engine
