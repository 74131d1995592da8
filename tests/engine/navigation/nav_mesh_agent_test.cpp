/*
 * Runs navigation agents in a stepped world and checks where their objects end up. Most tests
 * spawn an agent on a square map with a building in its middle, give it an order, step the world,
 * and compare position, velocity and path with bounds worked out from speed and acceleration.
 * Orders are recorded at once but planned in the next update, so a step has to come between an
 * order and checks of its path. Most behaviours run once per steering mode; the rest cover crowd
 * capacity, the shared mesh cache and the registration of fields.
 */
#include "engine/navigation/nav_mesh_agent.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/data/component_registry.h"
#include "engine/navigation/nav_mesh_cache.h"
#include "engine/navigation/nav_mesh_system.h"
#include "engine/navigation/navigation_components.h"
#include "nav_test_maps.h"

using engine::NavMeshAgent;
using engine::NavMeshBuildSettings;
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

// The 40 x 40 m square with its 10 x 10 m building in the middle.
struct AgentFixture : ::testing::Test {
  // Has to be declared before `nav`, which is fetched from it during member initialisation.
  World world;
  NavMeshSystem& nav = world.GetSystem<NavMeshSystem>();

  void SetUp() override { ASSERT_TRUE(nav.SetNavMesh(navtest::Build(navtest::SquareWithBuilding()))); }

  NavMeshSteering steering = NavMeshSteering::Crowd;  // of the agents Spawn makes

  NavMeshAgent* Spawn(Vec3 at, float speed = 3.5f) {
    SceneObject* o = world.CreateObject("dino");
    // The position comes before the component, because an agent is placed on the mesh from where
    // its object stands when it is added.
    o->GetTransform().SetPosition(at);
    auto* a = o->AddComponent<NavMeshAgent>();
    a->speed = speed;
    // Placed by its mode from the start, as a template's field would be.
    a->SetEnabled(false);
    a->steering = steering;
    a->SetEnabled(true);
    return a;
  }
  void Run(float seconds) {
    // Rounded, not truncated: a quotient that lands just under a whole number would otherwise lose
    // a frame.
    for (int i = 0, n = static_cast<int>(std::lround(seconds / FRAME)); i < n; ++i) world.Step(FRAME);
  }
  // Steps until the agent is within `range` of `to`; the time it took, or -1.
  float RunUntilNear(NavMeshAgent* a, Vec3 to, float range, float limit) {
    // Tests the distance before stepping, so an agent already in range returns 0. The -1 for a
    // timeout lets callers check for a result of at least 0. Height is ignored.
    for (float t = 0; t < limit; t += FRAME) {
      if (Horizontal(PositionOf(a), to) < range) return t;
      world.Step(FRAME);
    }
    return -1;
  }
};

// The behaviours both steering modes share: every test runs for each.
struct AgentModes : AgentFixture, ::testing::WithParamInterface<NavMeshSteering> {
  void SetUp() override {
    // The base builds the mesh; the mode has to be set before the first Spawn, which copies it
    // into the agent.
    AgentFixture::SetUp();
    steering = GetParam();
  }
};

}  // namespace

// The lambda gives readable suffixes, so a failing test ends in /Crowd or /Corners instead of a
// bare index.
INSTANTIATE_TEST_SUITE_P(Steering, AgentModes, ::testing::Values(NavMeshSteering::Crowd, NavMeshSteering::Corners),
                         [](const auto& info) {
                           return info.param == NavMeshSteering::Crowd ? std::string("Crowd") : std::string("Corners");
                         });

TEST_P(AgentModes, WalksAroundTheBuildingAtItsSpeedAndArrivesInTime) {
  struct Case {
    float speed, acceleration;
  };
  for (const Case& c : {Case{3.5f, 8.0f}, Case{7.0f, 20.0f}}) {
    NavMeshAgent* a = Spawn(Vec3(-10, 0, 0), c.speed);
    a->acceleration = c.acceleration;
    const Vec3 goal(10, 0, 0);
    NavMeshPath path;
    // The planned length gives the ideal travel time that the bounds below are built on.
    ASSERT_TRUE(a->CalculatePath(goal, path));
    const float ideal = path.Length() / c.speed;
    ASSERT_TRUE(a->SetDestination(goal));

    float t = 0, fastest = 0;
    bool entered = false;
    // Ends on arrival or after three times the ideal time, so an agent that gets stuck fails the
    // time check instead of looping on.
    for (; t < 3 * ideal && Horizontal(PositionOf(a), goal) > 0.1f; t += FRAME) {
      world.Step(FRAME);
      fastest = std::max(fastest, HorizontalSpeed(a->Velocity()));
      // Recast's outline may cut the 0.5 m clearance by up to 0.39 m at a corner.
      entered |= navtest::InFootprint(navtest::Building(), PositionOf(a), 0.1f);
      EXPECT_NEAR(glm::distance(PositionOf(a), a->NextPosition()), 0.0f, 1e-4f) << "the agent drives its object";
    }
    EXPECT_FALSE(entered) << "speed " << c.speed;
    EXPECT_LE(fastest, c.speed * 1.01f);
    EXPECT_GT(fastest, c.speed * 0.95f);
    // Speeding up, and slowing into the last metre, add under a second to path length / speed.
    EXPECT_GE(t, ideal * 0.97f) << "speed " << c.speed;
    // Reaching speed v from rest at acceleration a costs v / (2a): 3.5 / 16 is about 0.22 s and 7
    // / 40 about 0.18 s. The rest of the 1.2 s is for slowing at the end and the detour from the
    // planned line.
    EXPECT_LE(t, ideal + 1.2f) << "speed " << c.speed;
    EXPECT_NEAR(PositionOf(a).y, 0.0f, 0.05f) << "height from the mesh";
    // Removed before the next case, whose agent walks to the same goal and would find this one
    // standing on it.
    a->Owner().GetWorld().DestroyImmediate(&a->Owner());
  }
}

TEST_P(AgentModes, OrdersAreTakenInTheNextUpdate) {
  NavMeshAgent* a = Spawn(Vec3(-10, 0, -10));
  // At z = -10 the line runs clear of the building, which reaches only to z = -5, so the path is a
  // single straight piece of 20 m.
  ASSERT_TRUE(a->SetDestination(Vec3(10, 0, -10)));
  EXPECT_FALSE(a->HasPath()) << "recorded, not yet planned";
  EXPECT_EQ(a->Velocity(), Vec3(0.0f));
  world.Step(FRAME);
  EXPECT_TRUE(a->HasPath());
  EXPECT_EQ(a->PathStatus(), NavMeshPathStatus::Complete);
  EXPECT_GT(HorizontalSpeed(a->Velocity()), 0.0f);
  EXPECT_NEAR(a->RemainingDistance(), 20.0f, 0.2f);
  EXPECT_NEAR(Horizontal(a->SteeringTarget(), Vec3(10, 0, -10)), 0.0f, 0.05f)
      << "a straight path's next corner is its end";
}

TEST_P(AgentModes, UnreachableDestinationLeadsToTheNearestReachablePoint) {
  NavMeshAgent* a = Spawn(Vec3(-15, 0, 3));
  // The west face at x = -5 is 3 m from this point and the faces in z are 5 m away, so the nearest
  // reachable ground is to the west, about 0.6 m outside the face to leave room for the agent.
  ASSERT_TRUE(a->SetDestination(Vec3(-2, 0, 0)));  // inside the building
  ASSERT_GE(RunUntilNear(a, Vec3(-5.6f, 0, 0), 0.3f, 10.0f), 0.0f) << "stands outside the face nearest the target";
  EXPECT_EQ(a->PathStatus(), NavMeshPathStatus::Partial);
  // Destination gives the reachable point the path leads to, not the point that was asked for.
  EXPECT_NEAR(Horizontal(a->Destination(), Vec3(-5.6f, 0, 0)), 0.0f, 0.2f);
}

TEST_P(AgentModes, FollowsAComputedPathAndRefusesForeignOrInvalidOnes) {
  NavMeshAgent* a = Spawn(Vec3(-10, 0, 0));
  NavMeshPath path;
  ASSERT_TRUE(a->CalculatePath(Vec3(10, 0, 0), path));
  ASSERT_TRUE(a->SetPath(path));
  world.Step(FRAME);
  EXPECT_TRUE(a->HasPath()) << "a known path needs no search";
  EXPECT_FALSE(a->PathPending());
  // One step has already been walked, hence the tolerance.
  EXPECT_NEAR(a->RemainingDistance(), path.Length(), 0.3f);
  EXPECT_GE(RunUntilNear(a, Vec3(10, 0, 0), 0.1f, 12.0f), 0.0f);

  World other;
  auto& otherNav = other.GetSystem<NavMeshSystem>();
  // Built from the same input as the agent's own mesh, so a path is refused for belonging to
  // another mesh even when the geometry is identical.
  ASSERT_TRUE(otherNav.SetNavMesh(navtest::Build(navtest::SquareWithBuilding())));
  NavMeshPath foreign;
  ASSERT_TRUE(otherNav.CalculatePath(Vec3(10, 0, 0), Vec3(-10, 0, 0), foreign));
  engine::LogCapture log;
  EXPECT_FALSE(a->SetPath(foreign)) << "made on another mesh";
  EXPECT_TRUE(log.Contains("another navigation mesh"));
  // A path that was never calculated is refused as well.
  EXPECT_FALSE(a->SetPath(NavMeshPath{}));
}

TEST_P(AgentModes, WarpMovesTheAgentAndItsObjectAndClearsThePath) {
  NavMeshAgent* a = Spawn(Vec3(-10, 0, -10));
  a->SetDestination(Vec3(10, 0, -10));
  Run(0.5f);
  // The 0.4 m of height is within reach of the mesh and is dropped: the agent lands at y = 0.
  ASSERT_TRUE(a->Warp(Vec3(-10, 0.4f, 12)));
  EXPECT_NEAR(glm::distance(PositionOf(a), Vec3(-10, 0, 12)), 0.0f, 0.01f) << "moved at once, onto the mesh";
  EXPECT_FALSE(a->HasPath());
  EXPECT_EQ(a->Velocity(), Vec3(0.0f));
  // Half a second is enough for a surviving order to show, since the agent would have set off
  // toward x = 10 again.
  Run(0.5f);
  EXPECT_NEAR(Horizontal(PositionOf(a), Vec3(-10, 0, 12)), 0.0f, 0.01f) << "no path: it stays";

  // A refused warp changes nothing; the agent is still where the last one put it.
  EXPECT_FALSE(a->Warp(Vec3(0, 0, 0))) << "inside the building: not on the mesh";
  EXPECT_NEAR(Horizontal(PositionOf(a), Vec3(-10, 0, 12)), 0.0f, 0.01f);

  a->SetEnabled(false);
  EXPECT_FALSE(a->Warp(Vec3(10, 0, 10))) << "a disabled agent leaves its object alone";
  EXPECT_NEAR(Horizontal(PositionOf(a), Vec3(-10, 0, 12)), 0.0f, 0.01f);
}

TEST_P(AgentModes, DisabledAgentLeavesItsObjectToOthers) {
  NavMeshAgent* a = Spawn(Vec3(-10, 0, -10));
  a->SetDestination(Vec3(10, 0, -10));
  Run(0.5f);
  a->SetEnabled(false);
  // No step has run since SetEnabled, so the agent leaves the system at once.
  EXPECT_EQ(nav.AgentCount(), 0);
  EXPECT_FALSE(a->IsOnNavMesh());
  EXPECT_FALSE(a->SetDestination(Vec3(0, 0, 12)));
  const Vec3 held(3, 1.5f, 15);  // off the ground, as physics might hold it
  a->Owner().GetTransform().SetPosition(held);
  Run(1.0f);
  // Compared exactly: any write by the navigation, even a small snap to the ground, would show.
  EXPECT_EQ(PositionOf(a), held);

  a->SetEnabled(true);
  EXPECT_TRUE(a->IsOnNavMesh()) << "re-enabled: placed where its object is";
  // Enabling projects the object from 1.5 m up onto the ground below it. The order from before the
  // switch is forgotten, as the next check shows.
  EXPECT_NEAR(glm::distance(PositionOf(a), Vec3(3, 0, 15)), 0.0f, 0.01f);
  EXPECT_FALSE(a->HasPath());
}

TEST_P(AgentModes, TimeScaleZeroFreezesAgents) {
  NavMeshAgent* a = Spawn(Vec3(-10, 0, -10));
  a->angularSpeed = 30.0f;  // still turning toward its path (+X) when the game stops
  a->SetDestination(Vec3(10, 0, -10));
  Run(0.5f);
  world.GetTime().SetTimeScale(0.0f);
  const Vec3 at = PositionOf(a);
  const engine::Quat facing = a->Owner().GetTransform().Rotation();
  // Makes sure the freeze is tested in mid-turn. At 30 degrees a second, half a second turns the
  // object about 15 of the 90 degrees it needs, leaving some 75.
  ASSERT_GT(std::abs(engine::YawOf(a->Owner().GetTransform().Forward()) - 90.0f), 45.0f);
  Run(1.0f);
  // Exact equality, because with no time passing the position must not be rewritten even slightly.
  EXPECT_EQ(PositionOf(a), at);
  EXPECT_TRUE(a->Owner().GetTransform().Rotation() == facing) << "nor does it turn";
  world.GetTime().SetTimeScale(1.0f);
  Run(0.5f);
  EXPECT_GT(Horizontal(PositionOf(a), at), 1.0f);
}

TEST_P(AgentModes, ObjectMovedByOthersTakesTheAgentAlongTowardItsDestination) {
  struct Case {
    const char* what;
    Vec3 moveTo;
  };
  // After half a second the agent is near x = -9. The push puts it about 1.5 m further along; the
  // teleport puts it on the other side of the building, where the old path is no use and the
  // straight line to the goal is blocked.
  for (const Case& c : {Case{"pushed", Vec3(-7.5f, 0, -9.5f)}, Case{"teleported", Vec3(-10, 0, 12)}}) {
    NavMeshAgent* a = Spawn(Vec3(-10, 0, -10));
    const Vec3 goal(10, 0, -10);
    a->SetDestination(goal);
    Run(0.5f);
    a->Owner().GetTransform().SetPosition(c.moveTo);
    world.Step(FRAME);
    // The 0.2 m leaves room for the one frame of walking that follows the move.
    EXPECT_LT(Horizontal(PositionOf(a), c.moveTo), 0.2f) << c.what << ": the agent continues from there";
    EXPECT_GE(RunUntilNear(a, goal, 0.2f, 15.0f), 0.0f) << c.what << ": and still reaches its destination";
    world.DestroyImmediate(&a->Owner());
  }
}

TEST_P(AgentModes, AnAgentUnderAMovingObjectKeepsItsWorldPositionEvenUnderAnotherAgent) {
  // The agent's object hangs under a parent that others move (a plain
  // object), or under another agent's object, which the navigation itself
  // moves during the update, before or after the child's write.
  struct Case {
    const char* what;
    bool parentIsAgent;
  };
  for (const Case& c : {Case{"under a plain object", false}, Case{"under a walking agent", true}}) {
    NavMeshAgent* walker = c.parentIsAgent ? Spawn(Vec3(-10, 0, -12)) : nullptr;
    SceneObject* parent = walker ? &walker->Owner() : world.CreateObject("carrier");
    if (walker) walker->SetDestination(Vec3(10, 0, -12));
    // Spawn is not used here, because the object needs its parent before the agent is added.
    SceneObject* o = world.CreateObject("rider");
    o->SetParent(parent);
    o->GetTransform().SetPosition(Vec3(-10, 0, 12));
    auto* a = o->AddComponent<NavMeshAgent>();
    a->SetEnabled(false);
    a->steering = steering;
    a->SetEnabled(true);
    ASSERT_TRUE(a->IsOnNavMesh()) << c.what;
    const Vec3 stands = PositionOf(a);
    for (int i = 0; i < 60; ++i) {
      if (!walker) parent->GetTransform().Translate(Vec3(0.02f, 0, 0));  // slid by others: 1.2 cm a frame
      world.Step(FRAME);
      // Checked in every frame: whichever way the parent moved, and whether before or after the
      // child was written, the object's world position has to match the agent's.
      ASSERT_LT(glm::distance(PositionOf(a), a->NextPosition()), 1e-3f) << c.what << ", frame " << i;
    }
    if (walker) {
      EXPECT_GT(Horizontal(PositionOf(walker), Vec3(-10, 0, -12)), 2.0f) << "the parent walked";
    }
    // Sixty moves of 0.02 m carry the rider 1.2 m under the plain parent, hence the bound of 1.3.
    // Under the walking agent, which covers more than 2 m, the rider may drift no more than a
    // millimetre.
    EXPECT_LT(Horizontal(PositionOf(a), stands), c.parentIsAgent ? 1e-3f : 1.3f)
        << c.what << ": an agent without orders stays where it stands, or follows the pushes of others";
    a->SetDestination(Vec3(10, 0, 12));
    EXPECT_GE(RunUntilNear(a, Vec3(10, 0, 12), 0.3f, 15.0f), 0.0f) << c.what << ": and walks its orders";
    world.DestroyImmediate(parent);
  }
}

TEST_P(AgentModes, DisablingOneAgentLeavesTheOthersWalkingWithoutAJump) {
  // Three walkers; the first leaves, so the last takes its place in the
  // system's lists: each must keep its own walk and object.
  NavMeshAgent* first = Spawn(Vec3(-12, 0, -12));
  NavMeshAgent* second = Spawn(Vec3(-12, 0, 12));
  NavMeshAgent* last = Spawn(Vec3(12, 0, 12));
  // The three goals lie in different places, so an agent that took over another's path would show
  // in its destination or its course.
  first->SetDestination(Vec3(12, 0, -12));
  second->SetDestination(Vec3(12, 0, 14));
  last->SetDestination(Vec3(12, 0, -14));
  Run(0.5f);
  first->SetEnabled(false);
  const Vec3 left = PositionOf(first);
  EXPECT_EQ(nav.AgentCount(), 2);
  // Same order as `walkers` in the loop, since both are indexed by k.
  Vec3 was[2] = {PositionOf(second), PositionOf(last)};
  for (int i = 0; i < 30; ++i) {
    world.Step(FRAME);
    NavMeshAgent* walkers[2] = {second, last};
    for (int k = 0; k < 2; ++k) {
      const Vec3 now = PositionOf(walkers[k]);
      ASSERT_TRUE(walkers[k]->HasPath()) << "walker " << k << ", frame " << i;
      // The most an agent can cover in a frame at 3.5 m/s, plus a millimetre for rounding;
      // anything longer means it was put in another's place.
      ASSERT_LE(Horizontal(now, was[k]), 3.5f * FRAME + 1e-3f) << "walker " << k << " jumped at frame " << i;
      // All three had half a second to reach 3.5 m/s, so a drop below 3 would mean the walk was
      // started again.
      ASSERT_GT(HorizontalSpeed(walkers[k]->Velocity()), 3.0f) << "walker " << k << " lost its pace at frame " << i;
      was[k] = now;
    }
  }
  EXPECT_NEAR(Horizontal(second->Destination(), Vec3(12, 0, 14)), 0.0f, 0.1f);
  EXPECT_NEAR(Horizontal(last->Destination(), Vec3(12, 0, -14)), 0.0f, 0.1f);
  EXPECT_GE(RunUntilNear(last, Vec3(12, 0, -14), 0.3f, 15.0f), 0.0f);
  EXPECT_EQ(PositionOf(first), left) << "the disabled one is left alone";
}

TEST_P(AgentModes, ResetPathAndStopBrakeTheAgent) {
  NavMeshAgent* a = Spawn(Vec3(-10, 0, -10));
  a->SetDestination(Vec3(10, 0, -10));
  Run(1.0f);
  a->SetStopped(true);
  // A second is ample: braking from 3.5 m/s at 8 m/s^2 takes about 0.44 s.
  Run(1.0f);
  EXPECT_LT(HorizontalSpeed(a->Velocity()), 0.01f);
  EXPECT_TRUE(a->HasPath()) << "a stopped agent keeps its path";
  a->SetStopped(false);
  Run(0.5f);
  EXPECT_GT(HorizontalSpeed(a->Velocity()), 1.0f);

  a->ResetPath();
  EXPECT_FALSE(a->HasPath());
  // Lets the braking finish first, so that the second run can demand that the agent does not move
  // at all.
  Run(1.0f);
  const Vec3 at = PositionOf(a);
  Run(1.0f);
  EXPECT_EQ(PositionOf(a), at);
  // Without a path, Destination gives the agent's own position.
  EXPECT_EQ(a->Destination(), a->NextPosition());
}

TEST_P(AgentModes, StoppingDistanceEndsTheWalkShortOfTheDestination) {
  NavMeshAgent* a = Spawn(Vec3(-15, 0, -12));
  a->stoppingDistance = 3.0f;
  const Vec3 goal(15, 0, -12);
  a->SetDestination(goal);
  // The 27 m up to the stopping distance take just under 8 s at 3.5 m/s, so the agent has come to
  // rest by now.
  Run(12.0f);
  const float left = Horizontal(PositionOf(a), goal);
  // Braking from 3.5 m/s at 8 m/s^2 takes 0.77 m.
  EXPECT_LE(left, 3.05f);
  // If braking starts only at 3 m, 3 - 0.77 = 2.23 m are left; if it starts earlier, the agent
  // rests near 3 m. The bounds of 2.0 and 3.05 accept both.
  EXPECT_GE(left, 2.0f);
  EXPECT_LT(HorizontalSpeed(a->Velocity()), 0.01f);
}

TEST_P(AgentModes, ConfigurationChangesTakeEffectInTheNextUpdate) {
  NavMeshAgent* a = Spawn(Vec3(-15, 0, -12), 2.0f);
  a->SetDestination(Vec3(15, 0, -12));
  Run(1.0f);
  EXPECT_NEAR(HorizontalSpeed(a->Velocity()), 2.0f, 0.05f);
  // A plain field with no setter: the change is noticed when the next update reads it. Going from
  // 2 to 5 m/s takes about 0.4 s at 8 m/s^2, so a second is enough.
  a->speed = 5.0f;
  Run(1.0f);
  EXPECT_NEAR(HorizontalSpeed(a->Velocity()), 5.0f, 0.05f);

  engine::LogCapture log;
  a->radius = -1.0f;
  Run(0.2f);
  Run(0.2f);
  // Two runs of many frames, one message: the same bad value is not reported again in each update.
  EXPECT_EQ(log.Count("out of range"), 1) << "clamped, reported once";
}

TEST_P(AgentModes, TurnsItsObjectTowardItsVelocityAtAngularSpeed) {
  NavMeshAgent* a = Spawn(Vec3(-10, 0, -12));  // facing +Z
  a->angularSpeed = 90.0f;
  a->SetDestination(Vec3(10, 0, -12));  // walking +X
  world.Step(FRAME);
  EXPECT_NEAR(engine::YawOf(a->Owner().GetTransform().Forward()), 90.0f * FRAME, 0.5f)
      << "one frame of turning: angularSpeed * dt";
  // Turning 90 degrees at 90 degrees a second takes 1 s. The extra half second checks that the
  // turn stops at the heading instead of running past it.
  Run(1.5f);
  EXPECT_NEAR(engine::YawOf(a->Owner().GetTransform().Forward()), 90.0f, 0.5f);
}

// Not parameterised, so it runs once, with the fixture's default of Crowd. Both agents walk the
// same line toward each other's side, which forces a meeting.
TEST_F(AgentFixture, HeadOnAgentsNeverOverlapAndPassEachOtherWithFullSteering) {
  for (bool full : {false, true}) {
    NavMeshAgent* a = Spawn(Vec3(-15, 0, -14));
    NavMeshAgent* b = Spawn(Vec3(1, 0, -14));
    a->fullSteering = b->fullSteering = full;
    a->SetDestination(Vec3(1, 0, -14));
    b->SetDestination(Vec3(-15, 0, -14));
    float closest = 1e9f;
    bool passed = false;
    for (float t = 0; t < 8.0f && !passed; t += FRAME) {
      world.Step(FRAME);
      // Measured between the agents in every frame, since an overlap could come and go before the
      // end of the walk.
      closest = std::min(closest, Horizontal(a->NextPosition(), b->NextPosition()));
      passed = Horizontal(a->NextPosition(), Vec3(1, 0, -14)) < 0.3f &&
               Horizontal(b->NextPosition(), Vec3(-15, 0, -14)) < 0.3f;
    }
    // The 0.95 allows 5 cm of overlap while the two are pushed apart. Without full steering only
    // this distance is checked, not whether they get past each other.
    EXPECT_GE(closest, 0.95f) << (full ? "full" : "cheap") << ": radii 0.5 keep them 1 m apart";
    if (full) {
      EXPECT_TRUE(passed) << "avoidance steers them round each other";
      EXPECT_GT(closest, 1.2f) << "avoidance keeps a margin";
    }
    world.DestroyImmediate(&a->Owner());
    world.DestroyImmediate(&b->Owner());
  }
}

TEST_P(AgentModes, AgentOffTheMeshIsPlacedOnceItsObjectComesWithinReach) {
  NavMeshAgent* a = Spawn(Vec3(0, 0, 0));  // inside the building
  EXPECT_TRUE(a->Enabled());
  EXPECT_FALSE(a->IsOnNavMesh());
  // Orders are refused while the agent is off the mesh; they are not kept for later.
  EXPECT_FALSE(a->SetDestination(Vec3(10, 0, 10)));
  Run(0.2f);
  EXPECT_EQ(PositionOf(a), Vec3(0, 0, 0)) << "an agent off the mesh does not move its object";
  a->Owner().GetTransform().SetPosition(Vec3(-10, 0.5f, 0));
  // One update is enough: the agent, still waiting, is placed at its object's new position and
  // brought down from 0.5 m to the ground.
  world.Step(FRAME);
  EXPECT_TRUE(a->IsOnNavMesh());
  EXPECT_NEAR(PositionOf(a).y, 0.0f, 0.01f);
}

TEST(NavMeshAgentCrowd, AgentsWaitingForAMeshArePlacedWhenItComes) {
  World world;
  auto& nav = world.GetSystem<NavMeshSystem>();
  SceneObject* o = world.CreateObject("dino");
  o->GetTransform().SetPosition(Vec3(-10, 0, -10));
  auto* a = o->AddComponent<NavMeshAgent>();
  EXPECT_FALSE(a->IsOnNavMesh());
  world.Step(FRAME);
  ASSERT_TRUE(nav.SetNavMesh(navtest::Build(navtest::SquareWithBuilding())));
  // No step in between: setting the mesh places the waiting agents itself, so they can take orders
  // at once.
  EXPECT_TRUE(a->IsOnNavMesh());
  EXPECT_TRUE(a->SetDestination(Vec3(10, 0, -10)));
}

TEST(NavMeshAgentCrowd, AFullCrowdLeavesAgentsOffTheMeshWithAnErrorUntilASlotFrees) {
  World world;
  auto& nav = world.GetSystem<NavMeshSystem>();
  NavMeshBuildSettings s;
  s.maxAgents = 2;
  ASSERT_TRUE(nav.SetNavMesh(navtest::Build(navtest::SquareWithBuilding(), s)));
  engine::LogCapture log;
  std::vector<NavMeshAgent*> agents;
  for (int i = 0; i < 3; ++i) {
    SceneObject* o = world.CreateObject("dino" + std::to_string(i));
    // At x = -10, -8 and -6 all three stand on open ground, so the third can be left out only for
    // want of a slot.
    o->GetTransform().SetPosition(Vec3(-10.0f + 2.0f * i, 0, -10));
    agents.push_back(o->AddComponent<NavMeshAgent>());
  }
  EXPECT_TRUE(agents[0]->IsOnNavMesh());
  EXPECT_TRUE(agents[1]->IsOnNavMesh());
  EXPECT_FALSE(agents[2]->IsOnNavMesh());
  // Moves the waiting agent to another good spot and runs an update; still there may be only one
  // message from it.
  agents[2]->Owner().GetTransform().SetPosition(Vec3(-5, 0, -12));
  world.Step(FRAME);
  EXPECT_EQ(log.Count("the crowd is full (maxAgents 2)"), 1) << "reported once per agent";

  world.DestroyImmediate(&agents[0]->Owner());
  world.Step(FRAME);
  EXPECT_EQ(nav.AgentCount(), 2);
  EXPECT_TRUE(agents[2]->IsOnNavMesh()) << "placed once a slot is free";
}

TEST(NavMeshAgentCrowd, AFullCrowdGrowsUpToMaxAgentsAndItsAgentsGoOnAsTheyWere) {
  World world;
  auto& nav = world.GetSystem<NavMeshSystem>();
  NavMeshBuildSettings s;
  constexpr int FIRST = NavMeshSystem::FIRST_CROWD_CAPACITY;
  // One more than twice the first capacity, so that the second growth cannot double again and has
  // to stop at maxAgents.
  s.maxAgents = 2 * FIRST + 1;
  ASSERT_TRUE(nav.SetNavMesh(navtest::Build(navtest::Ground(60.0f), s)));
  engine::LogCapture log;
  std::vector<NavMeshAgent*> agents;
  auto spawn = [&](int i) {
    SceneObject* o = world.CreateObject("dino" + std::to_string(i));
    // Rows of walkers 1.2 m apart, each walking to the far side and back.
    o->GetTransform().SetPosition(Vec3(-28.0f + 1.2f * static_cast<float>(i % 45), 0, -28.0f + 1.2f * (i / 45)));
    NavMeshAgent* a = o->AddComponent<NavMeshAgent>();
    agents.push_back(a);
    return a;
  };
  for (int i = 0; i < FIRST; ++i) spawn(i)->SetDestination(Vec3(-20.0f + 0.3f * static_cast<float>(i % 100), 0, 25));
  // A few slots free again, then some frames of walking: a crowd with holes and paths under way.
  for (int i : {3, 50, 51, 200}) world.DestroyImmediate(&agents[static_cast<size_t>(i)]->Owner());
  // From the highest index down, so that an erase does not shift the entries still to be removed.
  for (int i : {200, 51, 50, 3}) agents.erase(agents.begin() + i);
  for (int f = 0; f < 30; ++f) world.Step(navtest::FRAME);
  // Refills the four freed slots, which brings the crowd to exactly its first capacity. These four
  // get no destination, so they also cover agents without a path.
  for (int i = 0; i < 4; ++i) spawn(FIRST + i);

  struct Seen {
    Vec3 position, velocity, steering;
    bool hasPath;
    float remaining;
  };
  std::vector<Seen> before;
  for (NavMeshAgent* a : agents)
    before.push_back({a->NextPosition(), a->Velocity(), a->SteeringTarget(), a->HasPath(), a->RemainingDistance()});
  // The full crowd takes one more: it grows, and nobody already in it notices.
  ASSERT_EQ(nav.CrowdCapacity(), FIRST);
  // The spawn alone makes the crowd grow. No step runs before the comparison below, which is why
  // it can ask for exact equality.
  NavMeshAgent* extra = spawn(2 * FIRST);
  EXPECT_TRUE(extra->IsOnNavMesh());
  EXPECT_EQ(nav.CrowdCapacity(), 2 * FIRST);
  // Stops one short of the end: `spawn` has appended `extra`, which has no entry in `before`.
  for (size_t i = 0; i + 1 < agents.size(); ++i) {
    const Seen now{agents[i]->NextPosition(), agents[i]->Velocity(), agents[i]->SteeringTarget(), agents[i]->HasPath(),
                   agents[i]->RemainingDistance()};
    ASSERT_EQ(now.position, before[i].position) << i;
    ASSERT_EQ(now.velocity, before[i].velocity) << i;
    ASSERT_EQ(now.steering, before[i].steering) << i;
    ASSERT_EQ(now.hasPath, before[i].hasPath) << i;
    ASSERT_EQ(now.remaining, before[i].remaining) << i;
  }
  // On walking their paths: a second later each is a metre or more nearer its end.
  for (int f = 0; f < 60; ++f) world.Step(navtest::FRAME);
  // The agents spawned without a destination have nothing to shorten, so only those that had a
  // path are compared.
  for (size_t i = 0; i + 1 < agents.size(); ++i)
    if (before[i].hasPath) EXPECT_LT(agents[i]->RemainingDistance(), before[i].remaining - 1.0f) << i;
  // Up to maxAgents and no further.
  const int room = s.maxAgents - static_cast<int>(agents.size());
  // Three more than there is room for: the last three are refused and log one error each, while
  // the capacity ends at maxAgents.
  for (int i = 0; i < room + 3; ++i) spawn(2 * FIRST + 1 + i);
  EXPECT_EQ(log.Count("the crowd is full (maxAgents " + std::to_string(s.maxAgents) + ")"), 3);
  EXPECT_EQ(nav.CrowdCapacity(), s.maxAgents);
}

TEST(NavMeshCacheUse, SameKeyAndDataShareOneMeshChangedDataBuildsAgain) {
  // The cache is shared by the whole process, so it is emptied here and again at the end;
  // otherwise meshes could pass between tests.
  engine::NavMeshCache::Shared().Clear();
  World world;
  auto& nav = world.GetSystem<NavMeshSystem>();
  auto first = nav.BuildOrGetCached("Maps/Test", navtest::SquareWithBuilding(), {});
  ASSERT_TRUE(first) << first.error;
  World copy;
  auto second = copy.GetSystem<NavMeshSystem>().BuildOrGetCached("Maps/Test", navtest::SquareWithBuilding(), {});
  // The same mesh object, not merely an equal one, even though another world asked for it.
  EXPECT_EQ(second.mesh, first.mesh) << "a second copy of the map reuses the build";
  EXPECT_EQ(nav.GetNavMesh(), first.mesh);

  engine::LogCapture log;
  auto edited = navtest::SquareWithBuilding();
  // The building moves by 2 m while the key stays the same, so the cache has to compare the data
  // as well as the key.
  edited.obstacles[0].center.x = 2.0f;
  auto third = nav.BuildOrGetCached("Maps/Test", edited, {});
  ASSERT_TRUE(third);
  EXPECT_NE(third.mesh, first.mesh);
  EXPECT_TRUE(log.Contains("built again"));

  SceneObject* o = world.CreateObject("dino");
  o->GetTransform().SetPosition(Vec3(-10, 0, -10));
  auto* a = o->AddComponent<NavMeshAgent>();
  ASSERT_TRUE(a->IsOnNavMesh());
  // An input without ground cannot be built. The failure also takes away the mesh in use, and with
  // it the agent's place.
  auto failed = nav.BuildOrGetCached("Maps/Broken", engine::NavMeshBuildInput{}, {});
  EXPECT_FALSE(failed);
  EXPECT_TRUE(log.Contains("'Maps/Broken' failed to build: input: no walkable ground"));
  EXPECT_EQ(nav.GetNavMesh(), nullptr) << "no stale mesh of the previous map";
  EXPECT_FALSE(a->IsOnNavMesh());
  engine::NavMeshCache::Shared().Clear();
}

TEST(NavigationComponents, RegisterTheAgentAndItsConfigurableFields) {
  engine::RegisterNavigationComponents();
  // Called twice on purpose: registering again must do no harm.
  engine::RegisterNavigationComponents();
  const engine::ComponentType* type = engine::ComponentRegistry::Instance().Find("NavMeshAgent");
  ASSERT_NE(type, nullptr);
  auto made = type->create();
  // The factory hands back a base pointer; the cast proves that the name is bound to the right
  // class.
  auto* agent = dynamic_cast<NavMeshAgent*>(made.get());
  ASSERT_NE(agent, nullptr);

  // Resolves nothing, which is enough here: the fields read below are numbers, flags and an enum,
  // and none of them refers to an object, template or asset.
  struct NoContext : engine::FieldContext {
    SceneObject* ResolveObject(const std::string&) override { return nullptr; }
    engine::TemplatePtr LoadTemplate(const std::string&, std::string&) override { return nullptr; }
    bool TemplateHas(const engine::TemplatePtr&, const std::type_info&) override { return false; }
    std::shared_ptr<const void> LoadAsset(const std::type_info&, const std::string&, std::string&) override {
      return nullptr;
    }
  } ctx;
  const nlohmann::json fields = nlohmann::json::parse(R"({"speed": 6, "acceleration": 12, "angularSpeed": 240,
      "radius": 0.8, "height": 1.5, "stoppingDistance": 2, "updatePosition": false, "updateRotation": false,
      "fullSteering": true, "steering": 1})");
  // Goes through each field's registered reader by its name, so a missing registration fails with
  // the name of the field.
  for (auto it = fields.begin(); it != fields.end(); ++it) {
    const engine::FieldInfo* f = type->FindField(it.key());
    ASSERT_NE(f, nullptr) << it.key();
    std::string error;
    ASSERT_TRUE(f->read(*agent, it.value(), ctx, error)) << it.key() << ": " << error;
  }
  EXPECT_EQ(agent->speed, 6.0f);
  EXPECT_EQ(agent->acceleration, 12.0f);
  EXPECT_EQ(agent->angularSpeed, 240.0f);
  EXPECT_EQ(agent->radius, 0.8f);
  EXPECT_EQ(agent->height, 1.5f);
  EXPECT_EQ(agent->stoppingDistance, 2.0f);
  EXPECT_FALSE(agent->updatePosition);
  EXPECT_FALSE(agent->updateRotation);
  EXPECT_TRUE(agent->fullSteering);
  EXPECT_EQ(agent->steering, NavMeshSteering::Corners);
  std::string error;
  // 0 and 1 are the two steering modes, so 2 has to be refused instead of being cast into the
  // enum.
  EXPECT_FALSE(type->FindField("steering")->read(*agent, nlohmann::json(2), ctx, error)) << "no third mode";
}
