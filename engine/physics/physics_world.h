#pragma once
// PhysicsWorld: the world's rigid-body simulation, over a Bullet discrete
// dynamics world with a dynamic AABB tree broadphase (btDbvtBroadphase).
//
// Obtained with world.GetSystem<PhysicsWorld>(); Rigidbody and Collider
// components register themselves while they are active and enabled.
//
// Each fixed step (OnFixedStep, after the components' FixedUpdate):
//   1. attach new colliders to their bodies, apply changed fields, layers and
//      scales, teleport what was moved through its transform;
//   2. one Bullet step of exactly dt;
//   3. write dynamic bodies' poses into their transforms;
//   4. one pass over the contact manifolds finds the pairs that started
//      touching (compared with the previous step's touching pairs), then
//      the touch source's pairs, if the world has one (touch_source.h);
//   5. deliver the buffered enters: OnTriggerEnter / OnCollisionEnter to every
//      live component of both objects (and of a child collider's rigidbody
//      object), each delivery after checking both colliders are still in the
//      world. Callbacks may destroy, add, remove, enable or move anything.
//      Bullet's enters come first, by their colliders' instance ids (not in
//      Bullet's order, which any body joining or leaving reshuffles), then the
//      touch source's in the order it reported them, then the owned colliders'
//      pairs by instance ids.
//
// Which pairs report enters, once per entry (leaving and coming back reports
// again; a pair leaves when its contact points are gone, about 2 cm apart):
//   - trigger enters: any pair with at least one trigger where at least one
//     side belongs to a Rigidbody (dynamic or kinematic);
//   - collision enters: solid pairs where at least one side is dynamic;
//   - never: two colliders without a Rigidbody (static or moved by their
//     transforms), colliders of the same Rigidbody, pairs of ignored layers.
//
// Queries use the broadphase. Before a query, transforms moved since the last
// sync are applied (SetAutoSyncTransforms), so a query right after a teleport
// sees the object where it now is. Changes made through the components'
// setters apply at once; layer changes, scale changes and direct writes to
// component fields apply at the next step (or SyncTransforms).
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_query.h"
#include "engine/physics/touch_source.h"
#include "engine/scene/world.h"

namespace engine {

class Collider;
class Rigidbody;
struct Bounds;
namespace physics_detail {
struct BodyNative;
struct ColliderNative;
}

struct PhysicsStats {
  int bodies = 0;            // registered rigidbodies
  int colliders = 0;         // registered colliders
  int collisionObjects = 0;  // Bullet collision objects (bodies and own objects of colliders)
  int manifolds = 0;         // contact manifolds after the last step
  int touchingPairs = 0;     // pairs touching after the last step
  int enters = 0;            // enters found by the last step
};

class PhysicsWorld : public WorldSystem {
 public:
  static constexpr int LAYER_COUNT = 32;
  // Rays are cut at this length, metres.
  static constexpr float MAX_RAY_DISTANCE = 100000.0f;

  explicit PhysicsWorld(World& world);
  ~PhysicsWorld() override;

  void OnFixedStep(float dt) override;
  // Removes, in one pass, the Bullet objects of colliders and bodies that left this frame.
  void OnEndOfFrame() override;
  // Steps once by `dt` seconds as a fixed step would (tests, tools). [Limit: > 0]
  void Simulate(float dt);

  // m/s^2; (0, -9.81, 0) by default.
  Vec3 Gravity() const;
  void SetGravity(const Vec3& metresPerSecondSquared);

  // ---- layers ----
  // Stops (or restarts) contacts between layers a and b (0..31; a may equal b).
  // Takes effect at once, also for pairs already touching: they stop
  // colliding now, and when restored, touching pairs report enters again.
  // Out-of-range layers are reported and ignored.
  void IgnoreLayerCollision(int a, int b, bool ignore = true);
  bool GetIgnoreLayerCollision(int a, int b) const;
  // Layers that collide with `layer`.
  LayerMask CollisionMask(int layer) const;

  // The source of the pairs of layers this world ignores (null: none), and
  // the layers it owns (see touch_source.h). Not owned; it must outlive its
  // use here or be unset first.
  void SetTouchSource(TouchSource* source, LayerMask ownedLayers = 0);

  // Counts every collider joining or leaving the world: pointers to colliders
  // kept since it last read the same are all still valid.
  uint64_t ColliderVersion() const;
  // Where the physics last placed a collider's shape (at the last step or
  // sync): the shape as scaled, its centre and its rotation in world space.
  // Nothing for a collider that is not in the world.
  struct PlacedShape {
    ColliderShape shape;
    Vec3 center{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    ShapeKey key = nullptr;  // the collider's, for a touch report
  };
  std::optional<PlacedShape> PlacedShapeOf(const Collider& c) const;
  // Asks the cache for what PlacedShapeOf(c) reads, for a pass over many colliders: a hint only.
  static void PrefetchPlacedShape(const Collider& c);

  // ---- queries ----
  // Each result is a collider in the physics world whose object's layer is in
  // `mask`; trigger colliders only with QueryTriggers::Collide. The pointers
  // are valid for the current call. Bad input (negative or non-finite radius,
  // zero direction) is reported and gives no result.

  // Colliders overlapping the sphere, each once.
  std::vector<Collider*> OverlapSphere(const Vec3& center, float radius, LayerMask mask = ALL_LAYERS,
                                       QueryTriggers triggers = QueryTriggers::Collide);
  // Same, into `results` (cleared first; its capacity is reused). Returns the count.
  int OverlapSphere(const Vec3& center, float radius, std::vector<Collider*>& results, LayerMask mask,
                    QueryTriggers triggers);
  // Colliders overlapping the capsule whose cap centres are point0 and point1.
  std::vector<Collider*> OverlapCapsule(const Vec3& point0, const Vec3& point1, float radius,
                                        LayerMask mask = ALL_LAYERS, QueryTriggers triggers = QueryTriggers::Collide);
  int OverlapCapsule(const Vec3& point0, const Vec3& point1, float radius, std::vector<Collider*>& results,
                     LayerMask mask, QueryTriggers triggers);
  // The nearest hit along the ray, within maxDistance metres (cut at
  // MAX_RAY_DISTANCE). A ray that starts inside a collider does not hit it.
  std::optional<RaycastHit> Raycast(const Vec3& origin, const Vec3& direction, float maxDistance = MAX_RAY_DISTANCE,
                                    LayerMask mask = ALL_LAYERS, QueryTriggers triggers = QueryTriggers::Collide);
  // Every collider hit along the ray, one hit each, nearest first.
  std::vector<RaycastHit> RaycastAll(const Vec3& origin, const Vec3& direction, float maxDistance = MAX_RAY_DISTANCE,
                                     LayerMask mask = ALL_LAYERS, QueryTriggers triggers = QueryTriggers::Collide);

  // Applies transform, field, layer and scale changes to the physics world now.
  // Costs a pass over every registered body and collider.
  void SyncTransforms();
  // On (the default), every query first applies moved transforms of bodies
  // and static colliders, so queries are exact right after teleports.
  // Transforms carry no change flag, so that pass visits every body and static
  // collider (about 15 us per 1,000 on this machine): code that runs many
  // queries per frame (flocking) may switch it off and call SyncTransforms
  // itself; queries then see poses as of the last step or sync.
  void SetAutoSyncTransforms(bool enabled);
  bool AutoSyncTransforms() const;

  PhysicsStats Stats() const;

 private:
  friend class Rigidbody;
  friend class Collider;
  struct Impl;

  // For the components (they register while active and enabled).
  void Register(Rigidbody& rb);
  void Unregister(Rigidbody& rb);
  void BodyFieldsChanged(Rigidbody& rb);
  void Register(Collider& c);
  void Unregister(Collider& c);
  void ColliderFieldsChanged(Collider& c);
  Rigidbody* AttachedBodyOf(const Collider& c);
  Bounds BoundsOf(const Collider& c);
  // Access to the components' Bullet side for Impl.
  static physics_detail::BodyNative& NativeOf(Rigidbody& rb);
  static physics_detail::ColliderNative& NativeOf(Collider& c);
  static void Bind(Rigidbody& rb, PhysicsWorld* physics);
  static void Bind(Collider& c, PhysicsWorld* physics);

  std::unique_ptr<Impl> _impl;
};

}  // namespace engine
