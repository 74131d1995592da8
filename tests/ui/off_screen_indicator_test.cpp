// Off-screen indicators: the arrow geometry, the pools, the marker's number, and
// the markers a target gets as it moves on and off the screen.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/data/template.h"
#include "engine/input/screen.h"
#include "engine/render/camera.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/widget.h"
#include "register_components.h"
#include "ui/off_screen_indicator.h"

namespace {

// Checks the off-screen markers at two levels. The OffScreenIndicatorCore tests feed plain points
// to the geometry functions: projection, visibility, then the arrow's place and angle. The Markers
// fixture runs the whole path in a world: a Target is moved, one frame is stepped, and the test
// reads which pooled Indicator the target now holds and where its widget stands. Both levels share
// one layout: the arrows' bounds are 0.9 of the half screen, so on 1280 x 720 an arrow at the
// right edge stands at 640 + 576 = 1216.
constexpr float kPi = 3.14159265f;

// The expected points come from extending the line from the centre to the object until it meets
// the bounds. Below-left has the offset (-2000, -200), slope 0.1, so it meets the left bound
// first: x = -576, y = -57.6. A negative z flips the offset: (-100, -1000) becomes (100, 1000),
// slope 10, which gives the same top-edge point as the far above-right case.
TEST(OffScreenIndicatorCore, ArrowsSitOnTheBoundsOnTheLineTowardTheObject) {
  const engine::Vec3 c(640, 360, 0);
  const engine::Vec3 b = c * 0.9f;  // (576, 324)
  const struct {
    const char* name;
    engine::Vec3 screen;
    engine::Vec2 arrow;
    float angle;
  } cases[] = {
      {"right of centre", {2000, 360, 5}, {640 + 576, 360}, 0.0f},
      // m = tan(angle) = 10: the top edge, at x = c.x + b.y / m
      {"far above-right", {640 + 400, 360 + 4000, 5}, {640 + 32.4f, 360 + 324}, std::atan2(4000.0f, 400.0f)},
      {"below-left", {640 - 2000, 360 - 200, 5}, {640 - 576, 360 - 57.6f}, std::atan2(-200.0f, -2000.0f)},
      // Behind the camera the projection lands mirrored on the left: the arrow goes right.
      {"behind the camera", {640 - 300, 360, -5}, {640 + 576, 360}, 0.0f},
      {"behind, mirrored below-left", {640 - 100, 360 - 1000, -5}, {640 + 32.4f, 360 + 324}, std::atan2(1000.0f, 100.0f)},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    engine::Vec3 p = tc.screen;
    // No case expects -1, so a call that leaves the angle untouched cannot pass.
    float angle = -1;
    OffScreenIndicatorCore::GetArrowIndicatorPositionAndAngle(p, angle, c, b);
    EXPECT_NEAR(p.x, tc.arrow.x, 0.01f);
    EXPECT_NEAR(p.y, tc.arrow.y, 0.01f);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_NEAR(angle, tc.angle, 1e-5f);
  }
}

// The limits themselves count as outside: x = 0, x = 1280, y = 720 and z = 0 are not visible,
// while (1, 1) at depth 0.1 is.
TEST(OffScreenIndicatorCore, VisibleMeansInFrontAndStrictlyInsideTheScreen) {
  const engine::Vec2 screen(1280, 720);
  const struct {
    engine::Vec3 s;
    bool visible;
  } cases[] = {{{640, 360, 5}, true}, {{640, 360, -5}, false}, {{0, 360, 5}, false},   {{1280, 360, 5}, false},
               {{640, 720, 5}, false}, {{1, 1, 0.1f}, true},   {{640, 360, 0}, false}};
  for (const auto& tc : cases)
    EXPECT_EQ(OffScreenIndicatorCore::IsTargetVisible(tc.s, screen), tc.visible)
        << tc.s.x << ", " << tc.s.y << ", " << tc.s.z;
}

TEST(OffScreenIndicatorCore, AnObjectBehindAndRightOfTheCameraGetsAnArrowOnTheRight) {
  engine::World world;
  engine::Camera* camera = world.CreateObject("Camera")->AddComponent<engine::Camera>();  // looks along +Z
  const engine::Vec2 screen(1280, 720);
  // The object is 10 to the right and 20 behind, so its raw projection lands left of the centre
  // with a negative z; the arrow call has to undo that mirroring.
  engine::Vec3 s = OffScreenIndicatorCore::GetScreenPosition(*camera, {10, 0, -20}, screen);
  ASSERT_LT(s.z, 0);
  EXPECT_FALSE(OffScreenIndicatorCore::IsTargetVisible(s, screen));
  float angle = 0;
  OffScreenIndicatorCore::GetArrowIndicatorPositionAndAngle(s, angle, {640, 360, 0}, {576, 324, 0});
  EXPECT_NEAR(s.x, 640 + 576, 0.5f);
  EXPECT_LT(std::abs(angle), kPi / 4);
}

// A canvas with the three pools, markers that carry a number, a camera at the
// origin looking along +Z, and targets to move about; the screen is 1280 x 720.
class Markers : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAllComponents();
    world.GetSystem<engine::Screen>().SetSize(1280, 720);
    camera = world.CreateObject("Camera")->AddComponent<engine::Camera>();
    // The tree is put together detached and attached only when the pools have their templates and
    // sizes, so the step below starts complete components. Attach takes over ownership; indicator,
    // box, arrow and danger are plain pointers into the world's tree.
    auto tree = world.CreateDetached("Indicators");
    tree->AddComponent<engine::Canvas>();
    indicator = tree->AddComponent<OffScreenIndicator>();
    box = Pool<BoxObjectPool>(*tree, "Boxes", 0);
    arrow = Pool<ArrowObjectPool>(*tree, "Arrows", 1);
    danger = Pool<ArrowDangerObjectPool>(*tree, "Dangers", 2);
    world.Attach(std::move(tree));
    world.Step(kFrame);
  }

  template <class P>
  P* Pool(engine::SceneObject& parent, const std::string& name, int type, int amount = 1, bool grow = true) {
    P* pool = world.CreateChild(parent, name)->AddComponent<P>();
    pool->pooledObject.tpl = MarkerTemplate(type);
    pool->pooledAmount = amount;
    pool->willGrow = grow;
    return pool;
  }

  engine::TemplatePtr MarkerTemplate(int type) {
    // The type number goes into the marker's indicatorType: 0 for the box pool, 1 for arrows, 2
    // for danger arrows. The child with the RichText gives the marker's number a text to be
    // written to.
    const std::string text = R"({"name": "Marker", "components": [{"type": "Image"}, {"type": "Indicator", "indicatorType": )" +
                             std::to_string(type) +
                             R"(}], "children": [{"name": "Count", "components": [{"type": "RichText"}]}]})";
    std::string error;
    engine::TemplatePtr t = engine::ParseTemplate(world, "Tests/Marker" + std::to_string(type),
                                                  "Tests/Marker.json", text, error);
    EXPECT_TRUE(t) << error;
    return t;
  }

  Target* MakeTarget(const engine::Vec3& at, const engine::Color& color = {0.2f, 0.4f, 0.9f, 1}) {
    auto o = world.CreateDetached("Rival");
    o->GetTransform().SetPosition(at);
    Target* t = o->AddComponent<Target>();
    // Place and colour are set before the target joins the world, so the first frame already sees
    // them.
    t->TargetColor(color);
    world.Attach(std::move(o));
    return t;
  }

  void Frame() { world.Step(kFrame); }

  static constexpr float kFrame = 0.02f;
  engine::World world;
  engine::Camera* camera = nullptr;
  OffScreenIndicator* indicator = nullptr;
  BoxObjectPool* box = nullptr;
  ArrowObjectPool* arrow = nullptr;
  ArrowDangerObjectPool* danger = nullptr;
};

TEST_F(Markers, ABoxOnScreenBecomesAnArrowAtTheRightEdgeAndGoesBackToItsPoolWhenTheTargetLeaves) {
  const engine::Color blue{0.2f, 0.4f, 0.9f, 1};
  Target* t = MakeTarget({0, 0, 20}, blue);
  Frame();
  Indicator* m = t->indicator.Get();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Type(), IndicatorType::BOX);
  EXPECT_TRUE(m->Active());
  EXPECT_EQ(m->IndicatorImage()->color, blue);
  const engine::Vec2 at = m->Owner().GetComponent<engine::Widget>()->ScreenPosition();
  EXPECT_NEAR(at.x, 640, 0.5f);
  EXPECT_NEAR(at.y, 360, 0.5f);

  t->GetTransform().SetPosition({400, 0, 20});  // far to the right
  Frame();
  Indicator* a = t->indicator.Get();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Type(), IndicatorType::ARROW);
  // m may still be read here because a pool switches its markers off for reuse instead of
  // destroying them.
  EXPECT_FALSE(m->Active()) << "the box went back to its pool";
  const engine::Vec2 edge = a->Owner().GetComponent<engine::Widget>()->ScreenPosition();
  EXPECT_NEAR(edge.x, 640 + 576, 0.5f);
  EXPECT_NEAR(edge.y, 360, 2.0f);
  EXPECT_NEAR(a->GetTransform().Forward().z, 1.0f, 1e-4f);  // turned about the screen's z only
  EXPECT_NEAR(a->GetTransform().Right().x, 1.0f, 1e-3f);    // pointing right

  // No frame is stepped after this: switching the target off must release its marker and take it
  // off the targets list at once.
  t->Owner().SetActive(false);
  EXPECT_FALSE(a->Active());
  EXPECT_FALSE(t->indicator);
  EXPECT_TRUE(indicator->targets.empty());
}

TEST_F(Markers, ATargetWithoutABoxKeepsItsLastArrowOnScreenAndADangerTargetGetsADangerArrow) {
  Target* quiet = MakeTarget({400, 0, 20});
  quiet->needBoxIndicator = false;
  Target* dragon = MakeTarget({-400, 0, 20});
  dragon->needArrowIndicator = false;
  dragon->needDangerImage = true;
  Frame();
  ASSERT_TRUE(quiet->indicator);
  const engine::Vec2 last = quiet->indicator->Owner().GetComponent<engine::Widget>()->ScreenPosition();
  ASSERT_TRUE(dragon->indicator);
  EXPECT_EQ(dragon->indicator->Type(), IndicatorType::DANGERARROW);
  EXPECT_NEAR(dragon->indicator->Owner().GetComponent<engine::Widget>()->ScreenPosition().x, 640 - 576, 0.5f);

  quiet->GetTransform().SetPosition({0, 0, 20});  // on screen, no box wanted
  Frame();
  ASSERT_TRUE(quiet->indicator);
  EXPECT_EQ(quiet->indicator->Type(), IndicatorType::ARROW);
  EXPECT_TRUE(quiet->indicator->Active());
  // Compared exactly, without a tolerance: the arrow must not have been moved at all.
  EXPECT_EQ(quiet->indicator->Owner().GetComponent<engine::Widget>()->ScreenPosition(), last);
}

TEST_F(Markers, ArrowsFollowTheWindowWhenItIsResized) {
  Target* t = MakeTarget({400, 0, 20});
  Frame();
  world.GetSystem<engine::Screen>().SetSize(1920, 1080);
  Frame();
  ASSERT_TRUE(t->indicator);
  EXPECT_NEAR(t->indicator->Owner().GetComponent<engine::Widget>()->ScreenPosition().x, 960 + 864, 0.5f);
  EXPECT_EQ(indicator->screenCentre, engine::Vec3(960, 540, 0));
}

TEST_F(Markers, APoolGrowsOnlyWhenItMay) {
  const struct {
    bool grow;
    int amount;
    int asks;
    int served;
  } cases[] = {{false, 1, 2, 1}, {true, 1, 3, 3}, {false, 0, 1, 0}, {true, 2, 2, 2}};
  for (const auto& tc : cases) {
    SCOPED_TRACE(std::string(tc.grow ? "grows" : "fixed") + ", " + std::to_string(tc.amount) + " made");
    auto tree = world.CreateDetached("Pool");
    auto* pool = Pool<BoxObjectPool>(*tree, "Boxes", 0, tc.amount, tc.grow);
    world.Attach(std::move(tree));
    Frame();
    int served = 0;
    for (int i = 0; i < tc.asks; ++i) {
      Indicator* got = pool->GetPooledObject();
      if (!got) continue;
      // The pool hands out inactive markers, so without this the next call would return the same
      // one and the pool would never be pushed to grow.
      got->Activate(true);  // in use
      ++served;
    }
    EXPECT_EQ(served, tc.served);
    // A pool that grew holds what it served, 3 for one made and three asked; one that did not grow
    // keeps its starting amount, down to 0.
    EXPECT_EQ(static_cast<int>(pool->pooledObjects.size()), std::max(tc.amount, tc.served));
    pool->DeactivateAllPooledObjects();
    if (tc.served > 0) {
      EXPECT_EQ(pool->GetPooledObject(), pool->pooledObjects[0].Get()) << "free again";
    }
  }
}

TEST_F(Markers, ANumberIsItsWholePartAndANegativeOneClearsIt) {
  Indicator* m = box->GetPooledObject();
  ASSERT_TRUE(m && m->DistanceText());
  const struct {
    float value;
    const char* text;
  } cases[] = {{12, "12"}, {10000, "10000"}, {7.9f, "7"}, {0, "0"}, {-1, ""}, {NAN, ""}};
  // The two blank cases come after "0", so -1 has to remove text that is really there. NaN needs
  // its own care, since it compares false with 0 in both directions.
  for (const auto& tc : cases) {
    m->SetText(tc.value);
    EXPECT_EQ(m->DistanceText()->text, tc.text) << tc.value;
  }
}

}  // namespace
