// The level clock and the spawner of neutral dinosaurs.
#include <map>

#include <gtest/gtest.h>

#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "game/clock.h"
#include "game_fixture.h"

using game_test::LocalGame;
using game_test::Options;

namespace {

// A game scene in Playing, and a clock beside it.
struct ClockScene {
  // The scene runs one frame before it is put into Playing, and the clock is added only after
  // that, so it starts in a state where it can advance.
  ClockScene() {
    g.scene.Frames(1);
    g.scene.game->state(States::Playing);
    clock = g.scene.world.CreateObject("Clock")->AddComponent<Clock>();
    clock->OnTick.Subscribe([this] { ticks.push_back(frame); });
    // Raises the limit on a frame's length so that the 5 s frame in the tests reaches the clock
    // whole.
    g.scene.world.GetTime().SetMaximumDeltaTime(10);
  }
  void Step(float dt) {
    // Counted before the step, so a tick raised during the first step is recorded as frame 1.
    ++frame;
    g.scene.world.Step(dt);
  }
  LocalGame g;
  Clock* clock = nullptr;
  int frame = 0;
  std::vector<int> ticks;
};

}  // namespace

TEST(Clock, PeriodsTicksAndCarry) {
  struct Case {
    const char* what;
    float period, multiplier;
    std::vector<float> frames;
    std::vector<int> ticks;  // frame numbers, from 1
    float clockAfter;
  };
  // A tick subtracts one period and keeps the rest, at most once a frame: 5 s against a period of
  // 2 leaves 3, still more than a period. With multiplier 1.5, ticks fall at 2, 5 and 9.5 s, which
  // are frames 4, 10 and 19 of 0.5 s, and the twentieth frame leaves 0.5.
  const std::vector<Case> cases = {
      {"period 2, frames of 0.5 s", 2, 1, {0.5f, 0.5f, 0.5f, 0.5f}, {4}, 0},
      {"one frame of 5 s ticks once and keeps the excess", 2, 1, {5}, {1}, 3},
      {"multiplier 1.5: periods of 2, 3, 4.5 s", 2, 1.5f, std::vector<float>(20, 0.5f), {4, 10, 19}, 0.5f},
      {"period 0 never advances", 0, 1, {1, 1, 1}, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClockScene s;
    s.clock->TimeMultiplier = c.multiplier;
    s.clock->SetTime(c.period, true);
    for (float dt : c.frames) s.Step(dt);
    EXPECT_EQ(s.ticks, c.ticks);
    EXPECT_NEAR(s.clock->timePast(), c.clockAfter, 1e-4f);
  }
}

TEST(Clock, AdvancesOnlyInItsActiveStateAndWhileRunning) {
  for (States st : {States::Home, States::Win, States::Lose}) {
    ClockScene s;
    s.clock->SetTime(2, true);
    s.g.scene.game->state(st);
    s.Step(0.5f);
    EXPECT_EQ(s.clock->timePast(), 0) << StateName(st);
  }
  ClockScene s;
  s.clock->SetTime(2, true);
  s.Step(0.5f);
  // The argument chooses whether the elapsed time is cleared: false keeps 0.5 for Resume to go on
  // from, true at the end sets it to 0.
  s.clock->Stop(false);
  s.Step(0.5f);
  EXPECT_FLOAT_EQ(s.clock->timePast(), 0.5f) << "a stopped clock keeps its time";
  EXPECT_FALSE(s.clock->IsRunning());
  s.clock->Resume();
  s.Step(0.5f);
  EXPECT_FLOAT_EQ(s.clock->timePast(), 1.0f);
  s.clock->Stop(true);
  EXPECT_EQ(s.clock->timePast(), 0);
}

TEST(Clock, SetTimeKeepsTheRatioUnlessReset) {
  ClockScene s;
  s.clock->SetTime(2, true);
  s.Step(0.5f);
  s.Step(0.5f);
  // 1 s of 2 is half the period, so without a reset the clock moves to 5 s of 10.
  s.clock->SetTime(10, false);
  EXPECT_FLOAT_EQ(s.clock->timePast(), 5);
  EXPECT_FLOAT_EQ(s.clock->timeRemaining(), 5);
  EXPECT_FLOAT_EQ(s.clock->Ratio(), 0.5f);
  // 5 + 7 = 12 s is past the period of 10, so the remaining time is clamped. The tick is left to
  // the next step, however short.
  s.clock->Advance(7);
  EXPECT_EQ(s.clock->timeRemaining(), 0) << "never below 0";
  EXPECT_TRUE(s.ticks.empty()) << "Advance raises no tick itself";
  s.Step(0.01f);
  EXPECT_EQ(s.ticks.size(), 1u);
  s.clock->SetTime(4, true);
  EXPECT_EQ(s.clock->timePast(), 0);
}

namespace {

// A scene with a spawner at `pos` (spawn counts only from the start spawns).
struct SpawnScene {
  explicit SpawnScene(engine::Vec3 pos = {0, 0, 0}) : g(SpawnerOptions()) {
    g.scene.spawner->GetTransform().SetPosition(pos);
    g.scene.Frames(1);  // launch pair and the spawner's subscription
  }
  // Static because it is called to initialise g, before the scene exists.
  static Options SpawnerOptions() {
    Options o;
    o.spawner = true;
    return o;
  }
  int CountOnMap(const std::string& name) const {
    // Stays 0 when there is no map. Children already destroyed but still listed are left out by
    // the IsAlive test.
    int n = 0;
    if (Map* m = g.scene.game->map())
      for (engine::SceneObject* c : m->Owner().Children()) n += c->Name() == name && c->IsAlive();
    return n;
  }
  LocalGame g;
};

}  // namespace

TEST(Spawner, HearsNoLaunchPairAndSpawnsOnlyWhilePlaying) {
  SpawnScene s;
  Spawner* sp = s.g.scene.spawner;
  EXPECT_EQ(sp->Count(), 0) << "the launch-time Playing came before the spawner subscribed";
  EXPECT_EQ(sp->Spawn(), nullptr) << "Home";
  s.g.scene.game->state(States::Playing);
  EXPECT_EQ(sp->Count(), 3);
  EXPECT_EQ(s.CountOnMap("NeutralA"), 3) << "the start spawns belong to the map";
  engine::SceneObject* one = sp->SpawnAtPos({10, 0, 10});
  ASSERT_NE(one, nullptr);
  // Measured on the ground plane only, since the height follows a rule of its own.
  EXPECT_LE(glm::length(engine::Vec2(one->GetTransform().Position().x - 10, one->GetTransform().Position().z - 10)),
            sp->_spawnRadius + 1e-4f);
  s.g.scene.game->state(States::Lose);
  EXPECT_EQ(sp->Spawn(), nullptr);
  // Three start spawns and the one at a position; the refused calls add nothing.
  EXPECT_EQ(sp->Count(), 4);
}

TEST(Spawner, TheLimitHoldsAcrossLevels) {
  SpawnScene s;
  std::vector<int> perLevel;
  for (int level = 0; level < 8; ++level) {
    const int before = s.g.scene.spawner->Count();
    s.g.scene.game->state(States::Playing);
    perLevel.push_back(s.g.scene.spawner->Count() - before);
    s.g.scene.game->state(States::Home);
  }
  // Six levels of 3 make 18, the seventh gets the 2 left up to 20, and the eighth none. Count
  // keeps growing although each level has a map of its own, so spawns from earlier levels still
  // use up the limit.
  EXPECT_EQ(perLevel, (std::vector<int>{3, 3, 3, 3, 3, 3, 2, 0}));
}

TEST(Spawner, SpawnHeightIsTwiceTheCentreHeight) {
  for (float y : {0.0f, 1.0f, 3.5f}) {
    SpawnScene s({0, y, 0});
    s.g.scene.game->state(States::Playing);
    for (engine::SceneObject* c : s.g.scene.game->map()->Owner().Children())
      if (c->Name() == "NeutralA") {
        EXPECT_FLOAT_EQ(c->GetTransform().Position().y, 2 * y);
      }
    // Without this the loop above would pass on a map with no spawns at all.
    EXPECT_EQ(s.CountOnMap("NeutralA"), 3);
  }
}

TEST(Spawner, ACentreFarOutsideTheMapGivesUp) {
  // The spawner has to return with nothing when no place near its centre fits, and not search
  // forever. SpawnAtPos takes its own centre, so it still succeeds.
  SpawnScene s({1000, 0, 0});
  s.g.scene.game->state(States::Playing);
  EXPECT_EQ(s.g.scene.spawner->Count(), 0);
  EXPECT_NE(s.g.scene.spawner->SpawnAtPos({48, 0, 0}), nullptr) << "a place near the edge still works";
}

TEST(Spawner, WeightsPickTemplatesInProportion) {
  SpawnScene s;
  Spawner* sp = s.g.scene.spawner;
  sp->_objectsToSpawn = {s.g.scene.Neutral("Dinos/NeutralA"), s.g.scene.Neutral("Dinos/NeutralB")};
  sp->_chancesToSpawn = {1, 3};
  // Zero means no limit here, which the 4000 spawns need. With no start spawns either, only the
  // loop below is counted.
  sp->_limitToSpawn = 0;
  sp->_spawnAtStart = 0;
  // A fixed seed makes the split the same on each run.
  s.g.scene.world.Rng().Seed(1234);
  s.g.scene.game->state(States::Playing);
  const int n = 4000;
  for (int i = 0; i < n; ++i) ASSERT_NE(sp->Spawn(), nullptr);
  // Weights 1 and 3 give NeutralA a quarter, about 1000 of 4000. The standard deviation is about
  // 27, so 90 allows a little over three of them.
  EXPECT_NEAR(s.CountOnMap("NeutralA"), n / 4, 90);
  EXPECT_EQ(s.CountOnMap("NeutralA") + s.CountOnMap("NeutralB"), n);

  sp->_chancesToSpawn = {0, 0};
  EXPECT_EQ(sp->Spawn(), nullptr) << "all-zero weights spawn nothing";
}

TEST(Spawner, EachLevelStartAddsOneMoreRepeatingTimer) {
  SpawnScene s;
  Spawner* sp = s.g.scene.spawner;
  sp->_spawnAtStart = 0;
  // Set before Playing, because entering that state is what starts the timer.
  sp->_spawnRate = 1;
  sp->_limitToSpawn = 0;
  s.g.scene.game->state(States::Playing);
  s.g.scene.Seconds(10);
  const int first = sp->Count();
  EXPECT_GE(first, 9);
  EXPECT_LE(first, 11);
  s.g.scene.game->state(States::Home);
  s.g.scene.Seconds(5);
  EXPECT_EQ(sp->Count(), first) << "timers fire in Home but spawn nothing";
  s.g.scene.game->state(States::Playing);
  s.g.scene.Seconds(10);
  const int second = sp->Count() - first;
  // The timer from the first level still runs, so 10 s at one spawn a second give about 20 and not
  // 10. The bounds leave room for where the timers fall at the edges.
  EXPECT_GE(second, 19) << "two timers now";
  EXPECT_LE(second, 22);
}

TEST(ClockFill, ShowsTheRatioAndTheWholeSecondsLeft) {
  for (bool reverse : {false, true}) {
    ClockScene s;
    s.clock->SetTime(4, true);
    auto* fill = s.g.scene.world.CreateObject("Gauge")->AddComponent<ClockFill>();
    auto* img = s.g.scene.world.CreateObject("Fill")->AddComponent<engine::Image>();
    auto* txt = s.g.scene.world.CreateObject("Seconds")->AddComponent<engine::Text>();
    fill->_clock = s.clock;
    fill->_fillImg = img;
    fill->_text = txt;
    fill->_reverse = reverse;
    s.Step(0.5f);
    s.Step(0.5f);
    s.Step(0.1f);
    // Which of the two updates runs first decides whether the gauge shows this frame or the last.
    s.Step(0.0f);
    // 1.1 s of 4 fill 0.275 of the gauge, or 0.725 when reversed. The text is the same either way.
    EXPECT_NEAR(img->FillAmount(), reverse ? 1 - 1.1f / 4 : 1.1f / 4, 1e-4f);
    EXPECT_EQ(txt->text, "3") << "2.9 s left shows as 3";
  }
}
