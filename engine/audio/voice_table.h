#pragma once
// Fixed-capacity table of voice slots addressed by VoiceId {slot, generation},
// shared by the device implementations. Released slots are reused; their
// generation moves on, so ids handed out earlier read as stale.
#include <cstdint>
#include <vector>

#include "engine/audio/audio_device.h"

namespace engine {

template <class Slot>
class VoiceTable {
 public:
  explicit VoiceTable(int capacity) : _capacity(capacity < 1 ? 1 : capacity) {}

  // A fresh slot (default-constructed state), or null when all are in use.
  // `isNewSlot` tells the caller the slot was never used before (OpenAL creates
  // its source then).
  VoiceId Acquire(bool* isNewSlot = nullptr) {
    uint32_t index;
    if (!_free.empty()) {
      index = _free.back();
      _free.pop_back();
      if (isNewSlot) *isNewSlot = false;
    } else if (static_cast<int>(_entries.size()) < _capacity) {
      index = static_cast<uint32_t>(_entries.size());
      _entries.emplace_back();
      if (isNewSlot) *isNewSlot = true;
    } else {
      return {};
    }
    Entry& e = _entries[index];
    e.inUse = true;
    ++_count;
    return {index + 1, e.generation};
  }

  // Returns the slot to the pool; the caller has already reset what it holds.
  void Release(VoiceId id) {
    Entry* e = EntryOf(id);
    if (!e) return;
    e->inUse = false;
    if (++e->generation == 0) e->generation = 1;  // zero means null
    _free.push_back(id.slot - 1);
    --_count;
  }

  // The slot's state, or null for a null or stale id.
  Slot* Find(VoiceId id) {
    Entry* e = EntryOf(id);
    return e ? &e->slot : nullptr;
  }
  const Slot* Find(VoiceId id) const { return const_cast<VoiceTable*>(this)->Find(id); }

  int Count() const { return _count; }
  int Capacity() const { return _capacity; }

  // Calls f(VoiceId, Slot&) for every slot in use; f must not acquire or release.
  template <class F>
  void ForEachInUse(F&& f) {
    for (uint32_t i = 0; i < _entries.size(); ++i)
      if (_entries[i].inUse) f(VoiceId{i + 1, _entries[i].generation}, _entries[i].slot);
  }
  template <class F>
  void ForEachInUse(F&& f) const {
    for (uint32_t i = 0; i < _entries.size(); ++i)
      if (_entries[i].inUse) f(VoiceId{i + 1, _entries[i].generation}, _entries[i].slot);
  }
  // Every slot ever created, in use or not (to free device objects at close).
  template <class F>
  void ForEachSlot(F&& f) {
    for (auto& e : _entries) f(e.slot);
  }

 private:
  struct Entry {
    Slot slot;
    uint32_t generation = 1;
    bool inUse = false;
  };
  Entry* EntryOf(VoiceId id) {
    if (id.IsNull() || id.slot == 0 || id.slot > _entries.size()) return nullptr;
    Entry& e = _entries[id.slot - 1];
    return e.inUse && e.generation == id.generation ? &e : nullptr;
  }

  int _capacity;
  int _count = 0;
  std::vector<Entry> _entries;
  std::vector<uint32_t> _free;
};

}  // namespace engine
