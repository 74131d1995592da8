/*
 * Keeps a rigidbody's motion in a Bullet body that is created on first use, even while the
 * component is in no physics world. While _physics is set, field changes and moves are handed on
 * for the world to apply; otherwise they act on the native body or the transform directly.
 * Velocities and forces reach the Bullet body at once, after a check that they are finite.
 */
#include "engine/physics/rigidbody.h"

#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_native.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace engine {

using physics_detail::ToBt;
using physics_detail::ToQuat;
using physics_detail::ToVec3;

namespace {
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
}  // namespace

physics_detail::BodyNative::BodyNative(Rigidbody& r) : rb(&r) {
  // Until it is registered the body only holds what the component's calls
  // set (velocity, forces); mass and constraints already apply to them.
  mass = r.mass > 0.0f && std::isfinite(r.mass) ? r.mass : 1.0f;
  // There is no motion state, so the pose lives in the body's own world transform. The provisional
  // inertia scales with mass: 2 kg gives 0.2 per axis, and a mass of 0 or NaN counts as 1 and
  // gives 0.1.
  btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, &empty, btVector3(0.1f, 0.1f, 0.1f) * mass);
  body = std::make_unique<btRigidBody>(info);
  // Bullet never puts this body to sleep, so the setters below need no activate() call.
  body->forceActivationState(DISABLE_DEACTIVATION);
  body->setLinearFactor(LinearFactor(r.constraints));
  body->setAngularFactor(AngularFactor(r.constraints));
}

Rigidbody::Rigidbody() = default;

// Members are destroyed after this body runs, so _native still exists while the world unregisters
// it.
Rigidbody::~Rigidbody() {
  if (_physics) _physics->Unregister(*this);
}

// Const getters may be the first to need the native body, hence the const_cast. The constructor
// reads mass and constraints as they are at that moment.
physics_detail::BodyNative& Rigidbody::Native() const {
  if (!_native) _native = std::make_unique<physics_detail::BodyNative>(const_cast<Rigidbody&>(*this));
  return *_native;
}

void Rigidbody::OnEnable() { GetWorld().GetSystem<PhysicsWorld>().Register(*this); }

void Rigidbody::OnDisable() {
  if (_physics) _physics->Unregister(*this);
}

void Rigidbody::OnDestroy() {
  if (_physics) _physics->Unregister(*this);
}

// Outside a world only the factors are refreshed, since the velocity setters multiply by them.
// With no native body there is nothing to do: its constructor will read the fields.
void Rigidbody::FieldsChanged() {
  if (_physics) {
    _physics->BodyFieldsChanged(*this);
  } else if (_native) {
    _native->body->setLinearFactor(physics_detail::LinearFactor(constraints));
    _native->body->setAngularFactor(physics_detail::AngularFactor(constraints));
  }
}

void Rigidbody::SetMass(float kilograms) {
  mass = kilograms;
  FieldsChanged();
}
void Rigidbody::SetDrag(float perSecond) {
  drag = perSecond;
  FieldsChanged();
}
void Rigidbody::SetAngularDrag(float perSecond) {
  angularDrag = perSecond;
  FieldsChanged();
}
void Rigidbody::SetUseGravity(bool enabled) {
  useGravity = enabled;
  FieldsChanged();
}
void Rigidbody::SetIsKinematic(bool kinematic) {
  isKinematic = kinematic;
  FieldsChanged();
}
void Rigidbody::SetConstraints(int flags) {
  // Bits outside FreezeAll are dropped.
  constraints = flags & FreezeAll;
  FieldsChanged();
}

Vec3 Rigidbody::Velocity() const { return ToVec3(Native().body->getLinearVelocity()); }

void Rigidbody::SetVelocity(const Vec3& v) {
  if (!Finite(v)) {
    log::Error("Rigidbody on '" + Owner().Name() + "': SetVelocity needs a finite velocity");
    return;
  }
  physics_detail::BodyNative& n = Native();
  n.velocityRead = false;
  btRigidBody& body = *n.body;
  // Bullet stores a velocity as given, so the factor is applied here: with a factor of (1, 0, 1),
  // (3, 4, 5) becomes (3, 0, 5).
  body.setLinearVelocity(ToBt(v) * body.getLinearFactor());
}

Vec3 Rigidbody::AngularVelocity() const { return ToVec3(Native().body->getAngularVelocity()); }

void Rigidbody::SetAngularVelocity(const Vec3& w) {
  if (!Finite(w)) {
    log::Error("Rigidbody on '" + Owner().Name() + "': SetAngularVelocity needs a finite velocity");
    return;
  }
  btRigidBody& body = *Native().body;
  body.setAngularVelocity(ToBt(w) * body.getAngularFactor());
}

void Rigidbody::AddForce(const Vec3& force, ForceMode mode) {
  if (!Finite(force)) {
    log::Error("Rigidbody on '" + Owner().Name() + "': AddForce needs a finite vector");
    return;
  }
  // Tested after the finite check, so a bad vector is reported for kinematic bodies too.
  if (isKinematic) return;
  physics_detail::BodyNative& n = Native();
  n.velocityRead = false;
  btRigidBody& body = *n.body;
  const btVector3 f = ToBt(force);
  // Bullet applies the linear factor to forces and impulses itself.
  switch (mode) {
    case ForceMode::Force: body.applyCentralForce(f); break;
    // Bullet divides force by mass, so 3 m/s^2 on a 2 kg body is passed as 6 N.
    case ForceMode::Acceleration: body.applyCentralForce(f * n.mass); break;
    case ForceMode::Impulse: body.applyCentralImpulse(f); break;
    case ForceMode::VelocityChange:
      // A direct velocity write bypasses Bullet's own factor, so it is applied by hand.
      body.setLinearVelocity(body.getLinearVelocity() + f * body.getLinearFactor());
      break;
  }
}

void Rigidbody::AddTorque(const Vec3& torque, ForceMode mode) {
  if (!Finite(torque)) {
    log::Error("Rigidbody on '" + Owner().Name() + "': AddTorque needs a finite vector");
    return;
  }
  if (isKinematic) return;
  btRigidBody& body = *Native().body;
  const btVector3 t = ToBt(torque);
  switch (mode) {
    case ForceMode::Force: body.applyTorque(t); break;
    case ForceMode::Impulse: body.applyTorqueImpulse(t); break;
    case ForceMode::Acceleration: {
      // Torque that gives this angular acceleration: world inertia times it.
      const btVector3 inv = body.getInvInertiaDiagLocal();
      // An axis with zero inverse inertia cannot be turned by torque; it gets 0 here instead of a
      // division by zero.
      const btVector3 inertia(inv.x() != 0 ? 1 / inv.x() : 0, inv.y() != 0 ? 1 / inv.y() : 0,
                              inv.z() != 0 ? 1 / inv.z() : 0);
      const btMatrix3x3& r = body.getWorldTransform().getBasis();
      // Read right to left: the vector is turned into the body's frame, scaled by inertia and
      // turned back. Unrotated, with an inertia of 0.2, 5 rad/s^2 needs a torque of 1.
      body.applyTorque(r.scaled(inertia) * r.transpose() * t);
      break;
    }
    case ForceMode::VelocityChange:
      body.setAngularVelocity(body.getAngularVelocity() + t * body.getAngularFactor());
      break;
  }
}

void Rigidbody::MovePosition(const Vec3& position) {
  if (!Finite(position)) {
    log::Error("Rigidbody on '" + Owner().Name() + "': MovePosition needs a finite position");
    return;
  }
  if (!_physics) {
    GetTransform().SetPosition(position);
    return;
  }
  physics_detail::BodyNative& n = Native();
  // Only the target is stored, so a second call before it is consumed replaces the first.
  n.movePosition = position;
  n.hasMovePosition = true;
}

void Rigidbody::MoveRotation(const Quat& rotation) {
  // One NaN or infinite component makes the length non-finite, and the lower bound keeps normalize
  // from dividing by almost zero.
  const float len = glm::length(glm::vec4(rotation.x, rotation.y, rotation.z, rotation.w));
  if (!std::isfinite(len) || len < 1e-6f) {
    log::Error("Rigidbody on '" + Owner().Name() + "': MoveRotation needs a finite non-zero quaternion");
    return;
  }
  const Quat q = glm::normalize(rotation);
  if (!_physics) {
    GetTransform().SetRotation(q);
    return;
  }
  physics_detail::BodyNative& n = Native();
  n.moveRotation = q;
  n.hasMoveRotation = true;
}

Vec3 Rigidbody::Position() const {
  if (!_physics) return GetTransform().Position();
  const physics_detail::BodyNative& n = Native();
  // Bullet's transform is behind while the pose is stale, so the last known pose answers instead.
  if (n.poseStale) return n.lastPosition;
  const btTransform& tr = n.body->getWorldTransform();
  // Bullet's origin is displaced from the object's by a rotated offset: an unrotated body at (0,
  // 3, 0) with offset (0, 1, 0) gives (0, 2, 0).
  return ToVec3(tr.getOrigin()) - ToQuat(tr.getRotation()) * n.offsetPosition;
}

Quat Rigidbody::Rotation() const {
  if (!_physics) return GetTransform().Rotation();
  const physics_detail::BodyNative& n = Native();
  if (n.poseStale) return n.lastRotation;
  return ToQuat(n.body->getWorldTransform().getRotation());
}

}  // namespace engine
