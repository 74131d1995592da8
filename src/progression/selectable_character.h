#pragma once
// SelectableCharacter: on the root of a playable dinosaur's template; what the
// character selection shows of it and how it frames it.
#include <cstdint>
#include <string>

#include "foundation/qv_behaviour.h"

namespace engine {
class Animator;
class Rigidbody;
class Template;
}  // namespace engine

class SelectableCharacter : public QVBehaviour {
 public:
  // editor data
  std::string nickname;      // shown under the dinosaur
  int32_t id = 0;            // the number of its stored per-character unlock flag
  float cameraDist = 10.0f;  // the selection camera's distance while it is shown [Units: m]

  engine::Ref<engine::Animator> animator;  // found at creation
  engine::Ref<engine::Rigidbody> rb;       // found at creation

  // The `id` a template's SelectableCharacter is configured with (0 when it sets
  // none), read without building a copy.
  static int32_t TemplateId(const engine::Template& tpl);

 protected:
  void Awake() override;
};
