// Exactness of the overlap queries: the closed-form shape tests against a
// brute-force distance search, and whole queries on hand-measured placements
// (touching, just apart, turned boxes, scaled and degenerate shapes) and on
// random scenes.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/physics/query_shapes.h"
#include "physics_fixture.h"

namespace physics_test {
namespace {

using engine::LayerBit;
using engine::Quat;
using engine::QueryTriggers;
using engine::physics_detail::QueryBox;

// ---- a slow, obviously right distance: search along the first segment ----

double PointSegmentDistance(const glm::dvec3& p, const glm::dvec3& a, const glm::dvec3& b) {
  // The vectors are double while the engine's are float, so rounding here stays far below the 1e-5
  // tolerance the results are held to.
  const glm::dvec3 d = b - a;
  const double len2 = glm::dot(d, d);
  // The projection of p on the line is clamped to the segment, so a point past an end measures to
  // that end: with a = (0, 0, 0), b = (4, 0, 0) and p = (6, 3, 0), 24 / 16 = 1.5 becomes 1 and the
  // distance is to b, about 3.606. A zero-length segment takes t = 0, which avoids 0 / 0 and
  // measures to a.
  const double t = len2 > 0 ? std::clamp(glm::dot(p - a, d) / len2, 0.0, 1.0) : 0.0;
  return glm::length(p - (a + d * t));
}

// Works in the box's own frame by projecting the offset on each axis, which needs unit axes at
// right angles. For half extents of 1 and an offset of (1.3, 1.4, 0) along the axes, the excesses
// are 0.3 and 0.4, so the distance is 0.5; any point inside gives 0.
double PointBoxDistance(const glm::dvec3& p, const QueryBox& box) {
  double sum = 0;
  for (int k = 0; k < 3; ++k) {
    const double x = glm::dot(p - glm::dvec3(box.center), glm::dvec3(box.axis[k]));
    const double out = std::abs(x) - box.halfExtents[k];
    // A negative excess means the point lies within the box's extent on this axis. Squaring it
    // would add distance that is not there.
    if (out > 0) sum += out * out;
  }
  return std::sqrt(sum);
}

// Minimum over the segment a-b of a convex distance function of the point.
double MinAlong(const Vec3& a, const Vec3& b, const std::function<double(const glm::dvec3&)>& distance) {
  const glm::dvec3 p(a), d = glm::dvec3(b) - glm::dvec3(a);
  double lo = 0, hi = 1;
  // Each pass drops the third of the interval that cannot hold the only minimum, which is right
  // only for a convex function. On a tie the minimum lies between m1 and m2, so dropping the left
  // third still keeps it. After 200 passes the interval has shrunk by (2/3)^200, beyond what a
  // double can resolve.
  for (int i = 0; i < 200; ++i) {
    const double m1 = lo + (hi - lo) / 3, m2 = hi - (hi - lo) / 3;
    if (distance(p + d * m1) < distance(p + d * m2)) {
      hi = m2;
    } else {
      lo = m1;
    }
  }
  // The search only closes in on an end of the segment, so both ends are measured directly as
  // well. When a equals b, all three values are the same.
  return std::min({distance(p), distance(p + d), distance(p + d * (0.5 * (lo + hi)))});
}

Vec3 RandomPoint(engine::Random& r, float half) {
  return Vec3(r.Range(-half, half), r.Range(-half, half), r.Range(-half, half));
}
// Four free draws do not form a unit quaternion. Without normalizing, the box axes made from it
// would not have unit length and PointBoxDistance would measure wrongly.
Quat RandomRotation(engine::Random& r) {
  return glm::normalize(Quat(r.Range(-1.0f, 1.0f), r.Range(-1.0f, 1.0f), r.Range(-1.0f, 1.0f), r.Range(-1.0f, 1.0f)));
}
// The axes are the world axes turned by the rotation, and the half extents are measured along them
// after the turn. A 45 degree turn about Y makes axis 0 about (0.707, 0, -0.707).
QueryBox BoxAt(const Vec3& center, const Quat& rotation, const Vec3& half) {
  QueryBox box;
  box.center = center;
  for (int k = 0; k < 3; ++k) {
    Vec3 unit(0.0f);
    unit[k] = 1.0f;
    box.axis[k] = rotation * unit;
  }
  box.halfExtents = half;
  return box;
}

TEST(PhysicsQueryShapes, DistancesMatchABruteForceSearch) {
  engine::Random r(11);
  // Every fourth segment is a point, every fourth pair parallel, to reach the
  // degenerate branches as often as the general one.
  for (int i = 0; i < 4000; ++i) {
    const Vec3 p0 = RandomPoint(r, 3), q0 = RandomPoint(r, 3);
    // The remainder of i picks the case: 0 is two free segments, 1 makes the first a point, 2
    // makes the second a point and 3 makes them parallel.
    Vec3 p1 = i % 4 == 1 ? p0 : RandomPoint(r, 3);
    Vec3 q1 = i % 4 == 2 ? q0 : RandomPoint(r, 3);
    // A factor from -2 to 2 gives parallel segments that run the same or the opposite way and are
    // shorter or longer than the first.
    if (i % 4 == 3) q1 = q0 + (p1 - p0) * r.Range(-2.0f, 2.0f);
    // The distance to a segment or a box is convex along a straight line, which is what MinAlong
    // needs. It searches the first segment only; the nearest point on the other shape comes from
    // the closed form.
    const double expected = MinAlong(p0, p1, [&](const glm::dvec3& p) {
      return PointSegmentDistance(p, glm::dvec3(q0), glm::dvec3(q1));
    });
    // The engine function returns a squared distance, so the root is taken to make 1e-5 a
    // tolerance on length.
    ASSERT_NEAR(std::sqrt(engine::physics_detail::SegmentSegmentDistanceSq(p0, p1, q0, q1)), expected, 1e-5)
        << "case " << i;

    // Half extents start at 0.01, so a box may be a thin plate or a rod but is never flat.
    const QueryBox box = BoxAt(RandomPoint(r, 1), RandomRotation(r), Vec3(r.Range(0.01f, 2.0f), r.Range(0.01f, 2.0f),
                                                                           r.Range(0.01f, 2.0f)));
    const double toBox = MinAlong(p0, p1, [&](const glm::dvec3& p) { return PointBoxDistance(p, box); });
    ASSERT_NEAR(std::sqrt(engine::physics_detail::SegmentBoxDistanceSq(p0, p1, box)), toBox, 1e-5) << "case " << i;
  }
}

TEST(PhysicsQueryShapes, SegmentsThroughOrInsideABoxAreAtDistanceZero) {
  // The turn is about a slanted axis, so no face of the box lines up with a world axis.
  const QueryBox box = BoxAt(Vec3(1, 2, 3), glm::angleAxis(0.7f, glm::normalize(Vec3(1, 2, 3))), Vec3(1, 0.5f, 2));
  // In box axes this is (5, 0.2, 0) against half extents of (1, 0.5, 2): each end lies 4 m
  // outside, yet the line crosses the middle. Comparing end points alone would miss it.
  const Vec3 through = box.axis[0] * 5.0f + box.axis[1] * 0.2f;
  EXPECT_EQ(engine::physics_detail::SegmentBoxDistanceSq(box.center - through, box.center + through, box), 0.0)
      << "ends outside, middle inside";
  // Both ends are inside, as 1.9 is less than the half extent of 2 on that axis.
  EXPECT_EQ(engine::physics_detail::SegmentBoxDistanceSq(box.center, box.center + box.axis[2] * 1.9f, box), 0.0);
  // Along a face, just outside it: the distance is the offset.
  const Vec3 off = box.center + box.axis[1] * 0.501f;
  // The segment reaches 3 m to each side of a face that ends at 1 m, so its ends are about 2 m
  // from the box and the nearest points are in its middle.
  EXPECT_NEAR(std::sqrt(engine::physics_detail::SegmentBoxDistanceSq(off - box.axis[0] * 3.0f,
                                                                     off + box.axis[0] * 3.0f, box)),
              0.001, 1e-5);
}

// ---- whole queries on one collider, placed by hand ----

enum class Kind { Sphere, Capsule, Box };

// The tables fill this by position, so a field added or moved in the middle shifts the values
// after it. Make reads only the shape part; the query fields and `hit` are for the test that runs
// the table.
struct Placed {
  std::string name;
  Kind kind;
  Vec3 dims;  // sphere: (radius); capsule: (radius, height, direction); box: size
  Vec3 position{0.0f};
  Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  Vec3 scale{1.0f};
  Vec3 center{0.0f};
  bool body = false;  // under a kinematic Rigidbody (its shape, not a static object)
  Vec3 p0, p1;        // query; p0 == p1 asks OverlapSphere
  float radius;
  bool hit;
};

Collider* AddShape(SceneObject* o, Kind kind, const Vec3& dims, const Vec3& center) {
  Collider* c = nullptr;
  if (kind == Kind::Sphere) {
    auto* s = o->AddComponent<engine::SphereCollider>();
    s->radius = dims.x;
    c = s;
  } else if (kind == Kind::Capsule) {
    auto* s = o->AddComponent<engine::CapsuleCollider>();
    s->radius = dims.x;
    s->height = dims.y;
    // The axis index travels in a float. Small whole numbers are exact there, so the cast loses
    // nothing.
    s->direction = static_cast<int>(dims.z);
    c = s;
  } else {
    auto* s = o->AddComponent<engine::BoxCollider>();
    s->size = dims;
    c = s;
  }
  c->center = center;
  return c;
}

class PhysicsQueryExactness : public PhysicsTest {
 protected:
  SceneObject* Make(const Placed& p, int layer = 0) {
    SceneObject* o = Object(p.name, p.position, layer);
    o->SetActive(false);  // fields set before the components join, as a template does
    o->GetTransform().SetRotation(p.rotation);
    o->GetTransform().SetLocalScale(p.scale);
    if (p.body) {
      auto* rb = o->AddComponent<Rigidbody>();
      // A kinematic body without gravity stays where it was put, so the expected geometry remains
      // valid after steps.
      rb->isKinematic = true;
      rb->useGravity = false;
    }
    AddShape(o, p.kind, p.dims, p.center);
    o->SetActive(true);
    return o;
  }
  std::vector<Collider*> Query(const Vec3& p0, const Vec3& p1, float radius, engine::LayerMask mask = engine::ALL_LAYERS,
                               QueryTriggers triggers = QueryTriggers::Collide) {
    // The comparison is exact. In the row "zero-length query capsule" the 1e-7 shift is lost in x
    // beside 2.5 but kept in y and z, so the points differ and a nearly zero-length segment still
    // goes to OverlapCapsule.
    return p0 == p1 ? physics.OverlapSphere(p0, radius, mask, triggers)
                    : physics.OverlapCapsule(p0, p1, radius, mask, triggers);
  }
};

TEST_F(PhysicsQueryExactness, TouchingCountsAndJustApartDoesNot) {
  const Quat y45 = glm::angleAxis(glm::radians(45.0f), Vec3(0, 1, 0));
  const Quat z45 = glm::angleAxis(glm::radians(45.0f), Vec3(0, 0, 1));
  const Vec3 o(0.0f);
  const Quat id(1.0f, 0.0f, 0.0f, 0.0f);
  // Half the width is 1, so the corner is sqrt(1 + 1), about 1.414, from the centre. From a query
  // at 1.5 the gap is about 0.0858, and the rows use radii 5 mm below and above it.
  const float corner = std::sqrt(2.0f);  // of a 2 m box turned 45 degrees
  // Most placements come as a pair just inside and just outside the limit. The last two: the
  // centre offset (1, 0, 0) turned by 45 degrees puts the box at (10.7071, 0.7071, 0), and the
  // query is 1 m above that. In box axes this is (0.7071, 0.7071) against half extents of 1 and
  // 0.5, so the gap is 0.2071: a radius of 0.217 reaches it and 0.197 does not.
  const Placed cases[] = {
      {"spheres touching", Kind::Sphere, Vec3(1), o, id, Vec3(1), o, false, Vec3(2, 0, 0), Vec3(2, 0, 0), 1.0f, true},
      {"spheres 1 mm apart", Kind::Sphere, Vec3(1), o, id, Vec3(1), o, false, Vec3(2.001f, 0, 0), Vec3(2.001f, 0, 0),
       1.0f, false},
      {"turned box, corner just out of reach", Kind::Box, Vec3(2), o, y45, Vec3(1), o, false, Vec3(1.5f, 0, 0),
       Vec3(1.5f, 0, 0), 1.5f - corner - 0.005f, false},
      {"turned box, corner just reached", Kind::Box, Vec3(2), o, y45, Vec3(1), o, false, Vec3(1.5f, 0, 0),
       Vec3(1.5f, 0, 0), 1.5f - corner + 0.005f, true},
      {"box edge just out of reach", Kind::Box, Vec3(2), o, id, Vec3(1), o, false, Vec3(1.3f, 1.4f, 0),
       Vec3(1.3f, 1.4f, 0), 0.499f, false},
      {"box edge just reached", Kind::Box, Vec3(2), o, id, Vec3(1), o, false, Vec3(1.3f, 1.4f, 0), Vec3(1.3f, 1.4f, 0),
       0.501f, true},
      {"capsule across a turned box's corner", Kind::Box, Vec3(2), o, z45, Vec3(1), o, false, Vec3(1.5f, -3, 0),
       Vec3(1.5f, 3, 0), 1.5f - corner + 0.005f, true},
      {"capsule beside a turned box's corner", Kind::Box, Vec3(2), o, z45, Vec3(1), o, false, Vec3(1.5f, -3, 0),
       Vec3(1.5f, 3, 0), 1.5f - corner - 0.005f, false},
      {"thin capsule through a box", Kind::Box, Vec3(2), o, y45, Vec3(1), o, false, Vec3(-5, 0.2f, 0.3f),
       Vec3(5, 0.2f, 0.3f), 1e-4f, true},
      {"capsule crossing above a capsule, touching", Kind::Capsule, Vec3(0.5f, 2, 1), o, id, Vec3(1), o, false,
       Vec3(-3, 1.5f, 0), Vec3(3, 1.5f, 0), 0.5f, true},
      {"capsule crossing above a capsule, 1 mm up", Kind::Capsule, Vec3(0.5f, 2, 1), o, id, Vec3(1), o, false,
       Vec3(-3, 1.501f, 0), Vec3(3, 1.501f, 0), 0.5f, false},
      {"parallel capsules side by side", Kind::Capsule, Vec3(0.5f, 4, 0), o, id, Vec3(1), o, false, Vec3(-5, 1, 0),
       Vec3(-1, 1, 0), 0.5f, true},
      {"parallel capsules side by side, apart", Kind::Capsule, Vec3(0.5f, 4, 0), o, id, Vec3(1), o, false,
       Vec3(-5, 1.01f, 0), Vec3(-1, 1.01f, 0), 0.5f, false},
      {"capsules end to end, apart", Kind::Capsule, Vec3(0.5f, 4, 0), o, id, Vec3(1), o, false, Vec3(2.6f, 0, 0),
       Vec3(5, 0, 0), 0.5f, false},
      {"capsules end to end", Kind::Capsule, Vec3(0.5f, 4, 0), o, id, Vec3(1), o, false, Vec3(2.4f, 0, 0),
       Vec3(5, 0, 0), 0.5f, true},
      // Its axis runs along (1, 0, 1) / sqrt 2; the point is 0.55 m off it, beside the axis point at 1 m.
      {"capsule turned on its Z axis", Kind::Capsule, Vec3(0.5f, 4, 2), o, y45, Vec3(1), o, false,
       Vec3(1.0960f, 0, 0.3182f), Vec3(1.0960f, 0, 0.3182f), 0.06f, true},
      {"capsule turned on its Z axis, apart", Kind::Capsule, Vec3(0.5f, 4, 2), o, y45, Vec3(1), o, false,
       Vec3(1.0960f, 0, 0.3182f), Vec3(1.0960f, 0, 0.3182f), 0.04f, false},
      // A capsule shorter than its width is a sphere.
      {"short capsule", Kind::Capsule, Vec3(0.5f, 0.4f, 1), o, id, Vec3(1), o, false, Vec3(0, 0.9f, 0),
       Vec3(0, 0.9f, 0), 0.39f, false},
      {"short capsule, reached", Kind::Capsule, Vec3(0.5f, 0.4f, 1), o, id, Vec3(1), o, false, Vec3(0, 0.9f, 0),
       Vec3(0, 0.9f, 0), 0.41f, true},
      {"zero-length query capsule", Kind::Sphere, Vec3(1), o, id, Vec3(1), o, false, Vec3(2.5f, 0, 0),
       Vec3(2.5f, 0, 0) + Vec3(1e-7f), 1.49f, false},
      // Scale: the sphere takes the largest axis; the capsule's height its own
      // axis' scale and its radius the larger other one (here: a sphere of 1 m).
      {"stretched sphere", Kind::Sphere, Vec3(0.5f), o, id, Vec3(1, 3, 1), o, false, Vec3(1.6f, 0, 0),
       Vec3(1.6f, 0, 0), 0.09f, false},
      {"stretched sphere, reached", Kind::Sphere, Vec3(0.5f), o, id, Vec3(1, 3, 1), o, false, Vec3(1.6f, 0, 0),
       Vec3(1.6f, 0, 0), 0.11f, true},
      {"widened capsule", Kind::Capsule, Vec3(0.5f, 2, 1), o, id, Vec3(2, 1, 1), o, false, Vec3(0, 1.5f, 0),
       Vec3(0, 1.5f, 0), 0.49f, false},
      {"widened capsule, reached", Kind::Capsule, Vec3(0.5f, 2, 1), o, id, Vec3(2, 1, 1), o, false, Vec3(0, 1.5f, 0),
       Vec3(0, 1.5f, 0), 0.51f, true},
      {"flattened box", Kind::Box, Vec3(2), o, id, Vec3(1, 0.1f, 1), o, false, Vec3(0, 0.3f, 0), Vec3(0, 0.3f, 0),
       0.19f, false},
      {"flattened box, reached", Kind::Box, Vec3(2), o, id, Vec3(1, 0.1f, 1), o, false, Vec3(0, 0.3f, 0),
       Vec3(0, 0.3f, 0), 0.21f, true},
      // A body's shape sits at its scaled centre.
      {"body shape off centre", Kind::Sphere, Vec3(0.5f), Vec3(10, 0, 0), id, Vec3(2), Vec3(0, 1, 0), true,
       Vec3(10, 0, 0), Vec3(10, 0, 0), 0.99f, false},
      {"body shape off centre, reached", Kind::Sphere, Vec3(0.5f), Vec3(10, 0, 0), id, Vec3(2), Vec3(0, 1, 0), true,
       Vec3(10, 0, 0), Vec3(10, 0, 0), 1.01f, true},
      {"body box turned, off centre", Kind::Box, Vec3(2, 1, 1), Vec3(10, 0, 0), z45, Vec3(1), Vec3(1, 0, 0), true,
       Vec3(10.7071f, 1.7071f, 0), Vec3(10.7071f, 1.7071f, 0), 0.217f, true},
      {"body box turned, off centre, apart", Kind::Box, Vec3(2, 1, 1), Vec3(10, 0, 0), z45, Vec3(1), Vec3(1, 0, 0),
       true, Vec3(10.7071f, 1.7071f, 0), Vec3(10.7071f, 1.7071f, 0), 0.197f, false},
  };
  for (const Placed& c : cases) {
    SCOPED_TRACE(c.name);
    SceneObject* o = Make(c);
    const auto found = Query(c.p0, c.p1, c.radius);
    // The query runs before any step, so a collider must be found as soon as its object is active.
    // Comparing the whole list also catches a collider reported twice or one left from an earlier
    // row.
    EXPECT_EQ(found, c.hit ? std::vector<Collider*>{o->GetComponent<Collider>()} : std::vector<Collider*>{});
    // The rows share one world and many sit at the origin, so the object is destroyed and a step
    // is run before the next one is made.
    world.Destroy(o);
    world.Step(STEP);
  }
}

TEST_F(PhysicsQueryExactness, CollidersLeavingThisFrameAreNotFound) {
  const Quat id(1.0f, 0.0f, 0.0f, 0.0f);
  // One shape is under a body and the other is static, so both ways of holding a collider are
  // covered. The query fields and `hit` are unused here.
  SceneObject* a = Make({"ball", Kind::Sphere, Vec3(1), Vec3(0), id, Vec3(1), Vec3(0), true, {}, {}, 0, true});
  SceneObject* b = Make({"box", Kind::Box, Vec3(2), Vec3(5, 0, 0), id, Vec3(1), Vec3(0), false, {}, {}, 0, true});
  Steps(1);
  // Both must be found first, or the empty results below would prove nothing.
  ASSERT_EQ(physics.OverlapSphere(Vec3(0), 6.0f).size(), 2u);
  // Before the end of the frame their Bullet objects are still in the
  // broadphase; the queries must not report them.
  a->GetComponent<Collider>()->SetEnabled(false);  // the body stays, without a shape
  // The two leave by different routes: the ball loses only its collider, while the box's whole
  // object goes inactive.
  b->SetActive(false);
  EXPECT_TRUE(physics.OverlapSphere(Vec3(0), 6.0f).empty());
  EXPECT_TRUE(physics.OverlapCapsule(Vec3(-1, 0, 0), Vec3(6, 0, 0), 1.0f).empty());
}

// ---- random scenes against the brute-force distance ----

TEST_F(PhysicsQueryExactness, RandomScenesMatchTheBruteForceDistance) {
  // What the test expects of one collider, kept in world space. A sphere has a == b, and a box
  // keeps radius 0, so one gap formula serves every kind.
  struct Shape {
    Collider* collider;
    Kind kind;
    int layer;
    bool trigger;
    // World geometry: a point or segment core with a radius, or a box.
    Vec3 a, b;
    float radius = 0;
    QueryBox box;
  };
  engine::Random r(5);
  std::vector<Shape> shapes;
  for (int i = 0; i < 80; ++i) {
    const Kind kind = static_cast<Kind>(i % 3);
    Placed p{"s" + std::to_string(i), kind, Vec3(0), RandomPoint(r, 5), RandomRotation(r), Vec3(1), Vec3(0),
             i % 4 == 0, {}, {}, 0, false};
    if (i % 5 == 1) p.scale = Vec3(r.Range(0.3f, 2.0f), r.Range(0.3f, 2.0f), r.Range(0.3f, 2.0f));
    // i / 3 counts rounds of the three kinds, so each kind gets shapes both with and without an
    // offset.
    if ((i / 3) % 2 == 0) p.center = RandomPoint(r, 0.5f);
    if (kind == Kind::Sphere) p.dims = Vec3(r.Range(0.1f, 1.0f));
    // The axis uses i / 3 because i % 3 is 1 for every capsule: i = 1, 4, 7 give axes 0, 1, 2.
    // Heights from 0 also yield capsules no longer than they are wide.
    if (kind == Kind::Capsule) p.dims = Vec3(r.Range(0.1f, 0.6f), r.Range(0.0f, 3.0f), static_cast<float>((i / 3) % 3));
    if (kind == Kind::Box) p.dims = Vec3(r.Range(0.1f, 3.0f), r.Range(0.1f, 3.0f), r.Range(0.1f, 3.0f));
    SceneObject* o = Make(p, i % 4);
    Collider* c = o->GetComponent<Collider>();
    // This must come before `w` is built below, as that copies isTrigger.
    if (i % 7 == 3) c->SetIsTrigger(true);

    // The geometry as the collider headers define it.
    const engine::ColliderShape s = c->Shape(p.scale);
    // Scale comes first, then rotation, then position: an offset of (0, 1, 0) with scale 2 and no
    // turn on an object at (10, 0, 0) lands at (10, 2, 0).
    const Vec3 centre = p.position + p.rotation * (p.center * p.scale);
    Shape w{c, kind, i % 4, c->isTrigger, centre, centre, 0.0f, QueryBox{}};
    if (kind == Kind::Sphere) w.radius = s.radius;
    if (kind == Kind::Capsule) {
      Vec3 unit(0.0f);
      unit[s.axis] = 1.0f;
      // The height includes the round ends, so the core reaches height / 2 - radius each way: 1.5
      // for a height of 4 and a radius of 0.5. With a height of 0.4 that would be -0.3, a core of
      // 0.6 m run backwards; the clamp makes it a point.
      const Vec3 half = p.rotation * unit * std::max(s.height * 0.5f - s.radius, 0.0f);
      w.a = centre - half;
      w.b = centre + half;
      w.radius = s.radius;
    }
    if (kind == Kind::Box) w.box = BoxAt(centre, p.rotation, s.halfExtents);
    shapes.push_back(w);
  }
  // A few steps: the broadphase moves objects that stay put into its static
  // tree, so both of its trees hold candidates.
  Steps(3);

  int hits = 0, misses = 0;
  // Reused by every query, so the overloads that fill it must replace the old contents; a leftover
  // would be counted below.
  std::vector<Collider*> found;
  for (int q = 0; q < 600; ++q) {
    const Vec3 p0 = RandomPoint(r, 6);
    // Odd queries are spheres and even ones capsules.
    const Vec3 p1 = q % 2 ? p0 : p0 + RandomPoint(r, 2);
    const float radius = r.Range(0.0f, 1.5f);
    // Every third query sees all layers, the others one or two: q = 5 gives layer 1 twice, q = 7
    // gives layers 3 and 1.
    const engine::LayerMask mask = q % 3 == 0 ? engine::ALL_LAYERS : LayerBit(q % 4) | LayerBit((q / 4) % 4);
    const QueryTriggers triggers = q % 5 == 0 ? QueryTriggers::Ignore : QueryTriggers::Collide;
    if (p0 == p1) {
      physics.OverlapSphere(p0, radius, found, mask, triggers);
    } else {
      physics.OverlapCapsule(p0, p1, radius, found, mask, triggers);
    }
    for (const Shape& s : shapes) {
      const double core = s.kind == Kind::Box
                              ? MinAlong(p0, p1, [&](const glm::dvec3& x) { return PointBoxDistance(x, s.box); })
                              : MinAlong(p0, p1, [&](const glm::dvec3& x) {
                                  return PointSegmentDistance(x, glm::dvec3(s.a), glm::dvec3(s.b));
                                });
      // Negative when the two overlap. Cores 1.2 apart with radii 0.5 and 0.4 leave a gap of 0.3.
      const double gap = core - radius - s.radius;
      if (std::abs(gap) < 1e-4) continue;  // float noise decides it either way
      const bool wanted = gap < 0 && (mask & LayerBit(s.layer)) && !(s.trigger && triggers == QueryTriggers::Ignore);
      // Counting, rather than just looking it up, makes a collider reported twice fail as well.
      const auto n = std::count(found.begin(), found.end(), s.collider);
      ASSERT_EQ(n, wanted ? 1 : 0) << "query " << q << ", " << s.collider->Owner().Name() << ", gap " << gap;
      (wanted ? hits : misses)++;
    }
  }
  // The scene is dense enough to test both outcomes many times.
  EXPECT_GT(hits, 300);
  // Misses include shapes within reach that the mask or the trigger setting leaves out.
  EXPECT_GT(misses, 1000);
}

}  // namespace
}  // namespace physics_test
