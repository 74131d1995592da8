#pragma once
// DinoFollower: a dinosaur that can belong to a herd; neutral until a strong enough
// herd touches it, then follows its leader at one of the leader's offsets.
#include "herd/dino.h"

namespace engine {
class NavMeshAgent;
class NavMeshSystem;
class Canvas;
}  // namespace engine
class EnemyIA;
class BoidBehaviour;

class DinoFollower : public Dino {
 public:
  static constexpr float DIST_BEFORE_NAVMESH = 12;
  static constexpr float DIST_BEFORE_FOLLOW = 7;
  static constexpr float TIME_TO_JOIN_TEAM = 0.4f;
  // Inside the hand-over band a member walks to its follow point and stops within this.
  static constexpr float STOP_DISTANCE = 3;
  // A resting member keeps its body this many times the sum of two radii from a
  // herd-mate's (1: touching), so a settled herd reads as a crowd, not a pile.
  static constexpr float SPACING = 1.25f;
  // A member far from the view (NavMeshSystem::FarFromFocus) turns and flocks on
  // one frame in FAR_FRAMES of its own, by that many frames' time, and so does a
  // roamer's turn (EnemyIA): out of sight the coarser step does not show, and on
  // a crowded map the far herds are most of the members.
  static constexpr int FAR_FRAMES = 3;

  int32_t value = 1;  // editor data

  virtual int Value() const { return value; }
  DinoLeader* Leader() const override { return _leader.Get(); }
  bool HasLeader() const override { return static_cast<bool>(_leader); }

  virtual void JoinTeam(DinoLeader* newLeader);
  virtual void Fight(Dino* dino);
  void Lose() override;
  void SetColor() override;
  float DistToLeader() const;
  engine::Vec3 FollowPoint() const;
  void UpdateAgent();
  void Spawn();
  // Speed rule inside the band: neutral 1; member MOVEMENT_SPEED + BonusSpeed times
  // (1 + log10(d) / 10), d the distance to the follow point.
  float FollowSpeed() const;
  // How near its follow point a member rests: STOP_DISTANCE, widened with the
  // herd's size, since a herd's members share a handful of follow points and a
  // crowd of them needs room round each. [Units: m; range STOP_DISTANCE to 9.5]
  float RestDistance() const;
  void OnContact(engine::Collider& other) override;

  EnemyIA* IA() const { return _ia.Get(); }
  // 1 near the view, FAR_FRAMES far from it: how many frames one frame's own work stands for.
  int FrameStride() const;
  // Whether this frame is one of this dinosaur's own in every `period` (its phase comes
  // from its noise offset, a draw of its world's generator).
  bool OwnFrame(long period) const;
  engine::NavMeshAgent* Agent() const { return _agent.Get(); }

 protected:
  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void Update() override;
  void FixedUpdate() override;
  void OnStateChange(States state) override;

  // The joining steps shared with dragons: `gain` is what the herd adds on top of
  // Value(); a dragon sets its playback speed instead of the gait flags.
  void JoinSteps(DinoLeader* newLeader, int gain, bool dragon);
  // The agent hand-over, then the walk toward the follow point inside the band.
  void FollowStep();
  // A member's frame: it faces its follow point, then flocks (far from the view on
  // its own frames only, see FAR_FRAMES).
  void FaceAndFlock();
  // The flock's steering for a member walking inside the band, once a frame, for
  // `frames` frames' time.
  void FlockStep(int frames = 1);
  // A resting member steps out of herd-mates (and its leader) it stands inside;
  // `d` is its DistToLeader() of this step; `crowding`, when given, the
  // herd-mates' push CrowdedAhead found in this same step, with nothing moved since.
  void SpacingStep(float d, const engine::Vec3* crowding = nullptr);
  // Whether herd-mates it stands inside lie toward its follow point (on this
  // member's spacing frames only); `push` is set to their push when it was measured.
  bool CrowdedAhead(engine::Vec3* push = nullptr);
  bool SpacingFrame() const;

  engine::Ref<DinoLeader> _leader;
  engine::Ref<EnemyIA> _ia;
  engine::Ref<engine::NavMeshAgent> _agent;
  engine::Vec3 _lookAtOffset{0.0f};
  engine::Ref<engine::SceneObject> _canvas;
  engine::Ref<BoidBehaviour> _boid;

 private:
  // FollowSpeed() for a member `d` from its follow point, known already.
  float FollowSpeedAt(float d) const;
  // Moves toward the follow point by `step` metres without entering a building,
  // sliding along it when the straight step is blocked.
  void WalkToward(const engine::Vec3& point, float step);
  // Whether a body of `radius` at `position` stands in a building. [Units: m]
  bool Blocked(const engine::Vec3& position, float radius);
  float BodyRadius() const;
  // After something else may have written this member's transform (`before`: the
  // change token taken just before).
  void NotePlaced(uint64_t before);
  // Where to head for `point` when the straight way runs into a building: the next
  // corner of a path round it over the navigation mesh, kept for a moment.
  engine::Vec3 WayRound(const engine::Vec3& from, const engine::Vec3& point);
  bool _resting = false;
  engine::Vec3 _wayRound{0.0f};
  double _wayRoundUntil = -1;
  bool _spawnFrozeY = false;
  // A disc last found free of buildings (which never move): steps inside it need no query.
  engine::Vec3 _clearCenter{0.0f};
  float _clearRadius = -1;
  mutable engine::NavMeshSystem* _nav = nullptr;  // the world's, once it has one
};
