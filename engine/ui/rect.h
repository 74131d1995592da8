#pragma once
// Axis-aligned rectangle, min corner and max corner, in the units of the frame
// it is given in (screen pixels for ScreenRect, canvas units for LocalRect).
#include "engine/core/math.h"

namespace engine {

struct Rect {
  Vec2 min{0.0f};
  Vec2 max{0.0f};

  static Rect FromMinSize(Vec2 min, Vec2 size) { return {min, min + size}; }
  float Width() const { return max.x - min.x; }
  float Height() const { return max.y - min.y; }
  Vec2 Size() const { return max - min; }
  Vec2 Center() const { return (min + max) * 0.5f; }
  // Edges included: a point on the border of two rectangles hits both.
  bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  bool operator==(const Rect&) const = default;
};

}  // namespace engine
