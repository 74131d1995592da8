// The physics' record of touching pairs over one step of a crowded level:
// 19,000 pairs touching among 10,000 colliders, 3,000 of them new each step,
// found in the same order step after step. The rest of a frame runs between
// two steps, so the table starts each step out of the cache.
//
//   dinoherd_bench --benchmark_filter=PairTable
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/core/random.h"
#include "engine/physics/pair_table.h"

namespace {

using engine::physics_detail::PairTable;

constexpr int TOUCHING = 19000, NEW_PER_STEP = 3000, STEPS = 64;

struct Touch {
  uint64_t key;
  bool canEnter;
};

const std::vector<std::vector<Touch>>& Steps() {
  static const std::vector<std::vector<Touch>> steps = [] {
    engine::Random rng(5);
    auto fresh = [&] {
      const auto a = static_cast<uint32_t>(rng.Range(1, 30000));
      auto b = static_cast<uint32_t>(rng.Range(1, 30000));
      while (b == a) b = static_cast<uint32_t>(rng.Range(1, 30000));
      return PairTable::Key(a, b);
    };
    std::vector<uint64_t> pairs;
    for (int i = 0; i < TOUCHING; ++i) pairs.push_back(fresh());
    std::vector<std::vector<Touch>> all;
    for (int s = 0; s < STEPS; ++s) {
      for (int k = 0; k < NEW_PER_STEP; ++k) pairs[rng.Range(0, TOUCHING)] = fresh();
      std::vector<Touch> step;
      for (uint64_t p : pairs) step.push_back({p, rng.Range(0, 4) != 0});
      all.push_back(std::move(step));
    }
    return all;
  }();
  return steps;
}

void EvictCaches() {
  static std::vector<char> other(32 << 20);
  for (size_t i = 0; i < other.size(); i += 64) ++other[i];
  benchmark::DoNotOptimize(other.data());
}

void BM_PairTableStep(benchmark::State& state) {
  PairTable table;
  size_t step = 0;
  long entered = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EvictCaches();
    state.ResumeTiming();
    table.BeginStep();
    for (const Touch& t : Steps()[step++ % STEPS]) table.Touch(t.key, t.canEnter);
    table.EndStep([&](size_t) { ++entered; });
  }
  state.counters["enters_per_step"] = static_cast<double>(entered) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PairTableStep)->Unit(benchmark::kMicrosecond);

}  // namespace
