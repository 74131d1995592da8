// The visual effect components: their timing, what they put back when switched
// off, and their guards.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/mesh_renderer.h"
#include "engine/scene/world.h"
#include "engine/ui/image.h"
#include "register_components.h"
#include "ui/effects.h"

namespace {

// Checks small visual components by stepping a world of their own at 0.02 s a frame and reading
// the transform, colour or sprite they drive. Components whose settings matter at start are put in
// a detached tree, configured and then attached; others are added to a live object and started by
// a call. Many tests then switch the object off or stop the effect, because what remains
// afterwards differs: the bounces and the material blink restore the old value, while the image
// blink and the rotation keep the last one.
constexpr float kFrame = 0.02f;

struct EffectWorld {
  EffectWorld() { RegisterAllComponents(); }
  // Rounds to the nearest whole frame. A quotient such as 0.98 / 0.02 can fall just under 49 in
  // float, and a truncating cast would then lose a frame. Zero seconds makes no step.
  void Seconds(float s) {
    for (int i = 0, n = static_cast<int>(std::lround(s / kFrame)); i < n; ++i) world.Step(kFrame);
  }
  engine::World world;
};

// Compares channel by channel, so a failure names the channel that is off. Callers pass a wider
// tolerance where a tween's end falls near a frame boundary.
void ExpectColor(const engine::Color& got, const engine::Color& want, float tol = 1e-4f) {
  EXPECT_NEAR(got.r, want.r, tol);
  EXPECT_NEAR(got.g, want.g, tol);
  EXPECT_NEAR(got.b, want.b, tol);
  EXPECT_NEAR(got.a, want.a, tol);
}

TEST(BounceScale, PulsesBetweenLowAndHighEverySecondAndIsExactlyBackWhenSwitchedOff) {
  EffectWorld w;
  engine::SceneObject* o = w.world.CreateObject("Pickup");
  o->AddComponent<BounceScale>();  // defaults: delta 0.1, 1 s each way, yoyo
  // Elapsed seconds since activation -> scale on every axis (ease InOutQuad: half way at 0.5 s).
  const struct {
    float at;
    float scale;
  } cases[] = {{0.0f, 0.9f}, {0.5f, 1.0f}, {1.0f, 1.1f}, {1.5f, 1.0f}, {2.0f, 0.9f}, {3.0f, 1.1f}};
  // Cases hold absolute times, so only the gap since the last one is stepped. The first gap is
  // zero: the low end must be in place on activation, before any frame.
  float now = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    w.Seconds(c.at - now);
    now = c.at;
    const engine::Vec3 s = o->GetTransform().LocalScale();
    EXPECT_NEAR(s.x, c.scale, 1e-4f);
    EXPECT_NEAR(s.y, c.scale, 1e-4f);
    EXPECT_NEAR(s.z, c.scale, 1e-4f);
  }
  // Stops part-way through a leg, where the scale is not at rest. The comparison below is exact,
  // so the saved scale must be put back rather than worked out again.
  w.Seconds(0.3f);
  o->SetActive(false);
  EXPECT_EQ(o->GetTransform().LocalScale(), engine::Vec3(1.0f));
  // Switched on again it starts from the same low end: no drift.
  o->SetActive(true);
  EXPECT_NEAR(o->GetTransform().LocalScale().x, 0.9f, 1e-5f);
  w.Seconds(1.0f);
  EXPECT_NEAR(o->GetTransform().LocalScale().x, 1.1f, 1e-4f);
}

TEST(BounceTranslate, WithoutYoyoJumpsBackToTheLowEndAtEachLoop) {
  EffectWorld w;
  auto tree = w.world.CreateDetached("Arrow");
  // The position at activation is the middle of the movement: y = 2 with a delta of 0.5 runs from
  // 1.5 to 2.5.
  tree->GetTransform().SetLocalPosition({0, 2, 0});
  BounceTranslate* b = tree->AddComponent<BounceTranslate>();
  b->_isYoyo = false;
  b->_delta = 0.5f;
  engine::SceneObject* o = w.world.Attach(std::move(tree));
  EXPECT_NEAR(o->GetTransform().LocalPosition().y, 1.5f, 1e-5f);
  // 49 frames, one before the loop ends, so y is close to 2.5.
  w.Seconds(0.98f);
  EXPECT_GT(o->GetTransform().LocalPosition().y, 2.45f);
  w.Seconds(0.04f);  // just past the end of the first loop
  // At 1.02 s the second loop has just begun near 1.5; with yoyo on, y would still be near the
  // top.
  EXPECT_LT(o->GetTransform().LocalPosition().y, 1.55f);
  o->SetActive(false);
  EXPECT_EQ(o->GetTransform().LocalPosition(), engine::Vec3(0, 2, 0));
}

TEST(ColorChanger, TakesTheTransitionHoldsTheDurationAndReturnsAtHalfSpeed) {
  EffectWorld w;
  engine::SceneObject* o = w.world.CreateObject("Model");
  auto* r = o->AddComponent<engine::MeshRenderer>();
  const engine::Color start{0.2f, 0.4f, 0.6f, 0.5f};
  r->color = start;
  auto* changer = o->AddComponent<ColorChanger>();
  // Half a second to reach the colour, then one second of holding it. The requested alpha of 1 is
  // ignored in favour of the renderer's 0.5.
  changer->ChangeColor(r, {1, 0, 0, 1}, 0.5f, 1.0f);
  const engine::Color target{1, 0, 0, 0.5f};  // the material keeps its own alpha
  // Seconds since the call -> the colour then: target at 0.5 s, held until 1.5 s,
  // back to the start over 1 s (twice the transition), then it stays.
  const struct {
    float at;
    engine::Color want;
    // Set for a sample in mid-return, where only a range is checked and `want` is unused; the
    // exact curve is left open.
    bool between;
  } cases[] = {
      {0.5f, target, false}, {1.4f, target, false}, {2.0f, {}, true}, {2.5f, start, false}, {4.0f, start, false}};
  float now = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    w.Seconds(c.at - now);
    now = c.at;
    if (!c.between) {
      ExpectColor(r->color, c.want, 2e-3f);
    } else {
      // Red runs between 0.2 and 1, so at 2.0 s it must lie strictly between 0.25 and 0.95.
      EXPECT_GT(r->color.r, start.r + 0.05f);
      EXPECT_LT(r->color.r, target.r - 0.05f);
    }
  }
}

TEST(ColorChanger, AnInstantChangeComesBackAtOnceAfterItsDurationEvenAfterAnotherChange) {
  EffectWorld w;
  engine::SceneObject* o = w.world.CreateObject("Model");
  auto* r = o->AddComponent<engine::MeshRenderer>();
  r->color = {0, 0, 1, 1};
  auto* changer = o->AddComponent<ColorChanger>();
  // With a transition of 0 the colour is there when the call returns, before any step.
  changer->ChangeColor(r, {0, 1, 0, 1}, 0, 1.0f);
  ExpectColor(r->color, {0, 1, 0, 1});
  w.Seconds(0.5f);
  changer->ChangeColor(r, {1, 1, 0, 1}, 0, -1);  // kept for good
  // 1.1 s after the first call, so its restore at 1 s is due. Blue must return although the second
  // change asked for yellow to stay.
  w.Seconds(0.6f);
  ExpectColor(r->color, {0, 0, 1, 1});  // the first change's restore still ran
}

// The model is a sibling branch of the blinker, with two renderers under Body. The blinker has to
// find them there and skip the renderer on its own object.
TEST(ColorBlinkMat, BlinksOnlyWhileOnAndGivesTheModelItsColoursBack) {
  EffectWorld w;
  auto tree = w.world.CreateDetached("Leader");
  engine::SceneObject* body = w.world.CreateChild(*tree, "Body");
  auto* torso = w.world.CreateChild(*body, "Torso")->AddComponent<engine::MeshRenderer>();
  auto* eye = w.world.CreateChild(*body, "Eye")->AddComponent<engine::MeshRenderer>();
  torso->color = {0.9f, 0.3f, 0.2f, 1};
  eye->color = {0.1f, 0.1f, 0.1f, 1};
  engine::SceneObject* blinkerObject = w.world.CreateChild(*tree, "Blinker");
  blinkerObject->AddComponent<engine::MeshRenderer>();  // its own glow is not the model
  auto* blinker = blinkerObject->AddComponent<ColorBlinkMat>();
  // White and yellow differ only in blue, so the blue channel alone tells how far the blink has
  // gone: 1 at the start, 0 at the end.
  blinker->_g.keys = {{0, {1, 1, 1, 1}}, {1, {1, 1, 0, 1}}};
  w.world.Attach(std::move(tree));
  EXPECT_FALSE(blinkerObject->ActiveSelf());  // waits to be switched on
  EXPECT_EQ(blinker->Renderer(), torso);
  // Time passing while the blinker is off must leave the model alone.
  w.Seconds(0.2f);
  ExpectColor(torso->color, {0.9f, 0.3f, 0.2f, 1});
  blinkerObject->SetActive(true);
  w.Seconds(0.5f);
  EXPECT_NEAR(torso->color.b, 0.5f, 0.05f);  // half way from white to yellow
  EXPECT_EQ(eye->color, torso->color);
  blinkerObject->SetActive(false);
  // Checked without a step: the colours are restored by the switch-off itself.
  ExpectColor(torso->color, {0.9f, 0.3f, 0.2f, 1});
  ExpectColor(eye->color, {0.1f, 0.1f, 0.1f, 1});
}

// A model of one renderer with sub-meshes: every part blinks, its shadow
// beside it does not, and each part gets its own colour back.
TEST(ColorBlinkMat, BlinksEveryPartOfARendererWithSubMeshesAndNothingBesideIt) {
  EffectWorld w;
  auto tree = w.world.CreateDetached("Leader");
  auto* body = w.world.CreateChild(*tree, "Body")->AddComponent<engine::MeshRenderer>();
  body->color = {0.9f, 0.3f, 0.2f, 1};
  body->parts.resize(2);
  body->parts[0].name = "Torso";
  body->parts[1].name = "EyeL";
  // This part has a colour of its own and would not follow body->color, so the blinker must
  // override it and later give it back. The other part uses the renderer's colour.
  body->parts[1].ownColor = true;
  body->parts[1].color = {0.1f, 0.1f, 0.1f, 1};
  auto* shadow = w.world.CreateChild(*tree, "Shadow")->AddComponent<engine::MeshRenderer>();
  // The shadow is a renderer too, but it sits beside Body rather than in it, so the blink must not
  // reach it.
  shadow->color = {0, 0, 0, 0.35f};
  engine::SceneObject* blinkerObject = w.world.CreateChild(*tree, "Blinker");
  auto* blinker = blinkerObject->AddComponent<ColorBlinkMat>();
  blinker->_g.keys = {{0, {1, 1, 1, 1}}, {1, {1, 1, 0, 1}}};
  w.world.Attach(std::move(tree));
  EXPECT_EQ(blinker->Renderer(), body);
  blinkerObject->SetActive(true);
  w.Seconds(0.5f);
  EXPECT_NEAR(body->color.b, 0.5f, 0.05f);
  EXPECT_EQ(body->ColorOf(body->parts[1]), body->color);
  ExpectColor(shadow->color, {0, 0, 0, 0.35f});
  blinkerObject->SetActive(false);
  ExpectColor(body->color, {0.9f, 0.3f, 0.2f, 1});
  ExpectColor(body->ColorOf(body->parts[1]), {0.1f, 0.1f, 0.1f, 1});
  ExpectColor(body->ColorOf(body->parts[0]), {0.9f, 0.3f, 0.2f, 1});
}

TEST(ColorBlink, SwitchedOffMidBlinkKeepsTheColourItHad) {
  EffectWorld w;
  auto tree = w.world.CreateDetached("Icon");
  auto* img = tree->AddComponent<engine::Image>();
  auto* blink = tree->AddComponent<ColorBlink>();
  blink->_img = img;
  blink->_g.keys = {{0, {1, 0, 0, 1}}, {1, {0, 0, 1, 1}}};
  engine::SceneObject* o = w.world.Attach(std::move(tree));
  w.Seconds(0.5f);
  // Half-way from red to blue, so a reset to either key or to the first colour would be noticed.
  const engine::Color mid = img->color;
  EXPECT_NEAR(mid.r, 0.5f, 0.05f);
  o->SetActive(false);
  w.Seconds(0.5f);
  EXPECT_EQ(img->color, mid);
}

TEST(Rotate, TurnsOnceAboutTheWorldAxisPerPeriodUntilStopped) {
  EffectWorld w;
  engine::SceneObject* o = w.world.CreateObject("Pickup");
  auto* r = o->AddComponent<Rotate>();
  // Seconds per full turn, set before StartRotate: at 2, half a second gives 90 degrees.
  r->_rotateRate = 2;
  r->StartRotate();
  w.Seconds(0.5f);  // a quarter turn about +Y: forward now points along +X
  EXPECT_NEAR(o->GetTransform().Forward().x, 1.0f, 1e-3f);
  r->StopRotate();
  const engine::Quat held = o->GetTransform().Rotation();
  w.Seconds(0.5f);
  // Compared exactly, since after the stop not even a tiny turn may be added.
  EXPECT_EQ(o->GetTransform().Rotation(), held);
}

TEST(ImageSwitch, OnlyAnIdInsideTheListChangesTheSprite) {
  EffectWorld w;
  engine::SceneObject* o = w.world.CreateObject("Icon");
  auto* img = o->AddComponent<engine::Image>();
  auto* s = o->AddComponent<ImageSwitch>();
  s->_img = img;
  s->_sprites = {"Sprites/A", "Sprites/B"};
  // The list has two entries, so 2 is the first id past its end and -1 the last before its start;
  // both must leave the sprite untouched.
  for (const int id : {2, -1}) {
    s->SwitchImage(id);
    EXPECT_EQ(img->sprite, "") << id;
  }
  s->SwitchImage(1);
  EXPECT_EQ(img->sprite, "Sprites/B");
}

TEST(DestroyIfNotAB, KeepsItsObjectOnlyOnTheChosenSideOfTheSample) {
  // Without the services nobody is in any sample.
  for (const bool destroyIfAB : {false, true}) {
    SCOPED_TRACE(destroyIfAB);
    EffectWorld w;
    auto tree = w.world.CreateDetached("OnlyInSample");
    auto* d = tree->AddComponent<DestroyIfNotAB>();
    d->_nameMandatoryAB = "force-water-city-dinos";
    d->_destroyIfAB = destroyIfAB;
    // The reference turns false once the object is destroyed, so it can be asked after the frame
    // without touching a dead object.
    engine::Ref<engine::SceneObject> o(w.world.Attach(std::move(tree)));
    w.Seconds(kFrame);
    // With nobody in the sample, false destroys the object and true keeps it, so the expected
    // survival equals the flag.
    EXPECT_EQ(static_cast<bool>(o), destroyIfAB);
  }
}

}  // namespace
