/*
 * Looks up the object's Widget on first use and caches it; an empty cache is searched again, and
 * GetWidget, which Awake calls, adds a Widget when none is found.
 */
#include "engine/ui/ui_behaviour.h"

#include "engine/scene/scene_object.h"

namespace engine {

Widget* UiBehaviour::FindWidget() const {
  if (!_widget) _widget = Owner().GetComponent<Widget>();
  return _widget.Get();
}

Widget& UiBehaviour::GetWidget() {
  if (Widget* w = FindWidget()) return *w;
  _widget = Owner().AddComponent<Widget>();
  return *_widget;
}

Rect UiBehaviour::ScreenRect() const {
  const Widget* w = FindWidget();
  return w ? w->ScreenRect() : Rect{};
}

void UiBehaviour::Awake() { GetWidget(); }

}  // namespace engine
