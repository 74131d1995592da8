#include "register_components.h"

#include "engine/render/mesh_renderer.h"
#include "foundation/register_foundation.h"

void RegisterAllComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  engine::RegisterRenderComponents();
  RegisterFoundationComponents();
}
