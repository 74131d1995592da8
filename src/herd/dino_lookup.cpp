/*
 * Caches component walks in a hash table with one entry per slot. A changed structure version
 * moves the epoch on, which makes older entries stale without clearing the table.
 */
#include "herd/dino_lookup.h"

#include <algorithm>

#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "herd/dino.h"
#include "herd/dragon.h"

namespace {
constexpr size_t FIRST_SLOTS = 1024;
}  // namespace

DinoLookup& DinoLookup::Of(engine::World& world) { return world.Registry<DinoLookup>(); }

DinoLookup::Entry& DinoLookup::At(engine::SceneObject& o) {
  const uint64_t version = o.GetWorld().StructureVersion();
  if (version != _version || _entries.empty()) {
    _version = version;
    if (++_epoch == 0 || _entries.empty()) {  // wrapped (or first use): no old entry may pass
      _entries.assign(std::max(_entries.size(), FIRST_SLOTS), Entry{});
      _epoch = 1;
    }
    _filled = 0;
  }
  // More objects asked about than half the slots: twice the slots, from empty.
  if (_filled > _entries.size() / 2) {
    // With 1024 slots this happens once 513 are taken. Doubling keeps the size a power of two,
    // which the mask below relies on.
    _entries.assign(_entries.size() * 2, Entry{});
    _filled = 0;
  }
  const uint64_t hash = (reinterpret_cast<uintptr_t>(&o) >> 4) * 0x9E3779B97F4A7C15ull;
  Entry& e = _entries[static_cast<size_t>(hash >> 32) & (_entries.size() - 1)];
  // Another object in the slot is simply overwritten. Only a stale or empty slot raises _filled,
  // so clashes do not count towards growth.
  if (e.object != &o || e.epoch != _epoch) {
    if (e.epoch != _epoch) ++_filled;
    e = Entry{&o, nullptr, nullptr, _epoch, 0};
  }
  return e;
}

Dino* DinoLookup::DinoInParents(engine::SceneObject& o) {
  Entry& e = At(o);
  // The bit, not the pointer, marks an answer as known, so a null result is remembered too.
  if (!(e.known & DINO)) {
    e.dino = FindDinoInParents(o);
    e.known |= DINO;
  }
  return e.dino;
}

Dragon* DinoLookup::DragonOn(engine::SceneObject& o) {
  Entry& e = At(o);
  if (!(e.known & DRAGON)) {
    e.dragon = o.GetComponent<Dragon>();
    e.known |= DRAGON;
  }
  return e.dragon;
}
