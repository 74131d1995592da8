#pragma once
// Internal: exact overlap tests for the shapes overlap queries meet (engine/physics
// only). A capsule is a segment with a radius (a sphere is a capsule whose
// segment is a point), a box is oriented by three unit axes. Touching counts
// as overlapping. The arithmetic runs in double, so a contact 1e-5 m away at
// 100 m from the origin is still decided right.
#include "engine/core/math.h"

namespace engine::physics_detail {

struct QueryCapsule {
  Vec3 a{0.0f}, b{0.0f};  // segment end points (equal for a sphere)
  float radius = 0.0f;
};

struct QueryBox {
  Vec3 center{0.0f};
  Vec3 axis[3] = {Vec3(1, 0, 0), Vec3(0, 1, 0), Vec3(0, 0, 1)};  // unit, orthogonal
  Vec3 halfExtents{0.0f};
};

// Squared distance between segments p0-p1 and q0-q1 (either may be a point).
double SegmentSegmentDistanceSq(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1);
// Squared distance from segment a-b (or a point) to the solid box; 0 when they meet.
double SegmentBoxDistanceSq(const Vec3& a, const Vec3& b, const QueryBox& box);

bool Overlaps(const QueryCapsule& x, const QueryCapsule& y);
bool Overlaps(const QueryCapsule& x, const QueryBox& box);

}  // namespace engine::physics_detail
