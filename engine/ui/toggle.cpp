#include "engine/ui/toggle.h"

namespace engine {

void Toggle::SetIsOn(bool value, bool notify) {
  if (value == _isOn) return;
  _isOn = value;
  if (notify) onValueChanged.Invoke(value);  // last: handlers may destroy this toggle
}

bool Toggle::Click() {
  if (!IsInteractable()) return false;
  SetIsOn(!_isOn, true);
  return true;
}

}  // namespace engine
