/*
 * Finds the character's animator and rigidbody when it is created, and reads its id straight from
 * the template's JSON when no instance exists.
 */
#include "progression/selectable_character.h"

#include "engine/animation/animator.h"
#include "engine/data/template.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/scene_object.h"

void SelectableCharacter::Awake() {
  QVBehaviour::Awake();
  animator = Owner().GetComponentInChildren<engine::Animator>(true);
  rb = Owner().GetComponent<engine::Rigidbody>();
}

int32_t SelectableCharacter::TemplateId(const engine::Template& tpl) {
  const nlohmann::json& j = tpl.Json();
  auto components = j.find("components");
  if (components == j.end() || !components->is_array()) return 0;
  // The first matching component decides: with a missing or non-integer id the answer is 0.
  for (const nlohmann::json& c : *components)
    if (c.is_object() && c.value("type", "") == "SelectableCharacter") {
      auto id = c.find("id");
      return id != c.end() && id->is_number_integer() ? id->get<int32_t>() : 0;
    }
  return 0;
}
