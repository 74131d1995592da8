// Rigidbody motion: forces, constraints, kinematic bodies, and the pose sync
// between bodies and transforms.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "physics_fixture.h"

namespace physics_test {
namespace {

using engine::ForceMode;
using engine::Quat;

// Checks each mode three times: right after AddForce, after one step and after a second. Force and
// Acceleration wait for the step, while Impulse and VelocityChange show at once.
TEST_F(PhysicsTest, ForceModesGiveTheirVelocityChange) {
  struct Case {
    ForceMode mode;
    int constraints;
    bool kinematic;
    float dvNow, dvAfterStep;  // along x, for (10, 0, 0) on 2 kg with dt = 0.02
  };
  // For 10 on 2 kg: Force gives 10 / 2 * 0.02 = 0.1, Acceleration 10 * 0.02 = 0.2, Impulse 10 / 2
  // = 5, and VelocityChange 10 whatever the mass. A frozen X axis or a kinematic body takes none
  // of it.
  for (const Case& c : {Case{ForceMode::Force, 0, false, 0.0f, 0.1f},  // F/m dt
                        Case{ForceMode::Acceleration, 0, false, 0.0f, 0.2f},  // a dt
                        Case{ForceMode::Impulse, 0, false, 5.0f, 5.0f},  // J/m
                        Case{ForceMode::VelocityChange, 0, false, 10.0f, 10.0f},
                        Case{ForceMode::Impulse, Rigidbody::FreezePositionX, false, 0.0f, 0.0f},
                        Case{ForceMode::Force, Rigidbody::FreezePositionX, false, 0.0f, 0.0f},
                        Case{ForceMode::VelocityChange, Rigidbody::FreezePositionX, false, 0.0f, 0.0f},
                        Case{ForceMode::Impulse, 0, true, 0.0f, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode) << " constraints " << c.constraints
                                    << " kinematic " << c.kinematic);
    SceneObject* o = Ball("b", Vec3(0, 5, 0), 0.5f, 0, false);
    Rigidbody* rb = Body(o);
    rb->SetMass(2.0f);
    rb->SetConstraints(c.constraints);
    rb->SetIsKinematic(c.kinematic);
    if (!c.kinematic) rb->SetVelocity(Vec3(1, 0, 0));
    // Read back rather than assumed to be 1, so the kinematic case, which is given no starting
    // velocity, can share the checks below.
    const float v0 = rb->Velocity().x;
    rb->AddForce(Vec3(10, 0, 0), c.mode);
    EXPECT_NEAR(rb->Velocity().x - v0, c.dvNow, 1e-5f);
    Steps(1);
    EXPECT_NEAR(rb->Velocity().x - v0, c.dvAfterStep, 1e-5f);
    // A force that was not cleared would add another 0.1 here.
    Steps(1);
    EXPECT_NEAR(rb->Velocity().x - v0, c.dvAfterStep, 1e-5f) << "a force lasts one step";
    // The next case puts its ball at the same place, so this one must be gone before then or the
    // two would collide.
    world.DestroyImmediate(o);
  }
}

TEST_F(PhysicsTest, FrozenHeightHoldsUnderGravityAndCollisions) {
  Ground();
  SceneObject* dino = Object("dino", Vec3(0, 3, 0), 9);
  auto* rb = dino->AddComponent<Rigidbody>();
  // X and Z stay free, which lets the hits below push it sideways while height and rotation hold.
  rb->SetConstraints(Rigidbody::FreezePositionY | Rigidbody::FreezeRotation);
  dino->AddComponent<engine::CapsuleCollider>();
  Steps(50);
  // Exact equality on purpose: a frozen axis must not drift even in the last bits.
  EXPECT_EQ(Pos(dino).y, 3.0f) << "gravity does not move a frozen axis";

  // A heavy ball dropped on its shoulder and another rolled into it.
  SceneObject* drop = Ball("drop", Vec3(0.3f, 6, 0), 0.5f);
  Body(drop)->SetMass(20.0f);
  // At 10 m/s it covers the 8 m in about 0.8 s, well within the 100 steps (2 s) that follow.
  SceneObject* roll = Ball("roll", Vec3(-8, 3, 0), 0.5f, 0, false);
  Body(roll)->SetMass(5.0f);
  Body(roll)->SetVelocity(Vec3(10, 0, 0));
  auto* probe = dino->AddComponent<ContactProbe>();
  Steps(100);
  EXPECT_GE(probe->Collisions(), 2);
  EXPECT_EQ(Pos(dino).y, 3.0f);
  EXPECT_GT(std::abs(Pos(dino).x), 0.1f) << "the hits did move it sideways";
  EXPECT_EQ(rb->Velocity().y, 0.0f);
  EXPECT_EQ(dino->GetTransform().Rotation(), engine::kIdentityQuat) << "rotations are frozen too";

  // Unfreezing lets it fall, as a follower's spawn does when its tween ends.
  rb->SetConstraints(rb->Constraints() & ~Rigidbody::FreezePositionY);
  rb->SetVelocity(Vec3(0));
  Steps(60);
  EXPECT_NEAR(Pos(dino).y, 1.0f, 0.05f) << "a 2 m capsule resting on the ground";
}

TEST_F(PhysicsTest, DynamicBodyMovesItsObjectAlsoUnderARotatedParent) {
  SceneObject* parent = Object("player", Vec3(10, 0, 0));
  // The turn takes local +Z to world +X, so the local offset (0, 5, 2) puts the child at x = 10 +
  // 2 = 12.
  parent->GetTransform().SetRotation(engine::QuatFromYaw(90));
  SceneObject* child = world.CreateObject("leader", parent);
  child->GetTransform().SetLocalPosition(Vec3(0, 5, 2));
  auto* rb = child->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  // Any angular drag would slow the spin, and the turn after 1 s would be less than the 1 rad
  // checked below.
  rb->SetAngularDrag(0.0f);
  child->AddComponent<engine::SphereCollider>();
  const Vec3 start = Pos(child);
  EXPECT_NEAR(start.x, 12.0f, 1e-4f);

  // Velocities are in world space: the child moves 3 m along world Z, although its parent is
  // turned by 90 degrees.
  rb->SetVelocity(Vec3(0, 0, 3));
  rb->SetAngularVelocity(Vec3(0, 1, 0));
  Steps(50);  // 1 s
  EXPECT_NEAR(Pos(child).z, start.z + 3.0f, 1e-3f);
  EXPECT_NEAR(Pos(child).x, start.x, 1e-4f);
  EXPECT_NEAR(rb->Position().z, Pos(child).z, 1e-4f);
  // Turned 1 rad about world Y on top of the parent's 90 degrees.
  EXPECT_NEAR(engine::YawOf(child->GetTransform().Forward()), 90.0f + 57.2958f, 0.05f);
  EXPECT_EQ(child->Parent(), parent) << "the hierarchy is untouched";
}

TEST_F(PhysicsTest, TransformWritesTeleportBodiesAndKeepTheirVelocity) {
  SceneObject* o = Ball("b", Vec3(0, 0, 0), 0.5f, 0, false);
  Rigidbody* rb = Body(o);
  rb->SetVelocity(Vec3(1, 0, 0));
  Steps(5);
  o->GetTransform().SetPosition(Vec3(50, 0, 0));
  // Five steps at 1 m/s make 0.1 m. The write to the transform has not reached the body yet, so it
  // still reports the old place.
  EXPECT_NEAR(rb->Position().x, 0.1f, 1e-4f) << "the body moves at the next step or query";
  Steps(1);
  EXPECT_NEAR(Pos(o).x, 50.02f, 1e-4f) << "teleported, then one step at 1 m/s";
  EXPECT_NEAR(rb->Velocity().x, 1.0f, 1e-5f);
}

TEST_F(PhysicsTest, DeactivatedObjectsLeaveTheWorldAndComeBackWhenReactivated) {
  SceneObject* zone = Zone("zone", Vec3(0), 3.0f);
  auto* probe = zone->AddComponent<ContactProbe>();
  SceneObject* ball = Ball("ball", Vec3(0), 0.5f, 0, false);
  // Slow enough to stay inside the 3 m zone for the whole test, so a second entry can only come
  // from the reactivation.
  Body(ball)->SetVelocity(Vec3(1, 0, 0));
  Steps(10);
  ASSERT_EQ(probe->Triggers(), 1);
  const float x = Pos(ball).x;

  ball->SetActive(false);
  Steps(10);
  EXPECT_EQ(Pos(ball).x, x) << "not simulated while inactive";
  // Triggers are ignored because the zone still covers this point and would be found.
  EXPECT_TRUE(physics.OverlapSphere(Pos(ball), 0.1f, engine::ALL_LAYERS, engine::QueryTriggers::Ignore).empty());
  EXPECT_FALSE(Body(ball)->InPhysicsWorld());

  ball->SetActive(true);
  Steps(10);
  // Ten steps at 1 m/s add 0.2 m. The velocity is not set again, so it must have survived the time
  // spent inactive.
  EXPECT_NEAR(Pos(ball).x, x + 0.2f, 1e-4f) << "back, with its velocity";
  EXPECT_EQ(physics.OverlapSphere(Pos(ball), 0.1f, engine::ALL_LAYERS, engine::QueryTriggers::Ignore).size(), 1u);
  EXPECT_EQ(probe->Triggers(), 2) << "coming back inside the zone is a new entry";
}

TEST_F(PhysicsTest, KinematicBodiesMoveOnlyWhereTheyAreMovedAndPushOthers) {
  Ground();
  SceneObject* pusher = Object("pusher", Vec3(-3, 1, 0));
  auto* rb = pusher->AddComponent<Rigidbody>();
  rb->isKinematic = true;  // a template field set before the body joins (picked up at the next step)
  pusher->AddComponent<engine::BoxCollider>()->size = Vec3(1, 2, 4);
  SceneObject* box = Object("box", Vec3(0, 0.5f, 0));
  box->AddComponent<Rigidbody>();
  box->AddComponent<engine::BoxCollider>();
  Steps(20);
  EXPECT_EQ(Pos(pusher), Vec3(-3, 1, 0)) << "gravity does not move a kinematic body";
  EXPECT_TRUE(rb->IsKinematic());

  for (int i = 1; i <= 50; ++i) {
    // The target advances 0.05 m a step, from x = -3 to -0.5. The pusher's front face ends at x =
    // 0, which drives the 1 m box from 0 to about 0.5.
    rb->MovePosition(Vec3(-3.0f + 0.05f * static_cast<float>(i), 1, 0));
    Steps(1);
  }
  EXPECT_NEAR(Pos(pusher).x, -0.5f, 1e-4f) << "the transform follows the move after the step";
  EXPECT_GT(Pos(box).x, 0.4f) << "pushed out of the way";

  // Switched to dynamic at run time, it falls.
  rb->SetIsKinematic(false);
  Steps(60);
  EXPECT_NEAR(Pos(pusher).y, 1.0f, 0.05f) << "it already stood on the ground";
  // It was already at rest at half its 2 m height, which proves little, so it is lifted to y = 5
  // and must come down again.
  pusher->GetTransform().SetPosition(Vec3(-20, 5, 0));
  Steps(60);
  EXPECT_NEAR(Pos(pusher).y, 1.0f, 0.05f);
}

TEST_F(PhysicsTest, ScaleChangesResizeShapesAtRunTime) {
  Ground();
  SceneObject* ball = Ball("ball", Vec3(0, 0.5f, 0), 0.5f);
  // A trigger on the same object as the solid sphere, to show that one scale change resizes both
  // shapes.
  auto* sensor = ball->AddComponent<engine::SphereCollider>();
  sensor->radius = 1.0f;
  sensor->SetIsTrigger(true);
  Steps(20);
  EXPECT_NEAR(Pos(ball).y, 0.5f, 0.02f);

  // Giant growth: scale x2 over a few frames, as a tween would.
  for (int i = 1; i <= 10; ++i) {
    // Grows from 1.1 to 2.0 with a step after each change, so the shape is resized while the ball
    // rests on the ground.
    ball->GetTransform().SetLocalScale(Vec3(1.0f + 0.1f * static_cast<float>(i)));
    Steps(1);
  }
  Steps(40);
  EXPECT_NEAR(Pos(ball).y, 1.0f, 0.03f) << "a 1 m radius ball now";
  EXPECT_NEAR(sensor->WorldBounds().extents.x, 2.0f, 1e-3f);
  // At x = 1.9 the probe lies between the solid sphere, now 1 m, and the trigger, now 2 m.
  EXPECT_EQ(physics.OverlapSphere(Vec3(1.9f, Pos(ball).y, 0), 0.05f).size(), 1u) << "only the grown trigger";

  // A spawn tween from 0: a tiny shape, never a broken one.
  ball->GetTransform().SetLocalScale(Vec3(0));
  // Steps run while the scale is zero, so the simulation has to cope with the tiny shape. A pose
  // gone NaN would fail the height check below, as no comparison with NaN holds.
  Steps(5);
  ball->GetTransform().SetLocalScale(Vec3(1));
  Steps(40);
  EXPECT_NEAR(Pos(ball).y, 0.5f, 0.05f);
}

TEST_F(PhysicsTest, ABodyHasOneSolidShapeAndTheNextTakesOverWhenItGoes) {
  Ground();
  // Created before the colliders, so the message is caught whenever it is logged.
  engine::LogCapture log;
  SceneObject* o = Object("twin", Vec3(0, 3, 0));
  o->AddComponent<Rigidbody>()->SetConstraints(Rigidbody::FreezeRotation);
  // The order matters: the first sphere added becomes the body's solid shape, and the bigger one
  // has to wait.
  auto* small = o->AddComponent<engine::SphereCollider>();
  small->radius = 0.5f;
  auto* big = o->AddComponent<engine::SphereCollider>();
  big->radius = 1.0f;
  Steps(80);
  EXPECT_TRUE(log.Contains("already has its solid shape")) << "the second one is not silently dropped";
  EXPECT_EQ(big->AttachedRigidbody(), Body(o));
  // The big sphere follows but does not carry the body, which rests on the small one.
  EXPECT_NEAR(Pos(o).y, 0.5f, 0.03f);
  EXPECT_NEAR(big->WorldBounds().center.y, Pos(o).y, 1e-4f);

  world.Destroy(small);
  Steps(1);
  // Clears the speed so that the drop from y = 2 starts at rest. Only with the big sphere as its
  // shape does the body settle at 1.0.
  Body(o)->SetVelocity(Vec3(0));
  o->GetTransform().SetPosition(Vec3(0, 2, 0));
  Steps(80);
  EXPECT_NEAR(Pos(o).y, 1.0f, 0.03f) << "the big sphere is the body's shape now";
}

TEST_F(PhysicsTest, BadInputIsReportedAndIgnored) {
  SceneObject* o = Ball("b", Vec3(0), 0.5f, 0, false);
  Rigidbody* rb = Body(o);
  engine::LogCapture log;
  rb->SetMass(-1.0f);
  // The rejected mass must leave 1 kg in place: 2 / 1 = 2 m/s. A mass of -1 would send the ball
  // backwards.
  rb->AddForce(Vec3(2, 0, 0), ForceMode::Impulse);
  EXPECT_NEAR(rb->Velocity().x, 2.0f, 1e-6f) << "the previous mass (1 kg) is kept";
  rb->SetVelocity(Vec3(NAN, 0, 0));
  EXPECT_NEAR(rb->Velocity().x, 2.0f, 1e-6f);
  // Unlike the bad mass, a negative radius is not dropped: its size is used, as the query at x =
  // 1.9 shows.
  o->GetComponent<engine::SphereCollider>()->SetRadius(-2.0f);
  physics.IgnoreLayerCollision(40, 1);
  EXPECT_TRUE(physics.OverlapSphere(Vec3(0), -1.0f).empty());
  // A zero vector has no direction to cast along, so the call reports it and returns no hit.
  EXPECT_FALSE(physics.Raycast(Vec3(0), Vec3(0), 10.0f));
  EXPECT_TRUE(physics.RaycastAll(Vec3(NAN), Vec3(1, 0, 0)).empty());
  EXPECT_TRUE(log.Contains("mass -1"));
  EXPECT_TRUE(log.Contains("SetVelocity"));
  EXPECT_TRUE(log.Contains("radius -2"));
  EXPECT_TRUE(log.Contains("0..31"));
  EXPECT_TRUE(log.Contains("OverlapSphere"));
  EXPECT_TRUE(log.Contains("Raycast"));
  EXPECT_TRUE(log.Contains("RaycastAll"));
  // At 2 m/s the ball moves 0.08 m in these steps, so with radius 2 it still covers x = 1.9, which
  // its first radius of 0.5 would not.
  Steps(2);
  EXPECT_EQ(log.Count("mass -1"), 1) << "reported once, not every step";
  EXPECT_EQ(physics.OverlapSphere(Vec3(1.9f, 0, 0), 0.05f).size(), 1u) << "the radius is used as 2";

  // Values that would poison Bullet: a NaN radius, a NaN position.
  rb->SetVelocity(Vec3(0));
  // Written straight to the field, past SetRadius, so the bad value has to be caught when the
  // shape is next updated.
  o->GetComponent<engine::SphereCollider>()->radius = NAN;
  SceneObject* lost = Ball("lost", Vec3(5, 0, 0), 0.5f, 0, false);
  lost->GetTransform().SetPosition(Vec3(NAN, 0, 0));
  // Three steps with both bad values still in place, and each may be logged only once.
  Steps(3);
  EXPECT_EQ(log.Count("radius nan"), 1);
  EXPECT_EQ(log.Count("not finite"), 1);
  EXPECT_EQ(physics.OverlapSphere(Vec3(5, 0, 0), 0.1f).size(), 1u) << "the body stays where it was";
  // The refusal is not permanent: the next finite position is taken up by the query itself,
  // without a step.
  lost->GetTransform().SetPosition(Vec3(8, 0, 0));
  EXPECT_EQ(physics.OverlapSphere(Vec3(8, 0, 0), 0.1f).size(), 1u);
  EXPECT_EQ(physics.OverlapSphere(Pos(o), 0.01f).size(), 1u) << "a NaN radius gives a tiny sphere";
  EXPECT_TRUE(physics.OverlapSphere(Pos(o) + Vec3(0.5f, 0, 0), 0.01f).empty());
}

}  // namespace
}  // namespace physics_test
