#pragma once
// HorizontalLayout: arranges the child widgets of its object in a row, left to
// right in hierarchy order, each keeping its own size.
//
// Children whose object is inactive (own flag) take no place. The layout
// writes only the children's anchoredPosition (their anchors, sizes and
// Transform offsets are kept), placing each child's rectangle in the padded
// area of the row: the row's content (children and spacing) is aligned inside
// that area horizontally, and each child vertically, by childAlignment.
//
// Positions are recomputed by ForceRebuild, and in every LateUpdate; call
// ForceRebuild after adding, removing or resizing children to read their
// positions at once (UiSystem::ForceLayoutRebuild does every row).
#include <string>

#include "engine/data/field_traits.h"
#include "engine/ui/alignment.h"
#include "engine/ui/ui_behaviour.h"

namespace engine {

// Inner margins of a layout, canvas units.
struct Padding {
  float left = 0.0f, right = 0.0f, top = 0.0f, bottom = 0.0f;
  bool operator==(const Padding&) const = default;
};

// Templates: [left, right, top, bottom] or {"left": .., "right": .., "top": .., "bottom": ..}.
template <>
struct FieldTraits<Padding> {
  static std::string Kind() { return "padding [left, right, top, bottom] or {left, right, top, bottom}"; }
  static bool Read(const nlohmann::json& j, Padding& out, FieldContext&, std::string& error);
};

class HorizontalLayout : public UiBehaviour {
 public:
  Padding padding;
  float spacing = 0.0f;  // between neighbours, canvas units (may be negative to overlap)
  Alignment childAlignment = Alignment::UpperLeft;
  // Resize the row's own width to its content plus padding (a scrolling row).
  bool fitContentWidth = false;

  // Places the children now.
  void ForceRebuild();

 protected:
  void LateUpdate() override { ForceRebuild(); }
};

}  // namespace engine
