/*
 * Steps a real World through fade, fill, colour and anchor tweens and checks the values they leave
 * in the components. Time moves through World::Step alone, a quarter second at a go, so a tween is
 * set up first and its target read after the steps. Both the halfway value and the exact end value
 * matter.
 */
#include "engine/tween/ui_tweens.h"

#include <gtest/gtest.h>

#include "engine/scene/world.h"
#include "engine/tween/tween_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "engine/ui/widget.h"

using engine::Color;
using engine::Ease;
using engine::Image;
using engine::Text;
using engine::TweenSystem;
using engine::World;

namespace {
// Exact in binary, so two steps add up to exactly 0.5 and end values can be compared with
// EXPECT_EQ.
constexpr float kQuarter = 0.25f;
}  // namespace

TEST(TweenUi, FadeChangesOnlyAlphaAndEndsExactlyTransparent) {
  World world;
  engine::SceneObject* button = world.CreateObject("bNoThanks");
  auto* image = button->AddComponent<Image>();
  image->color = {0.2f, 0.4f, 0.6f, 1.0f};
  engine::DoFade(*image, 0.0f, 0.5f).SetEase(Ease::Linear).OnComplete([button] { button->SetActive(false); });
  world.Step(kQuarter);
  EXPECT_EQ(image->color, (Color{0.2f, 0.4f, 0.6f, 0.5f}));
  world.Step(kQuarter);
  EXPECT_EQ(image->color.a, 0.0f);
  EXPECT_FALSE(button->ActiveSelf()) << "hidden when the fade completes";
}

TEST(TweenUi, FillAmountStartsAfterItsDelayFromTheCurrentFill) {
  World world;
  auto* gauge = world.CreateObject("gauge")->AddComponent<Image>();
  gauge->SetFillAmount(0.25f);
  engine::DoFillAmount(*gauge, 0.75f, 0.5f).SetDelay(0.5f);
  world.Step(kQuarter);
  world.Step(kQuarter);
  EXPECT_EQ(gauge->FillAmount(), 0.25f);
  world.Step(kQuarter);
  // The first two steps used up the delay, so this one is halfway: OutQuad(0.5) = 1 - 0.5 * 0.5 =
  // 0.75, which gives 0.625.
  EXPECT_FLOAT_EQ(gauge->FillAmount(), 0.25f + 0.5f * 0.75f) << "default ease OutQuad at half way";
  world.Step(kQuarter);
  EXPECT_EQ(gauge->FillAmount(), 0.75f);
}

TEST(TweenUi, ColourAndLayoutTweensTargetTheirComponent) {
  World world;
  engine::SceneObject* o = world.CreateObject("label");
  auto* text = o->AddComponent<Text>();
  auto& widget = *o->GetComponent<engine::Widget>();
  auto& tweens = world.GetSystem<TweenSystem>();
  engine::DoColor(*text, Color{1, 0, 0, 1}, 1.0f).SetEase(Ease::Linear);
  engine::DoAnchorPos(widget, {100, 50}, 1.0f).SetEase(Ease::Linear);
  world.Step(kQuarter);
  EXPECT_EQ(text->color, (Color{0.25f, 0, 0, 1}));
  EXPECT_EQ(widget.anchoredPosition, engine::Vec2(25, 12.5f));
  EXPECT_EQ(tweens.ActiveCount(o), 0) << "UI tweens belong to the component, not the object";
  // Ends the colour tween but not the Widget's, which goes on to half of (100, 50).
  EXPECT_EQ(tweens.Kill(text), 1);
  world.Step(kQuarter);
  EXPECT_EQ(text->color, (Color{0.25f, 0, 0, 1}));
  EXPECT_EQ(widget.anchoredPosition, engine::Vec2(50, 25));
}
