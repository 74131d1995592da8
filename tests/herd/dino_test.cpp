/*
 * Tests how dinosaurs turn, run and hop, what happens to them on a state change, and which parts
 * their data files carry. Most tests step a HerdScene by hand and read yaw, velocity or body
 * height back from it. Turning depends on the frame length, so it is called from a Turner
 * component's Update while the world steps. Yaws are compared by their folded difference, since
 * 359.9 and 0 are almost the same heading. The last test needs no scene and loads the templates
 * into a bare world.
 */
#include <algorithm>
#include <cmath>

#include "engine/render/particle_system.h"
#include "engine/tween/tween_shortcuts.h"
#include "herd/boids.h"
#include "herd_fixture.h"

using herd_test::HerdScene;

namespace {

// fmod keeps the sign of its input, so -10 stays -10 and needs the extra turn to become 350.
float Yaw(const engine::Component* c) {
  float y = std::fmod(c->GetTransform().LocalEulerAngles().y, 360.0f);
  return y < 0 ? y + 360.0f : y;
}

void SetYaw(engine::Component* c, float yaw) { c->GetTransform().SetLocalEulerAngles({0, yaw, 0}); }

// RotateToward runs in frames: step one frame of `dt` and turn once inside it.
struct Turner : engine::Component {
  // Empty means no turn. Tests clear it after the measured step, because the lambdas hold loop
  // variables by reference and must not run once those are gone.
  std::function<void()> turn;
  void Update() override {
    if (turn) turn();
  }
};

}  // namespace

// The allowance is about 500 degrees per second: 10 in a frame of 0.02 s, 20 in one of 0.04 s.
// From 350 to 10 the short arc is 20 degrees, so the shorter frame stops at 0 and the longer one
// arrives.
TEST(DinoRotate, TurnsAlongTheShorterArcAtMostTheFrameAllowance) {
  struct Case {
    float from, target, dt, expected;
  };
  const Case cases[] = {
      {0, -90, 0.02f, 350},   // -90 is 270: 10 degrees the short way
      {0, -90, 1.0f / 3, 270},  // a long frame reaches it without overshooting
      {350, 10, 0.02f, 0},    // through 0, not back through 180
      {350, 10, 0.04f, 10},
      {10, 10, 0.02f, 10},
      {90, 80, 0.02f, 80},
      {0, 725, 0.02f, 5},      // a heading beyond a turn folds back: 725 is 5
      {10, -400, 0.02f, 0},    // -400 is 320: 50 degrees the short way
  };
  HerdScene s;
  DinoLeader* l = s.Leader(1, {0, 0, 0});
  auto* turner = l->Owner().AddComponent<Turner>();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " -> " << c.target << " in " << c.dt);
    SetYaw(l, c.from);
    turner->turn = [&] { l->RotateToward(c.target); };
    s.world.Step(c.dt);
    turner->turn = nullptr;
    // Folds the difference into -180 to 180: a yaw of 359.9 against 0 gives 899.9, then 179.9
    // after fmod, then -0.1. A plain subtraction would report almost a full turn.
    EXPECT_NEAR(std::fmod(Yaw(l) - c.expected + 540.0f, 360.0f) - 180.0f, 0, 1e-3f);
  }
}

TEST(DinoRotate, TowardAPointOrAlongADirection) {
  struct Case {
    engine::Vec3 target;
    float expected;
  };
  // The last target is straight above and has no horizontal part; the yaw then goes to 0.
  const Case cases[] = {{{1, 0, 0}, 90}, {{0, 5, -3}, 180}, {{-2, 0, 2}, 315}, {{0, 7, 0}, 0}};
  HerdScene s;
  DinoLeader* l = s.Leader(1, {0, 0, 0});
  auto* turner = l->Owner().AddComponent<Turner>();
  for (const auto& c : cases) {
    // The leader stands at the origin, so a point and a direction with the same numbers give the
    // same heading.
    for (bool along : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.expected << (along ? " along" : " toward"));
      // Starts 100 degrees off, which is within the single frame's allowance, so one step must
      // arrive.
      SetYaw(l, c.expected + 100);
      turner->turn = [&] {
        if (along)
          l->RotateAlong(c.target);
        else
          l->RotateToward(c.target);
      };
      s.world.Step(1.0f / 3);  // 166 degrees of allowance
      turner->turn = nullptr;
      EXPECT_NEAR(std::fmod(Yaw(l) - c.expected + 540.0f, 360.0f) - 180.0f, 0, 1e-3f);
      // The yaw is the one the engine draws: the dinosaur now faces the point.
      const engine::Vec3 flat(c.target.x, 0, c.target.z);
      // A target straight above flattens to zero length, which cannot be normalised, so only its
      // yaw is checked.
      if (glm::length(flat) > 0) {
        EXPECT_GT(glm::dot(l->GetTransform().Forward(), glm::normalize(flat)), 0.9999f);
      }
    }
  }
}

TEST(DinoRotate, ADinosaurDrivenByItsAgentDoesNotTurn) {
  HerdScene s;
  DinoLeader* l = s.Leader(1, {0, 0, 0});
  DinoFollower* f = s.Follower(1, {0, 0, -30}, "Follower", true);
  s.Seconds(0.6f);
  f->JoinTeam(l);
  // 20 units behind the follow point, well past the distance of 12 at which the agent takes over.
  f->GetTransform().SetPosition(f->FollowPoint() + engine::Vec3(0, 0, -20));
  s.Steps(1);  // beyond 12: the agent takes over
  ASSERT_FALSE(f->IsMoving());
  SetYaw(f, 33);
  auto* turner = f->Owner().AddComponent<Turner>();
  turner->turn = [&] { f->RotateToward(200.0f); };
  s.Steps(3);
  EXPECT_NEAR(Yaw(f), 33, 1e-3f);
}

TEST(DinoMove, OnlyThePlayersLeaderRunsForwardAndItKeepsItsVerticalVelocity) {
  HerdScene s;
  DinoLeader* rival = s.Leader(1, {0, 0, 0});
  DinoFollower* f = s.Follower(1, {20, 0, 0});
  s.hero->BonusSpeed(2);
  SetYaw(s.hero, 90);
  engine::Rigidbody* rb = s.hero->Rb();
  // Replaces the whole set of constraints and leaves the Y position free, so the vertical -3 set
  // next is not held at 0.
  rb->SetConstraints(engine::Rigidbody::FreezeRotationX | engine::Rigidbody::FreezeRotationZ);
  rb->SetVelocity({0, -3, 0});
  // Yaw 90 faces +X, so the run shows up in x alone, while y keeps the value it had.
  s.hero->MoveForward();
  EXPECT_NEAR(rb->Velocity().x, 10, 1e-4f);
  EXPECT_NEAR(rb->Velocity().y, -3, 1e-4f);
  EXPECT_NEAR(rb->Velocity().z, 0, 1e-4f);
  // Computer leaders and followers are moved by their agents, in every state.
  for (States st : {States::Playing, States::Lose}) {
    s.game->state(st);
    rival->MoveForward();
    f->MoveForward();
    EXPECT_EQ(rival->Rb()->Velocity(), engine::Vec3(0.0f));
    EXPECT_EQ(f->Rb()->Velocity(), engine::Vec3(0.0f));
  }
  // The physics step drives the player's leader only while Playing.
  s.game->state(States::Lose);
  // Starts from rest so that any push by the physics step in the Lose state would show.
  rb->SetVelocity(engine::Vec3(0.0f));
  s.Steps(3);
  EXPECT_EQ(rb->Velocity(), engine::Vec3(0.0f));
  s.game->state(States::Playing);
  s.Steps(1);
  EXPECT_NEAR(rb->Velocity().x, 10, 1e-3f);
  // Resetting the speed also stops the body at once, without waiting for a physics step.
  s.hero->ResetSpeed();
  EXPECT_EQ(rb->Velocity(), engine::Vec3(0.0f));
}

// Each hop is cut off after three steps by the next one. If a new hop began at the height reached
// so far, the peak would climb past 1 and the body would not settle at 0.
TEST(DinoJump, RepeatedHopsFinishTheRunningOneAndNeverDrift) {
  HerdScene s;
  DinoLeader* l = s.Leader(1, {0, 0, 0});
  auto& body = l->Body()->GetTransform();
  for (int i = 0; i < 5; ++i) {
    l->Jump();
    s.Steps(3);
    EXPECT_GT(body.LocalPosition().y, 0.1f);
    EXPECT_LT(body.LocalPosition().y, 1.0f + 1e-4f);
  }
  // Longer than the 0.4 s of a full hop, so the last one has ended.
  s.Seconds(0.5f);
  EXPECT_NEAR(body.LocalPosition().y, 0, 1e-5f);
  // A full hop peaks one unit up after 0.2 s and is back after 0.4 s.
  l->Jump();
  s.Seconds(0.2f);
  EXPECT_NEAR(body.LocalPosition().y, 1, 1e-3f);
  s.Seconds(0.2f);
  EXPECT_NEAR(body.LocalPosition().y, 0, 1e-5f);
}

TEST(DinoState, HomeClearsTheGaitOfADestroyedDinosaurWithoutReachingIt) {
  HerdScene s;
  DinoLeader* l = s.Leader(1, {0, 0, 0});
  // A Ref turns false once its target is destroyed, so the test can ask about the rival without
  // touching freed memory.
  engine::Ref<DinoLeader> ref(l);
  s.game->state(States::Home);  // the map and its rival are destroyed before Home is announced
  EXPECT_FALSE(ref);
  s.game->state(States::Playing);  // a handler of the destroyed rival would crash here
  // The player's leader outlives the change, and its own handler still sets the running gait.
  EXPECT_TRUE(s.hero->Anim()->GetBool("isRunning"));
}

TEST(DinoTemplates, EveryDinosaurTemplateLoadsWithItsParts) {
  RegisterAllComponents();
  engine::World world;
  auto& res = world.GetSystem<engine::Resources>();
  res.SetRoot(DINOHERD_SOURCE_DATA_DIR);
  const char* followers[] = {"Dinos/Follower1", "Dinos/Follower2", "Dinos/Follower3", "Dinos/Follower5",
                             "Dinos/Swimmer1",  "Dinos/Swimmer2",  "Dinos/Swimmer3",  "Dinos/Swimmer5"};
  // Matched to the template names by index, so both lists must keep the same order and length.
  const int values[] = {1, 2, 3, 5, 1, 2, 3, 5};
  auto common = [](engine::SceneObject* o, int layer) {
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->Layer(), layer);
    auto* rb = o->GetComponent<engine::Rigidbody>();
    ASSERT_NE(rb, nullptr);
    EXPECT_FALSE(rb->useGravity);
    EXPECT_TRUE(rb->constraints & engine::Rigidbody::FreezePositionY);
    // Exactly one collider: the checks below read isTrigger from the first one found, and a second
    // could behave differently.
    EXPECT_EQ(o->GetComponents<engine::Collider>().size(), 1u);
    Dino* d = o->GetComponent<Dino>();
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->Body(), nullptr);
    // Counts drawn shapes, not renderers: one with a list of parts adds its length, and one
    // without adds 1. A single renderer with four parts therefore meets the minimum of 4.
    size_t shapes = 0;
    for (const engine::MeshRenderer* r : d->Body()->GetComponentsInChildren<engine::MeshRenderer>())
      shapes += std::max<size_t>(1, r->parts.size());
    EXPECT_GE(shapes, 4u);
    EXPECT_NE(d->Renderer(), nullptr);
    EXPECT_TRUE(d->_fxDeath);
  };
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(followers[i]);
    engine::SceneObject* o = engine::LoadScene(world, followers[i]);
    common(o, HerdPhysics::LAYER_FOLLOWERS);
    auto* f = o->GetComponent<DinoFollower>();
    EXPECT_EQ(f->Value(), values[i]);
    EXPECT_NE(f->Agent(), nullptr);
    EXPECT_NE(f->IA(), nullptr);
    EXPECT_NE(o->GetComponent<BoidBehaviour>(), nullptr);
    // Followers have trigger colliders, so they report contacts without blocking; the player's
    // leader is checked for the opposite below.
    EXPECT_TRUE(o->GetComponent<engine::Collider>()->isTrigger);
  }
  for (const char* path : {"Leaders/LeaderLand", "Leaders/LeaderWater", "Leaders/PlayerLeader"}) {
    SCOPED_TRACE(path);
    engine::SceneObject* o = engine::LoadScene(world, path);
    common(o, HerdPhysics::LAYER_LEADERS);
    auto* l = o->GetComponent<DinoLeader>();
    EXPECT_EQ(l->value, 1);
    EXPECT_GE(l->_lookAtOffsets.size(), 5u);
    EXPECT_NE(o->GetComponentInChildren<engine::Text>(), nullptr);
  }
  engine::SceneObject* p = engine::LoadScene(world, "Leaders/PlayerLeader");
  EXPECT_NE(p->GetComponent<Character>(), nullptr);
  EXPECT_NE(p->GetComponent<BoidController>(), nullptr);
  EXPECT_NE(p->GetComponent<DinoLeader>()->Power(), Powers::None);
  EXPECT_FALSE(p->GetComponent<engine::Collider>()->isTrigger);  // buildings stop the player
  EXPECT_FALSE(p->GetComponent<engine::Rigidbody>()->isKinematic);
  for (const char* path : {"Dragons/DragonFire", "Dragons/DragonFrost"}) {
    SCOPED_TRACE(path);
    engine::SceneObject* o = engine::LoadScene(world, path);
    // Dragons share the followers' layer, so a layer test alone cannot tell them apart; the Dragon
    // component does.
    common(o, HerdPhysics::LAYER_FOLLOWERS);
    auto* d = o->GetComponent<Dragon>();
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d->valueText.Get(), nullptr);
    EXPECT_NE(d->Agent(), nullptr);
    EXPECT_NE(d->IA(), nullptr);
  }
  EXPECT_NE(engine::LoadScene(world, "Fx/Death")->GetComponent<engine::ParticleSystem>(), nullptr);
}
