/*
 * Sends pointer and stick input into a game world and checks what reaches the movables, which are
 * played by Probe components that log each call. Two routes are covered: a joystick that reports
 * through onMove in units of its ring radius, passed on by JoystickController, and PanController,
 * which passes on drags in pixels of the reference screen. JoystickScene wires a joystick by hand
 * and records its reports, while the last tests load the control scene and run the whole chain.
 * Input takes effect on a world step, and a drag leaves the finger down until an Up is sent.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "control/joystick.h"
#include "control_fixture.h"
#include "engine/input/screen.h"
#include "engine/input/stick_input.h"
#include "engine/ui/image.h"
#include "engine/ui/widget.h"

using control_test::Call;
using control_test::GameScene;
using control_test::Probe;
using engine::PointerPhase;
using engine::Vec2;

namespace {

struct Report {
  Vec2 v;
  e_Action a;
};

// A joystick with its ring and knob, switched on once its fields are set (the
// creation step reads them).
struct JoystickScene : GameScene {
  UiJoystick* joystick = nullptr;
  engine::Image* bg = nullptr;
  engine::Image* point = nullptr;
  std::vector<Report> reports;

  // The ring scales with the screen height: its radius is 200 px at the default 2688 and 100 px at
  // 1344.
  explicit JoystickScene(bool isStatic = false, int screenHeight = 2688) {
    world.GetSystem<engine::Screen>().SetSize(screenHeight / 2, screenHeight);
    auto* o = world.CreateObject("Joystick");
    o->SetActive(false);
    bg = world.CreateObject("Bg", o)->AddComponent<engine::Image>();
    point = world.CreateObject("Point", &bg->Owner())->AddComponent<engine::Image>();
    joystick = o->AddComponent<UiJoystick>();
    joystick->isStatic = isStatic;
    joystick->iBg = bg;
    joystick->iPoint = point;
    o->SetActive(true);
    // Subscribed for the whole scene, so this callback counts as one of the subscribers when a
    // test looks at onMove.Count(). It captures this, so the scene must not move.
    joystick->onMove.Subscribe([this](Vec2 v, e_Action a) { reports.push_back({v, a}); });
    game->state(States::Playing);  // the ring shows only in a level
  }
  Vec2 BgAt() const { return bg->Owner().GetComponent<engine::Widget>()->ScreenPosition(); }
  Vec2 KnobAt() const { return point->Owner().GetComponent<engine::Widget>()->ScreenPosition(); }
  bool RingShown() const { return bg->Owner().ActiveSelf(); }
};

void ExpectVec(Vec2 actual, Vec2 expected, const char* what) {
  EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
  EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
}

}  // namespace

TEST(TouchJoystick, ReportsInUnitsOfTheRingOnAHalfHeightScreenAndShowsTheRingOnlyWhileTouched) {
  JoystickScene s(false, 1344);
  EXPECT_FLOAT_EQ(s.joystick->GetMaxDistance(), 100.0f);
  EXPECT_FALSE(s.RingShown()) << "hidden until a touch";

  // The first point is the touch down and the second a move, which gives one BEGAN and one
  // EXECUTING report; no ENDED comes until the Up below.
  s.Drag({{400, 600}, {450, 600}});
  ASSERT_EQ(s.reports.size(), 2u);
  EXPECT_EQ(s.reports[0].a, e_Action::BEGAN);
  ExpectVec(s.reports[0].v, {0, 0}, "began at the base");
  EXPECT_EQ(s.reports[1].a, e_Action::EXECUTING);
  ExpectVec(s.reports[1].v, {0.5f, 0}, "50 px of a 100 px ring");
  EXPECT_TRUE(s.RingShown());
  ExpectVec(s.BgAt(), {400, 600}, "ring where the touch began");
  ExpectVec(s.KnobAt(), {450, 600}, "knob under the finger");

  s.Pointer(PointerPhase::Up, {450, 600});
  s.Step();
  ASSERT_EQ(s.reports.size(), 3u);
  EXPECT_EQ(s.reports[2].a, e_Action::ENDED);
  EXPECT_FALSE(s.RingShown());
}

TEST(TouchJoystick, AFloatingBaseTrailsTheFingerWhileAStaticOneLetsTheReportGrow) {
  struct Case {
    bool isStatic;
    Vec2 finger;  // from a touch down at (600, 1000), reference screen
    Vec2 v, bg, knob;
  };
  // With a 200 px radius, a finger 300 px away pulls the floating ring 100 px along, from 600 to
  // 700, and the report stays at 1. At exactly 200 px the ring does not move yet. The static ring
  // stays at 600, so 400 px reports 2 while the knob is held at 600 + 200 = 800.
  for (const Case& c : {Case{false, {900, 1000}, {1, 0}, {700, 1000}, {900, 1000}},
                        Case{false, {600, 1200}, {0, 1}, {600, 1000}, {600, 1200}},
                        Case{true, {1000, 1000}, {2, 0}, {600, 1000}, {800, 1000}}}) {
    SCOPED_TRACE(c.isStatic ? "static" : "floating");
    JoystickScene s(c.isStatic);
    s.Drag({{600, 1000}, c.finger});
    ASSERT_EQ(s.reports.size(), 2u);
    ExpectVec(s.reports[1].v, c.v, "report");
    ExpectVec(s.BgAt(), c.bg, "ring");
    ExpectVec(s.KnobAt(), c.knob, "knob stops at the ring's edge");
  }
}

TEST(TouchJoystick, AnInactiveJoystickIgnoresTheTouchAndItsLateEnd) {
  JoystickScene s;
  s.joystick->Owner().SetActive(false);
  // The touch goes down while the joystick is off, and only its Up arrives after it is on again.
  s.Drag({{600, 1000}, {700, 1000}});
  s.joystick->Owner().SetActive(true);
  s.Pointer(PointerPhase::Up, {700, 1000});
  s.Step();
  EXPECT_TRUE(s.reports.empty()) << "an end without its beginning reports nothing";
  EXPECT_FALSE(s.RingShown());

  // The same joystick takes a fresh touch, so the ignored one has left nothing behind that blocks
  // it.
  s.Drag({{100, 100}});
  EXPECT_EQ(s.reports.size(), 1u) << "the next touch works again";
}

TEST(TouchJoystick, TheRingShowsOnlyInALevelAndLeavesWithIt) {
  JoystickScene s;
  s.game->state(States::Home);
  s.Drag({{600, 1000}, {700, 1000}});
  EXPECT_EQ(s.reports.size(), 2u) << "a touch on a menu still reports";
  EXPECT_FALSE(s.RingShown()) << "but draws no ring over the menu";
  s.Pointer(PointerPhase::Up, {700, 1000});
  s.Step();

  s.game->state(States::Playing);
  s.Drag({{600, 1000}, {700, 1000}});
  EXPECT_TRUE(s.RingShown());
  s.game->state(States::Win);
  EXPECT_FALSE(s.RingShown()) << "the win page comes up under a held finger";
  s.Pointer(PointerPhase::Move, {750, 1000});
  s.Step();
  // Three reports came from the touch in Home (began, moved, ended) and three from this one
  // (began, moved, moved again after the win).
  EXPECT_EQ(s.reports.size(), 6u) << "and the joystick keeps reporting";
  EXPECT_FALSE(s.RingShown()) << "nor comes back while the finger moves on";
}

TEST(TouchJoystickController, ForwardsOnlyInPlayingToMovablesUnderTheGame) {
  JoystickScene s;
  auto* a = s.world.CreateObject("A", s.root)->AddComponent<Probe>();
  // B hangs below A rather than directly under the root, so the search has to go deeper than the
  // first level.
  auto* b = s.world.CreateObject("B", &a->Owner())->AddComponent<Probe>();
  auto* outside = s.world.CreateObject("Outside")->AddComponent<Probe>();
  auto* controller = s.world.CreateObject("Controller", s.root);
  // Kept off until _uiJoystick is set, so the controller does not wake up with an empty field.
  controller->SetActive(false);
  auto* jc = controller->AddComponent<JoystickController>();
  jc->_uiJoystick = s.joystick;
  controller->SetActive(true);

  s.joystick->onMove.Invoke({0.5f, 0}, e_Action::EXECUTING);
  EXPECT_TRUE(a->calls.empty()) << "not attached before the first Playing";

  // Attaching again on every level keeps a single subscription.
  for (int i = 0; i < 4; ++i) {
    s.game->state(States::Playing);
    s.game->state(States::Home);
  }
  // Five entries into Playing could each add a subscription; after the four made so far there is
  // still just one from the controller, next to the one JoystickScene made.
  EXPECT_EQ(s.joystick->onMove.Count(), 2u) << "the controller's and this test's";
  s.joystick->onMove.Invoke({0.5f, 0}, e_Action::BEGAN);
  EXPECT_TRUE(a->calls.empty()) << "reports in Home reach no movable";

  s.game->state(States::Playing);
  s.joystick->onMove.Invoke({0, 0}, e_Action::BEGAN);
  s.joystick->onMove.Invoke({0.5f, 0.25f}, e_Action::EXECUTING);
  s.joystick->onMove.Invoke({0.5f, 0.25f}, e_Action::ENDED);
  // BEGAN gives the down, EXECUTING the five calls in the middle and ENDED the up. The change is
  // counted from the (0, 0) of the BEGAN report, so it equals the distance here, and the values
  // sent with ENDED are not passed on.
  const std::vector<Call> first{{"down"},          {"distance", 0.5f, 0.25f}, {"delta", 0.5f, 0.25f},
                                {"deltaX", 0.5f, 0}, {"deltaY", 0, 0.25f},    {"up"}};
  EXPECT_EQ(a->calls, first);
  // The change is measured per report, so a second movable of the same report sees none.
  const std::vector<Call> second{{"down"}, {"distance", 0.5f, 0.25f}, {"delta", 0, 0}, {"deltaX", 0, 0},
                                 {"deltaY", 0, 0}, {"up"}};
  EXPECT_EQ(b->calls, second);
  EXPECT_TRUE(outside->calls.empty());

  // The next touch's first change counts from where the previous one left off.
  a->calls.clear();
  // No BEGAN is sent here, so the value remembered from the earlier touch still counts: (1, 0.25)
  // minus (0.5, 0.25) is (0.5, 0).
  s.joystick->onMove.Invoke({1, 0.25f}, e_Action::EXECUTING);
  EXPECT_EQ(a->Of("delta"), (std::vector<Call>{{"delta", 0.5f, 0}}));

  // A movable that appears later is served at once.
  auto* late = s.world.CreateObject("Late", s.root)->AddComponent<Probe>();
  // The new probe gets an up without ever having had a down, so a movable has to cope with that
  // order.
  s.joystick->onMove.Invoke({1, 0.25f}, e_Action::ENDED);
  EXPECT_EQ(late->calls, (std::vector<Call>{{"up"}}));
}

TEST(TouchPanController, ForwardsTheDragNormalisedToTheReferenceScreen) {
  GameScene s;
  // Half the reference height of 2688, so each pixel of movement counts as two.
  s.world.GetSystem<engine::Screen>().SetSize(620, 1344);
  auto* probe = s.world.CreateObject("Leader", s.root)->AddComponent<Probe>();
  s.world.CreateObject("Input", s.root)->AddComponent<PanController>();
  s.Step();  // its start step collects the movables
  auto* late = s.world.CreateObject("Late", s.root)->AddComponent<Probe>();

  s.Pointer(PointerPhase::Down, {100, 100});
  s.Step();
  // Each event but the distance arrives twice, once plain and once with the flag set.
  EXPECT_EQ(probe->calls, (std::vector<Call>{{"down"}, {"down", 0, 0, true}}));

  probe->calls.clear();
  s.Pointer(PointerPhase::Move, {130, 140});
  s.Step();
  s.Pointer(PointerPhase::Move, {140, 140});
  s.Step();
  // The first move is (30, 40) px, doubled to (60, 80). The second adds (10, 0): the distance runs
  // on from the touch down to (80, 80), while the delta covers just the last step, (20, 0). The
  // zero deltaY is still sent.
  const std::vector<Call> moves{
      {"distance", 60, 80},    {"delta", 60, 80},       {"delta", 60, 80, true}, {"deltaX", 60, 0},
      {"deltaX", 60, 0, true}, {"deltaY", 0, 80},       {"deltaY", 0, 80, true}, {"distance", 80, 80},
      {"delta", 20, 0},        {"delta", 20, 0, true},  {"deltaX", 20, 0},       {"deltaX", 20, 0, true},
      {"deltaY", 0, 0},        {"deltaY", 0, 0, true}};
  EXPECT_EQ(probe->calls, moves);

  probe->calls.clear();
  s.Pointer(PointerPhase::Up, {140, 140});
  s.Step();
  EXPECT_EQ(probe->calls, (std::vector<Call>{{"up"}, {"up", 0, 0, true}}));
  EXPECT_TRUE(late->calls.empty()) << "movables are collected once, at the start step";
}

TEST(TouchPanController, ForwardsWhateverTheStateAndStopsWithItsObject) {
  GameScene s;
  auto* probe = s.world.CreateObject("Leader", s.root)->AddComponent<Probe>();
  auto* input = s.world.CreateObject("Input", s.root);
  input->AddComponent<PanController>();
  s.Step();
  ASSERT_EQ(s.game->state(), States::Home);
  s.Drag({{10, 10}});
  // One touch gives two down calls, the plain one and the flagged one, even though the game is in
  // Home.
  EXPECT_EQ(probe->Of("down").size(), 2u) << "the movables filter the state themselves";

  const size_t before = s.world.GetSystem<engine::GestureDispatcher>().RecognizerCount();
  // The finger is still down at this point, so the recognizer has to go in the middle of a drag
  // and the Move below must find no receiver.
  s.world.DestroyImmediate(input);
  EXPECT_EQ(s.world.GetSystem<engine::GestureDispatcher>().RecognizerCount(), before - 1);
  probe->calls.clear();
  s.Pointer(PointerPhase::Move, {50, 50});
  s.Step();
  EXPECT_TRUE(probe->calls.empty());
}

TEST(TouchControlScene, TheSceneDragsThroughTheJoystickAndThePanRouteWorksWhenSwitchedOn) {
  GameScene s;
  auto* probe = s.world.CreateObject("Leader", s.root)->AddComponent<Probe>();
  engine::SceneObject* control = s.Load("Scenes/Control", s.root);
  ASSERT_TRUE(control);
  engine::SceneObject* joystickObject = control->Find("Input/Joystick");
  ASSERT_TRUE(joystickObject);
  // The joystick collects the movables on every report, so a character spawned
  // later (a beaten leader replaced on Home) is steered at once.
  EXPECT_TRUE(joystickObject->ActiveInHierarchy());
  EXPECT_EQ(control->Find("Input")->GetComponent<PanController>(), nullptr) << "one route at a time";
  s.Step();
  s.game->state(States::Playing);

  s.Drag({{600, 1000}, {600, 1100}});
  // The default screen has the reference height, so the ring radius is 200 px and 100 px up gives
  // 0.5.
  EXPECT_EQ(probe->Of("distance"), (std::vector<Call>{{"distance", 0, 0.5f}})) << "100 px of a 200 px ring";
  EXPECT_TRUE(joystickObject->Find("Bg")->ActiveSelf()) << "the ring shows while touched";
  s.Pointer(PointerPhase::Up, {600, 1100});
  s.Step();

  // The other route: the joystick off, a pan controller on.
  joystickObject->SetActive(false);
  control->Find("Input")->AddComponent<PanController>();
  // The controller collects its movables in its start step, so this step must come before the drag
  // or the probe would be missed.
  s.Step();
  probe->calls.clear();
  s.Drag({{600, 1000}, {600, 1100}});
  // The same finger path now arrives as 100 reference pixels instead of half a ring, so the two
  // routes hand movables different units.
  EXPECT_EQ(probe->Of("distance"), (std::vector<Call>{{"distance", 0, 100}}));
}

TEST(TouchControlScene, AFingerHeldStillKeepsTurningTheLeaderAtItsRotationSpeed) {
  GameScene s;
  Character* character = s.AddPlayer();
  ASSERT_TRUE(s.Load("Scenes/Control", s.root));
  s.Step();
  s.game->state(States::Playing);
  // Brings the angle into the range from 0 up to 360, since the same heading may come back as
  // another turn: -225 becomes 135.
  auto yaw = [&] {
    float y = character->Owner().GetTransform().EulerAngles().y;
    while (y < 0) y += 360;
    while (y >= 360) y -= 360;
    return y;
  };
  ASSERT_NEAR(yaw(), 0.0f, 1e-3f);

  // Down, one move down and to the right (yaw 135), then a second without a move.
  s.Drag({{600, 1000}, {700, 900}});
  // The largest turn of one frame, in degrees. The move of (100, -100) aims at 135, far more than
  // one step away.
  const float perFrame = Dino::ROTATION_SPEED * control_test::kFrame;
  EXPECT_NEAR(yaw(), perFrame, 1e-2f) << "the move frame turns one step";
  for (int frame = 2; frame <= 60; ++frame) {
    s.Step();
    // The angle grows by one step a frame and then stays at 135 without overshooting. The last
    // check of this test also needs the rotation speed to cover 135 degrees within about these 60
    // frames.
    EXPECT_NEAR(yaw(), std::min(frame * perFrame, 135.0f), 1e-2f) << "frame " << frame << " of a held touch";
  }
  s.Pointer(PointerPhase::Up, {700, 900});
  s.Step();

  // A finger held where it went down points nowhere: the heading stays.
  s.Pointer(PointerPhase::Down, {300, 300});
  // Half a second of holding without any offset from the base must leave the yaw where the first
  // touch brought it.
  s.Step(30);
  EXPECT_NEAR(yaw(), 135.0f, 1e-2f);
}

TEST(TouchControlScene, TheStickSteersThroughTheJoystickUntilAFingerTakesOver) {
  GameScene s;
  // Round numbers keep the anchor easy to work out, as its two fractions apply to the width and
  // the height separately.
  s.world.GetSystem<engine::Screen>().SetSize(1000, 2000);
  auto* probe = s.world.CreateObject("Leader", s.root)->AddComponent<Probe>();
  engine::SceneObject* control = s.Load("Scenes/Control", s.root);
  ASSERT_TRUE(control);
  engine::SceneObject* joystick = control->Find("Input/Joystick");
  s.Step();
  s.game->state(States::Playing);
  auto& stick = s.world.GetSystem<engine::StickInput>();

  // The stick keeps this value until it is set again, so it is still pushed right during the whole
  // finger part below.
  stick.Set({1, 0});
  s.Step(3);
  EXPECT_EQ(probe->Of("down").size(), 1u);
  // Checks the number of distance calls since the last clear and that each one is the full (1, 0).
  const auto steeredRight = [&](size_t reports) {
    const std::vector<Call> d = probe->Of("distance");
    EXPECT_EQ(d.size(), reports) << "one report a frame";
    for (const Call& c : d) ExpectVec({c.x, c.y}, {1, 0}, "the stick's direction, full length");
  };
  steeredRight(3);
  EXPECT_TRUE(joystick->Find("Bg")->ActiveSelf()) << "the ring shows the stick";
  const Vec2 anchor(1000 * UiJoystick::STICK_ANCHOR_X, 2000 * UiJoystick::STICK_ANCHOR_Y);
  ExpectVec(joystick->Find("Bg")->GetComponent<engine::Widget>()->ScreenPosition(), anchor, "ring");

  // A finger ends the stick's steering and begins its own; the stick waits.
  probe->calls.clear();
  s.Drag({{300, 300}, {300, 400}});
  // The up that closes the stick's steering has to come before the finger's own down, so a movable
  // never sees two downs in a row.
  EXPECT_EQ(probe->calls.front(), Call{"up"});
  EXPECT_EQ(probe->Of("down").size(), 1u);
  ASSERT_FALSE(probe->Of("distance").empty());
  // The finger moves straight up and the stick points right, so any x other than zero would come
  // from the stick.
  for (const Call& c : probe->Of("distance")) EXPECT_EQ(c.x, 0.0f) << "only the finger steers";
  s.Pointer(PointerPhase::Up, {300, 400});
  s.Step();
  // Dropping the calls of the release frame leaves exactly one frame of stick steering to count.
  probe->calls.clear();
  s.Step();
  steeredRight(1);  // the held stick steers again

  // A centred stick ends the steering like a lifted finger: the probe gets an up and the ring
  // hides.
  stick.Set({0, 0});
  s.Step();
  EXPECT_EQ(probe->calls.back(), Call{"up"});
  EXPECT_FALSE(joystick->Find("Bg")->ActiveSelf());
}
