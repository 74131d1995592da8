#pragma once
// Math vocabulary of the engine: metres, y up; a yaw of 0 faces +Z and 90 faces +X.
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtx/quaternion.hpp>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

// Colours are four floats (r, g, b, a) in [0, 1].
struct Color {
  float r = 1, g = 1, b = 1, a = 1;
  bool operator==(const Color&) const = default;
  static Color Lerp(const Color& x, const Color& y, float t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
  }
};

inline const Quat kIdentityQuat{1.0f, 0.0f, 0.0f, 0.0f};

// Euler angles in degrees, applied Z, then X, then Y (yaw last), as editors of
// left-handed engines show them; with y up a yaw of 90 turns +Z into +X.
Quat QuatFromEuler(const Vec3& degrees);
Vec3 EulerFromQuat(const Quat& q);

// Rotation about the vertical axis by `degrees`.
Quat QuatFromYaw(float degrees);
// Yaw in degrees of a direction on the ground plane, 0 for +Z, 90 for +X.
float YawOf(const Vec3& direction);

// Rotation that turns +Z into `forward` with `up` kept as vertical as possible.
Quat LookRotation(const Vec3& forward, const Vec3& up = Vec3(0, 1, 0));

inline Vec3 Forward(const Quat& q) { return q * Vec3(0, 0, 1); }
inline Vec3 Right(const Quat& q) { return q * Vec3(1, 0, 0); }
inline Vec3 Up(const Quat& q) { return q * Vec3(0, 1, 0); }

float MoveTowards(float current, float target, float maxDelta);
Vec3 MoveTowards(const Vec3& current, const Vec3& target, float maxDistance);
float Clamp01(float v);
float InverseLerp(float a, float b, float v);

}  // namespace engine
