#include "engine/core/math.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The arc sine of a zero and the arc tangent of a zero over a positive value are
// that zero, its sign kept: reading a rotation about the vertical axis alone,
// most of the dinosaurs' every frame, skips those calls with the very same results.
float Asin(float v) { return v == 0.0f ? v : std::asin(v); }

float Atan2(float y, float x) { return y == 0.0f && x > 0.0f ? y : std::atan2(y, x); }

}  // namespace

Quat QuatFromEuler(const Vec3& d) {
  const Vec3 r = glm::radians(d);
  if (r.x == 0.0f && r.z == 0.0f) {
    // The sine and cosine of a zero half-angle are that zero and 1.
    const Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
    const Quat qx(1.0f, Vec3(1, 0, 0) * (r.x * 0.5f));
    const Quat qz(1.0f, Vec3(0, 0, 1) * (r.z * 0.5f));
    return glm::normalize(qy * qx * qz);
  }
  const Quat qx = glm::angleAxis(r.x, Vec3(1, 0, 0));
  const Quat qy = glm::angleAxis(r.y, Vec3(0, 1, 0));
  const Quat qz = glm::angleAxis(r.z, Vec3(0, 0, 1));
  return glm::normalize(qy * qx * qz);
}

Vec3 EulerFromQuat(const Quat& q) {
  // Inverse of QuatFromEuler (Y * X * Z order).
  const Mat4 m = glm::mat4_cast(q);
  const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
  float x = Asin(sx), y, z;
  if (std::abs(sx) < 0.9999f) {
    y = Atan2(m[2][0], m[2][2]);
    z = Atan2(m[0][1], m[1][1]);
  } else {
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  Vec3 deg = glm::degrees(Vec3(x, y, z));
  for (int i = 0; i < 3; ++i)
    if (deg[i] < 0) deg[i] += 360.0f;
  return deg;
}

Quat QuatFromYaw(float degrees) { return glm::angleAxis(glm::radians(degrees), Vec3(0, 1, 0)); }

float YawOf(const Vec3& d) { return glm::degrees(std::atan2(d.x, d.z)); }

Quat LookRotation(const Vec3& forward, const Vec3& up) {
  if (glm::length(forward) < 1e-6f) return kIdentityQuat;
  const Vec3 f = glm::normalize(forward);
  Vec3 r = glm::cross(up, f);
  if (glm::length(r) < 1e-6f) r = glm::cross(Vec3(0, 0, 1), f);  // looking straight up or down
  r = glm::normalize(r);
  const Vec3 u = glm::cross(f, r);
  glm::mat3 m(r, u, f);
  return glm::normalize(glm::quat_cast(m));
}

float MoveTowards(float current, float target, float maxDelta) {
  if (std::abs(target - current) <= maxDelta) return target;
  return current + (target > current ? maxDelta : -maxDelta);
}

Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance) {
  const Vec3 d = target - current;
  const float len = glm::length(d);
  if (len <= maxDistance || len < 1e-9f) return target;
  return current + d / len * maxDistance;
}

float Clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

float InverseLerp(float a, float b, float v) { return a == b ? 0.0f : Clamp01((v - a) / (b - a)); }

}  // namespace engine
