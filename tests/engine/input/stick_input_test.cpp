/*
 * Checks how a stick direction, set at any time, turns into state reports once per world step. Set
 * only records the pending direction; the next step compares it with the centre and reports Began,
 * Executing or Ended. The tests therefore set, step and compare a journal of state and value.
 */
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/input/stick_input.h"
#include "engine/scene/world.h"

using engine::GestureState;
using engine::StickInput;
using engine::Vec2;
using engine::World;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct Report {
  GestureState state;
  Vec2 value;
  bool operator==(const Report&) const = default;
};

void PrintTo(const Report& r, std::ostream* os) {
  *os << engine::ToString(r.state) << " (" << r.value.x << "," << r.value.y << ")";
}

}  // namespace

TEST(StickInput, ReportsEveryFrameWhileOffCentreAndEndsBackAtTheCentre) {
  World world;
  StickInput& stick = world.GetSystem<StickInput>();
  std::vector<Report> reports;
  stick.onStateChanged.Subscribe([&](StickInput& s) { reports.push_back({s.State(), s.Value()}); });

  world.Step(kFrame);
  EXPECT_TRUE(reports.empty()) << "a stick at rest says nothing";
  stick.Set({1, 0});
  EXPECT_TRUE(reports.empty()) << "reported in the next input phase";
  world.Step(kFrame);
  world.Step(kFrame);  // held, unchanged
  stick.Set({3, 4});   // past the edge: shortened to length 1
  world.Step(kFrame);
  stick.Set({0, 0});
  world.Step(kFrame);
  // A second frame at the centre adds no report: Ended comes once.
  world.Step(kFrame);
  stick.Set({0, -0.5f});  // pushed and let go between two frames
  stick.Set({0, 0});
  world.Step(kFrame);
  using S = GestureState;
  // {3, 4} has length 5, so it is shortened to {3 / 5, 4 / 5} = {0.6, 0.8}. The push undone
  // between two frames leaves no entry.
  EXPECT_EQ(reports, (std::vector<Report>{{S::Began, {1, 0}},
                                          {S::Executing, {1, 0}},
                                          {S::Executing, {0.6f, 0.8f}},
                                          {S::Ended, {0, 0}}}));
}

TEST(StickInput, ANonFiniteDirectionReadsAsTheCentre) {
  World world;
  StickInput& stick = world.GetSystem<StickInput>();
  stick.Set({0.5f, 0});
  engine::LogCapture log;
  // The bad value replaces the earlier push of 0.5 instead of leaving it pending, so the step
  // below begins nothing.
  stick.Set({std::numeric_limits<float>::quiet_NaN(), 1});
  EXPECT_EQ(stick.Pending(), Vec2(0, 0));
  EXPECT_TRUE(log.Contains("non-finite"));
  world.Step(kFrame);
  EXPECT_EQ(stick.State(), GestureState::Possible);
}
