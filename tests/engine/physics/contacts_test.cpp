// Trigger and collision enters: when they fire, who receives them, and what
// callbacks may do while they are delivered.
#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace physics_test {
namespace {

enum class Motion { Velocity, KinematicMove, Teleport };

// Puts the visitor at x (metres) in the way `motion` moves bodies.
void MoveTo(SceneObject* visitor, Motion motion, float x) {
  const Vec3 p(x, 0, 0);
  if (motion == Motion::Teleport) visitor->GetTransform().SetPosition(p);
  if (motion == Motion::KinematicMove) visitor->GetComponent<Rigidbody>()->MovePosition(p);
}

TEST_F(PhysicsTest, TriggerEnterFiresOncePerEntryAndAgainAfterLeaving) {
  for (Motion motion : {Motion::Velocity, Motion::KinematicMove, Motion::Teleport}) {
    SCOPED_TRACE(static_cast<int>(motion));
    SceneObject* zone = Zone("zone", Vec3(0), 1.0f);
    auto* zoneProbe = zone->AddComponent<ContactProbe>();
    SceneObject* visitor = Ball("visitor", Vec3(-4, 0, 0), 0.25f, 0, false);
    auto* visitorProbe = visitor->AddComponent<ContactProbe>();
    Body(visitor)->SetIsKinematic(motion == Motion::KinematicMove);

    // Across the zone and out, 0.1 m per step: one enter, however long it stays.
    int enteredAt = -1;
    for (int i = 1; i <= 80; ++i) {
      const float x = -4.0f + 0.1f * static_cast<float>(i);
      if (motion == Motion::Velocity) {
        Body(visitor)->SetVelocity(Vec3(0.1f / STEP, 0, 0));
      } else {
        MoveTo(visitor, motion, x);
      }
      const int before = zoneProbe->Triggers();
      Steps(1);
      if (zoneProbe->Triggers() > before && enteredAt < 0) enteredAt = i;
    }
    EXPECT_EQ(zoneProbe->Triggers(), 1);
    EXPECT_EQ(visitorProbe->Triggers(), 1);
    // It entered at the first sampled place where the spheres overlap (they
    // meet at x = -1.25; x = -1.3 is still 5 cm away). A body moved by
    // velocity is tested where it was before the step's integration.
    ASSERT_GT(enteredAt, 0);
    const float testedAt = -4.0f + 0.1f * static_cast<float>(enteredAt - (motion == Motion::Velocity ? 1 : 0));
    EXPECT_NEAR(testedAt, -1.2f, 0.01f);
    EXPECT_EQ(visitorProbe->seen.at(0).collider, zone->GetComponent<Collider>());
    EXPECT_EQ(zoneProbe->seen.at(0).collider, visitor->GetComponent<Collider>());

    // Back in: a second entry.
    if (motion == Motion::Velocity) {
      Body(visitor)->SetVelocity(Vec3(0));
      visitor->GetTransform().SetPosition(Vec3(0));
    } else {
      MoveTo(visitor, motion, 0.0f);
    }
    Steps(10);
    EXPECT_EQ(zoneProbe->Triggers(), 2);
    EXPECT_EQ(visitorProbe->Triggers(), 2);
    EXPECT_EQ(zoneProbe->Collisions() + visitorProbe->Collisions(), 0) << "a trigger never reports a collision";
    world.DestroyImmediate(zone);
    world.DestroyImmediate(visitor);
    Steps(1);
  }
}

TEST_F(PhysicsTest, EveryComponentOfBothObjectsReceivesTheEnter) {
  SceneObject* zone = Zone("zone", Vec3(0), 1.0f);
  auto* z1 = zone->AddComponent<ContactProbe>();
  auto* z2 = zone->AddComponent<ContactProbe>();
  // The visitor's trigger sits on a child; its rigidbody's object hears it too.
  SceneObject* visitor = Object("visitor", Vec3(5, 0, 0));
  visitor->AddComponent<Rigidbody>()->SetUseGravity(false);
  auto* v1 = visitor->AddComponent<ContactProbe>();
  SceneObject* part = world.CreateObject("part", visitor);
  auto* sensor = part->AddComponent<engine::SphereCollider>();
  sensor->radius = 0.5f;
  sensor->SetIsTrigger(true);
  auto* p1 = part->AddComponent<ContactProbe>();
  auto* p2 = part->AddComponent<ContactProbe>();
  Steps(1);
  EXPECT_EQ(sensor->AttachedRigidbody(), Body(visitor));

  visitor->GetTransform().SetPosition(Vec3(0.5f, 0, 0));
  Steps(3);
  for (ContactProbe* p : {z1, z2}) {
    ASSERT_EQ(p->Triggers(), 1);
    EXPECT_EQ(p->seen[0].collider, sensor);
  }
  for (ContactProbe* p : {v1, p1, p2}) {
    ASSERT_EQ(p->Triggers(), 1);
    EXPECT_EQ(p->seen[0].collider, zone->GetComponent<Collider>());
  }
}

TEST_F(PhysicsTest, ReceiversFollowComponentsAddedDestroyedAndMovedBetweenEnters) {
  SceneObject* zone = Zone("zone", Vec3(0), 1.0f);
  auto* first = zone->AddComponent<ContactProbe>();
  // The visitor's trigger sits on a child of its body's object.
  SceneObject* visitor = Object("visitor", Vec3(5, 0, 0));
  visitor->AddComponent<Rigidbody>()->SetIsKinematic(true);
  auto* onBody = visitor->AddComponent<ContactProbe>();
  SceneObject* part = world.CreateObject("part", visitor);
  auto* sensor = part->AddComponent<engine::SphereCollider>();
  sensor->radius = 0.5f;
  sensor->SetIsTrigger(true);
  SceneObject* other = Object("other body", Vec3(40, 0, 0));
  other->AddComponent<Rigidbody>()->SetIsKinematic(true);
  auto* onOther = other->AddComponent<ContactProbe>();
  auto enter = [&] {
    part->GetTransform().SetPosition(Vec3(20, 0, 0));
    Steps(2);
    part->GetTransform().SetPosition(Vec3(0.5f, 0, 0));
    Steps(2);
  };
  enter();
  EXPECT_EQ(first->Triggers(), 1);
  EXPECT_EQ(onBody->Triggers(), 1);

  // Between two entries: a receiver joins, one is destroyed, the part moves to another body.
  part->GetTransform().SetPosition(Vec3(20, 0, 0));
  Steps(2);
  auto* second = zone->AddComponent<ContactProbe>();
  world.DestroyImmediate(first);
  part->SetParent(other);
  Steps(1);
  ASSERT_EQ(sensor->AttachedRigidbody(), Body(other));
  enter();
  EXPECT_EQ(second->Triggers(), 1);
  EXPECT_EQ(onOther->Triggers(), 1) << "the new body's object hears its part";
  EXPECT_EQ(onBody->Triggers(), 1) << "the old one no longer does";

  // A receiver added by a callback during the enter hears the rest of it, as
  // one added before it would: the other side's receivers are read after.
  auto* late = part->AddComponent<ContactProbe>();
  second->onTrigger = [&](Collider&) { part->AddComponent<ContactProbe>(); };
  enter();
  EXPECT_EQ(second->Triggers(), 2);
  EXPECT_EQ(late->Triggers(), 1);
  const std::vector<ContactProbe*> onPart = part->GetComponents<ContactProbe>();
  ASSERT_EQ(onPart.size(), 2u);
  EXPECT_EQ(onPart[1]->Triggers(), 1) << "added on the zone's side of the enter";
}

TEST_F(PhysicsTest, AKinematicBodyOutsideBulletReportsTheVelocityOfItsMoves) {
  // No shape of its own (out of Bullet's world), a solid box on a child.
  SceneObject* pusher = Object("pusher", Vec3(-3, 0, 0));
  auto* rb = pusher->AddComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  SceneObject* blade = world.CreateObject("blade", pusher);
  blade->AddComponent<engine::BoxCollider>()->size = Vec3(0.2f, 1, 1);
  SceneObject* ball = Ball("ball", Vec3(0, 0, 0), 0.5f, 0, false);
  auto* probe = ball->AddComponent<ContactProbe>();
  Steps(3);  // at rest: its velocity is read as 0
  for (int i = 1; i <= 200 && probe->Collisions() == 0; ++i) {
    rb->MovePosition(Vec3(-3.0f + 0.1f * static_cast<float>(i), 0, 0));  // 5 m/s
    Steps(1);
  }
  ASSERT_EQ(probe->Collisions(), 1);
  EXPECT_NEAR(probe->seen[0].collision.relativeVelocity.x, 5.0f, 0.1f) << "the blade comes in at 5 m/s";
  EXPECT_NEAR(rb->Velocity().x, 5.0f, 0.1f);

  // Set while outside Bullet's world, it is what the next enter reports.
  pusher->GetTransform().SetPosition(Vec3(-3, 0, 0));
  ball->GetTransform().SetPosition(Vec3(0, 0, 0));
  Body(ball)->SetVelocity(Vec3(0));
  Steps(3);
  rb->SetVelocity(Vec3(-2, 0, 0));
  pusher->GetTransform().SetPosition(Vec3(-0.1f, 0, 0));
  Steps(1);
  ASSERT_EQ(probe->Collisions(), 2);
  EXPECT_NEAR(probe->seen[1].collision.relativeVelocity.x, -2.0f, 1e-3f);
}

TEST_F(PhysicsTest, CollisionEnterTellsEachSideTheOtherPointNormalAndRelativeVelocity) {
  SceneObject* ground = Ground();
  auto* groundProbe = ground->AddComponent<ContactProbe>();
  SceneObject* ball = Ball("ball", Vec3(0, 3, 0));
  auto* ballProbe = ball->AddComponent<ContactProbe>();
  Steps(150);  // falls about 2.5 m, lands, rests: resting jitter never enters again

  ASSERT_EQ(ballProbe->Collisions(), 1);
  ASSERT_EQ(groundProbe->Collisions(), 1);
  const Collision& onBall = ballProbe->seen[0].collision;
  EXPECT_EQ(onBall.collider, ground->GetComponent<Collider>());
  EXPECT_EQ(onBall.rigidbody, nullptr) << "the ground is static";
  EXPECT_EQ(onBall.thisCollider, ball->GetComponent<Collider>());
  EXPECT_NEAR(onBall.normal.y, 1.0f, 1e-3f) << "from the ground toward the ball";
  EXPECT_NEAR(onBall.point.y, 0.0f, 0.1f) << "within the penetration of one step at 7 m/s";
  // Falling 2.5 m gives about 7 m/s; the ground "comes up" at the ball.
  EXPECT_NEAR(onBall.relativeVelocity.y, 7.0f, 0.5f);

  const Collision& onGround = groundProbe->seen[0].collision;
  EXPECT_EQ(onGround.collider, ball->GetComponent<Collider>());
  EXPECT_EQ(onGround.rigidbody, Body(ball));
  EXPECT_NEAR(onGround.normal.y, -1.0f, 1e-3f);
  EXPECT_NEAR(onGround.relativeVelocity.y, -7.0f, 0.5f);
  EXPECT_EQ(groundProbe->Triggers() + ballProbe->Triggers(), 0);
}

TEST_F(PhysicsTest, BodiesOnIgnoredLayersPassThroughEachOther) {
  struct Case {
    int layerA, layerB;
    int ignoreA, ignoreB;
    bool passes;
  };
  for (const Case& c : {Case{9, 9, 9, 9, true}, Case{9, 10, 10, 9, true}, Case{9, 10, 9, 11, false},
                        Case{9, 10, 0, 0, false}}) {
    SCOPED_TRACE(testing::Message() << c.layerA << "/" << c.layerB << " ignoring " << c.ignoreA << "-" << c.ignoreB);
    engine::World w;
    auto& physics = w.GetSystem<engine::PhysicsWorld>();
    physics.IgnoreLayerCollision(c.ignoreA, c.ignoreB);
    EXPECT_TRUE(physics.GetIgnoreLayerCollision(c.ignoreB, c.ignoreA)) << "the matrix is symmetric";
    SceneObject* objects[2];
    for (int i = 0; i < 2; ++i) {
      objects[i] = w.CreateObject(i ? "b" : "a");
      objects[i]->SetLayer(i ? c.layerB : c.layerA);
      objects[i]->GetTransform().SetPosition(Vec3(i ? 3.0f : -3.0f, 0, 0));
      auto* rb = objects[i]->AddComponent<Rigidbody>();
      rb->SetUseGravity(false);
      objects[i]->AddComponent<engine::SphereCollider>();
      rb->SetVelocity(Vec3(i ? -5.0f : 5.0f, 0, 0));
    }
    auto* probe = objects[0]->AddComponent<ContactProbe>();
    for (int i = 0; i < 100; ++i) w.Step(STEP);
    const float xa = objects[0]->GetTransform().Position().x;
    if (c.passes) {
      EXPECT_GT(xa, 3.0f);
      EXPECT_EQ(probe->Collisions(), 0);
    } else {
      EXPECT_LT(xa, 0.0f);
      EXPECT_EQ(probe->Collisions(), 1);
    }
  }
}

TEST_F(PhysicsTest, IgnoringLayersStopsPairsAlreadyTouchingAndRestoringBringsThemBack) {
  Ground(12);
  SceneObject* ball = Ball("ball", Vec3(0, 0.5f, 0), 0.5f, 9);
  auto* probe = ball->AddComponent<ContactProbe>();
  Zone("zone", Vec3(0, 0.5f, 0), 2.0f, 12);
  Steps(30);
  EXPECT_NEAR(Pos(ball).y, 0.5f, 0.02f) << "resting on the ground";
  ASSERT_EQ(probe->Collisions(), 1);
  ASSERT_EQ(probe->Triggers(), 1);

  physics.IgnoreLayerCollision(9, 12);
  Steps(40);
  EXPECT_LT(Pos(ball).y, -1.0f) << "the touching pair stopped colliding: the ball fell through";

  physics.IgnoreLayerCollision(12, 9, false);
  Body(ball)->SetVelocity(Vec3(0));
  ball->GetTransform().SetPosition(Vec3(0, 0.5f, 0));
  Steps(30);
  EXPECT_NEAR(Pos(ball).y, 0.5f, 0.02f);
  EXPECT_EQ(probe->Collisions(), 2) << "a new entry after the layers collide again";
  EXPECT_EQ(probe->Triggers(), 2);
}

TEST_F(PhysicsTest, IgnoringLayersWhileOverlappingEndsTheEntryAndRestoringEntersAgain) {
  SceneObject* zone = Zone("zone", Vec3(0), 2.0f, 12);
  auto* probe = zone->AddComponent<ContactProbe>();
  Ball("visitor", Vec3(0), 0.5f, 9, false);
  Steps(2);
  ASSERT_EQ(probe->Triggers(), 1);
  physics.IgnoreLayerCollision(9, 12);
  Steps(2);
  physics.IgnoreLayerCollision(9, 12, false);
  Steps(2);
  EXPECT_EQ(probe->Triggers(), 2) << "still overlapping when the layers collide again: a new entry";
}

// Members of a herd share a group: their pairs never reach the narrow phase.
TEST_F(PhysicsTest, CollidersOfOneGroupNeverTouchOthersStillDo) {
  struct Case {
    uint32_t a, b;
    int enters;
  } cases[] = {{0, 0, 1}, {7, 7, 0}, {7, 8, 1}, {7, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " vs " << c.b);
    engine::World w;
    auto& phys = w.GetSystem<engine::PhysicsWorld>();
    auto mover = [&](const char* name, const Vec3& p, uint32_t group) {
      SceneObject* o = w.CreateObject(name);
      o->GetTransform().SetPosition(p);
      auto* rb = o->AddComponent<Rigidbody>();
      rb->SetIsKinematic(true);
      rb->SetUseGravity(false);
      auto* col = o->AddComponent<engine::SphereCollider>();
      col->SetIsTrigger(true);
      col->SetGroup(group);
      return o;
    };
    SceneObject* a = mover("a", Vec3(0), c.a);
    mover("b", Vec3(0.5f, 0, 0), c.b);
    auto* probe = a->AddComponent<ContactProbe>();
    for (int i = 0; i < 5; ++i) w.Step(STEP);
    EXPECT_EQ(probe->Triggers(), c.enters);
    EXPECT_EQ(phys.Stats().touchingPairs, c.enters);
  }
}

TEST_F(PhysicsTest, ChangingGroupKeepsOverlapsTouchingWithoutNewEnters) {
  SceneObject* a = Zone("a", Vec3(0), 0.5f);
  a->AddComponent<Rigidbody>()->SetIsKinematic(true);
  auto* probe = a->AddComponent<ContactProbe>();
  SceneObject* b = Ball("b", Vec3(0.5f, 0, 0), 0.5f, 0, false);
  Body(b)->SetIsKinematic(true);
  SceneObject* c = Ball("c", Vec3(-0.5f, 0, 0), 0.5f, 0, false);
  Body(c)->SetIsKinematic(true);
  Collider* ca = a->GetComponent<Collider>();
  b->GetComponent<Collider>()->SetGroup(1);
  c->GetComponent<Collider>()->SetGroup(2);
  Steps(2);
  ASSERT_EQ(probe->Triggers(), 2) << "no group of its own yet: both enter";

  // Into b's group: the pair with b ends, c's goes on; nothing enters.
  ca->SetGroup(1);
  Steps(3);
  EXPECT_EQ(probe->Triggers(), 2);
  EXPECT_EQ(physics.Stats().touchingPairs, 1);
  // On to c's group: still overlapping b, which it touches again without an enter.
  ca->SetGroup(2);
  Steps(3);
  EXPECT_EQ(probe->Triggers(), 2);
  EXPECT_EQ(physics.Stats().touchingPairs, 1);
  ASSERT_EQ(probe->seen.size(), 2u);
  EXPECT_EQ(probe->seen[0].collider, b->GetComponent<Collider>()) << "still the first two: b's (the older), then c's";
  EXPECT_EQ(probe->seen[1].collider, c->GetComponent<Collider>());

  // A direct write is noticed at the next step, and a pair that starts later enters as ever.
  ca->group = 0;
  b->GetTransform().SetPosition(Vec3(5, 0, 0));
  Steps(2);
  EXPECT_EQ(physics.Stats().touchingPairs, 1) << "c again, without an enter";
  EXPECT_EQ(probe->Triggers(), 2);
  b->GetTransform().SetPosition(Vec3(0.5f, 0, 0));
  Steps(2);
  EXPECT_EQ(probe->Triggers(), 3);
  EXPECT_EQ(physics.Stats().touchingPairs, 2);
}

TEST_F(PhysicsTest, AKinematicBodyWithOnlyTriggersIsNoBulletObjectOfItsOwn) {
  Zone("zone", Vec3(0), 1.0f)->AddComponent<ContactProbe>();
  SceneObject* k = Object("k", Vec3(-3, 0, 0));
  auto* rb = k->AddComponent<Rigidbody>();
  rb->SetIsKinematic(true);
  rb->SetUseGravity(false);
  auto* trigger = k->AddComponent<engine::SphereCollider>();
  trigger->SetIsTrigger(true);
  auto* probe = k->AddComponent<ContactProbe>();
  Steps(1);
  EXPECT_EQ(physics.Stats().collisionObjects, 2) << "the zone and the trigger";

  // It still moves, reports and has the velocity of its move.
  rb->MovePosition(Vec3(-1, 0, 0));
  Steps(1);
  EXPECT_NEAR(rb->Velocity().x, 2.0f / STEP, 1e-2f);
  EXPECT_EQ(probe->Triggers(), 1);

  // A solid shape brings the body in, and losing it takes it out again.
  auto* solid = k->AddComponent<engine::SphereCollider>();
  Steps(1);
  EXPECT_EQ(physics.Stats().collisionObjects, 3);
  world.DestroyImmediate(solid);
  Steps(1);
  EXPECT_EQ(physics.Stats().collisionObjects, 2);
  // So does turning dynamic.
  rb->SetIsKinematic(false);
  Steps(1);
  EXPECT_EQ(physics.Stats().collisionObjects, 3);
}

TEST_F(PhysicsTest, SphereTriggerAddedAtRunTimeReportsUntilItIsRemoved) {
  // A leader with its capsule, and a neutral dinosaur 3 m away.
  SceneObject* leader = Object("leader", Vec3(0, 1, 0), 9);
  auto* rb = leader->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  rb->SetConstraints(Rigidbody::FreezePositionY | Rigidbody::FreezeRotation);
  leader->AddComponent<engine::CapsuleCollider>();
  auto* leaderProbe = leader->AddComponent<ContactProbe>();
  SceneObject* neutral = Object("neutral", Vec3(3, 1, 0), 10);
  neutral->AddComponent<Rigidbody>()->SetUseGravity(false);
  neutral->AddComponent<engine::CapsuleCollider>();
  auto* neutralProbe = neutral->AddComponent<ContactProbe>();
  Steps(5);
  ASSERT_TRUE(neutralProbe->seen.empty());

  auto* magnet = leader->AddComponent<engine::SphereCollider>();
  magnet->radius = 4.0f;
  magnet->SetIsTrigger(true);
  leader->SetTag("Magnet");
  Steps(2);
  ASSERT_EQ(neutralProbe->Triggers(), 1);
  EXPECT_EQ(neutralProbe->seen[0].collider, magnet);
  EXPECT_EQ(neutralProbe->seen[0].collider->Owner().Tag(), "Magnet");
  ASSERT_EQ(leaderProbe->Triggers(), 1) << "never against the leader's own capsule";
  EXPECT_EQ(leaderProbe->seen[0].collider, neutral->GetComponent<Collider>());
  EXPECT_EQ(magnet->AttachedRigidbody(), rb);

  // The sphere follows its body.
  rb->SetVelocity(Vec3(0, 0, 5));
  Steps(20);
  EXPECT_NEAR(magnet->WorldBounds().center.z, Pos(leader).z, 1e-4f);
  EXPECT_GT(Pos(leader).z, 1.5f);
  rb->SetVelocity(Vec3(0));
  leader->GetTransform().SetPosition(Vec3(0, 1, 0));

  world.Destroy(magnet);
  Steps(1);
  neutral->GetTransform().SetPosition(Vec3(20, 1, 0));
  Steps(2);
  neutral->GetTransform().SetPosition(Vec3(3, 1, 0));
  Steps(2);
  EXPECT_EQ(neutralProbe->Triggers(), 1) << "the removed sphere reports nothing";
  EXPECT_EQ(leaderProbe->Triggers(), 1);
  EXPECT_TRUE(physics.OverlapSphere(Vec3(2, 1, 0), 0.1f).empty());
}

TEST_F(PhysicsTest, CallbacksMayDestroyAddAndMoveObjects) {
  enum class Act { DestroySelf, DestroyImmediateSelf, DestroyImmediateOther, AddTriggerAndTeleport };
  for (Act act : {Act::DestroySelf, Act::DestroyImmediateSelf, Act::DestroyImmediateOther,
                  Act::AddTriggerAndTeleport}) {
    SCOPED_TRACE(static_cast<int>(act));
    engine::World w;
    auto& physics = w.GetSystem<engine::PhysicsWorld>();
    // The visitor overlaps two zones at once: two enters in the same step.
    SceneObject* zones[2];
    int zoneEnters = 0;  // counted outside: the zones may be gone when we look
    for (int i = 0; i < 2; ++i) {
      zones[i] = w.CreateObject(i ? "zone1" : "zone0");
      zones[i]->GetTransform().SetPosition(Vec3(i ? 0.5f : -0.5f, 0, 0));
      auto* s = zones[i]->AddComponent<engine::SphereCollider>();
      s->radius = 1.0f;
      s->SetIsTrigger(true);
      zones[i]->AddComponent<ContactProbe>()->onTrigger = [&zoneEnters](Collider&) { ++zoneEnters; };
    }
    SceneObject* visitor = w.CreateObject("visitor");
    visitor->AddComponent<Rigidbody>()->SetUseGravity(false);
    visitor->AddComponent<engine::SphereCollider>();
    auto* probe = visitor->AddComponent<ContactProbe>();
    auto* second = visitor->AddComponent<ContactProbe>();
    engine::Ref<SceneObject> visitorRef = visitor;
    probe->onTrigger = [&, visitor, act](Collider& other) {
      switch (act) {
        case Act::DestroySelf: w.Destroy(visitor); break;
        case Act::DestroyImmediateSelf: w.DestroyImmediate(visitor); break;
        case Act::DestroyImmediateOther: w.DestroyImmediate(&other.Owner()); break;
        case Act::AddTriggerAndTeleport:
          if (!visitor->GetComponent<engine::BoxCollider>()) {
            auto* box = visitor->AddComponent<engine::BoxCollider>();
            box->SetIsTrigger(true);
          }
          visitor->GetTransform().SetPosition(Vec3(0, 10, 0));
          break;
      }
    };
    w.Step(STEP);
    w.Step(STEP);
    switch (act) {
      case Act::DestroySelf:
        // Destroy waits for the end of the frame: both enters arrive.
        EXPECT_EQ(zoneEnters, 2);
        EXPECT_FALSE(visitorRef);
        break;
      case Act::DestroyImmediateSelf:
        EXPECT_FALSE(visitorRef);
        EXPECT_LE(zoneEnters, 1) << "nothing is delivered about a collider that is gone";
        break;
      case Act::DestroyImmediateOther:
        EXPECT_EQ(probe->Triggers(), 2) << "each zone is destroyed by its own enter";
        EXPECT_EQ(second->Triggers(), 0) << "the rest of a destroyed zone's enter is dropped";
        EXPECT_EQ(w.Roots().size(), 1u);
        break;
      case Act::AddTriggerAndTeleport:
        EXPECT_NEAR(visitor->GetTransform().Position().y, 10.0f, 1e-4f);
        EXPECT_EQ(physics.OverlapSphere(Vec3(0, 10, 0), 0.1f).size(), 2u) << "sphere and the new box";
        EXPECT_TRUE(physics.OverlapSphere(Vec3(0), 0.1f, engine::ALL_LAYERS, engine::QueryTriggers::Ignore).empty());
        break;
    }
    for (int i = 0; i < 5; ++i) w.Step(STEP);
  }
}

}  // namespace
}  // namespace physics_test

namespace physics_test {

// Bullet's order of pairs changes whenever a body leaves and comes back; the
// enters of one step do not: they go by the colliders' ages.
TEST_F(PhysicsTest, EntersOfOneStepComeInTheOrderTheCollidersWereMade) {
  SceneObject* ground = Ground();
  auto* probe = ground->AddComponent<ContactProbe>();
  std::vector<SceneObject*> balls;
  for (int i = 0; i < 6; ++i) balls.push_back(Ball("b" + std::to_string(i), Vec3(2.0f * i, 2, 0)));
  Steps(2);
  for (SceneObject* b : balls) b->SetActive(false);
  Steps(1);
  for (int i : {3, 0, 5, 1, 4, 2}) balls[i]->SetActive(true);
  Steps(100);
  std::vector<std::string> order;
  for (const ContactProbe::Seen& s : probe->seen) order.push_back(s.other);
  EXPECT_EQ(order, (std::vector<std::string>{"b0", "b1", "b2", "b3", "b4", "b5"}));
}

}  // namespace physics_test
