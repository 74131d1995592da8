#include "powers/register_powers.h"

#include "engine/data/component_registry.h"
#include "foundation/register_foundation.h"

void RegisterPowersComponents() {
  auto& r = engine::ComponentRegistry::Instance();
  (void)r;
}
