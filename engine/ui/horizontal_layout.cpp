/*
 * Reads a row's padding from JSON and places the row's child widgets from left to right.
 * ForceRebuild first measures the content, then optionally resizes the row, and only then takes
 * the row's rectangle to position the children in.
 */
#include "engine/ui/horizontal_layout.h"

#include <vector>

#include "engine/scene/scene_object.h"

namespace engine {

bool FieldTraits<Padding>::Read(const nlohmann::json& j, Padding& out, FieldContext&, std::string& error) {
  // Sides that an object leaves out stay 0, and `out` is untouched when reading fails.
  float v[4] = {0, 0, 0, 0};
  if (j.is_array()) {
    if (!detail::ReadFloats(j, 4, v, error)) return false;
  } else if (j.is_object()) {
    const char* names[4] = {"left", "right", "top", "bottom"};
    for (auto it = j.begin(); it != j.end(); ++it) {
      int k = 0;
      while (k < 4 && it.key() != names[k]) ++k;
      if (k == 4 || !it->is_number()) return error = "padding field '" + it.key() + "' is not left/right/top/bottom with a number", false;
      v[k] = it->get<float>();
    }
  } else {
    return error = "expected " + Kind(), false;
  }
  out = {v[0], v[1], v[2], v[3]};
  return true;
}

void HorizontalLayout::ForceRebuild() {
  Widget& row = GetWidget();
  std::vector<Widget*> children;
  for (SceneObject* child : Owner().Children())
    if (child->IsAlive() && child->ActiveSelf())
      if (Widget* w = child->GetComponent<Widget>()) children.push_back(w);

  float content = 0.0f;
  for (size_t i = 0; i < children.size(); ++i) content += children[i]->RectSize().x + (i ? spacing : 0.0f);
  // Comes before LocalRect so that the children are placed in the resized row.
  if (fitContentWidth) row.SetRectSize(Vec2(content + padding.left + padding.right, row.RectSize().y));

  // Children's rectangles are placed in the row's own frame (origin at its pivot).
  const Rect r = row.LocalRect();
  const float left = r.min.x + padding.left;
  const float bottom = r.min.y + padding.bottom;
  const float innerWidth = r.Width() - padding.left - padding.right;
  const float innerHeight = r.Height() - padding.top - padding.bottom;
  // In a row 500 wide without padding, two children of 100 with spacing 20 make a content of 220;
  // centred, x starts 140 from the left edge. Content wider than the row makes the free space
  // negative, so centred children stick out equally on both sides.
  float x = left + (innerWidth - content) * HorizontalFactor(childAlignment);
  for (Widget* child : children) {
    const Vec2 s = child->RectSize();
    const float y = bottom + (innerHeight - s.y) * VerticalFactor(childAlignment);
    // (x, y) is the child's lower left corner: at x = 20, a width of 100 and a pivot of 0.5 put
    // the pivot point at 70.
    const Vec2 pivotPoint = Vec2(x, y) + child->pivot * s;
    child->anchoredPosition = pivotPoint - child->AnchorPoint();
    x += s.x + spacing;
  }
}

}  // namespace engine
