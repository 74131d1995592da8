// The sync between transforms and Bullet skips what did not move: these pin
// that whatever did move, directly or through an ancestor, still reaches
// Bullet, and that poses the simulation wrote are not taken for teleports.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "physics_fixture.h"

namespace physics_test {
namespace {

using engine::Quat;

// A collider (static, or a trigger following a kinematic body) two levels
// below a plain object; the object and the level between are edited, and the
// collider must be found where its transform now is.
TEST_F(PhysicsTest, CollidersFollowEveryAncestorEdit) {
  struct Case {
    std::string name;
    std::function<void(SceneObject& grand, SceneObject& mid)> edit;
  };
  const std::vector<Case> cases{
      {"grandparent moves", [](SceneObject& g, SceneObject&) { g.GetTransform().SetPosition(Vec3(30, 0, 0)); }},
      {"grandparent turns",
       [](SceneObject& g, SceneObject&) { g.GetTransform().SetRotation(engine::QuatFromYaw(90)); }},
      {"grandparent scales", [](SceneObject& g, SceneObject&) { g.GetTransform().SetLocalScale(Vec3(3)); }},
      {"middle moves", [](SceneObject&, SceneObject& m) { m.GetTransform().SetLocalPosition(Vec3(0, 0, 7)); }},
      {"middle leaves for the top level", [](SceneObject&, SceneObject& m) { m.SetParent(nullptr, false); }},
  };
  for (bool follower : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(k.name + (follower ? " (trigger of a kinematic body)" : " (static)"));
      engine::World w;
      engine::PhysicsWorld& p = w.GetSystem<engine::PhysicsWorld>();
      SceneObject* grand = w.CreateObject("grand");
      grand->GetTransform().SetPosition(Vec3(10, 0, 0));
      SceneObject* mid = w.CreateObject("mid", grand);
      mid->GetTransform().SetLocalPosition(Vec3(0, 0, 4));
      if (follower) mid->AddComponent<Rigidbody>()->SetIsKinematic(true);
      SceneObject* leaf = w.CreateObject("leaf", mid);
      leaf->GetTransform().SetLocalPosition(Vec3(2, 0, 0));
      auto* sphere = leaf->AddComponent<engine::SphereCollider>();
      sphere->radius = 0.5f;
      sphere->SetIsTrigger(follower);
      for (int i = 0; i < 3; ++i) w.Step(STEP);  // settled: later syncs have nothing to do

      const Vec3 before = leaf->GetTransform().Position();
      k.edit(*grand, *mid);
      const Vec3 after = leaf->GetTransform().Position();
      ASSERT_GT(glm::length(after - before), 1.0f) << "the case must move the collider";
      // Before any step (a query syncs teleports) and after steps alike.
      for (int steps : {0, 1, 5}) {
        for (int i = 0; i < steps; ++i) w.Step(STEP);
        SCOPED_TRACE(testing::Message() << "after " << steps << " steps");
        EXPECT_EQ(p.OverlapSphere(after, 0.05f), std::vector<Collider*>{sphere});
        EXPECT_TRUE(p.OverlapSphere(before, 0.05f).empty());
      }
    }
  }
}

// A collider that moves every step (its own transform edited each time) takes
// up any scale edit, its own or an ancestor's, or a new parent's scale, at the
// next step.
TEST_F(PhysicsTest, AMovingColliderTakesUpEveryScaleEdit) {
  struct Case {
    std::string name;
    std::function<void(SceneObject& grand, SceneObject& mid, SceneObject& leaf)> edit;
    float scale;  // the leaf's lossy scale after the edit
  };
  const std::vector<Case> cases{
      {"own scale", [](SceneObject&, SceneObject&, SceneObject& l) { l.GetTransform().SetLocalScale(Vec3(3)); }, 6},
      {"parent scales", [](SceneObject&, SceneObject& m, SceneObject&) { m.GetTransform().SetLocalScale(Vec3(4)); },
       8},
      {"grandparent scales",
       [](SceneObject& g, SceneObject&, SceneObject&) { g.GetTransform().SetLocalScale(Vec3(0.5f)); }, 0.5f},
      {"moved under an unscaled parent, keeping the local scale",
       [](SceneObject&, SceneObject&, SceneObject& l) {
         l.SetParent(l.GetWorld().CreateObject("plain"), false);
       },
       1},
      {"moved to the top level, keeping the local scale",
       [](SceneObject&, SceneObject&, SceneObject& l) { l.SetParent(nullptr, false); }, 1},
  };
  for (bool follower : {false, true}) {
    for (const Case& k : cases) {
      SCOPED_TRACE(k.name + (follower ? " (trigger of a kinematic body)" : " (static)"));
      engine::World w;
      SceneObject* grand = w.CreateObject("grand");
      grand->GetTransform().SetLocalScale(Vec3(2));
      SceneObject* mid = w.CreateObject("mid", grand);
      SceneObject* leaf = w.CreateObject("leaf", mid);
      if (follower) leaf->AddComponent<Rigidbody>()->SetIsKinematic(true);
      auto* sphere = leaf->AddComponent<engine::SphereCollider>();
      sphere->radius = 0.5f;
      sphere->SetIsTrigger(follower);
      float x = 0;
      auto step = [&] {
        x += 0.25f;
        leaf->GetTransform().SetPosition(Vec3(x, 0, 0));
        w.Step(STEP);
      };
      for (int i = 0; i < 3; ++i) step();
      ASSERT_NEAR(sphere->WorldBounds().extents.x, 0.5f * 2, 1e-4f);
      k.edit(*grand, *mid, *leaf);
      for (int i = 0; i < 3; ++i) {
        step();
        EXPECT_NEAR(sphere->WorldBounds().extents.x, 0.5f * k.scale, 1e-4f) << "after " << i + 1 << " steps";
      }
    }
  }
}

// A trigger on its kinematic body's own object, moved every step, takes up
// direct field writes and a layer change at the next step.
TEST_F(PhysicsTest, AMovingBodysOwnTriggerTakesUpDirectWritesAndLayers) {
  struct Case {
    std::string name;
    std::function<void(SceneObject&, engine::SphereCollider&)> edit;
    float radius;
    float centerY;
    int layer;
  };
  const std::vector<Case> cases{
      {"radius written", [](SceneObject&, engine::SphereCollider& s) { s.radius = 1.5f; }, 1.5f, 0, 0},
      {"centre written", [](SceneObject&, engine::SphereCollider& s) { s.center = Vec3(0, 2, 0); }, 0.5f, 2, 0},
      {"radius set", [](SceneObject&, engine::SphereCollider& s) { s.SetRadius(0.25f); }, 0.25f, 0, 0},
      {"layer", [](SceneObject& o, engine::SphereCollider&) { o.SetLayer(7); }, 0.5f, 0, 7},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    engine::World w;
    auto& ph = w.GetSystem<engine::PhysicsWorld>();
    SceneObject* dino = w.CreateObject("dino");
    dino->AddComponent<Rigidbody>()->SetIsKinematic(true);
    auto* sphere = dino->AddComponent<engine::SphereCollider>();
    sphere->radius = 0.5f;
    sphere->SetIsTrigger(true);
    float x = 0;
    auto step = [&] {
      x += 0.25f;
      dino->GetTransform().SetPosition(Vec3(x, 0, 0));
      w.Step(STEP);
    };
    for (int i = 0; i < 3; ++i) step();
    k.edit(*dino, *sphere);
    for (int i = 0; i < 2; ++i) {
      step();
      const engine::Bounds b = sphere->WorldBounds();
      EXPECT_NEAR(b.extents.x, k.radius, 1e-4f) << "after " << i + 1 << " steps";
      EXPECT_NEAR(b.center.y, k.centerY, 1e-4f);
      EXPECT_EQ(ph.OverlapSphere(Vec3(x, k.centerY, 0), 0.1f, engine::LayerBit(k.layer)).size(), 1u);
    }
  }
}

// Dynamic bodies are teleported by any edit that moves their transform, their
// own or an ancestor's, and keep their velocity.
TEST_F(PhysicsTest, BodiesTeleportWhenTheyOrTheirAncestorsAreMoved) {
  struct Case {
    std::string name;
    std::function<void(SceneObject& holder, SceneObject& body)> edit;
  };
  const std::vector<Case> cases{
      {"own position", [](SceneObject&, SceneObject& b) { b.GetTransform().SetPosition(Vec3(-20, 3, 0)); }},
      {"holder moves", [](SceneObject& h, SceneObject&) { h.GetTransform().Translate(Vec3(0, 0, 25)); }},
      {"holder turns", [](SceneObject& h, SceneObject&) { h.GetTransform().SetRotation(engine::QuatFromYaw(180)); }},
      {"moved to another parent, keeping the local pose",
       [](SceneObject&, SceneObject& b) {
         SceneObject* elsewhere = b.GetWorld().CreateObject("elsewhere");
         elsewhere->GetTransform().SetPosition(Vec3(0, 40, 0));
         b.SetParent(elsewhere, false);
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    engine::World w;
    SceneObject* holder = w.CreateObject("holder");
    holder->GetTransform().SetPosition(Vec3(5, 0, 0));
    SceneObject* o = w.CreateObject("ball", holder);
    o->GetTransform().SetLocalPosition(Vec3(3, 0, 0));
    auto* rb = o->AddComponent<Rigidbody>();
    rb->SetUseGravity(false);
    o->AddComponent<engine::SphereCollider>();
    rb->SetVelocity(Vec3(1, 0, 0));
    for (int i = 0; i < 5; ++i) w.Step(STEP);

    k.edit(*holder, *o);
    const Vec3 target = o->GetTransform().Position();
    w.Step(STEP);
    EXPECT_NEAR(glm::length(rb->Position() - (target + Vec3(STEP, 0, 0))), 0.0f, 1e-4f)
        << "teleported, then one step at 1 m/s";
    EXPECT_NEAR(glm::length(rb->Velocity() - Vec3(1, 0, 0)), 0.0f, 1e-5f);
  }
}

// A body under a turned, scaled parent: writing the simulated pose into the
// transform and reading it back rounds, so a sync that took that write for a
// teleport would pull the body onto the rounded pose. Syncs between steps must
// leave the simulated pose exactly as the step left it.
TEST_F(PhysicsTest, PosesWrittenByTheSimulationAreNotTeleports) {
  SceneObject* holder = Object("holder", Vec3(3.1f, -2.2f, 7.7f));
  holder->GetTransform().SetEulerAngles(Vec3(17, 33, -8));
  holder->GetTransform().SetLocalScale(Vec3(1.7f, 0.3f, 2.9f));
  SceneObject* o = world.CreateObject("box", holder);
  o->GetTransform().SetLocalPosition(Vec3(0.37f, 1.91f, -0.53f));
  o->GetTransform().SetLocalEulerAngles(Vec3(5, 11, 23));
  auto* rb = o->AddComponent<Rigidbody>();
  rb->SetUseGravity(false);
  rb->SetAngularDrag(0.0f);
  o->AddComponent<engine::BoxCollider>()->size = Vec3(1, 0.5f, 2);
  rb->SetVelocity(Vec3(1.3f, 0.7f, -2.1f));
  rb->SetAngularVelocity(Vec3(0.4f, -0.9f, 0.2f));

  int rounded = 0;  // steps where the transform differs from the body in the last bits
  for (int i = 0; i < 100; ++i) {
    SCOPED_TRACE(testing::Message() << "step " << i);
    Steps(1);
    const Vec3 p = rb->Position();
    const Quat q = rb->Rotation();
    rounded += o->GetTransform().Position() != p || o->GetTransform().Rotation() != q;
    EXPECT_LT(glm::length(o->GetTransform().Position() - p), 1e-3f) << "the transform follows the body";
    (void)physics.OverlapSphere(Vec3(0), 0.1f);  // the sync before a query
    physics.SyncTransforms();                     // and the full one
    ASSERT_EQ(rb->Position(), p);
    ASSERT_EQ(rb->Rotation(), q);
  }
  EXPECT_GT(rounded, 0) << "the scene must round, or a teleport would go unseen";
}

}  // namespace
}  // namespace physics_test
