// One physics step of a city level: N dinosaurs (dynamic capsules, height and
// rotations frozen, moved by velocity), optionally each with a sphere
// trigger, on a 200 x 200 m ground with 300 static box buildings; and the
// queries the game runs every frame.
//
//   dinoherd_bench --benchmark_filter=Physics
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/core/random.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/physics/sphere_collider.h"
#include "engine/scene/world.h"

namespace {

using engine::Rigidbody;
using engine::SceneObject;
using engine::Vec3;

constexpr float STEP = 0.02f;
constexpr float HALF = 100.0f;  // the ground spans -100..100 on x and z
constexpr float SPEED = 8.0f;

struct City {
  engine::World world;
  engine::PhysicsWorld& physics = world.GetSystem<engine::PhysicsWorld>();
  engine::Random random{42};
  std::vector<Rigidbody*> dinos;

  City(int count, bool triggers) {
    SceneObject* ground = world.CreateObject("ground");
    ground->GetTransform().SetPosition(Vec3(0, -0.5f, 0));
    ground->AddComponent<engine::BoxCollider>()->size = Vec3(2 * HALF, 1, 2 * HALF);
    for (int i = 0; i < 300; ++i) {
      SceneObject* b = world.CreateObject("building");
      b->SetLayer(12);
      const Vec3 size(random.Range(4.0f, 10.0f), random.Range(6.0f, 30.0f), random.Range(4.0f, 10.0f));
      b->GetTransform().SetPosition(Vec3(random.Range(-HALF, HALF), size.y * 0.5f, random.Range(-HALF, HALF)));
      b->AddComponent<engine::BoxCollider>()->size = size;
    }
    for (int i = 0; i < count; ++i) {
      SceneObject* d = world.CreateObject("dino");
      d->SetLayer(9 + i % 2);
      d->SetActive(false);  // configure before the components join, as a template does
      d->GetTransform().SetPosition(Vec3(random.Range(-HALF + 2, HALF - 2), 0, random.Range(-HALF + 2, HALF - 2)));
      auto* rb = d->AddComponent<Rigidbody>();
      rb->constraints = Rigidbody::FreezePositionY | Rigidbody::FreezeRotation;
      auto* capsule = d->AddComponent<engine::CapsuleCollider>();
      capsule->radius = 0.5f;
      capsule->height = 2.0f;
      capsule->center = Vec3(0, 1, 0);
      if (triggers) {
        auto* t = d->AddComponent<engine::SphereCollider>();
        t->radius = 1.2f;
        t->center = Vec3(0, 1, 0);
        t->isTrigger = true;
      }
      d->SetActive(true);
      dinos.push_back(rb);
    }
    Steer();
    for (int i = 0; i < 50; ++i) physics.Simulate(STEP);  // landing enters settle
  }

  // New headings, turned back toward the middle near the edges.
  void Steer() {
    for (Rigidbody* rb : dinos) {
      const Vec3 p = rb->Position();
      Vec3 v(random.Range(-1.0f, 1.0f), 0, random.Range(-1.0f, 1.0f));
      if (std::abs(p.x) > HALF - 10) v.x = -p.x;
      if (std::abs(p.z) > HALF - 10) v.z = -p.z;
      const float len = glm::length(v);
      rb->SetVelocity(len > 1e-4f ? v / len * SPEED : Vec3(0));
    }
  }
};

void BM_PhysicsStep(benchmark::State& state) {
  City city(static_cast<int>(state.range(0)), state.range(1) != 0);
  int steps = 0;
  for (auto _ : state) {
    if (++steps % 25 == 0) {
      state.PauseTiming();
      city.Steer();
      state.ResumeTiming();
    }
    city.physics.Simulate(STEP);
  }
  const engine::PhysicsStats s = city.physics.Stats();
  state.counters["objects"] = s.collisionObjects;
  state.counters["manifolds"] = s.manifolds;
  state.counters["touching"] = s.touchingPairs;
}
BENCHMARK(BM_PhysicsStep)
    ->ArgNames({"dinos", "triggers"})
    ->ArgsProduct({{500, 2000, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// Flocking's per-member queries: one sphere and one capsule overlap, with and
// without the transform sync before each query.
void BM_PhysicsFlockQueries(benchmark::State& state) {
  City city(2000, true);
  const bool autoSync = state.range(0) != 0;
  city.physics.SetAutoSyncTransforms(autoSync);
  std::vector<engine::Collider*> found;
  size_t i = 0, total = 0;
  for (auto _ : state) {
    const Vec3 p = city.dinos[i++ % city.dinos.size()]->Position();
    total += static_cast<size_t>(city.physics.OverlapSphere(p, 2.0f, found, engine::LayerBit(9) | engine::LayerBit(10),
                                                            engine::QueryTriggers::Collide));
    total += static_cast<size_t>(city.physics.OverlapCapsule(p + Vec3(0, 0.5f, 0), p + Vec3(0, 1.5f, 0), 0.5f, found,
                                                             engine::LayerBit(12), engine::QueryTriggers::Ignore));
  }
  benchmark::DoNotOptimize(total);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_PhysicsFlockQueries)->ArgNames({"autosync"})->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The camera's building test: one ray against layer 12.
void BM_PhysicsCameraRay(benchmark::State& state) {
  City city(2000, true);
  size_t i = 0, hits = 0;
  for (auto _ : state) {
    const Vec3 target = city.dinos[i++ % city.dinos.size()]->Position();
    const Vec3 eye = target + Vec3(0, 25, -20);
    hits += city.physics.Raycast(eye, target - eye, glm::length(target - eye), engine::LayerBit(12)).has_value();
  }
  benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_PhysicsCameraRay)->Unit(benchmark::kMicrosecond);

// The return to the home screen: every dinosaur of the map destroyed at once
// (World::Destroy), then the end of the frame.
void BM_PhysicsMapReset(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto city = std::make_unique<City>(static_cast<int>(state.range(0)), true);
    state.ResumeTiming();
    for (Rigidbody* rb : city->dinos) city->world.Destroy(&rb->Owner());
    city->world.Step(0.0f);
    state.PauseTiming();
    city.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PhysicsMapReset)->ArgNames({"dinos"})->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
