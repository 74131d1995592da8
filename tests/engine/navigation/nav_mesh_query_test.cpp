/*
 * Checks point sampling, path calculation and raycasts against positions worked out by hand from
 * the map's measures. Most tests share a fixture that builds the square with its building before
 * each of them; the one about unreachable places swaps in a mesh with a walled yard, and the last
 * uses a bare world with no mesh. The mesh ends a little over half a metre from walls and map
 * edges, so expected points lie near 5.6 rather than 5 and are compared with tolerances.
 */
#include <gtest/gtest.h>

#include <limits>

#include "engine/navigation/nav_mesh_path.h"
#include "engine/navigation/nav_mesh_system.h"
#include "nav_test_maps.h"

using engine::NavMeshBuildInput;
using engine::NavMeshPath;
using engine::NavMeshPathStatus;
using engine::NavMeshSystem;
using engine::Vec3;
using engine::World;
using navtest::Horizontal;

namespace {

// As a search limit this means no limit at all.
constexpr float INF = std::numeric_limits<float>::infinity();
// Goes in as a limit and as a coordinate: both must give an orderly miss, not a hit.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// The 40 x 40 m square with its 10 x 10 m building (faces at x, z = +-5);
// the mesh keeps agentRadius 0.5 (plus up to a cell) away from the faces.
struct QueryFixture : ::testing::Test {
  // Declared before nav, whose initialiser calls into it; members are initialised in the order
  // they are declared.
  World world;
  NavMeshSystem& nav = world.GetSystem<NavMeshSystem>();
  // A failed assertion here keeps the test body from running, so no test queries a missing mesh.
  void SetUp() override { ASSERT_TRUE(nav.SetNavMesh(navtest::Build(navtest::SquareWithBuilding()))); }
};

}  // namespace

TEST_F(QueryFixture, SamplePositionFindsTheNearestPointWithinItsLimitAndNothingBeyond) {
  struct Case {
    Vec3 at;
    float limit;
    bool found;
    Vec3 expected;  // when found
    float distance;
  };
  // From (2, 0, 0) the east face is nearest, 3 m away, and the mesh begins about 0.6 m beyond it.
  // That gives 3.6 m: too far for a limit of 2, within one of 5. From x 300 the eroded edge at
  // 19.35 is 280.65 m away, found only without a limit.
  const Case cases[] = {
      {Vec3(10, 0, 10), 0.1f, true, Vec3(10, 0, 10), 0.0f},
      {Vec3(10, 1.5f, 10), 1.0f, false, {}, 0},  // 1.5 m above the ground
      {Vec3(10, 1.5f, 10), 2.0f, true, Vec3(10, 0, 10), 1.5f},
      {Vec3(2, 0, 0), 2.0f, false, {}, 0},  // inside the building, 3.5 m or more from the mesh
      {Vec3(2, 0, 0), 5.0f, true, Vec3(5.6f, 0, 0), 3.6f},
      {Vec3(300, 0, 0), 100.0f, false, {}, 0},
      {Vec3(300, 0, 0), INF, true, Vec3(19.35f, 0, 0), 280.65f},  // no limit; the map's edge is eroded too
      {Vec3(10, 0, 10), -1.0f, false, {}, 0},
      {Vec3(10, 0, 10), NaN, false, {}, 0},
      {Vec3(NaN, 0, 10), 5.0f, false, {}, 0},
  };
  for (const Case& c : cases) {
    auto hit = nav.SamplePosition(c.at, c.limit);
    ASSERT_EQ(hit.has_value(), c.found) << c.at.x << ", " << c.at.y << " within " << c.limit;
    // Expected misses are done here; the remaining fields are filled in for hits only.
    if (!hit) continue;
    EXPECT_LE(hit->distance, c.limit);
    EXPECT_NEAR(hit->distance, glm::length(hit->position - c.at), 1e-3f) << "distance is to the point found";
    // The eroded edge lies between 0.5 and 0.8 m from a face.
    EXPECT_NEAR(hit->position.x, c.expected.x, 0.2f) << c.at.x << " within " << c.limit;
    EXPECT_NEAR(hit->position.z, c.expected.z, 0.2f);
    EXPECT_NEAR(hit->position.y, c.expected.y, 0.05f);
    EXPECT_NEAR(hit->distance, c.distance, 0.2f);
  }
}

TEST_F(QueryFixture, PathAroundTheBuildingIsCompleteAndKeepsOutOfIt) {
  NavMeshPath path;
  // The straight line runs through the middle of the building, so a complete path has to bend
  // round it.
  ASSERT_TRUE(nav.CalculatePath(Vec3(-10, 0, 0), Vec3(10, 0, 0), path));
  EXPECT_EQ(path.Status(), NavMeshPathStatus::Complete);
  ASSERT_GE(path.Corners().size(), 4u) << "start, two corners of the building, end";
  EXPECT_NEAR(Horizontal(path.Corners().front(), Vec3(-10, 0, 0)), 0.0f, 0.05f);
  EXPECT_NEAR(Horizontal(path.Corners().back(), Vec3(10, 0, 0)), 0.0f, 0.05f);
  // Shortest way: round two corners, about 2 * (5 + sqrt(5.5^2 + 5.5^2)) = 25.6 m.
  EXPECT_NEAR(path.Length(), 25.6f, 1.0f);
  // Recast's simplified outline may cut the 0.5 m clearance at a corner by up
  // to edgeMaxError (1.3 cells, 0.39 m), never more.
  for (size_t i = 1; i < path.Corners().size(); ++i)
    for (float t = 0; t <= 1.0f; t += 0.05f) {
      // Samples each segment at steps of a twentieth, since corners clear of the wall could still
      // be joined by a line through it. The clearance left at worst is 0.5 - 0.39 = 0.11 m, just
      // above the 0.1 m margin tested.
      const Vec3 p = glm::mix(path.Corners()[i - 1], path.Corners()[i], t);
      EXPECT_FALSE(navtest::InFootprint(navtest::Building(), p, 0.1f)) << "segment " << i << " at t " << t;
    }
}

TEST_F(QueryFixture, UnreachableDestinationsGivePartialPathsToTheNearestReachablePoint) {
  // A walled yard: ground inside a ring of four walls, an island of the mesh.
  NavMeshBuildInput in = navtest::Ground(40);
  // Half sizes of 6 make the walls overlap at the corners, so the yard has no way in.
  in.obstacles = {{Vec3(12, 1, 6), Vec3(6, 1, 0.5f), 0},
                  {Vec3(12, 1, 18), Vec3(6, 1, 0.5f), 0},
                  {Vec3(6, 1, 12), Vec3(0.5f, 1, 6), 0},
                  {Vec3(18, 1, 12), Vec3(0.5f, 1, 6), 0}};
  in.obstacles.push_back(navtest::Building());
  // Replaces the mesh that the fixture set.
  ASSERT_TRUE(nav.SetNavMesh(navtest::Build(in)));
  // Proves that the yard has a mesh, so the Partial status below comes from the missing connection
  // and not from missing ground.
  ASSERT_TRUE(nav.SamplePosition(Vec3(12, 0, 12), 0.1f)) << "the yard itself is walkable";

  struct Case {
    const char* what;
    Vec3 to;
    Vec3 nearestReachable;
  };
  // For the yard, the near wall's outer face at z 5.5 less about 0.6 m of clearance gives 4.9.
  const Case cases[] = {
      {"inside the building", Vec3(-2, 0, 0), Vec3(-5.6f, 0, 0)},
      {"inside the yard", Vec3(12, 0, 8), Vec3(12, 0, 4.9f)},  // outside its near wall (z = 5.5 .. 6.5)
      {"beyond the map", Vec3(-60, 0, -10), Vec3(-19.5f, 0, -10)},
  };
  for (const Case& c : cases) {
    NavMeshPath path;
    ASSERT_TRUE(nav.CalculatePath(Vec3(-15, 0, -15), c.to, path)) << c.what;
    EXPECT_EQ(path.Status(), NavMeshPathStatus::Partial) << c.what;
    EXPECT_LT(Horizontal(path.Corners().back(), c.nearestReachable), 0.8f)
        << c.what << ": ends at " << path.Corners().back().x << ", " << path.Corners().back().z;
  }
}

TEST_F(QueryFixture, PathFromOffTheMeshIsInvalid) {
  struct Case {
    const char* what;
    Vec3 from;
  };
  // The destination is good in every case, so only the start can be what makes the path Invalid.
  for (const Case& c : {Case{"inside the building", Vec3(0, 0, 0)}, Case{"high above", Vec3(10, 5, 10)},
                        Case{"off the map", Vec3(50, 0, 0)}, Case{"not a number", Vec3(NaN, 0, 0)}}) {
    NavMeshPath path;
    EXPECT_FALSE(nav.CalculatePath(c.from, Vec3(10, 0, 10), path)) << c.what;
    EXPECT_EQ(path.Status(), NavMeshPathStatus::Invalid) << c.what;
    EXPECT_TRUE(path.Corners().empty()) << c.what;
  }
}

TEST_F(QueryFixture, RaycastStopsAtTheBuildingAndPassesBesideIt) {
  // A result means the ray was blocked and an empty one that it got through. The ray from x -15
  // meets the mesh's edge at -5.6, after 9.4 m.
  auto blocked = nav.Raycast(Vec3(-15, 0, 0), Vec3(15, 0, 0));
  ASSERT_TRUE(blocked);
  EXPECT_NEAR(blocked->position.x, -5.6f, 0.2f);
  EXPECT_NEAR(blocked->distance, 9.4f, 0.2f);
  // The line at z 8 keeps 3 m from the face at z 5.
  EXPECT_FALSE(nav.Raycast(Vec3(-15, 0, 8), Vec3(15, 0, 8))) << "8 m from the centre passes the building";
  auto fromInside = nav.Raycast(Vec3(0, 0, 0), Vec3(15, 0, 0));
  ASSERT_TRUE(fromInside);
  EXPECT_EQ(fromInside->distance, 0.0f) << "a start off the mesh is blocked at once";
}

// Each query must answer with its ordinary miss in a world that never got a mesh, even with no
// limit on the search.
TEST(NavMeshQueries, WithoutAMeshFindNothing) {
  World world;
  auto& nav = world.GetSystem<NavMeshSystem>();
  NavMeshPath path;
  EXPECT_FALSE(nav.SamplePosition(Vec3(0), INF));
  EXPECT_FALSE(nav.CalculatePath(Vec3(0), Vec3(1, 0, 0), path));
  EXPECT_EQ(path.Status(), NavMeshPathStatus::Invalid);
  EXPECT_FALSE(nav.Raycast(Vec3(0), Vec3(1, 0, 0)));
}
