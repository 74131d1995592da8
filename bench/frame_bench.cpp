// Whole-game frames: one frame (1/60 s of game time with its fixed steps) of a
// crowded level, and a headless autoplayed level against the wall clock.
//
//   cmake --build build --target dinoherd_bench
//   taskset -c 2 build/bench/dinoherd_bench --benchmark_filter='Frame|AutoplayLevel'
//
// BM_Frame/N is a steady crowded level: the real game scene, booted headless as
// the executable does, in Playing on the city map at level 7 (the player and
// seven rivals), topped up to N dinosaurs: N/2 members shared by the eight herds
// (placed around their leaders) and N/2 neutral roamers. Every leader counts
// the same (invincible) and no roamer can be won, so no fight ends a herd and
// the level keeps its shape while herds walk, members flock and chase, and
// roamers roam. It measures after 10 game seconds of warm-up, over 300 frames,
// while the autoplayer steers.
// BM_FrameOneHerd/N is the same level with every added dinosaur in one rival's
// herd: the worst case for a herd's own work (flock, chase, contacts).
// The 10,000 cases also report the process's peak resident memory.
// BM_AutoplayLevel reports "x_real_time": game seconds over wall seconds of
// one level played by the autoplayer.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "autoplay.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/data/template.h"
#include "engine/navigation/nav_mesh_system.h"
#include "engine/scene/world.h"
#include "game/data_manager.h"
#include "game/game.h"
#include "game/map.h"
#include "game/player.h"
#include "game/spawner.h"
#include "game_app.h"
#include "herd/dino_follower.h"
#include "herd/dino_leader.h"
#include "herd/dragon.h"
#include "options.h"

namespace {

constexpr float FRAME = 1.0f / 60.0f;
constexpr long MENU_FRAMES = 60L * 60;  // a level must start within a minute of menus
constexpr int WARMUP_FRAMES = 600;      // 10 s of game time
constexpr int MEASURED_FRAMES = 300;
constexpr int CROWDED_LEVEL = 7;        // seven rivals beside the player
// A roamer worth more than any crowd count (invincible leaders count 10000).
constexpr int32_t UNJOINABLE = 1000000;

enum class Crowd { EightHerds, OneHerd };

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

// Raises the stored level and rebuilds the map, as the return to the home menu does.
bool RaiseLevel(int level) {
  Game* game = QVBehaviour::game();
  DataManager* data = QVBehaviour::dataManager();
  if (!game || !data) return false;
  while (data->GetLevel() < level) data->NextLevel();
  game->state(States::Home);
  return data->GetLevel() == level;
}

int CountDinos(engine::World& world) {
  int n = 0;
  for (engine::SceneObject* root : world.Roots()) n += static_cast<int>(root->GetComponentsInChildren<Dino>().size());
  return n;
}

template <class T>
std::vector<T*> AllOf(engine::World& world) {
  std::vector<T*> out;
  for (engine::SceneObject* root : world.Roots())
    for (T* c : root->GetComponentsInChildren<T>()) out.push_back(c);
  return out;
}

// Instantiates one spawner template at a walkable point inside the bounds near
// `around` (within `radius`), or anywhere inside the bounds with a negative radius.
DinoFollower* PlaceFollower(engine::World& world, engine::Random& rng, size_t templateIndex, engine::Vec3 around,
                            float radius) {
  Map* map = QVBehaviour::game()->map();
  Spawner* spawner = QVBehaviour::game()->spawner.Get();
  auto* nav = world.FindSystem<engine::NavMeshSystem>();
  for (int tries = 0; tries < 20; ++tries) {
    engine::Vec3 p(rng.Range(map->XMin(), map->XMax()), 0.0f, rng.Range(map->ZMin(), map->ZMax()));
    if (radius >= 0) {
      const engine::Vec2 u = rng.InsideUnitCircle() * radius;
      p = around + engine::Vec3(u.x, 0.0f, u.y);
    }
    if (nav && nav->GetNavMesh()) {
      const auto hit = nav->SamplePosition(p, 3.0f);
      if (!hit || !map->IsInBounds(hit->position)) continue;
      p = hit->position;
    }
    const auto& tpl = spawner->_objectsToSpawn[templateIndex % spawner->_objectsToSpawn.size()];
    engine::InstantiateOptions io;
    io.position = p;
    io.parent = &map->Owner();
    engine::SceneObject* o = engine::Instantiate(world, tpl.tpl, io);
    return o ? o->GetComponentInChildren<DinoFollower>() : nullptr;
  }
  return nullptr;
}

// Tops the level up to `target` dinosaurs as `crowd` says; returns an error or "".
std::string Populate(engine::World& world, int target, Crowd crowd) {
  Game* game = QVBehaviour::game();
  Map* map = game ? game->map() : nullptr;
  Spawner* spawner = game ? game->spawner.Get() : nullptr;
  if (!map || !spawner || spawner->_objectsToSpawn.empty()) return "no map or no spawner templates";
  // No new neutrals: the level under measure keeps its size.
  spawner->_limitToSpawn = spawner->Count();

  const Player* player = QVBehaviour::player();
  DinoLeader* mine = player && player->GetCharacter() ? player->GetCharacter()->Leader() : nullptr;
  std::vector<DinoLeader*> herds;
  if (mine) herds.push_back(mine);
  for (DinoLeader* l : AllOf<DinoLeader>(world))
    if (!l->IsDead() && l != mine) herds.push_back(l);
  if (herds.size() < 2) return "no rival leaders on the map";
  // Ties never end a fight: every leader keeps its herd.
  for (DinoLeader* l : herds) l->SetInvincible(true);
  if (crowd == Crowd::OneHerd) herds.erase(herds.begin(), herds.end() - 1);

  engine::Random rng(20261223);
  const int have = CountDinos(world);
  const int toAdd = std::max(0, target - have);
  const int members = crowd == Crowd::OneHerd ? toAdd : target / 2;
  std::vector<engine::Ref<DinoFollower>> joining;
  for (int i = 0; i < members; ++i) {
    DinoLeader* l = herds[static_cast<size_t>(i) % herds.size()];
    const float herdSize = static_cast<float>(members) / static_cast<float>(herds.size());
    const float radius = 6.0f + 1.2f * std::sqrt(herdSize);  // about how far a herd spreads
    if (DinoFollower* f = PlaceFollower(world, rng, static_cast<size_t>(i), l->GetTransform().Position(), radius))
      joining.emplace_back(f);
  }
  for (int i = CountDinos(world); i < target; ++i) PlaceFollower(world, rng, static_cast<size_t>(i), {}, -1);
  if (const int placed = CountDinos(world); placed < target)
    return "only " + std::to_string(placed) + " of " + std::to_string(target) + " dinosaurs could be placed";
  world.Step(FRAME);  // their Start steps
  for (size_t i = 0; i < joining.size(); ++i)
    if (DinoFollower* f = joining[i].Get(); f && !f->HasLeader()) f->JoinTeam(herds[i % herds.size()]);
  // Every neutral left, the map's own included, roams for good.
  for (DinoFollower* f : AllOf<DinoFollower>(world))
    if (!f->HasLeader() && !dynamic_cast<Dragon*>(f)) f->value = UNJOINABLE;
  return "";
}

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
  for (auto _ : state) {
    frame();
    ++frames;
    playing += QVBehaviour::game() && QVBehaviour::game()->state() == States::Playing;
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
