#include "engine/physics/query_shapes.h"

#include <algorithm>
#include <cmath>

namespace engine::physics_detail {

namespace {

using D3 = glm::dvec3;

double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }

}  // namespace

double SegmentSegmentDistanceSq(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1) {
  const D3 a0(p0), b0(q0);
  const D3 d1 = D3(p1) - a0, d2 = D3(q1) - b0, r = a0 - b0;
  const double a = glm::dot(d1, d1), e = glm::dot(d2, d2), f = glm::dot(d2, r);
  double s = 0.0, t = 0.0;
  if (a <= 0.0 && e <= 0.0) return glm::dot(r, r);
  if (a <= 0.0) {
    t = Clamp01(f / e);
  } else {
    const double c = glm::dot(d1, r);
    if (e <= 0.0) {
      s = Clamp01(-c / a);
    } else {
      const double b = glm::dot(d1, d2);
      const double denom = a * e - b * b;
      // Near-parallel segments: any s works once t and s are clamped in turn,
      // and a tiny denominator would only add noise.
      s = denom > 1e-12 * a * e ? Clamp01((b * f - c * e) / denom) : 0.0;
      t = (b * s + f) / e;
      if (t < 0.0) {
        t = 0.0;
        s = Clamp01(-c / a);
      } else if (t > 1.0) {
        t = 1.0;
        s = Clamp01((b - c) / a);
      }
    }
  }
  const D3 gap = (a0 + d1 * s) - (b0 + d2 * t);
  return glm::dot(gap, gap);
}

double SegmentBoxDistanceSq(const Vec3& a, const Vec3& b, const QueryBox& box) {
  // In box space the squared distance along the segment is convex and, between
  // the parameters where the segment crosses a face plane, one quadratic: the
  // minimum is the best of the per-piece minima.
  const D3 rel = D3(a) - D3(box.center), dir = D3(b) - D3(a);
  double p[3], u[3], h[3];
  for (int k = 0; k < 3; ++k) {
    const D3 axis(box.axis[k]);
    p[k] = glm::dot(rel, axis);
    u[k] = glm::dot(dir, axis);
    h[k] = box.halfExtents[k];
  }
  auto distanceSq = [&](double t) {
    double sum = 0.0;
    for (int k = 0; k < 3; ++k) {
      const double out = std::abs(p[k] + t * u[k]) - h[k];
      if (out > 0.0) sum += out * out;
    }
    return sum;
  };

  double cuts[8];
  int count = 0;
  cuts[count++] = 0.0;
  for (int k = 0; k < 3; ++k) {
    if (u[k] == 0.0) continue;
    for (double plane : {-h[k], h[k]}) {
      const double t = (plane - p[k]) / u[k];
      if (!(t > 0.0 && t < 1.0)) continue;
      int i = count++;
      for (; i > 0 && cuts[i - 1] > t; --i) cuts[i] = cuts[i - 1];  // at most 8: insertion
      cuts[i] = t;
    }
  }
  cuts[count++] = 1.0;

  double best = distanceSq(0.0);
  for (int i = 0; i + 1 < count && best > 0.0; ++i) {
    const double t0 = cuts[i], t1 = cuts[i + 1];
    const double mid = 0.5 * (t0 + t1);
    // The piece's quadratic: only the axes outside the slab at its middle count.
    double qa = 0.0, qb = 0.0;
    for (int k = 0; k < 3; ++k) {
      const double x = p[k] + mid * u[k];
      if (x > h[k]) {
        qa += u[k] * u[k];
        qb += (p[k] - h[k]) * u[k];
      } else if (x < -h[k]) {
        qa += u[k] * u[k];
        qb += (p[k] + h[k]) * u[k];
      }
    }
    const double t = qa > 0.0 ? std::clamp(-qb / qa, t0, t1) : t0;
    best = std::min({best, distanceSq(t), distanceSq(t1)});
  }
  return best;
}

bool Overlaps(const QueryCapsule& x, const QueryCapsule& y) {
  const double reach = static_cast<double>(x.radius) + static_cast<double>(y.radius);
  return SegmentSegmentDistanceSq(x.a, x.b, y.a, y.b) <= reach * reach;
}

bool Overlaps(const QueryCapsule& x, const QueryBox& box) {
  const double r = x.radius;
  return SegmentBoxDistanceSq(x.a, x.b, box) <= r * r;
}

}  // namespace engine::physics_detail
