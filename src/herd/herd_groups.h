#pragma once
// The herds' collision groups, numbered per world (0 is the physics' "no group").
//
// Every neutral dinosaur is of one group too: a contact between two neutrals has
// no consequence, so their pairs are never looked at, and one that joins a herd
// has been touching its former fellows all along, as a herd's former mates have.
#include <cstdint>

#include "engine/scene/world.h"

struct HerdGroups {
  static constexpr uint32_t NEUTRAL = 1;

  static HerdGroups& Of(engine::World& world) { return world.Registry<HerdGroups>(); }

  // A new herd's group.
  uint32_t Next() {
    if (++last <= NEUTRAL) last = NEUTRAL + 1;
    return last;
  }

  uint32_t last = NEUTRAL;
};
