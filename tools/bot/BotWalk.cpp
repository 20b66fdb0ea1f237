// [SECTION] index
//   legs       the way to the goal over the mesh and the ways (ladders, vents)
//   walking    following the leg, arriving, climbing, getting stuck
//   feeling    the body that does not answer the stick: a step aside to the side with room
//   steering   the joystick toward the next corner, clear of traps, leaves and small things
#include <cmath>

#include "bot/Bot.h"
#include "bot/BotMath.h"
#include "platform/Controls.h"
#include "platform/Log.h"

namespace dh::bot {

// =============================================================================================
// [SECTION] legs
// =============================================================================================

void Bot::BeginWalk(Vec3 goal, float reach, const std::string& what) {
  goal_ = goal;
  reach_ = reach;
  goalName_ = what;
  phase_ = Phase::Walk;
  nextPath_ = 0;
  bestLeft_ = 1e9f;
  progressAt_ = senses_.Now();
  viaLink_.reset();
  corners_.clear();
}

// The next leg: straight over the mesh to the goal, or to the first way (ladder, vent) of the
// shortest chain of ways that gets there.
void Bot::PlanLegs() {
  if (!senses_.HasMesh()) return;
  Vec3 from = Feet() + Vec3{0, 0.2f, 0};
  auto walkable = [&](Vec3 a, Vec3 b, float reach, std::vector<Vec3>& corners) {
    check::PathStatus st = senses_.FindPath(a, b, corners);
    return st != check::PathStatus::Invalid && !corners.empty() && Near(corners.back(), b, reach);
  };
  std::vector<Vec3> corners;
  if (walkable(from, goal_, reach_, corners)) {
    corners_ = corners;
    viaLink_.reset();
    return;
  }
  // Chains of up to three ways, breadth first.
  struct Node {
    Vec3 at;
    std::optional<size_t> first;
    int depth;
  };
  std::vector<Node> open{{from, std::nullopt, 0}};
  for (size_t i = 0; i < open.size(); ++i) {
    Node n = open[i];
    if (n.depth >= 3) continue;
    for (size_t k = 0; k < links_.size(); ++k) {
      const Link& l = links_[k];
      if (!senses_.Shown(l.from)) continue;
      std::vector<Vec3> leg;
      if (!walkable(n.at, l.start + Vec3{0, 0.2f, 0}, 1.0f, leg)) continue;
      std::optional<size_t> first = n.first ? n.first : std::optional<size_t>(k);
      std::vector<Vec3> rest;
      if (walkable(l.end, goal_, reach_, rest)) {
        viaLink_ = first;
        walkable(from, links_[*first].start + Vec3{0, 0.2f, 0}, 1.0f, corners_);
        return;
      }
      open.push_back({l.end, first, n.depth + 1});
    }
  }
  // No way there: as far as the mesh goes (getting stuck re-plans, and in the end gives up).
  senses_.FindPath(from, goal_, corners);
  corners_ = corners;
  viaLink_.reset();
}

// =============================================================================================
// [SECTION] walking
// =============================================================================================

void Bot::Walk() {
  double now = senses_.Now();
  // While the game holds the player (a capture under way, the day's card) the stick may move
  // nothing: no progress then is no sign of being stuck.
  bool held = ControlsGone();
  if (held) {
    progressAt_ = now;
    movedCheck_ = 0;
  }
  if (now >= nextPath_) {
    PlanLegs();
    nextPath_ = now + 0.5;
  }
  Vec3 feet = Feet();
  if (now < backOffUntil_) {  // a step back and aside, to come loose
    hands_.SetJoystick({0.7f, -0.7f});
    movedCheck_ = 0;
    return;
  }
  if (asideUntil_ > 0 && now < asideUntil_) {  // a step aside from what the body ran into
    Stick(aside_.x, aside_.z, 1.0f);
    movedCheck_ = 0;
    return;
  }
  if (ArriveAtLeg(feet, now)) return;
  if (OpenDoorAhead()) return;
  if (CloseDoorBehind()) return;

  // Progress: the way left must shrink now and then.
  float left = check::PathLength(corners_);
  if (left < bestLeft_ - 0.3f) {
    bestLeft_ = left;
    progressAt_ = now;
  } else if (now - progressAt_ > 4.0) {
    Stuck("walking to " + goalName_);
    return;
  }
  Vec3 legGoal = viaLink_ ? links_[*viaLink_].start : goal_;
  Vec3 next = legGoal;
  for (size_t i = 1; i < corners_.size(); ++i)
    if (Flat(feet, corners_[i]) > 0.3f) {
      next = corners_[i];
      break;
    }
  Vec3 toward = AroundLeaves(next, &detour_);
  if (!held && Blocked(feet, toward, now)) return;
  Steer(toward, 1.0f);
}

// At the end of the leg: the goal (the walk's end), or a way to take (a ladder to climb, a
// vent to crawl through). False while the leg goes on.
bool Bot::ArriveAtLeg(Vec3 feet, double now) {
  Vec3 legGoal = viaLink_ ? links_[*viaLink_].start : goal_;
  float legReach = viaLink_ ? (links_[*viaLink_].key == Keys::L ? 0.3f : 0.9f) : reach_;
  bool atEnd = !corners_.empty() && Flat(feet, corners_.back()) < 0.25f && std::fabs(feet.y - corners_.back().y) < 0.6f;
  if (!Near(feet, legGoal, legReach) && !(atEnd && Near(feet, legGoal, legReach + 0.5f))) return false;
  hands_.SetJoystick({});
  if (!viaLink_) {
    phase_ = Phase::Step;
    auto arrive = std::move(onArrive_);
    onArrive_ = nullptr;
    if (arrive) arrive();
    return true;
  }
  const Link& l = links_[*viaLink_];
  lastFeet_ = feet;
  if (l.key == Keys::L) {
    phase_ = Phase::Climb;
    awaitUntil_ = now + 0.25;  // stand in the volume a moment, then L
    aimTries_ = 0;
    return true;
  }
  Aim(l.from, senses_.Middle(l.from), Keys::E, "crawl through " + l.name);
  Vec3 before = feet;
  std::string name = l.name;
  done_ = [this, before] { return Distance(Feet(), before) > 1.5f; };
  onDone_ = [this, name] {
    Log::Info("bot: crawled through " + name + " to " + Where(Feet()));
    WalkOn();
  };
  return true;
}

// On a ladder: L until the feet have gone up (or down) it.
void Bot::ClimbTick() {
  hands_.SetJoystick({});
  double now = senses_.Now();
  if (Distance(Feet(), lastFeet_) > 1.5f) {
    Log::Info("bot: climbed " + links_[*viaLink_].name + " to " + Where(Feet()));
    WalkOn();
  } else if (now >= awaitUntil_) {
    if (++aimTries_ > 6) {
      Stuck("climbing " + links_[*viaLink_].name);
      return;
    }
    if (aimTries_ > 1) Steer(links_[*viaLink_].start, 0.3f);  // into the ladder's volume
    hands_.Press(Keys::L);
    awaitUntil_ = now + 0.5;
  }
}

// The walk goes on from where the bot stands: a fresh path, progress counted from now.
void Bot::WalkOn() {
  phase_ = Phase::Walk;
  nextPath_ = 0;
  bestLeft_ = 1e9f;
  progressAt_ = senses_.Now();
}

void Bot::Stuck(const std::string& what) {
  ++stuck_;
  if (stuck_ >= 3 && LeaveWeaponStep(what)) return;
  if (stuck_ > 8 || senses_.Now() - stepStarted_ > 240) {
    Lose("gave up " + what + ", stuck at " + Where(Feet()));
    return;
  }
  Log::Info("bot: stuck " + what + " at " + Where(Feet()) + ", planning again");
  if (phase_ == Phase::Walk && CloseLeafInTheWay()) return;
  backOffUntil_ = senses_.Now() + 0.4 + 0.1 * stuck_;
  nextPath_ = backOffUntil_;
  bestLeft_ = 1e9f;
  progressAt_ = backOffUntil_;
  phase_ = Phase::Walk;
}

// =============================================================================================
// [SECTION] feeling
// =============================================================================================

// The game holds the player: the on-screen controls are gone (a capture, until the next day's
// card has gone), and the stick moves nothing.
bool Bot::ControlsGone() const { return !rules_.controls.empty() && !Shown(rules_.controls); }

// A flat direction turned by `angle` degrees (positive toward (-dz, dx), the side the
// sidestep's `side` names +1).
static void Turned(float dx, float dz, float angle, float& ox, float& oz) {
  float a = Rad(angle), c = std::cos(a), s = std::sin(a);
  ox = dx * c - dz * s;
  oz = dz * c + dx * s;
}

// Nothing solid within an arm's length of the feet that way, low, at the waist or at the
// head (the player's own body aside).
bool Bot::ClearAhead(float dx, float dz, float angle) const {
  float ox, oz;
  Turned(dx, dz, angle, ox, oz);
  for (float height : {0.35f, 0.9f, 1.4f})
    for (const RayThing& hit : senses_.RayAhead(Vec3{ox, 0, oz}, 0.9f, height))
      if (hit.solid && !(hit.thing && senses_.IsBelow(hit.thing, player_))) return false;
  return true;
}

// Which side of the way (+1 or -1, as Turned counts them) has more room: the clear directions
// a quarter and a half of a right angle and a right angle off it.
float Bot::SideWithRoom(float dx, float dz) const {
  int room = 0;
  for (float angle : {30.0f, 60.0f, 90.0f}) room += (ClearAhead(dx, dz, angle) ? 1 : 0) - (ClearAhead(dx, dz, -angle) ? 1 : 0);
  return room >= 0 ? 1.0f : -1.0f;
}

// The body answers the stick: over 0.4 s of walking the feet must get a fair part of the way.
// When they do not (held by something the mesh does not know and the ray ahead did not meet:
// a dart on a fallen figure's head beside the way, a low edge on the stairs, a thing thrown down
// by an open leaf), a step aside, first toward the side with room; when that does not move the
// body either, the next way round (the other side, more across, back). A step aside that got
// the body loose is kept to for a while as it goes past.
bool Bot::Blocked(Vec3 feet, Vec3 toward, double now) {
  if (asideUntil_ > 0) {  // a step aside just ended
    asideUntil_ = 0;
    if (Flat(feet, asideFrom_) > 0.12f) {
      asideTry_ = 0;
      bump_ = asideFrom_ + blockedWay_ * 0.5f;
      bumpSide_ = Vec3{aside_.x - blockedWay_.x * (aside_.x * blockedWay_.x + aside_.z * blockedWay_.z), 0,
                       aside_.z - blockedWay_.z * (aside_.x * blockedWay_.x + aside_.z * blockedWay_.z)};
      float l = std::hypot(bumpSide_.x, bumpSide_.z);
      if (l > 1e-3f) bumpSide_ = bumpSide_ * (1 / l);
      bumpUntil_ = now + 3;
    }
    movedFrom_ = feet;
    movedCheck_ = now;
    return false;
  }
  if (movedCheck_ <= 0 || now - movedCheck_ > 1.0) {  // a fresh count (the walk was off doing something else)
    movedFrom_ = feet;
    movedCheck_ = now;
    return false;
  }
  if (now - movedCheck_ < 0.4) return false;
  bool moved = Flat(feet, movedFrom_) > 0.25f || std::fabs(feet.y - movedFrom_.y) > 0.15f;
  movedFrom_ = feet;
  movedCheck_ = now;
  float dx = toward.x - feet.x, dz = toward.z - feet.z, len = std::hypot(dx, dz);
  if (moved) asideTry_ = 0;
  if (moved || len < 0.3f) return false;
  dx /= len;
  dz /= len;
  static const float kTurns[] = {50, -50, 100, -100, 150, -150};
  constexpr int n = int(sizeof kTurns / sizeof kTurns[0]);
  float side = SideWithRoom(dx, dz);
  for (int k = 0; k < n; ++k) {
    int i = (asideTry_ + k) % n;
    float angle = side * kTurns[i];
    if (k < n - 1 && !ClearAhead(dx, dz, angle)) continue;  // the rays meet something that way: the next
    asideTry_ = i + 1;
    Turned(dx, dz, angle, aside_.x, aside_.z);
    blockedWay_ = Vec3{dx, 0, dz};
    asideFrom_ = feet;
    asideUntil_ = now + 0.35;
    return true;
  }
  return false;
}

// =============================================================================================
// [SECTION] steering
// =============================================================================================

// The joystick toward a flat direction (unit length), in the view's frame.
void Bot::Stick(float dx, float dz, float speed) {
  float h = Rad(senses_.Yaw());
  float x = dx * std::cos(h) - dz * std::sin(h), y = dx * std::sin(h) + dz * std::cos(h);
  hands_.SetJoystick({x * speed, y * speed});
}

// The joystick toward a point (in the view's frame), and the view turned along the way.
void Bot::Steer(Vec3 toward, float speed) {
  Vec3 feet = Feet();
  float dx = toward.x - feet.x, dz = toward.z - feet.z;
  float len = std::hypot(dx, dz);
  if (len < 1e-3f) {
    hands_.SetJoystick({});
    return;
  }
  dx /= len;
  dz /= len;
  // Clear of the traps: a frame's touch volume reaches about a metre from it.
  float pushX = 0, pushZ = 0;
  for (Thing trap : traps_) {
    Vec3 at = senses_.Position(trap);
    if (at.y < feet.y - 0.3f || at.y > feet.y + 2.6f) continue;
    float ox = feet.x - at.x, oz = feet.z - at.z, d = std::hypot(ox, oz);
    if (d > 1.3f || d < 1e-3f) continue;
    pushX += ox / d * (1.3f - d) * 3;
    pushZ += oz / d * (1.3f - d) * 3;
  }
  // ... and of open door leaves, which the mesh does not know.
  for (Thing door : doors_) {
    if (!senses_.Shown(door) || SwungDegrees(senses_.LocalRotation(door)) < 20) continue;
    Vec3 hinge = senses_.Position(door), tip = LeafTip(door);
    if (std::fabs(hinge.y - feet.y) > 1.5f) continue;
    float ex = tip.x - hinge.x, ez = tip.z - hinge.z, l2 = ex * ex + ez * ez;
    float k = l2 > 0 ? std::clamp(((feet.x - hinge.x) * ex + (feet.z - hinge.z) * ez) / l2, 0.0f, 1.0f) : 0;
    float ox = feet.x - (hinge.x + ex * k), oz = feet.z - (hinge.z + ez * k), d = std::hypot(ox, oz);
    if (d > 0.65f || d < 1e-3f) continue;
    pushX += ox / d * (0.65f - d) * 4;
    pushZ += oz / d * (0.65f - d) * 4;
  }
  // ... and of small things in the way that the mesh does not know (a bag on the floor, an
  // item thrown down): round them on the side away from their middle. A figure (standing, or
  // knocked down) has no middle the ray tells: felt for a little to either side, it is rounded
  // on the side it is not on, or where both are alike, on the side with room.
  float sideX = -dz, sideZ = dx;
  for (const RayThing& hit : senses_.RayAhead(Vec3{dx, 0, dz}, 0.9f, 0.25f)) {
    if (!hit.solid || hit.fixed || (hit.thing && senses_.IsBelow(hit.thing, player_))) continue;
    float which;
    if (hit.figure) {
      auto figureThere = [&](float angle) {
        float ox, oz;
        Turned(dx, dz, angle, ox, oz);
        for (const RayThing& h : senses_.RayAhead(Vec3{ox, 0, oz}, 0.9f, 0.25f))
          if (h.figure) return true;
        return false;
      };
      bool plus = figureThere(30), minus = figureThere(-30);
      which = plus != minus ? (plus ? -1.0f : 1.0f) : SideWithRoom(dx, dz);
    } else {
      Vec3 c = hit.at;
      which = (c.x - feet.x) * sideX + (c.z - feet.z) * sideZ >= 0 ? -1.0f : 1.0f;
    }
    pushX += sideX * which * 1.2f;
    pushZ += sideZ * which * 1.2f;
    break;
  }
  // ... and to the side it stepped to from what it ran into, until past it.
  if (senses_.Now() < bumpUntil_) {
    float bx = bump_.x - feet.x, bz = bump_.z - feet.z;
    if (std::hypot(bx, bz) < 1.2f && bx * dx + bz * dz > 0) {
      pushX += bumpSide_.x * 0.8f;
      pushZ += bumpSide_.z * 0.8f;
    }
  }
  if (pushX != 0 || pushZ != 0) {
    dx += pushX;
    dz += pushZ;
    float l = std::hypot(dx, dz);
    dx /= l;
    dz /= l;
  }
  Stick(dx, dz, speed);
  // Along the way, or (for a moment) toward a sound: the walk goes on whichever way it looks.
  if (senses_.Now() < glanceUntil_) Look(glanceYaw_, 5.0f);
  else Look(Deg(std::atan2(dx, dz)), 8.0f);
}

// The view turned toward `yaw`, `pitch` (degrees) as a mouse turns it: at most 12 degrees of yaw
// and 8 of pitch a frame (a quick flick: about 720 degrees a second at 60 frames a second).
void Bot::Look(float yaw, float pitch) {
  float rate = senses_.LookRate();
  if (rate <= 0) return;
  float dyaw = std::clamp(Wrap(yaw - senses_.Yaw()), -12.0f, 12.0f);
  float dpitch = std::clamp(pitch - senses_.Pitch(), -8.0f, 8.0f);
  if (senses_.LookInverted()) dpitch = -dpitch;
  if (std::fabs(dyaw) > 0.01f || std::fabs(dpitch) > 0.01f) hands_.AddLook({dyaw / rate, dpitch / rate});
}

}  // namespace dh::bot
