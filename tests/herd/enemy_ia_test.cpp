#include "herd/enemy_ia.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/nav_mesh_builder.h"
#include "engine/navigation/nav_mesh_system.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "game/game.h"
#include "game/way_points.h"
#include "herd/dino.h"

using engine::Vec3;

namespace {

constexpr float FRAME = 1.0f / 60.0f;

float Horizontal(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The plainest dinosaur: no herd, no colour.
class StandingDino : public Dino {
 public:
  DinoLeader* Leader() const override { return nullptr; }
  bool HasLeader() const override { return false; }
  void SetColor() override {}
  void Lose() override {}
};

// 40 x 40 m of ground with a 10 x 10 m building in the middle, a Game that can be
// put in any state, and a map whose waypoints the test places.
struct EnemyIAFixture : ::testing::Test {
  engine::LogCapture quiet;  // the bare Game reports its missing services
  engine::World world;
  engine::NavMeshSystem& nav = world.GetSystem<engine::NavMeshSystem>();
  Game* game = nullptr;
  engine::SceneObject* map = nullptr;

  void SetUp() override {
    engine::NavMeshBuildInput in;
    in.groundRects.push_back({Vec3(0.0f), engine::Vec2(40.0f)});
    in.obstacles.push_back({Vec3(0, 4, 0), Vec3(5, 4, 5), 0.0f});
    engine::NavMeshBuildResult r = engine::BuildNavMesh(in, {});
    ASSERT_TRUE(r) << r.error;
    ASSERT_TRUE(nav.SetNavMesh(r.mesh));
    game = world.CreateObject("Game")->AddComponent<Game>();
    world.Step(FRAME);  // its start step passes through Playing to Home
    ASSERT_EQ(game->state(), States::Home);
  }

  // A WayPoints set with one waypoint per position.
  std::vector<engine::SceneObject*> Waypoints(std::initializer_list<Vec3> points) {
    map = world.CreateObject("Map");
    std::vector<engine::SceneObject*> out;
    for (const Vec3& p : points) {
      engine::SceneObject* w = world.CreateObject("wp");
      w->SetParent(map, false);
      w->GetTransform().SetPosition(p);
      w->AddComponent<WayPoint>();
      out.push_back(w);
    }
    map->AddComponent<WayPoints>();
    return out;
  }

  EnemyIA* Roamer(const Vec3& at, float speed = 0,
                 engine::NavMeshSteering steering = engine::NavMeshSteering::Crowd) {
    engine::SceneObject* o = world.CreateObject("roamer");
    o->GetTransform().SetPosition(at);
    auto* agent = o->AddComponent<engine::NavMeshAgent>();
    agent->speed = speed;
    agent->SetEnabled(false);  // placed by its mode from the start, as a template's field would be
    agent->steering = steering;
    agent->SetEnabled(true);
    agent->updateRotation = false;  // facing is the roamer's business
    o->AddComponent<StandingDino>();
    return o->AddComponent<EnemyIA>();
  }
  static engine::NavMeshAgent* AgentOf(EnemyIA* ia) { return ia->Owner().GetComponent<engine::NavMeshAgent>(); }
  void Run(float seconds) {
    for (int i = 0, n = static_cast<int>(std::lround(seconds / FRAME)); i < n; ++i) world.Step(FRAME);
  }
};

}  // namespace

TEST_F(EnemyIAFixture, RoamsOnlyWhileTheLevelIsPlayed) {
  auto wps = Waypoints({Vec3(15, 0, 15)});
  EnemyIA* ia = Roamer(Vec3(-15, 0, -15));
  Run(1.2f);
  EXPECT_EQ(ia->CurrentWaypoint(), nullptr) << "on the home screen nothing is chosen";
  EXPECT_FALSE(AgentOf(ia)->HasPath());

  game->state(States::Playing);
  Run(0.5f + 2 * FRAME);
  ASSERT_NE(ia->CurrentWaypoint(), nullptr);
  EXPECT_EQ(&ia->CurrentWaypoint()->Owner(), wps[0]);
  EXPECT_NEAR(Horizontal(AgentOf(ia)->Destination(), Vec3(15, 0, 15)), 0.0f, 0.1f);
  EXPECT_NEAR(ia->DistToWaypoint(), glm::distance(Vec3(-15, 0, -15), Vec3(15, 0, 15)), 0.1f);
}

TEST_F(EnemyIAFixture, ANewWaypointComesAtTheFirstUpdateWithin5Units) {
  auto wps = Waypoints({Vec3(15, 0, 15)});
  EnemyIA* ia = Roamer(Vec3(-15, 0, -15));
  game->state(States::Playing);
  Run(0.5f + 2 * FRAME);
  ASSERT_NE(ia->CurrentWaypoint(), nullptr);

  // Still on the way (the waypoint moved, 6 units from the roamer): the order stands.
  wps[0]->GetTransform().SetPosition(Vec3(-9, 0, -15));
  Run(0.5f);
  EXPECT_NEAR(Horizontal(AgentOf(ia)->Destination(), Vec3(15, 0, 15)), 0.0f, 0.1f);

  // Within 5: the next update draws again (the only waypoint, now here) and sends it there.
  wps[0]->GetTransform().SetPosition(Vec3(-11, 0, -15));
  Run(0.25f);
  EXPECT_NEAR(Horizontal(AgentOf(ia)->Destination(), Vec3(15, 0, 15)), 0.0f, 0.1f) << "not before the update";
  Run(0.25f + 2 * FRAME);
  EXPECT_NEAR(Horizontal(AgentOf(ia)->Destination(), Vec3(-11, 0, -15)), 0.0f, 0.1f);
}

TEST_F(EnemyIAFixture, ARoamerWalksFromWaypointToWaypoint) {
  Waypoints({Vec3(-15, 0, 15), Vec3(15, 0, -15), Vec3(15, 0, 15)});
  EnemyIA* ia = Roamer(Vec3(-15, 0, -15), 8);
  game->state(States::Playing);
  int picks = 0;
  WayPoint* last = nullptr;
  for (float t = 0; t < 30; t += FRAME) {
    world.Step(FRAME);
    if (ia->CurrentWaypoint() != last) {
      last = ia->CurrentWaypoint();
      ++picks;
    }
  }
  EXPECT_GE(picks, 3) << "it arrives and moves on";
}

TEST_F(EnemyIAFixture, ARoamerOffTheMeshIsWarpedOntoItThenSentOn) {
  Waypoints({Vec3(15, 0, 15)});
  EnemyIA* ia = Roamer(Vec3(-1, 0, 0));  // inside the building
  engine::NavMeshAgent* agent = AgentOf(ia);
  world.Step(FRAME);
  ASSERT_FALSE(agent->IsOnNavMesh());
  game->state(States::Playing);
  Run(0.5f + 2 * FRAME);
  EXPECT_TRUE(agent->IsOnNavMesh());
  EXPECT_NEAR(Horizontal(ia->GetTransform().Position(), Vec3(-5.5f, 0, 0)), 0.0f, 0.3f) << "nearest mesh point";
  EXPECT_FALSE(agent->HasPath()) << "warped, not yet sent";
  // The waypoint is far: the roamer must not stand there for good.
  Run(0.5f);
  EXPECT_NEAR(Horizontal(agent->Destination(), Vec3(15, 0, 15)), 0.0f, 0.1f);
}

TEST_F(EnemyIAFixture, TheComponentSwitchesItsAgentButKeepsUpdating) {
  auto wps = Waypoints({Vec3(15, 0, 15)});
  EnemyIA* ia = Roamer(Vec3(-15, 0, -15));
  engine::NavMeshAgent* agent = AgentOf(ia);
  game->state(States::Playing);
  Run(0.5f + 2 * FRAME);
  ia->SetEnabled(false);  // a follower joined a herd
  EXPECT_FALSE(agent->Enabled());
  ia->SetEnabled(true);
  EXPECT_TRUE(agent->Enabled());

  ia->SetEnabled(false);
  agent->SetEnabled(true);  // its own code enables the agent again (chasing its leader)
  wps[0]->GetTransform().SetPosition(Vec3(-12, 0, -15));
  Run(0.5f + 2 * FRAME);
  EXPECT_NEAR(Horizontal(agent->Destination(), Vec3(-12, 0, -15)), 0.0f, 0.1f)
      << "the repeating update still steers an agent that is on the mesh";
}

TEST_F(EnemyIAFixture, ARoamerWalksByItsTemplatesSteeringAndGoesBackToTheCrowdWhenItStopsRoaming) {
  Waypoints({Vec3(15, 0, 15), Vec3(-15, 0, 15)});
  EnemyIA* ia = Roamer(Vec3(-15, 0, -15), 8, engine::NavMeshSteering::Corners);
  engine::NavMeshAgent* agent = AgentOf(ia);
  game->state(States::Playing);
  Run(0.5f + 2 * FRAME);
  EXPECT_TRUE(agent->WalksByCorners());
  EXPECT_TRUE(agent->HasPath());
  Run(2.0f);
  EXPECT_GT(Horizontal(ia->GetTransform().Position(), Vec3(-15, 0, -15)), 10.0f) << "it walks";

  ia->SetEnabled(false);  // a follower joined a herd
  EXPECT_EQ(agent->steering, engine::NavMeshSteering::Crowd);
  agent->SetEnabled(true);  // and chases its leader
  EXPECT_FALSE(agent->WalksByCorners()) << "in the crowd (no range set: everywhere)";
  agent->SetEnabled(false);
  ia->SetEnabled(true);
  EXPECT_EQ(agent->steering, engine::NavMeshSteering::Corners) << "roaming again: the template's steering";
  EXPECT_TRUE(agent->WalksByCorners());
}

TEST_F(EnemyIAFixture, RoamingSurvivesTheObjectBeingSwitchedOffAndOn) {
  auto wps = Waypoints({Vec3(15, 0, 15)});
  EnemyIA* ia = Roamer(Vec3(-15, 0, -15));
  game->state(States::Playing);
  Run(0.5f + 2 * FRAME);
  ia->Owner().SetActive(false);
  Run(0.5f);
  ia->Owner().SetActive(true);
  EXPECT_TRUE(AgentOf(ia)->Enabled());
  wps[0]->GetTransform().SetPosition(Vec3(-12, 0, -15));
  Run(0.5f + 2 * FRAME);
  EXPECT_NEAR(Horizontal(AgentOf(ia)->Destination(), Vec3(-12, 0, -15)), 0.0f, 0.1f);
}

TEST_F(EnemyIAFixture, TheDinosaurFacesTheAgentsNextCornerWhilePlaying) {
  Waypoints({Vec3(15, 0, 15)});
  EnemyIA* ia = Roamer(Vec3(-15, 0, 15), 0);  // straight line along +X to the waypoint
  auto& t = ia->GetTransform();
  game->state(States::Playing);
  Run(0.5f + 2 * FRAME);
  ASSERT_NEAR(Horizontal(AgentOf(ia)->SteeringTarget(), Vec3(15, 0, 15)), 0.0f, 0.2f);
  Run(1.0f);
  EXPECT_NEAR(engine::YawOf(t.Forward()), 90.0f, 2.0f);

  game->state(States::Home);
  t.SetRotation(engine::QuatFromYaw(0));
  Run(1.0f);
  EXPECT_NEAR(engine::YawOf(t.Forward()), 0.0f, 0.01f) << "outside Playing nothing turns it";
}

// A roamer that faces its target and stands still skips its turns: whatever
// changes one of the turn's inputs must turn it again.
TEST_F(EnemyIAFixture, ARoamerThatFacesItsTargetTurnsAgainWhenItsRotationPositionOrTargetChanges) {
  struct Case {
    const char* change;
    void (*apply)(EnemyIA&);
    float yaw;  // then faced, degrees
  };
  const Case cases[] = {
      {"turned by others", [](EnemyIA& ia) { ia.GetTransform().SetRotation(engine::QuatFromYaw(0)); }, 90.0f},
      {"moved south of its target", [](EnemyIA& ia) { ia.GetTransform().SetPosition(Vec3(15, 0, -15)); }, 0.0f},
      {"sent elsewhere", [](EnemyIA& ia) { AgentOf(&ia)->SetDestination(Vec3(-15, 0, -15)); }, 180.0f},
  };
  auto off = [](float yaw, float wanted) { return std::abs(std::remainder(yaw - wanted, 360.0f)); };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    if (map) world.DestroyImmediate(map);
    Waypoints({Vec3(15, 0, 15)});
    EnemyIA* ia = Roamer(Vec3(-15, 0, 15), 0);  // stands still, the waypoint along +X
    game->state(States::Playing);
    Run(2.0f);
    ASSERT_LT(off(engine::YawOf(ia->GetTransform().Forward()), 90.0f), 0.5f);
    c.apply(*ia);
    Run(2.0f);
    EXPECT_LT(off(engine::YawOf(ia->GetTransform().Forward()), c.yaw), 0.5f);
    world.DestroyImmediate(&ia->Owner());
    game->state(States::Home);
  }
}
