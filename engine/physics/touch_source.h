#pragma once
// TouchSource: touching pairs a game finds with its own spatial structure.
//
// A game that keeps a grid over some layers anyway (a crowd of thousands on
// one or two layers) can have the physics ignore those layers' pairs
// (IgnoreLayerCollision) and report what touches there itself. The physics
// asks once per step, after its own manifold pass, and treats each reported
// pair like one of its own: it enters when it starts touching, keeps touching
// while it is reported, and is delivered with the step's other enters, after
// them, in the order reported.
//
// The source may also own its layers (PhysicsWorld::SetTouchSource): it then
// knows every sphere or capsule trigger of a rigidbody on them (the contract:
// one it does not know is neither touched nor found), and those stay out of
// Bullet's broadphase. The physics finds their pairs with everything else
// (buildings, cars, pickups) by asking the source what lies near each of its
// own objects on a layer that collides with them, and its queries ask the
// source too; the pair rules, the enters and the query results stay the same.
#include "engine/core/math.h"

namespace engine {

class Collider;
namespace physics_detail {
struct ColliderNative;
}

// A shape in a report: the key PhysicsWorld::PlacedShapeOf gave with it, valid
// while its collider lives. The physics reads what it needs of the pair from
// there, not from the colliders (a crowd's colliders lie scattered in memory),
// and skips a shape whose collider has left the world since.
using ShapeKey = const physics_detail::ColliderNative*;

class TouchReport {
 public:
  virtual ~TouchReport() = default;
  // a and b touch now. `close`: near enough to start touching (a pair already
  // touching keeps touching without it). `point` and `normalOnB` (from b
  // toward a) go to collision enters. The pair rules of PhysicsWorld hold,
  // but for the layer matrix (the source answers for it): a pair of the same
  // non-zero group never touches (the source may leave such pairs out), and
  // one of former mates that touched at the group change has been touching all
  // along and does not enter, as with the physics' own pairs.
  virtual void Touching(ShapeKey a, ShapeKey b, bool close, const Vec3& point, const Vec3& normalOnB) = 0;
};

class TouchSource {
 public:
  virtual ~TouchSource() = default;
  // Reports every pair touching now. Called inside the step, after the
  // dynamic bodies' poses went into their transforms: no component code may run.
  virtual void FindTouching(TouchReport& report) = 0;
  // Reports every pair of `collider` touching now, mates included, with it as
  // `a`. Called at its group change, before the next step's placing: the
  // source answers from where the last step saw the shapes.
  virtual void FindTouchingOf(Collider& collider, TouchReport& report) = 0;

  struct Visitor {
    virtual ~Visitor() = default;
    virtual void Visit(Collider& collider) = 0;
  };
  // Visits, once each, every collider of the source on a layer of `mask` whose
  // shape may reach into the box lo-hi (more will do; none may be missed).
  virtual void ForEachNear(const Vec3& lo, const Vec3& hi, uint32_t mask, Visitor& visitor) = 0;
};

}  // namespace engine
