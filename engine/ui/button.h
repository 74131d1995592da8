#pragma once
// Button: raises onClick when clicked while interactable (see selectable.h).
#include "engine/core/event.h"
#include "engine/ui/selectable.h"

namespace engine {

class Text;

class Button : public Selectable {
 public:
  // Subscribe with an owner so a destroyed listener is skipped:
  //   button->onClick.Subscribe(this, [this] { Play(); });
  Event<> onClick;

  // Raises onClick once when interactable; otherwise does nothing and returns
  // false. A handler may destroy the button, even with DestroyImmediate:
  // handlers owned by it are then skipped, ownerless ones still run.
  bool Click() override;

  // The button's label: the first Text on its object or below it (inactive
  // ones included), or null.
  Text* Label() const;
};

}  // namespace engine
