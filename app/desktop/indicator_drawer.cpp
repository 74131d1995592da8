/*
 * Paints one marker widget onto an ImGui draw list, working from the widget's four screen corners
 * so that any turn or stretch they carry shows in the shape. A BOX becomes four corner brackets;
 * any other type becomes a notched arrow along the widget's own right side. Points are computed
 * with y up and flipped to ImGui's y down as they are handed over.
 */
#include "desktop/indicator_drawer.h"

#include <imgui.h>

#include <algorithm>
#include <array>

#include "engine/scene/scene_object.h"
#include "engine/ui/image.h"
#include "engine/ui/widget.h"
#include "ui/off_screen_indicator.h"

namespace {

ImU32 ToIm(const engine::Color& c, float alpha = 1.0f) {
  auto b = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a * alpha));
}

}  // namespace

bool DrawIndicatorWidget(const engine::Widget& widget, ImDrawList* dl, float screenHeight) {
  const auto* marker = widget.Owner().GetComponent<Indicator>();
  if (!marker) return false;
  const engine::Image* img = marker->IndicatorImage();
  // A hidden image still returns true: the widget is a marker, so its plain rectangle must not
  // appear instead.
  if (!img || !img->IsActiveAndEnabled()) return true;
  const std::array<engine::Vec2, 4> c = widget.ScreenCorners();  // bottom-left, top-left, top-right, bottom-right
  auto im = [screenHeight](engine::Vec2 p) { return ImVec2(p.x, screenHeight - p.y); };
  const engine::Vec2 centre = (c[0] + c[2]) * 0.5f;
  const engine::Vec2 ax = (c[2] + c[3]) * 0.5f - centre;  // toward the marker's right: where the arrow points
  const engine::Vec2 ay = (c[1] + c[2]) * 0.5f - centre;
  // Half the widget's width, so a marker 40 pixels wide gives 20.
  const float size = std::max(2.0f, glm::length(ax));
  const ImU32 fill = ToIm(img->color);
  const ImU32 edge = IM_COL32(10, 18, 30, 230);
  if (marker->Type() == IndicatorType::BOX) {
    // Corner brackets read as a target frame and keep the rival itself visible.
    const float t = std::max(2.0f, size * 0.12f);
    for (int i = 0; i < 4; ++i) {
      const engine::Vec2 corner = c[i];
      // Adding 3 modulo 4 steps back one corner without going negative: corner 0 has neighbours 3
      // and 1.
      const engine::Vec2 toPrev = (c[(i + 3) % 4] - corner) * 0.3f;
      const engine::Vec2 toNext = (c[(i + 1) % 4] - corner) * 0.3f;
      const ImVec2 pts[3] = {im(corner + toPrev), im(corner), im(corner + toNext)};
      // Drawn first and 3 pixels wider, leaving a dark rim of 1.5 pixels on both sides of the
      // coloured line.
      dl->AddPolyline(pts, 3, edge, 0, t + 3.0f);
      dl->AddPolyline(pts, 3, fill, 0, t);
    }
    return true;
  }
  const ImVec2 tip = im(centre + ax);
  const ImVec2 left = im(centre - ax * 0.6f + ay * 0.85f);
  const ImVec2 right = im(centre - ax * 0.6f - ay * 0.85f);
  const ImVec2 notch = im(centre - ax * 0.25f);
  const ImVec2 pts[4] = {tip, left, notch, right};
  // The notch makes the outline concave, which a convex fill cannot take, so two triangles share
  // the edge from tip to notch.
  dl->AddConvexPolyFilled(pts, 3, fill);  // tip, left, notch
  const ImVec2 other[3] = {tip, notch, right};
  dl->AddConvexPolyFilled(other, 3, fill);
  const bool danger = marker->Type() == IndicatorType::DANGERARROW;
  dl->AddPolyline(pts, 4, danger ? IM_COL32(255, 210, 63, 255) : edge, ImDrawFlags_Closed,
                  std::max(2.0f, size * (danger ? 0.14f : 0.08f)));
  return true;
}
