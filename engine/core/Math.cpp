/*
 * Builds rotations from directions, turns them back into Euler degrees, and measures and blends
 * them. It is stateless arithmetic, so calls may come in any order. The shared concern is
 * rounding: inputs to asin and acos are capped, near-zero lengths and divisors take their own
 * branches, and computed quaternions are normalized before they are returned.
 */
#include "platform/Math.h"

#include <algorithm>

namespace dh {

Quat Quat::Facing(Vec3 forward, Vec3 up) {
  Vec3 f = forward.Normalized();
  if (f.SqrLength() < 1e-12f) return Identity();
  Vec3 r = Cross(up, f);
  // Forward is parallel to up, so their cross product gives no axis. For a view straight up or
  // down, Right serves instead.
  if (r.SqrLength() < 1e-12f) r = Cross(Vec3::Right() * -1.0f, f).SqrLength() > 1e-12f ? Vec3::Right() : Vec3::Forward();
  r = r.Normalized();
  Vec3 u = Cross(f, r);
  // Columns r, u, f form the rotation matrix.
  float m00 = r.x, m01 = u.x, m02 = f.x;
  float m10 = r.y, m11 = u.y, m12 = f.y;
  float m20 = r.z, m21 = u.z, m22 = f.z;
  float trace = m00 + m11 + m22;
  Quat q;
  // The branch picks a component large enough to divide by. A half turn about Y has m11 = 1 and
  // m00 = m22 = -1, so s = 4 and q = (0, 1, 0, 0).
  if (trace > 0) {
    float s = std::sqrt(trace + 1.0f) * 2;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    float s = std::sqrt(1.0f + m00 - m11 - m22) * 2;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    float s = std::sqrt(1.0f + m11 - m00 - m22) * 2;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    float s = std::sqrt(1.0f + m22 - m00 - m11) * 2;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.Normalized();
}

Vec3 Quat::ToEuler() const {
  // Inverse of Y * X * Z.
  Vec3 f = (*this) * Vec3::Forward();
  Vec3 u = (*this) * Vec3::Up();
  Vec3 r = (*this) * Vec3::Right();
  float pitch = std::asin(std::clamp(-f.y, -1.0f, 1.0f));
  float yaw, roll;
  if (std::abs(f.y) < 0.9999f) {
    yaw = std::atan2(f.x, f.z);
    roll = std::atan2(r.y, u.y);
  } else {
    // Looking straight up or down: fold the roll into the yaw.
    yaw = std::atan2(-r.z, r.x);
    roll = 0;
  }
  // Maps -30 to 330 and snaps values just under 360 to 0.
  auto wrap = [](float deg) {
    float d = std::fmod(deg, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 360.0f - 1e-4f) d = 0;
    return d;
  };
  return {wrap(pitch * kRadToDeg), wrap(yaw * kRadToDeg), wrap(roll * kRadToDeg)};
}

float Angle(Quat a, Quat b) {
  float d = std::abs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  return 2.0f * std::acos(std::min(d, 1.0f)) * kRadToDeg;
}

Quat Slerp(Quat a, Quat b, float t) {
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  if (d < 0) {  // q and -q are the same turn: take the shorter arc
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  float wa = 1 - t, wb = t;
  // For nearly equal rotations sin(theta) vanishes, so the linear weights stand.
  if (d < 0.9995f) {
    float theta = std::acos(std::min(d, 1.0f));
    float s = std::sin(theta);
    wa = std::sin((1 - t) * theta) / s;
    wb = std::sin(t * theta) / s;
  }
  return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.Normalized();
}

}  // namespace dh
