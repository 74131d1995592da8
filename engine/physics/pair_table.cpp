/*
 * Finds the pairs that are new in a step by walking its touches, sorted by key, alongside the
 * previous step's sorted pairs. A pass is BeginStep, then Touch per contact, then EndStep, which
 * runs Merge. Sorting reorders _touched but not _state, so each touch carries its index into
 * _state.
 */
#include "engine/physics/pair_table.h"

#include <algorithm>
#include <array>

namespace engine::physics_detail {

void PairTable::BeginStep() {
  // Marks are unique and absent from _touching, so merging the two sorted lists keeps _touching
  // sorted and unique, as the binary search and Merge require.
  if (!_marks.empty()) {
    std::sort(_marks.begin(), _marks.end());
    _next.resize(_touching.size() + _marks.size());
    std::merge(_touching.begin(), _touching.end(), _marks.begin(), _marks.end(), _next.begin());
    _touching.swap(_next);
    _marks.clear();
  }
  _touched.clear();
  _state.clear();
  _touchingNow = 0;
}

void PairTable::Touch(uint64_t key, bool canEnter) {
  _touched.push_back({key, static_cast<uint32_t>(_state.size())});
  _state.push_back(canEnter ? CAN_ENTER : 0);
}

void PairTable::MarkTouching(uint64_t key) {
  if (std::binary_search(_touching.begin(), _touching.end(), key)) return;
  if (std::find(_marks.begin(), _marks.end(), key) != _marks.end()) return;
  _marks.push_back(key);
  ++_touchingNow;
}

void PairTable::Clear() {
  _touching.clear();
  _marks.clear();
  _touched.clear();
  _state.clear();
  _touchingNow = 0;
}

void PairTable::SortTouched() {
  // Least significant byte first, each pass stable; only the bytes in which
  // keys differ are sorted (pair ids fill two or three bytes of each half).
  uint64_t any = 0, all = ~uint64_t{0};
  for (const Touched& t : _touched) {
    any |= t.key;
    all &= t.key;
  }
  // Keys 0x0102 and 0x0203 give any 0x0303, all 0x0002 and differing 0x0301, so two passes run.
  const uint64_t differing = any ^ all;
  int shifts[8];
  int passes = 0;
  for (int shift = 0; shift < 64; shift += 8)
    if ((differing >> shift) & 0xff) shifts[passes++] = shift;
  std::array<std::array<uint32_t, 256>, 8> counts;
  for (int p = 0; p < passes; ++p) counts[p].fill(0);
  for (const Touched& t : _touched)
    for (int p = 0; p < passes; ++p) ++counts[p][(t.key >> shifts[p]) & 0xff];
  _sortScratch.resize(_touched.size());
  for (int p = 0; p < passes; ++p) {
    // Turns counts into start offsets: 2, 0, 3 becomes 0, 2, 2.
    uint32_t sum = 0;
    for (uint32_t& c : counts[p]) {
      const uint32_t here = c;
      c = sum;
      sum += here;
    }
    for (const Touched& t : _touched) _sortScratch[counts[p][(t.key >> shifts[p]) & 0xff]++] = t;
    _touched.swap(_sortScratch);
  }
}

void PairTable::Merge() {
  _next.clear();
  if (!_touched.empty()) SortTouched();
  size_t p = 0;
  for (size_t i = 0; i < _touched.size();) {
    const uint64_t key = _touched[i].key;
    while (p < _touching.size() && _touching[p] < key) ++p;
    // Touching before, it keeps touching; else its first touch that can start it does.
    bool touching = p < _touching.size() && _touching[p] == key;
    for (; i < _touched.size() && _touched[i].key == key; ++i) {
      uint8_t& state = _state[_touched[i].order];
      if (!touching && (state & CAN_ENTER)) {
        state |= STARTED;
        touching = true;
      }
    }
    // A new pair whose touches all lacked CAN_ENTER is left out, so it can still enter in a later
    // step.
    if (touching) _next.push_back(key);
  }
  _touching.swap(_next);
  _touchingNow = static_cast<int>(_touching.size());
}

}  // namespace engine::physics_detail
