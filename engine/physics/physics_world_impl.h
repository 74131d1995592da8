#pragma once
// Internal: the state behind PhysicsWorld (engine/physics only). Its code is
// split by concern:
//   physics_world.cpp     construction, layers, the step pipeline, settings
//   physics_registry.cpp  registration, attachment of colliders to bodies
//   physics_sync.cpp      fields, teleports and scale before the step; poses after it
//   physics_contacts.cpp  the manifold pass and the delivery of enters
//   physics_queries.cpp   overlap and ray queries
#include <cstdint>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "engine/core/ref.h"
#include "engine/physics/pair_table.h"
#include "engine/physics/physics_native.h"
#include "engine/physics/physics_world.h"

namespace engine {

// Decides which broadphase pairs Bullet looks at (see the pair rules in
// physics_world.h).
struct PhysicsPairFilter : btOverlapFilterCallback {
  const uint32_t* collides = nullptr;  // [32] layer collision matrix rows
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
  bool Pair(const physics_detail::ColliderNative* a, const physics_detail::ColliderNative* b) const;
  // The pair rules but for the layer matrix (a touch source answers for that).
  static bool Rules(const physics_detail::ColliderNative& a, const physics_detail::ColliderNative& b);
};

// A close pair of a step's pass, an enter if its pair started touching.
struct PendingEnter {
  const physics_detail::ColliderNative* a;
  const physics_detail::ColliderNative* b;
  Vec3 point;
  Vec3 normalOnB;  // from b toward a
};

// An enter found by the manifold pass, delivered after the step. Plain
// pointers: the colliders were alive at the step, which the delivery follows
// in the same frame, and a component's memory outlives its frame (a collider
// destroyed by an earlier delivery reads as not alive).
struct ContactEvent {
  Collider* a = nullptr;
  Collider* b = nullptr;
  bool trigger = false;
  Vec3 point{0.0f};
  Vec3 normalOnB{0.0f};  // from b toward a
  Vec3 velocityA{0.0f}, velocityB{0.0f};
};

struct PhysicsWorld::Impl {
  Impl(World& world, PhysicsWorld& owner);
  ~Impl();
  static btDefaultCollisionConstructionInfo ConfigurationInfo();

  // ---- Bullet (declaration order matters: the dynamics world goes first) ----
  // Buried objects (see Bury) outlive the dynamics world's destructor.
  btEmptyShape graveShape;
  std::vector<std::unique_ptr<btCollisionObject>> grave;
  std::vector<std::unique_ptr<btCollisionShape>> graveShapes;
  btDefaultCollisionConfiguration config{ConfigurationInfo()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  PhysicsPairFilter filter;
  btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};

  World* world;
  PhysicsWorld* owner;
  uint32_t collides[LAYER_COUNT];  // bit b of row a: layers a and b collide
  Vec3 gravity{0.0f, -9.81f, 0.0f};
  std::vector<physics_detail::BodyNative*> bodies;
  std::vector<physics_detail::ColliderNative*> colliders;
  std::vector<physics_detail::ColliderNative*> dirty;
  std::vector<physics_detail::BodyNative*> joining;  // registered, not yet in Bullet's world
  physics_detail::PairTable pairs;
  std::vector<PendingEnter> pendingEnters;  // the step's pass, kept to avoid allocating
  std::vector<ContactEvent> events;
  TouchSource* touchSource = nullptr;
  LayerMask ownedLayers = 0;  // the source's own (see touch_source.h)
  // Whether n is one the source owns: a trigger following a body on its layers,
  // with no place in Bullet's broadphase.
  bool Owned(const physics_detail::ColliderNative& n) const;
  std::vector<ContactEvent> delivering;
  std::vector<Component*> deliverTargets;  // one side's receivers, kept to avoid allocating
  std::vector<btBroadphaseProxy*> regroupScratch;  // Regroup's neighbours, kept to avoid allocating
  uint32_t nextId = 1;
  uint64_t colliderVersion = 0;  // bumped as colliders join or leave
  float stepDt = 0.02f;
  bool autoSync = true;
  bool aabbsStale = false;  // broadphase boxes predate the last integration
  bool stepping = false;     // inside Simulate (its callbacks included)
  bool syncingStep = false;  // inside the sync before Bullet's step (Bullet updates active boxes then)
  int lastEnters = 0;

  // ---- removal (physics_world.cpp) ----
  // Bullet's removal of one object visits every pair and every body, so a map
  // torn down object by object would cost objects x pairs. Objects leaving the
  // world are buried instead (no collider, no new pairs, skipped by queries)
  // and leave together, in one pass, at the next sync or the end of the frame.
  static constexpr int BURIED = 1;  // user index of buried objects
  void Bury(std::unique_ptr<btCollisionObject> object, std::unique_ptr<btCollisionShape> shape = nullptr);
  void FlushBuried();
  // Buries b's btRigidBody behind a fresh copy with the same state (how shape
  // and kind changes drop Bullet's cached pairs); `join`: the copy joins the world.
  void ReplaceBody(physics_detail::BodyNative& b, bool join);
  // Finds again the pairs of the objects of `layer` (after a layer matrix change).
  void ReaddPairs(int layer);
  // Puts b's btRigidBody into Bullet's world or takes it out, as NeedsBullet says
  // (not while it is held).
  void UpdatePresence(physics_detail::BodyNative& b);
  // Applies a new collider group: drops the pairs it now refuses, finds those it
  // now allows, and keeps those already touching from entering.
  void Regroup(physics_detail::ColliderNative& n, uint32_t group);
  // The same for the touch source's pairs of n, whose group was oldGroup.
  void MarkFormerMatesTouching(const physics_detail::ColliderNative& n, uint32_t oldGroup);

  // ---- registration and attachment (physics_registry.cpp) ----
  void AddBody(Rigidbody& rb);
  void RemoveBody(Rigidbody& rb);
  void AddCollider(Collider& c);
  void RemoveCollider(Collider& c);
  void MarkDirty(physics_detail::ColliderNative& n);
  void ResolveDirty();
  physics_detail::BodyNative* FindBody(const Collider& c) const;
  void Attach(physics_detail::ColliderNative& n);
  void Detach(physics_detail::ColliderNative& n);
  void SetBodyShape(physics_detail::BodyNative& b);
  // Creates n's own collision object (Static, Follower) from its shape, and adds it.
  void MakeObject(physics_detail::ColliderNative& n);
  void DetachAll();

  // ---- sync (physics_sync.cpp) ----
  enum class SyncMode {
    BeforeStep,  // everything, plus what only a step uses (moves, damping, velocities enters report)
    All,         // fields, layers, scales and transforms (SyncTransforms)
    Teleports,   // transforms of bodies and static colliders only (before a query)
  };
  void Sync(SyncMode mode);
  void SyncBody(physics_detail::BodyNative& b, SyncMode mode);
  void SyncCollider(physics_detail::ColliderNative& n, bool beforeStep);
  // Applies changed fields; `force` applies all (registration).
  void ApplyBodyFields(physics_detail::BodyNative& b, bool force);
  void ApplyDamping(physics_detail::BodyNative& b);
  void UpdateMassProps(physics_detail::BodyNative& b);
  // Reads the collider's fields, scale and layer; rebuilds what changed.
  void ApplyColliderFields(physics_detail::ColliderNative& n);
  // Also moves the body's followers (their objects move with it).
  void TeleportBody(physics_detail::BodyNative& b, const Vec3& position, const Quat& rotation);
  void PlaceFollowers(physics_detail::BodyNative& b, bool updateAabbs);
  // `updateAabb`: also now (static objects, and any outside the step).
  void PlaceCollisionObject(physics_detail::ColliderNative& n, const Vec3& position, const Quat& rotation,
                            bool updateAabb);
  btCollisionObject* ObjectOf(const physics_detail::ColliderNative& n) const;
  // n's object, placed at n's last pose first if that waited (owned triggers).
  btCollisionObject* PlacedObject(physics_detail::ColliderNative& n);
  // Moves b's btRigidBody to b's last pose if that waited (kinematic bodies outside Bullet's world).
  void RefreshBodyPose(physics_detail::BodyNative& b);
  // Replaces n's Bullet object by a fresh one (new layer, kind or shape): the
  // old one leaves with its pairs at the next flush, the new one finds its own.
  void Rebuild(physics_detail::ColliderNative& n);
  void WriteBack();
  void RefreshAabbs();
  // Body frame of `b` for an object pose.
  btTransform BodyFrame(const physics_detail::BodyNative& b, const Vec3& position, const Quat& rotation) const;

  // ---- contacts (physics_contacts.cpp) ----
  void CollectEnters();
  // Records a pair touching in this step's pass; enter() gives its PendingEnter
  // (asked only when `close`).
  template <class Enter>
  void TouchPair(const physics_detail::ColliderNative& a, const physics_detail::ColliderNative& b, bool close,
                 Enter&& enter);
  // The touch source's pairs, as CollectEnters' own (after them).
  void CollectReportedEnters();
  // Records an enter of a and b, to be delivered after the step.
  void AddEnter(const physics_detail::ColliderNative& a, const physics_detail::ColliderNative& b, const Vec3& point,
                const Vec3& normalOnB);
  // The pairs of owned colliders with Bullet's objects, as CollectEnters' own (after them).
  void CollectOwnedEnters();
  // Puts enters in the order of their colliders' instance ids, each with the
  // older collider as `a`.
  static void OrderByColliders(std::vector<ContactEvent>::iterator begin, std::vector<ContactEvent>::iterator end);
  void DeliverEnters();
  void Deliver(const ContactEvent& e);
  // The object of c's rigidbody when that is not c's own object (an enter's
  // second receiver), else null; as AttachedRigidbody() would give it.
  SceneObject* BodyObjectAbove(Collider& c);
  // The components of `object` with a contact hook, kept by c for its side's
  // target (0: its own object, 1: its body's); uses deliverTargets as scratch.
  const physics_detail::ContactReceivers& ReceiversOf(Collider& c, int target, const SceneObject& object);

  // ---- queries (physics_queries.cpp) ----
  void PrepareQuery();
  // Calls visit(native) for each owned collider on `mask` near the box lo-hi
  // (none for queries that ignore triggers: owned colliders are triggers).
  template <class F>
  void VisitOwned(const Vec3& lo, const Vec3& hi, LayerMask mask, QueryTriggers triggers, F&& visit);  // visit(ColliderNative&)
  // The ray from-to against the owned colliders near it, into `callback`.
  void RayTestOwned(const Vec3& from, const Vec3& to, LayerMask mask, QueryTriggers triggers,
                    btCollisionWorld::RayResultCallback& callback);
};

}  // namespace engine
