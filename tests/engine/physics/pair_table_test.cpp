// The pair table against a plain model of its rules: a pair enters at the first
// touch of a step that can start it unless it touched in the step before (or
// was marked touching since), keeps touching while touched, and stops when a
// step leaves it out.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

#include "engine/core/random.h"
#include "engine/physics/pair_table.h"

using engine::physics_detail::PairTable;

namespace {

struct Touch {
  uint32_t a, b;
  bool canEnter;
};

// Runs one step; returns the indexes (in `touches`) of the touches that entered.
std::vector<size_t> Step(PairTable& table, const std::vector<Touch>& touches) {
  std::vector<size_t> closeIndex;  // the n-th touch that can enter -> its index
  table.BeginStep();
  for (size_t i = 0; i < touches.size(); ++i) {
    table.Touch(PairTable::Key(touches[i].a, touches[i].b), touches[i].canEnter);
    if (touches[i].canEnter) closeIndex.push_back(i);
  }
  std::vector<size_t> entered;
  table.EndStep([&](size_t n) { entered.push_back(closeIndex.at(n)); });
  return entered;
}

struct Model {
  std::set<uint64_t> touching;
  std::vector<size_t> Step(const std::vector<Touch>& touches) {
    std::set<uint64_t> now;
    std::vector<size_t> entered;
    for (size_t i = 0; i < touches.size(); ++i) {
      const uint64_t key = PairTable::Key(touches[i].a, touches[i].b);
      if (now.count(key)) continue;
      if (touching.count(key)) {
        now.insert(key);
      } else if (touches[i].canEnter) {
        now.insert(key);
        entered.push_back(i);
      }
    }
    touching = now;
    return entered;
  }
};

}  // namespace

TEST(PairTable, EntersOnceKeepsAndStopsByTheRules) {
  struct Case {
    const char* what;
    std::vector<std::vector<Touch>> steps;
    std::vector<std::vector<size_t>> entered;  // per step
  };
  const std::vector<Case> cases = {
      {"a close pair enters once, then keeps touching even when no longer close",
       {{{1, 2, true}}, {{2, 1, true}}, {{1, 2, false}}},
       {{0}, {}, {}}},
      {"a pair never close never starts", {{{1, 2, false}}, {{1, 2, false}}}, {{}, {}}},
      {"a step without the pair ends it: the next close touch enters again",
       {{{1, 2, true}}, {}, {{1, 2, true}}},
       {{0}, {}, {0}}},
      {"touched twice in a step, it enters at the first touch that can start it",
       {{{3, 4, false}, {5, 6, true}, {4, 3, true}, {3, 4, true}}},
       {{1, 2}}},
      {"enters come in the order touched, not by key",
       {{{900, 901, true}, {1, 2, true}, {70000, 3, true}}},
       {{0, 1, 2}}},
  };
  for (const Case& c : cases) {
    PairTable table;
    for (size_t s = 0; s < c.steps.size(); ++s)
      EXPECT_EQ(Step(table, c.steps[s]), c.entered[s]) << c.what << ", step " << s;
  }
}

TEST(PairTable, AMarkedPairKeepsTouchingWithoutEntering) {
  PairTable table;
  Step(table, {{1, 2, true}});
  // Between steps: one already touching, one new, one marked twice.
  table.MarkTouching(PairTable::Key(1, 2));
  table.MarkTouching(PairTable::Key(7, 3));
  table.MarkTouching(PairTable::Key(3, 7));
  EXPECT_EQ(table.TouchingCount(), 2);
  EXPECT_EQ(Step(table, {{3, 7, true}, {1, 2, false}, {8, 9, true}}), (std::vector<size_t>{2}));
  EXPECT_EQ(table.TouchingCount(), 3);
  // A marked pair the next step leaves out has stopped.
  table.MarkTouching(PairTable::Key(10, 11));
  Step(table, {});
  EXPECT_EQ(Step(table, {{10, 11, true}}), (std::vector<size_t>{0}));
}

TEST(PairTable, MatchesThePlainRulesOverManyStepsAndWideIds) {
  // Ids from small to the top of their range, so every byte of a key varies.
  engine::Random rng(11);
  std::vector<uint32_t> ids;
  for (int i = 0; i < 60; ++i) ids.push_back(static_cast<uint32_t>(rng.Range(1, 200)));
  for (int i = 0; i < 60; ++i) ids.push_back(0xffffffffu - static_cast<uint32_t>(rng.Range(0, 1 << 20)) * 4093u);
  PairTable table;
  Model model;
  for (int step = 0; step < 200; ++step) {
    std::vector<Touch> touches;
    const int count = rng.Range(0, 400);
    for (int i = 0; i < count; ++i) {
      const uint32_t a = ids[rng.Range(0, static_cast<int>(ids.size()))];
      const uint32_t b = ids[rng.Range(0, static_cast<int>(ids.size()))];
      if (a != b) touches.push_back({a, b, rng.Range(0, 3) != 0});
    }
    if (step % 7 == 3) {
      for (int i = 0; i < 20; ++i) {
        const uint32_t a = ids[rng.Range(0, static_cast<int>(ids.size()))];
        const uint32_t b = ids[rng.Range(0, static_cast<int>(ids.size()))];
        if (a == b) continue;
        table.MarkTouching(PairTable::Key(a, b));
        model.touching.insert(PairTable::Key(a, b));
      }
      EXPECT_EQ(table.TouchingCount(), static_cast<int>(model.touching.size())) << "marks before step " << step;
    }
    ASSERT_EQ(Step(table, touches), model.Step(touches)) << "step " << step;
    ASSERT_EQ(table.TouchingCount(), static_cast<int>(model.touching.size())) << "step " << step;
  }
}
