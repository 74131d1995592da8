// Before the step: fields, layers, scales and teleports into Bullet.
// After it: dynamic bodies' poses into their transforms.
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world_impl.h"

namespace engine {

using physics_detail::AngularFactor;
using physics_detail::BodyFields;
using physics_detail::BodyNative;
using physics_detail::CachedPose;
using physics_detail::ColliderFields;
using physics_detail::ColliderNative;
using physics_detail::ColliderRole;
using physics_detail::LinearFactor;
using physics_detail::ToBt;
using physics_detail::ToQuat;
using physics_detail::ToVec3;

namespace {

BodyFields ReadFields(const Rigidbody& rb) {
  return {rb.mass, rb.drag, rb.angularDrag, rb.useGravity, rb.isKinematic, rb.constraints};
}

// Bullet scales the velocity by (1 - d)^dt each step; we want 1 / (1 + drag dt).
float BulletDamping(float drag, float dt) {
  if (!(drag > 0.0f)) return 0.0f;
  return 1.0f - std::pow(1.0f + drag * dt, -1.0f / dt);
}

std::string Name(const Rigidbody& rb) { return "Rigidbody on '" + rb.Owner().Name() + "'"; }

// A sync reads every body's and collider's fields and transform, scattered in
// memory: the ones this many places ahead are fetched while one is read.
constexpr size_t PREFETCH_AHEAD = 4;

// The first `lines` cache lines of a native, which the sync reads whole.
void PrefetchLines(const void* native, int lines) {
  for (int k = 0; k < lines; ++k) __builtin_prefetch(static_cast<const char*>(native) + 64 * k);
}

}  // namespace

// ---- whole passes ----

void PhysicsWorld::Impl::Sync(SyncMode mode) {
  syncingStep = mode == SyncMode::BeforeStep;
  ResolveDirty();
  for (size_t i = 0; i < bodies.size(); ++i) {
    if (i + 2 * PREFETCH_AHEAD < bodies.size()) PrefetchLines(bodies[i + 2 * PREFETCH_AHEAD], 4);
    if (i + PREFETCH_AHEAD < bodies.size()) {
      const BodyNative* next = bodies[i + PREFETCH_AHEAD];
      // The component's fields (past its first line), first and last.
      __builtin_prefetch(&next->rb->mass);
      __builtin_prefetch(&next->rb->constraints);
      __builtin_prefetch(next->transform);
      // The one line of its Bullet body a sync may read (the velocity before the step).
      if (!physics_detail::KnowsVelocity(*next)) __builtin_prefetch(&next->body->getLinearVelocity());
      // Its followers, placed with it.
      if (!next->attached.empty()) __builtin_prefetch(next->attached.data());
    }
    // Its followers' first lines, which placing them reads (their list came a stage earlier).
    if (i + PREFETCH_AHEAD / 2 < bodies.size())
      for (const ColliderNative* n : bodies[i + PREFETCH_AHEAD / 2]->attached) __builtin_prefetch(n);
    SyncBody(*bodies[i], mode);
  }
  if (mode == SyncMode::Teleports) {
    // Followers moved with their teleported bodies; fields wait for the step.
    for (ColliderNative* n : colliders)
      if (n->role == ColliderRole::Static) SyncCollider(*n, false);
  } else {
    for (size_t i = 0; i < colliders.size(); ++i) {
      if (i + 4 * PREFETCH_AHEAD < colliders.size()) PrefetchLines(colliders[i + 4 * PREFETCH_AHEAD], 3);
      if (i + 2 * PREFETCH_AHEAD < colliders.size()) __builtin_prefetch(colliders[i + 2 * PREFETCH_AHEAD]->collider);
      if (i + PREFETCH_AHEAD < colliders.size()) {
        const Collider* next = colliders[i + PREFETCH_AHEAD]->collider;
        __builtin_prefetch(reinterpret_cast<const char*>(next) + 64);  // its fields past the first cache line
        // Of its object: the parent pointer just before the transform, the
        // local scale in it, and the layer past it (after the name and tag),
        // three lines apart. Hints only: another layout costs speed.
        const char* t = reinterpret_cast<const char*>(&next->Owner().GetTransform());
        __builtin_prefetch(t - sizeof(void*));
        __builtin_prefetch(t + 36);
        __builtin_prefetch(t + sizeof(Transform) + 2 * sizeof(std::string));
      }
      ColliderNative* n = colliders[i];
      ApplyColliderFields(*n);
      SyncCollider(*n, mode == SyncMode::BeforeStep);
    }
    ResolveDirty();  // colliders whose parent or trigger flag changed
  }
  FlushBuried();  // nothing buried takes part in a step
  syncingStep = false;
}

void PhysicsWorld::Impl::RefreshAabbs() {
  if (!aabbsStale) return;
  // Only the step's integration moved anything since the boxes were made, and it
  // moves dynamic bodies only (and their followers): the rest keep their boxes.
  for (BodyNative* b : bodies) {
    if (b->seen.isKinematic) continue;
    btRigidBody* body = b->body.get();
    if (b->inBullet) dynamics.updateSingleAabb(body);
    for (ColliderNative* n : b->attached)
      if (n->role == ColliderRole::Follower && n->object->getBroadphaseHandle())
        dynamics.updateSingleAabb(n->object.get());
  }
  aabbsStale = false;
}

// ---- bodies ----

btTransform PhysicsWorld::Impl::BodyFrame(const BodyNative& b, const Vec3& position, const Quat& rotation) const {
  return ToBt(position + rotation * b.offsetPosition, rotation);
}

void PhysicsWorld::Impl::TeleportBody(BodyNative& b, const Vec3& position, const Quat& rotation) {
  b.lastPosition = position;
  b.lastRotation = rotation;
  if (!physics_detail::Finite(position) || !physics_detail::Finite(rotation)) {
    // Bullet would poison its broadphase with it: the body stays where it was.
    if (!b.badPoseReported) log::Error(Name(*b.rb) + ": its transform is not finite; the body stays where it was");
    b.badPoseReported = true;
    return;
  }
  b.badPoseReported = false;
  btRigidBody* body = b.body.get();
  if (b.seen.isKinematic && !b.inBullet) {
    // Nothing in Bullet sees it: its pose goes there only when read.
    b.poseStale = true;
    PlaceFollowers(b, !syncingStep);
    return;
  }
  b.poseStale = false;
  const btTransform frame = BodyFrame(b, position, rotation);
  // Also resets the interpolation pose, so a kinematic body gets no velocity
  // from a teleport, and updates the world inertia for the new rotation.
  body->setCenterOfMassTransform(frame);
  // Bullet updates active boxes in its step; a box is needed now only outside it.
  if (b.inBullet && !syncingStep) dynamics.updateSingleAabb(body);
  PlaceFollowers(b, !syncingStep);
}

void PhysicsWorld::Impl::RefreshBodyPose(BodyNative& b) {
  if (!b.poseStale) return;
  b.poseStale = false;
  b.body->setCenterOfMassTransform(BodyFrame(b, b.lastPosition, b.lastRotation));
}

void PhysicsWorld::Impl::PlaceFollowers(BodyNative& b, bool updateAabbs) {
  for (ColliderNative* n : b.attached) {
    if (n->role != ColliderRole::Follower) continue;
    // One on the body's own object is where the body is (its pose was just read).
    if (n->onBodyObject) {
      PlaceCollisionObject(*n, b.lastPosition, b.lastRotation, updateAabbs);
      continue;
    }
    const CachedPose& pose = n->pose.Read(*n->transform);
    PlaceCollisionObject(*n, pose.position, pose.rotation, updateAabbs);
  }
}

void PhysicsWorld::Impl::UpdateMassProps(BodyNative& b) {
  btRigidBody* body = b.body.get();
  if (b.seen.isKinematic) {
    body->setMassProps(0.0f, btVector3(0, 0, 0));
  } else {
    btVector3 inertia(0, 0, 0);
    if (b.primary) b.primary->shape->calculateLocalInertia(b.mass, inertia);
    // A tiny shape (scale tweened from 0) must not spin without limit; a
    // shapeless body turns like a 1 m ball.
    const float floor = b.primary ? b.mass * 1e-4f : b.mass * 0.1f;
    inertia.setMax(btVector3(floor, floor, floor));
    body->setMassProps(b.mass, inertia);
  }
  // setMassProps(0) marks the body static; kinematic it is.
  int flags = body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT;
  if (b.seen.isKinematic) {
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  } else {
    flags &= ~btCollisionObject::CF_KINEMATIC_OBJECT;
  }
  body->setCollisionFlags(flags);
  body->updateInertiaTensor();
}

void PhysicsWorld::Impl::ApplyDamping(BodyNative& b) {
  b.body->setDamping(BulletDamping(b.linearDrag, stepDt), BulletDamping(b.angularDrag, stepDt));
  b.dampingDt = stepDt;
}

void PhysicsWorld::Impl::ApplyBodyFields(BodyNative& b, bool force) {
  Rigidbody& rb = *b.rb;
  const BodyFields now = ReadFields(rb);
  if (!force && now == b.seen) return;
  const BodyFields before = b.seen;
  b.seen = now;
  b.velocityRead = false;
  btRigidBody* body = b.body.get();

  // Bad values are reported once each (until the field changes again).
  if (now.mass > 0.0f && std::isfinite(now.mass)) {
    b.mass = now.mass;
  } else if (force || now.mass != before.mass) {
    log::Error(Name(rb) + ": mass " + std::to_string(now.mass) + " must be > 0; keeping " + std::to_string(b.mass));
  }
  auto drag = [&](float value, float previous, const char* field) {
    if (value >= 0.0f && std::isfinite(value)) return value;
    if (force || value != previous)
      log::Error(Name(rb) + ": " + field + " " + std::to_string(value) + " must be >= 0; using 0");
    return 0.0f;
  };
  b.linearDrag = drag(now.drag, before.drag, "drag");
  b.angularDrag = drag(now.angularDrag, before.angularDrag, "angularDrag");

  const bool kindChanged = now.isKinematic != body->isKinematicObject();
  if (kindChanged) {
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
  }
  UpdateMassProps(b);

  body->setLinearFactor(LinearFactor(now.constraints));
  body->setAngularFactor(AngularFactor(now.constraints));
  if (force || now.constraints != before.constraints) {
    // Frozen axes stop moving.
    body->setLinearVelocity(body->getLinearVelocity() * body->getLinearFactor());
    body->setAngularVelocity(body->getAngularVelocity() * body->getAngularFactor());
  }

  int flags = body->getFlags();
  flags = now.useGravity ? flags & ~BT_DISABLE_WORLD_GRAVITY : flags | BT_DISABLE_WORLD_GRAVITY;
  body->setFlags(flags);
  body->setGravity(now.useGravity && !now.isKinematic ? ToBt(gravity) : btVector3(0, 0, 0));
  ApplyDamping(b);

  if (kindChanged && !b.inBullet && !b.held) {
    UpdatePresence(b);
    for (ColliderNative* n : b.attached)
      if (n->role == ColliderRole::Follower && !n->trigger) Rebuild(*n);
  } else if (kindChanged && b.inBullet) {
    // A body changing kind must leave Bullet's lists and pairs and come back.
    ReplaceBody(b, physics_detail::NeedsBullet(b) && !b.held);
    // Solid followers' pairs depend on whether their body is dynamic.
    for (ColliderNative* n : b.attached)
      if (n->role == ColliderRole::Follower && !n->trigger) Rebuild(*n);
  }
}

void PhysicsWorld::Impl::SyncBody(BodyNative& b, SyncMode mode) {
  const bool beforeStep = mode == SyncMode::BeforeStep;
  if (mode != SyncMode::Teleports) ApplyBodyFields(b, false);
  if (beforeStep && b.dampingDt != stepDt) ApplyDamping(b);
  Transform& t = *b.transform;
  const CachedPose& pose = b.pose.Read(t);
  const Vec3 p = pose.position;
  const Quat q = pose.rotation;
  if (p != b.lastPosition || q != b.lastRotation) TeleportBody(b, p, q);
  // Moves belong to the next step: queries before it see the body where it is.
  if (beforeStep && (b.hasMovePosition || b.hasMoveRotation)) {
    const Vec3 tp = b.hasMovePosition ? b.movePosition : p;
    const Quat tq = b.hasMoveRotation ? b.moveRotation : q;
    b.hasMovePosition = b.hasMoveRotation = false;
    // The transform (and with it the followers) goes there now; no code runs
    // before the step ends, so nobody sees it early.
    t.SetPosition(tp);
    t.SetRotation(tq);
    if (b.seen.isKinematic) {
      // Only the pose moves: Bullet derives the velocity that pushes others
      // from the interpolation pose, which stays where the body was.
      RefreshBodyPose(b);
      b.kinematicMoved = true;
      b.pose.Read(t);
      b.lastPosition = b.pose.position;
      b.lastRotation = b.pose.rotation;
      b.body->setWorldTransform(BodyFrame(b, b.lastPosition, b.lastRotation));
      PlaceFollowers(b, !syncingStep);
    } else {
      b.pose.Read(t);
      TeleportBody(b, b.pose.position, b.pose.rotation);
    }
  }
  if (beforeStep && !physics_detail::KnowsVelocity(b)) {
    b.preStepVelocity = ToVec3(b.body->getLinearVelocity());
    b.velocityRead = true;
  }
}

void PhysicsWorld::Impl::WriteBack() {
  // Frozen position axes need nothing here: Bullet's linear factor keeps the
  // solver, forces and position correction off them, so they hold exactly.
  constexpr int FREEZE_ROTATION = Rigidbody::FreezeRotation;
  for (BodyNative* b : bodies) {
    btRigidBody* body = b->body.get();
    Transform& t = *b->transform;
    if (b->seen.isKinematic) continue;  // it is where its transform says
    const btTransform& tr = body->getWorldTransform();
    const Quat q = ToQuat(tr.getRotation());
    t.SetPosition(ToVec3(tr.getOrigin()) - q * b->offsetPosition);
    if ((b->seen.constraints & FREEZE_ROTATION) != FREEZE_ROTATION) t.SetRotation(q);
    // Read back through the cache, so the next sync knows this pose as its own.
    b->pose.Read(t);
    b->lastPosition = b->pose.position;
    b->lastRotation = b->pose.rotation;
    // Followers take their new poses now (their boxes are refreshed before a
    // query, or by Bullet in the next step).
    PlaceFollowers(*b, false);
  }
  aabbsStale = true;
}

// ---- colliders ----

void PhysicsWorld::Impl::PlaceCollisionObject(ColliderNative& n, const Vec3& position, const Quat& rotation,
                                              bool updateAabb) {
  n.lastPosition = position;
  n.lastRotation = rotation;
  if (!physics_detail::Finite(position) || !physics_detail::Finite(rotation)) {
    if (!n.badPoseReported)
      log::Error(n.collider->TypeName() + " on '" + n.collider->Owner().Name() +
                 "': its transform is not finite; the collider stays where it was");
    n.badPoseReported = true;
    return;
  }
  n.badPoseReported = false;
  if (n.owned) {
    n.placeStale = true;  // nothing in Bullet sees it until a test asks
    return;
  }
  n.placeStale = false;
  const btTransform tr = ToBt(position + rotation * n.scaledCenter, rotation);
  n.object->setWorldTransform(tr);
  n.object->setInterpolationWorldTransform(tr);
  if (updateAabb && n.object->getBroadphaseHandle()) dynamics.updateSingleAabb(n.object.get());
}

void PhysicsWorld::Impl::ApplyColliderFields(ColliderNative& n) {
  if (n.role == ColliderRole::None) return;
  Collider& c = *n.collider;
  SceneObject& o = c.Owner();
  if (o.Parent() != n.lastParent) {
    // Moved in the hierarchy: it may belong to another body now.
    n.lastParent = o.Parent();
    MarkDirty(n);
  }
  const int layer = o.Layer();
  if (layer != n.layer) {
    n.layer = layer;
    Rebuild(n);  // drops pairs of the old layer, finds those of the new one
  }
  if (c.group != n.group) Regroup(n, c.group);
  const Vec3 scale = n.scale.Read(c.GetTransform());
  const ColliderFields now{c.Shape(scale), c.center * scale, c.isTrigger};
  if (now == n.seen) return;
  if (now.trigger != n.seen.trigger) {
    // A trigger is never a body's shape, and needs other collision flags.
    Detach(n);
    Attach(n);
    return;
  }
  n.seen = now;
  const std::string problem = physics_detail::ProblemsOf(c);
  if (!problem.empty()) log::Error(c.TypeName() + " on '" + o.Name() + "': " + problem);
  n.invalidReported = !problem.empty();
  n.scaledCenter = physics_detail::Finite(now.center) ? now.center : Vec3(0.0f);
  std::unique_ptr<btCollisionShape> old = std::move(n.shape);
  n.shape = physics_detail::BuildCollisionShape(now.shape);
  if (n.role == ColliderRole::BodyShape) {
    SetBodyShape(*n.body);  // new inertia and body frame
    return;
  }
  graveShapes.push_back(std::move(old));  // the buried object still points at it
  Rebuild(n);
}

void PhysicsWorld::Impl::SyncCollider(ColliderNative& n, bool beforeStep) {
  if (n.role != ColliderRole::Static && n.role != ColliderRole::Follower) return;
  // One on its body's own object moved with the body's sync.
  if (n.onBodyObject && !n.badPoseReported) return;
  const CachedPose& pose = n.pose.Read(*n.transform);
  const Vec3 p = pose.position;
  const Quat q = pose.rotation;
  if (p == n.lastPosition && q == n.lastRotation) return;
  // Bullet updates active objects' boxes in its step; static ones sleep.
  PlaceCollisionObject(n, p, q, n.role == ColliderRole::Static || !beforeStep);
}

}  // namespace engine

namespace engine {

btCollisionObject* PhysicsWorld::Impl::PlacedObject(ColliderNative& n) {
  if (n.placeStale && n.object) {
    n.placeStale = false;
    const btTransform tr = ToBt(n.lastPosition + n.lastRotation * n.scaledCenter, n.lastRotation);
    n.object->setWorldTransform(tr);
    n.object->setInterpolationWorldTransform(tr);
  }
  return ObjectOf(n);
}

}  // namespace engine
