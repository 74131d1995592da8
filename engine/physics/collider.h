#pragma once
// Collider: the shape a scene object occupies in the physics world.
//
// Configurable fields are public so templates can set them before Awake; after
// that, change them through the setters, which apply at once (direct writes
// are noticed at the next physics step or PhysicsWorld::SyncTransforms).
//
// Which Bullet object a collider becomes is decided by what is above it:
//   - the first solid collider on an object with a Rigidbody is that body's
//     shape (when it goes, the next solid one there takes over). A body has
//     one solid shape: further solid colliders on it or below it are separate
//     kinematic collision objects that follow their transforms (they touch
//     other bodies but do not move their own; a warning says so);
//   - a trigger collider under a Rigidbody is a separate collision object that
//     follows its transform every step (it reports enters, it does not push);
//   - a collider without a Rigidbody above it is static; moving its transform
//     teleports it.
// The object's lossy scale applies to the shape (see each shape's header).
// While the component is disabled or its object inactive the collider is out
// of the physics world: no contacts, no query hits.
#include <memory>
#include <string>

#include "engine/core/math.h"
#include "engine/physics/bounds.h"
#include "engine/scene/component.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;
namespace physics_detail {
struct ColliderNative;
}

// A collider's shape in world units, after scale.
struct ColliderShape {
  enum class Kind { Sphere, Capsule, Box };
  Kind kind = Kind::Sphere;
  float radius = 0.0f;          // sphere and capsule, metres
  float height = 0.0f;          // capsule: total length along its axis, caps included, metres
  int axis = 1;                 // capsule: 0, 1, 2 for local X, Y, Z
  Vec3 halfExtents{0.0f};       // box, metres
  bool operator==(const ColliderShape&) const = default;
};

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  // Triggers report enters and never push anything.
  bool isTrigger = false;
  // Offset of the shape from the object's origin in the object's local space
  // (metres before scale).
  Vec3 center{0.0f};
  // Colliders sharing a non-zero group never touch each other: no contacts, no
  // enters (a herd's members, whose mutual contacts mean nothing). 0: no group.
  // When it changes, pairs that become possible and already overlap carry on as
  // touching (no enter), as if they had been tracked all along.
  uint32_t group = 0;

  void SetIsTrigger(bool trigger);
  void SetCenter(const Vec3& localCenter);
  void SetGroup(uint32_t g);

  // The rigidbody this collider belongs to (on its object or the nearest
  // parent), or null for a static collider or one outside the physics world.
  Rigidbody* AttachedRigidbody() const;
  // World-space box around the shape; a zero-size box at the shape's centre
  // while the collider is outside the physics world.
  Bounds WorldBounds() const;
  // In the physics world: enabled, its object active (and the world alive).
  bool InPhysicsWorld() const { return _physics != nullptr; }

  // The shape for an object of lossy scale `scale`. Bad fields are reported
  // (once per bad value) and the shape uses their absolute value; radii and
  // sizes of 0 (or not finite) become a 0.1 mm shape, so scale tweens through
  // 0 work.
  virtual ColliderShape Shape(const Vec3& scale) const = 0;
  // Empty when the shape's fields are valid, otherwise what is wrong and what
  // is used instead ("radius -1 must be >= 0 (using its absolute value)").
  virtual std::string Validate() const = 0;

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  // Subclasses call this from their setters.
  void FieldsChanged();

 private:
  friend class PhysicsWorld;
  physics_detail::ColliderNative& Native();
  std::unique_ptr<physics_detail::ColliderNative> _native;
  PhysicsWorld* _physics = nullptr;  // set while registered
};

}  // namespace engine
