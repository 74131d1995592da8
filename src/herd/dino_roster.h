#pragma once
// DinoRoster: every dinosaur of a world, in the order they were created, so the
// herd's grid and the autoplayer never walk the scene to find them.
#include <vector>

#include "engine/core/ref.h"

namespace engine {
class World;
}
class Dino;

class DinoRoster {
 public:
  // The roster of `world` (a world registry).
  static DinoRoster& Of(engine::World& world);

  void Enrol(Dino& dino) { _dinos.emplace_back(&dino); }
  // The live ones, destroyed ones dropped first; inactive and disabled ones included.
  const std::vector<engine::Ref<Dino>>& Live();

 private:
  std::vector<engine::Ref<Dino>> _dinos;
};
