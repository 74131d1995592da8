#include "herd/enemy_ia.h"

#include <cstring>
#include <limits>

#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/nav_mesh_system.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "game/game.h"
#include "game/way_points.h"
#include "herd/dino.h"
#include "herd/dino_follower.h"

namespace {
// Closer than this to its waypoint, a roamer picks the next one. [Units: m]
constexpr float ARRIVAL_DISTANCE = 5.0f;
constexpr float WAYPOINT_PERIOD = 0.5f;

template <typename T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

bool IsPlaying() {
  Game* g = QVBehaviour::game();
  return g && g->state() == States::Playing;
}
}  // namespace

void EnemyIA::Awake() {
  QVBehaviour::Awake();
  _dino = engine::Ref<Dino>(Owner().GetComponent<Dino>());
  _follower = engine::Ref<DinoFollower>(Owner().GetComponent<DinoFollower>());
  _agent = engine::Ref<engine::NavMeshAgent>(Owner().GetComponent<engine::NavMeshAgent>());
  if (auto* agent = _agent.Get()) _roamSteering = agent->steering;
}

void EnemyIA::Start() {
  // Never cancelled: a follower that disabled this component still gets its agent
  // steered here whenever it is on the mesh.
  InvokeRepeating("UpdateWaypoint", WAYPOINT_PERIOD, WAYPOINT_PERIOD, [this] { UpdateWaypoint(); });
}

void EnemyIA::OnEnable() {
  if (auto* agent = _agent.Get()) {
    agent->steering = _roamSteering;
    agent->SetEnabled(true);
  }
  // Deactivating the object drops its timers; the roaming must outlive that too.
  if (HasStarted() && !IsInvoking("UpdateWaypoint")) {
    InvokeRepeating("UpdateWaypoint", WAYPOINT_PERIOD, WAYPOINT_PERIOD, [this] { UpdateWaypoint(); });
  }
}

void EnemyIA::OnDisable() {
  if (auto* agent = _agent.Get()) {
    agent->SetEnabled(false);
    agent->steering = engine::NavMeshSteering::Crowd;
  }
}

void EnemyIA::Update() {
  if (!IsPlaying()) return;
  Dino* dino = _dino.Get();
  engine::NavMeshAgent* agent = _agent.Get();
  if (!dino || !agent) return;
  const engine::Vec3 target = agent->SteeringTarget();
  // The turn is a function of the object's local rotation and position, the
  // target and the frame's time: a turn that changed nothing changes nothing
  // while none of them changes (a roamer that did not step stays put), and its
  // write (a change of stamp, not of value) can be left out.
  engine::Transform& t = GetTransform();
  // Far from the view a roamer turns on one frame in DinoFollower::FAR_FRAMES of
  // its own, by that many frames' turn, as its agent steps on one update in three.
  int frames = 1;
  if (const DinoFollower* f = _follower.Get()) {
    frames = f->FrameStride();
    if (!f->OwnFrame(frames)) return;
  }
  const float dt = GetWorld().GetTime().DeltaTime() * static_cast<float>(frames);
  if (_settled && dino->IsMoving() && SameBits(target, _settledTarget) && SameBits(dt, _settledDt) &&
      !t.ChangedSince(_settledToken))
    return;
  const engine::Quat before = t.LocalRotation();
  dino->RotateToward(target, frames);
  _settled = dino->IsMoving() && SameBits(t.LocalRotation(), before);
  if (!_settled) return;
  _settledToken = engine::Transform::ChangeToken();
  _settledTarget = target;
  _settledDt = dt;
}

void EnemyIA::UpdateWaypoint() {
  if (!IsPlaying()) return;
  if (_curWaypoint && DistToWaypoint() >= ARRIVAL_DISTANCE) return;

  WayPoints* waypoints = WayPoints::Instance();
  WayPoint* next = waypoints ? waypoints->RandomWaypoint() : nullptr;
  _curWaypoint = engine::Ref<WayPoint>(next);
  engine::NavMeshAgent* agent = _agent.Get();
  if (!next || !agent) return;

  if (agent->IsOnNavMesh()) {
    agent->SetDestination(next->Point());
    return;
  }
  // Off the mesh (spawned over a building, pushed away): drop onto the nearest point.
  // The waypoint is forgotten so that the next update draws again and sends the agent
  // off; kept, a far waypoint would hold the roamer still for the rest of the level.
  const auto& nav = GetWorld().GetSystem<engine::NavMeshSystem>();
  if (auto hit = nav.SamplePosition(GetTransform().Position(), std::numeric_limits<float>::infinity())) {
    if (agent->Warp(hit->position)) _curWaypoint.Reset();
  }
}

float EnemyIA::DistToWaypoint() const {
  WayPoint* wp = _curWaypoint.Get();
  if (!wp) return std::numeric_limits<float>::infinity();
  return glm::distance(GetTransform().Position(), wp->Point());
}
