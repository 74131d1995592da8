#pragma once
// HerdGrid: the dinosaurs' own spatial queries and contacts over a uniform grid
// of their shapes, instead of the physics broadphase.
//
// The grid packs the capsules and spheres of every dinosaur on LEADERS and
// FOLLOWERS (a follower's own collider; every collider of a leader, its magnet
// sphere included) where the physics placed them, once per physics step, and
// again before a query if colliders joined or left the world since (so it
// never holds a pointer to a collider that is gone). Between steps its queries
// see the dinosaurs where the last step saw them, as the physics' own queries
// do with auto-sync off. Once HerdPhysics has arranged the world (every
// collider on those layers is then a dinosaur's):
//   - it is the physics' touch source for those layers, whose pairs the
//     physics ignores: the dinosaurs' contacts with each other enter from here,
//     and it owns their triggers, which stay out of Bullet's broadphase (see
//     engine/physics/touch_source.h);
//   - it answers neighbour queries for masks within those layers; otherwise
//     the caller asks the physics.
// Contacts with anything else (cars, pickups, buildings) stay the physics',
// which asks the grid what lies near its own objects.
#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/physics/physics_query.h"
#include "engine/physics/touch_source.h"
#include "engine/scene/scene_object.h"
#include "game/layers.h"
#include "herd/dino.h"

namespace engine {
class Collider;
class PhysicsWorld;
class World;
}  // namespace engine

class HerdGrid : public engine::TouchSource {
 private:
  // A dinosaur's object's pose, read on demand; valid while its generation is the current one.
  struct Pose {
    engine::Vec3 position, forward;
    uint32_t positionEpoch = 0, forwardEpoch = 0;  // 0: not read
    const engine::SceneObject* owner = nullptr;
  };
 public:
  // Side of a cell in metres: a member's neighbourhood (2 m, plus the capsules'
  // radii) spans at most two cells in each direction.
  static constexpr float CELL = 2.5f;
  // Two shapes start touching within this gap and keep touching up to KEEP_GAP,
  // as the physics' resting contacts do. [Units: m]
  static constexpr float ENTER_GAP = 0.005f;
  static constexpr float KEEP_GAP = 0.02f;
  static constexpr engine::LayerMask COVERED =
      engine::LayerBit(Layers::LEADERS) | engine::LayerBit(Layers::FOLLOWERS);

  // A packed shape: the segment a-b (a == b for a sphere) swept by `radius`.
  struct Body {
    engine::Vec3 a, b;
    float radius;
    float reach;  // how far it reaches horizontally from its midpoint
    engine::Collider* collider;  // valid while alive: check IsAlive() on later frames
    engine::ShapeKey key;  // the physics' key for it (see PlacedShapeOf)
    int layer;
    uint32_t group;  // the collider's group at the packing
    uint32_t pose;  // its object's slot among the packed poses, or NO_POSE
  };
  static constexpr uint32_t NO_POSE = ~uint32_t{0};

  // The grid of `world` (a world registry).
  static HerdGrid& Of(engine::World& world);

  // Called by HerdPhysics::Arrange: from now on LEADERS and FOLLOWERS hold dinosaurs only.
  void Cover(engine::World& world);
  bool Covering() const { return _world != nullptr; }

  // Colliders on `mask` whose shape touches the sphere (centre, radius), as an
  // overlap query that includes triggers would find them (order aside). False,
  // with `out` untouched, when the grid cannot answer for `mask`.
  bool OverlapSphere(const engine::Vec3& centre, float radius, engine::LayerMask mask,
                     std::vector<engine::Collider*>& out);
  // The same bodies, as packed (their shapes' radii and layers with them).
  bool OverlapSphere(const engine::Vec3& centre, float radius, engine::LayerMask mask,
                     std::vector<const Body*>& out);

  // A found body's object (its collider's), from the packing where it can.
  const engine::SceneObject& OwnerOf(const Body& body) const {
    return body.pose < _poses.size() ? *_poses[body.pose].owner : ColliderOwner(body);
  }
  // A found body's object's world position and forward, as its transform
  // returns them now: the packed copy while nothing moved it since it was read.
  engine::Vec3 PositionOf(const Body& body) {
    if (Pose* p = CurrentPose(body); p && p->positionEpoch == _poseEpoch) return p->position;
    return ReadPosition(body);
  }
  engine::Vec3 ForwardOf(const Body& body) {
    if (Pose* p = CurrentPose(body); p && p->forwardEpoch == _poseEpoch) return p->forward;
    return ReadForward(body);
  }
  // Tells the grid that `dino` has just written its own transform: call with the
  // change token taken right before the write (engine::Transform::ChangeToken()).
  // A write it is not told of is safe too; the copies are then read again.
  // `what` says which of its copies the write left as they were.
  void Moved(const Dino& dino, uint64_t before, Dino::PoseChange what);

  void FindTouching(engine::TouchReport& report) override;
  void FindTouchingOf(engine::Collider& collider, engine::TouchReport& report) override;
  void ForEachNear(const engine::Vec3& lo, const engine::Vec3& hi, uint32_t mask, Visitor& visitor) override;

 private:
  void Pack(engine::World& world);
  void Add(engine::Collider& c, int layer, uint32_t pose);
  // c's shape where the physics placed it; false for a shape the grid does not pack.
  bool Shape(engine::Collider& c, int layer, Body& body) const;
  // Calls f(body) for the packed shapes (from index `first` on) that may reach into the box lo-hi.
  template <class F>
  void ForEachIndexInBox(const engine::Vec3& lo, const engine::Vec3& hi, uint32_t first, F&& f) const;  // f(index)
  template <class F>
  void ForEachInBox(const engine::Vec3& lo, const engine::Vec3& hi, uint32_t first, F&& f) const;
  template <bool CHECK_USABLE, class Visit>
  void VisitSphere(const engine::Vec3& centre, float radius, engine::LayerMask mask, Visit&& visit) const;
  // Cell index range covering [lo, hi] on one axis.
  int CellX(float x) const;
  int CellZ(float z) const;

  void PackIfStale();
  // Starts a new generation of pose copies when a transform changed that the
  // grid was not told of.
  void SyncPoses() {
    if (const uint64_t now = engine::Transform::ChangeToken(); now != _poseClock) NewPoseEpoch(now);
  }
  void NewPoseEpoch(uint64_t now);
  static const engine::SceneObject& ColliderOwner(const Body& body);
  // body's pose slot, synced (null for a body whose pose is never copied).
  Pose* CurrentPose(const Body& body) {
    if (body.pose >= _poses.size()) return nullptr;
    SyncPoses();
    return &_poses[body.pose];
  }
  // The objects above the packed dinosaurs at the packing (the map, ...). A copy
  // is kept only of an object whose every ancestor is one of them, and a move
  // of one of them is never taken as known: so no told move can carry a copied
  // object along. A new parent ticks the clock, so the test holds until the
  // next generation.
  std::vector<const engine::SceneObject*> _carriers;
  bool Carried(const engine::SceneObject& o) const;
  bool Copyable(const engine::SceneObject& o);
  const engine::SceneObject* _copyableParent = nullptr;
  uint32_t _copyableEpoch = 0;
  bool _copyable = false;
  // The transform's own answers, kept as the current copy.
  engine::Vec3 ReadPosition(const Body& body);
  engine::Vec3 ReadForward(const Body& body);

  std::vector<Pose> _poses;
  uint32_t _poseEpoch = 1;
  // The transform clock up to which every change is known to the copies.
  uint64_t _poseClock = 0;

  engine::World* _world = nullptr;
  engine::PhysicsWorld* _physics = nullptr;
  uint64_t _packedVersion = ~uint64_t{0};
  // Packed shapes sorted by cell; _cellStart[c] .. _cellStart[c + 1] are cell c's.
  std::vector<Body> _bodies;
  // What the pair search reads of each candidate, in _bodies' order: most of a
  // crowded cell's candidates are rejected from these few bytes.
  struct Near {
    engine::Vec3 mid;  // the segment's midpoint
    float bound;       // no point of the shape is farther from mid
    float radius;
    float reach;       // nor farther across the ground (Body::reach)
    uint32_t group;
  };
  std::vector<Near> _near;
  // Shapes reaching beyond a cell (a magnet's sphere), tested against all.
  std::vector<Body> _large;
  std::vector<uint32_t> _cellStart;
  // Scratch of the packing: each shape's cell, the write position per cell.
  std::vector<uint32_t> _cellOf, _cursor;
  std::vector<Body> _scratch;
  float _minX = 0, _minZ = 0, _cell = CELL;
  int _nx = 0, _nz = 0;
  float _maxReach = 0;
};
