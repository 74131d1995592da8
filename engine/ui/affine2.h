#pragma once
// 2D affine map p -> origin + axisX * p.x + axisY * p.y: how a widget's own
// frame (origin at its pivot) lands on the screen, through its parents.
#include <cmath>
#include <optional>

#include "engine/core/math.h"

namespace engine {

struct Affine2 {
  Vec2 origin{0.0f};
  Vec2 axisX{1.0f, 0.0f};
  Vec2 axisY{0.0f, 1.0f};

  Vec2 Apply(Vec2 p) const { return origin + axisX * p.x + axisY * p.y; }
  Vec2 ApplyVector(Vec2 v) const { return axisX * v.x + axisY * v.y; }
  // This map after `inner`: (*this)(inner(p)).
  Affine2 Then(const Affine2& inner) const { return {Apply(inner.origin), ApplyVector(inner.axisX), ApplyVector(inner.axisY)}; }
  // None when the map flattens the plane (a scale of 0 somewhere up the chain).
  std::optional<Affine2> Inverse() const {
    const float det = axisX.x * axisY.y - axisY.x * axisX.y;
    if (!(std::fabs(det) > 1e-12f)) return std::nullopt;
    const Vec2 ix{axisY.y / det, -axisX.y / det};
    const Vec2 iy{-axisY.x / det, axisX.x / det};
    return Affine2{-(ix * origin.x + iy * origin.y), ix, iy};
  }
};

}  // namespace engine
