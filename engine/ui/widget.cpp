/*
 * Works out where a UI rectangle lands on the screen by walking from the widget up to the top of
 * its tree and composing one affine transform per level on the way back. ComputePlacement and
 * ComputeParentSpace call each other for this, and the size, corner, hit-test and position queries
 * all read their result. Nothing is cached here, so a changed field shows in the next query, and
 * each query costs a walk up the tree.
 */
#include "engine/ui/widget.h"

#include <algorithm>

#include "engine/input/screen.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {

Widget* Widget::ParentWidget() const {
  for (SceneObject* o = Owner().Parent(); o; o = o->Parent())
    if (Widget* w = o->GetComponent<Widget>()) return w;
  return nullptr;
}

// Looks for a Canvas only on the topmost widget's object, so a canvas nested under another widget
// is not returned.
Canvas* Widget::RootCanvas() const {
  const Widget* top = this;
  while (const Widget* p = top->ParentWidget()) top = p;
  return top->Owner().GetComponent<Canvas>();
}

Widget::ParentSpace Widget::ComputeParentSpace() const {
  if (const Widget* parent = ParentWidget()) {
    const Placement p = parent->ComputePlacement();
    // The parent's frame has its origin at the parent's pivot, so its lower-left corner lies at
    // minus pivot times size.
    return {p.toScreen, -parent->pivot * p.rectSize, p.rectSize};
  }
  return {Affine2{}, Vec2(0.0f), GetWorld().GetSystem<Screen>().Size()};
}

Widget::Placement Widget::RootCanvasPlacement(const Canvas& canvas) const {
  if (canvas.renderMode == CanvasRenderMode::WorldSpace) return {Affine2{}, glm::max(size, Vec2(0.0f))};
  const float k = canvas.ScaleFactor();
  const Vec2 screen = GetWorld().GetSystem<Screen>().Size();
  // With the origin at pivot * screen, the rectangle covers the whole screen whatever the pivot. A
  // 1920x1080 screen at factor 2 gives 960x540 canvas units.
  return {Affine2{pivot * screen, Vec2(k, 0.0f), Vec2(0.0f, k)}, screen / k};
}

Widget::Placement Widget::ComputePlacement() const {
  const bool top = ParentWidget() == nullptr;
  if (top)
    if (const Canvas* canvas = Owner().GetComponent<Canvas>()) return RootCanvasPlacement(*canvas);
  const ParentSpace parent = ComputeParentSpace();
  const Vec2 span = (anchorMax - anchorMin) * parent.rectSize;
  // A negative size insets a stretched widget: span 100 with size -20 gives 80, while -150 gives 0
  // instead of a negative extent.
  const Vec2 rectSize = glm::max(span + size, Vec2(0.0f));
  const Vec2 anchorPoint = AnchorPointIn(parent);
  const Transform& t = Owner().GetTransform();
  const Vec3 offset = t.LocalPosition();
  const Vec3 scale = t.LocalScale();
  // The scaled axes are rotated in 3D and lose their z below, so a turn about x or y foreshortens
  // the widget.
  const Vec3 ax = t.LocalRotation() * Vec3(scale.x, 0.0f, 0.0f);
  const Vec3 ay = t.LocalRotation() * Vec3(0.0f, scale.y, 0.0f);
  const Affine2 local{anchorPoint + anchoredPosition + Vec2(offset.x, offset.y), Vec2(ax.x, ax.y), Vec2(ay.x, ay.y)};
  return {parent.toScreen.Then(local), rectSize};
}

Vec2 Widget::RectSize() const { return ComputePlacement().rectSize; }

Rect Widget::LocalRect() const { return Rect::FromMinSize(-pivot * RectSize(), RectSize()); }

Vec2 Widget::AnchorPointIn(const ParentSpace& parent) const {
  return parent.rectMin + parent.rectSize * (anchorMin + (anchorMax - anchorMin) * pivot);
}

Vec2 Widget::AnchorPoint() const { return AnchorPointIn(ComputeParentSpace()); }

Affine2 Widget::LocalToScreen() const { return ComputePlacement().toScreen; }

std::array<Vec2, 4> Widget::ScreenCorners() const {
  const Placement p = ComputePlacement();
  const Rect r = Rect::FromMinSize(-pivot * p.rectSize, p.rectSize);
  return {p.toScreen.Apply(r.min), p.toScreen.Apply(Vec2(r.min.x, r.max.y)), p.toScreen.Apply(r.max),
          p.toScreen.Apply(Vec2(r.max.x, r.min.y))};
}

Rect Widget::ScreenRect() const {
  const auto corners = ScreenCorners();
  Rect r{corners[0], corners[0]};
  for (const Vec2& c : corners) {
    r.min = glm::min(r.min, c);
    r.max = glm::max(r.max, c);
  }
  return r;
}

Vec2 Widget::ScreenPosition() const { return ComputePlacement().toScreen.origin; }

bool Widget::ContainsScreenPoint(Vec2 pixel) const {
  const Placement p = ComputePlacement();
  const auto inverse = p.toScreen.Inverse();
  if (!inverse) return false;  // flattened to a line or a point: nothing to hit
  // Testing in the widget's own frame keeps the check exact for turned widgets, where ScreenRect
  // would be too large.
  return Rect::FromMinSize(-pivot * p.rectSize, p.rectSize).Contains(inverse->Apply(pixel));
}

bool Widget::SetScreenPosition(Vec2 pixel) {
  if (!ParentWidget() && Owner().GetComponent<Canvas>()) return false;  // a root canvas covers its screen
  const ParentSpace parent = ComputeParentSpace();
  const auto inverse = parent.toScreen.Inverse();
  if (!inverse) return false;
  const Vec3 offset = Owner().GetTransform().LocalPosition();
  // Solves ComputePlacement's origin sum for anchoredPosition.
  anchoredPosition = inverse->Apply(pixel) - AnchorPointIn(parent) - Vec2(offset.x, offset.y);
  return true;
}

void Widget::SetRectSize(Vec2 rectSize) {
  const Vec2 parentSize = ComputeParentSpace().rectSize;
  // In a parent 400 wide with anchors 0..1, asking for 300 stores -100.
  size = rectSize - (anchorMax - anchorMin) * parentSize;
}

bool Widget::IsRaycastTarget() const {
  for (const UiBehaviour* b : Owner().GetComponents<UiBehaviour>())
    if (b->IsActiveAndEnabled() && b->IsRaycastTarget()) return true;
  return false;
}

}  // namespace engine
