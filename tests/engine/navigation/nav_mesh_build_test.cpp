/*
 * Builds navigation meshes from small hand-made maps and checks what comes out, both refusals and
 * walkable areas. The geometry tests share one path: a NavMeshBuildInput goes through
 * navtest::Build, the mesh is set on the NavMeshSystem of a new World, and Walkable samples points
 * whose answer follows from the map's numbers. The refusal test calls engine::BuildNavMesh
 * directly, because it needs the error text rather than a mesh. The last test leaves geometry
 * aside and covers reading the settings from JSON.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/navigation/nav_mesh_build_settings.h"
#include "engine/navigation/nav_mesh_builder.h"
#include "engine/navigation/nav_mesh_system.h"
#include "nav_test_maps.h"

using engine::NavMeshBuildInput;
using engine::NavMeshBuildSettings;
using engine::NavMeshObstacleBox;
using engine::NavMeshSystem;
using engine::Vec3;
using engine::World;

namespace {

// Every ordered comparison with NaN is false, so a range check written as `x <= 0` would let it
// pass. The NaN cases need the build to refuse it all the same.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// Whether the mesh has a point within 0.1 m of `p` (ground level).
bool Walkable(NavMeshSystem& nav, Vec3 p) { return nav.SamplePosition(p, 0.1f).has_value(); }

}  // namespace

TEST(NavMeshBuild, BadInputOrSettingsFailWithAMessageNamingTheCulprit) {
  struct Case {
    const char* what;
    NavMeshBuildInput input;
    NavMeshBuildSettings settings;
    const char* expected;  // fragment of the error
  };
  // Each case starts from a new copy of the same map and changes one thing, so the error can only
  // be about that change.
  auto with = [](auto change) {
    NavMeshBuildInput in = navtest::SquareWithBuilding();
    change(in);
    return in;
  };
  auto settings = [](auto change) {
    NavMeshBuildSettings s;
    change(s);
    return s;
  };
  const Case cases[] = {
      {"no ground", NavMeshBuildInput{}, {}, "no walkable ground"},
      {"flat rectangle", with([](auto& in) { in.groundRects[0].size.y = 0; }), {}, "groundRects[0]"},
      {"NaN rectangle", with([](auto& in) { in.groundRects[0].center.x = NaN; }), {}, "groundRects[0]"},
      {"box of no size", with([](auto& in) { in.obstacles[0].halfExtents.y = 0; }), {}, "obstacles[0]"},
      {"NaN yaw", with([](auto& in) { in.obstacles[0].yawDegrees = NaN; }), {}, "obstacles[0]"},
      {"index out of range",
       with([](auto& in) {
         // Three vertices allow indices 0 to 2. The 3 is the first value out of range and stands
         // at position 2, hence "groundIndices[2]" in the expected message.
         in.groundVertices = {Vec3(0), Vec3(1, 0, 0), Vec3(0, 0, 1)};
         in.groundIndices = {0, 1, 3};
       }),
       {},
       "groundIndices[2]"},
      {"half a triangle",
       with([](auto& in) {
         // Two indices do not divide by three, and the expected message is about that count, not
         // about what the indices point to.
         in.groundIndices = {0, 1};
       }),
       {},
       "whole number of triangles"},
      {"all covered",
       with([](auto& in) { in.obstacles[0].halfExtents = Vec3(30, 4, 30); }),
       {},
       "no walkable polygons"},
      {"zero cell", navtest::SquareWithBuilding(), settings([](auto& s) { s.cellSize = 0; }), "cellSize"},
      {"NaN climb", navtest::SquareWithBuilding(), settings([](auto& s) { s.agentMaxClimb = NaN; }), "agentMaxClimb"},
      {"low agent", navtest::SquareWithBuilding(), settings([](auto& s) { s.agentHeight = 0.3f; }), "agentHeight"},
      {"vertical slope", navtest::SquareWithBuilding(), settings([](auto& s) { s.agentMaxSlope = 90; }),
       "agentMaxSlope"},
      {"huge crowd", navtest::SquareWithBuilding(), settings([](auto& s) { s.maxAgents = 70000; }), "maxAgents"},
  };
  for (const Case& c : cases) {
    engine::NavMeshBuildResult r = engine::BuildNavMesh(c.input, c.settings);
    EXPECT_FALSE(r) << c.what;
    EXPECT_NE(r.error.find(c.expected), std::string::npos) << c.what << ": " << r.error;
  }
}

TEST(NavMeshBuild, ObstacleBoxesAreHolesWithTheAgentsClearance) {
  // A 2 x 12 m wall; its yaw turns its long side from Z (0) to X (90).
  struct Case {
    float yaw;
    Vec3 blocked[3];  // inside, and 0.25 m from a face (within agentRadius 0.5)
    Vec3 open[2];     // 1 m from a face
  };
  // Half extents of 1 and 6 put the faces at x = 1 and z = 6 for yaw 0, so 1.25 and 6.25 are 0.25
  // m outside and 2 and 7 are 1 m outside. Yaw 0 and 90 look the same whichever way the box turns;
  // 45 tells the directions apart. The long side must run along (1, 0, 1): (3, 0, 3) lies 4.24 m
  // along the wall and is blocked, while (3, 0, -3) lies 4.24 m across it and is open. A mirrored
  // rotation would swap them.
  const Case cases[] = {
      {0, {Vec3(0, 0, 5), Vec3(1.25f, 0, 0), Vec3(0, 0, 6.25f)}, {Vec3(2, 0, 0), Vec3(0, 0, 7)}},
      {90, {Vec3(5, 0, 0), Vec3(0, 0, 1.25f), Vec3(6.25f, 0, 0)}, {Vec3(0, 0, 2), Vec3(7, 0, 0)}},
      {45, {Vec3(3, 0, 3), Vec3(-3, 0, -3), Vec3(0, 0, 0)}, {Vec3(3, 0, -3), Vec3(-3, 0, 3)}},
  };
  for (const Case& c : cases) {
    NavMeshBuildInput in = navtest::Ground(30);
    in.obstacles.push_back({Vec3(0, 2, 0), Vec3(1, 2, 6), c.yaw});
    World world;
    auto& nav = world.GetSystem<NavMeshSystem>();
    ASSERT_TRUE(nav.SetNavMesh(navtest::Build(in)));
    for (const Vec3& p : c.blocked) EXPECT_FALSE(Walkable(nav, p)) << "yaw " << c.yaw << " at " << p.x << ", " << p.z;
    for (const Vec3& p : c.open) EXPECT_TRUE(Walkable(nav, p)) << "yaw " << c.yaw << " at " << p.x << ", " << p.z;
  }
}

TEST(NavMeshBuild, GroundUnderABoxStaysWalkableOnlyWhereAnAgentFitsBelow) {
  struct Case {
    float bottom;  // height of the box's underside above the ground, m
    bool walkableUnder;
  };
  for (const Case& c : {Case{0.0f, false}, Case{1.0f, false}, Case{3.0f, true}}) {
    NavMeshBuildInput in = navtest::Ground(30);
    // The half height is 1, so a centre at bottom + 1 puts the underside exactly at `bottom`.
    in.obstacles.push_back({Vec3(0, c.bottom + 1.0f, 0), Vec3(4, 1, 4), 0.0f});
    World world;
    auto& nav = world.GetSystem<NavMeshSystem>();
    ASSERT_TRUE(nav.SetNavMesh(navtest::Build(in)));
    // The 0.1 m search cannot reach the top of the box, which is at least 2 m up, so a hit means
    // the ground itself.
    EXPECT_EQ(Walkable(nav, Vec3(0)), c.walkableUnder) << "box bottom " << c.bottom << " m (agent height 2 m)";
  }
}

TEST(NavMeshBuild, TriangleGroundOfEitherWindingAndSlopesBeyondTheLimit) {
  // Two flat triangles wound opposite ways, and a 60 degree ramp.
  NavMeshBuildInput in;
  in.groundVertices = {Vec3(0, 0, 0),   Vec3(20, 0, 0),   Vec3(20, 0, 20),       Vec3(0, 0, 20),
                       Vec3(-20, 0, 0), Vec3(0, 0, 0),    Vec3(0, 0, 20),        Vec3(-20, 0, 20),
                       Vec3(0, 0, -20), Vec3(20, 0, -20), Vec3(20, 17.32f, -10), Vec3(0, 17.32f, -10)};
  // By the cross product, the first square's normals point down and the second's up. The ramp is
  // wound like the first square, so its refusal comes from its slope and not its winding.
  in.groundIndices = {0, 1, 2,  0, 2,  3,    // square wound one way
                      4, 6, 5,  4, 7,  6,    // square wound the other way
                      8, 9, 10, 8, 10, 11};  // steep ramp
  World world;
  auto& nav = world.GetSystem<NavMeshSystem>();
  ASSERT_TRUE(nav.SetNavMesh(navtest::Build(in)));
  EXPECT_TRUE(Walkable(nav, Vec3(10, 0, 10)));
  EXPECT_TRUE(Walkable(nav, Vec3(-10, 0, 10)));
  // This is the middle of the ramp, which rises 17.32 m over 10 m: atan(1.732) is 60 degrees. The
  // flat squares start 15 m away, too far for the 0.5 m search to find them instead.
  EXPECT_FALSE(nav.SamplePosition(Vec3(10, 8.66f, -15), 0.5f)) << "a 60 degree ramp is steeper than agentMaxSlope 45";
}

TEST(NavMeshBuild, ResultDoesNotDependOnTheNumberOfWorkers) {
  NavMeshBuildInput in = navtest::Ground(100);
  // Two rows of ten turned blocks; i = 13, for example, stands at x = -13, z = 20 with a yaw of
  // 130 degrees.
  for (int i = 0; i < 20; ++i)
    in.obstacles.push_back({Vec3(-40.0f + 9.0f * (i % 10), 2, i < 10 ? -20.0f : 20.0f), Vec3(2, 2, 3), 10.0f * i});
  NavMeshBuildSettings one;
  one.buildThreads = 1;
  NavMeshBuildSettings many;
  many.buildThreads = 8;
  auto a = navtest::Build(in, one);
  auto b = navtest::Build(in, many);
  ASSERT_TRUE(a && b);
  // A tile is 64 * 0.3 = 19.2 m wide, so 100 m needs six a side. With a single tile there would be
  // nothing to share among workers.
  EXPECT_GT(a->TileCount(), 1) << "100 m at 0.3 m cells spans several 64-cell tiles";
  EXPECT_EQ(a->TileCount(), b->TileCount());
  EXPECT_EQ(a->PolygonCount(), b->PolygonCount());
}

TEST(NavMeshBuildSettings, ReadFromMapDataWithDefaultsAndPathedErrors) {
  std::string error;
  auto s = NavMeshBuildSettings::FromJson(nlohmann::json::parse(R"({"cellSize": 0.25, "maxAgents": 12000})"), error,
                                          "/navMesh");
  ASSERT_TRUE(s) << error;
  EXPECT_FLOAT_EQ(s->cellSize, 0.25f);
  EXPECT_EQ(s->maxAgents, 12000);
  EXPECT_FLOAT_EQ(s->agentRadius, NavMeshBuildSettings{}.agentRadius) << "a missing key keeps its default";
  // Writing the settings out and reading them back must give an equal value, including the fields
  // the JSON above left at their defaults.
  auto back = NavMeshBuildSettings::FromJson(s->ToJson(), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(*back, *s);

  struct Case {
    const char* json;
    const char* expected;
  };
  // A misspelt key has to be an error: if it were ignored, the map would quietly run with the
  // default value.
  for (const Case& c : {Case{R"({"cellSise": 0.3})", "/navMesh/cellSise: unknown"},
                        Case{R"({"cellSize": "small"})", "/navMesh/cellSize: expected a number"},
                        Case{R"({"tileSize": 12.5})", "/navMesh/tileSize: expected an integer"},
                        Case{R"({"maxAgents": 0})", "/navMesh/maxAgents: must be >= 1"},
                        Case{R"({"agentRadius": -1})", "/navMesh/agentRadius: agentRadius must be >= 0"},
                        Case{R"([1, 2])", "/navMesh: expected an object"}}) {
    // Cleared so that a message left by the previous case cannot satisfy the search below.
    error.clear();
    EXPECT_FALSE(NavMeshBuildSettings::FromJson(nlohmann::json::parse(c.json), error, "/navMesh")) << c.json;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.json << " gave: " << error;
  }
}
