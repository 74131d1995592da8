/*
 * Checks the tween system frame by frame. A tween reads its start through a getter, writes eased
 * values through a setter as the world steps, and reports to its callbacks; virtual tweens take a
 * start value instead of a getter. A handle may outlive its tween, so IsActive, ActiveCount and
 * callback counts together tell running, finished and dropped tweens apart. Kills and target
 * destruction are tried both between frames and from inside callbacks, while the system is in the
 * middle of its pass.
 */
#include "engine/tween/tween_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/scene/world.h"

using engine::Ease;
using engine::LoopType;
using engine::SceneObject;
using engine::TweenHandle;
using engine::TweenSystem;
using engine::World;

namespace {

// Quarter-second frames keep every elapsed time exact in binary.
constexpr float kQuarter = 0.25f;

// A float property on an object, with a journal of the callbacks its tweens fire.
struct Fixture {
  // Must stay the first member: tweens and object are initialized from it, in declaration order.
  World world;
  TweenSystem& tweens = world.GetSystem<TweenSystem>();
  SceneObject* object = world.CreateObject("o");
  float value = 0.0f;
  std::vector<std::string> journal;

  // Linear ease makes the expected values plain fractions of the way. The callbacks capture this,
  // so the fixture has to stay in place while its tweens run. A test that calls OnComplete on the
  // returned handle replaces the journal entry set here.
  TweenHandle Tween(float end, float duration, const std::string& label = "t") {
    return tweens
        .DoFloat(
            object, [this] { return value; }, [this](float v) { value = v; }, end, duration)
        .SetEase(Ease::Linear)
        .OnComplete([this, label] { journal.push_back(label + ".complete"); });
  }
  void Run(int frames, float frame = kQuarter) {
    for (int i = 0; i < frames; ++i) world.Step(frame);
  }
  int Count(const std::string& entry) const {
    return static_cast<int>(std::count(journal.begin(), journal.end(), entry));
  }
};

}  // namespace

TEST(TweenSystem, ValueFollowsTheEaseAndLandsExactlyOnTheEnd) {
  // 2.1 -> 0.7: a pair for which start + (end - start) * 1 misses the end in floats.
  const float from = 2.1f, to = 0.7f;
  struct Case {
    bool setEase;  // false: the default ease (OutQuad)
    Ease ease;
    float fractionAtHalf;
  };
  // The third field is the ease at half time: OutQuad gives 1 - 0.5 * 0.5 = 0.75, so the value is
  // 2.1 - 1.4 * 0.75 = 1.05 after two frames.
  for (const Case& c :
       {Case{false, Ease::Linear, 0.75f}, Case{true, Ease::Linear, 0.5f}, Case{true, Ease::InQuad, 0.25f}}) {
    Fixture f;
    f.value = from;
    TweenHandle h = f.tweens
                        .DoFloat(
                            f.object, [&] { return f.value; }, [&](float v) { f.value = v; }, to, 1.0f)
                        .OnComplete([&] { f.journal.push_back("complete"); });
    if (c.setEase) h.SetEase(c.ease);
    f.Run(2);
    EXPECT_NEAR(f.value, from + (to - from) * c.fractionAtHalf, 1e-5f) << engine::ToString(c.ease);
    EXPECT_TRUE(h.IsActive());
    EXPECT_FLOAT_EQ(h.Elapsed(), 0.5f);
    f.Run(2);
    EXPECT_EQ(f.value, to) << "exactly the end value";
    EXPECT_FALSE(h.IsActive());
    // One more second after the end, to catch a second OnComplete or a late write.
    f.Run(4);
    EXPECT_EQ(f.journal, (std::vector<std::string>{"complete"})) << "OnComplete fires once";
    EXPECT_EQ(f.tweens.ActiveCount(), 0);
  }
}

TEST(TweenSystem, LoopsRestartOrYoyoAndEndOnTheRightValue) {
  struct Sample {
    int quarters;  // elapsed time in quarter seconds
    float value;
  };
  struct Case {
    int loops;
    LoopType type;
    std::vector<Sample> samples;
    int completesAt;  // quarter at which OnComplete has fired; -1: never
  };
  // One loop is four quarters. At quarter 5 the second loop is a quarter in: Restart reads 0.25,
  // Yoyo runs backwards and reads 0.75. A finite tween rests on the end of its last loop, so two
  // yoyo loops finish on 0 and three on 1. An infinite Restart at quarter 400 is already at the
  // start of its next loop and reads 0, not 1.
  const Case cases[] = {
      {2, LoopType::Restart, {{2, 0.5f}, {5, 0.25f}, {7, 0.75f}, {8, 1.0f}, {12, 1.0f}}, 8},
      {2, LoopType::Yoyo, {{2, 0.5f}, {5, 0.75f}, {7, 0.25f}, {8, 0.0f}, {12, 0.0f}}, 8},
      {3, LoopType::Yoyo, {{5, 0.75f}, {9, 0.25f}, {12, 1.0f}}, 12},
      {engine::kInfiniteLoops, LoopType::Restart, {{5, 0.25f}, {41, 0.25f}, {400, 0.0f}}, -1},
      {engine::kInfiniteLoops, LoopType::Yoyo, {{5, 0.75f}, {45, 0.75f}, {46, 0.5f}, {400, 0.0f}}, -1},
  };
  for (const Case& c : cases) {
    Fixture f;
    TweenHandle h = f.Tween(1.0f, 1.0f).SetLoops(c.loops, c.type);
    int at = 0;
    for (const Sample& s : c.samples) {
      // Runs just the frames since the previous sample, so the samples of a case must be listed in
      // ascending order.
      f.Run(s.quarters - at);
      at = s.quarters;
      EXPECT_EQ(f.value, s.value) << c.loops << " loops, type " << static_cast<int>(c.type) << ", at "
                                  << s.quarters / 4.0f << " s";
      const bool shouldHaveCompleted = c.completesAt >= 0 && s.quarters >= c.completesAt;
      EXPECT_EQ(f.Count("t.complete"), shouldHaveCompleted ? 1 : 0) << "at " << s.quarters / 4.0f << " s";
      EXPECT_EQ(h.IsActive(), !shouldHaveCompleted);
    }
  }
}

TEST(TweenSystem, DelayRunsOnceBeforeTheFirstLoopAndTheStartIsReadAfterIt) {
  Fixture f;
  bool started = false;
  TweenHandle h = f.Tween(10.0f, 0.5f).SetDelay(0.375f).SetLoops(2, LoopType::Restart).OnStart([&] { started = true; });
  f.Run(1);
  EXPECT_EQ(f.value, 0.0f);
  EXPECT_FALSE(started);
  EXPECT_TRUE(h.IsActive());
  // A waiting tween counts as active but not as playing.
  EXPECT_FALSE(h.IsPlaying());
  f.value = 2.0f;  // changed while the tween waits: it starts from here
  f.Run(1);
  EXPECT_TRUE(started);
  // After 0.5 s the tween is 0.125 s past its delay, a quarter of its 0.5 s loop: 2 + 8 * 0.25 =
  // 4.
  EXPECT_EQ(f.value, 2.0f + 8.0f * 0.25f) << "the part of the frame past the delay counts";
  f.Run(3);
  // 1.25 - 0.375 leaves 0.875 s, which is 1.75 loops, so the second loop stands at 0.75. The
  // restart goes back to the 2 read after the delay, not to the 0 at creation.
  EXPECT_EQ(f.value, 2.0f + 8.0f * 0.75f) << "1.25 s: second loop, 0.375 s of delay in all";
  EXPECT_EQ(f.Count("t.complete"), 0);
  f.Run(1);
  EXPECT_EQ(f.value, 10.0f);
  EXPECT_EQ(f.Count("t.complete"), 1);
}

TEST(TweenSystem, GameTimeTweensFreezeAtTimeScaleZeroAndUnscaledOnesRunOn) {
  Fixture f;
  float realValue = 0.0f;
  int gameUpdates = 0;
  f.Tween(1.0f, 1.0f).OnUpdate([&] { ++gameUpdates; });
  // SetUpdate(true) puts this tween on unscaled time, so it covers 0.25 per frame whatever the
  // time scale is.
  f.tweens.DoVirtualFloat(0.0f, 1.0f, 1.0f, [&](float v) { realValue = v; }).SetEase(Ease::Linear).SetUpdate(true);
  f.world.GetTime().SetTimeScale(0.0f);
  f.Run(2);
  EXPECT_EQ(f.value, 0.0f);
  EXPECT_EQ(gameUpdates, 0) << "a frozen tween does not even report updates";
  EXPECT_EQ(realValue, 0.5f);
  f.world.GetTime().SetTimeScale(0.5f);
  f.Run(2);  // 0.25 s of game time
  // Two frames at scale 0.5 are 0.25 s of game time; the frozen frames before them added nothing.
  EXPECT_EQ(f.value, 0.25f);
  EXPECT_EQ(realValue, 1.0f);
}

TEST(TweenSystem, KillStopsEveryTweenOfATargetAndCompleteJumpsToTheEnd) {
  Fixture f;
  SceneObject* other = f.world.CreateObject("other");
  float second = 0.0f, otherValue = 0.0f;
  f.Tween(1.0f, 1.0f, "a");
  f.tweens
      .DoFloat(
          f.object, [&] { return second; }, [&](float v) { second = v; }, 4.0f, 1.0f)
      .SetEase(Ease::Linear)
      .SetDelay(0.5f)  // still waiting: completion reads its start first
      .OnComplete([&] { f.journal.push_back("b.complete"); });
  f.tweens
      .DoFloat(
          other, [&] { return otherValue; }, [&](float v) { otherValue = v; }, 1.0f, 1.0f)
      .SetEase(Ease::Linear);
  EXPECT_EQ(f.tweens.ActiveCount(f.object), 2);
  f.Run(1);

  // Both tweens finish inside this call, in creation order, and the return value counts them. The
  // second is 0.25 s into its 0.5 s delay and still has to land on its end value.
  EXPECT_EQ(f.tweens.Kill(f.object, /*complete=*/true), 2);
  EXPECT_EQ(f.value, 1.0f);
  EXPECT_EQ(second, 4.0f);
  EXPECT_EQ(f.journal, (std::vector<std::string>{"a.complete", "b.complete"}));
  EXPECT_EQ(f.tweens.ActiveCount(f.object), 0);
  // Two seconds, longer than delay and duration together, so a tween that had survived the kill
  // would show up in the journal.
  f.Run(8);
  EXPECT_EQ(f.journal.size(), 2u) << "completion fires once";
  EXPECT_EQ(otherValue, 1.0f) << "tweens of other targets are untouched";

  // A plain kill leaves values where they are, with no callback.
  f.value = 0.0f;
  f.Tween(1.0f, 1.0f, "c");
  f.Run(1);
  EXPECT_EQ(f.tweens.Kill(f.object), 1);
  f.Run(8);
  EXPECT_EQ(f.value, 0.25f);
  EXPECT_EQ(f.Count("c.complete"), 0);
}

TEST(TweenSystem, CompleteOfATargetLeavesInfiniteLoopsRunning) {
  Fixture f;
  float pulse = 0.0f;
  TweenHandle loop = f.tweens
                         .DoFloat(
                             f.object, [&] { return pulse; }, [&](float v) { pulse = v; }, 1.0f, 1.0f)
                         .SetLoops(engine::kInfiniteLoops, LoopType::Yoyo);
  TweenHandle once = f.Tween(1.0f, 1.0f).SetLoops(3, LoopType::Yoyo);
  f.Run(1);
  // The count covers the tweens that were completed, so the infinite loop on the same target is
  // not in it.
  EXPECT_EQ(f.tweens.Complete(f.object), 1);
  EXPECT_EQ(f.value, 1.0f) << "an odd yoyo count ends on the end value";
  EXPECT_FALSE(once.IsActive());
  EXPECT_TRUE(loop.IsActive());
  loop.Complete();
  EXPECT_TRUE(loop.IsActive()) << "an infinite tween cannot complete";
  // With complete set, Kill still removes a tween that has no end to jump to, and counts it.
  EXPECT_EQ(f.tweens.Kill(f.object, true), 1);
  EXPECT_FALSE(loop.IsActive());
}

TEST(TweenSystem, DestroyedTargetDropsItsTweensWithoutCallbacks) {
  // Each case destroys the target at a different moment; the setter writes into
  // a component of the target, so a late call would touch freed memory.
  struct Holder : engine::Component {
    float value = 0.0f, other = 0.0f;
  };
  // The values index expectedUpdates below, so both lists must keep the same order.
  enum class When { DestroyBetweenFrames, DestroyImmediateBetweenFrames, DestroyImmediateInOwnUpdate };
  for (When when :
       {When::DestroyBetweenFrames, When::DestroyImmediateBetweenFrames, When::DestroyImmediateInOwnUpdate}) {
    World world;
    TweenSystem& tweens = world.GetSystem<TweenSystem>();
    SceneObject* target = world.CreateObject("target");
    auto* holder = target->AddComponent<Holder>();
    int updates = 0, completes = 0;
    TweenHandle h =
        tweens
            .DoFloat(
                holder, [holder] { return holder->value; }, [holder](float v) { holder->value = v; }, 100.0f, 1.0f)
            .OnComplete([&] { ++completes; });
    // The target is captured by value, the rest by reference. With four quarter frames to the 1 s
    // duration, the destroying update falls on the very frame in which the tween would complete.
    h.OnUpdate([&, target] {
      ++updates;
      // The fourth update is the last one: its OnComplete must not follow.
      if (when == When::DestroyImmediateInOwnUpdate && updates == 4) world.DestroyImmediate(target);
    });
    // A virtual tween has no object of its own to follow. SetTarget ties it to the holder, so its
    // setter stops writing there once the holder is gone.
    TweenHandle virtualTween =
        tweens.DoVirtualFloat(0, 1, 1, [holder](float v) { holder->other = v; }).SetTarget(holder);
    world.Step(kQuarter);
    EXPECT_EQ(updates, 1);
    if (when == When::DestroyBetweenFrames) world.Destroy(target);
    if (when == When::DestroyImmediateBetweenFrames) world.DestroyImmediate(target);
    for (int i = 0; i < 8; ++i) world.Step(kQuarter);
    // A deferred destroy lets the tween run to the end of that frame.
    const int expectedUpdates[] = {2, 1, 4};
    // The deferred destroy allows one update before it and one in the frame that carries it out,
    // the immediate one allows just the first, and the callback case ends with its fourth.
    EXPECT_EQ(updates, expectedUpdates[static_cast<int>(when)]) << static_cast<int>(when);
    EXPECT_EQ(completes, 0);
    EXPECT_FALSE(h.IsActive());
    EXPECT_FALSE(virtualTween.IsActive()) << "a virtual tween tied to a component goes with it";
    EXPECT_EQ(tweens.ActiveCount(), 0);
    h.SetLoops(3).Kill(true);  // a stale handle is harmless
    EXPECT_EQ(completes, 0);
  }
}

TEST(TweenSystem, CallbacksMayCreateAndKillTweensSafely) {
  Fixture f;
  float chained = 0.0f, victim = 0.0f;
  int selfUpdates = 0;
  // Declared before the callback that captures it by reference, and assigned before the first
  // frame runs.
  TweenHandle victimHandle;
  // Created first, so it advances first and can kill the victim, which comes later in the same pass.
  TweenHandle selfKiller = f.tweens.DoVirtualFloat(0, 1, 1, [](float) {});
  selfKiller.OnUpdate([&] {
    ++selfUpdates;
    selfKiller.Kill();
    victimHandle.Kill();
  });
  victimHandle = f.tweens.DoVirtualFloat(0, 1, 1, [&](float v) { victim = v; });
  // A chain: the second tween is created in the first one's OnComplete and waits for the next frame.
  f.Tween(1.0f, 0.5f).OnComplete([&] {
    f.tweens.DoVirtualFloat(0, 1, 0.5f, [&](float v) { chained = v; }).SetEase(Ease::Linear);
  });
  // The first tween lasts two frames, so its OnComplete creates the chained one during the second.
  f.Run(2);
  EXPECT_EQ(f.value, 1.0f);
  EXPECT_EQ(chained, 0.0f) << "a tween made in a callback first advances on the next frame";
  f.Run(1);
  // One frame of 0.25 s is half of the chained tween's 0.5 s.
  EXPECT_EQ(chained, 0.5f);
  EXPECT_EQ(selfUpdates, 1);
  EXPECT_EQ(victim, 0.0f) << "killed before its turn in the same pass";

  // Completing a target's tweens keeps the ones their completion starts on it.
  f.Tween(2.0f, 1.0f, "first").OnComplete([&] { f.Tween(3.0f, 1.0f, "next"); });
  // The call returns 1 for the tween it completed. The one started in OnComplete is left to run
  // its own second, from 2 to 3.
  EXPECT_EQ(f.tweens.Complete(f.object), 1);
  EXPECT_EQ(f.tweens.ActiveCount(f.object), 1);
  f.Run(4);
  EXPECT_EQ(f.value, 3.0f);
}

TEST(TweenSystem, CompleteDuringTheDelayReadsTheStartAndFiresEachCallbackOnce) {
  Fixture f;
  f.value = 5.0f;
  TweenHandle h = f.Tween(2.0f, 1.0f).SetDelay(1.0f).SetRelative().SetLoops(2, LoopType::Restart);
  h.OnStart([&] { f.journal.push_back("start"); }).OnUpdate([&] { f.journal.push_back("update"); });
  // Takes the place of the OnComplete set by the fixture: no "t.complete" is expected below.
  h.OnComplete([&] { f.journal.push_back("complete"); });
  h.Complete();
  // The second Restart loop does not add another 2; the end stays at 5 + 2.
  EXPECT_EQ(f.value, 7.0f) << "relative end: start + 2";
  EXPECT_EQ(f.journal, (std::vector<std::string>{"start", "update", "complete"}));
  EXPECT_FALSE(h.IsActive());
  // The tween has ended, and its handle then reads an elapsed time of 0.
  EXPECT_EQ(h.Elapsed(), 0.0f);
}

TEST(TweenSystem, TweenCreatedInUpdateAdvancesInTheSameFrame) {
  struct Starter : engine::Component {
    float value = 0.0f;
    void Update() override {
      // Acts in the second frame alone, so the tween has had a single frame when its value is
      // checked.
      if (GetWorld().GetTime().FrameCount() != 2) return;
      GetWorld()
          .GetSystem<TweenSystem>()
          .DoVirtualFloat(0, 1, 1, [this](float v) { value = v; })
          .SetEase(Ease::Linear)
          .SetTarget(this);
    }
  };
  World world;
  auto* s = world.CreateObject("s")->AddComponent<Starter>();
  world.Step(kQuarter);
  world.Step(kQuarter);
  // One quarter-second frame of a 1 s linear tween; a value of 0 would mean that the tween pass
  // ran before Update.
  EXPECT_EQ(s->value, 0.25f) << "phase 5 follows Update";
}
