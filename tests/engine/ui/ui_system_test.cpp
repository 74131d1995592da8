/*
 * Checks which widget a screen point belongs to and how clicks reach it. Canvases are ordered by
 * sort order and then by hierarchy, the topmost widget that accepts hits is found, and the click
 * goes to the button it belongs to or is swallowed. Direct calls to ButtonAt and ClickAt cover the
 * hit test, while queued pointer events cover the path through GestureDispatcher, which needs a
 * world step to deliver them.
 */
#include <vector>

#include <gtest/gtest.h>

#include "engine/input/gesture_dispatcher.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "ui_fixture.h"

using engine::Button;
using engine::Canvas;
using engine::Image;
using engine::PointerPhase;
using engine::SceneObject;
using engine::Vec2;
using testing_support::UiWorld;

namespace {

// Two overlapping canvases, each with a button over (100..300, 100..300).
struct Stack {
  // Must stay the first member: the initializers below build their canvases and buttons in this
  // world, in declaration order.
  UiWorld f;
  Canvas* low = f.MakeCanvas("low", 0);
  Canvas* high = f.MakeCanvas("high", 5);
  Button* lowButton = f.Make<Button>(&low->Owner(), "lowButton", {100, 100}, {200, 200});
  Button* highButton = f.Make<Button>(&high->Owner(), "highButton", {100, 100}, {200, 200});
  int lowClicks = 0, highClicks = 0;
  Stack() {
    // The handler keeps this, so a Stack must not be copied or moved once built.
    lowButton->onClick.Subscribe([this] { ++lowClicks; });
    highButton->onClick.Subscribe([this] { ++highClicks; });
  }
};

}  // namespace

TEST(UiSystem, HitTestPicksTheTopmostActiveButton) {
  Stack s;
  EXPECT_EQ(s.f.ui.ButtonAt({200, 200}), s.highButton) << "higher sort order is on top";
  EXPECT_EQ(s.f.ui.ButtonAt({400, 400}), nullptr);
  // The list runs from bottom to top, the reverse of the order in which a click looks for its
  // target.
  EXPECT_EQ(s.f.ui.Canvases(), (std::vector<Canvas*>{s.low, s.high}));

  // Changing the field directly is enough; the next query must already use the new order.
  s.high->sortOrder = -1;
  EXPECT_EQ(s.f.ui.ButtonAt({200, 200}), s.lowButton);
  s.high->sortOrder = 0;
  EXPECT_EQ(s.f.ui.ButtonAt({200, 200}), s.highButton) << "equal order: later in the hierarchy is on top";

  s.highButton->Owner().SetActive(false);
  EXPECT_EQ(s.f.ui.ButtonAt({200, 200}), s.lowButton);
  s.highButton->Owner().SetActive(true);
  s.high->Owner().SetActive(false);
  EXPECT_EQ(s.f.ui.ButtonAt({200, 200}), s.lowButton) << "an inactive canvas is skipped";
  EXPECT_EQ(s.f.ui.Canvases(), (std::vector<Canvas*>{s.low}));

  // Within a canvas, a later sibling lies on top of an earlier one.
  auto* later = s.f.Make<Button>(&s.low->Owner(), "later", {150, 150}, {10, 10});
  EXPECT_EQ(s.f.ui.ButtonAt({155, 155}), later);
  // The new button covers just 150 to 160 and the high canvas is inactive, so the click at 200
  // falls to lowButton.
  EXPECT_TRUE(s.f.ui.ClickAt({200, 200}));
  EXPECT_EQ(s.lowClicks, 1);
}

// The order is remembered between calls (the drawer asks every frame), so every
// change of the hierarchy's shape must show in the next answer.
TEST(UiSystem, CanvasOrderFollowsTheHierarchyAsItChanges) {
  UiWorld f;
  SceneObject* a = f.world.CreateObject("a");
  SceneObject* b = f.world.CreateObject("b");
  Canvas* first = f.MakeCanvas("first", 0, a);
  Canvas* second = f.MakeCanvas("second", 0, b);
  EXPECT_EQ(f.ui.Canvases(), (std::vector<Canvas*>{first, second}));

  // SetParent appends to the new parent's children, which swaps the two canvases without changing
  // a sort order.
  first->Owner().SetParent(b);  // now after `second` among b's children
  EXPECT_EQ(f.ui.Canvases(), (std::vector<Canvas*>{second, first}));

  second->sortOrder = 3;
  EXPECT_EQ(f.ui.Canvases(), (std::vector<Canvas*>{first, second}));
  second->sortOrder = 0;

  // A widget put on the parent makes its canvases nested ones, no longer roots.
  b->AddComponent<engine::Widget>();
  EXPECT_EQ(f.ui.Canvases(), std::vector<Canvas*>{});
  // With the widget gone, both canvases are roots again in their former order.
  f.world.DestroyImmediate(b->GetComponent<engine::Widget>());
  EXPECT_EQ(f.ui.Canvases(), (std::vector<Canvas*>{second, first}));

  Canvas* third = f.MakeCanvas("third", 0, a);
  // Created last but listed first, because its parent a comes before b in the hierarchy.
  EXPECT_EQ(f.ui.Canvases(), (std::vector<Canvas*>{third, second, first}));
  f.world.DestroyImmediate(&second->Owner());
  EXPECT_EQ(f.ui.Canvases(), (std::vector<Canvas*>{third, first}));
  first->SetEnabled(false);
  EXPECT_EQ(f.ui.Canvases(), (std::vector<Canvas*>{third}));
}

TEST(UiSystem, WhatLiesOnTopDecidesWhereAClickGoes) {
  struct Case {
    const char* cover;  // what is added over the high button
    bool clickReachesHigh;
  };
  // An image blocks clicks by default, and a disabled button swallows them instead of passing them
  // on. A hit on a label counts for the button around it. The world-space canvas takes no screen
  // clicks, even with sort order 10 above the high canvas at 5.
  for (const Case& c : {Case{"non-interactable button", false}, Case{"panel image", false},
                        Case{"image that lets clicks through", true}, Case{"label inside the button", true},
                        Case{"world-space canvas", true}}) {
    Stack s;
    const std::string cover = c.cover;
    SceneObject* top = &s.high->Owner();
    if (cover == "non-interactable button") {
      s.f.Make<Button>(top, "cover", {0, 0}, {1000, 1000})->interactable = false;
    } else if (cover == "panel image") {
      s.f.Make<Image>(top, "cover", {0, 0}, {1000, 1000});
    } else if (cover == "image that lets clicks through") {
      s.f.Make<Image>(top, "cover", {0, 0}, {1000, 1000})->raycastTarget = false;
    } else if (cover == "label inside the button") {
      // Set explicitly so that the label really is the topmost hit and the click has to travel up
      // to its parent button.
      s.f.Make<engine::Text>(&s.highButton->Owner(), "label", {0, 0}, {200, 200})->raycastTarget = true;
    } else {
      // Catches whatever name is left, so a new case needs its own branch above this one.
      Canvas* world = s.f.MakeCanvas("world", 10);
      world->renderMode = engine::CanvasRenderMode::WorldSpace;
      s.f.Make<Button>(&world->Owner(), "cover", {0, 0}, {1000, 1000});
    }
    s.f.ui.ClickAt({200, 200});
    EXPECT_EQ(s.highClicks, c.clickReachesHigh ? 1 : 0) << cover;
    EXPECT_EQ(s.lowClicks, 0) << cover << ": nothing falls through to the canvas below";
  }
}

TEST(UiSystem, PressAndReleaseOverTheSameSelectableClicksIt) {
  struct Case {
    Vec2 down, up;
    bool cancel;
    int clicks;
  };
  // The button spans 100 to 300 on both axes. Moving from (150, 150) to (290, 110) stays inside
  // and clicks; starting or ending at (500, 500) does not, nor does a cancelled press.
  for (const Case& c : {Case{{150, 150}, {290, 110}, false, 1}, Case{{150, 150}, {500, 500}, false, 0},
                        Case{{500, 500}, {150, 150}, false, 0}, Case{{150, 150}, {150, 150}, true, 0}}) {
    Stack s;
    auto& input = s.f.world.GetSystem<engine::GestureDispatcher>();
    input.Queue({1, PointerPhase::Down, c.down, 0.0});
    // This finger presses and releases over the button in all cases. Were it counted, the third
    // case, where finger 1 goes down outside, would report a click instead of 0.
    input.Queue({2, PointerPhase::Down, {150, 150}, 0.0});  // a second finger is ignored
    input.Queue({2, PointerPhase::Up, {150, 150}, 0.0});
    input.Queue({1, c.cancel ? PointerPhase::Cancel : PointerPhase::Up, c.up, 0.0});
    EXPECT_EQ(s.highClicks, 0) << "delivered in the next frame's input phase";
    s.f.world.Step(1.0f / 60.0f);
    EXPECT_EQ(s.highClicks, c.clicks) << c.down.x << "," << c.down.y << " -> " << c.up.x << "," << c.up.y;
  }
}

TEST(UiSystem, PointerClickFlipsAToggle) {
  UiWorld f;
  auto* t = f.Make<engine::Toggle>(&f.MakeCanvas("ui")->Owner(), "t", {0, 0}, {50, 50});
  auto& input = f.world.GetSystem<engine::GestureDispatcher>();
  input.Queue({0, PointerPhase::Down, {10, 10}, 0.0});
  // Released 2 px from the press but still over the toggle, so the pair counts as a click.
  input.Queue({0, PointerPhase::Up, {12, 10}, 0.0});
  f.world.Step(1.0f / 60.0f);
  EXPECT_TRUE(t->IsOn());
}
