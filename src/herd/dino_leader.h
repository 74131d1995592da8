#pragma once
// DinoLeader: the head of a herd. Keeps its members, sums their values into a crowd
// count that decides every fight, shows the count, and is beaten by larger herds.
#include <vector>

#include "engine/core/event.h"
#include "engine/scene/enabled_list.h"
#include "herd/dino.h"
#include "powers/powers.h"

namespace engine {
class Image;
class Text;
class ParticleSystem;
}  // namespace engine
class DinoFollower;
class Target;

class DinoLeader : public Dino {
 public:
  // editor data
  engine::Color _color{1, 1, 1, 1};
  std::vector<engine::Vec3> _lookAtOffsets;
  engine::Ref<engine::Image> _arrow;
  int32_t value = 1;
  Powers _power = Powers::None;
  engine::Ref<engine::ParticleSystem> _invincibleTrail;
  engine::Ref<engine::SceneObject> _blinker;

  engine::Event<> OnLose;

  engine::Color Color() const { return _color; }
  void Color(const engine::Color& c);
  Powers Power() const { return _power; }
  int CrowdCount() const;
  int RawCrowdCount() const { return _crowCount; }
  int FollowerCount() const { return static_cast<int>(_followers.size()); }
  const std::vector<engine::Ref<DinoFollower>>& Followers() const { return _followers; }
  float CrowdMultiplier() const { return _crowdMultiplier; }
  void CrowdMultiplier(float m) { _crowdMultiplier = m; }
  bool IsInvincible() const { return _isInvincible; }
  bool IsDead() const { return _isDead; }
  std::string CountText() const;
  // The count label above the leader, or null.
  engine::Text* CountLabel() const { return _textCount.Get(); }
  // Enabled leaders of active objects in `world`, in the order they were enabled
  // (the HUD lists the herds in play without walking the map).
  static std::vector<DinoLeader*> All(const engine::World& world);

  DinoLeader* Leader() const override { return const_cast<DinoLeader*>(this); }
  bool HasLeader() const override { return true; }

  void GainMember(DinoFollower* follower, int value);
  void LoseMember(DinoFollower* follower);
  void GainMembers(int nb, const engine::Vec3& pos);
  void ResetMembers();
  int RemoveOne();
  engine::Vec3 GiveOffset();
  // The physics group its members' colliders take: contacts inside a herd mean
  // nothing, so the physics never pairs members of one herd. Never 0.
  uint32_t HerdGroup() const { return _herdGroup; }
  void UpdateUI();
  void SetInvincible(bool value);
  void Lose(DinoLeader* killer);
  void Lose() override;
  void SetColor() override;
  void OnContact(engine::Collider& other) override;

 protected:
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnStateChange(States state) override;
  void OnDestroyNotQuitting() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  uint32_t _herdGroup = 0;
  engine::EnabledMark _enabledMark;
  void DefeatSteps();
  void WriteMarkerNumber();
  // Back to normal speed after the player's winning fight; also when this leader
  // goes away before its timer fires, so the game never stays in slow motion.
  void EndSlowMotion();
  int32_t _offsetId = 0;
  engine::Ref<engine::Text> _textCount;
  // The off-screen marker's target among the children; absent on some leaders.
  engine::Ref<Target> _target;
  std::vector<engine::Ref<DinoFollower>> _followers;
  // What each member added, so a member destroyed behind our back still comes off.
  std::vector<int32_t> _followerValues;
  bool _slowMotionPending = false;
  bool _offsetsReported = false;
  int32_t _crowCount = 0;
  bool _isDead = false;
  float _crowdMultiplier = 1;
  bool _isInvincible = false;
};
