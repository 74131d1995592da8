/*
 * Lists a canvas with the UiSystem while it is enabled, and works out its root status, pixel scale
 * and active widgets on each call, keeping none of them.
 */
#include "engine/ui/canvas.h"

#include <cmath>

#include "engine/input/screen.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widget.h"

namespace engine {

namespace {
void CollectWidgets(SceneObject& o, std::vector<Widget*>& out) {
  // Ends the walk for the whole subtree, so an active child of an inactive object is left out too.
  if (!o.ActiveInHierarchy()) return;
  if (Widget* w = o.GetComponent<Widget>()) out.push_back(w);
  for (int i = 0, n = o.ChildCount(); i < n; ++i) CollectWidgets(o.Child(i), out);
}
}  // namespace

bool Canvas::IsRoot() const {
  const Widget* w = FindWidget();
  return !w || !w->ParentWidget();
}

float Canvas::ScaleFactor() const {
  if (renderMode != CanvasRenderMode::ScreenOverlay || !(referenceHeight > 0.0f) || !std::isfinite(referenceHeight) ||
      !IsRoot())
    return 1.0f;
  // A screen 1344 pixels high with a referenceHeight of 2688 gives 0.5.
  return static_cast<float>(GetWorld().GetSystem<Screen>().Height()) / referenceHeight;
}

std::vector<Widget*> Canvas::Widgets() const {
  std::vector<Widget*> out;
  CollectWidgets(Owner(), out);
  return out;
}

void Canvas::OnEnable() { GetWorld().GetSystem<UiSystem>().Register(*this); }

void Canvas::OnDisable() {
  // Disabling carries on when the lookup finds no UiSystem.
  if (UiSystem* ui = GetWorld().FindSystem<UiSystem>()) ui->Unregister(*this);
}

}  // namespace engine
