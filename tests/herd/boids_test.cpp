/*
 * Checks flock steering against vectors worked out by hand: how a member adds separation,
 * alignment and cohesion, how a step into an obstacle is dropped, and when a flock moves at all.
 * The leader and its BoidController share one object; the controller's search mask selects
 * neighbours, while each member's own mask selects obstacles. Some tests call the steering methods
 * directly, others step the world so that members act by themselves. Members look up their capsule
 * and leader at start-up, so a world step must come before anything that needs those.
 */
#include "herd/boids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/data/template.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "herd/dino_follower.h"
#include "herd/dino_leader.h"
#include "register_components.h"

using engine::Vec3;

namespace {

constexpr float FRAME = 1.0f / 60.0f;
constexpr int LEADERS = 9, FLOCK = 10, BUILDINGS = 12;

void ExpectVecNear(const Vec3& actual, const Vec3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// A leader with its flock controller at the origin facing +Z, members on the flock layer
// and a building layer that blocks them.
struct BoidFixture : ::testing::Test {
  engine::World world;
  engine::SceneObject* leaderObject = world.CreateObject("leader");
  DinoLeader* leader = nullptr;
  BoidController* controller = nullptr;

  void SetUp() override {
    leaderObject->SetLayer(LEADERS);
    leader = leaderObject->AddComponent<DinoLeader>();
    controller = leaderObject->AddComponent<BoidController>();
    // The search layer is a bit mask, not a layer number, hence LayerBit; the members' obstacle
    // mask works the same way.
    controller->searchLayer = engine::LayerBit(FLOCK);
  }

  BoidBehaviour* Member(const Vec3& at, float yaw = 0) {
    engine::SceneObject* o = world.CreateObject("member");
    o->SetLayer(FLOCK);
    o->GetTransform().SetPosition(at);
    o->GetTransform().SetRotation(engine::QuatFromYaw(yaw));
    o->AddComponent<engine::CapsuleCollider>();  // radius 0.5, height 2
    auto* boid = o->AddComponent<BoidBehaviour>();
    boid->controller = engine::Ref<BoidController>(controller);
    boid->maskCollision = engine::LayerBit(BUILDINGS);
    return boid;
  }

  // The box is centred on its object, so a block reaches half its size to each side of the given
  // centre.
  engine::SceneObject* Block(const Vec3& center, const Vec3& size, int layer = BUILDINGS) {
    engine::SceneObject* o = world.CreateObject("block");
    o->SetLayer(layer);
    o->GetTransform().SetPosition(center);
    o->AddComponent<engine::BoxCollider>()->size = size;
    return o;
  }

  // Members joined through the leader's own operation.
  void GiveLeaderMembers(int count) {
    // Adds to the members the leader already has: a call with 2 and then one with 1 makes three.
    // They stand about 40 m out, away from the members whose steering is measured.
    for (int i = 0; i < count; ++i) {
      engine::SceneObject* o = world.CreateObject("follower");
      o->GetTransform().SetPosition(Vec3(40.0f + 3.0f * static_cast<float>(i), 0, 40));
      leader->GainMember(o->AddComponent<DinoFollower>(), 1);
    }
  }

  static Vec3 PositionOf(const BoidBehaviour* b) { return b->GetTransform().Position(); }
};

}  // namespace

// The push is diff x s / len, with s = 1 - len / range held at 0 or above. At 0.5 m with a range
// of 2, s = 0.75 and the push is 0.5 x 0.75 / 0.5 = 0.75. Without the lower limit a neighbour 3 m
// away would give s = -0.5 and attract.
TEST_F(BoidFixture, SeparationFadesOutAtTheNeighbourDistanceAndIgnoresHeight) {
  controller->neighborDist = 2;
  BoidBehaviour* self = Member(Vec3(0, 0, 0));
  struct Case {
    Vec3 neighbour;
    Vec3 push;
  };
  const Case cases[] = {
      {Vec3(-1, 0, 0), Vec3(0.5f, 0, 0)},            // half the range: 0.5 / len x diff
      {Vec3(0, 0, -1), Vec3(0, 0, 0.5f)},
      {Vec3(-1, 7, 0), Vec3(0.5f, 0, 0)},            // height plays no part
      {Vec3(-0.5f, 0, 0), Vec3(0.75f, 0, 0)},        // s = 0.75, len = 0.5
      {Vec3(-2, 0, 0), Vec3(0.0f)},                  // exactly at the range
      {Vec3(0, 0, 3), Vec3(0.0f)},                   // beyond it
      {Vec3(0, 0, 0), Vec3(0.0f)},                   // same spot: no direction, and no NaN
  };
  for (const Case& c : cases) {
    engine::SceneObject* other = world.CreateObject("other");
    other->GetTransform().SetPosition(c.neighbour);
    const Vec3 push = self->GetSeparationVector(other->GetTransform());
    SCOPED_TRACE(testing::Message() << "neighbour at " << c.neighbour.x << "," << c.neighbour.y << "," << c.neighbour.z);
    ExpectVecNear(push, c.push);
    EXPECT_FALSE(std::isnan(push.x) || std::isnan(push.z));
  }
}

// At yaw 90 the controller's forward is (1, 0, 0), and adding (-0.6, 0, 0.8) gives (0.4, 0, 0.8).
// The sum is neither normalised nor averaged down, since the controller is the only entry.
TEST_F(BoidFixture, AMemberWithoutNeighboursSteersAlongAndTowardTheController) {
  struct Case {
    Vec3 controllerEuler;
    Vec3 expected;  // controller forward + normalise(controller - P), flattened
  };
  // P = (3, 0, -4): normalise(origin - P) = (-0.6, 0, 0.8).
  const Case cases[] = {
      {Vec3(0, 90, 0), Vec3(0.4f, 0, 0.8f)},
      {Vec3(0, 180, 0), Vec3(-0.6f, 0, -0.2f)},
      {Vec3(-90, 0, 0), Vec3(-0.6f, 0, 0.8f)},  // a forward pointing straight up flattens away
  };
  BoidBehaviour* boid = Member(Vec3(3, 0, -4));
  for (const Case& c : cases) {
    leaderObject->GetTransform().SetEulerAngles(c.controllerEuler);
    SCOPED_TRACE(testing::Message() << "controller yaw " << c.controllerEuler.y << " pitch " << c.controllerEuler.x);
    const Vec3 before = PositionOf(boid);
    ExpectVecNear(boid->ComputeDirection(), c.expected);
    ExpectVecNear(boid->lastDirection, c.expected);
    // The controller counts as the first neighbour, so a lone member divides its sums by 1 and
    // never by 0.
    EXPECT_EQ(boid->nbNearbyBoidsComputed, 1);
    EXPECT_EQ(PositionOf(boid), before) << "computing the direction moves nothing";
  }
}

// The member itself is on the searched layer at distance 0 and must be left out. Counting it would
// make the divisor 4 instead of 3 and bend both averages.
TEST_F(BoidFixture, NeighbourSumsCountOnlyOtherMembersOnTheSearchedLayers) {
  controller->neighborDist = 2;
  leaderObject->GetTransform().SetPosition(Vec3(0, 0, 10));
  BoidBehaviour* self = Member(Vec3(0, 0, 0));
  Member(Vec3(1, 0, 0), 90);   // faces +X, half the range away
  // At 1.5 m of a range of 2, s = 0.25, so this one pushes by 0.25 along +Z.
  Member(Vec3(0, 0, -1.5f));   // faces +Z
  Block(Vec3(-1, 0, 0), Vec3(0.5f), BUILDINGS);  // close, but not on the flock's layer
  Member(Vec3(0, 0, 4));       // out of range

  const Vec3 dir = self->ComputeDirection();
  EXPECT_EQ(self->nbNearbyBoidsComputed, 3);
  // S = (-0.5, 0, 0) + (0, 0, 0.25); A = (+Z controller) + (+X) + (+Z); C = ((0,0,10) + (1,0,0) + (0,0,-1.5)) / 3.
  const Vec3 separation(-0.5f, 0, 0.25f);
  // Alignment is the plain average of the three forward vectors and is not normalised, so
  // neighbours facing different ways weaken it.
  const Vec3 alignment = Vec3(1, 0, 2) / 3.0f;
  // Cohesion is the average position minus the member's own, normalised. The member stands at the
  // origin, so the average is already that offset.
  const Vec3 cohesion = glm::normalize(Vec3(1, 0, 8.5f) / 3.0f);
  ExpectVecNear(dir, separation + alignment + cohesion);
}

// A blocked step is dropped whole, not shortened: with 0.1 m free, a step of 0.06 is taken, while
// one of 0.12 leaves the member where it was.
TEST_F(BoidFixture, AStepIntoAnObstacleIsNotTaken) {
  // Δ = 0.02: a step is direction x velocity x 0.02, the direction not normalised.
  struct Case {
    const char* name;
    Vec3 direction;
    float velocity;
    bool wall;           // a building 0.1 m beyond the capsule's side along +X
    int maskLayer;       // what the member treats as obstacles
    float expectedStep;  // along +X
  };
  const Case cases[] = {
      {"free unit step", Vec3(1, 0, 0), 6, false, BUILDINGS, 0.12f},
      {"longer direction, longer step", Vec3(2, 0, 0), 6, false, BUILDINGS, 0.24f},
      {"short of the wall", Vec3(0.5f, 0, 0), 6, true, BUILDINGS, 0.06f},
      {"into the wall", Vec3(1, 0, 0), 6, true, BUILDINGS, 0.0f},
      {"wall not in the mask", Vec3(1, 0, 0), 6, true, 13, 0.12f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoidBehaviour* boid = Member(Vec3(0, 1, 0));
    boid->maskCollision = engine::LayerBit(c.maskLayer);
    // One metre thick and centred at x = 1.1, so its near face is at 0.6, 0.1 m past the capsule's
    // side at 0.5.
    engine::SceneObject* wall = c.wall ? Block(Vec3(0.6f + 0.5f, 1, 0), Vec3(1, 4, 4)) : nullptr;
    world.Step(FRAME);  // start-up: finds the capsule
    boid->Move(c.direction, c.velocity);
    ExpectVecNear(PositionOf(boid), Vec3(c.expectedStep, 1, 0), 1e-5f);
    // Clears the case's objects at once, so the next member does not start on top of this one or
    // in front of its wall.
    world.DestroyImmediate(&boid->Owner());
    if (wall) world.DestroyImmediate(wall);
  }
}

TEST_F(BoidFixture, ObstacleTestHandsBackWhatItFound) {
  BoidBehaviour* boid = Member(Vec3(0, 1, 0));
  // Spans x from 2.5 to 3.5. A capsule of radius 0.5 at x = 0 stays clear of it, while one at 2.8
  // overlaps it.
  engine::SceneObject* wall = Block(Vec3(3, 1, 0), Vec3(1, 4, 4));
  world.Step(FRAME);
  std::vector<engine::Collider*> found{nullptr, nullptr};  // stale entries are cleared
  EXPECT_FALSE(boid->IsCollidingObstacle(Vec3(0, 1, 0), found));
  EXPECT_TRUE(found.empty());
  EXPECT_TRUE(boid->IsCollidingObstacle(Vec3(2.8f, 1, 0), found));
  // Exactly one entry also shows that the member's own capsule is not reported: it sits on the
  // flock layer, which the obstacle mask leaves out.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(&found[0]->Owner(), wall);
  // The test capsule's cap centres sit h/2 above and below p, so it reaches h/2 + r down:
  // 1.5 m. Over the box's top (y = 3) it touches from p.y < 4.5 on.
  EXPECT_TRUE(boid->IsCollidingObstacle(Vec3(3, 4.4f, 0), found));
  EXPECT_FALSE(boid->IsCollidingObstacle(Vec3(3, 4.6f, 0), found));
}

TEST_F(BoidFixture, OnlyALeaderOfThreeMembersOrMoreMakesItsFlockSteer) {
  BoidBehaviour* boid = Member(Vec3(3, 0, -4));
  // Runs the start-up before any follower has joined, so the moves measured later are pure
  // steering.
  world.Step(FRAME);
  GiveLeaderMembers(2);
  ASSERT_EQ(leader->FollowerCount(), 2) << "the leader's GainMember adds members";
  const Vec3 start = PositionOf(boid);
  world.Step(FRAME);
  EXPECT_EQ(PositionOf(boid), start) << "two members: no flocking";

  GiveLeaderMembers(1);
  ASSERT_EQ(leader->FollowerCount(), 3);
  world.Step(FRAME);
  const Vec3 moved = PositionOf(boid) - start;
  EXPECT_NEAR(moved.y, 0.0f, 1e-6f);
  EXPECT_GT(glm::length(moved), 0.01f) << "three members: the flock steers";
  // Toward the controller: (0, 0, 1) + (-0.6, 0, 0.8), at about `velocity` x Δ.
  EXPECT_GT(glm::dot(glm::normalize(moved), glm::normalize(Vec3(-0.6f, 0, 1.8f))), 0.999f);
  // The member's speed may differ from the controller's velocity by its variation, so the
  // tolerance is that same share of the expected length, about 1.9 x velocity x 0.02.
  EXPECT_NEAR(glm::length(moved), glm::length(Vec3(-0.6f, 0, 1.8f)) * controller->velocity * 0.02f,
              glm::length(Vec3(-0.6f, 0, 1.8f)) * controller->velocity * 0.02f * controller->velocityVariation);
  // Turns a fraction 1 - e^(-4 x 0.02) of the way toward the direction.
  float yaw = boid->GetTransform().EulerAngles().y;
  // Euler angles may come back as 0 to 360. The target is about -18.4 degrees and the turn covers
  // some 7.7 percent of it, so the yaw can read about 358.6 where -1.4 is meant.
  if (yaw > 180) yaw -= 360;
  const float target = engine::YawOf(Vec3(-0.6f, 0, 1.8f));
  EXPECT_NEAR(yaw, target * (1 - std::exp(-4 * 0.02f)), 0.3f);

  world.GetTime().SetTimeScale(0);  // an advert freezes the game
  const Vec3 frozen = PositionOf(boid);
  world.Step(FRAME);
  EXPECT_EQ(PositionOf(boid), frozen);
}

TEST_F(BoidFixture, AMemberWithoutControllerOrLeaderStaysPut) {
  BoidBehaviour* orphan = Member(Vec3(1, 0, 1));
  orphan->controller = {};
  BoidBehaviour* leaderless = Member(Vec3(-1, 0, 1));
  leaderless->controller = engine::Ref<BoidController>(controller);
  world.Step(FRAME);
  // Done after the step because start-up finds the leader through the controller and would fill it
  // in again.
  leaderless->SetLeader(nullptr);
  EXPECT_FALSE(orphan->CanFlock());
  EXPECT_FALSE(leaderless->CanFlock());
  // Without a controller the direction is zero, so even a direct call yields no movement.
  EXPECT_EQ(orphan->ComputeDirection(), Vec3(0.0f));
  for (int i = 0; i < 5; ++i) world.Step(FRAME);
  EXPECT_EQ(PositionOf(orphan), Vec3(1, 0, 1));
  EXPECT_EQ(PositionOf(leaderless), Vec3(-1, 0, 1));
}

TEST_F(BoidFixture, StartUpFindsItsPartsAndDrawsItsOwnVariation) {
  BoidBehaviour* a = Member(Vec3(0, 0, 0));
  BoidBehaviour* b = Member(Vec3(5, 0, 0));
  world.Step(FRAME);
  EXPECT_EQ(a->Leader(), leader);
  for (BoidBehaviour* boid : {a, b}) {
    EXPECT_GE(boid->noiseOffset, 0.0f);
    EXPECT_LT(boid->noiseOffset, 10.0f);
    const float v = controller->velocity;
    // The speed stays in a band around the controller's velocity, whatever offset the member drew.
    EXPECT_GE(boid->Speed(), v * (1 - controller->velocityVariation));
    EXPECT_LE(boid->Speed(), v * (1 + controller->velocityVariation));
  }
  EXPECT_NE(a->noiseOffset, b->noiseOffset);
}

// Speed depends on the offset and the fixed step alone: going back to 0.02 gives exactly the first
// value, however often it was asked in between. Calls for two offsets and two step lengths are
// mixed so that a result kept for one pair cannot pass for another.
TEST_F(BoidFixture, SpeedFollowsTheOffsetAndThePhysicsStepItIsDrawnFor) {
  BoidBehaviour* a = Member(Vec3(0, 0, 0));
  BoidBehaviour* b = Member(Vec3(5, 0, 0));
  world.Step(FRAME);
  a->noiseOffset = 3.3f;
  const float first = a->Speed();
  world.GetTime().SetFixedDeltaTime(0.05f);
  EXPECT_NE(a->Speed(), first);
  world.GetTime().SetFixedDeltaTime(0.02f);
  EXPECT_EQ(a->Speed(), first);
  b->noiseOffset = 7.7f;
  (void)b->Speed();
  // Both members now share an offset and a step length, so their speeds must match exactly.
  a->noiseOffset = 7.7f;
  EXPECT_NE(a->Speed(), first);
  EXPECT_EQ(a->Speed(), b->Speed());
}

TEST_F(BoidFixture, SpawnedMembersJoinTheControllerAroundTheirPoint) {
  // The template names its components by type, so the types have to be registered before it is
  // parsed.
  RegisterAllComponents();
  std::string error;
  engine::TemplatePtr tpl = engine::ParseTemplate(
      world, "Test/Boid", "Test/Boid.json",
      R"({"name": "Boid", "layer": 10, "components": [{"type": "CapsuleCollider"}, {"type": "BoidBehaviour"}]})",
      error);
  ASSERT_TRUE(tpl) << error;
  controller->boidPrefab.tpl = tpl;
  leaderObject->GetTransform().SetPosition(Vec3(100, 0, -50));  // the disc ignores the controller's position

  // With a point given, the copy lands exactly there; the random disc is used only when Spawn gets
  // no position.
  engine::SceneObject* at = controller->Spawn(Vec3(2, 0, 3));
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->GetTransform().Position(), Vec3(2, 0, 3));
  EXPECT_EQ(at->GetComponent<BoidBehaviour>()->Controller(), controller);

  for (int i = 0; i < 20; ++i) {
    engine::SceneObject* o = controller->Spawn();
    ASSERT_NE(o, nullptr);
    const Vec3 p = o->GetTransform().Position();
    EXPECT_EQ(p.y, 0.0f);
    // The disc is centred on (0, 0, 18) in world space. With the controller moved to (100, 0,
    // -50), a position relative to it would fall far outside.
    EXPECT_LE(std::hypot(p.x, p.z - 18.0f), controller->spawnRadius + 1e-4f);
    // Within 0.3 of the way from the controller's rotation to a random one: at most 54 degrees off.
    const float angle = glm::degrees(glm::angle(glm::inverse(controller->GetTransform().Rotation()) *
                                                o->GetTransform().Rotation()));
    // A quaternion and its negative are the same rotation, so glm::angle can report 350 where 10
    // is meant; the smaller of the two is compared. The limit is 0.3 x 180 = 54.
    EXPECT_LE(std::min(angle, 360 - angle), 54.0f + 1e-3f);
  }

  controller->boidPrefab = {};
  EXPECT_EQ(controller->Spawn(), nullptr) << "no template: an error, no copy";
}
