#include "engine/physics/pair_table.h"

#include <algorithm>

namespace engine::physics_detail {

namespace {
size_t Hash(uint64_t k) {
  k ^= k >> 33;
  k *= 0xff51afd7ed558ccdULL;
  k ^= k >> 33;
  k *= 0xc4ceb9fe1a85ec53ULL;
  k ^= k >> 33;
  return static_cast<size_t>(k);
}
}  // namespace

void PairTable::BeginStep() {
  ++_step;
  _touchingNow = 0;
}

void PairTable::Clear() {
  _slots.clear();
  _used = 0;
  _touchingNow = 0;
}

void PairTable::Rebuild(size_t minimumCapacity) {
  // Keep the pairs of this step and the previous one; older ones are gone.
  size_t live = 0;
  for (const Slot& s : _slots)
    if (s.key != 0 && s.stamp + 1 >= _step) ++live;
  size_t capacity = 64;
  while (capacity < std::max(minimumCapacity, live * 4)) capacity *= 2;
  _spare.assign(capacity, Slot{});
  const size_t mask = capacity - 1;
  for (const Slot& s : _slots) {
    if (s.key == 0 || s.stamp + 1 < _step) continue;
    size_t i = Hash(s.key) & mask;
    while (_spare[i].key != 0) i = (i + 1) & mask;
    _spare[i] = s;
  }
  _slots.swap(_spare);
  _used = live;
}

PairTable::Mark PairTable::Touch(uint64_t key, bool canEnter) {
  if ((_used + 1) * 2 > _slots.size()) Rebuild(_slots.size());
  const size_t mask = _slots.size() - 1;
  for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
    Slot& s = _slots[i];
    if (s.key == key) {
      if (s.stamp == _step) return Mark::Touching;
      const bool before = s.stamp + 1 == _step;
      if (!before && !canEnter) return Mark::NotTouching;
      s.stamp = _step;
      ++_touchingNow;
      return before ? Mark::Touching : Mark::Entered;
    }
    if (s.key == 0) {
      if (!canEnter) return Mark::NotTouching;
      s = {key, _step};
      ++_used;
      ++_touchingNow;
      return Mark::Entered;
    }
  }
}

}  // namespace engine::physics_detail
