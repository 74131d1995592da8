/*
 * Checks the delayed calls, repeating calls and routines that a component starts, by stepping a
 * world in frames of 1/60 s and counting what ran. Recorder serves as a plain component to own the
 * entries. Due times follow game time, which the time scale slows or stops, or real time on
 * request. The later tests cover the end of an entry: by firing, by cancel, or with its owner, and
 * they use the scheduler's pending count to see that entries really leave it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/scene/world.h"
#include "support/recorder.h"

using engine::World;
using testing_support::Recorder;

namespace {
constexpr float kFrame = 1.0f / 60.0f;

// Real seconds until `fired` turns true, stepping 1/60 s frames (at most 20 s).
double RealSecondsUntil(World& w, const bool& fired) {
  const double start = w.GetTime().RealTime();
  for (int i = 0; i < 1200 && !fired; ++i) w.Step(kFrame);
  // -1 marks a call that did not fire within the 1200 frames, so it cannot be mistaken for a
  // measured time.
  return fired ? w.GetTime().RealTime() - start : -1.0;
}
}  // namespace

TEST(Timers, DelayedCallRunsOnALaterFrameEvenWithZeroDelay) {
  World w;
  auto* r = w.CreateObject("o")->AddComponent<Recorder>();
  bool fired = false;
  r->Invoke(0.0f, [&] { fired = true; });
  // Even with zero delay the call must not run inside Invoke itself.
  EXPECT_FALSE(fired);
  w.Step(kFrame);
  EXPECT_TRUE(fired);
}

TEST(Timers, GameTimeWaitsFollowTheTimeScaleAndRealTimeWaitsDoNot) {
  struct Case {
    float scale;
    bool realtime;
    double expectedRealSeconds;  // -1: never within the horizon
  };
  // A wait of 0.3 game seconds at scale 0.3 takes 0.3 / 0.3 = 1 real second; at scale 0 game time
  // stands still and the wait never ends, unless it counts real time.
  for (const Case& c : {Case{1.0f, false, 0.3}, Case{0.3f, false, 1.0}, Case{0.0f, false, -1.0},
                        Case{0.0f, true, 0.3}, Case{0.3f, true, 0.3}}) {
    World w;
    w.GetTime().SetTimeScale(c.scale);
    auto* r = w.CreateObject("o")->AddComponent<Recorder>();
    bool fired = false;
    r->Invoke(0.3f, [&] { fired = true; }, c.realtime);
    const double took = RealSecondsUntil(w, fired);
    if (c.expectedRealSeconds < 0) {
      EXPECT_FALSE(fired) << "scale " << c.scale;
    } else {
      // Calls fire only on frames, so a due time can be met a frame late; one and a half frames
      // allow for that and for rounding.
      EXPECT_NEAR(took, c.expectedRealSeconds, 1.5 * kFrame) << "scale " << c.scale << " realtime " << c.realtime;
    }
  }
}

TEST(Timers, FrozenGameTimeResumesWhenTheScaleReturns) {
  World w;
  w.GetTime().SetTimeScale(0.0f);
  auto* r = w.CreateObject("o")->AddComponent<Recorder>();
  bool fired = false;
  r->Invoke(0.1f, [&] { fired = true; });
  for (int i = 0; i < 300; ++i) w.Step(kFrame);
  EXPECT_FALSE(fired);
  w.GetTime().SetTimeScale(1.0f);
  // 0.1 s is 6 frames; the seventh absorbs rounding in the summed frame times.
  for (int i = 0; i < 7; ++i) w.Step(kFrame);
  EXPECT_TRUE(fired);
}

TEST(Timers, RepeatingCallsRunAtTheirRateAndCancelByName) {
  World w;
  auto* r = w.CreateObject("o")->AddComponent<Recorder>();
  int a = 0, b = 0;
  r->InvokeRepeating("A", 0.5f, 0.5f, [&] { ++a; });
  r->InvokeRepeating("B", 0.0f, 1.0f, [&] { ++b; });
  for (int i = 0; i < 121; ++i) w.Step(kFrame);  // a little over 2 s
  // Runs at 0.5, 1, 1.5 and 2 s: the first delay and the interval are separate arguments, both 0.5
  // here.
  EXPECT_EQ(a, 4);
  EXPECT_EQ(b, 3);  // at 0, 1 and 2 s
  EXPECT_TRUE(r->IsInvoking("A"));
  r->CancelInvoke("A");
  EXPECT_FALSE(r->IsInvoking("A"));
  for (int i = 0; i < 60; ++i) w.Step(kFrame);
  EXPECT_EQ(a, 4);
  // 181 frames in all pass the 3 s mark, which gives B its fourth run while the cancelled A stays
  // at 4.
  EXPECT_EQ(b, 4);
}

TEST(Timers, TimersAndRoutinesDieWithTheirObjectOrItsDeactivation) {
  World w;
  auto* o = w.CreateObject("o");
  auto* r = o->AddComponent<Recorder>();
  int fired = 0, resumed = 0;
  r->Invoke(0.1f, [&] { ++fired; });
  // The lambda takes the counter as a parameter instead of capturing it: parameters are copied
  // into the coroutine frame, while captures would live in the temporary lambda, which is gone
  // once this statement ends.
  r->StartRoutine([](int* counter) -> engine::Routine {
    for (;;) {
      co_await engine::NextFrame{};
      ++*counter;
    }
  }(&resumed));
  w.Step(kFrame);
  EXPECT_EQ(resumed, 1);
  o->SetActive(false);
  o->SetActive(true);  // coming back does not revive them
  for (int i = 0; i < 30; ++i) w.Step(kFrame);
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(resumed, 1);

  // The object is active again and takes new entries; this one must go when the object is
  // destroyed.
  r->Invoke(0.1f, [&] { ++fired; });
  w.DestroyImmediate(o);
  for (int i = 0; i < 30; ++i) w.Step(kFrame);
  EXPECT_EQ(fired, 0);
  // Zero pending shows that the entry was removed, not merely skipped when it came due.
  EXPECT_EQ(w.GetScheduler().PendingCount(), 0u);
}

TEST(Timers, RoutinesWaitInGameOrRealSeconds) {
  World w;
  w.GetTime().SetTimeScale(0.5f);
  auto* r = w.CreateObject("o")->AddComponent<Recorder>();
  std::vector<double> at;
  r->StartRoutine([](World* world, std::vector<double>* log) -> engine::Routine {
    co_await engine::WaitSeconds{0.5f};
    log->push_back(world->GetTime().RealTime());
    co_await engine::WaitSecondsRealtime{0.5f};
    log->push_back(world->GetTime().RealTime());
  }(&w, &at));
  for (int i = 0; i < 180; ++i) w.Step(kFrame);
  ASSERT_EQ(at.size(), 2u);
  // At scale 0.5 the wait of 0.5 game seconds takes 1 real second; the real-time wait then adds
  // 0.5, which gives 1.5.
  EXPECT_NEAR(at[0], 1.0, 1.5 * kFrame);
  EXPECT_NEAR(at[1], 1.5, 1.5 * kFrame);
}

// Finished, fired and cancelled entries of an owner leave the lists over several
// frames; what it still has must stay reachable by every cancel and query.
TEST(Timers, CancelsReachWhatIsLeftAfterTheOwnersOtherEntriesWentAway) {
  World w;
  auto* r = w.CreateObject("o")->AddComponent<Recorder>();
  int once = 0, repeats = 0, resumed = 0;
  r->Invoke(0.0f, [&] { ++once; });
  r->InvokeRepeating("gone", 0.0f, 0.1f, [] {});
  r->InvokeRepeating("kept", 0.0f, 0.1f, [&] { ++repeats; });
  // Ends by itself after one frame, so the owner has a finished routine beside the endless one
  // below.
  r->StartRoutine([]() -> engine::Routine { co_await engine::NextFrame{}; }());
  r->StartRoutine([](int* counter) -> engine::Routine {
    for (;;) {
      co_await engine::NextFrame{};
      ++*counter;
    }
  }(&resumed));
  r->CancelInvoke("gone");
  for (int i = 0; i < 12; ++i) w.Step(kFrame);
  ASSERT_EQ(once, 1);
  ASSERT_GT(repeats, 0);
  EXPECT_TRUE(r->IsInvoking("kept"));
  EXPECT_FALSE(r->IsInvoking("gone"));

  const int repeatsBefore = repeats, resumedBefore = resumed;
  // Without a name it cancels all the owner's calls but not its routines, which need
  // StopAllRoutines.
  r->CancelInvoke();
  r->StopAllRoutines();
  EXPECT_FALSE(r->IsInvoking("kept"));
  for (int i = 0; i < 30; ++i) w.Step(kFrame);
  EXPECT_EQ(repeats, repeatsBefore);
  EXPECT_EQ(resumed, resumedBefore);
  EXPECT_EQ(w.GetScheduler().PendingCount(), 0u);

  // A new entry after all that is cancelled too.
  r->InvokeRepeating("again", 0.0f, 0.1f, [&] { ++repeats; });
  // Cancelled before any Step, so not even the run with zero delay may happen.
  r->CancelInvoke("again");
  for (int i = 0; i < 30; ++i) w.Step(kFrame);
  EXPECT_EQ(repeats, repeatsBefore);
}

// Cancels find their owner's entries among many others', before and after
// sweeps have moved the entries up the list, and touch no one else's.
TEST(Timers, CancelsAmongManyOwnersReachOnlyTheirOwnersEntries) {
  World w;
  constexpr int OWNERS = 50;
  std::vector<Recorder*> owners;
  std::vector<int> ticks(OWNERS, 0), once(OWNERS, 0);
  for (int i = 0; i < OWNERS; ++i) {
    owners.push_back(w.CreateObject("o" + std::to_string(i))->AddComponent<Recorder>());
    owners[i]->InvokeRepeating("tick", 0.0f, 0.1f, [&ticks, i] { ++ticks[i]; });
    // The delays run from 0 to 0.3 s, so every one-shot has fired within the 30 frames (0.5 s)
    // that follow.
    owners[i]->Invoke(0.05f * static_cast<float>(i % 7), [&once, i] { ++once[i]; });  // gone at different frames
  }
  for (int f = 0; f < 30; ++f) w.Step(kFrame);
  // Every third by name, every third of the rest wholly; the others keep ticking.
  for (int i = 0; i < OWNERS; i += 3) owners[i]->CancelInvoke("tick");
  for (int i = 1; i < OWNERS; i += 3) owners[i]->CancelInvoke();
  // Owners with remainder 0 lost their tick by name and those with remainder 1 lost everything;
  // only remainder 2 still ticks.
  for (int i = 0; i < OWNERS; ++i) EXPECT_EQ(owners[i]->IsInvoking("tick"), i % 3 == 2) << i;
  const std::vector<int> before = ticks;
  for (int f = 0; f < 30; ++f) w.Step(kFrame);
  for (int i = 0; i < OWNERS; ++i) {
    EXPECT_EQ(once[i], 1) << i;
    if (i % 3 == 2) {
      EXPECT_GT(ticks[i], before[i]) << i;
    } else {
      EXPECT_EQ(ticks[i], before[i]) << i;
    }
  }
  // A new entry of a cancelled owner, behind everyone's, is found again.
  owners[0]->InvokeRepeating("tick", 0.0f, 0.1f, [&ticks] { ++ticks[0]; });
  EXPECT_TRUE(owners[0]->IsInvoking("tick"));
  owners[0]->CancelInvoke();
  EXPECT_FALSE(owners[0]->IsInvoking("tick"));
  // Owners 2, 5, ... 47 still tick, which is 50 / 3 = 16 entries. The extra one is the entry of
  // owner 0 just cancelled: no Step has run since, so it still counts.
  EXPECT_EQ(w.GetScheduler().PendingCount(), static_cast<size_t>(OWNERS / 3) + 1);
}
