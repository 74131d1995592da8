#pragma once
// Widget: the rectangle of a UI element, one per scene object of a UI tree.
//
// A UI tree is a Canvas object and its descendants; each object of it carries
// one Widget (the components Image, Text, Button ... add it when missing). A
// widget's parent widget is the nearest ancestor object with a Widget; a widget
// without one, and not a root canvas itself, is placed on the screen directly.
//
// Units and frames. Fields are in canvas units: screen pixels, unless the root
// canvas scales its tree (Canvas::referenceHeight). x right, y up. A widget's
// own frame has its origin at its pivot.
//   rect size     = (anchorMax - anchorMin) * parent size + size    (each axis >= 0)
//   anchor point  = parent rect min + parent size * (anchorMin + (anchorMax - anchorMin) * pivot)
//   pivot point   = anchor point + anchoredPosition + Transform local position (x, y)
// so anchors 0..1 on both axes with size 0 fill the parent, and anchors at a
// corner keep the widget at a fixed offset from that corner on any screen.
//
// The object's Transform adds an animation layer on top of the anchored layout:
// its local position (x, y) offsets the pivot, its local rotation turns the
// widget about its pivot (drawn; the bounding box is used by ScreenRect), its
// local scale (x, y) scales it and its children about the pivot. Layouts only
// write anchoredPosition, so tweens of the Transform survive them. The z of
// positions and Transform::Position() have no meaning for widgets.
//
// The Widget component's own enabled flag is not used: an element is shown
// while its object is active in the hierarchy and its component enabled.
#include <array>

#include "engine/core/math.h"
#include "engine/scene/component.h"
#include "engine/ui/affine2.h"
#include "engine/ui/rect.h"

namespace engine {

class Canvas;

class Widget : public Component {
 public:
  // ---- configuration (canvas units; read live, so writes apply at once) ----
  Vec2 anchorMin{0.5f, 0.5f};  // fractions 0..1 of the parent rectangle (outside: extrapolated)
  Vec2 anchorMax{0.5f, 0.5f};
  Vec2 pivot{0.5f, 0.5f};      // fraction 0..1 of the own rectangle: (0, 0) bottom-left
  Vec2 anchoredPosition{0.0f};
  Vec2 size{100.0f, 100.0f};   // added to the anchors' span (the whole size when anchors meet)

  // Nearest ancestor's Widget, or null at the top of a tree.
  Widget* ParentWidget() const;
  // The Canvas at the top of this widget's tree (its own object included), or
  // null when the tree has none.
  Canvas* RootCanvas() const;

  // Size of the rectangle in canvas units (each axis >= 0).
  Vec2 RectSize() const;
  // The rectangle in the widget's own frame (origin at the pivot).
  Rect LocalRect() const;
  // Anchor point in the parent's frame: where anchoredPosition is measured from.
  Vec2 AnchorPoint() const;

  // On-screen geometry in screen pixels (origin bottom-left, y up). For a tree
  // under a world-space canvas these are in the canvas's plane instead (canvas
  // units, origin at the canvas pivot); the app maps them through the canvas's
  // Transform.
  //   Corners: bottom-left, top-left, top-right, bottom-right of the own
  //   rectangle, turned and scaled as drawn.
  std::array<Vec2, 4> ScreenCorners() const;
  // Bounding box of the corners.
  Rect ScreenRect() const;
  // The pivot point.
  Vec2 ScreenPosition() const;
  // Whether `pixel` lies on the drawn (turned, scaled) rectangle, edges included.
  bool ContainsScreenPoint(Vec2 pixel) const;
  // Moves anchoredPosition so the pivot lands on `pixel` (the Transform offset
  // is kept). False, and nothing changes, for a root canvas or when a scale of
  // 0 up the chain makes the point unreachable.
  bool SetScreenPosition(Vec2 pixel);
  // Sets `size` so that RectSize() becomes `rectSize` with the current anchors.
  void SetRectSize(Vec2 rectSize);

  // Own frame -> screen pixels (see ScreenCorners for world-space canvases).
  Affine2 LocalToScreen() const;
  // Whether any enabled component of this object catches clicks (an Image or
  // Text with raycastTarget, a Button, a Toggle).
  bool IsRaycastTarget() const;

 private:
  struct Placement {
    Affine2 toScreen;      // own frame -> screen
    Vec2 rectSize{0.0f};   // canvas units
  };
  struct ParentSpace {
    Affine2 toScreen;      // parent frame -> screen
    Vec2 rectMin{0.0f};    // parent rectangle in the parent frame
    Vec2 rectSize{0.0f};
  };
  Placement ComputePlacement() const;
  ParentSpace ComputeParentSpace() const;
  Vec2 AnchorPointIn(const ParentSpace& parent) const;
  // Placement of a root canvas, which covers the screen (or its own size in the world).
  Placement RootCanvasPlacement(const Canvas& canvas) const;
};

}  // namespace engine
