// Whole-game frames: one frame (1/60 s of game time with its fixed steps) of a
// crowded level, and a headless autoplayed level against the wall clock.
//
//   cmake --build build --target dinoherd_bench
//   taskset -c 2 build/bench/dinoherd_bench --benchmark_filter='Frame|AutoplayLevel'
//
// BM_Frame/N is the steady crowded level of crowded_level.h (eight herds
// sharing N/2 members, N/2 neutral roamers). It measures after 10 game seconds
// of warm-up, over 300 frames, while the autoplayer steers.
// BM_FrameOneHerd/N is the same level with every added dinosaur in one rival's
// herd: the worst case for a herd's own work (flock, chase, contacts).
// The 10,000 cases also report the process's peak resident memory.
// BM_AutoplayLevel reports "x_real_time": game seconds over wall seconds of
// one level played by the autoplayer.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "crowded_level.h"
#include "engine/physics/physics_world.h"

namespace {

using namespace crowded_level;

void RunFrames(benchmark::State& state, Crowd crowd) {
  const int target = static_cast<int>(state.range(0));
  std::string error;
  auto app = BootHeadless(1, error);
  if (!app) return state.SkipWithError(error.c_str());
  engine::World& world = app->GetWorld();
  Autoplayer bot(world);
  if (!RaiseLevel(CROWDED_LEVEL)) return state.SkipWithError("cannot raise the stored level");
  if (!StartLevel(*app, bot)) return state.SkipWithError("no level started from the home menu");
  if (error = Populate(world, target, crowd); !error.empty()) return state.SkipWithError(error.c_str());
  auto frame = [&] {
    bot.BeforeFrame();
    world.Step(FRAME);
    bot.AfterFrame();
  };
  for (int i = 0; i < WARMUP_FRAMES; ++i) frame();

  long playing = 0, frames = 0;
  double navMs = 0, crowdMs = 0;
  long inCrowd = 0, plans = 0, waiting = 0;
  long touching = 0, enters = 0;
  auto& physics = world.GetSystem<engine::PhysicsWorld>();
  auto* nav = world.FindSystem<engine::NavMeshSystem>();
  for (auto _ : state) {
    frame();
    ++frames;
    playing += QVBehaviour::game() && QVBehaviour::game()->state() == States::Playing;
    if (nav) {
      const engine::NavMeshFrameStats& s = nav->LastFrameStats();
      navMs += s.followMs + s.configureMs + s.crowdMs + s.cornersMs + s.writeMs;
      crowdMs += s.crowdMs;
      inCrowd += s.inCrowd;
      plans += s.plans;
      waiting += s.plansWaiting;
    }
    const engine::PhysicsStats contacts = physics.Stats();
    touching += contacts.touchingPairs;
    enters += contacts.enters;
  }
  if (const Game* g = QVBehaviour::game()) state.SetLabel(std::string("ended in ") + StateName(g->state()));
  state.counters["dinos"] = CountDinos(world);
  int neutral = 0, biggest = 0, herds = 0;
  for (DinoFollower* f : AllOf<DinoFollower>(world)) neutral += !f->HasLeader();
  for (DinoLeader* l : AllOf<DinoLeader>(world)) {
    biggest = std::max(biggest, l->FollowerCount());
    herds += !l->IsDead();
  }
  state.counters["herds"] = herds;
  state.counters["neutral"] = neutral;
  state.counters["biggest_herd"] = biggest;
  if (nav) {
    // NavMeshFrameStats over the measured frames: the whole update, DetourCrowd's part, the crowd's size.
    state.counters["agents"] = nav->AgentCount();
    const double n = frames ? static_cast<double>(frames) : 1.0;
    state.counters["nav_ms"] = navMs / n;
    state.counters["nav_crowd_ms"] = crowdMs / n;
    state.counters["in_crowd"] = static_cast<double>(inCrowd) / n;
    state.counters["corner_plans"] = static_cast<double>(plans) / n;
    state.counters["plans_waiting"] = static_cast<double>(waiting) / n;
  }
  // Pairs touching and pairs entering after the frame's last physics step.
  state.counters["touching_pairs"] = frames ? static_cast<double>(touching) / static_cast<double>(frames) : 0;
  state.counters["enters"] = frames ? static_cast<double>(enters) / static_cast<double>(frames) : 0;
  // A level that ended during the timing measured menu frames too; say how many.
  state.counters["playing_frames_%"] = frames ? 100.0 * static_cast<double>(playing) / static_cast<double>(frames) : 0;
  if (target >= 10000) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
  }
  app->Quit();
}

void BM_Frame(benchmark::State& state) { RunFrames(state, Crowd::EightHerds); }
void BM_FrameOneHerd(benchmark::State& state) { RunFrames(state, Crowd::OneHerd); }
BENCHMARK(BM_Frame)->Arg(500)->Arg(2000)->Arg(10000)->Iterations(MEASURED_FRAMES)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameOneHerd)->Arg(2000)->Arg(10000)->Iterations(MEASURED_FRAMES)->Unit(benchmark::kMillisecond);

void BM_AutoplayLevel(benchmark::State& state) {
  for (auto _ : state) {
    std::string error;
    auto app = BootHeadless(1, error);
    if (!app) return state.SkipWithError(error.c_str());
    Autoplayer bot(app->GetWorld());
    if (!StartLevel(*app, bot)) return state.SkipWithError("no level started from the home menu");
    const double gameStart = app->GetWorld().GetTime().GameTime();
    const auto wallStart = std::chrono::steady_clock::now();
    std::optional<LevelRecord> done;
    while (!done && app->GetWorld().GetTime().GameTime() - gameStart < 600.0) {
      bot.BeforeFrame();
      app->Step(FRAME);
      bot.AfterFrame();
      done = bot.TakeFinished();
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    if (!done) return state.SkipWithError("the level did not end within 600 s of game time");
    state.counters["game_seconds"] = done->gameSeconds;
    state.counters["wall_seconds"] = wall;
    state.counters["x_real_time"] = wall > 0 ? done->gameSeconds / wall : 0;
    state.SetLabel(std::string("level ") + std::to_string(done->level) + (done->won ? " won" : " lost"));
    app->Quit();
  }
}
BENCHMARK(BM_AutoplayLevel)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
