/*
 * Hands out a world's dinosaurs, removing dead references on every Live() call while keeping their
 * order.
 */
#include "herd/dino_roster.h"

#include "engine/scene/world.h"
#include "herd/dino.h"

DinoRoster& DinoRoster::Of(engine::World& world) { return world.Registry<DinoRoster>(); }

const std::vector<engine::Ref<Dino>>& DinoRoster::Live() {
  std::erase_if(_dinos, [](const engine::Ref<Dino>& d) { return !d; });
  return _dinos;
}
