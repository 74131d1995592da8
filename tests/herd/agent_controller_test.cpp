/*
 * Drives AgentController through a real world and nav mesh: each fixture test builds a 40 m square
 * with one building, spawns an object whose NavMeshAgent is added before its controller, then
 * reads back the agent's destination, the speed or the position. The first world step after Spawn
 * runs the start-up, which puts the object on the mesh and notes the agent's speed, so tests that
 * rely on either step once before giving orders. The advert test uses the ads launch fixture
 * instead, because it needs an advert that is really showing.
 */
#include "herd/agent_controller.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/nav_mesh_builder.h"
#include "engine/navigation/nav_mesh_system.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "../services/ads_fixture.h"

using engine::Vec3;

namespace {

constexpr float FRAME = 1.0f / 60.0f;

// Height is left out so that a small offset of the mesh surface does not count; tests that care
// about it check y separately.
float Horizontal(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// 40 x 40 m of ground centred on the origin (walkable to about 19.5 with the 0.5 m
// clearance) with a 10 x 10 m building in the middle.
struct AgentControllerFixture : ::testing::Test {
  engine::World world;
  // Declared after world because its initialiser reads world, and members are built in declaration
  // order.
  engine::NavMeshSystem& nav = world.GetSystem<engine::NavMeshSystem>();

  void SetUp() override {
    engine::NavMeshBuildInput in;
    in.groundRects.push_back({Vec3(0.0f), engine::Vec2(40.0f)});
    // A centre and half extents: the box spans -5 to 5 in x and z and 0 to 8 in y. With the 0.5 m
    // clearance the mesh therefore starts 5.5 m from the origin.
    in.obstacles.push_back({Vec3(0, 4, 0), Vec3(5, 4, 5), 0.0f});
    engine::NavMeshBuildResult r = engine::BuildNavMesh(in, {});
    ASSERT_TRUE(r) << r.error;
    ASSERT_TRUE(nav.SetNavMesh(r.mesh));
  }

  // The speed is set before the controller is added, so the controller's start-up finds it on the
  // agent.
  AgentController* Spawn(const Vec3& at, float speed = 4) {
    engine::SceneObject* o = world.CreateObject("dino");
    o->GetTransform().SetPosition(at);
    o->AddComponent<engine::NavMeshAgent>()->speed = speed;
    return o->AddComponent<AgentController>();
  }
  void Run(float seconds) {
    // Rounds to whole frames: 0.5 s gives 30 steps. A plain cast could turn 29.999 into 29 and
    // lose one.
    for (int i = 0, n = static_cast<int>(std::lround(seconds / FRAME)); i < n; ++i) world.Step(FRAME);
  }
};

}  // namespace

// The search radius doubles after each miss. From 0.3 it goes 0.6, 1.2, 2.4, 4.8, 9.6, 19.2 and
// 38.4; a miss at 19.2 still doubles, while one at 21 ends the search.
TEST_F(AgentControllerFixture, FindClosestNavPointWidensUpTo38Point4) {
  AgentController* c = Spawn(Vec3(-15, 0, -15));
  struct Case {
    Vec3 from;
    float distance;
    bool found;
    Vec3 expected;  // when found
  };
  const Case cases[] = {
      {Vec3(-12, 0, 12), 0.3f, true, Vec3(-12, 0, 12)},  // on the mesh
      {Vec3(0, 0, 25), 0.3f, true, Vec3(0, 0, 19.5f)},   // 5.5 m out: found at radius 9.6
      {Vec3(0, 0, 57), 0.3f, true, Vec3(0, 0, 19.5f)},   // 37.5 m out: the last radius, 38.4
      {Vec3(0, 0, 60), 0.3f, false, Vec3(0.0f)},         // 40.5 m out: nothing within 38.4
      {Vec3(0, 0, 57), 21.0f, false, Vec3(0.0f)},        // above 20 the first miss is final
      {Vec3(0, 0, 57), 19.0f, true, Vec3(0, 0, 19.5f)},  // 19 then 38 finds it
      {Vec3(0, 0, 25), 0.0f, false, Vec3(0.0f)},         // nothing to double: gives up at once
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "from z " << k.from.z << " x " << k.from.x << " distance " << k.distance);
    const Vec3 p = c->FindClosestNavPoint(k.from, k.distance);
    if (k.found) {
      EXPECT_NEAR(Horizontal(p, k.expected), 0.0f, 0.45f);
      EXPECT_NEAR(p.y, 0.0f, 0.3f);
    } else {
      // A failed search gives the zero vector. The origin lies inside the building here, so it
      // cannot be confused with a point found on the mesh.
      EXPECT_EQ(p, Vec3(0.0f));
    }
  }
}

TEST_F(AgentControllerFixture, StartUpDropsTheObjectOnTheMeshAndKeepsItsSpeed) {
  AgentController* near = Spawn(Vec3(23, 3, 10), 5.5f);
  // 50.5 m beyond the walkable edge, out of reach of the widest search, while the other object is
  // only 3.5 m out.
  AgentController* lost = Spawn(Vec3(0, 0, 70), 2);
  world.Step(FRAME);
  EXPECT_NEAR(Horizontal(near->GetTransform().Position(), Vec3(19.5f, 0, 10)), 0.0f, 0.45f);
  EXPECT_NEAR(near->GetTransform().Position().y, 0.0f, 0.3f);
  EXPECT_EQ(lost->GetTransform().Position(), Vec3(0.0f)) << "no mesh within 38.4: the world origin";
  // Passing false leaves the initial speed alone, so the reset must bring back the 5.5 noted at
  // start-up and not 8.
  near->SetSpeed(8, false, 0);
  near->ResetSpeed();
  EXPECT_FLOAT_EQ(near->GetSpeed(), 5.5f);
}

TEST_F(AgentControllerFixture, SpeedChangesRestoreThePreviousSpeedAfterTheirDuration) {
  struct Case {
    bool setAsInitial;
    float duration;
    float speedAfter;    // once the duration is over
    float initialAfter;  // what ResetSpeed gives then
  };
  const Case cases[] = {
      {false, 1.0f, 4, 4},
      {true, 1.0f, 4, 4},  // the initial speed comes back too
      {true, 0.0f, 9, 9},  // for good
      {false, 0.0f, 9, 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "setAsInitial " << k.setAsInitial << " duration " << k.duration);
    AgentController* c = Spawn(Vec3(-15, 0, -15), 4);
    world.Step(FRAME);
    c->SetSpeed(9, k.setAsInitial, k.duration);
    EXPECT_FLOAT_EQ(c->GetSpeed(), 9);
    Run(0.5f);
    EXPECT_FLOAT_EQ(c->GetSpeed(), 9) << "half way";
    // 0.5 + 0.6 s puts the clock at 1.1 s, just past the 1 s duration.
    Run(0.6f);
    EXPECT_FLOAT_EQ(c->GetSpeed(), k.speedAfter);
    // Moves the speed away from both 4 and 9, so the value read after ResetSpeed can only come
    // from the reset.
    c->SetSpeed(1, false, 0);
    c->ResetSpeed();
    EXPECT_FLOAT_EQ(c->GetSpeed(), k.initialAfter);
    world.DestroyImmediate(&c->Owner());
  }
}

TEST_F(AgentControllerFixture, GoToHonoursItsCooldown) {
  AgentController* c = Spawn(Vec3(-15, 0, -15), 0.0f);  // standing still: only orders change
  world.Step(FRAME);
  engine::NavMeshAgent* agent = c->Agent();
  // Disabled first so that the order is seen to switch the agent on.
  agent->SetEnabled(false);
  auto destination = [&] { return agent->Destination(); };

  c->GoTo(Vec3(15, 0, -15), false, 2);
  EXPECT_TRUE(agent->Enabled()) << "an order enables the agent";
  EXPECT_NEAR(Horizontal(destination(), Vec3(15, 0, -15)), 0.0f, 0.1f);
  EXPECT_FLOAT_EQ(c->Cooldown(), 2);

  Run(1.0f);
  c->GoTo(Vec3(-15, 0, 15), false, 2);
  EXPECT_NEAR(Horizontal(destination(), Vec3(15, 0, -15)), 0.0f, 0.1f) << "1 s later: ignored";
  EXPECT_NEAR(c->Cooldown(), 1.0f, 2 * FRAME);

  // About 1 s of the cooldown is left; the two extra frames cover rounding in the summed frame
  // times.
  Run(1.0f + 2 * FRAME);
  c->GoTo(Vec3(-15, 0, 15), false, 2);
  EXPECT_NEAR(Horizontal(destination(), Vec3(-15, 0, 15)), 0.0f, 0.1f) << "after 2 s: accepted";

  // The order just accepted started a new 2 s cooldown, yet an order with a cooldown of 0 passes
  // it and leaves 0 behind.
  c->GoTo(Vec3(15, 0, 15), false, 0);
  EXPECT_NEAR(Horizontal(destination(), Vec3(15, 0, 15)), 0.0f, 0.1f) << "no cooldown: always accepted";
  EXPECT_EQ(c->Cooldown(), 0.0f);
}

TEST(AgentController, TheCooldownWaitsWhileAnAdvertCoversTheScreen) {
  ads_test::AdsLaunch l;
  l.ads().delayInterstitialOverride = 0;
  ASSERT_TRUE(l.UntilReady());
  engine::SceneObject* o = l.world.CreateObject("dino");
  o->AddComponent<engine::NavMeshAgent>();
  auto* c = o->AddComponent<AgentController>();
  l.Frames(1);
  c->GoTo(Vec3(5, 0, 5), false, 2);
  l.Seconds(0.5);
  const float before = c->Cooldown();
  EXPECT_NEAR(before, 1.5f, 0.05f);

  ASSERT_TRUE(l.ads().ShowRewarded([](bool) {}));
  ASSERT_TRUE(l.Until([&] { return l.ads().IsInterstitialOrRewardedVisible(); }));
  // The advert freezes game time; run the game clock anyway, so only the advert check holds the cooldown.
  l.world.GetTime().SetTimeScale(1);
  l.Seconds(0.5);
  ASSERT_TRUE(l.ads().IsInterstitialOrRewardedVisible());
  // Compared exactly: even one frame of counting down would change the value.
  EXPECT_EQ(c->Cooldown(), before);
}

TEST_F(AgentControllerFixture, GoToCanResetTheSpeed) {
  AgentController* c = Spawn(Vec3(-15, 0, -15), 4);
  world.Step(FRAME);
  c->SetSpeed(10, false, 0);
  c->GoTo(Vec3(15, 0, -15), false, 0);
  EXPECT_FLOAT_EQ(c->GetSpeed(), 10);
  c->GoTo(Vec3(15, 0, -15), true, 0);
  EXPECT_FLOAT_EQ(c->GetSpeed(), 4);
}

TEST_F(AgentControllerFixture, DestinationsFallBackToWhereTheMeshCanBeReached) {
  AgentController* c = Spawn(Vec3(-15, 0, 0), 6);
  world.Step(FRAME);
  engine::NavMeshAgent* agent = c->Agent();

  c->SetDestination(Vec3(10, 0, 0));  // reachable round the building
  EXPECT_NEAR(Horizontal(agent->Destination(), Vec3(10, 0, 0)), 0.0f, 0.1f);

  // The building's west side is the nearest: its walkable edge at x = -5.5 is 3.5 m away.
  c->SetDestination(Vec3(-2, 0, 0));  // inside the building: the nearest reachable point
  EXPECT_NEAR(Horizontal(agent->Destination(), Vec3(-5.5f, 0, 0)), 0.0f, 0.3f);
  // 9.5 m lie between the start and the edge, and 3 s at speed 6 covers up to 18 m.
  Run(3.0f);
  EXPECT_NEAR(Horizontal(c->GetTransform().Position(), Vec3(-5.5f, 0, 0)), 0.0f, 0.4f);

  c->Disable();
  EXPECT_FALSE(agent->Enabled());
  const Vec3 before = agent->Destination();
  c->SetDestination(Vec3(15, 0, 15));  // a disabled agent takes no order
  EXPECT_EQ(agent->Destination(), before);
}

TEST_F(AgentControllerFixture, SetRangeScalesTheAgentRadius) {
  AgentController* c = Spawn(Vec3(-15, 0, -15));
  c->Agent()->radius = 0.5f;
  c->SetRange(3);
  EXPECT_FLOAT_EQ(c->Agent()->radius, 1.5f);
}
