// Flocking: one steering pass (neighbour query, sums, turn, obstacle-checked step)
// over N herd members packed around their leader, among city blocks.
//
//   ninja -C build dinoherd_bench
//   build/bench/dinoherd_bench --benchmark_filter='Flock'
#include <benchmark/benchmark.h>


#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "herd/boids.h"

using namespace engine;

namespace {

constexpr int FLOCK = 10, BUILDINGS = 12;

struct FlockScene {
  World world;
  BoidController* controller = nullptr;
  std::vector<BoidBehaviour*> members;
  std::vector<Vec3> start;

  explicit FlockScene(int n) {
    SceneObject* leader = world.CreateObject("leader");
    controller = leader->AddComponent<BoidController>();
    controller->searchLayer = LayerBit(FLOCK);
    // A city grid of blocks, so the obstacle test has something to find.
    for (int x = -5; x <= 5; ++x)
      for (int z = -5; z <= 5; ++z) {
        SceneObject* b = world.CreateObject("block");
        b->SetLayer(BUILDINGS);
        b->GetTransform().SetPosition(Vec3(x * 20.0f, 4, z * 20.0f));
        b->AddComponent<BoxCollider>()->size = Vec3(8, 8, 8);
      }
    // Members on a 2 m grid around the leader, as far apart as the herd's follow
    // offsets keep them: a handful of neighbours each.
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
    for (int i = 0; i < n; ++i) {
      SceneObject* o = world.CreateObject("member");
      o->SetLayer(FLOCK);
      o->GetTransform().SetPosition(Vec3((i % side - side / 2) * 2.0f, 1, (i / side - side / 2) * 2.0f));
      auto* rb = o->AddComponent<Rigidbody>();
      rb->SetUseGravity(false);
      rb->SetIsKinematic(true);
      o->AddComponent<CapsuleCollider>();
      auto* boid = o->AddComponent<BoidBehaviour>();
      boid->controller = Ref<BoidController>(controller);
      boid->maskCollision = LayerBit(BUILDINGS);
      members.push_back(boid);
      start.push_back(o->GetTransform().Position());
    }
    world.Step(1.0f / 60.0f);  // start-up of every member
  }
};

void BM_FlockSteerPass(benchmark::State& state) {
  log::SetStderrLevel(LogLevel::Error);
  FlockScene scene(static_cast<int>(state.range(0)));
  auto& physics = scene.world.GetSystem<PhysicsWorld>();
  long neighbours = 0;
  for (auto _ : state) {
    physics.SyncTransforms();  // what a frame's physics step would leave behind
    neighbours = 0;
    for (BoidBehaviour* b : scene.members) {
      b->SteerAlong(b->ComputeDirection(), b->Speed());
      neighbours += b->nbNearbyBoidsComputed - 1;
    }
    // Back to the spread-out herd (cohesion would pack it tighter every pass), and a
    // new frame for the flock's once-per-frame sync.
    state.PauseTiming();
    for (size_t i = 0; i < scene.members.size(); ++i) scene.members[i]->GetTransform().SetPosition(scene.start[i]);
    scene.world.Step(0.0f);
    state.ResumeTiming();
  }
  state.counters["members"] = static_cast<double>(scene.members.size());
  state.counters["neighbours/member"] = static_cast<double>(neighbours) / static_cast<double>(scene.members.size());
}
BENCHMARK(BM_FlockSteerPass)->Arg(200)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The neighbour half alone (sphere query and sums, no turn, no obstacle test, no move).
void BM_FlockDirectionOnly(benchmark::State& state) {
  log::SetStderrLevel(LogLevel::Error);
  FlockScene scene(static_cast<int>(state.range(0)));
  scene.world.GetSystem<PhysicsWorld>().SyncTransforms();
  Vec3 sum(0.0f);
  for (auto _ : state) {
    for (BoidBehaviour* b : scene.members) sum += b->ComputeDirection();
    benchmark::DoNotOptimize(sum);
  }
  state.counters["members"] = static_cast<double>(scene.members.size());
}
BENCHMARK(BM_FlockDirectionOnly)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

