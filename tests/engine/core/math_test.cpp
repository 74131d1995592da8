#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/math.h"

namespace {

using engine::Quat;
using engine::Vec3;

// The conversions written out with every call to the library's trigonometry: the
// engine's own must give these very bits, a seeded game replays from them.
Quat PlainQuatFromEuler(const Vec3& d) {
  const Vec3 r = glm::radians(d);
  return glm::normalize(glm::angleAxis(r.y, Vec3(0, 1, 0)) * glm::angleAxis(r.x, Vec3(1, 0, 0)) *
                        glm::angleAxis(r.z, Vec3(0, 0, 1)));
}

Vec3 PlainEulerFromQuat(const Quat& q) {
  const engine::Mat4 m = glm::mat4_cast(q);
  const float sx = std::clamp(-m[2][1], -1.0f, 1.0f);
  float x = std::asin(sx), y, z;
  if (std::abs(sx) < 0.9999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0.0f;
  }
  Vec3 deg = glm::degrees(Vec3(x, y, z));
  for (int i = 0; i < 3; ++i)
    if (deg[i] < 0) deg[i] += 360.0f;
  return deg;
}

template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Yaw-only turns (both signs of zero on the other axes), tilts, and the gimbal.
const Vec3 kAngles[] = {
    {0, 0, 0},      {-0.0f, 0, -0.0f}, {0, 37.5f, 0},    {-0.0f, 212.25f, 0}, {0, -90, -0.0f},
    {0, 359.99f, 0}, {0, 180, 0},      {12, 80, 0},      {0, 80, -7.5f},      {350, 10, 5},
    {90, 45, 0},    {270, 300, 0},     {89.99f, 1, 2},   {-45, -30, -60},     {1e-30f, 33, 0},
};

}  // namespace

TEST(Rotation, EulerConversionsGiveThePlainFormulasBits) {
  for (const Vec3& e : kAngles) {
    const Quat q = engine::QuatFromEuler(e);
    EXPECT_TRUE(SameBits(q, PlainQuatFromEuler(e))) << e.x << " " << e.y << " " << e.z;
    EXPECT_TRUE(SameBits(engine::EulerFromQuat(q), PlainEulerFromQuat(q))) << e.x << " " << e.y << " " << e.z;
    // The other sign of the same rotation, whose matrix differs in its last bits.
    EXPECT_TRUE(SameBits(engine::EulerFromQuat(-q), PlainEulerFromQuat(-q))) << e.x << " " << e.y << " " << e.z;
  }
  // Yaw-only rotations with every sign of their zero components: the signs reach
  // the angles read back.
  for (float w : {0.8f, -0.8f})
    for (float y : {0.6f, -0.6f})
      for (float x : {0.0f, -0.0f})
        for (float z : {0.0f, -0.0f}) {
          const Quat q(w, x, y, z);
          EXPECT_TRUE(SameBits(engine::EulerFromQuat(q), PlainEulerFromQuat(q))) << w << " " << x << " " << y << " " << z;
          const Vec3 e = PlainEulerFromQuat(q);
          EXPECT_TRUE(SameBits(engine::QuatFromEuler(e), PlainQuatFromEuler(e))) << w << " " << x << " " << y << " " << z;
        }
}

TEST(Rotation, EulerAnglesRoundTripAwayFromTheGimbal) {
  for (const Vec3& e : kAngles) {
    if (std::abs(std::cos(glm::radians(e.x))) < 0.02f) continue;  // pitch near ±90: yaw and roll mix
    const Quat q = engine::QuatFromEuler(e);
    const Quat back = engine::QuatFromEuler(engine::EulerFromQuat(q));
    EXPECT_NEAR(std::abs(glm::dot(q, back)), 1.0f, 1e-5f) << e.x << " " << e.y << " " << e.z;
    // A turn about the vertical axis alone reads back as that yaw, with no pitch or roll.
    if (e.x == 0 && e.z == 0) {
      const Vec3 r = engine::EulerFromQuat(q);
      EXPECT_EQ(r.x, 0.0f);
      EXPECT_EQ(r.z, 0.0f);
      const float off = std::fmod(r.y - e.y + 720.0f, 360.0f);
      EXPECT_LT(std::min(off, 360.0f - off), 1e-3f) << e.y;
    }
  }
}
