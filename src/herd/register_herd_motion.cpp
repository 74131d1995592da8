#include "herd/register_herd_motion.h"

#include "engine/data/component_registry.h"

void RegisterHerdMotionComponents() {
  auto& r = engine::ComponentRegistry::Instance();
  (void)r;
}
