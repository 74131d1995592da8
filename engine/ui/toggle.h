#pragma once
// Toggle: an on/off switch. A click flips it while interactable (see
// selectable.h); code sets it with SetIsOn, whether interactable or not.
#include "engine/core/event.h"
#include "engine/ui/selectable.h"

namespace engine {

class Toggle : public Selectable {
 public:
  // Raised with the new value after each change made with notification.
  Event<bool> onValueChanged;

  bool IsOn() const { return _isOn; }
  // Sets the value; raises onValueChanged only when the value changes and
  // `notify` is true (false: to show a stored setting without reacting to it).
  void SetIsOn(bool value, bool notify = true);
  // Flips the value, with notification, when interactable.
  bool Click() override;

 private:
  friend void RegisterUiComponents();
  bool _isOn = false;  // template field "isOn"
};

}  // namespace engine
