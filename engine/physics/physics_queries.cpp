// Overlap and ray queries, through Bullet's broadphase.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/physics/bullet_math.h"
#include "engine/physics/physics_world_impl.h"

namespace engine {

using physics_detail::ColliderNative;
using physics_detail::ColliderRole;
using physics_detail::ToBt;
using physics_detail::ToVec3;

namespace {

constexpr float MIN_QUERY_RADIUS = 1e-4f;

bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

struct QueryFilter {
  LayerMask mask;
  QueryTriggers triggers;
  const ColliderNative* Accept(const btCollisionObject* o) const {
    const ColliderNative* n = physics_detail::NativeOf(o);
    if (!n || n->role == ColliderRole::None) return nullptr;
    if (!(mask & LayerBit(n->layer))) return nullptr;
    if (triggers == QueryTriggers::Ignore && n->trigger) return nullptr;
    return n;
  }
  bool Accept(const btBroadphaseProxy* p) const {
    return Accept(static_cast<const btCollisionObject*>(p->m_clientObject)) != nullptr;
  }
};

struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  OverlapCallback(QueryFilter f, const btCollisionObject* probe, std::vector<Collider*>& out)
      : filter(f), probe(probe), out(&out) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accept(proxy); }
  btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    const btCollisionObject* o =
        w0->getCollisionObject() == probe ? w1->getCollisionObject() : w0->getCollisionObject();
    // Bullet reports every contact point of one object before the next object.
    if (o == last) return 0;
    last = o;
    if (const ColliderNative* n = filter.Accept(o)) out->push_back(n->collider);
    return 0;
  }
  QueryFilter filter;
  const btCollisionObject* probe;
  std::vector<Collider*>* out;
  const btCollisionObject* last = nullptr;
};

struct ClosestRay : btCollisionWorld::ClosestRayResultCallback {
  ClosestRay(QueryFilter f, const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to), filter(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accept(proxy); }
  QueryFilter filter;
};

struct AllRays : btCollisionWorld::AllHitsRayResultCallback {
  AllRays(QueryFilter f, const btVector3& from, const btVector3& to) : AllHitsRayResultCallback(from, to), filter(f) {}
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.Accept(proxy); }
  QueryFilter filter;
};

RaycastHit MakeHit(const btCollisionObject* o, const btVector3& point, const btVector3& normal, float distance) {
  const ColliderNative* n = physics_detail::NativeOf(o);
  RaycastHit hit;
  hit.collider = n->collider;
  hit.rigidbody = n->body ? n->body->rb : nullptr;
  hit.point = ToVec3(point);
  hit.normal = ToVec3(normal.length2() > 0 ? normal.normalized() : normal);
  hit.distance = distance;
  return hit;
}

// Checks a ray's input; false (reported when bad) when there is nothing to cast.
bool PrepareRay(const char* what, const Vec3& origin, const Vec3& direction, float maxDistance, Vec3& unit,
                float& length) {
  const float d = glm::length(direction);
  if (!Finite(origin) || !Finite(direction) || !(d > 1e-12f) || std::isnan(maxDistance) || maxDistance < 0.0f) {
    log::Error(std::string("PhysicsWorld::") + what +
               ": needs a finite origin, a non-zero finite direction and a distance >= 0");
    return false;
  }
  unit = direction / d;
  length = std::min(maxDistance, PhysicsWorld::MAX_RAY_DISTANCE);
  return length > 0.0f;
}

bool CheckRadius(const char* what, float radius) {
  if (radius >= 0.0f && std::isfinite(radius)) return true;
  log::Error(std::string("PhysicsWorld::") + what + ": radius must be >= 0 and finite, got " + std::to_string(radius));
  return false;
}

}  // namespace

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
  results.clear();
  if (!Finite(center) || !CheckRadius("OverlapSphere", radius)) return 0;
  _impl->PrepareQuery();
  btSphereShape sphere(std::max(radius, MIN_QUERY_RADIUS));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  OverlapCallback callback({mask, triggers}, &probe, results);
  _impl->dynamics.contactTest(&probe, callback);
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
  const Vec3 axis = point1 - point0;
  const float length = glm::length(axis);
  if (length < 1e-6f) return OverlapSphere(point0, radius, results, mask, triggers);
  _impl->PrepareQuery();
  btCapsuleShape capsule(std::max(radius, MIN_QUERY_RADIUS), length);  // along local Y
  btCollisionObject probe;
  probe.setCollisionShape(&capsule);
  const btQuaternion turn = shortestArcQuat(btVector3(0, 1, 0), ToBt(axis / length));
  probe.setWorldTransform(btTransform(turn, ToBt((point0 + point1) * 0.5f)));
  OverlapCallback callback({mask, triggers}, &probe, results);
  _impl->dynamics.contactTest(&probe, callback);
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
  const btVector3 from = ToBt(origin), to = ToBt(origin + unit * length);
  ClosestRay callback({mask, triggers}, from, to);
  _impl->dynamics.rayTest(from, to, callback);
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
  hits.reserve(static_cast<size_t>(callback.m_collisionObjects.size()));
  for (int i = 0; i < callback.m_collisionObjects.size(); ++i)
    hits.push_back(MakeHit(callback.m_collisionObjects[i], callback.m_hitPointWorld[i], callback.m_hitNormalWorld[i],
                           callback.m_hitFractions[i] * length));
  std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
  // One hit per collider: the nearest.
  std::vector<RaycastHit> unique;
  unique.reserve(hits.size());
  for (const RaycastHit& h : hits)
    if (std::none_of(unique.begin(), unique.end(), [&](const RaycastHit& u) { return u.collider == h.collider; }))
      unique.push_back(h);
  return unique;
}

}  // namespace engine
