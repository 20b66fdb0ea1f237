#pragma once
// Sampling a clip's curves: linear between position and scale keys, spherical (with the arcs
// worked out when the clip was read) between rotation keys; the end keys hold outside them.
// Inline, so posing samples its tracks without a call each (AnimClip::SampleVec / SampleRot
// in platform/Animator.h are these same steps).
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Animator.h"

namespace dh::sampling {

/// The pair of keys around `time`: the index of the later one (1..size-1) and the fraction.
inline size_t Segment(const std::vector<AnimKey>& keys, float time, float& fraction) {
  auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const AnimKey& k) { return t < k.time; });
  size_t i = size_t(it - keys.begin());  // first key after `time`, 1..size-1 here
  float t0 = keys[i - 1].time, t1 = keys[i].time;
  fraction = t1 > t0 ? (time - t0) / (t1 - t0) : 1.0f;
  return i;
}

/// A position or scale curve at `time` (s).
inline Vec3 Vec(const std::vector<AnimKey>& keys, float time) {
  if (keys.empty()) return {};
  if (time <= keys.front().time) return keys.front().vec;
  if (time >= keys.back().time) return keys.back().vec;
  float f = 0;
  size_t i = Segment(keys, time, f);
  return Lerp(keys[i - 1].vec, keys[i].vec, f);
}

/// A rotation curve at `time` (s).
inline Quat Rot(const std::vector<AnimKey>& keys, float time) {
  if (keys.empty()) return Quat::Identity();
  if (time <= keys.front().time) return keys.front().rot;
  if (time >= keys.back().time) return keys.back().rot;
  float f = 0;
  size_t i = Segment(keys, time, f);
  const AnimKey& b = keys[i];
  if (b.arc <= 0) return Slerp(keys[i - 1].rot, b.rot, f);
  const Quat& a = keys[i - 1].rot;
  float wa = std::sin((1 - f) * b.arc) * b.invSinArc, wb = std::sin(f * b.arc) * b.invSinArc;
  return Quat{a.x * wa + b.rot.x * wb, a.y * wa + b.rot.y * wb, a.z * wa + b.rot.z * wb, a.w * wa + b.rot.w * wb};
}

}  // namespace dh::sampling
