#pragma once
// PowerUser: applies a leader's power for a few seconds; uses overlap and each undoes
// exactly what it did.
#include "foundation/qv_behaviour.h"
#include "powers/powers.h"

namespace engine {
class ParticleSystem;
class Animator;
class ImpulseSource;
class SphereCollider;
}  // namespace engine
class DinoLeader;

class PowerUser : public QVBehaviour {
 public:
  engine::Ref<engine::ParticleSystem> _magnetFx;
  engine::Ref<engine::ParticleSystem> _speedFx;

  DinoLeader* Leader() const { return _leader.Get(); }
  void Leader(DinoLeader* l);
  int GiantCount() const { return _isGiant; }

  void UsePower();
  void SpeedBoost(float value, float duration);
  void GrowthBoost(float duration, float multiplier);
  void Growth(float multiplier);
  void Shrink(float multiplier);
  void FlyBoost(float duration);
  void MagnetBoost(float radius, float duration);
  void VisionBoost(float dezoom, float duration);
  void Quake();

 protected:
  void Awake() override;

 private:
  engine::Ref<DinoLeader> _leader;
  int32_t _isGiant = 0;
  engine::Ref<engine::Animator> _anim;
  engine::Ref<engine::ImpulseSource> _impulseSource;
};
