#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/physics/rigidbody.h"
#include "powers/power_user.h"
#include "powers_fixture.h"

using powers_test::Herd;
using powers_test::Height;
using powers_test::PowersScene;

namespace {

std::vector<float> Bonuses(const Herd& h) {
  std::vector<float> out{h.leader->BonusSpeed()};
  for (auto* m : h.members) out.push_back(m->BonusSpeed());
  return out;
}

std::vector<engine::SphereCollider*> Spheres(const Herd& h) {
  std::vector<engine::SphereCollider*> out;
  for (auto* s : h.object->GetComponents<engine::SphereCollider>())
    if (s != h.collider) out.push_back(s);
  return out;
}

}  // namespace

TEST(PowerUser, TwoSpeedPowersOverlapAndEachTakesBackItsOwnBonus) {
  PowersScene s;
  Herd h = s.MakeHerd(false, 1, {1, 2}, 0, Powers::Speed);
  auto* fx = s.world.CreateObject("SpeedFx", h.object)->AddComponent<engine::ParticleSystem>();
  fx->playOnAwake = false;
  h.user->_speedFx = fx;

  h.user->UsePower();  // t = 0
  EXPECT_TRUE(fx->IsPlaying());
  s.Seconds(1);
  EXPECT_EQ(Bonuses(h), std::vector<float>(3, 5));
  h.user->UsePower();  // t = 1
  s.Seconds(1);
  EXPECT_EQ(Bonuses(h), std::vector<float>(3, 10));
  s.Seconds(1.5f);  // t = 3.5: the first ended at 3
  EXPECT_EQ(Bonuses(h), std::vector<float>(3, 5));
  s.Seconds(1);  // t = 4.5: the second ended at 4
  EXPECT_EQ(Bonuses(h), std::vector<float>(3, 0));
  EXPECT_FALSE(fx->IsPlaying());
}

TEST(PowerUser, GiantPowerDoublesTheCountForFourSecondsAndGrowsTheLeader) {
  PowersScene s;
  Herd h = s.MakeHerd(false, 1, {2, 4}, 0, Powers::Giant);
  ASSERT_EQ(h.leader->CrowdCount(), 7);
  engine::LogCapture log;

  h.user->UsePower();
  EXPECT_EQ(h.leader->CrowdCount(), 14);
  EXPECT_EQ(h.label->text, "14");
  EXPECT_EQ(h.user->GiantCount(), 1);
  EXPECT_TRUE(log.Contains("grow"));
  s.Seconds(0.6f);
  EXPECT_NEAR(h.object->GetTransform().LocalScale().x, 1.5f, 1e-4f);
  EXPECT_NEAR(h.object->GetTransform().LocalScale().z, 1.5f, 1e-4f);
  EXPECT_NEAR(h.anim->speed, 1 / 1.5f, 1e-5f);

  s.Seconds(4);  // t = 4.6: shrunk back
  EXPECT_EQ(h.leader->CrowdCount(), 7);
  EXPECT_EQ(h.label->text, "7");
  EXPECT_EQ(h.user->GiantCount(), 0);
  EXPECT_NEAR(h.object->GetTransform().LocalScale().y, 1.0f, 1e-4f);
  EXPECT_NEAR(h.anim->speed, 1.0f, 1e-5f);
}

// The player's giant bonus grows for good; a giant power on top multiplies again.
// Both in one frame: the second growth must start from where the first is going.
TEST(PowerUser, GiantBonusAndGiantPowerCompose) {
  PowersScene s;
  Herd h = s.MakeHerd(true, 1, {1, 1}, 0, Powers::Giant);
  h.user->Growth(3);
  h.user->UsePower();
  s.Seconds(1);
  EXPECT_FLOAT_EQ(h.leader->CrowdMultiplier(), 6);
  EXPECT_EQ(h.leader->CrowdCount(), 18);
  EXPECT_EQ(h.user->GiantCount(), 2);
  EXPECT_NEAR(h.object->GetTransform().LocalScale().x, 2.5f, 1e-4f);
  EXPECT_NEAR(h.anim->speed, 1 / 3.0f, 1e-5f);

  s.Seconds(3.5f);
  EXPECT_FLOAT_EQ(h.leader->CrowdMultiplier(), 3);
  EXPECT_EQ(h.user->GiantCount(), 1);
  EXPECT_NEAR(h.object->GetTransform().LocalScale().x, 2.0f, 1e-4f);
  EXPECT_NEAR(h.anim->speed, 0.5f, 1e-5f);
}

TEST(PowerUser, FlyingHerdRisesToTheLeadersHeightAndIgnoresGroundHerdsForFourSeconds) {
  PowersScene s;
  Herd flyer = s.MakeHerd(true, 1, {1, 1}, 0, Powers::Fly);  // count 3
  Herd strong = s.MakeHerd(false, 10, {}, 100);
  Herd weak = s.MakeHerd(false, 1, {}, 200);
  const float h = PowersScene::kBodyHeight;

  flyer.user->UsePower();
  s.Seconds(0.6f);
  EXPECT_TRUE(flyer.leader->IsFlying());
  EXPECT_NEAR(Height(flyer.leader->Body()), h + 5, 1e-4f);
  for (auto* m : flyer.members) {
    EXPECT_TRUE(m->IsFlying());
    EXPECT_NEAR(Height(m->Body()), h + 5, 1e-4f);  // the leader's height, not their own
  }
  EXPECT_FLOAT_EQ(s.cam->PowerDezoom(), 10);

  flyer.leader->OnContact(*strong.collider);  // not beaten by a larger ground herd
  weak.leader->OnContact(*flyer.collider);    // nor does it beat a smaller one
  EXPECT_FALSE(flyer.leader->IsDead());
  EXPECT_FALSE(weak.leader->IsDead());
  EXPECT_EQ(s.game->state(), States::Playing);

  s.Seconds(4);  // t = 4.6: landed
  EXPECT_FALSE(flyer.leader->IsFlying());
  EXPECT_NEAR(Height(flyer.leader->Body()), h, 1e-4f);
  for (auto* m : flyer.members) {
    EXPECT_FALSE(m->IsFlying());
    EXPECT_NEAR(Height(m->Body()), h, 1e-4f);
  }
  EXPECT_FLOAT_EQ(s.cam->PowerDezoom(), 0);
  weak.leader->OnContact(*flyer.collider);  // back on the ground, fights resume
  EXPECT_TRUE(weak.leader->IsDead());
}

// Overlapping flights each land by what they lifted, so the body ends where it began.
TEST(PowerUser, OverlappingFlightsLandWhereTheyStarted) {
  PowersScene s;
  Herd h = s.MakeHerd(false, 1, {}, 0, Powers::Fly);
  h.user->UsePower();
  s.Seconds(0.2f);
  h.user->UsePower();
  s.Seconds(0.6f);
  EXPECT_NEAR(Height(h.leader->Body()), PowersScene::kBodyHeight + 10, 1e-4f);
  s.Seconds(4);
  EXPECT_NEAR(Height(h.leader->Body()), PowersScene::kBodyHeight, 1e-4f);
}

TEST(PowerUser, OnlyThePlayersLeaderWidensTheView) {
  struct Case {
    Powers power;
    bool playerLeader;
    float during;
  };
  for (const Case c : {Case{Powers::Vision, true, 30}, Case{Powers::Fly, true, 10}, Case{Powers::Vision, false, 0},
                       Case{Powers::Fly, false, 0}}) {
    SCOPED_TRACE(std::to_string(static_cast<int>(c.power)) + (c.playerLeader ? " player" : " computer"));
    PowersScene s;
    Herd h = s.MakeHerd(c.playerLeader, 1, {}, 0, c.power);
    h.user->UsePower();
    s.Seconds(3.9f);
    EXPECT_FLOAT_EQ(s.cam->PowerDezoom(), c.during);
    s.Seconds(0.2f);
    EXPECT_FLOAT_EQ(s.cam->PowerDezoom(), 0);
  }
}

// A leader replaced or put away while its power runs never gets its end call;
// the camera must not stay drawn back for the rest of the game.
TEST(PowerUser, ALeaderGoneMidPowerGivesTheCameraBack) {
  for (bool destroy : {true, false}) {
    SCOPED_TRACE(destroy ? "destroyed" : "deactivated");
    PowersScene s;
    Herd h = s.MakeHerd(true, 1, {}, 0, Powers::Vision);
    h.user->UsePower();
    s.Seconds(1);
    ASSERT_FLOAT_EQ(s.cam->PowerDezoom(), 30);
    if (destroy)
      s.world.Destroy(h.object);
    else
      h.object->SetActive(false);
    s.Seconds(5);
    EXPECT_FLOAT_EQ(s.cam->PowerDezoom(), 0);
  }
}

TEST(PowerUser, MagnetSphereLastsItsDurationAndTheTagStays) {
  PowersScene s;
  Herd h = s.MakeHerd(false, 1, {}, 0, Powers::Magnet);
  auto* fx = s.world.CreateObject("MagnetFx", h.object)->AddComponent<engine::ParticleSystem>();
  fx->playOnAwake = false;
  h.user->_magnetFx = fx;

  h.user->UsePower();
  EXPECT_TRUE(fx->IsPlaying());
  s.Seconds(1);
  h.user->MagnetBoost(8, 4);  // a second one, overlapping
  auto spheres = Spheres(h);
  ASSERT_EQ(spheres.size(), 2u);
  EXPECT_TRUE(spheres[0]->isTrigger);
  EXPECT_FLOAT_EQ(spheres[0]->radius, 5);
  EXPECT_TRUE(spheres[0]->InPhysicsWorld());
  EXPECT_EQ(h.object->Tag(), "Magnet");

  s.Seconds(3.5f);  // t = 4.5: the first is gone, the second remains
  spheres = Spheres(h);
  ASSERT_EQ(spheres.size(), 1u);
  EXPECT_FLOAT_EQ(spheres[0]->radius, 8);
  s.Seconds(1);
  EXPECT_TRUE(Spheres(h).empty());
  EXPECT_EQ(h.object->Tag(), "Magnet");
  EXPECT_FALSE(fx->IsPlaying());
  EXPECT_TRUE(h.collider->IsAlive());
}

// Neutral dinosaurs within the sphere's reach join through their own contact
// rule, as long as the herd outweighs them.
TEST(PowerUser, MagnetDrawsInNeutralsTheHerdOutweighs) {
  PowersScene s;
  Herd h = s.MakeHerd(false, 3, {}, 0, Powers::Magnet);
  auto neutral = [&](float x, int value) {
    engine::SceneObject* o = s.world.CreateObject("Neutral" + std::to_string(value), s.root);
    o->SetActive(false);
    o->SetLayer(10);
    o->GetTransform().SetPosition({x, 0, 0});
    o->AddComponent<engine::Rigidbody>()->isKinematic = true;
    o->AddComponent<engine::SphereCollider>()->radius = 0.5f;
    auto* f = o->AddComponent<DinoFollower>();
    f->value = value;
    o->SetActive(true);
    return f;
  };
  DinoFollower* small = neutral(4, 2);
  DinoFollower* big = neutral(-4, 9);  // outweighs the herd even with the small one in it
  s.Seconds(0.5f);
  ASSERT_FALSE(small->HasLeader());  // out of reach before the power

  h.user->UsePower();
  s.Seconds(0.5f);
  EXPECT_EQ(small->Leader(), h.leader);
  EXPECT_FALSE(big->HasLeader());
}

TEST(PowerUser, NonePowerDoesNothing) {
  PowersScene s;
  Herd h = s.MakeHerd(true, 3, {1}, 0, Powers::None);
  const std::string tag = h.object->Tag();
  h.user->UsePower();
  for (int step = 0; step < 2; ++step) {
    EXPECT_EQ(Bonuses(h), std::vector<float>(2, 0));
    EXPECT_FLOAT_EQ(h.leader->CrowdMultiplier(), 1);
    EXPECT_FALSE(h.leader->IsFlying());
    EXPECT_TRUE(Spheres(h).empty());
    EXPECT_EQ(h.object->Tag(), tag);
    EXPECT_FLOAT_EQ(s.cam->PowerDezoom(), 0);
    EXPECT_EQ(h.object->GetTransform().LocalScale(), engine::Vec3(1.0f));
    s.Seconds(1);
  }
}

TEST(PowerUser, QuakeShakesOnlyWhileGiant) {
  PowersScene s;
  Herd h = s.MakeHerd(true, 1, {}, 0);
  auto shaking = [&] {
    s.Frames(2);
    return glm::length(engine::ImpulseSource::Displacement(s.world, s.world.GetTime().GameTime())) > 0.0f;
  };
  h.user->Quake();
  EXPECT_FALSE(shaking());
  h.user->Growth(3);
  h.user->Quake();
  EXPECT_TRUE(shaking());
}
