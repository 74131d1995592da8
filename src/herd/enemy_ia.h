#pragma once
// EnemyIA: roams a dinosaur the player does not steer between random waypoints.
//
// Steering: a roamer walks with the steering its template gives its agent
// (neutral dinosaurs and dragons: by corners, a path planned once per
// waypoint); once it stops roaming (a member that joined a herd) its agent
// goes back to crowd steering, so that a member chasing its leader is in the
// crowd near the focus and walks by corners far from it.
#include <cstdint>

#include "engine/core/math.h"

#include "foundation/qv_behaviour.h"

namespace engine {
class NavMeshAgent;
enum class NavMeshSteering : uint8_t;
}
class Dino;
class DinoFollower;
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
  // A roamer's: far from the view it turns on its own frames only (DinoFollower::FrameStride).
  engine::Ref<DinoFollower> _follower;
  engine::Ref<engine::NavMeshAgent> _agent;
  engine::Ref<WayPoint> _curWaypoint;
  engine::NavMeshSteering _roamSteering{};  // the template's
  // The last turn, when it left the rotation as it was: the same inputs turn it
  // the same way again (not at all), so it is skipped while they stay.
  bool _settled = false;
  uint64_t _settledToken = 0;  // Transform::ChangeToken after it
  engine::Vec3 _settledTarget{0.0f};
  float _settledDt = 0.0f;  // the time it turned for
};
