/*
 * Checks how a widget's rectangle follows from its anchors, pivot, size, canvas scale and
 * Transform, and how a screen position is turned back into an anchored one. The anchors pick a
 * span of the parent, size is added to that span, and the pivot is the point that anchoredPosition
 * places. Scale and rotation act about the pivot and carry over to children. Expected rectangles
 * are worked out by hand, with y pointing up.
 */
#include <gtest/gtest.h>

#include "engine/ui/widget.h"
#include "ui_fixture.h"

using engine::Rect;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using engine::Widget;
using testing_support::UiWorld;

namespace {

void ExpectRect(const Rect& r, Vec2 min, Vec2 max, const std::string& what) {
  EXPECT_NEAR(r.min.x, min.x, 1e-3f) << what;
  EXPECT_NEAR(r.min.y, min.y, 1e-3f) << what;
  EXPECT_NEAR(r.max.x, max.x, 1e-3f) << what;
  EXPECT_NEAR(r.max.y, max.y, 1e-3f) << what;
}

Widget* Child(UiWorld& f, SceneObject* parent, Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 pos, Vec2 size) {
  auto* w = f.world.CreateObject("w", parent)->AddComponent<Widget>();
  w->anchorMin = anchorMin;
  w->anchorMax = anchorMax;
  w->pivot = pivot;
  w->anchoredPosition = pos;
  w->size = size;
  return w;
}

}  // namespace

TEST(Widget, AnchorsKeepRectanglesInPlaceOnAnyScreen) {
  for (Vec2 screen : {Vec2(1000, 2000), Vec2(480, 800)}) {
    UiWorld f;
    // Replaces the fixture's 1000 x 2000 before any rectangle is read.
    f.screen.SetSize(static_cast<int>(screen.x), static_cast<int>(screen.y));
    SceneObject* root = &f.MakeCanvas("ui")->Owner();
    const std::string at = std::to_string(screen.x) + "x" + std::to_string(screen.y);
    ExpectRect(root->GetComponent<Widget>()->ScreenRect(), {0, 0}, screen, "canvas covers the screen " + at);

    // Size is relative to the anchored span: -40 on a full stretch leaves 40 px less, which the
    // centred pivot splits into 20 on either side.
    Widget* inset = Child(f, root, {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40});
    ExpectRect(inset->ScreenRect(), {20, 20}, screen - Vec2(20), "stretched, 20 px inset " + at);
    Widget* corner = Child(f, root, {1, 1}, {1, 1}, {1, 1}, {-10, -20}, {100, 50});
    ExpectRect(corner->ScreenRect(), screen - Vec2(110, 70), screen - Vec2(10, 20), "top-right corner " + at);
    Widget* centred = Child(f, root, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 100}, {200, 80});
    ExpectRect(centred->ScreenRect(), screen * 0.5f + Vec2(-100, 60), screen * 0.5f + Vec2(100, 140), "centred " + at);
    // Nested: the bottom half of the inset panel.
    Widget* half = Child(f, &inset->Owner(), {0, 0}, {1, 0.5f}, {0, 0}, {0, 0}, {0, 0});
    // On the 2000 high screen the panel is 1960 high, so its lower half ends at 20 + 980 = 1000.
    ExpectRect(half->ScreenRect(), {20, 20}, {screen.x - 20, 20 + (screen.y - 40) * 0.5f}, "half of parent " + at);
  }
}

TEST(Widget, ReferenceHeightScalesTheTreeUniformly) {
  UiWorld f;  // 1000 x 2000
  engine::Canvas* canvas = f.MakeCanvas("ui");
  canvas->referenceHeight = 2688;
  const float k = 2000.0f / 2688.0f;
  EXPECT_FLOAT_EQ(canvas->ScaleFactor(), k);
  // 268.8 units times 2000 / 2688 are 200 px.
  Widget* w = f.Make<Widget>(&canvas->Owner(), "icon", {100, 200}, {268.8f, 268.8f});
  ExpectRect(w->ScreenRect(), Vec2(100, 200) * k, Vec2(100, 200) * k + Vec2(200), "scaled");
  EXPECT_NEAR(canvas->GetWidget().RectSize().y, 2688.0f, 1e-2f) << "the canvas is 2688 units high";
  // A canvas nested in another tree is a plain widget and does not scale again.
  engine::Canvas* inner = f.MakeCanvas("inner", 0, &w->Owner());
  EXPECT_FALSE(inner->IsRoot());
  EXPECT_FLOAT_EQ(inner->ScaleFactor(), 1.0f);
}

TEST(Widget, TransformOffsetsTurnsAndScalesAboutThePivot) {
  UiWorld f;
  SceneObject* root = &f.MakeCanvas("ui")->Owner();
  Widget* panel = Child(f, root, {0, 0}, {0, 0}, {0.5f, 0.5f}, {500, 1000}, {200, 100});
  Widget* dot = Child(f, &panel->Owner(), {1, 1}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {10, 10});  // on the top-right corner
  ExpectRect(dot->ScreenRect(), {595, 1045}, {605, 1055}, "before");

  panel->Owner().GetTransform().SetLocalScale(Vec3(2, 2, 1));
  panel->Owner().GetTransform().SetLocalPosition(Vec3(10, 0, 0));
  // The pivot lands on (500 + 10, 1000) and the doubled size is 400 x 200, so x runs from 510 -
  // 200 to 510 + 200.
  ExpectRect(panel->ScreenRect(), {310, 900}, {710, 1100}, "scaled about its pivot, offset 10");
  // Its anchor corner moved to (710, 1100) and its own 10 px became 20.
  ExpectRect(dot->ScreenRect(), {700, 1090}, {720, 1110}, "children scale with it");

  // Set where the pivot lands; the Transform offset stays, the anchored position moves.
  ASSERT_TRUE(dot->SetScreenPosition({610, 1000}));
  EXPECT_NEAR(dot->ScreenPosition().x, 610, 1e-3f);
  EXPECT_NEAR(dot->ScreenPosition().y, 1000, 1e-3f);
  EXPECT_NEAR(dot->anchoredPosition.x, -50, 1e-3f) << "(610 - 510) / 2 = 50 in the panel, the corner is at 100";

  panel->Owner().GetTransform().SetLocalEulerAngles(Vec3(0, 0, 90));
  // This point is 190 above the pivot, within the half height of 200. The one checked next was
  // inside before the turn, when the panel reached x = 710.
  EXPECT_TRUE(panel->ContainsScreenPoint({510, 1190})) << "turned: now 200 wide and 400 high";
  EXPECT_FALSE(panel->ContainsScreenPoint({700, 1000}));
  ExpectRect(panel->ScreenRect(), {410, 800}, {610, 1200}, "bounding box of the turned rectangle");

  // Zero width cannot be inverted, so a screen point has no position inside the panel. Setting the
  // child's position must then report false and leave anchoredPosition untouched.
  panel->Owner().GetTransform().SetLocalScale(Vec3(0, 1, 1));
  EXPECT_FALSE(panel->ContainsScreenPoint(panel->ScreenPosition())) << "a flattened widget catches nothing";
  const Vec2 before = dot->anchoredPosition;
  EXPECT_FALSE(dot->SetScreenPosition({0, 0}));
  EXPECT_EQ(dot->anchoredPosition, before);
  EXPECT_FALSE(root->GetComponent<Widget>()->SetScreenPosition({5, 5})) << "a root canvas covers the screen";
}

TEST(Widget, WidgetWithoutCanvasIsPlacedOnTheScreen) {
  UiWorld f;
  auto* w = f.world.CreateObject("loose")->AddComponent<Widget>();
  EXPECT_EQ(w->RootCanvas(), nullptr);
  ExpectRect(w->ScreenRect(), {450, 950}, {550, 1050}, "default: 100 x 100 at the screen centre");
  w->anchorMin = {0, 0};
  w->anchorMax = {1, 0};
  w->SetRectSize({300, 40});
  // The anchors already span the 1000 px width, so 300 needs a size of 300 - 1000 = -700.
  // Vertically they coincide, and size is the height itself.
  EXPECT_EQ(w->size, Vec2(-700, 40));
  EXPECT_EQ(w->RectSize(), Vec2(300, 40));
}
