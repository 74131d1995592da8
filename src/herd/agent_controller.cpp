/*
 * Drives the navigation agent found on the same object. Awake looks the agent up, and Start moves
 * the object onto the navigation mesh and records the speed that later resets return to. Orders
 * enter through GoTo, which applies the cooldown, and continue to SetDestination, which picks a
 * full path, a partial one or a nearby point. Without an agent, speed and movement calls have no
 * effect.
 */
#include "herd/agent_controller.h"

#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/nav_mesh_path.h"
#include "engine/navigation/nav_mesh_system.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "game/services_calls.h"

namespace {
// Past this search radius FindClosestNavPoint stops doubling (so 38.4 is the last radius
// tried from 0.3). [Units: m]
constexpr float MAX_DOUBLING_DISTANCE = 20.0f;
// Search radius around an unreachable destination.
constexpr float DESTINATION_FALLBACK_DISTANCE = 0.1f;
constexpr float SURFACE_SEARCH_DISTANCE = 0.3f;
}  // namespace

void AgentController::Awake() {
  QVBehaviour::Awake();
  _navMeshAgent = engine::Ref<engine::NavMeshAgent>(Owner().GetComponent<engine::NavMeshAgent>());
}

void AgentController::Start() {
  TpOnSurface();
  _initialSpeed = GetSpeed();
}

void AgentController::Update() {
  // Adverts freeze the order clock along with the game.
  if (game_services::IsInterstitialOrRewardedVisible()) return;
  if (_cooldown > 0) _cooldown -= GetWorld().GetTime().DeltaTime();
}

void AgentController::TpOnSurface() {
  GetTransform().SetPosition(FindClosestNavPoint(GetTransform().Position(), SURFACE_SEARCH_DISTANCE));
}

float AgentController::GetSpeed() const {
  engine::NavMeshAgent* agent = _navMeshAgent.Get();
  return agent ? agent->speed : 0.0f;
}

void AgentController::SetRange(float rangeMultiplier) {
  if (auto* agent = _navMeshAgent.Get()) agent->radius *= rangeMultiplier;
}

void AgentController::SetSpeed(float newSpeed, bool setAsInitialSpeed, float duration) {
  engine::NavMeshAgent* agent = _navMeshAgent.Get();
  if (!agent) return;
  const float previous = agent->speed;
  agent->speed = newSpeed;
  if (setAsInitialSpeed) _initialSpeed = newSpeed;
  // The earlier speed is captured by value for the callback: going from 5 to 8 with a duration of
  // 2 brings back 5 once that time is up. A duration of 0 or less schedules no return.
  if (duration > 0) {
    InvokeCallback(duration, [this, previous, setAsInitialSpeed] {
      if (auto* a = _navMeshAgent.Get()) a->speed = previous;
      if (setAsInitialSpeed) _initialSpeed = previous;
    });
  }
}

void AgentController::ResetSpeed() {
  if (auto* agent = _navMeshAgent.Get()) agent->speed = _initialSpeed;
}

void AgentController::GoTo(const engine::Vec3& target, bool resetSpeed, float coolDown) {
  engine::NavMeshAgent* agent = _navMeshAgent.Get();
  if (!agent) return;
  // An earlier Disable() may have switched the agent off. This and the speed reset apply even if
  // the cooldown then drops the order.
  agent->SetEnabled(true);
  if (resetSpeed) agent->speed = _initialSpeed;
  // After an order with a cooldown of 2, another such order 0.5 s later is dropped with 1.5 s
  // left. An order with a cooldown of 0 always passes and clears the wait.
  if (coolDown == 0 || _cooldown <= 0) {
    _cooldown = coolDown;
    SetDestination(target);
  }
}

void AgentController::SetDestination(const engine::Vec3& destination) {
  engine::NavMeshAgent* agent = _navMeshAgent.Get();
  if (!agent) return;
  agent->ResetPath();
  engine::NavMeshPath path;
  if (agent->CalculatePath(destination, path)) {
    switch (path.Status()) {
      case engine::NavMeshPathStatus::Complete:
        agent->SetPath(path);
        break;
      case engine::NavMeshPathStatus::Partial:
        // Heads for the last corner, the end of the part that can be reached.
        if (!path.Corners().empty()) agent->SetDestination(path.Corners().back());
        break;
      case engine::NavMeshPathStatus::Invalid:
        break;
    }
    // The nearby point search below is only for a failed calculation. An Invalid path also ends
    // here, leaving the agent with its old path cleared.
    return;
  }
  const engine::Vec3 p = FindClosestNavPoint(destination, DESTINATION_FALLBACK_DISTANCE);
  // A zero vector is how FindClosestNavPoint reports that it found nothing.
  if (p != engine::Vec3(0.0f)) agent->SetDestination(p);
}

engine::Vec3 AgentController::FindClosestNavPoint(const engine::Vec3& destination, float distance) const {
  const auto& nav = GetWorld().GetSystem<engine::NavMeshSystem>();
  // Iterative form of "try, then try twice as far": the same radii, no recursion.
  for (;;) {
    if (auto hit = nav.SamplePosition(destination, distance)) return hit->position;
    // Starting from 0.1, the radii run 0.1, 0.2, 0.4 and so on up to 25.6, the first above the
    // limit. A distance of 0 or less gets one try, since doubling it would never end the loop.
    if (!(distance > 0 && distance <= MAX_DOUBLING_DISTANCE)) return engine::Vec3(0.0f);
    distance *= 2;
  }
}

void AgentController::Disable() {
  if (auto* agent = _navMeshAgent.Get()) agent->SetEnabled(false);
}
