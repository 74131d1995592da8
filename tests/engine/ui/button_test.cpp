/*
 * Checks the click, toggle and fill rules of single widgets by calling them directly, without
 * pointer input. Handlers subscribed to a widget's event record what they hear, and the tests
 * compare that record with the value the call returned. A fresh UiWorld per case keeps
 * subscriptions and destroyed objects from reaching the next one.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "ui_fixture.h"

using engine::Button;
using engine::Image;
using engine::Ref;
using engine::SceneObject;
using engine::Toggle;
using testing_support::UiWorld;

TEST(Button, ClickActsOnlyWhenInteractableEnabledAndActive) {
  struct Case {
    bool interactable, enabled, objectActive, parentActive;
    int clicks;
  };
  // The first case has every condition met; each later one breaks a single condition, so a failure
  // points at the check that was lost. The last switches off the parent, which must block the
  // click although the button's own object is still active.
  for (const Case& c : {Case{true, true, true, true, 1}, Case{false, true, true, true, 0},
                        Case{true, false, true, true, 0}, Case{true, true, false, true, 0},
                        Case{true, true, true, false, 0}}) {
    UiWorld f;
    SceneObject* root = &f.MakeCanvas("ui")->Owner();
    auto* b = f.Make<Button>(root, "b", {0, 0}, {10, 10});
    int clicks = 0;
    b->onClick.Subscribe([&] { ++clicks; });
    b->interactable = c.interactable;
    b->SetEnabled(c.enabled);
    b->Owner().SetActive(c.objectActive);
    root->SetActive(c.parentActive);
    EXPECT_EQ(b->Click(), c.clicks == 1);
    EXPECT_EQ(clicks, c.clicks) << c.interactable << c.enabled << c.objectActive << c.parentActive;
  }
}

TEST(Button, HandlerMayDestroyItsOwnButtonDuringTheClick) {
  for (bool immediate : {true, false}) {
    UiWorld f;
    auto* b = f.Make<Button>(&f.MakeCanvas("ui")->Owner(), "b", {0, 0}, {10, 10});
    // Turns false once the button is destroyed, whereas the raw pointer b would dangle after
    // DestroyImmediate.
    Ref<Button> ref = b;
    std::vector<std::string> calls;
    b->onClick.Subscribe([&] {
      calls.push_back("destroyer");
      if (immediate) f.world.DestroyImmediate(&ref->Owner());
      else f.world.Destroy(&ref->Owner());
    });
    // Passing b as owner ties this handler to the button's life: it is skipped if an earlier
    // handler has already destroyed the button, while the ownerless one below still runs.
    b->onClick.Subscribe(b, [&] { calls.push_back("owned by the button"); });
    b->onClick.Subscribe([&] { calls.push_back("ownerless"); });
    EXPECT_TRUE(b->Click());
    if (immediate) {
      EXPECT_EQ(calls, (std::vector<std::string>{"destroyer", "ownerless"}));
      EXPECT_FALSE(ref);
    } else {
      EXPECT_EQ(calls, (std::vector<std::string>{"destroyer", "owned by the button", "ownerless"}));
      EXPECT_TRUE(ref) << "Destroy waits for the end of the frame";
    }
    f.world.Step(1.0f / 60.0f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(f.ui.ButtonAt({5, 5}), nullptr);
  }
}

TEST(Button, LabelIsTheFirstTextBelowIt) {
  UiWorld f;
  auto* b = f.Make<Button>(&f.MakeCanvas("ui")->Owner(), "b", {0, 0}, {10, 10});
  EXPECT_EQ(b->Label(), nullptr);
  auto* t = f.Make<engine::Text>(&b->Owner(), "label", {0, 0}, {10, 10});
  // An inactive label still counts, so the lookup must not filter by active state.
  t->Owner().SetActive(false);
  EXPECT_EQ(b->Label(), t);
}

TEST(Toggle, SetIsOnNotifiesOnlyChangesAskedToNotify) {
  UiWorld f;
  auto* t = f.Make<Toggle>(&f.MakeCanvas("ui")->Owner(), "t", {0, 0}, {10, 10});
  std::vector<bool> heard;
  t->onValueChanged.Subscribe([&](bool v) { heard.push_back(v); });
  // Turns it on silently. The three entries in heard come from the later SetIsOn(false), the
  // accepted click and the final SetIsOn(false).
  t->SetIsOn(true, false);
  EXPECT_TRUE(t->IsOn());
  t->SetIsOn(true);  // no change
  t->SetIsOn(false);
  EXPECT_TRUE(t->Click());
  t->interactable = false;
  EXPECT_FALSE(t->Click());
  EXPECT_TRUE(t->IsOn()) << "a swallowed click does not flip it";
  t->SetIsOn(false);  // code still sets it
  EXPECT_EQ(heard, (std::vector<bool>{false, true, false}));
}

TEST(Image, FillAmountStaysWithinZeroAndOne) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  UiWorld f;
  auto* img = f.world.CreateObject("i")->AddComponent<Image>();
  EXPECT_EQ(img->FillAmount(), 1.0f) << "whole by default";
  struct Case {
    float in, out;
  };
  // NaN must read back as 0; if it were stored as it is, the comparison would fail, since NaN
  // equals nothing.
  for (const Case& c : {Case{0.25f, 0.25f}, Case{1.5f, 1}, Case{-0.2f, 0}, Case{kNaN, 0}, Case{kInf, 1},
                        Case{-kInf, 0}, Case{0, 0}}) {
    img->SetFillAmount(c.in);
    EXPECT_EQ(img->FillAmount(), c.out) << c.in;
  }
}
