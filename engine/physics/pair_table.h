#pragma once
// Internal: which collider pairs touched in the last physics step, keyed by the
// two colliders' pair ids (never reused, never 0).
//
// A step's pass collects its touching pairs in the order found, then sorts
// them and walks them alongside the last step's sorted pairs: thousands of
// pairs a step cost a few sequential passes instead of a random lookup each.
// Once the vectors have grown to the scene a step allocates nothing.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::physics_detail {

class PairTable {
 public:
  static uint64_t Key(uint32_t a, uint32_t b) {
    return a < b ? (uint64_t{a} << 32) | b : (uint64_t{b} << 32) | a;
  }

  // Starts a step's pass: pairs touched from now on belong to it.
  void BeginStep();
  // Records a pair that has contact points in this step. A pair touching in the
  // previous step keeps touching; otherwise it starts only when `canEnter`
  // (close enough). A pair touched twice in one step (several manifolds)
  // enters at most once, at the first touch that can start it.
  void Touch(uint64_t key, bool canEnter);
  // Ends the pass: calls entered(n) for each pair that started touching, in the
  // order touched, n counting the pass's touches with `canEnter` (0, 1, ...).
  template <class F>
  void EndStep(F&& entered);
  // Outside a pass: the pair counts as touching in the last step (it will not
  // enter while it keeps touching).
  void MarkTouching(uint64_t key);
  // Pairs touching in the last step.
  int TouchingCount() const { return _touchingNow; }
  void Clear();

 private:
  struct Touched {
    uint64_t key;
    uint32_t order;  // in the pass
  };
  static constexpr uint8_t CAN_ENTER = 1, STARTED = 2;
  // Sorts _touched by key, keeping the pass order among equal keys.
  void SortTouched();
  // Marks the touches that start their pair and makes _touching this step's pairs.
  void Merge();

  std::vector<uint64_t> _touching;  // sorted, unique: the last step's pairs
  std::vector<uint64_t> _marks;     // marked since, not in _touching
  std::vector<uint64_t> _next;      // scratch: the step's pairs as merged
  std::vector<Touched> _touched, _sortScratch;  // the pass's touches
  std::vector<uint8_t> _state;      // per touch of the pass, in order: CAN_ENTER, STARTED
  int _touchingNow = 0;
};

template <class F>
void PairTable::EndStep(F&& entered) {
  Merge();
  size_t n = 0;
  for (const uint8_t state : _state) {
    if (state & STARTED) entered(n);
    n += state & CAN_ENTER;
  }
}

}  // namespace engine::physics_detail
