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
class DinoLeader;
class BoidBehaviour;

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

  void SetLeader(DinoLeader* leader) { _leader = engine::Ref<DinoLeader>(leader); }
  engine::Vec3 GetSeparationVector(const engine::Transform& target) const;
  static engine::Vec3 LimitVelocity(const engine::Vec3& velocity, float maxSpeed);
  bool IsCollidingObstacle(const engine::Vec3& posToCheck, std::vector<engine::Collider*>& arrColliders) const;
  void Move(const engine::Vec3& direction, float velocity);

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  engine::Ref<engine::CapsuleCollider> colliderCapsule;
  engine::Ref<engine::NavMeshAgent> _navMeshAgent;
  engine::Ref<DinoLeader> _leader;
};
