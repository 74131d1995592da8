/*
 * Follows a pickup from map data to the power it grants. PickupMap and Parse turn an effect's JSON
 * into a map template, and PickupIn finds the component in the instantiated map. A pickup that
 * starts normally removes itself in its first frame, so the taking and respawning cycle runs on a
 * disabled one, and the effects read from data are applied to the herd's user directly. The last
 * test stays at the parsing stage, with defaults and refused effects.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/data/template.h"
#include "powers/power_up.h"
#include "powers_fixture.h"

using powers_test::Herd;
using powers_test::PowersScene;

namespace {

engine::TemplatePtr Parse(engine::World& w, const std::string& text, std::string& error) {
  return engine::ParseTemplate(w, "Maps/PickupTest", "Maps/PickupTest.json", text, error);
}

// A map piece with one pickup on it, as a level designer would place it.
std::string PickupMap(const std::string& effect) {
  // The effect text is spliced in unquoted, so a caller can pass any JSON value, including null.
  return R"({"name": "Map", "children": [{"name": "Pickup", "layer": 15, "components": [
      {"type": "SphereCollider", "isTrigger": true, "radius": 1},
      {"type": "PowerUp", "_respawnTime": 10, "_visual": {"object": "Pickup/Look"}, "_effect": )" +
         effect + R"(}], "children": [{"name": "Look"}]}]})";
}

const PowerUp* PickupIn(engine::SceneObject* map) {
  engine::SceneObject* p = map ? map->Find("Pickup") : nullptr;
  return p ? p->GetComponent<PowerUp>() : nullptr;
}

}  // namespace

TEST(PowerUp, APickupOnTheMapIsGoneAfterItsFirstFrameAndGrantsNothing) {
  PowersScene s;
  Herd h = s.MakeHerd(true, 1, {}, 0);  // standing right on the pickup
  std::string error;
  auto tpl = Parse(s.world, PickupMap(R"({"kind": "Speed", "_value": 5, "_duration": 3})"), error);
  ASSERT_TRUE(tpl) << error;
  engine::SceneObject* map = engine::Instantiate(s.world, tpl, {}, &error);
  ASSERT_TRUE(map) << error;
  const PowerUp* pickup = PickupIn(map);
  ASSERT_TRUE(pickup);
  EXPECT_FALSE(pickup->IsActive());
  // The pickup dies during the next frame, which leaves the raw pointers dangling; the Ref turns
  // false instead and can still be tested.
  engine::Ref<engine::SceneObject> object(&pickup->Owner());

  s.Frames(1);
  EXPECT_FALSE(object);
  // One second is less than the configured duration of 3, so a bonus of 5 granted by mistake would
  // still show.
  s.Seconds(1);
  EXPECT_FLOAT_EQ(h.leader->BonusSpeed(), 0);
  EXPECT_FLOAT_EQ(h.leader->CrowdMultiplier(), 1);
}

// The rest of the cycle, on a pickup kept from starting (its Start would remove it).
TEST(PowerUp, TakenShowsThePickupEffectAppliesAndRespawns) {
  PowersScene s;
  Herd h = s.MakeHerd(false, 1, {}, 10);
  std::string error;
  auto sparkle = engine::ParseTemplate(s.world, "Fx/Sparkle", "Fx/Sparkle.json", R"({"name": "Sparkle"})", error);
  ASSERT_TRUE(sparkle) << error;
  auto effect = std::make_shared<EffectSpeed>();
  effect->_value = 4;
  effect->_pickupVisual = {sparkle};

  // With 10 the pickup comes back after ten seconds; with 0 it is destroyed once taken.
  for (int respawn : {10, 0}) {
    SCOPED_TRACE(respawn);
    engine::SceneObject* o = s.world.CreateObject("Pickup");
    engine::SceneObject* look = s.world.CreateObject("Look", o);
    auto* up = o->AddComponent<PowerUp>();
    up->SetEnabled(false);
    up->_effect = effect;
    up->_visual = look;
    up->_respawnTime = respawn;
    // Start never runs on the disabled component, so the test makes the pickup active itself.
    up->Spawn();
    EXPECT_TRUE(up->IsActive());
    engine::Ref<engine::SceneObject> alive(o);

    up->Taken(h.user);
    EXPECT_FALSE(up->IsActive());
    EXPECT_FALSE(look->ActiveSelf());
    EXPECT_FLOAT_EQ(h.leader->BonusSpeed(), 4);
    engine::SceneObject* fx = h.object->Find("Sparkle");
    ASSERT_TRUE(fx);
    EXPECT_NEAR(fx->GetTransform().Position().y, h.object->GetTransform().Position().y + 3, 1e-5f);
    // Removed at once so that the second pass finds its own Sparkle under the same herd, not this
    // one.
    s.world.DestroyImmediate(fx);

    // Long enough for the speed bonus to end, but short of the 10 second respawn.
    s.Seconds(3.5f);
    EXPECT_FLOAT_EQ(h.leader->BonusSpeed(), 0);
    if (respawn < 1) {
      EXPECT_FALSE(alive);
      continue;
    }
    EXPECT_FALSE(up->IsActive());
    s.Seconds(7);  // 10.5 s after it was taken
    EXPECT_TRUE(up->IsActive());
    EXPECT_TRUE(look->ActiveSelf());
    s.world.Destroy(o);
  }
}

// Each kind, as read from a map's data, grants its power with its own values.
TEST(PowerUp, EffectsReadFromDataApplyTheirPower) {
  struct Case {
    const char* json;
    float speed, multiplier, sphere;
  };
  for (const Case c : {Case{R"({"kind": "Speed", "_value": 7, "_duration": 2})", 7, 1, 0},
                       Case{R"({"kind": "Growth", "_duration": 2, "_prefabFx": null})", 0, 2, 0},
                       Case{R"({"kind": "Magnet", "_radius": 6, "_duration": 2})", 0, 1, 6}}) {
    SCOPED_TRACE(c.json);
    PowersScene s;
    Herd h = s.MakeHerd(false, 1, {}, 0);
    std::string error;
    auto tpl = Parse(s.world, PickupMap(c.json), error);
    ASSERT_TRUE(tpl) << error;
    engine::SceneObject* map = engine::Instantiate(s.world, tpl, {}, &error);
    ASSERT_TRUE(map) << error;
    ASSERT_TRUE(PickupIn(map) && PickupIn(map)->_effect);
    // Holding the effect by shared pointer keeps it alive when the pickup goes in the first frame
    // run below.
    std::shared_ptr<const PowerUpEffect> effect = PickupIn(map)->_effect;

    effect->Apply(*h.user);
    float sphere = 0;
    // The herd has a sphere collider of its own, which is skipped; what remains is the magnet's,
    // and 0 means there is none.
    for (auto* sc : h.object->GetComponents<engine::SphereCollider>())
      if (sc != h.collider) sphere = sc->radius;
    EXPECT_FLOAT_EQ(h.leader->BonusSpeed(), c.speed);
    EXPECT_FLOAT_EQ(h.leader->CrowdMultiplier(), c.multiplier);
    EXPECT_FLOAT_EQ(sphere, c.sphere);
    s.Seconds(2.2f);  // every kind ends after its configured 2 s
    EXPECT_FLOAT_EQ(h.leader->BonusSpeed(), 0);
    EXPECT_FLOAT_EQ(h.leader->CrowdMultiplier(), 1);
    EXPECT_EQ(h.object->GetComponents<engine::SphereCollider>().size(), 1u);
  }
}

TEST(PowerUp, DefaultsAndBadEffectData) {
  engine::World w;
  // This test uses a bare World and not a PowersScene, so it registers the component types itself
  // before parsing.
  RegisterAllComponents();
  std::string error;
  auto tpl = Parse(w, PickupMap(R"({"kind": "Magnet"})"), error);
  ASSERT_TRUE(tpl) << error;
  engine::SceneObject* map = engine::Instantiate(w, tpl, {}, &error);
  ASSERT_TRUE(map) << error;
  auto* magnet = dynamic_cast<const EffectMagnet*>(PickupIn(map)->_effect.get());
  ASSERT_TRUE(magnet);
  EXPECT_FLOAT_EQ(magnet->_radius, 5);
  EXPECT_FLOAT_EQ(magnet->_duration, 4);
  // A pickup without an effect is valid data.
  ASSERT_TRUE(Parse(w, PickupMap("null"), error)) << error;

  struct Case {
    const char* json;
    const char* message;
  };
  // Keys are checked against the kind: `_radius` is accepted for Magnet above but refused for
  // Speed. A missing template is already refused at parsing, before anything is instantiated.
  for (const Case c : {Case{R"({"kind": "Shield"})", "unknown effect kind \"Shield\""},
                       Case{R"({"_value": 5})", "expected an effect"},
                       Case{R"({"kind": "Speed", "_radius": 5})", "_radius: unknown key for this kind"},
                       Case{R"({"kind": "Growth", "_duration": "long"})", "_duration: expected a number"},
                       Case{R"({"kind": "Speed", "_pickupVisual": {"template": "Fx/Missing"}})", "_pickupVisual"}}) {
    SCOPED_TRACE(c.json);
    EXPECT_FALSE(Parse(w, PickupMap(c.json), error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_NE(error.find("_effect"), std::string::npos) << error;
  }
}
