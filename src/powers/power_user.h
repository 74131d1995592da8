#pragma once
// PowerUser: applies a leader's power for a few seconds; uses overlap and each undoes
// exactly what it did. Sits beside the DinoLeader on every leader template.
//
// Timed ends run through InvokeCallback in game time, so slow motion and a
// frozen time scale stretch them.
#include <cstdint>
#include <map>

#include "engine/core/math.h"
#include "engine/tween/tween.h"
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
  // Growth and shrink tweens take this long (seconds), as do take-off and landing.
  static constexpr float GROW_TIME = 0.5f;
  static constexpr float FLY_TIME = 0.5f;
  static constexpr float FLY_HEIGHT = 5;     // metres above the leader's body height
  static constexpr float FLY_DEZOOM = 10;    // camera distance added while the player flies

  engine::Ref<engine::ParticleSystem> _magnetFx;
  engine::Ref<engine::ParticleSystem> _speedFx;

  DinoLeader* Leader() const { return _leader.Get(); }
  void Leader(DinoLeader* l);
  int GiantCount() const { return _isGiant; }

  // Applies Leader()'s Power; None (or no leader) does nothing.
  void UsePower();
  void SpeedBoost(float value, float duration);
  void GrowthBoost(float duration, float multiplier);
  void Growth(float multiplier);
  void Shrink(float multiplier);
  void FlyBoost(float duration);
  void MagnetBoost(float radius, float duration);
  void VisionBoost(float dezoom, float duration);
  // Footstep: a monster sound for the player's leader, a camera shake while giant.
  void Quake();

 protected:
  void Awake() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // Adds to (or, negative, takes from) the camera's PowerDezoom when this is the
  // player's leader; returns what was added so the end gives back the same.
  float AddDezoom(float amount);
  // Gives back camera distance still held by powers whose ends will never run.
  void ReleaseDezoom();
  void TweenScaleBy(float k);
  // The leader body's height as the running take-off or landing will leave it.
  float BodyHeight() const;

  engine::Ref<DinoLeader> _leader;
  int32_t _isGiant = 0;
  engine::Ref<engine::Animator> _anim;
  engine::Ref<engine::ImpulseSource> _impulseSource;

  // Overlapping growths must compose: a new one starts from where the running
  // one was heading, not from the half-grown scale.
  engine::TweenHandle _scaleTween;
  engine::Vec3 _scaleGoal{1.0f};
  engine::TweenHandle _heightTween;
  float _heightGoal = 0;
  // Camera distance lent by each running power, by use, until its end returns it.
  std::map<uint64_t, float> _lentDezoom;
  uint64_t _nextUse = 0;
};
