#pragma once
// EnemyIA: roams a dinosaur the player does not steer between random waypoints.
#include "foundation/qv_behaviour.h"

namespace engine {
class NavMeshAgent;
}
class Dino;
class WayPoint;

class EnemyIA : public QVBehaviour {
 public:
  void UpdateWaypoint();
  float DistToWaypoint() const;
  WayPoint* CurrentWaypoint() const { return _curWaypoint.Get(); }

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  engine::Ref<Dino> _dino;
  engine::Ref<engine::NavMeshAgent> _agent;
  engine::Ref<WayPoint> _curWaypoint;
};
