#pragma once
// Selectable: base of the UI elements the player clicks (Button, Toggle).
//
// A selectable catches clicks on its rectangle (it is a raycast target even
// without an Image). A click acts only while the selectable is interactable,
// its component enabled and its object active in the hierarchy; otherwise it
// is swallowed and nothing happens.
#include "engine/ui/ui_behaviour.h"

namespace engine {

class Selectable : public UiBehaviour {
 public:
  // Whether clicks act. The app may draw a non-interactable element dimmed.
  bool interactable = true;

  // interactable, enabled, active in the hierarchy and alive.
  bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }
  // A click by the player (the app, after a hit test) or by a test. Returns
  // whether it acted. Handlers it runs may destroy this object.
  virtual bool Click() = 0;

  bool IsRaycastTarget() const override { return true; }
};

}  // namespace engine
