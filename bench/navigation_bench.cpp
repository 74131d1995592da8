// Navigation: mesh build of a city map, and one crowd update with N agents.
//
//   ninja -C build-nav dinoherd_bench
//   build-nav/bench/dinoherd_bench --benchmark_filter='NavMesh|Crowd'
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/navigation/nav_mesh_agent.h"
#include "engine/navigation/nav_mesh_builder.h"
#include "engine/navigation/nav_mesh_system.h"
#include "engine/scene/world.h"

using namespace engine;

namespace {

constexpr float FRAME = 1.0f / 60.0f;

// 200 x 200 m of ground and 300 city blocks (15 rows of 20) with streets of
// 3 to 5 m between them, random sizes, heights and small turns.
NavMeshBuildInput City() {
  NavMeshBuildInput in;
  in.groundRects.push_back({Vec3(0.0f), Vec2(200.0f)});
  Random rng(7);
  for (int row = 0; row < 15; ++row)
    for (int col = 0; col < 20; ++col) {
      const Vec3 center(-95.0f + 10.0f * col, 0.0f, -93.0f + 13.3f * row);
      const Vec3 half(rng.Range(2.5f, 3.5f), rng.Range(3.0f, 15.0f), rng.Range(3.5f, 5.0f));
      in.obstacles.push_back({center + Vec3(0, half.y, 0), half, rng.Range(-10.0f, 10.0f)});
    }
  return in;
}

NavMeshBuildSettings CitySettings(int threads) {
  NavMeshBuildSettings s;
  s.buildThreads = threads;
  s.maxAgents = 12000;
  return s;
}

const std::shared_ptr<const NavMesh>& CityMesh() {
  static const std::shared_ptr<const NavMesh> mesh = BuildNavMesh(City(), CitySettings(0)).mesh;
  return mesh;
}

void BM_NavMeshBuildCity(benchmark::State& state) {
  const NavMeshBuildInput in = City();
  const NavMeshBuildSettings s = CitySettings(static_cast<int>(state.range(0)));
  int polygons = 0, tiles = 0;
  for (auto _ : state) {
    NavMeshBuildResult r = BuildNavMesh(in, s);
    if (!r) {
      state.SkipWithError(r.error.c_str());
      return;
    }
    polygons = r.mesh->PolygonCount();
    tiles = r.mesh->TileCount();
  }
  state.counters["polygons"] = polygons;
  state.counters["tiles"] = tiles;
}
// 0 = one worker per hardware thread.
BENCHMARK(BM_NavMeshBuildCity)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// A world with `count` agents on the city mesh, each sent to a random point
// and sent on again whenever it gets there.
struct CrowdScene {
  World world;
  NavMeshSystem& nav = world.GetSystem<NavMeshSystem>();
  std::vector<NavMeshAgent*> agents;
  Random rng{11};

  Vec3 RandomPoint() {
    for (;;) {
      const Vec3 p(rng.Range(-98.0f, 98.0f), 0.0f, rng.Range(-98.0f, 98.0f));
      if (auto hit = nav.SamplePosition(p, 0.5f)) return hit->position;
    }
  }

  CrowdScene(int count, bool fullSteering) {
    nav.SetNavMesh(CityMesh());
    for (int i = 0; i < count; ++i) {
      SceneObject* o = world.CreateObject("agent");
      o->GetTransform().SetPosition(RandomPoint());
      auto* a = o->AddComponent<NavMeshAgent>();
      a->fullSteering = fullSteering;
      a->SetDestination(RandomPoint());
      agents.push_back(a);
    }
    // Let first plans settle so the figure is of walking agents.
    for (int i = 0; i < 120; ++i) Frame();
  }

  void Frame() {
    nav.OnAfterUpdate(FRAME);
    for (NavMeshAgent* a : agents)
      if (glm::distance(a->NextPosition(), a->Destination()) < 1.0f) a->SetDestination(RandomPoint());
  }
};

void CrowdUpdate(benchmark::State& state, bool fullSteering) {
  log::SetStderrLevel(LogLevel::Error);
  CrowdScene scene(static_cast<int>(state.range(0)), fullSteering);
  double crowdMs = 0, wrapperMs = 0, frames = 0;
  for (auto _ : state) {
    scene.Frame();
    const NavMeshFrameStats& f = scene.nav.LastFrameStats();
    crowdMs += f.crowdMs;
    wrapperMs += f.followMs + f.configureMs + f.writeMs;
    frames += 1;
  }
  // DetourCrowd's own update, and our phases around it (objects moved, configuration, write-back).
  state.counters["crowd_ms"] = crowdMs / frames;
  state.counters["wrapper_ms"] = wrapperMs / frames;
  state.counters["on_mesh"] = scene.nav.LastFrameStats().onMesh;
}

void BM_CrowdUpdateCheap(benchmark::State& state) { CrowdUpdate(state, false); }
void BM_CrowdUpdateFull(benchmark::State& state) { CrowdUpdate(state, true); }
BENCHMARK(BM_CrowdUpdateCheap)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrowdUpdateFull)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
