#include "game/register_game.h"

#include "engine/data/component_registry.h"
#include "foundation/register_foundation.h"

void RegisterGameComponents() {
  auto& r = engine::ComponentRegistry::Instance();
  (void)r;
}
