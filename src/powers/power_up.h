#pragma once
// Power-up pickups and their effect assets. As designed a pickup removes itself at
// start, so none is ever taken in play.
#include <memory>
#include <string>

#include "engine/data/field_traits.h"
#include "foundation/qv_behaviour.h"

class PowerUser;

class PowerUpEffect {
 public:
  virtual ~PowerUpEffect() = default;
  engine::TemplateRef<engine::SceneObject> _idleVisual;
  engine::TemplateRef<engine::SceneObject> _pickupVisual;
  const engine::TemplateRef<engine::SceneObject>& Idle() const { return _idleVisual; }
  const engine::TemplateRef<engine::SceneObject>& Pickup() const { return _pickupVisual; }
  virtual void Apply(PowerUser& user) const = 0;
};

class EffectGrowth : public PowerUpEffect {
 public:
  float _duration = 4;
  void Apply(PowerUser& user) const override;
};
class EffectMagnet : public PowerUpEffect {
 public:
  float _radius = 5;
  float _duration = 4;
  void Apply(PowerUser& user) const override;
};
class EffectSpeed : public PowerUpEffect {
 public:
  float _value = 5;
  float _duration = 3;
  void Apply(PowerUser& user) const override;
};

class PowerUp : public QVBehaviour {
 public:
  std::shared_ptr<const PowerUpEffect> _effect;
  int32_t _respawnTime = 10;
  engine::Ref<engine::SceneObject> _visual;
  bool IsActive() const { return _isActive; }
  void IsActive(bool v) { _isActive = v; }

  void Taken(PowerUser* user);
  void SetRespawn();
  void Spawn();

 protected:
  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;

 private:
  bool _isActive = false;
};
