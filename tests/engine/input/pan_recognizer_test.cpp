/*
 * Checks the sequence of states and positions a pan recogniser reports when it is fed through a
 * dispatcher and a stepped world. A fixture journals the recogniser's values at each state change,
 * and tests compare the journal with the expected sequence. Together they fix the rules for
 * thresholds, for reporting while held, for second fingers, and for cancelling or disabling. The
 * screen's conversion to reference pixels is tested here too, because it is what makes drags
 * comparable between devices.
 */
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/input/gesture_dispatcher.h"
#include "engine/input/pan_recognizer.h"
#include "engine/input/screen.h"
#include "engine/scene/world.h"

using engine::GestureDispatcher;
using engine::GestureState;
using engine::PanRecognizer;
using engine::PointerPhase;
using engine::Screen;
using engine::Vec2;
using engine::World;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A copy of the recogniser's values at the moment of the callback; the recogniser goes on changing
// them afterwards, so they cannot be read back later.
struct Report {
  GestureState state;
  Vec2 focus, delta, displacement;
  bool cancelled;
};

// GoogleTest finds this by argument lookup and uses it to print reports when a comparison fails.
void PrintTo(const Report& r, std::ostream* os) {
  *os << engine::ToString(r.state) << " focus(" << r.focus.x << "," << r.focus.y << ") delta(" << r.delta.x << ","
      << r.delta.y << ") disp(" << r.displacement.x << "," << r.displacement.y << ")" << (r.cancelled ? " cancelled" : "");
}

// Exact comparison of floats is meant: the journals compared hold whole-number coordinates, which
// floats represent without rounding.
bool operator==(const Report& a, const Report& b) {
  return a.state == b.state && a.focus == b.focus && a.delta == b.delta && a.displacement == b.displacement &&
         a.cancelled == b.cancelled;
}

// A world with one pan registered and a journal of what it reported.
struct PanWorld {
  // Members are initialised in declaration order, so `world` has to stay ahead of `input`, which
  // is fetched from it.
  World world;
  GestureDispatcher& input = world.GetSystem<GestureDispatcher>();
  std::shared_ptr<PanRecognizer> pan;
  std::vector<Report> reports;

  explicit PanWorld(float threshold = 0.0f) : pan(std::make_shared<PanRecognizer>(threshold)) {
    // The handler captures `this`, so a PanWorld has to stay where it was constructed.
    pan->onStateChanged.Subscribe([this](PanRecognizer& p) {
      reports.push_back({p.State(), p.FocusPoint(), p.Delta(), p.Displacement(), p.WasCancelled()});
    });
    input.Add(pan);
  }
  void Send(PointerPhase phase, Vec2 at, int64_t id = 0) { input.Queue({id, phase, at, 0.0}); }
  void Frame() { world.Step(kFrame); }
};

Report R(GestureState s, Vec2 focus, Vec2 delta, Vec2 disp, bool cancelled = false) {
  return {s, focus, delta, disp, cancelled};
}

}  // namespace

TEST(PanRecognizer, ReportsOncePerFrameWhileHeldMovedOrNotAndEndsWhereReleased) {
  PanWorld f;
  f.Send(PointerPhase::Down, {100, 200});
  f.Send(PointerPhase::Move, {130, 240});
  EXPECT_TRUE(f.reports.empty()) << "events wait for the input phase of the next frame";
  f.Frame();
  f.Send(PointerPhase::Move, {110, 245});  // two moves in one frame: one report
  f.Send(PointerPhase::Move, {90, 250});
  f.Frame();
  f.Frame();  // held still: reported again, with no movement
  // A Move to the same spot counts as holding still: one report with a zero delta, just like the
  // frame without events before it.
  f.Send(PointerPhase::Move, {90, 250});
  f.Frame();
  f.Send(PointerPhase::Up, {95, 250});
  f.Frame();
  // A frame after the release adds nothing, so the journal stops at Ended.
  f.Frame();
  using S = GestureState;
  // Delta runs from the previous report, displacement from the down point. Going from {130, 240}
  // to {90, 250} gives delta {-40, 10}, while {90, 250} less the down point {100, 200} gives {-10,
  // 50}. The Up at x = 95 still carries its own last delta of 5.
  EXPECT_EQ(f.reports, (std::vector<Report>{R(S::Began, {100, 200}, {0, 0}, {0, 0}),
                                            R(S::Executing, {130, 240}, {30, 40}, {30, 40}),
                                            R(S::Executing, {90, 250}, {-40, 10}, {-10, 50}),
                                            R(S::Executing, {90, 250}, {0, 0}, {-10, 50}),
                                            R(S::Executing, {90, 250}, {0, 0}, {-10, 50}),
                                            R(S::Ended, {95, 250}, {5, 0}, {-5, 50})}));
  EXPECT_EQ(f.pan->State(), S::Ended);
  EXPECT_EQ(f.pan->Displacement(), Vec2(-5, 50)) << "values keep their last reading after the end";

  // The next touch starts from its own down point.
  f.Send(PointerPhase::Down, {10, 10});
  f.Send(PointerPhase::Move, {20, 10});
  f.Frame();
  EXPECT_EQ(f.reports.back(), R(S::Executing, {20, 10}, {10, 0}, {10, 0}));
}

TEST(PanRecognizer, MovementWithinTheThresholdNeverBeginsAPan) {
  struct Case {
    float threshold;
    std::vector<Vec2> moves;  // offsets from the down point at (500, 500)
  };
  // The straight distance from the down point decides. {30, 40} is exactly 50 long, though its
  // parts add up to 70. The step from {30, 0} to {0, -49} is about 57 long, so measuring from the
  // previous move would wrongly begin a pan. {-35.3, 35.3} comes to about 49.9 and {0.5, 0.5} to
  // about 0.71.
  for (const Case& c : {Case{50, {{30, 0}, {0, -49}, {30, 40}}},  // 50 exactly is not past it
                        Case{50, {{-35.3f, 35.3f}}}, Case{1, {{0.5f, 0.5f}}}}) {
    PanWorld f(c.threshold);
    f.Send(PointerPhase::Down, {500, 500});
    for (Vec2 m : c.moves) f.Send(PointerPhase::Move, Vec2(500, 500) + m);
    f.Frame();
    f.Frame();  // held below the threshold: still nothing
    f.Send(PointerPhase::Up, Vec2(500, 500) + c.moves.back());
    f.Frame();
    EXPECT_TRUE(f.reports.empty()) << "threshold " << c.threshold;
    // A touch that never became a pan returns to Possible on release, not to Ended.
    EXPECT_EQ(f.pan->State(), GestureState::Possible);
  }
}

TEST(PanRecognizer, PassingTheThresholdBeginsWhereItWasPassedAndMeasuresFromTheDownPoint) {
  PanWorld f(50);
  f.Send(PointerPhase::Down, {500, 500});
  f.Send(PointerPhase::Move, {530, 500});
  f.Send(PointerPhase::Move, {540, 540});  // 56.6 px from the down point
  f.Send(PointerPhase::Move, {550, 545});
  f.Frame();
  using S = GestureState;
  // The Move to {530, 500} is only 30 px out and stays silent. Began then carries the whole way
  // from the down point as its delta, so the deltas still add up to the displacement: 40 + 10 = 50
  // and 40 + 5 = 45.
  EXPECT_EQ(f.reports, (std::vector<Report>{R(S::Began, {540, 540}, {40, 40}, {40, 40}),
                                            R(S::Executing, {550, 545}, {10, 5}, {50, 45})}));
  EXPECT_EQ(f.pan->StartPoint(), Vec2(500, 500));
  EXPECT_EQ(f.pan->BeganPoint(), Vec2(540, 540));
}

// An infinite threshold could never be passed and comparisons with NaN are false, so without this
// rule such a pan would never begin in a predictable way.
TEST(PanRecognizer, BadThresholdsReadAsZeroAndBeginOnTheTouch) {
  for (float t : {-5.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    PanWorld f(t);
    EXPECT_EQ(f.pan->Threshold(), 0.0f);
    f.Send(PointerPhase::Down, {1, 2});
    f.Frame();
    // Must be an ASSERT, because the next line indexes the first report.
    ASSERT_EQ(f.reports.size(), 1u) << t;
    EXPECT_EQ(f.reports[0].state, GestureState::Began);
  }
}

TEST(PanRecognizer, ReferenceDistancesMatchAcrossScreenSizes) {
  // The same drag, as a share of the screen, on three screens.
  for (Vec2 size : {Vec2(1080, 1920), Vec2(1440, 2560), Vec2(1242, 2688)}) {
    PanWorld f;
    Screen& screen = f.world.GetSystem<Screen>();
    screen.SetSize(static_cast<int>(size.x), static_cast<int>(size.y));
    const Vec2 down = size * 0.5f;
    f.Send(PointerPhase::Down, down);
    // Both offsets are shares of the height. On 1080 x 1920 the drag is {96, 192}, and the scale
    // 2688 / 1920 = 1.4 turns it into {134.4, 268.8}. Scaling by width, 1242 / 1080 = 1.15, would
    // miss these values.
    f.Send(PointerPhase::Move, down + Vec2(0.05f, 0.1f) * size.y);
    f.Frame();
    ASSERT_EQ(f.reports.size(), 2u);
    const Vec2 ref = screen.ToReferencePixels(f.pan->Displacement());
    EXPECT_NEAR(ref.x, 134.4f, 1e-3f) << size.y;
    EXPECT_NEAR(ref.y, 268.8f, 1e-3f) << size.y;
    // The Down and the Move gave two reports, so the last delta covers the same way as the
    // displacement.
    EXPECT_NEAR(screen.ToReferencePixels(f.pan->Delta().y), 268.8f, 1e-3f);
  }
  World w;
  Screen& s = w.GetSystem<Screen>();
  EXPECT_EQ(s.Size(), Vec2(1242, 2688)) << "the reference screen until the app sets one";
  // 1344 is half the reference height, so 200 reference pixels are 100 on this screen. The width
  // of 720 is not half of 1242 and plays no part.
  s.SetSize(720, 1344);
  EXPECT_FLOAT_EQ(s.FromReferencePixels(200.0f), 100.0f);
  EXPECT_FLOAT_EQ(s.ToReferencePixels(50.0f), 100.0f);
}

TEST(Screen, SizesBelowOnePixelAreRaisedToOne) {
  World w;
  Screen& s = w.GetSystem<Screen>();
  engine::LogCapture log;
  // The conversion goes by the height, so a height of 0 must not reach it; the finite result below
  // depends on the raise to 1.
  s.SetSize(0, -3);
  EXPECT_EQ(s.Width(), 1);
  EXPECT_EQ(s.Height(), 1);
  EXPECT_TRUE(log.Contains("not a screen size"));
  EXPECT_TRUE(std::isfinite(s.ToReferencePixels(10.0f)));
}

TEST(PanRecognizer, FollowsTheFirstPointerAndEndsCancelledOnCancel) {
  PanWorld f;
  f.Send(PointerPhase::Down, {10, 10}, 1);
  f.Send(PointerPhase::Down, {300, 300}, 2);  // a second finger: ignored
  f.Send(PointerPhase::Move, {320, 300}, 2);
  f.Send(PointerPhase::Move, {15, 10}, 1);
  f.Send(PointerPhase::Up, {320, 300}, 2);
  f.Send(PointerPhase::Cancel, {999, 999}, 1);  // ends at the last known position: cancels carry none
  f.Send(PointerPhase::Down, {50, 60}, 2);      // now the other finger may start a pan
  f.Frame();
  using S = GestureState;
  // Pointer 1 moved and was cancelled within one frame, so its movement is folded into Ended as
  // delta {5, 0} instead of a separate Executing report.
  EXPECT_EQ(f.reports, (std::vector<Report>{R(S::Began, {10, 10}, {0, 0}, {0, 0}),
                                            R(S::Ended, {15, 10}, {5, 0}, {5, 0}, true),
                                            R(S::Began, {50, 60}, {0, 0}, {0, 0})}));
  EXPECT_EQ(f.pan->PointerId(), 2);
  EXPECT_FALSE(f.pan->WasCancelled()) << "a new pan clears the flag";
}

TEST(PanRecognizer, DisablingEndsAPanAndADisabledPanHearsNothing) {
  PanWorld f;
  f.Send(PointerPhase::Down, {10, 10});
  f.Frame();
  f.pan->SetEnabled(false);
  // No frame has run since the switch: disabling reports the cancelled end at once, within
  // SetEnabled.
  ASSERT_EQ(f.reports.size(), 2u);
  EXPECT_EQ(f.reports[1], R(GestureState::Ended, {10, 10}, {0, 0}, {0, 0}, true));
  f.Send(PointerPhase::Down, {20, 20});
  f.Frame();
  EXPECT_EQ(f.reports.size(), 2u);
  f.pan->SetEnabled(true);
  // The touch at {20, 20} never got an Up, yet the next Down begins a pan: what happened while
  // disabled leaves no trace.
  f.Send(PointerPhase::Down, {30, 30});
  f.Frame();
  EXPECT_EQ(f.reports.back().state, GestureState::Began);
}
