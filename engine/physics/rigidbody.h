#pragma once
// Rigidbody: puts its scene object under the physics simulation.
//
// Configurable fields are public so templates can set them before Awake; after
// that, change them through the setters, which apply at once (direct writes
// are noticed at the next physics step or PhysicsWorld::SyncTransforms).
//
// A dynamic body moves by gravity, forces and contacts, and the physics step
// writes its world pose into the object's transform. A kinematic body moves
// only where it is put (transform writes teleport it; MovePosition moves it
// through the next step so it pushes what is in the way). Moving the
// transform of a dynamic body teleports it and keeps its velocity.
// Bodies never sleep: game bodies move every step, and a sleeping body would
// miss enters with static triggers.
// Its shape is its solid collider (see collider.h); a body without one still
// moves but touches nothing.
#include <memory>

#include "engine/core/math.h"
#include "engine/scene/component.h"

namespace engine {

class PhysicsWorld;
namespace physics_detail {
struct BodyNative;
}

enum class ForceMode {
  Force,           // newtons, spread over the next step: dv = F / m * dt
  Acceleration,    // m/s^2 over the next step, whatever the mass: dv = a * dt
  Impulse,         // newton-seconds, at once: dv = J / m
  VelocityChange,  // m/s, at once: dv = v
};

class Rigidbody : public Component {
 public:
  // Bit flags of `constraints` (world axes).
  enum Constraint : int {
    None = 0,
    FreezePositionX = 1 << 1,
    FreezePositionY = 1 << 2,
    FreezePositionZ = 1 << 3,
    FreezeRotationX = 1 << 4,
    FreezeRotationY = 1 << 5,
    FreezeRotationZ = 1 << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
  };

  Rigidbody();
  ~Rigidbody() override;

  // Kilograms. [Limit: > 0] A bad value is reported and the previous one kept.
  float mass = 1.0f;
  // Linear damping per second: each step the velocity is multiplied by
  // 1 / (1 + drag * dt). [Limit: >= 0]
  float drag = 0.0f;
  // The same for the angular velocity. [Limit: >= 0]
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  // Constraint flags. A frozen position axis holds its coordinate exactly
  // (gravity, forces and contacts do not change it; teleports and
  // MovePosition do); a frozen rotation axis stops turning about it.
  int constraints = None;

  float Mass() const { return mass; }
  void SetMass(float kilograms);
  void SetDrag(float perSecond);
  void SetAngularDrag(float perSecond);
  void SetUseGravity(bool enabled);
  // Switching to kinematic zeroes the velocities; switching back starts at rest.
  void SetIsKinematic(bool kinematic);
  bool IsKinematic() const { return isKinematic; }
  int Constraints() const { return constraints; }
  void SetConstraints(int flags);

  // Linear velocity, m/s. Frozen axes read and write as 0. A kinematic body
  // reports the velocity of its last move.
  Vec3 Velocity() const;
  void SetVelocity(const Vec3& metresPerSecond);
  // Angular velocity, radians/s about world axes.
  Vec3 AngularVelocity() const;
  void SetAngularVelocity(const Vec3& radiansPerSecond);

  // Adds a force at the centre of mass (see ForceMode). Ignored by kinematic
  // bodies; frozen axes take no part. Non-finite input is reported and ignored.
  void AddForce(const Vec3& force, ForceMode mode = ForceMode::Force);
  // Torque about world axes (newton-metres for Force), same modes.
  void AddTorque(const Vec3& torque, ForceMode mode = ForceMode::Force);

  // Moves the body's object to `position` (world, metres) in the next step:
  // a kinematic body travels there during the step (pushing what is in the
  // way), a dynamic one is teleported before it, keeping its velocity. Until
  // that step, Position() and the transform read the old place.
  void MovePosition(const Vec3& position);
  void MoveRotation(const Quat& rotation);
  // World pose of the object as the physics world holds it.
  Vec3 Position() const;
  Quat Rotation() const;

  void WakeUp() {}
  bool IsSleeping() const { return false; }
  bool InPhysicsWorld() const { return _physics != nullptr; }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  friend class PhysicsWorld;
  physics_detail::BodyNative& Native() const;
  void FieldsChanged();
  mutable std::unique_ptr<physics_detail::BodyNative> _native;
  PhysicsWorld* _physics = nullptr;  // set while registered
};

}  // namespace engine
