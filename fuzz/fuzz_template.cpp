// Template loader: any text as a template file (the scene, maps, dinosaurs),
// checked against the game's real component types. Nested templates and assets
// it names load from data/, so seeds from data/ reach deep into the checker.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/data/resources.h"
#include "engine/data/template.h"
#include "engine/scene/world.h"
#include "register_components.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::World* world = [] {
    engine::log::SetStderrEnabled(false);
    RegisterAllComponents();
    engine::Resources::SetDefaultRoot(DINOHERD_DATA_DIR);
    return new engine::World();
  }();
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  engine::TemplatePtr tpl = engine::ParseTemplate(*world, "Fuzz/Input", "Fuzz/Input.json", text, error);
  // A template that checks must also build without a fault; the copy is dropped at once.
  if (tpl)
    if (engine::SceneObject* root = engine::Instantiate(*world, tpl)) world->DestroyImmediate(root);
  return 0;
}
