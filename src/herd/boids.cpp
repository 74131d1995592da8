#include "herd/boids.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include <glm/gtc/noise.hpp>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/data/template.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "herd/dino_leader.h"
#include "herd/herd_grid.h"

namespace {

// Fraction of the way from the controller's rotation to a random one for a new member.
constexpr float SPAWN_ROTATION_SPREAD = 0.3f;
// Spawned members gather around this point ahead of the world origin. [Units: m]
constexpr float SPAWN_DISC_OFFSET_Z = 18.0f;
constexpr float NOISE_OFFSET_RANGE = 10.0f;

// Uniform over all rotations (Shoemake's method), drawn from the world's generator.
engine::Quat RandomRotation(engine::Random& rng) {
  const float u1 = rng.Value(), u2 = rng.Value(), u3 = rng.Value();
  const float a = std::sqrt(1 - u1), b = std::sqrt(u1);
  const float t2 = 2 * glm::pi<float>() * u2, t3 = 2 * glm::pi<float>() * u3;
  return glm::normalize(engine::Quat(b * std::cos(t3), a * std::sin(t2), a * std::cos(t2), b * std::sin(t3)));
}

// 2D Perlin noise in [0, 1].
float Noise01(float x, float y) {
  return engine::Clamp01(0.5f * (glm::perlin(glm::vec2(x, y)) + 1.0f));
}

engine::Vec3 Flat(engine::Vec3 v) {
  v.y = 0;
  return v;
}

// Query results, shared by every member (each is read right after its query):
// one list per member kept the capacity of its densest moment, a herd piled on
// one spot held hundreds of megabytes of them.
std::vector<engine::Collider*>& Neighbours() {
  static thread_local std::vector<engine::Collider*> list;
  return list;
}
std::vector<engine::Collider*>& Obstacles() {
  static thread_local std::vector<engine::Collider*> list;
  return list;
}
std::vector<const HerdGrid::Body*>& Nearby() {
  static thread_local std::vector<const HerdGrid::Body*> list;
  return list;
}

// The push of a member at `other` on one at `self`, fading to nothing at `neighborDist`.
engine::Vec3 Separation(const engine::Vec3& self, const engine::Vec3& other, float neighborDist) {
  const engine::Vec3 diff = Flat(self - other);
  const float len = glm::length(diff);
  // Two members on the same spot have no direction to push along.
  if (len <= 0 || neighborDist <= 0) return engine::Vec3(0.0f);
  const float s = std::clamp(1 - len / neighborDist, 0.0f, 1.0f);
  return diff * (s / len);
}

engine::Vec3 SafeNormalize(const engine::Vec3& v) {
  const float len = glm::length(v);
  return len > 1e-6f ? v / len : engine::Vec3(0.0f);
}

// Auto-sync would walk every body before each of the thousands of flock queries:
// all flocks of a world share one sync per frame instead. Members moved earlier in
// the same frame are then seen where they were at the sync, which a flock does not
// mind.
struct FlockSync {
  long frame = -1;  // the frame of the world's last flock sync
};

class FlockQueryScope {
 public:
  FlockQueryScope(engine::PhysicsWorld& physics, long frame, bool flock)
      : _physics(physics), _restore(flock && physics.AutoSyncTransforms()) {
    if (!_restore) return;
    long& synced = physics.GetWorld().Registry<FlockSync>().frame;
    if (synced != frame) {
      physics.SyncTransforms();
      synced = frame;
    }
    physics.SetAutoSyncTransforms(false);
  }
  ~FlockQueryScope() {
    if (_restore) _physics.SetAutoSyncTransforms(true);
  }
  FlockQueryScope(const FlockQueryScope&) = delete;
  FlockQueryScope& operator=(const FlockQueryScope&) = delete;

 private:
  engine::PhysicsWorld& _physics;
  bool _restore;
};

}  // namespace

// ---- BoidController ----

engine::SceneObject* BoidController::Spawn() {
  const engine::Vec2 u = GetWorld().Rng().InsideUnitCircle();
  return Spawn(engine::Vec3(u.x * spawnRadius, 0, u.y * spawnRadius + SPAWN_DISC_OFFSET_Z));
}

engine::SceneObject* BoidController::Spawn(const engine::Vec3& position) {
  if (!boidPrefab) {
    engine::log::Error("BoidController '" + Owner().Name() + "': no boidPrefab to spawn");
    return nullptr;
  }
  const engine::Quat rotation =
      glm::slerp(GetTransform().Rotation(), RandomRotation(GetWorld().Rng()), SPAWN_ROTATION_SPREAD);
  engine::InstantiateOptions options;
  options.position = position;
  options.rotation = rotation;
  engine::SceneObject* boid = engine::Instantiate(GetWorld(), boidPrefab.tpl, options);
  if (!boid) return nullptr;
  if (auto* behaviour = boid->GetComponent<BoidBehaviour>()) behaviour->controller = engine::Ref<BoidController>(this);
  return boid;
}

// ---- BoidBehaviour ----

void BoidBehaviour::Start() { Prepare(); }

void BoidBehaviour::Prepare() {
  if (_prepared) return;
  _prepared = true;
  noiseOffset = GetWorld().Rng().Value() * NOISE_OFFSET_RANGE;
  if (BoidController* c = controller.Get()) _leader = engine::Ref<DinoLeader>(c->Owner().GetComponent<DinoLeader>());
  _navMeshAgent = engine::Ref<engine::NavMeshAgent>(Owner().GetComponent<engine::NavMeshAgent>());
  if (!_navMeshAgent) engine::log::Warning("_navMeshAgent is null " + Owner().Name());
  colliderCapsule = engine::Ref<engine::CapsuleCollider>(Owner().GetComponent<engine::CapsuleCollider>());
  if (auto* anim = Owner().GetComponent<engine::Animator>()) {
    anim->speed = 1 + GetWorld().Rng().Range(-1.0f, 1.0f) * animationSpeedVariation;
  }
  if (!rb) rb = engine::Ref<engine::Rigidbody>(Owner().GetComponent<engine::Rigidbody>());
}

void BoidBehaviour::SetLeader(DinoLeader* leader) { _leader = engine::Ref<DinoLeader>(leader); }

void BoidBehaviour::LateUpdate() { Steer(); }

bool BoidBehaviour::CanFlock() const {
  const DinoLeader* leader = _leader.Get();
  return controller && leader && leader->FollowerCount() >= MIN_FOLLOWERS;
}

float BoidBehaviour::Speed() const {
  const BoidController* c = controller.Get();
  if (!c) return 0;
  // With a constant physics step this is a fixed speed per member: the noise is
  // drawn again only when the step or the offset changes.
  const float dt = GetWorld().GetTime().FixedDeltaTime();
  if (!_noiseDrawn || std::bit_cast<uint32_t>(dt) != std::bit_cast<uint32_t>(_noiseStep) ||
      std::bit_cast<uint32_t>(noiseOffset) != std::bit_cast<uint32_t>(_noiseAt)) {
    _noise = Noise01(dt, noiseOffset);
    _noiseStep = dt;
    _noiseAt = noiseOffset;
    _noiseDrawn = true;
  }
  return c->velocity * (1 + (2 * _noise - 1) * c->velocityVariation);
}

void BoidBehaviour::NoteMoved(uint64_t before, bool rotation) {
  // The member's dinosaur on this object: its grid keeps the others' copies of its pose current.
  if (!_dinoFound) {
    _dino = engine::Ref<Dino>(Owner().GetComponent<Dino>());
    _dinoFound = true;
  }
  if (const Dino* d = _dino.Get()) d->NoteMoved(before, rotation ? Dino::PoseChange::Rotation : Dino::PoseChange::Position);
}

HerdGrid& BoidBehaviour::Grid() {
  if (!_grid) _grid = &HerdGrid::Of(GetWorld());
  return *_grid;
}

engine::Vec3 BoidBehaviour::GetSeparationVector(const engine::Transform& target) const {
  return SeparationBetween(GetTransform().Position(), target.Position());
}

engine::Vec3 BoidBehaviour::SeparationBetween(const engine::Vec3& self, const engine::Vec3& other) const {
  const BoidController* c = controller.Get();
  return c ? Separation(self, other, c->neighborDist) : engine::Vec3(0.0f);
}

engine::Vec3 BoidBehaviour::LimitVelocity(const engine::Vec3& velocity, float maxSpeed) {
  const float len = glm::length(velocity);
  if (len <= maxSpeed) return velocity;
  return velocity * (maxSpeed / len);
}

bool BoidBehaviour::IsCollidingObstacle(const engine::Vec3& posToCheck,
                                        std::vector<engine::Collider*>& arrColliders) const {
  arrColliders.clear();
  const engine::CapsuleCollider* capsule = colliderCapsule.Get();
  if (!capsule) return false;
  const float h = capsule->height;
  const engine::Vec3 c = posToCheck + capsule->center;
  auto& physics = GetWorld().GetSystem<engine::PhysicsWorld>();
  BoidController* flock = controller.Get();
  FlockQueryScope scope(physics, GetWorld().GetTime().FrameCount(), flock != nullptr);
  return physics.OverlapCapsule(c + engine::Vec3(0, h / 2, 0), c - engine::Vec3(0, h / 2, 0), capsule->radius,
                                arrColliders, maskCollision, engine::QueryTriggers::Ignore) > 0;
}

void BoidBehaviour::Move(const engine::Vec3& direction, float velocity) {
  const float dt = GetWorld().GetTime().FixedDeltaTime();
  const engine::Vec3 target = GetTransform().Position() + direction * velocity * dt;
  if (!IsCollidingObstacle(target, Obstacles())) {
    const uint64_t before = engine::Transform::ChangeToken();
    GetTransform().SetPosition(target);
    NoteMoved(before, false);
  }
  engine::NavMeshAgent* agent = _navMeshAgent.Get();
  engine::Rigidbody* body = rb.Get();
  if (agent && agent->IsActiveAndEnabled() && body) {
    body->SetVelocity(LimitVelocity(body->Velocity(), MAX_AGENT_BODY_SPEED));
  }
}

engine::Vec3 BoidBehaviour::ComputeDirection() {
  const BoidController* c = controller.Get();
  if (!c) return engine::Vec3(0.0f);
  const engine::Transform& t = c->GetTransform();
  return ComputeDirection(t.Position(), t.Forward());
}

engine::Vec3 BoidBehaviour::ComputeDirection(const engine::Vec3& anchorPosition, const engine::Vec3& anchorForward) {
  BoidController* c = controller.Get();
  if (!c) return engine::Vec3(0.0f);
  const engine::Vec3 p = GetTransform().Position();

  engine::Vec3 separation(0.0f);
  engine::Vec3 alignment = anchorForward;
  engine::Vec3 cohesion = anchorPosition;
  int n = 1;
  const engine::SceneObject* self = &Owner();
  const float neighborDist = c->neighborDist;  // the same for every neighbour
  auto add = [&](const engine::Vec3& op, const engine::Vec3& forward) {
    ++n;
    separation += Separation(p, op, neighborDist);
    alignment += forward;
    cohesion += op;
  };
  // The herd's grid answers for the dinosaurs' own layer, with their poses; other
  // layers ask the physics.
  HerdGrid& grid = Grid();
  if (std::vector<const HerdGrid::Body*>& nearby = Nearby(); grid.OverlapSphere(p, neighborDist, c->searchLayer, nearby)) {
    for (const HerdGrid::Body* other : nearby)
      if (&grid.OwnerOf(*other) != self) add(grid.PositionOf(*other), grid.ForwardOf(*other));
  } else {
    std::vector<engine::Collider*>& neighbours = Neighbours();
    auto& physics = GetWorld().GetSystem<engine::PhysicsWorld>();
    {
      FlockQueryScope scope(physics, GetWorld().GetTime().FrameCount(), true);
      physics.OverlapSphere(p, neighborDist, neighbours, c->searchLayer, engine::QueryTriggers::Collide);
    }
    for (engine::Collider* other : neighbours) {
      const engine::SceneObject& o = other->Owner();
      if (&o == self) continue;
      const engine::Transform& ot = o.GetTransform();
      add(ot.Position(), ot.Forward());
    }
  }
  nbNearbyBoidsComputed = n;

  const float inv = 1.0f / static_cast<float>(n);
  lastDirection = Flat(separation + alignment * inv + SafeNormalize(cohesion * inv - p));
  return lastDirection;
}

engine::Vec3 BoidBehaviour::Crowding(float radius, float spacing, uint32_t group) {
  BoidController* c = controller.Get();
  if (!c || group == 0) return engine::Vec3(0.0f);
  // The largest herd-mate (a dragon) is at most this wide. [Units: m]
  constexpr float LARGEST_RADIUS = 1.0f;
  const engine::Vec3 p = GetTransform().Position();
  const float reach = spacing * radius + (spacing - 1) * LARGEST_RADIUS;
  engine::Vec3 push(0.0f);
  const engine::SceneObject* self = &Owner();
  auto add = [&](uint32_t otherGroup, const engine::SceneObject* owner, float otherRadius, auto&& position) {
    if (otherGroup != group || owner == self) return;
    const engine::Vec3 diff = Flat(p - position());
    const float len = glm::length(diff);
    const float shortfall = spacing * (radius + otherRadius) - len;
    if (shortfall <= 0) return;
    // Two members on one spot part along a direction of their own.
    const engine::Vec3 away =
        len > 1e-4f ? diff / len : engine::QuatFromYaw(noiseOffset * 36.0f) * engine::Vec3(0, 0, 1);
    push += away * (shortfall * 0.5f);
  };
  HerdGrid& grid = Grid();
  if (std::vector<const HerdGrid::Body*>& nearby = Nearby(); grid.OverlapSphere(p, reach, c->searchLayer, nearby)) {
    // The group as it is now (a member may have joined a herd since the packing).
    for (const HerdGrid::Body* other : nearby)
      add(other->collider->group, &grid.OwnerOf(*other), other->radius, [&] { return grid.PositionOf(*other); });
    return push;
  }
  auto& physics = GetWorld().GetSystem<engine::PhysicsWorld>();
  {
    FlockQueryScope scope(physics, GetWorld().GetTime().FrameCount(), true);
    physics.OverlapSphere(p, reach, Neighbours(), c->searchLayer, engine::QueryTriggers::Collide);
  }
  for (engine::Collider* other : Neighbours())
    add(other->group, &other->Owner(), other->WorldBounds().extents.x,
        [&] { return other->Owner().GetTransform().Position(); });
  return push;
}

void BoidBehaviour::SteerAlong(const engine::Vec3& direction, float speed, int frames) {
  const BoidController* c = controller.Get();
  engine::Transform& t = GetTransform();
  if (c && glm::length(direction) > 1e-6f) {
    const float dt = GetWorld().GetTime().FixedDeltaTime() * static_cast<float>(frames);
    const engine::Quat q = t.Rotation();
    const engine::Quat r = engine::LookRotation(glm::normalize(direction));
    if (std::abs(glm::dot(r, q)) < 1 - 1e-6f) {
      const uint64_t before = engine::Transform::ChangeToken();
      t.SetRotation(glm::slerp(r, q, std::exp(-c->rotationCoeff * dt)));
      NoteMoved(before, true);
    }
  }
  Move(direction, speed * static_cast<float>(frames));
}

void BoidBehaviour::Steer() {
  // The step length is the physics step, not the frame's game time: without this a
  // frozen game (an advert on screen) would keep its flocks walking.
  if (GetWorld().GetTime().TimeScale() <= 0) return;
  if (!CanFlock()) return;
  const engine::Vec3 direction = ComputeDirection();
  SteerAlong(direction, Speed());
}
