#pragma once
// Inside the physics world: conversions to and from Bullet's types, and the constants that say
// how the world's records map onto Bullet objects (record kinds, broadphase groups, friction).
// Only the physics world's own source files include this.
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <cstdint>
#include <utility>

#include "engine/physics/PhysicsWorld.h"

namespace dh::phys {

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quat q) {
  Quat n = q.Normalized();
  return {n.x, n.y, n.z, n.w};
}
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
inline btTransform ToBt(Vec3 p, Quat q) { return btTransform(ToBt(q), ToBt(p)); }
inline btTransform Translation(const btVector3& v) { return btTransform(btQuaternion::getIdentity(), v); }
inline Pose FromBt(const btTransform& t) { return {FromBt(t.getOrigin()), FromBt(t.getRotation())}; }
inline Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
inline bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

/// Whether two axis-aligned boxes (min and max corners) meet, edges included.
inline bool BoxesMeet(const btVector3& mn1, const btVector3& mx1, const btVector3& mn2, const btVector3& mx2) {
  return mn1.x() <= mx2.x() && mx1.x() >= mn2.x() && mn1.y() <= mx2.y() && mx1.y() >= mn2.y() &&
         mn1.z() <= mx2.z() && mx1.z() >= mn2.z();
}

// Record kinds stored in btCollisionObject::m_userIndex2.
constexpr int kKindCollider = 1;
constexpr int kKindBody = 2;

// Broadphase groups. Which kinds of objects may form pairs at all.
constexpr int kGroupStatic = 1 << 0;         // solid static collider
constexpr int kGroupStaticTrigger = 1 << 1;  // trigger without a body
constexpr int kGroupDynamic = 1 << 2;        // dynamic body (its solid colliders)
constexpr int kGroupKinematic = 1 << 3;      // kinematic body (its solid colliders)
constexpr int kGroupBodyTrigger = 1 << 4;    // trigger attached to a body
constexpr int kGroupAll = 0x1F;
constexpr int kMaskStatic = kGroupDynamic | kGroupBodyTrigger;
constexpr int kMaskStaticTrigger = kGroupDynamic | kGroupKinematic | kGroupBodyTrigger;
constexpr int kMaskDynamic = kGroupAll;
constexpr int kMaskKinematic = kGroupDynamic | kGroupStaticTrigger | kGroupBodyTrigger;
constexpr int kMaskBodyTrigger = kGroupAll;

// A pair starts when its shapes are this close (m; negative = overlapping).
constexpr float kEnterDistance = 0.0f;
// Friction of every collider; Bullet multiplies the two of a pair, so a pair gets 0.6.
constexpr float kFriction = 0.7746f;
constexpr float kHullMargin = 0.01f;  // m

inline uint32_t NextGeneration(uint32_t g) { return g + 1 == 0 ? 1 : g + 1; }
inline uint64_t PairKey(int a, int b) {
  if (a > b) std::swap(a, b);
  return (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
}

}  // namespace dh::phys
