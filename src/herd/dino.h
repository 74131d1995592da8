#pragma once
// Dino: base of every dinosaur (leaders, followers, dragons): rigid body, animator,
// renderer, visual body, forward motion of the player's leader, turning at a fixed
// angular speed, speed bonus, flying flag and a death clock.
#include <vector>

#include "engine/data/field_traits.h"
#include "foundation/qv_behaviour.h"
#include "game/states.h"

namespace engine {
class Rigidbody;
class Animator;
class MeshRenderer;
class Collider;
}  // namespace engine
class Clock;
class DinoLeader;
class HerdGrid;

class Dino : public QVBehaviour {
 public:
  static constexpr float MOVEMENT_SPEED = 8;
  static constexpr float ROTATION_SPEED = 500;

  // editor data
  engine::TemplateRef<engine::SceneObject> _fxDeath;
  engine::Ref<engine::SceneObject> _body;

  engine::SceneObject* Body() const { return _body.Get(); }
  virtual DinoLeader* Leader() const = 0;
  virtual bool HasLeader() const = 0;

  float BonusSpeed() const { return _bonusSpeed; }
  void BonusSpeed(float v) { _bonusSpeed = v; }
  bool IsFlying() const { return _isFlying; }
  void IsFlying(bool v) { _isFlying = v; }
  bool IsMoving() const { return _isMoving; }

  virtual float GetSpeed() const;
  virtual void SetColor() = 0;
  virtual void Lose() = 0;

  // Turns toward the yaw by at most ROTATION_SPEED for `frames` frames of game time.
  void RotateToward(float yAngle, int frames = 1);
  void RotateToward(const engine::Vec3& target, int frames = 1);
  void RotateAlong(const engine::Vec3& forward);
  void ResetSpeed();
  void Jump();
  void MoveForward();

  engine::Rigidbody* Rb() const { return _rb.Get(); }
  // The first collider on the dinosaur's own object (its capsule), if any.
  engine::Collider* OwnCollider() const { return _collider.Get(); }
  engine::Animator* Anim() const { return _anim.Get(); }
  engine::MeshRenderer* Renderer() const { return _renderer.Get(); }
  // Paints every renderer that shares the first renderer's material (its colour
  // when the dinosaur was made): the body's parts that wear that colour (torso,
  // head, tail, legs) take the herd colour; eyes and markings, which have
  // colours of their own, and the shadow keep theirs.
  void PaintBody(const engine::Color& c);
  Clock* DeathClock() const { return _deathClock.Get(); }
  // Whether this dinosaur's object carries the player's Character.
  bool IsPlayerLeader() const;

  // What a write of a dinosaur's own transform changed: its position alone
  // leaves its world rotation as it was, and its rotation alone its position.
  enum class PoseChange : uint8_t { Position, Rotation, Both };
  // To be called right after a write of this dinosaur's own transform, with the
  // change token taken just before it: its grid keeps its copies of the others'
  // poses current, and of its own the part the write left alone.
  void NoteMoved(uint64_t before, PoseChange what = PoseChange::Both) const;

  // Called by the physics layer for the dinosaur's trigger contacts.
  virtual void OnContact(engine::Collider& other) { (void)other; }

 protected:
  void Awake() override;
  void Start() override;
  void FixedUpdate() override;
  void OnTriggerEnter(engine::Collider& other) override { OnContact(other); }
  virtual void OnStateChange(States state);
  // Places a copy of _fxDeath here, with the template's own rotation, for 2 s.
  void PlaceFxDeath();

  engine::Ref<engine::Rigidbody> _rb;
  engine::Ref<engine::Collider> _collider;
  engine::Ref<engine::Animator> _anim;
  engine::Ref<engine::MeshRenderer> _renderer;
  std::vector<engine::Ref<engine::MeshRenderer>> _bodyParts;
  engine::Ref<Clock> _deathClock;
  bool _isMoving = true;

 private:
  friend class HerdGrid;
  // The grid that packed this dinosaur last, and its slot among that grid's poses.
  HerdGrid* _grid = nullptr;
  uint32_t _gridPose = ~uint32_t{0};
  float _bonusSpeed = 0;
  bool _isFlying = false;
};

// The Dino on `o` itself, or on the nearest of its parents.
Dino* FindDinoInParents(engine::SceneObject& o);
