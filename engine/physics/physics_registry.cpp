// Registration of components and attachment of colliders to bodies.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world_impl.h"

namespace engine {

using physics_detail::BodyNative;
using physics_detail::ColliderNative;
using physics_detail::ColliderRole;
using physics_detail::Finite;
using physics_detail::ToBt;

namespace {

// Radii and sizes below this are raised to it, so a scale tween through 0
// gives a tiny shape instead of a degenerate one.
constexpr float MIN_DIMENSION = 1e-4f;
// Bullet's default margin, reduced for thin boxes (it rounds the box's edges).
constexpr float BOX_MARGIN = 0.04f;

template <class T>
void SwapRemove(std::vector<T*>& list, T& item) {
  const int i = item.index;
  T* last = list.back();
  list[static_cast<size_t>(i)] = last;
  last->index = i;
  list.pop_back();
  item.index = -1;
}

}  // namespace

namespace {
// A usable dimension: absolute, at least MIN_DIMENSION, never NaN or infinite.
float Dim(float v) { return std::isfinite(v) ? std::max(std::abs(v), MIN_DIMENSION) : MIN_DIMENSION; }
}  // namespace

std::unique_ptr<btCollisionShape> physics_detail::BuildCollisionShape(const ColliderShape& s) {
  switch (s.kind) {
    case ColliderShape::Kind::Sphere:
      return std::make_unique<btSphereShape>(Dim(s.radius));
    case ColliderShape::Kind::Capsule: {
      const float r = Dim(s.radius);
      // Bullet's height is the distance between the cap centres.
      const float cylinder = std::max(Dim(s.height) - 2.0f * r, 0.0f);
      if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(r, cylinder);
      if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(r, cylinder);
      return std::make_unique<btCapsuleShape>(r, cylinder);
    }
    case ColliderShape::Kind::Box: {
      const Vec3 h(Dim(s.halfExtents.x), Dim(s.halfExtents.y), Dim(s.halfExtents.z));
      auto box = std::make_unique<btBoxShape>(ToBt(h));
      box->setMargin(std::min(BOX_MARGIN, 0.25f * std::min(h.x, std::min(h.y, h.z))));
      return box;
    }
  }
  return std::make_unique<btSphereShape>(MIN_DIMENSION);
}

namespace {

std::string Describe(const Collider& c) { return c.TypeName() + " on '" + c.Owner().Name() + "'"; }

// A body has one solid shape, from its own object; triggers and other solid
// colliders under it follow it.
ColliderRole DesiredRole(const ColliderNative& n, const BodyNative* b, bool trigger) {
  if (!b) return ColliderRole::Static;
  if (trigger) return ColliderRole::Follower;
  if (&n.collider->Owner() == &b->rb->Owner() && (!b->primary || b->primary == &n)) return ColliderRole::BodyShape;
  return ColliderRole::Follower;
}

}  // namespace

// ---- access to the components ----

BodyNative& PhysicsWorld::NativeOf(Rigidbody& rb) { return rb.Native(); }
ColliderNative& PhysicsWorld::NativeOf(Collider& c) { return c.Native(); }
void PhysicsWorld::Bind(Rigidbody& rb, PhysicsWorld* physics) { rb._physics = physics; }
void PhysicsWorld::Bind(Collider& c, PhysicsWorld* physics) { c._physics = physics; }

void PhysicsWorld::Register(Rigidbody& rb) { _impl->AddBody(rb); }
void PhysicsWorld::Unregister(Rigidbody& rb) { _impl->RemoveBody(rb); }
void PhysicsWorld::BodyFieldsChanged(Rigidbody& rb) { _impl->ApplyBodyFields(rb.Native(), false); }
void PhysicsWorld::Register(Collider& c) { _impl->AddCollider(c); }
void PhysicsWorld::Unregister(Collider& c) { _impl->RemoveCollider(c); }

void PhysicsWorld::ColliderFieldsChanged(Collider& c) {
  ColliderNative& n = c.Native();
  if (n.role != ColliderRole::None) {
    _impl->ApplyColliderFields(n);
    return;
  }
  // Not attached yet (that happens at the next step or query): report bad
  // values now, where the call was made.
  const std::string problem = physics_detail::ProblemsOf(c);
  if (!problem.empty()) log::Error(Describe(c) + ": " + problem);
  n.invalidReported = !problem.empty();
}

Rigidbody* PhysicsWorld::AttachedBodyOf(const Collider& c) {
  if (!_impl->dirty.empty() || !_impl->joining.empty()) _impl->ResolveDirty();
  const ColliderNative* n = c._native.get();
  return n && n->body ? n->body->rb : nullptr;
}

Bounds PhysicsWorld::BoundsOf(const Collider& c) {
  _impl->PrepareQuery();
  ColliderNative* n = c._native.get();
  const btCollisionObject* o = n ? _impl->PlacedObject(*n) : nullptr;
  if (!o) return Bounds{c.GetTransform().TransformPoint(c.center), Vec3(0.0f)};
  btVector3 lo, hi;
  o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
  return Bounds::FromMinMax(physics_detail::ToVec3(lo), physics_detail::ToVec3(hi));
}

// ---- registration ----

void PhysicsWorld::Impl::AddBody(Rigidbody& rb) {
  BodyNative& b = rb.Native();
  if (b.index >= 0) return;
  b.held = true;  // until ResolveDirty has attached its colliders
  b.index = static_cast<int>(bodies.size());
  bodies.push_back(&b);
  b.transform = &rb.GetTransform();
  Bind(rb, owner);
  b.primary = nullptr;
  b.offsetPosition = Vec3(0.0f);
  b.body->setCollisionShape(&b.empty);
  b.body->setUserPointer(nullptr);
  ApplyBodyFields(b, true);
  const Transform& t = rb.GetTransform();
  TeleportBody(b, t.Position(), t.Rotation());
  b.hasMovePosition = b.hasMoveRotation = false;
  // It joins Bullet's world once its colliders are attached (ResolveDirty),
  // so a new body does not change shape inside the world at once.
  joining.push_back(&b);
  // Colliders at and below it may now belong to it.
  for (Collider* c : rb.Owner().GetComponentsInChildren<Collider>())
    if (c->InPhysicsWorld()) MarkDirty(c->Native());
}

void PhysicsWorld::Impl::RemoveBody(Rigidbody& rb) {
  BodyNative& b = rb.Native();
  if (b.index < 0) return;
  // The component keeps a copy out of the world; the old body leaves with the next flush.
  if (b.inBullet) ReplaceBody(b, false);
  std::erase(joining, &b);
  b.held = true;  // detaching its shape must not bring it back
  const std::vector<ColliderNative*> attached = b.attached;
  for (ColliderNative* n : attached) {
    Detach(*n);
    MarkDirty(*n);  // static now, or attached to a body further up
  }
  b.held = false;
  b.body->clearForces();
  SwapRemove(bodies, b);
  Bind(rb, nullptr);
}

void PhysicsWorld::Impl::AddCollider(Collider& c) {
  ColliderNative& n = c.Native();
  if (n.index >= 0) return;
  ++colliderVersion;
  n.index = static_cast<int>(colliders.size());
  colliders.push_back(&n);
  n.transform = &c.GetTransform();
  Bind(c, owner);
  MarkDirty(n);
}

void PhysicsWorld::Impl::RemoveCollider(Collider& c) {
  ColliderNative& n = c.Native();
  if (n.index < 0) return;
  ++colliderVersion;
  Detach(n);
  if (n.dirty) {
    std::erase(dirty, &n);
    n.dirty = false;
  }
  SwapRemove(colliders, n);
  Bind(c, nullptr);
}

void PhysicsWorld::Impl::DetachAll() {
  // Components outliving the system (they normally leave first) stop using it.
  while (!colliders.empty()) RemoveCollider(*colliders.back()->collider);
  while (!bodies.empty()) RemoveBody(*bodies.back()->rb);
  dirty.clear();
}

void PhysicsWorld::Impl::MarkDirty(ColliderNative& n) {
  if (n.dirty || n.index < 0) return;
  n.dirty = true;
  dirty.push_back(&n);
}

// ---- attachment ----

BodyNative* PhysicsWorld::Impl::FindBody(const Collider& c) const {
  for (const SceneObject* o = &c.Owner(); o; o = o->Parent()) {
    Rigidbody* rb = o->GetComponent<Rigidbody>();
    if (rb && rb->InPhysicsWorld()) return &rb->Native();
  }
  return nullptr;
}

void PhysicsWorld::Impl::ResolveDirty() {
  // Attaching may mark others (a solid collider taking over a body's shape).
  for (int pass = 0; pass < 8 && !dirty.empty(); ++pass) {
    std::vector<ColliderNative*> batch;
    batch.swap(dirty);
    for (ColliderNative* n : batch) {
      n->dirty = false;
      if (n->index < 0) continue;
      // Re-attaching gives a new pair id (and new enters): only on a change.
      const BodyNative* want = FindBody(*n->collider);
      if (n->role != ColliderRole::None && n->body == want &&
          n->role == DesiredRole(*n, want, n->collider->isTrigger))
        continue;
      Detach(*n);
      Attach(*n);
    }
  }
  for (BodyNative* b : joining) {
    if (b->index < 0) continue;  // left again
    b->held = false;
    UpdatePresence(*b);
  }
  joining.clear();
}

void PhysicsWorld::Impl::Attach(ColliderNative& n) {
  Collider& c = *n.collider;
  const Transform& t = c.GetTransform();
  const Vec3 scale = t.LossyScale();
  n.seen = {c.Shape(scale), c.center * scale, c.isTrigger};
  const std::string problem = physics_detail::ProblemsOf(c);
  if (!problem.empty() && !n.invalidReported) log::Error(Describe(c) + ": " + problem);
  n.invalidReported = !problem.empty();
  n.scaledCenter = Finite(n.seen.center) ? n.seen.center : Vec3(0.0f);
  n.trigger = c.isTrigger;
  n.layer = c.Owner().Layer();
  n.group = c.group;
  n.lastParent = c.Owner().Parent();

  BodyNative* b = FindBody(c);
  const ColliderRole role = DesiredRole(n, b, n.trigger);
  if (role == ColliderRole::Follower && !n.trigger && !n.extraSolidReported) {
    log::Warning(Describe(c) + ": the Rigidbody on '" + b->rb->Owner().Name() +
                 "' already has its solid shape (one per body, from the body's own object); this collider "
                 "follows the body as a separate kinematic collider and does not shape it");
    n.extraSolidReported = true;
  }

  n.shape = physics_detail::BuildCollisionShape(n.seen.shape);
  n.id = nextId++;
  n.role = role;
  n.body = b;
  n.onBodyObject = role == ColliderRole::Follower && n.transform == b->transform;
  if (b) b->attached.push_back(&n);

  if (role == ColliderRole::BodyShape) {
    b->primary = &n;
    SetBodyShape(*b);
    return;
  }
  MakeObject(n);
}

void PhysicsWorld::Impl::MakeObject(ColliderNative& n) {
  n.object = std::make_unique<btCollisionObject>();
  btCollisionObject& o = *n.object;
  o.setCollisionShape(n.shape.get());
  o.setUserPointer(&n);
  const bool isStatic = n.role == ColliderRole::Static;
  int flags = isStatic ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT;
  if (n.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o.setCollisionFlags(flags);
  // An owned trigger only needs its pose and shape, for the pair tests and queries the source leads to.
  n.owned = Owned(n);
  const Transform& t = *n.transform;
  PlaceCollisionObject(n, t.Position(), t.Rotation(), false);
  if (!n.owned) dynamics.addCollisionObject(&o, 1, -1);
  // Static objects sleep (Bullet skips their boxes); followers are always active.
  o.forceActivationState(isStatic ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
}

void PhysicsWorld::Impl::Detach(ColliderNative& n) {
  if (n.role == ColliderRole::None) return;
  BodyNative* b = n.body;
  if (n.role == ColliderRole::BodyShape) {
    b->primary = nullptr;
    SetBodyShape(*b);
    // Another solid collider on the body's object may take over.
    for (ColliderNative* other : b->attached)
      if (other != &n && !other->trigger && &other->collider->Owner() == &b->rb->Owner()) MarkDirty(*other);
    n.shape.reset();
  } else {
    Bury(std::move(n.object), std::move(n.shape));
  }
  if (b) std::erase(b->attached, &n);
  n.role = ColliderRole::None;
  n.body = nullptr;
  n.onBodyObject = false;
  n.id = 0;
  n.owned = false;
  n.placeStale = false;
}

void PhysicsWorld::Impl::SetBodyShape(BodyNative& b) {
  btRigidBody* body = b.body.get();
  if (b.primary) {
    body->setCollisionShape(b.primary->shape.get());
    body->setUserPointer(b.primary);
    b.offsetPosition = b.primary->scaledCenter;
  } else {
    body->setCollisionShape(&b.empty);
    body->setUserPointer(nullptr);
    b.offsetPosition = Vec3(0.0f);
  }
  UpdateMassProps(b);
  const Transform& t = *b.transform;
  TeleportBody(b, t.Position(), t.Rotation());
  // Bullet's cached pair algorithms belong to the old shape.
  if (b.inBullet) {
    ReplaceBody(b, physics_detail::NeedsBullet(b) && !b.held);
  } else {
    UpdatePresence(b);
  }
}

void PhysicsWorld::Impl::UpdatePresence(BodyNative& b) {
  if (b.index < 0 || b.held) return;
  const bool in = b.inBullet;
  const bool want = physics_detail::NeedsBullet(b);
  if (in && !want) ReplaceBody(b, false);
  if (!in && want) {
    RefreshBodyPose(b);
    dynamics.addRigidBody(b.body.get(), 1, -1);
    b.inBullet = true;
    b.velocityRead = false;
    b.body->forceActivationState(DISABLE_DEACTIVATION);
  }
}

btCollisionObject* PhysicsWorld::Impl::ObjectOf(const ColliderNative& n) const {
  switch (n.role) {
    case ColliderRole::None: return nullptr;
    case ColliderRole::BodyShape: return n.body->body.get();
    default: return n.object.get();
  }
}

void PhysicsWorld::Impl::Rebuild(ColliderNative& n) {
  if (n.role == ColliderRole::BodyShape) {
    if (n.body->inBullet) ReplaceBody(*n.body, true);
  } else if (n.object) {
    std::unique_ptr<btCollisionObject> old = std::move(n.object);
    MakeObject(n);
    Bury(std::move(old));
  }
}

}  // namespace engine

namespace engine {

uint64_t PhysicsWorld::ColliderVersion() const { return _impl->colliderVersion; }

void PhysicsWorld::PrefetchPlacedShape(const Collider& c) {
  if (const ColliderNative* n = c._native.get()) {
    __builtin_prefetch(n);
    __builtin_prefetch(reinterpret_cast<const char*>(n) + 64);
  }
}

std::optional<PhysicsWorld::PlacedShape> PhysicsWorld::PlacedShapeOf(const Collider& c) const {
  if (!c.InPhysicsWorld()) return std::nullopt;
  const ColliderNative& n = *c._native;
  if (n.role == ColliderRole::None) return std::nullopt;
  PlacedShape placed;
  placed.shape = n.seen.shape;
  placed.key = &n;
  if (n.role == ColliderRole::BodyShape) {
    const btTransform& t = n.body->body->getWorldTransform();
    placed.center = physics_detail::ToVec3(t.getOrigin());
    placed.rotation = physics_detail::ToQuat(t.getRotation());
  } else {
    placed.center = n.lastPosition + n.lastRotation * n.scaledCenter;
    placed.rotation = n.lastRotation;
  }
  return placed;
}

}  // namespace engine
