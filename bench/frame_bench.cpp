// Whole-game frames: one frame (1/60 s of game time with its fixed steps) of a
// level crowded to N dinosaurs, and a headless autoplayed level against the
// wall clock.
//
//   cmake --build build --target dinoherd_bench
//   build/bench/dinoherd_bench --benchmark_filter='Frame|AutoplayLevel'
//
// BM_Frame/N boots the real game scene headless as the executable does, taps
// Play, then tops the map up to N dinosaurs: follower templates of the
// spawner at random street points inside the map's bounds, a third of them
// joined to the rival leaders' herds. After a warm-up it times World::Step(1/60)
// while the autoplayer steers.
// The 10,000 case also reports the process's peak resident memory.
// BM_AutoplayLevel reports "x_real_time": game seconds over wall seconds of
// one level played by the autoplayer.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "autoplay.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/data/template.h"
#include "engine/navigation/nav_mesh_system.h"
#include "engine/scene/world.h"
#include "game/game.h"
#include "game/map.h"
#include "game/player.h"
#include "game/spawner.h"
#include "game_app.h"
#include "herd/dino_follower.h"
#include "herd/dino_leader.h"
#include "options.h"

namespace {

constexpr float FRAME = 1.0f / 60.0f;
constexpr long MENU_FRAMES = 60L * 60;  // a level must start within a minute of menus
constexpr int WARMUP_FRAMES = 120;

std::unique_ptr<GameApp> BootHeadless(uint64_t seed, std::string& error) {
  engine::log::SetStderrLevel(engine::LogLevel::Error);
  Options o;
  o.headless = true;
  o.inMemoryPrefs = true;
  o.seed = seed;
  auto app = std::make_unique<GameApp>(o);
  if (!app->Boot()) {
    error = "the game scene did not boot (see the log)";
    return nullptr;
  }
  return app;
}

// Taps through the menus like a player until a level is under way.
bool StartLevel(GameApp& app, Autoplayer& bot) {
  for (long i = 0; i < MENU_FRAMES && !bot.InLevel(); ++i) {
    bot.BeforeFrame();
    app.Step(FRAME);
    bot.AfterFrame();
  }
  return bot.InLevel();
}

int CountDinos(engine::World& world) {
  int n = 0;
  for (engine::SceneObject* root : world.Roots()) n += static_cast<int>(root->GetComponentsInChildren<Dino>().size());
  return n;
}

// Adds follower copies until the scene holds `target` dinosaurs; returns an error or "".
std::string Populate(engine::World& world, int target) {
  Game* game = QVBehaviour::game();
  Map* map = game ? game->map() : nullptr;
  Spawner* spawner = game ? game->spawner.Get() : nullptr;
  if (!map || !spawner || spawner->_objectsToSpawn.empty()) return "no map or no spawner templates";
  auto* nav = world.FindSystem<engine::NavMeshSystem>();
  engine::Random rng(20261223);
  std::vector<engine::Ref<DinoFollower>> added;  // a step may destroy some
  for (int have = CountDinos(world), tries = 0; have < target && tries < target * 20; ++tries) {
    engine::Vec3 p(rng.Range(map->XMin(), map->XMax()), 0.0f, rng.Range(map->ZMin(), map->ZMax()));
    if (nav && nav->GetNavMesh()) {
      const auto hit = nav->SamplePosition(p, 3.0f);
      if (!hit || !map->IsInBounds(hit->position)) continue;
      p = hit->position;
    }
    const auto& tpl = spawner->_objectsToSpawn[static_cast<size_t>(have) % spawner->_objectsToSpawn.size()];
    engine::InstantiateOptions io;
    io.position = p;
    io.parent = &map->Owner();
    engine::SceneObject* o = engine::Instantiate(world, tpl.tpl, io);
    if (!o) return "cannot instantiate a follower template";
    have += static_cast<int>(o->GetComponentsInChildren<Dino>().size());
    if (auto* f = o->GetComponentInChildren<DinoFollower>()) added.emplace_back(f);
  }
  if (const int have = CountDinos(world); have < target)
    return "only " + std::to_string(have) + " dinosaurs could be placed inside the bounds x " +
           std::to_string(map->XMin()) + ".." + std::to_string(map->XMax()) + ", z " + std::to_string(map->ZMin()) +
           ".." + std::to_string(map->ZMax());
  world.Step(FRAME);  // their Start steps

  // Herds: every third newcomer joins a rival leader, round robin. The
  // player's herd grows by play; a herd handed to it would end the level at
  // the first rival it meets.
  const Player* player = QVBehaviour::player();
  DinoLeader* mine = player && player->GetCharacter() ? player->GetCharacter()->Leader() : nullptr;
  std::vector<DinoLeader*> leaders;
  for (engine::SceneObject* root : world.Roots())
    for (DinoLeader* l : root->GetComponentsInChildren<DinoLeader>())
      if (!l->IsDead() && l != mine) leaders.push_back(l);
  if (leaders.empty()) return "no rival leaders on the map";
  for (size_t i = 0; i < added.size(); i += 3)
    if (DinoFollower* f = added[i].Get(); f && !f->HasLeader()) f->JoinTeam(leaders[(i / 3) % leaders.size()]);
  // Every leader counts the same (invincible): ties never end a fight, so the
  // level under measure keeps all its dinosaurs instead of ending at the first
  // meeting of two big herds, while neutrals still join and herds still walk.
  for (DinoLeader* l : leaders) l->SetInvincible(true);
  if (mine) mine->SetInvincible(true);
  return "";
}

void BM_Frame(benchmark::State& state) {
  const int target = static_cast<int>(state.range(0));
  std::string error;
  auto app = BootHeadless(1, error);
  if (!app) return state.SkipWithError(error.c_str());
  engine::World& world = app->GetWorld();
  Autoplayer bot(world);
  if (!StartLevel(*app, bot)) return state.SkipWithError("no level started from the home menu");
  if (error = Populate(world, target); !error.empty()) return state.SkipWithError(error.c_str());
  // The autoplayer keeps steering (its share of a frame is well under 1%), so
  // the player's leader keeps clear of the big herds and the level goes on.
  auto frame = [&] {
    bot.BeforeFrame();
    world.Step(FRAME);
    bot.AfterFrame();
  };
  const int placed = CountDinos(world);
  for (int i = 0; i < WARMUP_FRAMES; ++i) frame();
  state.counters["placed"] = placed;  // "dinos" below is what is left after the warm-up

  long playing = 0, frames = 0;
  for (auto _ : state) {
    frame();
    ++frames;
    playing += QVBehaviour::game() && QVBehaviour::game()->state() == States::Playing;
  }
  if (const Game* g = QVBehaviour::game()) state.SetLabel(std::string("ended in ") + StateName(g->state()));
  state.counters["dinos"] = CountDinos(world);
  if (auto* nav = world.FindSystem<engine::NavMeshSystem>()) state.counters["agents"] = nav->AgentCount();
  // A level that ended during the timing measured menu frames too; say how many.
  state.counters["playing_frames_%"] = frames ? 100.0 * static_cast<double>(playing) / static_cast<double>(frames) : 0;
  if (target >= 10000) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
  }
  app->Quit();
}
BENCHMARK(BM_Frame)->Arg(500)->Arg(2000)->Arg(10000)->Iterations(300)->Unit(benchmark::kMillisecond);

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
