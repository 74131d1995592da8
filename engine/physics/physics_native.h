#pragma once
// Internal: the Bullet side of colliders and rigidbodies (engine/physics only).
#include <bit>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene_object.h"

namespace engine::physics_detail {

struct BodyNative;

// Bitwise float comparison: a NaN field compares equal to itself, so a bad
// value is reported once, not every step.
inline bool Same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }
inline bool Same(const Vec3& a, const Vec3& b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z); }

// A transform's world pose as last read, reused while the transform reports no
// change since: most objects never move, and composing the pose through the
// parent chain is what a sync spends its time on. Holds exactly what
// Position() and Rotation() return, so comparisons against it are unchanged.
struct CachedPose {
  uint64_t token = 0;  // Transform::ChangeToken at the read; 0 before the first
  Vec3 position{0.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  const CachedPose& Read(const Transform& t) {
    if (token == 0 || t.ChangedSince(token)) {
      token = Transform::ChangeToken();
      position = t.Position();
      rotation = t.Rotation();
    }
    return *this;
  }
};

// The same for the lossy scale, which colliders read every sync. A moving
// object's own stamp changes every step, its scale seldom: the scale is kept
// while its local scale is the same and nothing above it changed, and then
// equals what LossyScale() would compose (the parent's times the local one).
struct CachedScale {
  uint64_t token = 0;
  uint64_t parent = 0;  // the parent's InstanceId as of the read (never reused), 0 for none
  Vec3 local{1.0f};
  Vec3 scale{1.0f};
  Vec3 Read(const Transform& t) {
    const Transform* p = t.Parent();
    const uint64_t parentId = p ? p->Owner().InstanceId() : 0;
    if (token != 0 && parentId == parent && Same(t.LocalScale(), local) && !(p && p->ChangedSince(token)))
      return scale;
    token = Transform::ChangeToken();
    parent = parentId;
    local = t.LocalScale();
    scale = t.LossyScale();
    return scale;
  }
};

// How a registered collider stands in the Bullet world.
enum class ColliderRole : uint8_t {
  None,       // not in it (not yet attached, or its shape is invalid)
  Static,     // its own collision object; nothing above it has a rigidbody
  BodyShape,  // the shape of its rigidbody's btRigidBody
  Follower,   // its own kinematic collision object that follows its transform
};

inline bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool Finite(const Quat& q) {
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// What is wrong with a collider's fields ("" when nothing), with the fallback used.
inline std::string ProblemsOf(const Collider& c) {
  std::string p = c.Validate();
  if (!Finite(c.center)) p += std::string(p.empty() ? "" : ", ") + "center must be finite (using the origin)";
  return p;
}

// Fields of a collider as last seen, to notice changes with one comparison.
struct ColliderFields {
  ColliderShape shape;
  Vec3 center{0.0f};  // times the lossy scale
  bool trigger = false;
  bool operator==(const ColliderFields& o) const {
    const ColliderShape& a = shape;
    const ColliderShape& b = o.shape;
    return a.kind == b.kind && Same(a.radius, b.radius) && Same(a.height, b.height) && a.axis == b.axis &&
           Same(a.halfExtents, b.halfExtents) && Same(center, o.center) && trigger == o.trigger;
  }
};

// Whoever on one object wants enters (OnTriggerEnter, OnCollisionEnter), in
// component order, as of a World::StructureVersion: no component joined, left
// or was destroyed while it reads the same, and a component's hooks are its
// type's. Spares each enter a walk over every component of both objects.
struct ContactReceivers {
  struct Receiver {
    Component* component;
    bool triggers;
    bool collisions;
  };
  const SceneObject* object = nullptr;  // null: nothing kept
  uint64_t version = 0;
  std::vector<Receiver> list;
};

// Laid out by use: the pair filters (Bullet's, the touch reports'), a body's
// placing of its followers and a follower's sync read the first cache line
// only; the placed shape and the field checks read the second.
struct alignas(64) ColliderNative {
  explicit ColliderNative(Collider& c) : collider(&c) {}

  Collider* collider;
  BodyNative* body = nullptr;  // the rigidbody it is attached to (BodyShape, Follower)
  uint32_t id = 0;  // pair id of the current representation, 0 when none
  int layer = 0;            // applied; read by the pair filter
  uint32_t group = 0;       // applied; read by the pair filter
  ColliderRole role = ColliderRole::None;
  bool trigger = false;     // applied
  // The touch source's, out of Bullet's broadphase (see Impl::Owned), as of
  // its object's making: a sync need not load the object to learn it.
  bool owned = false;
  // An owned trigger's object is placed when a test needs it (see PlacedObject).
  bool placeStale = false;
  bool badPoseReported = false;
  // A Follower on its body's own object: it moves with the body's sync, and
  // its own sync has nothing to read.
  bool onBodyObject = false;
  // Object pose as last synced (Static, Follower).
  Vec3 lastPosition{0.0f};
  Quat lastRotation{1.0f, 0.0f, 0.0f, 0.0f};

  ColliderFields seen;      // fields and scaled shape as last read
  Vec3 scaledCenter{0.0f};  // centre times lossy scale, metres (object-local axes)
  Transform* transform = nullptr;  // the collider's object's, set while registered (one hop less per sync)
  SceneObject* lastParent = nullptr;
  int index = -1;  // in the world's collider list, -1 while unregistered
  bool dirty = false;  // attachment must be resolved again
  bool invalidReported = false;
  bool extraSolidReported = false;

  CachedScale scale;
  CachedPose pose;  // of `transform`
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;  // Static and Follower roles
  // Cold: only colliders that enter something use these.
  ContactReceivers receivers[2];  // of the collider's object, of its body's object
};
static_assert(offsetof(ColliderNative, lastRotation) + sizeof(Quat) <= 64, "the hot fields fill the first cache line");

// Fields of a rigidbody as last seen.
struct BodyFields {
  float mass = 1.0f;
  float drag = 0.0f;
  float angularDrag = 0.05f;
  bool useGravity = true;
  bool isKinematic = false;
  int constraints = 0;
  bool operator==(const BodyFields& o) const {
    return Same(mass, o.mass) && Same(drag, o.drag) && Same(angularDrag, o.angularDrag) &&
           useGravity == o.useGravity && isKinematic == o.isKinematic && constraints == o.constraints;
  }
};

// Laid out by use: the sync of a body and the step's pass over kinematic ones
// read the first four cache lines (flags first); the empty shape is cold.
struct alignas(64) BodyNative {
  explicit BodyNative(Rigidbody& r);

  Rigidbody* rb;
  Transform* transform = nullptr;  // the body's object's, set while registered
  std::unique_ptr<btRigidBody> body;
  ColliderNative* primary = nullptr;        // its BodyShape collider
  std::vector<ColliderNative*> attached;    // every collider attached (any role)
  int index = -1;  // in the world's body list, -1 while unregistered
  // `body` is in Bullet's world (what its broadphase handle would say, without
  // loading it).
  bool inBullet = false;
  // Kept out of Bullet's world for now: waiting for its colliders, or leaving.
  bool held = false;
  // A kinematic body outside Bullet's world is not moved in Bullet at every
  // teleport, only when something reads its Bullet pose (see RefreshBodyPose).
  bool poseStale = false;
  // Outside Bullet's world a kinematic body's velocity comes from its moves:
  // one this step, and whether the last step left a velocity to clear.
  bool kinematicMoved = false;
  bool kinematicVelocity = false;
  bool badPoseReported = false;
  bool hasMovePosition = false, hasMoveRotation = false;
  // preStepVelocity is the btRigidBody's velocity, and nothing has written that
  // since. Trusted only out of Bullet's world (see KnowsVelocity), where no step
  // changes it: every write here clears it.
  bool velocityRead = false;

  BodyFields seen;     // as last read
  float mass = 1.0f;   // applied (a bad field value keeps the previous one)
  float linearDrag = 0.0f, angularDrag = 0.05f;  // applied, per second
  float dampingDt = 0.0f;  // step length the damping was computed for
  // Body frame relative to the object's frame (the primary shape's centre and
  // orientation), metres.
  Vec3 offsetPosition{0.0f};
  Quat offsetRotation{1.0f, 0.0f, 0.0f, 0.0f};
  // Object pose as last synced.
  Vec3 lastPosition{0.0f};
  Quat lastRotation{1.0f, 0.0f, 0.0f, 0.0f};
  CachedPose pose;  // of `transform`
  Vec3 preStepVelocity{0.0f};
  Vec3 movePosition{0.0f};
  Quat moveRotation{1.0f, 0.0f, 0.0f, 0.0f};

  btEmptyShape empty;  // the body's shape while it has no solid collider
};

// Whether the body needs its btRigidBody in Bullet's world. A kinematic body
// without a solid shape neither touches nor is pushed: its triggers are objects
// of their own, and leaving it out halves the broadphase of a herd.
inline bool NeedsBullet(const BodyNative& b) { return !b.seen.isKinematic || b.primary; }

// Whether b.preStepVelocity already holds its body's velocity: a kinematic body
// out of Bullet's world changes it only through our own writes, so a sync need
// not load the Bullet body for it.
inline bool KnowsVelocity(const BodyNative& b) { return b.velocityRead && b.seen.isKinematic && !b.inBullet; }

// Bullet's per-axis factors for Rigidbody constraint flags.
inline btVector3 LinearFactor(int c) {
  return {c & Rigidbody::FreezePositionX ? 0.0f : 1.0f, c & Rigidbody::FreezePositionY ? 0.0f : 1.0f,
          c & Rigidbody::FreezePositionZ ? 0.0f : 1.0f};
}
inline btVector3 AngularFactor(int c) {
  return {c & Rigidbody::FreezeRotationX ? 0.0f : 1.0f, c & Rigidbody::FreezeRotationY ? 0.0f : 1.0f,
          c & Rigidbody::FreezeRotationZ ? 0.0f : 1.0f};
}

// A Bullet shape for a collider shape (tiny dimensions raised to a minimum).
std::unique_ptr<btCollisionShape> BuildCollisionShape(const ColliderShape& shape);

// The collider a Bullet object stands for, or null (a body without a shape).
inline ColliderNative* NativeOf(const btCollisionObject* o) {
  return static_cast<ColliderNative*>(o->getUserPointer());
}

}  // namespace engine::physics_detail
