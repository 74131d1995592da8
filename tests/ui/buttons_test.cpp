// The small button widgets: the cooldown guard's gauges, dimming and reset, the
// rewarded-advert action, and the floating decoration's round trip.
#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "../services/ads_fixture.h"
#include "engine/core/log.h"
#include "engine/scene/world.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/game.h"
#include "register_components.h"
#include "ui/buttons.h"

namespace {

// Drives three button widgets through a stepped world, so time is a count of frames and not a
// clock. The cooldown and rewarded tests build a button in a detached tree, set its fields, attach
// it, click it and read the result after a known number of steps. The travel tests measure an
// object's offset from its start until the object is destroyed. The raw pointers held by the
// fixtures point into their world, so they are good only while that world and the object live.
constexpr float kFrame = 0.02f;

// Advances simulated time by n * 0.02 s: 50 frames make one second.
void Frames(engine::World& w, int n) {
  for (int i = 0; i < n; ++i) w.Step(kFrame);
}

// A Game (for its state changes) and a cooldown button with one gauge and one
// dimmed image of alpha 0.9, created in one tree as a template would be.
struct Cooldown {
  // Fields are set while the tree is still detached, so the components already find their gauge,
  // image and cooldown length when they start. The raw pointers stay in use after Attach takes
  // over the tree.
  explicit Cooldown(bool resetOnStateChange = true) {
    RegisterAllComponents();
    game = world.CreateObject("Game")->AddComponent<Game>();
    auto tree = world.CreateDetached("BPower");
    button = tree->AddComponent<engine::Button>();
    engine::SceneObject* gaugeObject = world.CreateChild(*tree, "Gauge");
    engine::SceneObject* iconObject = world.CreateChild(*tree, "Icon");
    gauge = gaugeObject->AddComponent<engine::Image>();
    icon = iconObject->AddComponent<engine::Image>();
    // An alpha other than 1 shows whether the cooldown restores the image's own value or simply
    // makes it opaque.
    icon->color.a = 0.9f;
    cooldown = tree->AddComponent<ButtonCooldown>();
    cooldown->_cooldown = 5;
    cooldown->_resetOnStateChange = resetOnStateChange;
    cooldown->_imagesFill = {gauge};
    cooldown->_imagesTransparent = {icon};
    world.Attach(std::move(tree));
    Frames(world, 1);  // start steps; the Game passes Playing and Home
  }
  engine::World world;
  Game* game = nullptr;
  engine::Button* button = nullptr;
  engine::Image* gauge = nullptr;
  engine::Image* icon = nullptr;
  ButtonCooldown* cooldown = nullptr;
};

}  // namespace

// ---- ButtonCooldown ----

TEST(ButtonCooldown, AClickDimsTheButtonAndRefillsItsGaugesOverTheCooldown) {
  Cooldown f;
  EXPECT_TRUE(f.button->interactable);
  EXPECT_FLOAT_EQ(f.gauge->FillAmount(), 1.0f);

  int clicks = 0;
  // Counts clicks that get through; the refused click further down must leave this at 1.
  f.button->onClick.Subscribe([&] { ++clicks; });
  ASSERT_TRUE(f.button->Click());
  EXPECT_FALSE(f.button->interactable);
  EXPECT_TRUE(f.cooldown->CoolingDown());
  EXPECT_NEAR(f.icon->color.a, 0.6f, 1e-6);

  Frames(f.world, 125);  // 2.5 s
  EXPECT_NEAR(f.gauge->FillAmount(), 0.5f, 1e-4);
  EXPECT_NEAR(f.icon->color.a, 0.6f, 1e-6);
  EXPECT_FALSE(f.button->Click()) << "no second use while cooling";
  EXPECT_EQ(clicks, 1);

  // 125 + 124 = 249 frames, one short of the 250 that make 5 s, so the button must still be
  // locked.
  Frames(f.world, 124);  // 4.98 s
  EXPECT_FALSE(f.button->interactable);
  Frames(f.world, 3);  // the gauge fills at 5 s; the frame after, the button is back
  EXPECT_TRUE(f.button->interactable);
  EXPECT_FALSE(f.cooldown->CoolingDown());
  EXPECT_NEAR(f.icon->color.a, 0.9f, 1e-6);
  EXPECT_FLOAT_EQ(f.gauge->FillAmount(), 1.0f);

  // Another 1.2 s with no cooldown running: a restore repeated each frame would push the alpha
  // past 0.9.
  Frames(f.world, 60);
  EXPECT_NEAR(f.icon->color.a, 0.9f, 1e-6) << "restored once, not brightened again";
}

TEST(ButtonCooldown, AStateChangeEndsTheCooldownOnTheNextFrameUnlessSetOtherwise) {
  for (bool reset : {true, false}) {
    SCOPED_TRACE(reset ? "reset on state change" : "kept across state changes");
    Cooldown f(reset);
    ASSERT_TRUE(f.button->Click());
    Frames(f.world, 50);  // 1 s
    // The fixture's first frame has already brought the game to Home, so this is a real change of
    // state.
    f.game->state(States::Playing);
    if (!reset) {
      Frames(f.world, 1);
      EXPECT_FALSE(f.button->interactable);
      // The fill is elapsed time over cooldown: 51 frames * 0.02 s = 1.02 s, and 1.02 / 5 = 0.204.
      // The state change must not have disturbed it.
      EXPECT_NEAR(f.gauge->FillAmount(), 51 * kFrame / 5, 1e-4);
      continue;
    }
    // The gauge is full as soon as the state call returns, with no step in between; the button
    // itself needs one more frame.
    EXPECT_FLOAT_EQ(f.gauge->FillAmount(), 1.0f);
    EXPECT_FALSE(f.button->interactable) << "usable from the next frame";
    Frames(f.world, 1);
    EXPECT_TRUE(f.button->interactable);
    EXPECT_NEAR(f.icon->color.a, 0.9f, 1e-6);
    EXPECT_FLOAT_EQ(f.gauge->FillAmount(), 1.0f);
  }
}

// Calls the handler directly, because a click is refused while the button cools down. The second
// call must not take the dimmed 0.6 as the image's own alpha, or 0.6 is what would come back at
// the end.
TEST(ButtonCooldown, ARepeatedCallDuringTheCooldownDoesNotDimTwice) {
  Cooldown f;
  f.cooldown->OnClickCooldown();
  Frames(f.world, 10);
  f.cooldown->OnClickCooldown();  // restarts the timer
  EXPECT_NEAR(f.icon->color.a, 0.6f, 1e-6);
  // Counted from the second call: 252 * 0.02 = 5.04 s, just past a full cooldown.
  Frames(f.world, 252);
  EXPECT_TRUE(f.button->interactable);
  EXPECT_NEAR(f.icon->color.a, 0.9f, 1e-6) << "the image comes back to its own alpha";
}

// ---- BRewardedAction ----

namespace {

// A rewarded-action button in `world`, its action counting into `runs`.
BRewardedAction* RewardedButton(engine::World& world, int& runs, bool withAction = true) {
  auto tree = world.CreateDetached("BUnlock");
  auto* button = tree->AddComponent<engine::Button>();
  auto* action = tree->AddComponent<BRewardedAction>();
  action->bUnlock = button;
  if (withAction) action->SetAction([&runs] { ++runs; });
  world.Attach(std::move(tree));
  return action;
}

}  // namespace

TEST(BRewardedAction, TheActionRunsOnlyForACompletedRewardedAdvert) {
  {
    SCOPED_TRACE("without the services layer no advert completes");
    engine::World world;
    int runs = 0;
    BRewardedAction* a = RewardedButton(world, runs);
    // The click itself is accepted; what is missing is an advert to complete, so the count stays
    // at 0.
    ASSERT_TRUE(a->bUnlock->Click());
    Frames(world, 5);
    EXPECT_EQ(runs, 0);
    a->ExecuteAction();
    EXPECT_EQ(runs, 1) << "ExecuteAction needs no advert";
  }
  {
    SCOPED_TRACE("a watched advert");
    ads_test::AdsLaunch l;
    ASSERT_TRUE(l.UntilReady(engine::AdFormat::Rewarded));
    int runs = 0;
    BRewardedAction* a = RewardedButton(l.world, runs);
    ASSERT_TRUE(a->bUnlock->Click());
    EXPECT_EQ(runs, 0) << "the reward waits for the end of the advert";
    ASSERT_TRUE(l.Until([&] { return runs > 0; }));
    // One more second gives a second payout for the same advert the chance to show up.
    l.Seconds(1);
    EXPECT_EQ(runs, 1);
  }
}

TEST(BRewardedAction, AButtonWithoutAnActionReportsItInsteadOfFailing) {
  engine::World world;
  int runs = 0;
  // Capturing begins before the button exists, so messages from its creation are included as well.
  engine::LogCapture log;
  BRewardedAction* a = RewardedButton(world, runs, false);
  a->ExecuteAction();
  bool reported = false;
  // One error line containing "no action" is enough; other lines are ignored.
  for (const auto& line : log.Lines())
    reported |= line.level == engine::LogLevel::Error && line.text.find("no action") != std::string::npos;
  EXPECT_TRUE(reported);
}

// ---- RoundTripUI ----

namespace {

// An object at (100, 200, 0) with a trip component. The constructor leaves `ref` empty, so a test
// must assign it before using alive() or Offset(); until then the object counts as gone and the
// offset reads zero.
struct Travel {
  Travel() {
    object = world.CreateObject("Spark");
    object->GetTransform().SetPosition({100, 200, 0});
    trip = object->AddComponent<RoundTripUI>();
  }
  engine::Vec3 Offset() const { return alive() ? object->GetTransform().Position() - engine::Vec3(100, 200, 0) : engine::Vec3(0); }
  bool alive() const { return static_cast<bool>(ref); }
  engine::World world;
  engine::SceneObject* object = nullptr;
  engine::Ref<engine::SceneObject> ref;
  RoundTripUI* trip = nullptr;
};

}  // namespace

TEST(RoundTripUI, TravelsOutAndBackThenShrinksAndIsGone) {
  Travel f;
  f.ref = f.object;
  // (3, 4, 0) has length 5, so dir is (0.6, 0.8, 0) and distances along it are plain units.
  const engine::Vec3 dir = glm::normalize(engine::Vec3(3, 4, 0));
  f.trip->SetTravel(dir, 750, 0.5f);
  // At 0.025 s a frame: InOutQuad is half-way at half time, and the yoyo comes
  // back the same way, so 0.25 s out is 375 units and 0.5 s the full 750.
  const float dt = 0.025f;
  const struct {
    int frame;
    float along;
  } samples[] = {{10, 375}, {20, 750}, {30, 375}, {40, 0}};
  int frame = 0;
  for (const auto& s : samples) {
    // `frame` carries over between samples, so each one steps only the difference: 10 frames every
    // time.
    for (; frame < s.frame; ++frame) f.world.Step(dt);
    SCOPED_TRACE(frame);
    ASSERT_TRUE(f.alive());
    const engine::Vec3 off = f.Offset();
    EXPECT_NEAR(glm::dot(off, dir), s.along, 1.0f);
    // Removing the part along dir leaves the sideways drift, which must be about zero.
    EXPECT_NEAR(glm::length(off - dir * glm::dot(off, dir)), 0, 1e-2) << "along dir only";
    EXPECT_FLOAT_EQ(f.object->GetTransform().LocalScale().x, 1) << "no shrink during the trip";
  }
  // The trip ends at 1 s and the shrink at 1.5 s, which is frame 60. Frame 50 is the middle of the
  // shrink, and frames 58 and 62 leave two frames of slack on either side of the end.
  for (; frame < 50; ++frame) f.world.Step(dt);
  ASSERT_TRUE(f.alive());
  const float half = f.object->GetTransform().LocalScale().x;
  EXPECT_GT(half, 0.0f);
  EXPECT_LT(half, 1.0f);
  for (; frame < 58; ++frame) f.world.Step(dt);
  EXPECT_TRUE(f.alive()) << "the shrink lasts 0.5 s";
  for (; frame < 62; ++frame) f.world.Step(dt);
  EXPECT_FALSE(f.alive()) << "gone after the shrink";
}

TEST(RoundTripUI, ARandomTravelGoesBetween500And999UnitsAtOneAndAHalfThousandPerSecond) {
  for (uint64_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    Travel f;
    f.ref = f.object;
    // Seeding comes before SetRandomTravel so that each pass draws a repeatable trip.
    f.world.Rng().Seed(seed);
    f.trip->SetRandomTravel();
    // The farthest point and when it is reached give the distance (dist / 1500 s
    // out); the direction lies inside the unit circle, in the screen plane.
    float farthest = 0, peakTime = 0, t = 0, goneAt = 0;
    const float dt = 0.005f;
    // The longest trip, 999 units, takes 2 * 0.666 + 0.5 = 1.83 s, so 3 s is ample.
    while (t < 3) {
      f.world.Step(dt);
      t += dt;
      if (!f.alive()) {
        goneAt = t;
        break;
      }
      const engine::Vec3 off = f.Offset();
      EXPECT_NEAR(off.z, 0, 1e-3);
      if (glm::length(off) > farthest) farthest = glm::length(off), peakTime = t;
    }
    ASSERT_GT(goneAt, 0) << "never destroyed";
    // A peak at 0.5 s means 750 units. One step covers 7.5 units at this speed, hence the slack of
    // 10.
    const float dist = peakTime * 1500;
    EXPECT_GE(dist, 500 - 10);
    EXPECT_LE(dist, 999 + 10);
    // A direction shorter than one unit makes the real offset smaller than the drawn distance, so
    // this is only an upper bound.
    EXPECT_LE(farthest, dist + 10);
    // Out, back and shrink: 750 units give 2 * 0.5 + 0.5 = 1.5 s.
    EXPECT_NEAR(goneAt, 2 * dist / 1500 + 0.5f, 0.03f);
  }
}
