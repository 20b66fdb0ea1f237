// [SECTION] index
//   leaves     where an open leaf stands, and going round its free end
//   opening    a shut door across the walk: E while looking at it
//   shutting   a door behind the bot, or a leaf that pens it in
#include <cmath>

#include "bot/Bot.h"
#include "bot/BotMath.h"
#include "platform/Controls.h"
#include "platform/Log.h"

namespace dh::bot {

// =============================================================================================
// [SECTION] leaves
// =============================================================================================

// The free end of a leaf: the hinge (its position) plus its width along its own x.
Vec3 Bot::LeafTip(Thing door) const {
  return senses_.Position(door) + senses_.Rotation(door) * Vec3{senses_.Scale(door).x, 0, 0};
}

// A point of the leaf the eyes see from here (the middle, else along its width and height),
// when the stair's wall or a frame hides its middle.
std::optional<Vec3> Bot::SeenPartOf(Thing door) const {
  Vec3 hinge = senses_.Position(door), mid = senses_.Middle(door);
  Vec3 along = senses_.Rotation(door) * Vec3{senses_.Scale(door).x, 0, 0};
  for (float f : {0.5f, 0.75f, 0.9f, 0.25f})
    for (float up : {0.0f, -0.4f, 0.4f}) {
      Vec3 p{hinge.x + along.x * f, mid.y + up, hinge.z + along.z * f};
      for (const RayThing& hit : senses_.RayToward(p)) {
        if (!hit.solid || (hit.thing && senses_.IsBelow(hit.thing, player_))) continue;
        if (hit.thing && (hit.thing == door || senses_.IsBelow(hit.thing, door))) return p;
        break;
      }
    }
  return std::nullopt;
}

// The mesh does not know where an open door's leaf stands: a straight line to `next` that runs
// into one goes round its free end instead.
Vec3 Bot::AroundLeaves(Vec3 next, Thing* leaf) {
  Vec3 feet = Feet();
  double now = senses_.Now();
  *leaf = nullptr;
  // Round a leaf's free end in two steps, once begun kept to: past the end on this side, then
  // across to the other.
  auto around = [&](Thing door, int stage, float side) -> Vec3 {
    Vec3 hinge = senses_.Position(door), along = senses_.Rotation(door) * Vec3{senses_.Scale(door).x, 0, 0};
    float l = std::max(std::hypot(along.x, along.z), 1e-3f);
    Vec3 u{along.x / l, 0, along.z / l}, normal{-u.z * side, 0, u.x * side};
    return hinge + along + u * 0.75f + (stage == 0 ? normal * 0.35f : normal * -0.45f);
  };
  if (rounding_ && senses_.Shown(rounding_) && now < roundingUntil_) {
    Vec3 target = around(rounding_, roundingStage_, roundingSide_);
    if (Flat(feet, target) < 0.35f) ++roundingStage_;
    if (roundingStage_ < 2) {
      *leaf = rounding_;
      return around(rounding_, roundingStage_, roundingSide_);
    }
  }
  rounding_ = nullptr;
  auto cross = [](float ax, float az, float bx, float bz, float cx, float cz, float dx, float dz) {
    auto side = [](float px, float pz, float qx, float qz, float rx, float rz) { return (qx - px) * (rz - pz) - (qz - pz) * (rx - px); };
    return (side(ax, az, bx, bz, cx, cz) > 0) != (side(ax, az, bx, bz, dx, dz) > 0) &&
           (side(cx, cz, dx, dz, ax, az) > 0) != (side(cx, cz, dx, dz, bx, bz) > 0);
  };
  for (Thing door : doors_) {
    if (!senses_.Shown(door)) continue;
    if (SwungDegrees(senses_.LocalRotation(door)) < 20) continue;  // shut: E opens it
    Vec3 hinge = senses_.Position(door);
    if (Flat(hinge, feet) > 3 || std::fabs(hinge.y - feet.y) > 1.5f) continue;
    Vec3 along = senses_.Rotation(door) * Vec3{senses_.Scale(door).x, 0, 0};
    Vec3 tip = hinge + along;
    if (!cross(feet.x, feet.z, next.x, next.z, hinge.x, hinge.z, tip.x, tip.z)) continue;
    float l = std::hypot(along.x, along.z);
    if (l < 1e-3f) continue;
    Vec3 u{along.x / l, 0, along.z / l};
    float mine = (feet.x - hinge.x) * -u.z + (feet.z - hinge.z) * u.x;
    float out = (feet.x - hinge.x) * u.x + (feet.z - hinge.z) * u.z;
    rounding_ = door;
    roundingSide_ = mine >= 0 ? 1.0f : -1.0f;
    roundingStage_ = out < l + 0.5f ? 0 : 1;
    roundingUntil_ = now + 4;
    *leaf = door;
    return around(door, roundingStage_, roundingSide_);
  }
  return next;
}

// =============================================================================================
// [SECTION] opening
// =============================================================================================

// A shut door across the next few metres of the walk: E while looking at it.
bool Bot::OpenDoorAhead() {
  Vec3 feet = Feet();
  double now = senses_.Now();
  for (Thing door : doors_) {
    if (!senses_.Shown(door)) continue;
    if (SwungDegrees(senses_.LocalRotation(door)) > 15) continue;  // open (or swinging)
    Vec3 mid = senses_.Middle(door);
    if (Flat(feet, mid) > 1.6f || std::fabs(mid.y - 1.05f - feet.y) > 1.2f) continue;
    if (auto it = doorTried_.find(door); it != doorTried_.end() && now - it->second < 1.5) continue;
    // The walk goes through its doorway: one of the path's first segments crosses the door's
    // plane within reach of its middle (a walk to a lock on the door stops short of it).
    Vec3 normal = senses_.Rotation(door) * Vec3{0, 0, 1};
    bool across = false;
    Vec3 a = feet;
    float walked = 0;
    for (size_t i = 1; i < corners_.size() && walked < 3 && !across; ++i) {
      Vec3 b = corners_[i];
      float da = (a.x - mid.x) * normal.x + (a.z - mid.z) * normal.z, db = (b.x - mid.x) * normal.x + (b.z - mid.z) * normal.z;
      if ((da < 0) != (db < 0) && std::fabs(da - db) > 1e-4f) {
        float t = da / (da - db);
        across = std::hypot(a.x + (b.x - a.x) * t - mid.x, a.z + (b.z - a.z) * t - mid.z) < 0.9f;
      }
      walked += Flat(a, b);
      a = b;
    }
    if (!across) continue;
    doorTried_[door] = now;
    std::string name = DoorName(door);
    Aim(door, mid, Keys::E, "open " + name);
    done_ = [this, door] { return SwungDegrees(senses_.LocalRotation(door)) > 20; };
    Thing way = senses_.Parent(door);
    Vec3 wayMid = way ? senses_.Position(way) : mid, wayNormal = way ? senses_.Rotation(way) * Vec3{0, 0, 1} : normal;
    float side = (feet.x - wayMid.x) * wayNormal.x + (feet.z - wayMid.z) * wayNormal.z;
    onDone_ = [this, name, door, side] {
      Log::Info("bot: opened " + name);
      closeBehind_ = door;
      closeSide_ = side;
      doorTried_[door] = senses_.Now();
      phase_ = Phase::Walk;
      nextPath_ = 0;
      progressAt_ = senses_.Now();
    };
    return true;
  }
  return false;
}

// =============================================================================================
// [SECTION] shutting
// =============================================================================================

// Through a door it opened and a step past it: E on the leaf swings it shut behind, so that
// nothing in the room left behind sees along the way on (an enemy opens a door it walks into).
bool Bot::CloseDoorBehind() {
  Thing door = closeBehind_;
  if (!options_.shutDoors || !door || !senses_.Shown(door)) return false;
  Thing way = senses_.Parent(door);
  if (!way) return false;
  Vec3 feet = Feet(), mid = senses_.Position(way), normal = senses_.Rotation(way) * Vec3{0, 0, 1};
  float side = (feet.x - mid.x) * normal.x + (feet.z - mid.z) * normal.z;
  float away = Flat(feet, mid);
  if (away > 3.0f || std::fabs(feet.y - mid.y) > 1.5f) {  // gone on another way: leave it
    closeBehind_ = nullptr;
    return false;
  }
  if ((side > 0) == (closeSide_ > 0) || std::fabs(side) < 0.9f) return false;  // not through yet
  closeBehind_ = nullptr;
  if (SwungDegrees(senses_.LocalRotation(door)) < 20) return false;  // shut already
  if (PathCrosses(door) || Near(feet, goal_, reach_ + 1.5f)) return false;  // back through it soon
  // Only between it and an enemy heard in the room behind: an open way back is quicker else.
  const Known* heard = EnemyHeard();
  if (!heard) return false;
  Vec3 them = heard->heard;
  if (((them.x - mid.x) * normal.x + (them.z - mid.z) * normal.z > 0) != (closeSide_ > 0)) return false;
  std::string name = DoorName(door);
  ShutLeaf(door, "close " + name + " behind", "bot: closed " + name + " behind it");
  return true;
}

// E on the leaf until it stands shut, then the walk goes on from where it is.
void Bot::ShutLeaf(Thing door, const std::string& why, const std::string& said) {
  doorTried_[door] = senses_.Now();
  Aim(door, senses_.Middle(door), Keys::E, why);
  done_ = [this, door] { return SwungDegrees(senses_.LocalRotation(door)) < 10; };
  onDone_ = [this, said] {
    Log::Info(said);
    WalkOn();
  };
}

// Whether the walk's next few metres go through this leaf's doorway.
bool Bot::PathCrosses(Thing leaf) const {
  Thing way = senses_.Parent(leaf);
  if (!way) return false;
  Vec3 mid = senses_.Position(way), normal = senses_.Rotation(way) * Vec3{0, 0, 1};
  Vec3 a = Feet();
  float walked = 0;
  for (size_t i = 1; i < corners_.size() && walked < 6; ++i) {
    Vec3 b = corners_[i];
    float da = (a.x - mid.x) * normal.x + (a.z - mid.z) * normal.z, db = (b.x - mid.x) * normal.x + (b.z - mid.z) * normal.z;
    if ((da < 0) != (db < 0) && std::fabs(da - db) > 1e-4f && std::fabs(a.y - mid.y) < 1.5f) {
      float t = da / (da - db);
      if (std::hypot(a.x + (b.x - a.x) * t - mid.x, a.z + (b.z - a.z) * t - mid.z) < 0.9f) return true;
    }
    walked += Flat(a, b);
    a = b;
  }
  return false;
}

// Penned in by open doors (two leaves swung into one corner): E on the nearest one that the
// walk does not go round, which swings it shut.
bool Bot::CloseLeafInTheWay() {
  Vec3 feet = Feet();
  Thing best = nullptr;
  float bestDistance = 1.3f;
  for (Thing door : doors_) {
    if (!senses_.Shown(door) || door == detour_ || PathCrosses(door)) continue;  // not the one to go through
    if (SwungDegrees(senses_.LocalRotation(door)) < 20) continue;
    Vec3 hinge = senses_.Position(door), tip = LeafTip(door);
    if (std::fabs(hinge.y - feet.y) > 1.5f) continue;
    float ex = tip.x - hinge.x, ez = tip.z - hinge.z, l2 = ex * ex + ez * ez;
    float k = l2 > 0 ? std::clamp(((feet.x - hinge.x) * ex + (feet.z - hinge.z) * ez) / l2, 0.0f, 1.0f) : 0;
    float d = std::hypot(hinge.x + ex * k - feet.x, hinge.z + ez * k - feet.z);
    if (d < bestDistance) best = door, bestDistance = d;
  }
  if (!best) return false;
  std::string name = DoorName(best);
  ShutLeaf(best, "close " + name, "bot: closed " + name + ", it was in the way");
  return true;
}

}  // namespace dh::bot
