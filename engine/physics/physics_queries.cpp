// Overlap and ray queries, through Bullet's broadphase. Overlaps test the
// broadphase's candidates in closed form (query_shapes.h): Bullet's generic
// pair tests cost several times more and also report near misses.
#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

#include "engine/core/log.h"
#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world_impl.h"
#include "engine/physics/collider.h"
#include "engine/physics/query_shapes.h"

namespace engine {

using physics_detail::ColliderNative;
using physics_detail::ColliderRole;
using physics_detail::QueryBox;
using physics_detail::QueryCapsule;
using physics_detail::ToBt;
using physics_detail::ToVec3;

namespace {

// CheckRadius lets a radius of 0 through, and the overlap queries raise it to this value, so the
// shapes tested have a positive radius.
constexpr float MIN_QUERY_RADIUS = 1e-4f;

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// The one filter shared by overlaps and both ray callbacks. It reads the layer and trigger flag
// kept in the ColliderNative, not the component.
struct QueryFilter {
  LayerMask mask;
  QueryTriggers triggers;
  const ColliderNative* Accept(const btCollisionObject* o) const {
    const ColliderNative* n = physics_detail::NativeOf(o);
    // Role None means the collider is detached from the world, so it must not be reported.
    if (!n || n->role == ColliderRole::None) return nullptr;
    if (!(mask & LayerBit(n->layer))) return nullptr;
    if (triggers == QueryTriggers::Ignore && n->trigger) return nullptr;
    return n;
  }
  bool Accept(const btBroadphaseProxy* p) const {
    return Accept(static_cast<const btCollisionObject*>(p->m_clientObject)) != nullptr;
  }
};

// One broadphase candidate at a time: filtered, then the shapes the engine
// builds are tested in closed form, anything else through Bullet.
struct Overlap : btDbvt::ICollide {
  Overlap(QueryFilter f, const QueryCapsule& q, btCollisionWorld& w, std::vector<Collider*>& out)
      : filter(f), query(q), world(&w), out(&out) {}

  // Bullet's broadphase stores the proxy in the leaf and the collision object in the proxy. A leaf
  // reached here has only overlapping boxes, so Touches still has to decide. It also serves as the
  // callback for collideTV in RunOverlap.
  void Process(const btDbvtNode* leaf) override {
    const auto* proxy = static_cast<const btBroadphaseProxy*>(leaf->data);
    const auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const ColliderNative* n = filter.Accept(o);
    if (n && Touches(o)) out->push_back(n->collider);
  }

  // Applies no filter: tree leaves come through Process, owned triggers through VisitOwned.
  bool Touches(const btCollisionObject* o) const {
    const btCollisionShape* shape = o->getCollisionShape();
    const btTransform& pose = o->getWorldTransform();
    const btMatrix3x3& basis = pose.getBasis();
    const Vec3 origin = ToVec3(pose.getOrigin());
    switch (shape->getShapeType()) {
      case SPHERE_SHAPE_PROXYTYPE: {
        // A sphere is a capsule whose two ends coincide, so one capsule test covers both shapes.
        const float r = static_cast<const btSphereShape*>(shape)->getRadius();
        return physics_detail::Overlaps(query, QueryCapsule{origin, origin, r});
      }
      case CAPSULE_SHAPE_PROXYTYPE: {  // btCapsuleShape and its X and Z forms
        const auto* capsule = static_cast<const btCapsuleShape*>(shape);
        // Bullet's half height leaves out the caps. A collider of height 2 and radius 0.5 is built
        // with a cylinder of 1, so the segment ends lie 0.5 either side of the origin and the caps
        // reach 1.
        const Vec3 half = ToVec3(basis.getColumn(capsule->getUpAxis())) * capsule->getHalfHeight();
        return physics_detail::Overlaps(query, QueryCapsule{origin - half, origin + half, capsule->getRadius()});
      }
      case BOX_SHAPE_PROXYTYPE: {
        QueryBox box;
        box.center = origin;
        for (int k = 0; k < 3; ++k) box.axis[k] = ToVec3(basis.getColumn(k));
        // Bullet stores box extents less the margin; this call adds it back. A half extent of 1
        // with margin 0.04 is stored as 0.96 and returned as 1, the size the collider asked for.
        box.halfExtents = ToVec3(static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin());
        return physics_detail::Overlaps(query, box);
      }
      default:
        return BulletTouches(o);
    }
  }

  // A shape without a closed form: Bullet's pair test against the query as a
  // Bullet shape. Only points at or inside contact count (Bullet also reports
  // near misses).
  bool BulletTouches(const btCollisionObject* o) const {
    struct AnyContact : btCollisionWorld::ContactResultCallback {
      bool hit = false;
      btScalar addSingleResult(btManifoldPoint& p, const btCollisionObjectWrapper*, int, int,
                               const btCollisionObjectWrapper*, int, int) override {
        // Distance is negative when penetrating and positive when apart. Once set, hit stays true,
        // whatever later points report.
        hit = hit || p.getDistance() <= 0;
        return 0;
      }
    } contact;
    const Vec3 axis = query.b - query.a;
    const float length = glm::length(axis);
    btCollisionObject probe;
    btSphereShape sphere(query.radius);
    btCapsuleShape capsule(query.radius, length);  // along local Y
    // A zero-length axis has no direction and dividing by it would give NaN, so coinciding ends
    // use the sphere instead. Both shapes are locals declared before the test because the probe
    // only points at the one it uses.
    if (length > 0.0f) {
      probe.setCollisionShape(&capsule);
      // Bullet's plain capsule lies along local Y, so the probe is turned from Y to the query's
      // axis and centred midway between its ends.
      const btQuaternion turn = shortestArcQuat(btVector3(0, 1, 0), ToBt(axis / length));
      probe.setWorldTransform(btTransform(turn, ToBt((query.a + query.b) * 0.5f)));
    } else {
      probe.setCollisionShape(&sphere);
      probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(query.a)));
    }
    world->contactPairTest(&probe, const_cast<btCollisionObject*>(o), contact);
    return contact.hit;
  }

  QueryFilter filter;
  QueryCapsule query;
  btCollisionWorld* world;
  std::vector<Collider*>* out;
};

// Overriding needsCollision replaces Bullet's group and mask test with the query's own filter.
// Bullet's rayTest asks it per proxy before testing the shape; rayTestSingle does not, so
// RayTestOwned depends on VisitOwned for filtering.
struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
  ClosestRay(QueryFilter f, const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to), filter(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accept(proxy); }
  QueryFilter filter;
};

// Same filter, but every hit is kept rather than the closest, so one collider can appear more than
// once.
struct AllRays : btCollisionWorld::AllHitsRayResultCallback {
  AllRays(QueryFilter f, const btVector3& from, const btVector3& to) : AllHitsRayResultCallback(from, to), filter(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accept(proxy); }
  QueryFilter filter;
};

// The object must have passed the filter or come from VisitOwned: its ColliderNative is used
// without a null check.
RaycastHit MakeHit(const btCollisionObject* o, const btVector3& point, const btVector3& normal, float distance) {
  const ColliderNative* n = physics_detail::NativeOf(o);
  RaycastHit hit;
  hit.collider = n->collider;
  hit.rigidbody = n->body ? n->body->rb : nullptr;
  hit.point = ToVec3(point);
  // A zero normal cannot be normalised without dividing by zero, so it is passed on as it is.
  hit.normal = ToVec3(normal.length2() > 0 ? normal.normalized() : normal);
  hit.distance = distance;
  return hit;
}

// Checks a ray's input; false (reported when bad) when there is nothing to cast.
bool PrepareRay(const char* what, const Vec3& origin, const Vec3& direction, float maxDistance, Vec3& unit,
                float& length) {
  const float d = glm::length(direction);
  // Written as !(d > ...) so that a NaN length fails too. An infinite maxDistance is accepted here
  // and clamped below.
  if (!Finite(origin) || !Finite(direction) || !(d > 1e-12f) || std::isnan(maxDistance) || maxDistance < 0.0f) {
    log::Error(std::string("PhysicsWorld::") + what +
               ": needs a finite origin, a non-zero finite direction and a distance >= 0");
    return false;
  }
  unit = direction / d;
  length = std::min(maxDistance, PhysicsWorld::MAX_RAY_DISTANCE);
  // A distance of 0 is valid input but leaves nothing to cast, so it returns false with no error
  // logged. Direction (0, 0, 5) with distance 20 gives unit (0, 0, 1) and length 20.
  return length > 0.0f;
}

bool CheckRadius(const char* what, float radius) {
  // NaN fails the comparison and infinity fails isfinite, so both are reported along with negative
  // values.
  if (radius >= 0.0f && std::isfinite(radius)) return true;
  log::Error(std::string("PhysicsWorld::") + what + ": radius must be >= 0 and finite, got " + std::to_string(radius));
  return false;
}

// Fills `results` with what overlaps `query` (a template: PhysicsWorld::Impl is private).
template <class WorldImpl>
void RunOverlap(WorldImpl& impl, const QueryCapsule& query, LayerMask mask, QueryTriggers triggers,
                std::vector<Collider*>& results) {
  // Must come before the walk, since it can attach colliders and refresh boxes, which changes the
  // trees. Results are appended, so callers clear the vector first.
  impl.PrepareQuery();
  // Box around the whole capsule: ends (0, 0, 0) and (0, 2, 0) with radius 0.5 give (-0.5, -0.5,
  // -0.5) to (0.5, 2.5, 0.5).
  const Vec3 lo = glm::min(query.a, query.b) - Vec3(query.radius);
  const Vec3 hi = glm::max(query.a, query.b) + Vec3(query.radius);
  const btDbvtVolume bounds = btDbvtVolume::FromMM(ToBt(lo), ToBt(hi));
  Overlap overlap({mask, triggers}, query, impl.dynamics, results);
  // The walk of Bullet's aabbTest (dynamic tree, then static; depth first,
  // second child first), so results keep the order contactTest gave them.
  // Children are tested before they are pushed and fetched early: the walk
  // waits on node memory more than on anything else.
  constexpr int DEPTH = 128;
  const btDbvtNode* stack[DEPTH];
  for (const btDbvt& tree : impl.broadphase.m_sets) {
    if (!tree.m_root || !Intersect(tree.m_root->volume, bounds)) continue;
    int size = 0;
    stack[size++] = tree.m_root;
    while (size > 0) {
      const btDbvtNode* n = stack[--size];
      if (n->isleaf()) {
        overlap.Process(n);
        continue;
      }
      // Each step pushes at most two children. With 126 entries left they just fit in 128; with
      // 127 they could overrun the stack, so collideTV takes over this subtree and calls Process
      // on its leaves.
      if (size + 2 > DEPTH) {  // a degenerate tree: let Bullet walk this part
        tree.collideTV(n, bounds, overlap);
        continue;
      }
      for (const btDbvtNode* child : n->childs) {
        if (!Intersect(child->volume, bounds)) continue;
        // A leaf keeps its data in the same storage as the child pointers, so only internal nodes
        // have children to fetch.
        if (child->isinternal()) {
          __builtin_prefetch(child->childs[0]);
          __builtin_prefetch(child->childs[1]);
        }
        stack[size++] = child;
      }
    }
  }
  // Owned triggers are not in the tree: the touch source knows where they are.
  impl.VisitOwned(lo, hi, mask, triggers, [&](ColliderNative& n) {
    // MakeObject keeps owned triggers out of Bullet's world, so this pass does not repeat a
    // collider the trees already gave.
    if (overlap.Touches(impl.PlacedObject(n))) results.push_back(n.collider);
  });
}

}  // namespace

// Hands the owned triggers near a box to `visit`. The box only narrows the search; callers make
// the exact test. It does nothing without a touch source, when the mask shares no layer with
// ownedLayers, or when triggers are ignored.
template <class F>
void PhysicsWorld::Impl::VisitOwned(const Vec3& lo, const Vec3& hi, LayerMask mask, QueryTriggers triggers, F&& visit) {
  if (!touchSource || !(mask & ownedLayers) || triggers == QueryTriggers::Ignore) return;
  // Adapts the callable to the source's virtual interface. It holds plain pointers to locals, so
  // it must not outlive this call.
  struct Near : TouchSource::Visitor {
    Impl* m;
    std::remove_reference_t<F>* visit;
    Near(Impl* impl, std::remove_reference_t<F>* v) : m(impl), visit(v) {}
    void Visit(Collider& c) override {
      if (!c.InPhysicsWorld()) return;
      ColliderNative& n = PhysicsWorld::NativeOf(c);
      // Colliders that are not owned are in Bullet's trees and were met there; passing them on
      // would report them twice.
      if (n.owned) (*visit)(n);
    }
  } near(this, &visit);
  // The layer test is left to the source through this mask: a query mask of 0110 and owned layers
  // 0100 ask for 0100 only.
  touchSource->ForEachNear(lo, hi, mask & ownedLayers, near);
}

// Run after dynamics.rayTest with the same callback, so hits from both merge. For the closest ray,
// the fraction already found limits this pass, and an owned trigger wins only if it is nearer.
void PhysicsWorld::Impl::RayTestOwned(const Vec3& from, const Vec3& to, LayerMask mask, QueryTriggers triggers,
                                      btCollisionWorld::RayResultCallback& callback) {
  const btTransform start(btQuaternion::getIdentity(), ToBt(from)), end(btQuaternion::getIdentity(), ToBt(to));
  // For a slanted ray this box is much larger than the ray itself; rayTestSingle settles which
  // triggers are really hit.
  VisitOwned(glm::min(from, to), glm::max(from, to), mask, triggers, [&](ColliderNative& n) {
    btCollisionObject* o = PlacedObject(n);
    btCollisionWorld::rayTestSingle(start, end, o, o->getCollisionShape(), o->getWorldTransform(), callback);
  });
}

// Every query, and BoundsOf, calls this first. With autoSync off, pending colliders are still
// attached, so newly registered ones can be found. Boxes are refreshed last because the earlier
// step may change shapes and poses.
void PhysicsWorld::Impl::PrepareQuery() {
  if (autoSync) {
    Sync(SyncMode::Teleports);
  } else {
    ResolveDirty();
  }
  RefreshAabbs();
}

int PhysicsWorld::OverlapSphere(const Vec3& center, float radius, std::vector<Collider*>& results, LayerMask mask,
                                QueryTriggers triggers) {
  // Cleared before the checks, so rejected input leaves an empty vector rather than the previous
  // call's results.
  results.clear();
  if (!Finite(center) || !CheckRadius("OverlapSphere", radius)) return 0;
  RunOverlap(*_impl, QueryCapsule{center, center, std::max(radius, MIN_QUERY_RADIUS)}, mask, triggers, results);
  return static_cast<int>(results.size());
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(const Vec3& center, float radius, LayerMask mask,
                                                   QueryTriggers triggers) {
  std::vector<Collider*> out;
  OverlapSphere(center, radius, out, mask, triggers);
  return out;
}

int PhysicsWorld::OverlapCapsule(const Vec3& point0, const Vec3& point1, float radius,
                                 std::vector<Collider*>& results, LayerMask mask, QueryTriggers triggers) {
  results.clear();
  if (!Finite(point0) || !Finite(point1) || !CheckRadius("OverlapCapsule", radius)) return 0;
  const float length = glm::length(point1 - point0);
  // Ends this close give no dependable axis, so the query becomes a sphere at point0.
  if (length < 1e-6f) return OverlapSphere(point0, radius, results, mask, triggers);
  RunOverlap(*_impl, QueryCapsule{point0, point1, std::max(radius, MIN_QUERY_RADIUS)}, mask, triggers, results);
  return static_cast<int>(results.size());
}

std::vector<Collider*> PhysicsWorld::OverlapCapsule(const Vec3& point0, const Vec3& point1, float radius,
                                                    LayerMask mask, QueryTriggers triggers) {
  std::vector<Collider*> out;
  OverlapCapsule(point0, point1, radius, out, mask, triggers);
  return out;
}

std::optional<RaycastHit> PhysicsWorld::Raycast(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                LayerMask mask, QueryTriggers triggers) {
  Vec3 unit;
  float length = 0.0f;
  if (!PrepareRay("Raycast", origin, direction, maxDistance, unit, length)) return std::nullopt;
  _impl->PrepareQuery();
  // The ray ends exactly at `length`, so a hit fraction times `length` is a distance: fraction 0.2
  // of a 50 m ray is 10 m.
  const btVector3 from = ToBt(origin), to = ToBt(origin + unit * length);
  ClosestRay callback({mask, triggers}, from, to);
  _impl->dynamics.rayTest(from, to, callback);
  _impl->RayTestOwned(origin, origin + unit * length, mask, triggers, callback);
  if (!callback.hasHit()) return std::nullopt;
  return MakeHit(callback.m_collisionObject, callback.m_hitPointWorld, callback.m_hitNormalWorld,
                 callback.m_closestHitFraction * length);
}

std::vector<RaycastHit> PhysicsWorld::RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance,
                                                 LayerMask mask, QueryTriggers triggers) {
  std::vector<RaycastHit> hits;
  Vec3 unit;
  float length = 0.0f;
  if (!PrepareRay("RaycastAll", origin, direction, maxDistance, unit, length)) return hits;
  _impl->PrepareQuery();
  const btVector3 from = ToBt(origin), to = ToBt(origin + unit * length);
  AllRays callback({mask, triggers}, from, to);
  _impl->dynamics.rayTest(from, to, callback);
  _impl->RayTestOwned(origin, origin + unit * length, mask, triggers, callback);
  hits.reserve(static_cast<size_t>(callback.m_collisionObjects.size()));
  // Bullet fills these arrays in step, one entry per hit, in the order found and not by distance.
  for (int i = 0; i < callback.m_collisionObjects.size(); ++i)
    hits.push_back(MakeHit(callback.m_collisionObjects[i], callback.m_hitPointWorld[i], callback.m_hitNormalWorld[i],
                           callback.m_hitFractions[i] * length));
  // Stable, so hits at equal distance keep the order they were found in, with owned triggers after
  // Bullet's own.
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  // One hit per collider: the nearest.
  std::vector<RaycastHit> unique;
  unique.reserve(hits.size());
  // Relies on the sort: the first hit seen for a collider is its nearest. A at 3, B at 4 and A at
  // 5 leave A at 3 and B at 4. The search is quadratic in the number of hits.
  for (const RaycastHit& h : hits)
    if (std::none_of(unique.begin(), unique.end(), [&](const RaycastHit& u) { return u.collider == h.collider; }))
      unique.push_back(h);
  return unique;
}

}  // namespace engine
