#include "engine/ui/button.h"

#include "engine/scene/scene_object.h"
#include "engine/ui/text.h"

namespace engine {

bool Button::Click() {
  if (!IsInteractable()) return false;
  onClick.Invoke();  // last: handlers may destroy this button
  return true;
}

Text* Button::Label() const { return Owner().GetComponentInChildren<Text>(true); }

}  // namespace engine
