#pragma once
// The bot's small geometry: angles, flat distances, door leaves' swing, arriving.
#include <algorithm>
#include <cmath>

#include "platform/Math.h"

namespace dh::bot {

constexpr float kPi = 3.14159265f;
constexpr float kEyeHeight = 1.4f;  // m from the feet to the player's object (the camera's height)
constexpr float kBodyMiddle = 1.0f;  // m from an enemy's feet to the middle of its figure
constexpr float kGravity = 9.81f;    // m/s², the pull on a dart in flight
constexpr float kRearmDetour = 12;   // m out of the way it walks to take the gun back
constexpr float kDartDetour = 6;     // m more for each dart lying about
constexpr float kHeadDetour = 20;    // m out of the way for the dart on the head of an enemy just stunned
constexpr double kLookoutWait = 25;  // s at most at a lookout for an enemy's walk out of its room

inline float Deg(float rad) { return rad * 180.0f / kPi; }
inline float Rad(float deg) { return deg * kPi / 180.0f; }
// How far a door leaf stands swung from shut, in degrees, from its local rotation about the hinge.
inline float SwungDegrees(Quat q) { return 2 * Deg(std::acos(std::min(1.0f, std::fabs(q.w)))); }
inline float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
inline float Wrap(float deg) {
  deg = std::fmod(deg + 180.0f, 360.0f);
  if (deg < 0) deg += 360.0f;
  return deg - 180.0f;
}

// A walk's end that counts as arriving at `goal`: near it across, and on its floor (a thing on
// furniture or hanging on a wall is reached from the floor beside or under it).
inline bool Near(Vec3 end, Vec3 goal, float reach) {
  return Flat(end, goal) <= reach && end.y <= goal.y + 0.6f && end.y >= goal.y - 3.0f;
}

}  // namespace dh::bot
