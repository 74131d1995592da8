#pragma once
// Internal: which collider pairs touched in this physics step and the one
// before, keyed by the two colliders' pair ids (never reused, never 0).
//
// Open addressing with linear probing. Entries of older steps are dropped when
// the table is rebuilt, so once it has grown to the scene a step allocates
// nothing and each lookup is one probe run.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::physics_detail {

class PairTable {
 public:
  enum class Mark { NotTouching, Touching, Entered };

  static uint64_t Key(uint32_t a, uint32_t b) {
    return a < b ? (uint64_t{a} << 32) | b : (uint64_t{b} << 32) | a;
  }

  // Starts a step: pairs marked from now on belong to it.
  void BeginStep();
  // Records a pair that has contact points in this step. A pair touching in the
  // previous step keeps touching; otherwise it starts only when `canEnter`
  // (close enough). Entered means it started touching in this step; a pair
  // marked twice in one step (several manifolds) enters at most once.
  Mark Touch(uint64_t key, bool canEnter);
  // Pairs touching in the current step.
  int TouchingCount() const { return _touchingNow; }
  void Clear();

 private:
  struct Slot {
    uint64_t key = 0;  // 0: empty
    uint32_t stamp = 0;  // last step in which the pair touched
  };
  void Rebuild(size_t minimumCapacity);

  std::vector<Slot> _slots;
  std::vector<Slot> _spare;  // rebuild buffer, kept to avoid allocating
  size_t _used = 0;
  uint32_t _step = 2;  // stamps 0 and 1 never mean "previous step"
  int _touchingNow = 0;
};

}  // namespace engine::physics_detail
