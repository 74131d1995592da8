#include "herd/dino_follower.h"

#include <algorithm>
#include <cmath>

#include "engine/animation/animator.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/nav_mesh_path.h"
#include "engine/navigation/nav_mesh_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"
#include "engine/tween/tween_shortcuts.h"
#include "engine/tween/tween_system.h"
#include "engine/ui/canvas.h"
#include "game/game.h"
#include "game/layers.h"
#include "game/player.h"
#include "game/services_calls.h"
#include "herd/boids.h"
#include "herd/dino_leader.h"
#include "herd/dino_lookup.h"
#include "herd/dragon.h"
#include "herd/enemy_ia.h"
#include "herd/herd_groups.h"

namespace {
// How far beyond its own radius a member's building test looks ahead: a member
// walks a few metres on one query. [Units: m]
constexpr float CLEAR_MARGIN = 1;
constexpr float CHASE_SPEED = 15;
constexpr float AGENT_PERIOD = 1;
constexpr float JOIN_RISE = 0.5f;
constexpr float SPAWN_TIME = 0.5f;
// How fast a member settles back to its leader's height after the hop of joining.
constexpr float SETTLE_SPEED = 5;
// Headings tried, in order, when the straight step runs into a building.
constexpr float DETOURS[] = {0, 45, -45, 90, -90};
// The body radius a member pressed into a building tests its steps with. [Units: m]
constexpr float SQUEEZED_RADIUS = 0.05f;
// How far a member caught inside a building looks for open ground. [Units: m]
constexpr float OUT_OF_BUILDING_SEARCH = 20;
// Game seconds a way round a building is followed before it is asked again.
constexpr double WAY_ROUND_TIME = 0.5;
// How the rest distance grows with the herd: a crowd of n fills a disc of about
// sqrt(n) bodies across around its follow points. [Units: m]
constexpr float REST_PER_SQRT_MEMBER = 0.8f;
constexpr float MAX_REST_DISTANCE = 9.5f;
// How much farther than its rest distance a resting member may be pushed before
// it walks back; kept short of DIST_BEFORE_NAVMESH with the largest rest. [Units: m]
constexpr float REST_SLACK = 2;
// Resting members look for crowding on one frame in this many, each on its own.
constexpr long SPACING_FRAMES = 3;

engine::Vec3 Flat(engine::Vec3 v) {
  v.y = 0;
  return v;
}

// Buildings never move, so a test against them needs no transform sync: with
// auto-sync on, every query would first walk every body and collider of the level.
class BuildingQueryScope {
 public:
  explicit BuildingQueryScope(engine::PhysicsWorld& physics)
      : _physics(physics), _restore(physics.AutoSyncTransforms()) {
    if (_restore) physics.SetAutoSyncTransforms(false);
  }
  ~BuildingQueryScope() {
    if (_restore) _physics.SetAutoSyncTransforms(true);
  }
  BuildingQueryScope(const BuildingQueryScope&) = delete;
  BuildingQueryScope& operator=(const BuildingQueryScope&) = delete;

 private:
  engine::PhysicsWorld& _physics;
  bool _restore;
};
}  // namespace

void DinoFollower::Awake() {
  Dino::Awake();
  _ia = Owner().GetComponent<EnemyIA>();
  _agent = Owner().GetComponent<engine::NavMeshAgent>();
  if (engine::Canvas* c = Owner().GetComponentInChildren<engine::Canvas>(true)) _canvas = &c->Owner();
  _boid = Owner().GetComponentInChildren<BoidBehaviour>(true);
  // The follower decides when its member flocks (FlockStep): left to itself the
  // component would query the neighbourhood of every member every frame, resting
  // and chasing ones included.
  if (BoidBehaviour* boid = _boid.Get()) boid->SetEnabled(false);
  if (!HasLeader())
    for (engine::Collider* c : Owner().GetComponents<engine::Collider>()) c->SetGroup(HerdGroups::NEUTRAL);
}

void DinoFollower::Start() {
  Dino::Start();
  if (BoidBehaviour* boid = _boid.Get()) boid->Prepare();
  Game* g = game();
  if (g && g->state() == States::Playing)
    if (engine::Animator* a = _anim.Get()) a->SetBool("isWalking", true);
}

void DinoFollower::OnEnable() { Spawn(); }

void DinoFollower::OnStateChange(States state) {
  Dino::OnStateChange(state);
  if (state == States::Playing)
    if (engine::Animator* a = _anim.Get()) a->SetBool("isWalking", true);
}

void DinoFollower::Update() {
  if (HasLeader()) FaceAndFlock();
}

void DinoFollower::FaceAndFlock() {
  const int frames = FrameStride();
  if (!OwnFrame(frames)) return;
  RotateToward(FollowPoint(), frames);
  FlockStep(frames);
}

void DinoFollower::FlockStep(int frames) {
  BoidBehaviour* boid = _boid.Get();
  if (!boid || boid->Owner().IsDestroyPending()) return;
  // Only members walking inside the band flock: an agent steers the far ones; one
  // resting near its follow point only keeps its room (SpacingStep).
  engine::NavMeshAgent* agent = _agent.Get();
  if ((agent && agent->Enabled()) || _resting) return;
  if (GetWorld().GetTime().TimeScale() <= 0 || !boid->CanFlock()) return;
  boid->SteerAlong(boid->ComputeDirection(), boid->Speed(), frames);
}

float DinoFollower::RestDistance() const {
  const DinoLeader* l = _leader.Get();
  const float n = l ? static_cast<float>(l->FollowerCount()) : 0.0f;
  return std::clamp(REST_PER_SQRT_MEMBER * std::sqrt(n), STOP_DISTANCE, MAX_REST_DISTANCE);
}

float DinoFollower::BodyRadius() const {
  if (const engine::Collider* c = OwnCollider())
    return c->Shape(GetTransform().LossyScale()).radius;
  return 0.5f;
}

// Spacing keeps its pace near and far: a push is a correction of where the
// member stands, not a walk, so a rarer one would leave far herds packed tighter.
bool DinoFollower::SpacingFrame() const { return OwnFrame(SPACING_FRAMES); }

int DinoFollower::FrameStride() const {
  if (!_nav) _nav = GetWorld().FindSystem<engine::NavMeshSystem>();
  return _nav && _nav->FarFromFocus(GetTransform().Position()) ? FAR_FRAMES : 1;
}

bool DinoFollower::OwnFrame(long period) const {
  if (period <= 1) return true;
  // Each member on its own frame, from a draw of its world's generator (object ids
  // run across worlds, so a seed would not replay with them).
  const BoidBehaviour* boid = _boid.Get();
  const long phase = boid ? static_cast<long>(boid->noiseOffset * 1000) : 0;
  return (GetWorld().GetTime().FrameCount() + phase) % period == 0;
}

bool DinoFollower::CrowdedAhead(engine::Vec3* measured) {
  BoidBehaviour* boid = _boid.Get();
  DinoLeader* l = _leader.Get();
  if (!boid || !l || !SpacingFrame()) return false;
  const engine::Vec3 push = boid->Crowding(BodyRadius(), SPACING, l->HerdGroup());
  if (measured) *measured = push;
  return glm::length(push) > 1e-3f && glm::dot(push, Flat(FollowPoint() - GetTransform().Position())) < 0;
}

void DinoFollower::SpacingStep(float d, const engine::Vec3* crowding) {
  BoidBehaviour* boid = _boid.Get();
  DinoLeader* l = _leader.Get();
  if (!boid || !l || !SpacingFrame()) return;
  auto& time = GetWorld().GetTime();
  const float radius = BodyRadius();
  const engine::Vec3 p = GetTransform().Position();
  engine::Vec3 push = crowding ? *crowding : boid->Crowding(radius, SPACING, l->HerdGroup());
  // The leader is no herd-mate of the physics (it has no group) but is stood clear of too.
  float leaderRadius = 0.6f;
  if (const engine::Collider* c = l->Owner().GetComponent<engine::Collider>())
    leaderRadius = c->Shape(l->GetTransform().LossyScale()).radius;
  const engine::Vec3 fromLeader = Flat(p - l->GetTransform().Position());
  const float gap = SPACING * (radius + leaderRadius) - glm::length(fromLeader);
  if (gap > 0 && glm::length(fromLeader) > 1e-4f) push += glm::normalize(fromLeader) * gap;
  const float len = glm::length(push);
  if (len < 1e-3f) return;
  const float step = std::min(len, FollowSpeedAt(d) * time.DeltaTime() * SPACING_FRAMES);
  engine::Vec3 target = p + push / len;
  target.y = FollowPoint().y;
  WalkToward(target, step);
}

void DinoFollower::FixedUpdate() { FollowStep(); }

engine::Vec3 DinoFollower::FollowPoint() const {
  DinoLeader* l = _leader.Get();
  return l ? l->GetTransform().Position() + _lookAtOffset : GetTransform().Position();
}

float DinoFollower::DistToLeader() const { return glm::length(GetTransform().Position() - FollowPoint()); }

float DinoFollower::FollowSpeed() const { return HasLeader() ? FollowSpeedAt(DistToLeader()) : 1; }

float DinoFollower::FollowSpeedAt(float d) const {
  const float base = MOVEMENT_SPEED + BonusSpeed();
  return d > 0 ? base * (1 + std::log10(d) / 10) : base;
}

void DinoFollower::FollowStep() {
  engine::NavMeshAgent* agent = _agent.Get();
  const bool led = HasLeader();
  const float d = led ? DistToLeader() : 0;
  if (agent && !agent->Enabled() && led && d > DIST_BEFORE_NAVMESH) {
    _isMoving = false;
    if (engine::Rigidbody* rb = _rb.Get()) rb->SetVelocity(engine::Vec3(0.0f));
    // The agent puts the member on the mesh as it starts: a write of its own
    // position the grid is told of, or every copy of every pose would be read again.
    const uint64_t before = engine::Transform::ChangeToken();
    agent->SetEnabled(true);
    NotePlaced(before);
    agent->speed = CHASE_SPEED;
    UpdateAgent();
    InvokeRepeating("UpdateAgent", AGENT_PERIOD, AGENT_PERIOD, [this] { UpdateAgent(); });
  } else if (agent && agent->Enabled() && led && d < DIST_BEFORE_FOLLOW) {
    agent->SetEnabled(false);
    _isMoving = true;
    CancelInvoke();
  }
  // Inside the band the member walks itself; the flock spreads the herd out.
  if (!led || (agent && agent->Enabled())) return;
  // Resting holds until the follow point is a step farther than the rest distance,
  // so the rim of a crowd that makes room for itself does not start walking back in.
  const float rest = RestDistance();
  // The arrival's crowding, measured on its spacing frame: its first spacing step
  // uses it (nothing moves in between, so a second query would find the same).
  engine::Vec3 crowding(0.0f);
  bool crowdingMeasured = false;
  if (d <= rest) {
    _resting = true;
  } else if (d > rest + REST_SLACK) {
    _resting = false;
  } else if (!_resting && CrowdedAhead(&crowding)) {
    // An arrival at a crowd with no room left joins its rim instead of walking in.
    _resting = true;
    crowdingMeasured = true;
  }
  // Nothing above moved the member or its leader since d was measured.
  if (_resting) {
    SpacingStep(d, crowdingMeasured ? &crowding : nullptr);
    return;
  }
  const float dt = GetWorld().GetTime().DeltaTime();
  WalkToward(FollowPoint(), std::min(FollowSpeedAt(d) * dt, d - rest));
}

void DinoFollower::NotePlaced(uint64_t before) {
  // Told only when the one change since `before` was to this member's own
  // transform: one tick of the clock, stamped on it and on none of its parents.
  // Told as a whole new pose, since the tick alone does not say what the write set.
  if (engine::Transform::ChangeToken() != before + 1) return;
  const engine::Transform& t = GetTransform();
  const engine::Transform* parent = t.Parent();
  if (t.ChangedSince(before) && !(parent && parent->ChangedSince(before))) NoteMoved(before, PoseChange::Both);
}

bool DinoFollower::Blocked(const engine::Vec3& position, float radius) {
  const engine::Vec3 centre = position + engine::Vec3(0, radius, 0);
  if (_clearRadius >= 0 && glm::length(centre - _clearCenter) + radius <= _clearRadius) return false;
  auto& physics = GetWorld().GetSystem<engine::PhysicsWorld>();
  static thread_local std::vector<engine::Collider*> hits;
  const engine::LayerMask mask = engine::LayerBit(Layers::BUILDINGS);
  BuildingQueryScope scope(physics);
  // One wider query clears the next metres of walking at once: up to the nearest
  // building's box (which holds the building), or its whole reach without one.
  float clear = radius + CLEAR_MARGIN;
  if (physics.OverlapSphere(centre, clear, hits, mask, engine::QueryTriggers::Ignore) > 0) {
    for (const engine::Collider* c : hits) {
      const engine::Bounds b = c->WorldBounds();
      const engine::Vec3 outside = glm::max(glm::abs(centre - b.center) - b.extents, engine::Vec3(0.0f));
      clear = std::min(clear, glm::length(outside));
    }
  }
  if (clear > radius) {
    _clearCenter = centre;
    _clearRadius = clear;
    return false;
  }
  _clearRadius = -1;
  return physics.OverlapSphere(centre, radius, hits, mask, engine::QueryTriggers::Ignore) > 0;
}

void DinoFollower::WalkToward(const engine::Vec3& point, float step) {
  auto& t = GetTransform();
  auto moveTo = [&](const engine::Vec3& to) {
    const uint64_t before = engine::Transform::ChangeToken();
    t.SetPosition(to);
    NoteMoved(before, PoseChange::Position);
  };
  const engine::Vec3 p = t.Position();
  engine::Vec3 flat = Flat(point - p);
  const float len = glm::length(flat);
  if (!(len > 0) || !(step > 0)) return;
  const float y = engine::MoveTowards(p.y, point.y, SETTLE_SPEED * GetWorld().GetTime().DeltaTime());
  // A body already pressed into a building (squeezed into an alley narrower than
  // itself, or put there by something else) tests its steps with its centre alone,
  // so it can still work its way out; one whose centre is inside walks straight
  // out onto the nearest open ground.
  float radius = BodyRadius();
  if (Blocked(p, radius)) {
    radius = SQUEEZED_RADIUS;
    if (Blocked(p, radius)) {
      auto* nav = GetWorld().FindSystem<engine::NavMeshSystem>();
      if (auto hit = nav ? nav->SamplePosition(p, OUT_OF_BUILDING_SEARCH) : std::nullopt) {
        const engine::Vec3 out = Flat(hit->position - p);
        const float outLen = glm::length(out);
        if (outLen > 1e-4f) moveTo(p + out * (std::min(step, outLen) / outLen) + engine::Vec3(0, y - p.y, 0));
      }
      return;
    }
  }
  auto stepAlong = [&](const engine::Vec3& dir) {
    for (float angle : DETOURS) {
      const engine::Vec3 heading = engine::QuatFromYaw(angle) * dir;
      engine::Vec3 next = p + heading * step;
      next.y = y;
      if (!Blocked(next, radius)) {
        moveTo(next);
        return true;
      }
    }
    return false;
  };
  engine::Vec3 straight = p + flat / len * step;
  straight.y = y;
  if (GetWorld().GetTime().GameTime() >= _wayRoundUntil && !Blocked(straight, radius)) {
    moveTo(straight);
    return;
  }
  // A building in the way: sliding along its face alone can wedge a member in a
  // corner or an alley for as long as its leader stays near, so it heads for the
  // way round the building instead, sliding along faces on the way.
  flat = Flat(WayRound(p, point) - p);
  const float wayLen = glm::length(flat);
  if (!(wayLen > 1e-3f) || !stepAlong(flat / wayLen)) stepAlong(Flat(point - p) / len);
}

engine::Vec3 DinoFollower::WayRound(const engine::Vec3& from, const engine::Vec3& point) {
  const double now = GetWorld().GetTime().GameTime();
  if (now < _wayRoundUntil && glm::length(Flat(_wayRound - from)) > 0.3f) return _wayRound;
  _wayRoundUntil = now + WAY_ROUND_TIME;
  _wayRound = point;
  static thread_local engine::NavMeshPath path;
  auto* nav = GetWorld().FindSystem<engine::NavMeshSystem>();
  if (!nav || !nav->CalculatePath(from, point, path)) return _wayRound;
  for (const engine::Vec3& c : path.Corners())
    if (glm::length(Flat(c - from)) > 0.3f) {
      _wayRound = c;
      break;
    }
  return _wayRound;
}

void DinoFollower::UpdateAgent() {
  engine::NavMeshAgent* agent = _agent.Get();
  if (!agent) return;
  agent->SetEnabled(true);
  DinoLeader* l = _leader.Get();
  if (!l || !agent->Enabled()) return;
  // Off the mesh (caught inside a building), the agent would hold it there for
  // good: it is put back on the nearest open ground first.
  if (!agent->IsOnNavMesh()) {
    const auto& nav = GetWorld().GetSystem<engine::NavMeshSystem>();
    if (auto hit = nav.SamplePosition(GetTransform().Position(), OUT_OF_BUILDING_SEARCH)) agent->Warp(hit->position);
  }
  if (agent->IsOnNavMesh()) agent->SetDestination(l->GetTransform().Position());
}

void DinoFollower::Spawn() {
  engine::Rigidbody* rb = _rb.Get();
  // A template may freeze the height for good; only a freeze added here is lifted.
  _spawnFrozeY = rb && !(rb->Constraints() & engine::Rigidbody::FreezePositionY);
  if (_spawnFrozeY) rb->SetConstraints(rb->Constraints() | engine::Rigidbody::FreezePositionY);
  auto& t = GetTransform();
  const engine::Vec3 s = t.LocalScale();
  t.SetLocalScale(engine::Vec3(0.0f));
  engine::DoScale(t, s, SPAWN_TIME).SetEase(engine::Ease::InOutQuad).OnComplete([this] {
    engine::Rigidbody* body = _rb.Get();
    if (!body) return;
    if (_spawnFrozeY) body->SetConstraints(body->Constraints() & ~engine::Rigidbody::FreezePositionY);
    _spawnFrozeY = false;
    body->SetVelocity(engine::Vec3(0.0f));
  });
}

void DinoFollower::SetColor() {
  engine::MeshRenderer* r = _renderer.Get();
  if (!r) return;
  DinoLeader* l = _leader.Get();
  const engine::Color to = l ? l->Color() : engine::Color{1, 1, 1, 1};
  GetWorld().GetSystem<engine::TweenSystem>().To<engine::Color>(
      r, [r] { return r->GetColor(); }, [this](const engine::Color& c) { PaintBody(c); }, to, TIME_TO_JOIN_TEAM);
}

void DinoFollower::Lose() {
  // Two contacts in one step must not take the member off its herd twice.
  if (Owner().IsDestroyPending()) return;
  if (DinoLeader* l = _leader.Get()) l->LoseMember(this);
  GetWorld().Destroy(&Owner());
}

void DinoFollower::JoinTeam(DinoLeader* newLeader) { JoinSteps(newLeader, 0, false); }

void DinoFollower::JoinSteps(DinoLeader* newLeader, int gain, bool dragon) {
  if (!newLeader) return;
  Player* p = player();
  if (p && newLeader->Owner().Parent() == &p->Owner())
    game_services::PlayEffect("GrabDinosaur", 1, game_services::RandomPitch(GetWorld(), 0.8f, 1.2f));
  if (DinoLeader* old = _leader.Get()) old->LoseMember(this);
  PlaceFxDeath();
  _leader = newLeader;
  for (engine::Collider* c : Owner().GetComponents<engine::Collider>()) c->SetGroup(newLeader->HerdGroup());
  newLeader->GainMember(this, gain);
  SetColor();
  BonusSpeed(newLeader->BonusSpeed());
  auto& t = GetTransform();
  engine::CompleteTweens(t);
  engine::DoPunchScale(t, t.LocalScale() / 3.0f, TIME_TO_JOIN_TEAM, 0, 0);
  if (engine::Animator* a = _anim.Get()) {
    if (dragon) {
      a->speed = 2;
    } else {
      a->SetBool("isRunning", true);
      a->SetBool("isWalking", false);
    }
  }
  if (EnemyIA* ia = _ia.Get()) ia->SetEnabled(false);
  if (engine::NavMeshAgent* agent = _agent.Get()) agent->SetEnabled(false);
  CancelInvoke();
  _isMoving = true;
  _lookAtOffset = newLeader->GiveOffset();
  if (engine::SceneObject* c = _canvas.Get()) c->SetActive(false);
  const uint64_t before = engine::Transform::ChangeToken();
  t.SetPosition(t.Position() + engine::Vec3(0, JOIN_RISE, 0));
  NoteMoved(before, PoseChange::Position);
  // The member flocks with its new herd while it walks inside the band.
  if (BoidBehaviour* boid = _boid.Get()) {
    boid->controller = newLeader->Owner().GetComponent<BoidController>();
    boid->SetLeader(newLeader);
  }
}

void DinoFollower::OnContact(engine::Collider& other) {
  if (Owner().IsDestroyPending()) return;
  engine::SceneObject& o = other.Owner();
  DinoLookup& lookup = DinoLookup::Of(GetWorld());
  Dino* d = lookup.DinoInParents(o);
  if (o.CompareTag("Magnet")) {
    if (d && d->HasLeader() && !HasLeader() && d->Leader()->CrowdCount() >= value) JoinTeam(d->Leader());
    return;
  }
  if (!d || d->Leader() == Leader() || d->IsFlying() != IsFlying()) return;
  if (HasLeader()) {
    if (Dragon* dragon = lookup.DragonOn(d->Owner())) {
      if (Leader()->CrowdCount() < dragon->DragonValue()) {
        Lose();
        return;
      }
    }
  }
  Fight(d);
}

void DinoFollower::Fight(Dino* dino) {
  if (!dino) return;
  DinoLeader* other = dino->Leader();
  if (!other) return;
  if (!HasLeader()) {
    if (other->CrowdCount() >= value) {
      JoinTeam(other);
      dino->Jump();
    }
    return;
  }
  if (Leader()->CrowdCount() < other->CrowdCount()) {
    JoinTeam(other);
    dino->Jump();
  }
}
