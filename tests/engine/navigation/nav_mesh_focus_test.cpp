// Crowd or corners: the focus rule, the switches between the two, and the
// orders whose answers must not depend on the mode.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/nav_mesh_system.h"
#include "engine/render/camera.h"
#include "nav_test_maps.h"

using engine::NavMeshAgent;
using engine::NavMeshPath;
using engine::NavMeshPathStatus;
using engine::NavMeshSteering;
using engine::NavMeshSystem;
using engine::SceneObject;
using engine::Vec3;
using engine::World;
using navtest::FRAME;
using navtest::Horizontal;
using navtest::HorizontalSpeed;
using navtest::PositionOf;

namespace {

// The position is set before the component is added, so the agent is already at its place when
// switching it on puts it on the mesh. The tests therefore need a mesh set in the world before
// they call this.
NavMeshAgent* Spawn(World& world, Vec3 at, NavMeshSteering steering = NavMeshSteering::Crowd) {
  SceneObject* o = world.CreateObject("dino");
  o->GetTransform().SetPosition(at);
  auto* a = o->AddComponent<NavMeshAgent>();
  // Placed by its mode from the start, as a template's field would be.
  a->SetEnabled(false);
  a->steering = steering;
  a->SetEnabled(true);
  return a;
}

// 40 x 40 m with the building in the middle and, in the south-east corner, a
// courtyard closed by four walls (walkable inside, unreachable from outside).
engine::NavMeshBuildInput WithCourtyard() {
  // The four walls are centres with half sizes: 14 +- 5 makes each one run from 9 to 19, so
  // neighbours overlap at the corners and leave no gap. The ground enclosed between the inner
  // faces runs from 9.5 to 18.5 on both axes, wide enough to keep a mesh island of its own after
  // erosion.
  engine::NavMeshBuildInput in = navtest::SquareWithBuilding();
  in.obstacles.push_back({Vec3(14, 2, 9), Vec3(5, 2, 0.5f), 0.0f});   // north wall, z 8.5..9.5
  in.obstacles.push_back({Vec3(14, 2, 19), Vec3(5, 2, 0.5f), 0.0f});  // south wall, at the map's edge
  in.obstacles.push_back({Vec3(9, 2, 14), Vec3(0.5f, 2, 5), 0.0f});   // west wall, x 8.5..9.5
  in.obstacles.push_back({Vec3(19, 2, 14), Vec3(0.5f, 2, 5), 0.0f});  // east wall
  return in;
}

}  // namespace

// The agent starts 1.4 m from the focus and walks about 44 m round a corner of the building. On
// the way it has to leave the crowd once and rejoin it once, and each frame is checked for what a
// switch could disturb: pace, position, path and destination.
TEST(NavMeshFocus, CrowdAgentSwitchesToCornersFarFromTheFocusAndBackNearItWithoutAJump) {
  World world;
  auto& nav = world.GetSystem<NavMeshSystem>();
  ASSERT_TRUE(nav.SetNavMesh(navtest::Build(navtest::SquareWithBuilding())));
  nav.SetCrowdRange(8.0f);
  const Vec3 start(-15, 0, -15), goal(15, 0, 15);
  nav.SetFocus(start);
  NavMeshAgent* a = Spawn(world, start + Vec3(1, 0, 1));
  a->speed = 5.0f;
  // One update with the focus in place before any order, so the mode asserted next is the one the
  // focus rule chose.
  world.Step(FRAME);
  ASSERT_FALSE(a->WalksByCorners()) << "near the focus: in the crowd";
  ASSERT_TRUE(a->SetDestination(goal));
  world.Step(FRAME);
  // Taken from the agent after the order is accepted rather than from goal, so the loop checks
  // that the stored value stays the same to the bit, whatever mapping to the mesh did to it.
  const Vec3 destination = a->Destination();

  int toCorners = 0, toCrowd = 0;
  bool walked = false;
  Vec3 last = PositionOf(a);
  bool lastCorners = a->WalksByCorners();
  // At 5 m/s the 44 m take about 9 s, so the 20 s limit only ends the loop for an agent that got
  // stuck. The arrival check after the loop then fails.
  for (float t = 0; t < 20.0f && Horizontal(PositionOf(a), goal) > 0.1f; t += FRAME) {
    // Half way, the focus jumps to the goal: the agent comes near it again.
    if (!walked && Horizontal(PositionOf(a), start) > 25.0f) {
      // 25 m from the start the agent has passed the building's corner and still has about 19 m to
      // the goal. That is outside the 8 m range, so it goes on by corners for a while and joins
      // the crowd only as it comes near.
      nav.SetFocus(goal);
      walked = true;
    }
    // Read before the step, because the step both switches the mode and updates the velocity. The
    // comparison needs the speed from just before the switch.
    const float speedBefore = HorizontalSpeed(a->Velocity());
    world.Step(FRAME);
    const bool corners = a->WalksByCorners();
    // Every change of mode is counted, so an agent that flickers between the modes at the border
    // of the range fails the two exact counts below.
    if (corners != lastCorners) {
      (corners ? toCorners : toCrowd)++;
      EXPECT_NEAR(HorizontalSpeed(a->Velocity()), speedBefore, 0.5f) << "the switch keeps its pace, t " << t;
    }
    lastCorners = corners;
    // Far walkers step on every third frame only.
    EXPECT_LE(Horizontal(PositionOf(a), last), a->speed * FRAME * NavMeshSystem::FAR_STEP_FRAMES + 1e-3f)
        << "no jump, t " << t;
    EXPECT_TRUE(a->HasPath()) << "the switch keeps the path, t " << t;
    EXPECT_EQ(a->Destination(), destination) << "t " << t;
    // Tested in both modes and across the switches: taking over the path in the middle of the walk
    // must not cut through the building.
    EXPECT_FALSE(navtest::InFootprint(navtest::Building(), PositionOf(a), 0.1f)) << "t " << t;
    last = PositionOf(a);
  }
  EXPECT_EQ(toCorners, 1) << "left the crowd once, 13 m from the focus";
  EXPECT_EQ(toCrowd, 1) << "joined it again near the new focus";
  EXPECT_LT(Horizontal(PositionOf(a), goal), 0.1f) << "and arrived";
  EXPECT_EQ(a->PathStatus(), NavMeshPathStatus::Complete);
}

// Walks one world through the sources of the focus in turn: none, the camera, a set point over the
// camera, the camera again, and last an infinite range. The crowd agent changes mode with them,
// while the corners agent beside it must not react to any.
TEST(NavMeshFocus, FocusIsTheSetPointElseWhereTheMainCameraLooksAndWithoutEitherAllStayInTheCrowd) {
  World world;
  auto& nav = world.GetSystem<NavMeshSystem>();
  ASSERT_TRUE(nav.SetNavMesh(navtest::Build(navtest::SquareWithBuilding())));
  NavMeshAgent* a = Spawn(world, Vec3(-15, 0, 15));
  NavMeshAgent* roamer = Spawn(world, Vec3(-12, 0, 15), NavMeshSteering::Corners);
  nav.SetCrowdRange(10.0f);
  world.Step(FRAME);
  // Nothing has been set and no camera exists yet, so the optional stays empty even after an
  // update.
  EXPECT_FALSE(nav.LastFocus().has_value());
  EXPECT_FALSE(a->WalksByCorners()) << "no focus: the crowd for every crowd agent";
  EXPECT_TRUE(roamer->WalksByCorners()) << "a corners agent walks by corners anywhere";

  // Hanging above (15, 20, -5) and looking 45 degrees down along +Z: it looks at (15, 0, 15).
  SceneObject* cam = world.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->GetTransform().SetPosition(Vec3(15, 20, -5));
  cam->GetTransform().SetRotation(engine::QuatFromEuler(Vec3(45, 0, 0)));
  cam->AddComponent<engine::Camera>();
  world.Step(FRAME);
  ASSERT_TRUE(nav.LastFocus().has_value());
  EXPECT_NEAR(glm::distance(*nav.LastFocus(), Vec3(15, 0, 15)), 0.0f, 0.01f);
  EXPECT_TRUE(a->WalksByCorners()) << "30 m from where the camera looks";

  // The set point is 1.4 m from the crowd agent while the camera still looks 30 m away, so a crowd
  // agent here proves that the set point wins over the camera.
  nav.SetFocus(Vec3(-14, 0, 14));
  world.Step(FRAME);
  EXPECT_EQ(*nav.LastFocus(), Vec3(-14, 0, 14));
  EXPECT_FALSE(a->WalksByCorners());
  EXPECT_TRUE(roamer->WalksByCorners());
  // The camera has not moved, so dropping the set point is enough to make its view the focus
  // again, and the agent is 30 m away once more.
  nav.ClearFocus();
  world.Step(FRAME);
  EXPECT_TRUE(a->WalksByCorners()) << "back to the camera's focus";

  nav.SetCrowdRange(std::numeric_limits<float>::infinity());
  world.Step(FRAME);
  EXPECT_FALSE(a->WalksByCorners()) << "an infinite range holds every crowd agent";
  // Both agents stand on the mesh, but the corners agent takes no place in the crowd even when the
  // range is infinite. Hence one in the crowd and two on the mesh.
  EXPECT_EQ(nav.LastFrameStats().inCrowd, 1);
  EXPECT_EQ(nav.LastFrameStats().onMesh, 2);
}

// With room for one agent, the second one finds the crowd full although it is near the focus. It
// must still take orders and walk, and move into the crowd when the first agent goes.
TEST(NavMeshFocus, AFullCrowdLeavesANearAgentOnCornersWithAnErrorUntilASlotFrees) {
  World world;
  auto& nav = world.GetSystem<NavMeshSystem>();
  engine::NavMeshBuildSettings s;
  s.maxAgents = 1;
  ASSERT_TRUE(nav.SetNavMesh(navtest::Build(navtest::SquareWithBuilding(), s)));
  nav.SetCrowdRange(100.0f);
  // Both agents spawn about 10 m from here, well within the 100 m range, so only the missing slot
  // can keep the second one out of the crowd.
  nav.SetFocus(Vec3(0, 0, -15));
  // Capturing starts before the agents spawn, so an error raised as early as enabling the second
  // one is counted too.
  engine::LogCapture log;
  NavMeshAgent* first = Spawn(world, Vec3(-10, 0, -15));
  NavMeshAgent* second = Spawn(world, Vec3(-10, 0, -12));
  // No step has run yet: enabling alone has given the only slot to the first agent and put the
  // second on corners.
  EXPECT_FALSE(first->WalksByCorners());
  EXPECT_TRUE(second->IsOnNavMesh());
  EXPECT_TRUE(second->WalksByCorners());
  ASSERT_TRUE(second->SetDestination(Vec3(10, 0, -12)));
  for (int i = 0; i < 30; ++i) world.Step(FRAME);
  // Thirty updates pass with the crowd still full, yet the count must be exactly one: the message
  // may not repeat each frame.
  EXPECT_EQ(log.Count("the crowd is full (maxAgents 1); the agent walks by corners meanwhile"), 1);
  EXPECT_GT(PositionOf(second).x, -10.0f) << "it walks meanwhile";

  // Frees the slot at once. The pointer first is dead from here on and must not be used again.
  world.DestroyImmediate(&first->Owner());
  // Two updates are allowed for the waiting agent to notice the free slot and move over.
  world.Step(FRAME);
  world.Step(FRAME);
  EXPECT_FALSE(second->WalksByCorners()) << "in the crowd once a slot is free";
  // The order was given while the agent walked by corners, so the path has to survive the move
  // into the crowd, and the loop below shows that the agent finishes the same walk there.
  EXPECT_TRUE(second->HasPath());
  for (int i = 0; i < 8 * 60 && Horizontal(PositionOf(second), Vec3(10, 0, -12)) > 0.1f; ++i) world.Step(FRAME);
  EXPECT_LT(Horizontal(PositionOf(second), Vec3(10, 0, -12)), 0.1f);
}

// The same orders given to a crowd agent and to a corners agent: the same
// answers, and the walks end at the same place.
TEST(NavMeshFocus, PartialAndInvalidOrdersAnswerAsInTheCrowd) {
  // One order, run once in each mode. Both runs must report the same status, and their end points
  // may differ by no more than the tolerance.
  struct Case {
    const char* what;
    Vec3 target;
    bool viaCalculatePath;
    NavMeshPathStatus status;
    float endTolerance;  // between the two modes' ends [m]
  };
  // The target in the building is off centre on purpose: from x -2 the west face is 3 m away, the
  // north and south faces 5 m and the east face 7 m, so there is one nearest face and both modes
  // must end at it.
  const Case cases[] = {
      {"open ground", Vec3(15, 0, -15), false, NavMeshPathStatus::Complete, 0.1f},
      {"inside the building: mapped to its face", Vec3(-2, 0, 0), false, NavMeshPathStatus::Partial, 0.2f},
      {"in the closed courtyard: where the search came closest", Vec3(14, 0, 14), false, NavMeshPathStatus::Partial,
       1.5f},
      {"a Partial path from CalculatePath", Vec3(14, 0, 14), true, NavMeshPathStatus::Partial, 0.2f},
      {"off the map: mapped to its edge", Vec3(-60, 0, -15), false, NavMeshPathStatus::Partial, 0.2f},
  };
  for (const Case& c : cases) {
    Vec3 ends[2];
    for (NavMeshSteering mode : {NavMeshSteering::Crowd, NavMeshSteering::Corners}) {
      // A new world for each mode, so the two walkers never meet and nothing left from the first
      // run can affect the second.
      World world;
      auto& nav = world.GetSystem<NavMeshSystem>();
      ASSERT_TRUE(nav.SetNavMesh(navtest::Build(WithCourtyard())));
      NavMeshAgent* a = Spawn(world, Vec3(-15, 0, -15), mode);
      a->speed = 6.0f;
      const char* m = mode == NavMeshSteering::Crowd ? "crowd" : "corners";
      if (c.viaCalculatePath) {
        NavMeshPath path;
        // The path is calculated first and handed over whole, so its Partial status has to pass
        // through SetPath unchanged.
        ASSERT_TRUE(a->CalculatePath(c.target, path));
        ASSERT_TRUE(a->SetPath(path)) << c.what << ", " << m;
      } else {
        ASSERT_TRUE(a->SetDestination(c.target)) << c.what << ", " << m;
      }
      // Accepting an order does not yet give a path. Planning happens in an update, so path and
      // status are read after one.
      world.Step(FRAME);
      EXPECT_TRUE(a->HasPath()) << c.what << ", " << m;
      EXPECT_EQ(a->PathStatus(), c.status) << c.what << ", " << m;
      for (int i = 0; i < 20 * 60; ++i) world.Step(FRAME);
      EXPECT_LT(HorizontalSpeed(a->Velocity()), 0.01f) << c.what << ", " << m << ": it stopped at the end";
      EXPECT_TRUE(a->HasPath()) << c.what << ", " << m << ": standing at its end";
      EXPECT_EQ(a->PathStatus(), c.status) << c.what << ", " << m;
      EXPECT_LT(a->RemainingDistance(), 0.2f) << c.what << ", " << m;
      // Index 0 holds the crowd's end and 1 the corners' end, for the comparison after both modes
      // have run.
      ends[mode == NavMeshSteering::Crowd ? 0 : 1] = PositionOf(a);

      // Orders that cannot be taken change nothing.
      const Vec3 dest = a->Destination();
      // Tried while the agent stands at the end of a valid path, so there is a destination and a
      // status that a refused order could spoil. The step afterwards gives a wrongly accepted one
      // time to show.
      EXPECT_FALSE(a->SetDestination(Vec3(std::nanf(""), 0, 0))) << m;
      EXPECT_FALSE(a->SetPath(NavMeshPath{})) << m;
      world.Step(FRAME);
      EXPECT_EQ(a->Destination(), dest) << m;
      EXPECT_EQ(a->PathStatus(), c.status) << m;
    }
    EXPECT_LT(Horizontal(ends[0], ends[1]), c.endTolerance) << c.what;
  }

  World world;  // an agent off the mesh takes no order in either mode
  auto& nav = world.GetSystem<NavMeshSystem>();
  ASSERT_TRUE(nav.SetNavMesh(navtest::Build(WithCourtyard())));
  // The origin is the middle of the building, where there is no mesh. The agent refuses the order,
  // reports Invalid and gives its own position as the steering target.
  NavMeshAgent* inside = Spawn(world, Vec3(0, 0, 0), NavMeshSteering::Corners);
  EXPECT_FALSE(inside->IsOnNavMesh());
  EXPECT_FALSE(inside->SetDestination(Vec3(10, 0, 10)));
  EXPECT_EQ(inside->PathStatus(), NavMeshPathStatus::Invalid);
  EXPECT_EQ(inside->SteeringTarget(), Vec3(0, 0, 0));
}

// Walks the same 20 m twice and changes only the range. Far from the focus the object moves on
// about one frame in three, with each move covering the skipped frames, so the travel time must
// stay the same.
TEST(NavMeshFocus, FarWalkersStepOnEveryThirdUpdateAndKeepTheirPace) {
  struct Case {
    const char* what;
    float range;
    float movingShare;  // of the frames its object moved on
  };
  // The walk runs 20 to 23 m from the focus; far begins at 1.5 times the range.
  for (const Case& c : {Case{"near the focus", 20.0f, 1.0f},
                        Case{"far from the focus", 4.0f, 1.0f / NavMeshSystem::FAR_STEP_FRAMES}}) {
    World world;
    auto& nav = world.GetSystem<NavMeshSystem>();
    ASSERT_TRUE(nav.SetNavMesh(navtest::Build(navtest::SquareWithBuilding())));
    // With a range of 20 m far would begin at 30 m, which this walk never reaches. With 4 m it
    // begins at 6 m, so the whole walk counts as far.
    nav.SetCrowdRange(c.range);
    nav.SetFocus(Vec3(0, 0, 5));
    NavMeshAgent* a = Spawn(world, Vec3(-10, 0, -15), NavMeshSteering::Corners);
    a->speed = 4.0f;
    a->acceleration = 40.0f;
    const Vec3 goal(10, 0, -15);
    ASSERT_TRUE(a->SetDestination(goal));
    int frames = 0, moved = 0;
    Vec3 last = PositionOf(a);
    for (; frames < 10 * 60 && Horizontal(PositionOf(a), goal) > 0.01f; ++frames) {
      world.Step(FRAME);
      // Adds one for each frame whose position differs at all from the last. The exact comparison
      // matters, as a skipped frame must leave the object where it was.
      moved += PositionOf(a) != last;
      last = PositionOf(a);
    }
    const float seconds = static_cast<float>(frames) * FRAME;
    EXPECT_NEAR(static_cast<float>(moved) / static_cast<float>(frames), c.movingShare, 0.05f) << c.what;
    // 20 m at 4 m/s, 0.1 s to speed up and as long to brake, and up to two frames owed.
    EXPECT_GE(seconds, 5.0f) << c.what;
    EXPECT_LE(seconds, 5.2f + 3 * FRAME) << c.what;
  }
}

// Half as many agents again as one update may plan all give orders at once. The stats and each
// agent's pending flag then show who was served in which update.
TEST(NavMeshFocus, CornerPlansBeyondTheBudgetWaitOldestFirstAndAReorderKeepsItsPlace) {
  World world;
  auto& nav = world.GetSystem<NavMeshSystem>();
  ASSERT_TRUE(nav.SetNavMesh(navtest::Build(navtest::SquareWithBuilding())));
  constexpr int BUDGET = NavMeshSystem::MAX_PLANS_PER_UPDATE;
  std::vector<NavMeshAgent*> agents;
  // The agents stand 0.2 m apart in rows of 150, all south of the building. With a budget of 128
  // there are 192 of them, so 64 wait after the first update.
  for (int i = 0; i < BUDGET + BUDGET / 2; ++i)
    agents.push_back(Spawn(world, Vec3(-18.0f + 0.2f * static_cast<float>(i % 150), 0, -18.0f + 0.5f * (i / 150)),
                           NavMeshSteering::Corners));
  for (NavMeshAgent* a : agents) ASSERT_TRUE(a->SetDestination(Vec3(15, 0, 15)));
  world.Step(FRAME);
  EXPECT_EQ(nav.LastFrameStats().plans, BUDGET);
  EXPECT_EQ(nav.LastFrameStats().plansWaiting, BUDGET / 2);
  for (size_t i = 0; i < agents.size(); ++i)
    EXPECT_EQ(agents[i]->PathPending(), i >= static_cast<size_t>(BUDGET)) << "the first orders first, agent " << i;

  // New orders for everyone: the 64 still waiting keep their place and go
  // first, then the first 64 of the new ones.
  for (NavMeshAgent* a : agents) ASSERT_TRUE(a->SetDestination(Vec3(15, 0, 16)));
  // The budget goes to agents 128 to 191, who kept their place, and then to 0 to 63. Agents 64 to
  // 127 are the ones left pending.
  world.Step(FRAME);
  for (size_t i = 0; i < agents.size(); ++i)
    EXPECT_EQ(agents[i]->PathPending(), i >= static_cast<size_t>(BUDGET / 2) && i < static_cast<size_t>(BUDGET))
        << "agent " << i;
  // The last 64 fit in one more update, so the queue is empty and everyone has a path.
  world.Step(FRAME);
  for (NavMeshAgent* a : agents) EXPECT_TRUE(a->HasPath());
  EXPECT_EQ(nav.LastFrameStats().plansWaiting, 0);
}

// Corner walkers are outside the crowd, so nothing but their own push keeps them apart. It is
// checked for a standing pair and a meeting pair, both near the focus and far from it, and a push
// may never put a walker into the wall or off the ground.
TEST(NavMeshFocus, OverlappingCornerWalkersArePushedApartAndStayOnTheMesh) {
  struct Case {
    const char* what;
    float range;        // the focus is far from all four beyond 6 m
    float headOnClosest;  // a far pair walks three frames between pushes
  };
  for (const Case& k : {Case{"near the focus", INFINITY, 0.8f}, Case{"far from the focus", 4.0f, 0.6f}}) {
    World world;
    auto& nav = world.GetSystem<NavMeshSystem>();
    ASSERT_TRUE(nav.SetNavMesh(navtest::Build(navtest::SquareWithBuilding())));
    // Every agent stays more than 20 m from the focus. A range of 4 m makes all four far, an
    // infinite one none, which is why the check below can expect FarFromFocus to equal isfinite of
    // the range.
    nav.SetCrowdRange(k.range);
    nav.SetFocus(Vec3(18, 0, 18));
    // Two standing on each other by a wall of the building (slots 0 and 1: far,
    // they step on different updates); two meeting head-on.
    NavMeshAgent* a = Spawn(world, Vec3(-5.6f, 0, 1), NavMeshSteering::Corners);
    // 0.2 m from its neighbour, where two radii of 0.5 ask for a full metre. With the wall beside
    // them, the pair has to separate without being pushed into it.
    NavMeshAgent* b = Spawn(world, Vec3(-5.6f, 0, 1.2f), NavMeshSteering::Corners);
    NavMeshAgent* c = Spawn(world, Vec3(-15, 0, -14), NavMeshSteering::Corners);
    NavMeshAgent* d = Spawn(world, Vec3(1, 0, -14), NavMeshSteering::Corners);
    // Each of the two is sent to the other's starting point along the same line, so they are bound
    // to meet.
    c->SetDestination(Vec3(1, 0, -14));
    d->SetDestination(Vec3(-15, 0, -14));
    float closest = 1e9f;
    for (int i = 0; i < 8 * 60; ++i) {
      world.Step(FRAME);
      // Keeps the smallest gap seen over the whole meeting. Walkers passing straight through each
      // other would bring it close to zero.
      if (i > 30) closest = std::min(closest, Horizontal(PositionOf(c), PositionOf(d)));
      for (NavMeshAgent* x : {a, b, c, d})
        ASSERT_FALSE(navtest::InFootprint(navtest::Building(), PositionOf(x), 0.1f)) << k.what << ", frame " << i;
    }
    for (NavMeshAgent* x : {a, b, c, d})
      ASSERT_EQ(nav.FarFromFocus(PositionOf(x)), std::isfinite(k.range)) << k.what;
    EXPECT_GE(Horizontal(PositionOf(a), PositionOf(b)), 0.99f) << k.what << ": radii 0.5, a metre apart";
    EXPECT_GE(closest, k.headOnClosest) << k.what << ": head-on they push (less than a step of overlap), not pass through";
    for (NavMeshAgent* x : {a, b, c, d}) EXPECT_NEAR(PositionOf(x).y, 0.0f, 0.05f) << k.what;
  }
}
