#include "register_components.h"

#include "foundation/register_foundation.h"

void RegisterAllComponents() {
  static bool done = false;
  if (done) return;
  done = true;
  RegisterFoundationComponents();
}
