/*
 * Bursts a car prop by placing bodies against it in a stepped game world, then checks what the
 * burst leaves behind. CarScene loads the car, an effects service and a camera with an impulse
 * source; Dino adds a body that overlaps the car, and the steps that follow bring the contact.
 * Results are read from the car reference, which turns false once the car is gone, from the
 * children of the trash object, and from the list of recorded shakes. Bodies must be placed before
 * stepping, and each test or table case builds its own scene.
 */
#include <gtest/gtest.h>

#include "control/cam.h"
#include "control/scenery.h"
#include "control_fixture.h"
#include "engine/camera_rig/impulse_source.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/particle_system.h"
#include "foundation/temporary_instantiate.h"

using control_test::GameScene;
using engine::Vec3;

namespace {

// A parked car from the game's data, the effects service and a shake listener.
struct CarScene : GameScene {
  engine::Ref<engine::SceneObject> car;
  engine::SceneObject* trash = nullptr;
  std::vector<float> shakes;

  // The impulse callback captures this, so the scene has to stay at one address while the impulse
  // source can still fire.
  CarScene() {
    world.CreateObject("Effects", root)->AddComponent<TemporaryInstantiate>();
    auto* rig = world.CreateObject("Camera", root);
    auto* impulse = rig->AddComponent<engine::ImpulseSource>();
    impulse->onImpulse.Subscribe([this](float f) { shakes.push_back(f); });
    rig->AddComponent<Cam>();
    trash = game->trash.Get();
    engine::SceneObject* c = Load("Props/Car", root);
    c->GetTransform().SetPosition({0, 0, 0});
    car = c;
  }

  // A dinosaur body overlapping the car: a rigid body with one collider.
  engine::SceneObject* Dino(int layer, bool trigger, Vec3 at = {0, 0.75f, 1.5f}) {
    auto* o = world.CreateObject("Dino", root);
    o->SetLayer(layer);
    // At the default position the sphere of radius 0.8 spans z 0.7 to 2.3 and y -0.05 to 1.55,
    // which reaches into a car standing at the origin.
    o->GetTransform().SetPosition(at);
    auto* rb = o->AddComponent<engine::Rigidbody>();
    // Without gravity the body cannot fall out of contact before the steps are over; a trigger
    // body is kinematic as well, so the solver does not move it.
    rb->useGravity = false;
    rb->isKinematic = trigger;
    auto* col = o->AddComponent<engine::SphereCollider>();
    col->radius = 0.8f;
    col->isTrigger = trigger;
    return o;
  }

  int Fractures() const {
    int n = 0;
    // Looks at direct children only; each comparison adds 1 or 0.
    for (auto* child : trash->Children()) n += child->Name() == "CarFracture";
    return n;
  }
};

}  // namespace

TEST(SceneryCar, OnlyLeadersFollowersAndDragonsBurstTheCarBySolidOrTriggerContact) {
  struct Case {
    int layer;
    bool trigger, bursts;
  };
  // Layers 9 and 10 burst the car both as solid and as trigger, while 8, 0 and 14 leave it whole.
  // Layer 14 is also the one the broken pieces carry.
  for (const Case& c : {Case{9, false, true}, Case{10, true, true}, Case{10, false, true}, Case{9, true, true},
                        Case{8, false, false}, Case{0, true, false}, Case{14, false, false}}) {
    SCOPED_TRACE(testing::Message() << "layer " << c.layer << (c.trigger ? " trigger" : " solid"));
    CarScene s;
    s.Dino(c.layer, c.trigger);
    s.Step(6);
    EXPECT_EQ(static_cast<bool>(s.car), !c.bursts);
    EXPECT_EQ(s.Fractures(), c.bursts ? 1 : 0);
  }
}

TEST(SceneryCar, ABurstLeavesPushedPiecesInTheTrashAndABigExplosionThatGoesAway) {
  CarScene s;
  s.car->GetTransform().SetPosition({5, 0, -3});
  // The car's z is -3, so -1.5 and -4.5 put one body 1.5 units to each side of it and both overlap
  // it from the first step.
  s.Dino(9, false, {5, 0.75f, -1.5f});
  s.Dino(10, true, {5, 0.75f, -4.5f});  // a second hit in the same step
  s.Step(6);
  ASSERT_FALSE(s.car);
  ASSERT_EQ(s.Fractures(), 1) << "once per car";

  engine::SceneObject* fracture = s.trash->Find("CarFracture");
  // Only the size of this list may be used after the pieces settle, because the rigid bodies it
  // points to are removed by then.
  auto bodies = fracture->GetComponentsInChildren<engine::Rigidbody>();
  ASSERT_GE(bodies.size(), 5u);
  for (auto* rb : bodies) {
    EXPECT_EQ(rb->Owner().Layer(), 14);
    const Vec3 v = rb->Velocity();
    // The vertical part is left out, since gravity alone would give a piece a speed along y and
    // hide a missing push.
    EXPECT_GT(glm::length(Vec3(v.x, 0, v.z)), 0.0f) << rb->Owner().Name() << " was pushed";
  }
  EXPECT_NE(bodies[0]->Velocity(), bodies[1]->Velocity()) << "each piece draws its own push";

  engine::SceneObject* fx = s.world.Find("Explosion");
  ASSERT_TRUE(fx);
  EXPECT_EQ(fx->GetTransform().LocalScale(), Vec3(3.0f));
  EXPECT_NEAR(glm::length(fx->GetTransform().Position() - Vec3(5, 0, -3)), 0.0f, 1e-4f);
  EXPECT_TRUE(fx->GetComponent<engine::ParticleSystem>());
  // The reference can be asked after the object is destroyed, where the raw pointer would dangle.
  // The 180 steps are three seconds at 60 steps a second.
  engine::Ref<engine::SceneObject> fxRef(fx);
  s.Step(180);
  EXPECT_FALSE(fxRef) << "the effect removes itself";
  EXPECT_EQ(s.Fractures(), 1) << "the pieces stay until the next home screen";
  // Nothing to land on here: the pieces fall until the latest settling.
  s.Step(static_cast<int>(DestuctibleCar::DEBRIS_SETTLE_SECONDS * 60));
  EXPECT_TRUE(fracture->GetComponentsInChildren<engine::Rigidbody>().empty())
      << "the pieces settle and stop costing the solver";
  EXPECT_EQ(fracture->GetComponentsInChildren<engine::BoxCollider>().size(), bodies.size())
      << "they stay as scenery";
  // Passing through Playing makes Home a newly entered state, and the trash is emptied by the
  // following step.
  s.game->state(States::Playing);
  s.game->state(States::Home);
  s.Step();
  EXPECT_EQ(s.Fractures(), 0);
}

TEST(SceneryCar, PiecesThatLandSettleWhereTheyRestAsStaticScenery) {
  CarScene s;
  auto* ground = s.world.CreateObject("Ground", s.root);
  ground->SetLayer(Layers::GROUND);
  ground->GetTransform().SetPosition({0, -0.5f, 0});
  // The box is 1 high and centred at y -0.5, so its top lies at y 0 and the height checks below
  // can measure from zero.
  ground->AddComponent<engine::BoxCollider>()->size = Vec3(200, 1, 200);
  s.Dino(9, false);
  s.Step(6);
  ASSERT_FALSE(s.car);
  engine::SceneObject* fracture = s.trash->Find("CarFracture");
  ASSERT_TRUE(fracture);
  const size_t pieces = fracture->GetComponentsInChildren<engine::Rigidbody>().size();
  ASSERT_GE(pieces, 5u);

  // Each piece while it flies, then where it settled.
  struct Piece {
    // Turns false when the piece loses its rigid body, which is how settling is noticed; the
    // object itself stays, so a plain pointer to it is enough.
    engine::Ref<engine::Rigidbody> body;
    engine::SceneObject* object;
    // Negative means not settled yet.
    float settledAt = -1;
    Vec3 settledPosition{0.0f};
  };
  std::vector<Piece> all;
  for (auto* rb : fracture->GetComponentsInChildren<engine::Rigidbody>()) all.push_back({rb, &rb->Owner()});
  // Half a second of slack past the latest settling time, so a piece that settles on the last
  // moment is still recorded.
  const int latest = static_cast<int>(DestuctibleCar::DEBRIS_SETTLE_SECONDS * 60) + 30;
  for (int frame = 1; frame <= latest; ++frame) {
    s.Step();
    for (Piece& p : all) {
      // Records a piece once, in the first frame in which its body is gone.
      if (p.settledAt >= 0 || p.body) continue;
      p.settledAt = frame / 60.0f;
      p.settledPosition = p.object->GetTransform().Position();
    }
  }
  int early = 0;
  for (const Piece& p : all) {
    SCOPED_TRACE(p.object->Name());
    ASSERT_GE(p.settledAt, 0.0f) << "settled by the latest time";
    EXPECT_GT(p.settledAt, 0.5f) << "not before it had time to fly";
    early += p.settledAt < DestuctibleCar::DEBRIS_SETTLE_SECONDS;
    EXPECT_GT(p.settledPosition.y, 0.0f) << "on the ground, not in it";
    EXPECT_LT(p.settledPosition.y, 1.5f) << "landed, not frozen in the air";
  }
  EXPECT_GT(early, 0) << "resting pieces need not wait for the latest time";

  // A settled piece is a static collider that stays put.
  for (const Piece& p : all) {
    auto* box = p.object->GetComponent<engine::BoxCollider>();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->InPhysicsWorld());
    EXPECT_EQ(box->AttachedRigidbody(), nullptr);
  }
  // Another second of steps must not move the pieces at all, so the positions are compared
  // exactly.
  s.Step(60);
  for (const Piece& p : all) EXPECT_EQ(p.object->GetTransform().Position(), p.settledPosition) << p.object->Name();
}

TEST(SceneryCar, TheCameraShakesByDistanceToThePlayerWithinThirtyUnits) {
  struct Case {
    float distance;
    std::vector<float> shakes;
  };
  // The strength falls in a straight line as 10 - distance / 3: 10 at 0, 5 at 15 and about 0.33 at
  // 29. At 30 it would be zero, and from there on no shake is sent.
  for (const Case& c : {Case{0, {10}}, Case{15, {5}}, Case{29, {10 - 29 / 3.0f}}, Case{30, {}}, Case{45, {}}}) {
    SCOPED_TRACE(c.distance);
    CarScene s;
    Character* character = s.AddPlayer();
    character->GetTransform().SetPosition({c.distance, 0, 0});
    s.Dino(9, false);
    s.Step(6);
    ASSERT_FALSE(s.car);
    ASSERT_EQ(s.shakes.size(), c.shakes.size());
    if (!c.shakes.empty()) {
      EXPECT_NEAR(s.shakes[0], c.shakes[0], 1e-4f);
    }
  }
}

TEST(SceneryCar, WithoutPlayerOrBrokenTemplatesTheCarStillBurstsOnce) {
  CarScene s;
  auto* car = s.car->GetComponent<DestuctibleCar>();
  // Both templates are emptied after loading, so the burst has neither effect nor pieces to
  // create; with no player added there is no shake either.
  car->fx = {};
  car->fracture = {};
  s.Dino(9, false);
  s.Step(6);
  EXPECT_FALSE(s.car);
  EXPECT_EQ(s.Fractures(), 0);
  EXPECT_TRUE(s.shakes.empty());
}
