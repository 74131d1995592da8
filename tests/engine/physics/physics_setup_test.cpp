// Physics components built from templates, and repeatable runs.
#include <gtest/gtest.h>

#include "engine/core/random.h"
#include "engine/data/template.h"
#include "engine/physics/register_physics.h"
#include "physics_fixture.h"

namespace physics_test {
namespace {

using engine::QueryTriggers;

// Loads one object from JSON and checks each field by its effect on the simulation: mass through
// an impulse, constraints through the height, shapes, trigger flag and layer through queries.
TEST_F(PhysicsTest, TemplatesBuildPhysicsComponentsFromTheirFields) {
  engine::RegisterPhysicsComponents();
  engine::RegisterPhysicsComponents();  // safe twice
  const char* text = R"({
    "name": "Raptor", "layer": 9, "position": [0, 3, 0],
    "components": [
      {"type": "Rigidbody", "mass": 80, "drag": 0, "useGravity": true, "isKinematic": false, "constraints": 116},
      {"type": "CapsuleCollider", "radius": 0.7, "height": 3, "direction": 1, "center": [0, 1.5, 0]},
      {"type": "SphereCollider", "radius": 2.5, "isTrigger": true}
    ]})";
  std::string error;
  const engine::TemplatePtr tpl = engine::ParseTemplate(world, "Dinos/Raptor", "raptor.json", text, error);
  ASSERT_TRUE(tpl) << error;
  SceneObject* raptor = engine::Instantiate(world, tpl, {}, &error);
  ASSERT_TRUE(raptor) << error;
  Steps(30);

  // constraints 116 = FreezePositionY | FreezeRotation: it hovers, unturned.
  EXPECT_EQ(Pos(raptor).y, 3.0f);
  Rigidbody* rb = Body(raptor);
  EXPECT_EQ(rb->Mass(), 80.0f);
  // An impulse acts at once, with no step between: 80 / 80 kg = 1 m/s. X is free, since 116
  // freezes only Y and the rotations.
  rb->AddForce(Vec3(80, 0, 0), engine::ForceMode::Impulse);
  EXPECT_NEAR(rb->Velocity().x, 1.0f, 1e-5f);
  rb->SetVelocity(Vec3(0));

  // The capsule: radius 0.7, from y = 3 to 6 (its centre 1.5 m up).
  const auto* capsule = raptor->GetComponent<engine::CapsuleCollider>();
  // The probe at x = 0.65 is just inside the 0.7 radius. It is also about 2.1 m from the trigger's
  // centre, inside its 2.5, so without Ignore both colliders would be found.
  EXPECT_EQ(physics.OverlapSphere(Vec3(0.65f, 5.0f, 0), 0.01f, engine::ALL_LAYERS, QueryTriggers::Ignore),
            std::vector<Collider*>{const_cast<engine::CapsuleCollider*>(capsule)});
  EXPECT_TRUE(physics.OverlapSphere(Vec3(0, 2.9f, 0), 0.01f, engine::ALL_LAYERS, QueryTriggers::Ignore).empty());
  // The trigger around the object's origin, radius 2.5.
  const auto found = physics.OverlapSphere(Vec3(2.4f, 3, 0), 0.01f);
  // At x = 2.4 the probe is well outside the capsule and inside the trigger, so the default
  // arguments must include triggers for this to find one.
  ASSERT_EQ(found.size(), 1u);
  EXPECT_TRUE(found[0]->isTrigger);
  EXPECT_EQ(found[0]->AttachedRigidbody(), rb);
  EXPECT_EQ(found[0]->Owner().Layer(), 9);
}

TEST_F(PhysicsTest, ALayerChangeAtRunTimeMovesTheColliderToTheNewLayer) {
  SceneObject* ball = Ball("ball", Vec3(0), 0.5f, 9, false);
  Steps(1);
  ASSERT_EQ(physics.OverlapSphere(Vec3(0), 0.1f, engine::LayerBit(9)).size(), 1u);
  ball->SetLayer(11);
  physics.SyncTransforms();  // layer changes apply at the next step or sync
  EXPECT_TRUE(physics.OverlapSphere(Vec3(0), 0.1f, engine::LayerBit(9)).empty());
  EXPECT_EQ(physics.OverlapSphere(Vec3(0), 0.1f, engine::LayerBit(11)).size(), 1u);
  // And contacts follow it: layer 11 now ignores the zone's layer.
  physics.IgnoreLayerCollision(11, 12);
  // The pair 11 and 12 is ignored before the zone exists, so the overlap with the ball is never
  // reported as an entry.
  SceneObject* zone = Zone("zone", Vec3(0), 1.0f, 12);
  auto* probe = zone->AddComponent<ContactProbe>();
  Steps(2);
  EXPECT_EQ(probe->Triggers(), 0);
  // Nothing moves here. The ball already overlaps the zone, and leaving the ignored layer alone
  // has to produce the entry.
  ball->SetLayer(9);
  Steps(2);
  EXPECT_EQ(probe->Triggers(), 1);
}

// Two worlds built and stepped the same way end in the same state.
TEST(PhysicsDeterminism, SameSceneAndStepsGiveTheSameRun) {
  // Each call builds its own world and reseeds with 7, so nothing carries over from one run to the
  // next.
  auto run = [] {
    engine::World w;
    engine::Random random(7);
    SceneObject* ground = w.CreateObject("ground");
    ground->GetTransform().SetPosition(Vec3(0, -0.5f, 0));
    ground->AddComponent<engine::BoxCollider>()->size = Vec3(20, 1, 20);
    int enters = 0;
    std::vector<SceneObject*> balls;
    for (int i = 0; i < 40; ++i) {
      SceneObject* b = w.CreateObject("b");
      b->GetTransform().SetPosition(Vec3(random.Range(-2.0f, 2.0f), random.Range(1.0f, 8.0f), random.Range(-2.0f, 2.0f)));
      b->AddComponent<Rigidbody>();
      b->AddComponent<engine::SphereCollider>()->radius = 0.4f;
      // The trigger reaches 0.2 m past the solid sphere, so neighbours in the pile count as
      // entries even without touching.
      auto* t = b->AddComponent<engine::SphereCollider>();
      t->radius = 0.6f;
      t->SetIsTrigger(true);
      b->AddComponent<ContactProbe>()->onTrigger = [&enters](Collider&) { ++enters; };
      balls.push_back(b);
    }
    for (int i = 0; i < 150; ++i) w.Step(STEP);
    // One float for the entries, then x, y, z per ball: 1 + 40 * 3 = 121 values.
    std::vector<float> state{static_cast<float>(enters)};
    for (SceneObject* b : balls)
      for (int k = 0; k < 3; ++k) state.push_back(b->GetTransform().Position()[k]);
    return state;
  };
  const std::vector<float> first = run();
  EXPECT_GT(first[0], 40.0f) << "the pile touches";
  // Compared bit for bit with no tolerance, because any drift between the runs is a failure.
  EXPECT_EQ(first, run());
}

}  // namespace
}  // namespace physics_test
