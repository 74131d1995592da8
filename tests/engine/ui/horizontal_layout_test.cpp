/*
 * Lays out a small row of widgets and compares their screen corners with positions worked out by
 * hand. Row builds the tree, ForceRebuild or a world step runs the layout, and ExpectMin reads the
 * result through ScreenRect, so anchors, pivots and Transform offsets all take part.
 */
#include <gtest/gtest.h>

#include "engine/ui/horizontal_layout.h"
#include "ui_fixture.h"

using engine::Alignment;
using engine::HorizontalLayout;
using engine::Rect;
using engine::SceneObject;
using engine::Vec2;
using engine::Vec3;
using engine::Widget;
using testing_support::UiWorld;

namespace {

// A 400 x 100 row at (100, 500) with children of different sizes, anchors and
// pivots, one of them inactive and one offset by its Transform.
struct Row {
  // Declared first because the pointers below refer to objects living in this world.
  UiWorld f;
  HorizontalLayout* row;
  Widget *a, *b, *hidden, *c;

  Row() {
    SceneObject* root = &f.MakeCanvas("ui")->Owner();
    row = f.Make<HorizontalLayout>(root, "row", {100, 500}, {400, 100});
    // Left, right, top, bottom: the order matters for the padded area worked out in the tests.
    row->padding = {10, 20, 5, 15};
    row->spacing = 8;
    SceneObject* r = &row->Owner();
    a = f.Make<Widget>(r, "a", {0, 0}, {50, 30});
    b = f.Make<Widget>(r, "b", {0, 0}, {70, 40});
    // Anchored at the top right with a centred pivot, so the layout has to convert a corner
    // position into a different anchoredPosition than it does for a.
    b->anchorMin = b->anchorMax = {1, 1};
    b->pivot = {0.5f, 0.5f};
    hidden = f.Make<Widget>(r, "hidden", {0, 0}, {100, 100});
    hidden->Owner().SetActive(false);
    c = f.Make<Widget>(r, "c", {0, 0}, {60, 20});
    c->Owner().GetTransform().SetLocalPosition(Vec3(0, 7, 0));
  }
};

void ExpectMin(const Widget* w, Vec2 min, const std::string& what) {
  const Rect r = w->ScreenRect();
  EXPECT_NEAR(r.min.x, min.x, 1e-3f) << what;
  EXPECT_NEAR(r.min.y, min.y, 1e-3f) << what;
}

}  // namespace

TEST(HorizontalLayout, ForceRebuildPlacesActiveChildrenInARowByAlignment) {
  struct Case {
    Alignment alignment;
    // MiddleCenter, for example: x starts at 110 + (370 - 196) / 2 = 197, and a, 30 high, sits at
    // 515 + (80 - 30) / 2 = 540.
    Vec2 a, b, c;  // expected bottom-left corners (c includes its Transform offset of 7 up)
  };
  // Padded area: x 110..480 (370 wide), y 515..595 (80 high); content 50 + 8 + 70 + 8 + 60 = 196.
  for (const Case& k : {Case{Alignment::UpperLeft, {110, 565}, {168, 555}, {246, 582}},
                        Case{Alignment::MiddleCenter, {197, 540}, {255, 535}, {333, 552}},
                        Case{Alignment::LowerRight, {284, 515}, {342, 515}, {420, 522}}}) {
    Row t;
    t.row->childAlignment = k.alignment;
    t.row->ForceRebuild();
    const std::string what = std::string(engine::kAlignmentNames[static_cast<int>(k.alignment)]);
    ExpectMin(t.a, k.a, what + " a");
    ExpectMin(t.b, k.b, what + " b");
    ExpectMin(t.c, k.c, what + " c");
    EXPECT_EQ(t.c->Owner().GetTransform().LocalPosition(), Vec3(0, 7, 0)) << "the animation offset is kept";
    EXPECT_EQ(t.b->anchorMin, Vec2(1, 1)) << "anchors are kept";
  }
}

TEST(HorizontalLayout, ChildrenAddedLaterJoinTheRowAndTheRowCanFitIt) {
  Row t;
  t.row->ForceRebuild();
  Widget* d = t.f.Make<Widget>(&t.row->Owner(), "d", {0, 0}, {40, 40});
  t.row->fitContentWidth = true;
  t.row->ForceRebuild();
  ExpectMin(d, {314, 555}, "after c at 246 + 60 + 8");
  const Rect r = t.row->ScreenRect();
  EXPECT_NEAR(r.Width(), 10 + 196 + 8 + 40 + 20, 1e-3f) << "content and padding";
  EXPECT_NEAR(r.min.x, 100, 1e-3f) << "grows from its pivot on the left";

  // Without an explicit rebuild, the frame's LateUpdate lays out a child shown later.
  t.hidden->Owner().SetActive(true);
  // The shown child takes 100 + 8 more, which moves c from 246 to 354. Its top stays at 595, and
  // at 100 high it reaches down to 495, below the padded area, because the row does not shrink it.
  t.f.world.Step(1.0f / 60.0f);
  ExpectMin(t.hidden, {168 + 70 + 8, 495}, "between b and c, top-aligned");
  ExpectMin(t.c, {246 + 100 + 8, 582}, "pushed right");
}
