#include "engine/physics/physics_world.h"

#include <atomic>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/physics/bullet_math.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world_impl.h"
#include "engine/physics/rigidbody.h"

namespace engine {

using physics_detail::BodyNative;
using physics_detail::ColliderNative;
using physics_detail::ColliderRole;
using physics_detail::ToBt;

namespace {
bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool ValidLayer(int layer) { return layer >= 0 && layer < PhysicsWorld::LAYER_COUNT; }
}  // namespace

// ---- pair filter ----

bool PhysicsPairFilter::Pair(const ColliderNative* a, const ColliderNative* b) const {
  if (!a || !b) return false;  // a body without a shape touches nothing
  if (!((collides[a->layer] >> b->layer) & 1u)) return false;
  return Rules(*a, *b);
}

bool PhysicsPairFilter::Rules(const ColliderNative& a, const ColliderNative& b) {
  if (a.body && a.body == b.body) return false;  // parts of one body
  if (a.group != 0 && a.group == b.group) return false;
  if (!a.body && !b.body) return false;  // nothing moves: Bullet would skip it anyway
  if (!a.trigger && !b.trigger) {
    // Solid pairs matter only when one side is pushed by the other.
    const bool aDynamic = a.body && !a.body->seen.isKinematic;
    const bool bDynamic = b.body && !b.body->seen.isKinematic;
    if (!aDynamic && !bDynamic) return false;
  }
  return true;
}

namespace {
// The broadphase keeps a pair a while after its boxes part, and a collider can
// join its neighbour's group meanwhile; the group rule is asked again before
// every narrow phase, so such a kept pair never touches either.
void GroupFilteredNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                               const btDispatcherInfo& info) {
  const ColliderNative* a = physics_detail::NativeOf(static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject));
  const ColliderNative* b = physics_detail::NativeOf(static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject));
  if (a && b && a->group != 0 && a->group == b->group) return;
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
}
}  // namespace

bool PhysicsPairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  return Pair(physics_detail::NativeOf(static_cast<const btCollisionObject*>(p0->m_clientObject)),
              physics_detail::NativeOf(static_cast<const btCollisionObject*>(p1->m_clientObject)));
}

// ---- construction ----

PhysicsWorld::Impl::Impl(World& w, PhysicsWorld& o) : world(&w), owner(&o) {
  for (uint32_t& row : collides) row = 0xFFFFFFFFu;
  filter.collides = collides;
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  dynamics.setGravity(ToBt(gravity));
  // Static objects are kept asleep and their boxes updated when they move;
  // every body, kinematic object and follower is active and updated by Bullet.
  dynamics.setForceUpdateAllAabbs(false);
  // Most objects move every step: one tree-against-tree pass per step finds
  // the pairs faster than a tree search per moved box (measured: -10 to -25 %
  // per step with 2,000 to 10,000 dinosaurs).
  broadphase.m_deferedcollide = true;
  dispatcher.setNearCallback(GroupFilteredNearCallback);
}

PhysicsWorld::Impl::~Impl() = default;

btDefaultCollisionConstructionInfo PhysicsWorld::Impl::ConfigurationInfo() {
  // Bullet allocates manifolds and pair algorithms from fixed pools and falls
  // back to the heap when they run out (4,096 each by default). A city level
  // with 2,000 dinosaurs and their triggers holds about 11,000 manifolds:
  // pools of 16,384 (about 14 MB and 3 MB) keep steps and queries off the heap.
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = 16384;
  info.m_defaultMaxCollisionAlgorithmPoolSize = 16384;
  return info;
}

PhysicsWorld::PhysicsWorld(World& world)
    : WorldSystem(world, SystemSlot::Physics), _impl(std::make_unique<Impl>(world, *this)) {}

PhysicsWorld::~PhysicsWorld() {
  _impl->DetachAll();
  _impl->FlushBuried();
}

// ---- removal ----

void PhysicsWorld::Impl::Bury(std::unique_ptr<btCollisionObject> object, std::unique_ptr<btCollisionShape> shape) {
  object->setUserPointer(nullptr);
  object->setUserIndex(BURIED);
  if (btRigidBody::upcast(object.get())) object->setCollisionShape(&graveShape);
  if (object->getBroadphaseHandle()) grave.push_back(std::move(object));
  if (shape) graveShapes.push_back(std::move(shape));
}

void PhysicsWorld::Impl::FlushBuried() {
  if (grave.empty()) {
    graveShapes.clear();
    return;
  }
  auto buried = [](const btBroadphaseProxy* p) {
    return static_cast<const btCollisionObject*>(p->m_clientObject)->getUserIndex() == BURIED;
  };
  // 1. Their pairs (and manifolds), in one pass over the pairs.
  struct Drop : btOverlapCallback {
    decltype(buried)* test;
    bool processOverlap(btBroadphasePair& pair) override { return (*test)(pair.m_pProxy0) || (*test)(pair.m_pProxy1); }
  } drop;
  drop.test = &buried;
  btOverlappingPairCache* pairCache = broadphase.getOverlappingPairCache();
  pairCache->processAllOverlappingPairs(&drop, &dispatcher);
  // 2. Their bodies out of the non-static list, in one pass.
  btAlignedObjectArray<btRigidBody*>& moving = dynamics.getNonStaticRigidBodies();
  int kept = 0;
  for (int i = 0; i < moving.size(); ++i)
    if (moving[i]->getUserIndex() != BURIED) moving[kept++] = moving[i];
  moving.resize(kept);
  // 3. Their proxies: with no pairs left, the per-object scans of the pair
  //    cache find nothing, so they run against an empty cache.
  btNullPairCache none;
  broadphase.m_paircache = &none;
  for (const auto& o : grave) dynamics.btCollisionWorld::removeCollisionObject(o.get());
  broadphase.m_paircache = pairCache;
  grave.clear();
  graveShapes.clear();
}

void PhysicsWorld::Impl::ReplaceBody(BodyNative& b, bool join) {
  RefreshBodyPose(b);
  btRigidBody& old = *b.body;
  const btScalar inverseMass = old.getInvMass();
  const btVector3 inverseInertia = old.getInvInertiaDiagLocal();
  auto inverse = [](btScalar v) { return v != 0 ? 1 / v : btScalar(0); };
  btRigidBody::btRigidBodyConstructionInfo info(
      inverse(inverseMass), nullptr, old.getCollisionShape(),
      btVector3(inverse(inverseInertia.x()), inverse(inverseInertia.y()), inverse(inverseInertia.z())));
  info.m_linearDamping = old.getLinearDamping();
  info.m_angularDamping = old.getAngularDamping();
  auto fresh = std::make_unique<btRigidBody>(info);
  fresh->setCollisionFlags(old.getCollisionFlags());
  fresh->setFlags(old.getFlags());
  fresh->setLinearFactor(old.getLinearFactor());
  fresh->setAngularFactor(old.getAngularFactor());
  fresh->setCenterOfMassTransform(old.getWorldTransform());
  fresh->setInterpolationWorldTransform(old.getInterpolationWorldTransform());  // a kinematic move in flight
  fresh->setLinearVelocity(old.getLinearVelocity());
  fresh->setAngularVelocity(old.getAngularVelocity());
  fresh->setGravity(old.getGravity());
  // Forces added for the coming step (the factors are 0 or 1: applying them twice is harmless).
  fresh->applyCentralForce(old.getTotalForce());
  fresh->applyTorque(old.getTotalTorque());
  fresh->setUserPointer(old.getUserPointer());
  fresh->forceActivationState(DISABLE_DEACTIVATION);
  Bury(std::move(b.body));
  b.body = std::move(fresh);
  // Adding sets the world's gravity on bodies that use it: the same value.
  if (join) dynamics.addRigidBody(b.body.get(), 1, -1);
  b.inBullet = join;
  b.velocityRead = false;  // read while a step could still change it
}

void PhysicsWorld::Impl::ReaddPairs(int layer) {
  // The broadphase reports pairs only when boxes start to overlap: ask it for
  // the neighbours of each object and hand the pairs to the cache (which
  // filters them and keeps those it has).
  struct Neighbours : btBroadphaseAabbCallback {
    btBroadphaseProxy* self = nullptr;
    btOverlappingPairCache* cache = nullptr;
    bool process(const btBroadphaseProxy* other) override {
      if (other != self) cache->addOverlappingPair(self, const_cast<btBroadphaseProxy*>(other));
      return true;
    }
  } neighbours;
  neighbours.cache = broadphase.getOverlappingPairCache();
  for (ColliderNative* n : colliders) {
    btCollisionObject* o = n->layer == layer ? ObjectOf(*n) : nullptr;
    if (!o || !o->getBroadphaseHandle()) continue;
    neighbours.self = o->getBroadphaseHandle();
    btVector3 lo, hi;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), lo, hi);
    broadphase.aabbTest(lo, hi, neighbours);
  }
}

// ---- the step ----

void PhysicsWorld::OnFixedStep(float dt) { Simulate(dt); }

void PhysicsWorld::OnEndOfFrame() { _impl->FlushBuried(); }

void PhysicsWorld::Simulate(float dt) {
  Impl& m = *_impl;
  if (!(dt > 0.0f) || !std::isfinite(dt)) {
    log::Error("PhysicsWorld::Simulate: the step must be a positive number of seconds, got " + std::to_string(dt));
    return;
  }
  if (m.stepping) {
    log::Error("PhysicsWorld::Simulate: called from inside a physics step or contact callback; ignored");
    return;
  }
  m.stepping = true;
  m.stepDt = dt;
  // 1. Attach new colliders, apply changed fields, layers and scales, teleport
  //    what was moved through its transform.
  m.Sync(Impl::SyncMode::BeforeStep);
  // 2. One Bullet step of exactly dt (no substeps, no interpolation). Kinematic
  //    bodies kept out of Bullet's world get the velocity of their move as the
  //    step would give it.
  for (BodyNative* b : m.bodies)
    if ((b->kinematicMoved || b->kinematicVelocity) && b->seen.isKinematic && !b->inBullet) {
      // Unmoved since a step that found it still, it is still: no need to ask Bullet.
      b->body->saveKinematicState(dt);
      b->velocityRead = false;
      b->kinematicVelocity = b->kinematicMoved;
      b->kinematicMoved = false;
    }
  m.dynamics.stepSimulation(dt, 0);
  // 3. Dynamic bodies' poses into their transforms; followers follow.
  m.WriteBack();
  // 4. Pairs that started touching, from one pass over the manifolds.
  m.CollectEnters();
  // 5. Enters to both sides, each delivery after checking both colliders.
  m.DeliverEnters();
  m.stepping = false;
}

// ---- settings ----

Vec3 PhysicsWorld::Gravity() const { return _impl->gravity; }

void PhysicsWorld::SetGravity(const Vec3& g) {
  if (!Finite(g)) {
    log::Error("PhysicsWorld::SetGravity: gravity must be finite");
    return;
  }
  Impl& m = *_impl;
  m.gravity = g;
  m.dynamics.setGravity(ToBt(g));
  for (BodyNative* b : m.bodies)
    if (b->seen.useGravity && !b->seen.isKinematic) b->body->setGravity(ToBt(g));
}

void PhysicsWorld::SetAutoSyncTransforms(bool enabled) { _impl->autoSync = enabled; }
bool PhysicsWorld::AutoSyncTransforms() const { return _impl->autoSync; }

void PhysicsWorld::SyncTransforms() {
  _impl->Sync(Impl::SyncMode::All);
  _impl->RefreshAabbs();
}

void PhysicsWorld::SetTouchSource(TouchSource* source, LayerMask ownedLayers) {
  Impl& m = *_impl;
  const LayerMask before = m.touchSource ? m.ownedLayers : 0;
  m.touchSource = source;
  m.ownedLayers = source ? ownedLayers : 0;
  // Colliders already made move into or out of Bullet's broadphase.
  const LayerMask changed = before ^ m.ownedLayers;
  if (!changed) return;
  for (ColliderNative* n : m.colliders)
    if (n->role == ColliderRole::Follower && n->trigger && (changed & LayerBit(n->layer))) m.Rebuild(*n);
}

bool PhysicsWorld::Impl::Owned(const ColliderNative& n) const {
  // Boxes stay Bullet's: a source of round crowds need not know them.
  return ownedLayers && n.role == ColliderRole::Follower && n.trigger && (ownedLayers & LayerBit(n.layer)) &&
         n.seen.shape.kind != ColliderShape::Kind::Box;
}

PhysicsStats PhysicsWorld::Stats() const {
  const Impl& m = *_impl;
  PhysicsStats s;
  s.bodies = static_cast<int>(m.bodies.size());
  s.colliders = static_cast<int>(m.colliders.size());
  s.collisionObjects = m.dynamics.getNumCollisionObjects();
  s.manifolds = m.dispatcher.getNumManifolds();
  s.touchingPairs = m.pairs.TouchingCount();
  s.enters = m.lastEnters;
  return s;
}

// ---- layers ----

void PhysicsWorld::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (!ValidLayer(a) || !ValidLayer(b)) {
    log::Error("PhysicsWorld::IgnoreLayerCollision: layers must be 0..31, got " + std::to_string(a) + " and " +
               std::to_string(b));
    return;
  }
  Impl& m = *_impl;
  if (GetIgnoreLayerCollision(a, b) == ignore) return;
  if (ignore) {
    m.collides[a] &= ~LayerBit(b);
    m.collides[b] &= ~LayerBit(a);
    // Pairs already found stop now: drop those the filter now refuses.
    struct Drop : btOverlapCallback {
      const PhysicsPairFilter* filter;
      bool processOverlap(btBroadphasePair& pair) override {
        return !filter->needBroadphaseCollision(pair.m_pProxy0, pair.m_pProxy1);
      }
    } drop;
    drop.filter = &m.filter;
    m.broadphase.getOverlappingPairCache()->processAllOverlappingPairs(&drop, &m.dispatcher);
    return;
  }
  m.collides[a] |= LayerBit(b);
  m.collides[b] |= LayerBit(a);
  // Pairs already overlapping come back; the smaller layer is searched.
  int countA = 0, countB = 0;
  for (const ColliderNative* n : m.colliders) {
    if (n->role == ColliderRole::None) continue;
    countA += n->layer == a;
    countB += n->layer == b;
  }
  m.ReaddPairs(countA <= countB ? a : b);
}

bool PhysicsWorld::GetIgnoreLayerCollision(int a, int b) const {
  if (!ValidLayer(a) || !ValidLayer(b)) return false;
  return !((_impl->collides[a] >> b) & 1u);
}

LayerMask PhysicsWorld::CollisionMask(int layer) const { return ValidLayer(layer) ? _impl->collides[layer] : 0; }

}  // namespace engine
