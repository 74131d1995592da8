#pragma once
// Base of the UI components (Canvas, Image, Text, Button, Toggle, layouts).
// Each lives on an object with a Widget, the rectangle it fills; one is added
// with its defaults (100 x 100, centred) when the object has none.
#include "engine/core/ref.h"
#include "engine/scene/component.h"
#include "engine/ui/rect.h"
#include "engine/ui/widget.h"

namespace engine {

class UiBehaviour : public Component {
 public:
  // The Widget of this object; added when missing.
  Widget& GetWidget();
  // The Widget of this object, or null (only before Awake, if none was added).
  Widget* FindWidget() const;
  // Shortcut for GetWidget().ScreenRect() (an empty rectangle without a Widget).
  Rect ScreenRect() const;

  // Whether this component catches clicks on its rectangle (see UiSystem).
  virtual bool IsRaycastTarget() const { return false; }

 protected:
  // Adds the Widget when missing; subclasses that override it call it first.
  void Awake() override;

 private:
  mutable Ref<Widget> _widget;
};

}  // namespace engine
