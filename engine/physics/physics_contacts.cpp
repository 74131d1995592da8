// Enters: one pass over Bullet's contact manifolds per step, compared with the
// previous step's touching pairs; delivered after the step.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/physics/bullet_math.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics_world_impl.h"
#include "engine/scene/scene_object.h"

namespace engine {

using physics_detail::ColliderNative;
using physics_detail::ContactReceivers;
using physics_detail::ColliderRole;
using physics_detail::PairTable;
using physics_detail::ToVec3;

namespace {
// A pair starts touching when a contact point is this close (metres); it keeps
// touching while its manifold has points (Bullet keeps them up to 2 cm apart),
// so resting contacts that jitter do not enter again.
constexpr float ENTER_DISTANCE = 0.005f;
}  // namespace

SceneObject& Collision::Other() const { return collider->Owner(); }

void PhysicsWorld::Impl::CollectEnters() {
  pairs.BeginStep();
  pendingEnters.clear();
  const int count = dispatcher.getNumManifolds();
  for (int i = 0; i < count; ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const int points = m->getNumContacts();
    if (points == 0) continue;
    ColliderNative* a = physics_detail::NativeOf(m->getBody0());
    ColliderNative* b = physics_detail::NativeOf(m->getBody1());
    if (!a || !b) continue;
    int deepest = 0;
    for (int k = 1; k < points; ++k)
      if (m->getContactPoint(k).getDistance() < m->getContactPoint(deepest).getDistance()) deepest = k;
    const btManifoldPoint& pt = m->getContactPoint(deepest);
    TouchPair(*a, *b, pt.getDistance() <= ENTER_DISTANCE, [&] {
      return PendingEnter{a, b, ToVec3((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f),
                          ToVec3(pt.m_normalWorldOnB)};
    });
  }
  const size_t manifoldTouches = pendingEnters.size();
  CollectReportedEnters();
  const size_t reportedTouches = pendingEnters.size();
  CollectOwnedEnters();
  // The step's enters in the order their pairs were found...
  const size_t first = events.size();
  size_t manifoldEnters = 0, reportedEnters = 0;
  pairs.EndStep([&](size_t n) {
    const PendingEnter& e = pendingEnters[n];
    AddEnter(*e.a, *e.b, e.point, e.normalOnB);
    if (n < manifoldTouches) ++manifoldEnters;
    else if (n < reportedTouches) ++reportedEnters;
  });
  lastEnters = static_cast<int>(events.size() - first);
  // ...but for Bullet's. Its manifolds and objects come in an order that any
  // body joining or leaving reshuffles (a piece of debris coming to rest), and
  // the callbacks draw random numbers: those enters go by their colliders.
  const auto begin = events.begin() + static_cast<std::ptrdiff_t>(first);
  const auto reported = begin + static_cast<std::ptrdiff_t>(manifoldEnters);
  const auto owned = reported + static_cast<std::ptrdiff_t>(reportedEnters);
  OrderByColliders(begin, reported);
  OrderByColliders(owned, events.end());
}

void PhysicsWorld::Impl::OrderByColliders(std::vector<ContactEvent>::iterator begin,
                                          std::vector<ContactEvent>::iterator end) {
  for (auto it = begin; it != end; ++it) {
    ContactEvent& e = *it;
    if (e.a->InstanceId() < e.b->InstanceId()) continue;
    std::swap(e.a, e.b);
    std::swap(e.velocityA, e.velocityB);
    e.normalOnB = -e.normalOnB;
  }
  std::sort(begin, end, [](const ContactEvent& x, const ContactEvent& y) {
    const uint64_t xa = x.a->InstanceId(), ya = y.a->InstanceId();
    return xa != ya ? xa < ya : x.b->InstanceId() < y.b->InstanceId();
  });
}

template <class Enter>
void PhysicsWorld::Impl::TouchPair(const ColliderNative& a, const ColliderNative& b, bool close, Enter&& enter) {
  pairs.Touch(PairTable::Key(a.id, b.id), close);
  if (close) pendingEnters.push_back(enter());  // only a close pair may start
}

void PhysicsWorld::Impl::CollectOwnedEnters() {
  if (!touchSource || !ownedLayers) return;
  struct Near : TouchSource::Visitor {
    Impl* m = nullptr;
    btCollisionObject* other = nullptr;
    ColliderNative* otherNative = nullptr;
    void Visit(Collider& c) override {
      if (!c.InPhysicsWorld()) return;
      ColliderNative& n = PhysicsWorld::NativeOf(c);
      if (n.id == 0 || !n.owned || !m->filter.Pair(&n, otherNative)) return;
      struct Deepest : btCollisionWorld::ContactResultCallback {
        btCollisionObject* self = nullptr;
        bool any = false;
        btScalar distance = 0;
        btVector3 point, normalOnOther;  // from the other object toward self
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                                 const btCollisionObjectWrapper*, int, int) override {
          if (any && cp.getDistance() >= distance) return 0;
          any = true;
          distance = cp.getDistance();
          point = (cp.getPositionWorldOnA() + cp.getPositionWorldOnB()) * 0.5f;
          // Bullet may test the pair the other way round.
          normalOnOther = w0->getCollisionObject() == self ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
          return 0;
        }
      } deepest;
      deepest.self = m->PlacedObject(n);
      m->dynamics.contactPairTest(deepest.self, other, deepest);
      if (!deepest.any) return;
      m->TouchPair(n, *otherNative, deepest.distance <= ENTER_DISTANCE, [&] {
        return PendingEnter{&n, otherNative, ToVec3(deepest.point), ToVec3(deepest.normalOnOther)};
      });
    }
  } near;
  near.m = this;
  btCollisionObjectArray& objects = dynamics.getCollisionObjectArray();
  for (int i = 0; i < objects.size(); ++i) {
    btCollisionObject* o = objects[i];
    ColliderNative* n = physics_detail::NativeOf(o);
    if (!n || o->getUserIndex() == BURIED || !o->getBroadphaseHandle()) continue;
    const LayerMask mask = collides[n->layer] & ownedLayers;
    if (!mask) continue;
    const btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    near.other = o;
    near.otherNative = n;
    touchSource->ForEachNear(ToVec3(proxy->m_aabbMin), ToVec3(proxy->m_aabbMax), mask, near);
  }
}

void PhysicsWorld::Impl::CollectReportedEnters() {
  if (!touchSource) return;
  struct Report : TouchReport {
    Impl* m = nullptr;
    void Touching(ShapeKey ka, ShapeKey kb, bool close, const Vec3& point, const Vec3& normalOnB) override {
      if (ka == kb) return;
      const ColliderNative& a = *ka;
      const ColliderNative& b = *kb;
      // Out of the world: no pair id. The pair rules, mates included (the
      // source need not leave them out).
      if (a.id == 0 || b.id == 0 || !PhysicsPairFilter::Rules(a, b)) return;
      m->TouchPair(a, b, close, [&] { return PendingEnter{&a, &b, point, normalOnB}; });
    }
  } report;
  report.m = this;
  touchSource->FindTouching(report);
}

void PhysicsWorld::Impl::AddEnter(const ColliderNative& a, const ColliderNative& b, const Vec3& point,
                                  const Vec3& normalOnB) {
  ContactEvent e;
  e.a = a.collider;
  e.b = b.collider;
  e.trigger = a.trigger || b.trigger;
  e.point = point;
  e.normalOnB = normalOnB;
  if (a.body) e.velocityA = a.body->preStepVelocity;
  if (b.body) e.velocityB = b.body->preStepVelocity;
  events.push_back(std::move(e));
}

void PhysicsWorld::Impl::DeliverEnters() {
  if (events.empty()) return;
  delivering.swap(events);
  // A crowd's colliders, their natives, kept receivers and objects lie
  // scattered: each enter's are fetched while earlier ones are delivered, the
  // colliders first, then what they point to. (Memory of anything destroyed
  // meanwhile stays until the frame ends; a fetch reads nothing into the game.)
  constexpr size_t COLLIDERS_AHEAD = 4, NATIVES_AHEAD = 2, RECEIVERS_AHEAD = 1;
  const size_t count = delivering.size();
  for (size_t i = 0; i < count; ++i) {
    if (i + COLLIDERS_AHEAD < count) {
      __builtin_prefetch(delivering[i + COLLIDERS_AHEAD].a);
      __builtin_prefetch(delivering[i + COLLIDERS_AHEAD].b);
    }
    if (i + NATIVES_AHEAD < count)
      for (Collider* c : {delivering[i + NATIVES_AHEAD].a, delivering[i + NATIVES_AHEAD].b}) {
        const ColliderNative& n = PhysicsWorld::NativeOf(*c);
        __builtin_prefetch(&n);
        __builtin_prefetch(&n.receivers[0]);
        __builtin_prefetch(&c->Owner());
      }
    if (i + RECEIVERS_AHEAD < count)
      for (Collider* c : {delivering[i + RECEIVERS_AHEAD].a, delivering[i + RECEIVERS_AHEAD].b}) {
        const ContactReceivers& kept = PhysicsWorld::NativeOf(*c).receivers[0];
        for (const ContactReceivers::Receiver& r : kept.list) __builtin_prefetch(r.component);
      }
    Deliver(delivering[i]);
  }
  delivering.clear();
}

SceneObject* PhysicsWorld::Impl::BodyObjectAbove(Collider& c) {
  if (!dirty.empty() || !joining.empty()) {
    Rigidbody* rb = c.AttachedRigidbody();
    return rb && &rb->Owner() != &c.Owner() ? &rb->Owner() : nullptr;
  }
  // Attachments are settled: the native knows without loading the body. A
  // body's shape is always on the body's own object.
  const ColliderNative& n = PhysicsWorld::NativeOf(c);
  if (!n.body || n.role == ColliderRole::BodyShape || n.onBodyObject) return nullptr;
  return &n.body->rb->Owner();
}

const ContactReceivers& PhysicsWorld::Impl::ReceiversOf(Collider& c, int target, const SceneObject& object) {
  ContactReceivers& kept = PhysicsWorld::NativeOf(c).receivers[target];
  const uint64_t version = world->StructureVersion();
  if (kept.object == &object && kept.version == version) return kept;
  kept.object = &object;
  kept.version = version;
  kept.list.clear();
  object.CollectComponents(deliverTargets);
  for (Component* component : deliverTargets) {
    const bool triggers = ContactDispatch::WantsTriggers(*component);
    const bool collisions = ContactDispatch::WantsCollisions(*component);
    if (triggers || collisions) kept.list.push_back({component, triggers, collisions});
  }
  return kept;
}

void PhysicsWorld::Impl::Deliver(const ContactEvent& e) {
  // Callbacks may destroy, disable or move anything: both colliders are
  // checked before every single delivery.
  auto live = [&e] { return e.a->IsAlive() && e.b->IsAlive() && e.a->InPhysicsWorld() && e.b->InPhysicsWorld(); };
  auto side = [&](Collider* self, Collider* other, const Vec3& normal, const Vec3& selfVelocity,
                  const Vec3& otherVelocity) {
    // The collider's own object, then its rigidbody's object when that is a parent.
    for (int target = 0; target < 2; ++target) {
      if (!live()) return;
      SceneObject* object = &self->Owner();
      if (target == 1) {
        object = BodyObjectAbove(*self);
        if (!object) return;
      }
      // Only the types with the hook; a snapshot, as callbacks may add or remove components.
      const ContactReceivers& receivers = ReceiversOf(*self, target, *object);
      std::vector<Component*>& components = deliverTargets;
      components.clear();
      for (const ContactReceivers::Receiver& r : receivers.list)
        if (e.trigger ? r.triggers : r.collisions) components.push_back(r.component);
      for (Component* component : components) {
        if (!live()) return;
        if (!component->IsAlive()) continue;
        if (e.trigger) {
          ContactDispatch::TriggerEnter(*component, *other);
        } else {
          Collision c;
          c.collider = other;
          c.rigidbody = c.collider->AttachedRigidbody();
          c.thisCollider = self;
          c.point = e.point;
          c.normal = normal;
          c.relativeVelocity = otherVelocity - selfVelocity;
          ContactDispatch::CollisionEnter(*component, c);
        }
      }
    }
  };
  side(e.a, e.b, e.normalOnB, e.velocityA, e.velocityB);
  side(e.b, e.a, -e.normalOnB, e.velocityB, e.velocityA);
}

}  // namespace engine

namespace engine {

void PhysicsWorld::Impl::Regroup(ColliderNative& n, uint32_t group) {
  const uint32_t old = n.group;
  n.group = group;
  if (touchSource && n.id != 0 && old != 0) MarkFormerMatesTouching(n, old);
  btCollisionObject* o = ObjectOf(n);
  btBroadphaseProxy* proxy = o ? o->getBroadphaseHandle() : nullptr;
  if (!proxy) return;
  // The broadphase reports pairs only when boxes start to overlap: the ones the
  // change affects are among the objects overlapping this one now.
  struct Neighbours : btBroadphaseAabbCallback {
    btBroadphaseProxy* self = nullptr;
    std::vector<btBroadphaseProxy*>* found = nullptr;
    bool process(const btBroadphaseProxy* other) override {
      if (other != self) found->push_back(const_cast<btBroadphaseProxy*>(other));
      return true;
    }
  } neighbours;
  neighbours.self = proxy;
  neighbours.found = &regroupScratch;
  regroupScratch.clear();
  btVector3 lo, hi;
  o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
  broadphase.aabbTest(lo, hi, neighbours);

  btOverlappingPairCache* cache = broadphase.getOverlappingPairCache();
  struct Touching : btCollisionWorld::ContactResultCallback {
    bool touching = false;
    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
      if (cp.getDistance() <= ENTER_DISTANCE) touching = true;
      return 0;
    }
  };
  for (btBroadphaseProxy* p : regroupScratch) {
    btCollisionObject* other = static_cast<btCollisionObject*>(p->m_clientObject);
    const ColliderNative* m = physics_detail::NativeOf(other);
    if (!m || other->getUserIndex() == BURIED) continue;
    if (group != 0 && m->group == group) {
      cache->removeOverlappingPair(proxy, p, &dispatcher);
      continue;
    }
    if (old == 0 || m->group != old || !filter.Pair(&n, m)) continue;
    // A former group mate: the pair starts now, but a touching one has been
    // touching all along as far as enters go.
    cache->addOverlappingPair(proxy, p);
    Touching t;
    dynamics.contactPairTest(o, other, t);
    if (t.touching) pairs.MarkTouching(PairTable::Key(n.id, m->id));
  }
  regroupScratch.clear();
}

void PhysicsWorld::Impl::MarkFormerMatesTouching(const ColliderNative& n, uint32_t oldGroup) {
  // The source's pairs of n, as Regroup does for Bullet's: a former mate
  // touching now has been touching all along.
  struct Report : TouchReport {
    Impl* m = nullptr;
    const ColliderNative* self = nullptr;
    uint32_t oldGroup = 0;
    void Touching(ShapeKey ka, ShapeKey kb, bool close, const Vec3&, const Vec3&) override {
      if (!close || ka != self) return;
      const ColliderNative& other = *kb;
      if (other.id == 0 || other.group != oldGroup || !PhysicsPairFilter::Rules(*self, other)) return;
      m->pairs.MarkTouching(PairTable::Key(self->id, other.id));
    }
  } report;
  report.m = this;
  report.self = &n;
  report.oldGroup = oldGroup;
  touchSource->FindTouchingOf(*n.collider, report);
}

}  // namespace engine
