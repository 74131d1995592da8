#pragma once
// Power-up pickups and their effect assets. As designed a pickup removes itself at
// start, so none is ever taken in play.
//
// Template form of PowerUp's `_effect` (null or absent: no effect):
//   {"kind": "Speed",  "_value": 5,  "_duration": 3}
//   {"kind": "Growth", "_duration": 4}
//   {"kind": "Magnet", "_radius": 5, "_duration": 4}
// Every kind also takes "_idleVisual", "_pickupVisual" and "_prefabFx" as
// {"template": "Path"}. Missing numbers keep the defaults below; an unknown kind
// or key is an error.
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
  // Configured on every kind and never used: the pickup template is what shows.
  engine::TemplateRef<engine::SceneObject> _prefabFx;
  const engine::TemplateRef<engine::SceneObject>& Idle() const { return _idleVisual; }
  const engine::TemplateRef<engine::SceneObject>& Pickup() const { return _pickupVisual; }
  virtual void Apply(PowerUser& user) const = 0;
};

class EffectGrowth : public PowerUpEffect {
 public:
  float _duration = 4;  // seconds
  void Apply(PowerUser& user) const override;
};
class EffectMagnet : public PowerUpEffect {
 public:
  float _radius = 5;    // metres
  float _duration = 4;  // seconds
  void Apply(PowerUser& user) const override;
};
class EffectSpeed : public PowerUpEffect {
 public:
  float _value = 5;     // added to BonusSpeed
  float _duration = 3;  // seconds
  void Apply(PowerUser& user) const override;
};

class PowerUp : public QVBehaviour {
 public:
  std::shared_ptr<const PowerUpEffect> _effect;
  int32_t _respawnTime = 10;  // seconds; below 1 a taken pickup is gone for good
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

namespace engine {
template <>
struct FieldTraits<std::shared_ptr<const PowerUpEffect>> {
  static std::string Kind() { return "power-up effect {\"kind\": \"Growth\" | \"Magnet\" | \"Speed\", ...}"; }
  static bool Read(const nlohmann::json& j, std::shared_ptr<const PowerUpEffect>& out, FieldContext& ctx,
                   std::string& error);
};
}  // namespace engine
