#include "herd/register_herd.h"

#include "engine/data/component_registry.h"
#include "foundation/register_foundation.h"
#include "herd/register_herd_motion.h"

void RegisterHerdComponents() {
  auto& r = engine::ComponentRegistry::Instance();
  (void)r;
  RegisterHerdMotionComponents();
}
