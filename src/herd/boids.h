#pragma once
// Flocking: BoidController holds a flock's parameters on a leader; BoidBehaviour
// steers one member by separation, alignment and cohesion without entering obstacles.
#include <vector>

#include "engine/data/field_traits.h"
#include "engine/physics/physics_query.h"
#include "foundation/qv_behaviour.h"

namespace engine {
class Rigidbody;
class CapsuleCollider;
class NavMeshAgent;
class Collider;
}  // namespace engine
class Dino;
class DinoLeader;
class BoidBehaviour;
class HerdGrid;

class BoidController : public engine::Component {
 public:
  engine::TemplateRef<BoidBehaviour> boidPrefab;
  int32_t spawnCount = 10;
  float spawnRadius = 4;
  float velocity = 6;
  float velocityVariation = 0.5f;
  float rotationCoeff = 4;
  float neighborDist = 2;
  engine::LayerMask searchLayer = 0;

  engine::SceneObject* Spawn();
  engine::SceneObject* Spawn(const engine::Vec3& position);
};

class BoidBehaviour : public QVBehaviour {
 public:
  engine::LayerMask maskCollision = 0;
  engine::Ref<BoidController> controller;
  engine::Vec3 lastDirection{0.0f};
  engine::Ref<engine::Rigidbody> rb;
  float animationSpeedVariation = 0.2f;
  float noiseOffset = 0;
  int32_t nbNearbyBoidsComputed = 1;

  void SetLeader(DinoLeader* leader);
  engine::Vec3 GetSeparationVector(const engine::Transform& target) const;
  // The same between two positions (the flock's sums read each member's once).
  engine::Vec3 SeparationBetween(const engine::Vec3& self, const engine::Vec3& other) const;
  static engine::Vec3 LimitVelocity(const engine::Vec3& velocity, float maxSpeed);
  bool IsCollidingObstacle(const engine::Vec3& posToCheck, std::vector<engine::Collider*>& arrColliders) const;
  void Move(const engine::Vec3& direction, float velocity);

  // ---- for the herd's own steering (followers in the hand-over band) ----
  // While the component is enabled it steers itself after every frame's updates; a
  // follower that flocks only part of the time keeps it disabled and calls these.
  BoidController* Controller() const { return controller.Get(); }
  DinoLeader* Leader() const { return _leader.Get(); }
  // A controller with a leader of at least MIN_FOLLOWERS members.
  bool CanFlock() const;
  // This member's speed: `velocity` varied by its own noise offset. [Units: m/s]
  float Speed() const;
  // Separation + alignment + cohesion, flattened, around an anchor (the flock's sums
  // start with the anchor's pose as if it were one more member). Stores lastDirection
  // and nbNearbyBoidsComputed; moves nothing. Needs a controller (zero without one).
  engine::Vec3 ComputeDirection(const engine::Vec3& anchorPosition, const engine::Vec3& anchorForward);
  // Same, anchored on the controller's object.
  engine::Vec3 ComputeDirection();
  // How far, and which way, this member must step to stand clear of the members of
  // `group` round it: for each one nearer than spacing × (both radii), the flat
  // shortfall, halved (the other steps too). `radius` is this member's. [Units: m]
  engine::Vec3 Crowding(float radius, float spacing, uint32_t group);
  // Turns toward `direction` at rotationCoeff, then Move(direction, speed), both
  // for `frames` physics steps' time at once.
  void SteerAlong(const engine::Vec3& direction, float speed, int frames = 1);
  // The whole per-frame step: nothing while game time is frozen or unless CanFlock().
  void Steer();

  // The start-up step (parts, noise offset, animation speed), once: a member whose
  // component stays disabled, because its follower drives it, calls this itself.
  void Prepare();

  static constexpr int MIN_FOLLOWERS = 3;
  // Highest rigid-body speed while an agent drives the member. [Units: m/s]
  static constexpr float MAX_AGENT_BODY_SPEED = 3;

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  engine::Ref<engine::CapsuleCollider> colliderCapsule;
  engine::Ref<engine::NavMeshAgent> _navMeshAgent;
  engine::Ref<DinoLeader> _leader;
  bool _prepared = false;
  // The world's grid, a registry that lives as long as the world: found once.
  HerdGrid* _grid = nullptr;
  HerdGrid& Grid();
  // After a write of this object's transform (`before`: the change token taken just before).
  void NoteMoved(uint64_t before, bool rotation);
  engine::Ref<Dino> _dino;
  bool _dinoFound = false;
  // Speed()'s noise and what it was drawn for.
  mutable bool _noiseDrawn = false;
  mutable float _noiseStep = 0;
  mutable float _noiseAt = 0;
  mutable float _noise = 0;

};
