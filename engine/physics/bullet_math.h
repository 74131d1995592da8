/*
 * Plain value conversions by component, both ways for vectors and quaternions but only toward
 * Bullet for a whole pose.
 */
#pragma once
// Internal: conversions between engine math and Bullet's (engine/physics only).
#include <btBulletDynamicsCommon.h>

#include "engine/core/math.h"

namespace engine::physics_detail {

inline btVector3 ToBt(const Vec3& v) { return {v.x, v.y, v.z}; }
inline btQuaternion ToBt(const Quat& q) { return {q.x, q.y, q.z, q.w}; }
inline btTransform ToBt(const Vec3& p, const Quat& q) { return btTransform(ToBt(q), ToBt(p)); }
inline Vec3 ToVec3(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
// Quat's constructor takes w first, while btQuaternion's takes it last.
inline Quat ToQuat(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

}  // namespace engine::physics_detail
