// The herd's per-member overlap queries on a city level: N dinosaur capsules
// (kinematic, on layers 9 and 10, about 2 m apart as the follow offsets keep
// them) among 300 box buildings on layer 12, some of them turned. One pass runs,
// per member, the neighbour sphere (2 m, both dinosaur layers, triggers
// included) and the obstacle capsule (layer 12, triggers ignored), with the
// game's settings: auto-sync off, one SyncTransforms per frame.
//
//   dinoherd_bench --benchmark_filter=PhysicsQuery
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/world.h"

namespace {

using engine::LayerBit;
using engine::QueryTriggers;
using engine::SceneObject;
using engine::Vec3;

constexpr float HALF = 100.0f;
constexpr engine::LayerMask DINOS = LayerBit(9) | LayerBit(10);
constexpr engine::LayerMask BUILDINGS = LayerBit(12);

struct QueryCity {
  engine::World world;
  engine::PhysicsWorld& physics = world.GetSystem<engine::PhysicsWorld>();
  engine::Random random{7};
  std::vector<Vec3> dinos;

  explicit QueryCity(int count) {
    for (int i = 0; i < 300; ++i) {
      SceneObject* b = world.CreateObject("building");
      b->SetLayer(12);
      const Vec3 size(random.Range(4.0f, 10.0f), random.Range(6.0f, 30.0f), random.Range(4.0f, 10.0f));
      b->GetTransform().SetPosition(Vec3(random.Range(-HALF, HALF), size.y * 0.5f, random.Range(-HALF, HALF)));
      if (i % 3 == 0) b->GetTransform().SetRotation(glm::angleAxis(random.Range(0.0f, 3.14f), Vec3(0, 1, 0)));
      b->AddComponent<engine::BoxCollider>()->size = size;
    }
    // A jittered 2 m grid centred on the origin.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(count))));
    for (int i = 0; i < count; ++i) {
      SceneObject* d = world.CreateObject("dino");
      d->SetLayer(9 + i % 2);
      d->SetActive(false);
      const Vec3 p((i % side - side / 2) * 2.0f + random.Range(-0.4f, 0.4f), 0,
                   (i / side - side / 2) * 2.0f + random.Range(-0.4f, 0.4f));
      d->GetTransform().SetPosition(p);
      auto* rb = d->AddComponent<engine::Rigidbody>();
      rb->isKinematic = true;
      rb->useGravity = false;
      auto* capsule = d->AddComponent<engine::CapsuleCollider>();
      capsule->radius = 0.5f;
      capsule->height = 2.0f;
      capsule->center = Vec3(0, 1, 0);
      d->SetActive(true);
      dinos.push_back(p);
    }
    world.Step(1.0f / 60.0f);
    physics.SetAutoSyncTransforms(false);
    physics.SyncTransforms();
  }
};

// One flock pass: both queries for every member.
void BM_PhysicsQueryHerdPass(benchmark::State& state) {
  engine::log::SetStderrLevel(engine::LogLevel::Error);
  QueryCity city(static_cast<int>(state.range(0)));
  std::vector<engine::Collider*> found;
  long neighbours = 0, obstacles = 0;
  for (auto _ : state) {
    neighbours = obstacles = 0;
    for (const Vec3& p : city.dinos) {
      neighbours += city.physics.OverlapSphere(p + Vec3(0, 1, 0), 2.0f, found, DINOS, QueryTriggers::Collide);
      obstacles += city.physics.OverlapCapsule(p + Vec3(0, 0.5f, 0), p + Vec3(1.0f, 1.5f, 0.5f), 0.5f, found,
                                               BUILDINGS, QueryTriggers::Ignore);
    }
  }
  state.counters["neighbours"] = static_cast<double>(neighbours) / static_cast<double>(city.dinos.size());
  state.counters["obstacles"] = static_cast<double>(obstacles);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(city.dinos.size()));
}
BENCHMARK(BM_PhysicsQueryHerdPass)->ArgNames({"dinos"})->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Each query kind on its own, per call; with auto-sync on, every call first
// visits every body (what the game avoids).
void BM_PhysicsQuerySingle(benchmark::State& state) {
  engine::log::SetStderrLevel(engine::LogLevel::Error);
  QueryCity city(static_cast<int>(state.range(0)));
  const bool capsule = state.range(1) != 0;
  city.physics.SetAutoSyncTransforms(state.range(2) != 0);
  std::vector<engine::Collider*> found;
  size_t i = 0;
  long total = 0;
  for (auto _ : state) {
    const Vec3 p = city.dinos[i++ % city.dinos.size()];
    total += capsule ? city.physics.OverlapCapsule(p + Vec3(0, 0.5f, 0), p + Vec3(1.0f, 1.5f, 0.5f), 0.5f, found,
                                                   BUILDINGS, QueryTriggers::Ignore)
                     : city.physics.OverlapSphere(p + Vec3(0, 1, 0), 2.0f, found, DINOS, QueryTriggers::Collide);
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_PhysicsQuerySingle)
    ->ArgNames({"dinos", "capsule", "autosync"})
    ->Args({2000, 0, 0})
    ->Args({2000, 1, 0})
    ->Args({10000, 0, 0})
    ->Args({10000, 1, 0})
    ->Args({2000, 0, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
