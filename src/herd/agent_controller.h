#pragma once
// AgentController: a general wrapper of a navigation agent (surface placement, timed
// speed changes, destinations with a fallback and an order cooldown).
#include "engine/core/math.h"
#include "foundation/qv_behaviour.h"

namespace engine {
class NavMeshAgent;
}

class AgentController : public QVBehaviour {
 public:
  engine::NavMeshAgent* Agent() const { return _navMeshAgent.Get(); }
  void TpOnSurface();
  float GetSpeed() const;
  void SetRange(float rangeMultiplier);
  void SetSpeed(float newSpeed, bool setAsInitialSpeed, float duration);
  void ResetSpeed();
  void GoTo(const engine::Vec3& target, bool resetSpeed, float coolDown);
  void SetDestination(const engine::Vec3& destination);
  engine::Vec3 FindClosestNavPoint(const engine::Vec3& destination, float distance) const;
  void Disable();
  float Cooldown() const { return _cooldown; }

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  engine::Ref<engine::NavMeshAgent> _navMeshAgent;
  float _initialSpeed = 0;
  float _cooldown = 0;
};
