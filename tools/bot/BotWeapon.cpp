// [SECTION] index (no section markers below; in the file's order)
//   ArmSteps          the gun and two darts as steps of the plan, once the layout is known
//   Rearm, TakeBack   back for the gun and the darts lying about (after a lock, a day's start, a stun)
//   LeaveWeaponStep   a gun step the walk keeps failing at is left out
//   FireAt, ShotAim   turning on an enemy in range and where to aim the dart
//   ShootTick, WatchShot   the shot, and telling a stun from a miss
// The stun gun: taken with its darts where the route allows, carried while the hand is free of
// the route's items, and fired at an enemy that comes on within range. A stunned enemy is left
// behind (it stays down a long while).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "bot/Bot.h"
#include "bot/BotMath.h"
#include "platform/Controls.h"
#include "platform/Log.h"

namespace dh::bot {


// The gun of the layout in play and the two darts nearest it on the floors above the basement,
// taken at the plan's first point with a free hand. Only once a layout is known, and only once.
void Bot::ArmSteps() {
  if (armed_ || !options_.skilled || !options_.weapons || !layoutKnown_ || rules_.weapon.empty() || !enemiesOn_) return;
  armed_ = true;
  int kind = -1;
  for (int k = 0; k < 64; ++k)
    if (rules_.check.kindName(k) == rules_.weapon) kind = k;
  std::string prefix;
  std::string tag = "/Layout" + std::to_string(layout_) + "/";
  for (const check::PlanStep& s : plan_.steps)
    if (size_t at = s.path.find(tag); at != std::string::npos) prefix = s.path.substr(0, at + tag.size());
  Thing gun = prefix.empty() ? nullptr : senses_.Find(prefix + rules_.weapon);
  if (!gun || kind < 0) return;
  Vec3 at = senses_.Position(gun);
  std::vector<std::pair<float, Thing>> darts;
  for (int i = 1; i <= 9; ++i)
    if (Thing dart = senses_.Find(prefix + rules_.ammo + std::to_string(i)); dart && senses_.Position(dart).y > -1.0f)
      darts.push_back({Flat(senses_.Position(dart), at) + std::fabs(senses_.Position(dart).y - at.y) * 4, dart});
  std::sort(darts.begin(), darts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<check::PlanStep> steps = {{check::PlanStep::Act::Take, senses_.Path(gun), kind}};
  for (size_t i = 0; i < darts.size() && i < 2; ++i) steps.push_back({check::PlanStep::Act::Take, senses_.Path(darts[i].second), -1});
  // Where the hand is free: before the first item taken after a lock is used (or before the step
  // at hand, when none is under way and it begins with a free hand).
  size_t at0 = phase_ == Phase::Step ? step_ : step_ + 1, where = plan_.steps.size() - 1;
  for (size_t i = at0; i < plan_.steps.size(); ++i)
    if (plan_.steps[i].act == check::PlanStep::Act::Take && (i == 0 || plan_.steps[i - 1].act != check::PlanStep::Act::Take) &&
        (i == 0 || i == at0 ? HeldKind() < 0 : plan_.steps[i - 1].act == check::PlanStep::Act::Use)) {
      where = i;
      break;
    }
  plan_.steps.insert(plan_.steps.begin() + long(where), steps.begin(), steps.end());
  Log::Info("bot: arming first: the " + rules_.weapon + " at " + Where(at) + " and " + std::to_string(steps.size() - 1) + " " +
            rules_.ammo + "s");
}

// The length of the walk from one place to another over the mesh (very long when none).
float Bot::WayLength(Vec3 from, Vec3 to) const {
  std::vector<Vec3> way;
  if (!senses_.HasMesh() || senses_.FindPath(from + Vec3{0, 0.2f, 0}, to, way) != check::PathStatus::Complete || way.empty()) return 1e6f;
  float length = 0;
  Vec3 at = from;
  for (Vec3 corner : way) {
    length += (corner - at).Length();
    at = corner;
  }
  return length;
}

// After a lock, the hand free again, or at a day's start with the hand empty: back for the gun
// (thrown down when a route item took the hand) where it lies near the way on, and for the darts
// seen lying near it since they were loaded (one that missed, one on a stunned enemy's head), as
// many as the gun has room for. With the gun in the hand already, the darts alone.
bool Bot::Rearm() {
  if (!options_.skilled || !options_.weapons || !armed_ || !enemiesOn_ || rules_.weapon.empty()) return false;
  bool dayStart = rearmDay_, afterStun = takeBackDarts_;
  rearmDay_ = false;
  takeBackDarts_ = false;
  if (afterStun && rules_.check.kindName(HeldKind()) == rules_.weapon && step_ < plan_.steps.size()) {
    Thing goal = senses_.Find(plan_.steps[step_].path);
    Vec3 feet = Feet(), next = goal ? senses_.Position(goal) : feet;
    if (TakeBack(nullptr, feet, next, kHeadDetour, 0)) return true;
  }
  if (rearmedAt_ == step_ && !dayStart) return false;
  const check::PlanStep& s = plan_.steps[step_];
  if (s.act != check::PlanStep::Act::Take || s.kind < 0) return false;
  if (!dayStart && (step_ == 0 || plan_.steps[step_ - 1].act != check::PlanStep::Act::Use)) return false;
  rearmedAt_ = step_;
  int held = HeldKind();
  bool inHand = held >= 0 && rules_.check.kindName(held) == rules_.weapon;
  auto gunSeen = itemsSeen_.find(rules_.weapon);
  if ((held >= 0 && !inHand) || gunSeen == itemsSeen_.end()) return false;
  Thing gun = gunSeen->second, goal = senses_.Find(s.path);
  if (!goal) return false;
  if (auto seen = itemsSeen_.find(rules_.check.kindName(s.kind)); seen != itemsSeen_.end()) goal = seen->second;
  Vec3 feet = Feet(), next = senses_.Position(goal), gunAt = inHand ? feet : senses_.Position(gun);
  float out = inHand ? 0 : WayLength(feet, gunAt) + WayLength(gunAt, next) - WayLength(feet, next);
  if (out > kRearmDetour) return false;
  return TakeBack(inHand ? nullptr : gun, gunAt, next, kDartDetour, out);
}

// Steps for the gun (when `gun` is not null) and the darts seen lying about since they were last
// loaded, a short way off the way from `from` to `next`, put in before the step at hand.
bool Bot::TakeBack(Thing gun, Vec3 from, Vec3 next, float dartDetour, float out) {
  bool inHand = !gun;
  std::vector<check::PlanStep> steps;
  if (gun) {
    int kind = -1;
    for (int k = 0; k < 64; ++k)
      if (rules_.check.kindName(k) == rules_.weapon) kind = k;
    steps.push_back({check::PlanStep::Act::Take, senses_.Path(gun), kind});
  }
  std::vector<std::pair<float, Thing>> darts;
  for (const auto& [name, dart] : itemsSeen_) {
    if (name.rfind(rules_.ammo, 0) != 0) continue;
    auto where = seenWhere_.find(dart);
    auto loaded = loadedAt_.find(dart);
    if (where == seenWhere_.end() || (loaded != loadedAt_.end() && loaded->second >= where->second.second)) continue;
    Vec3 at = where->second.first;
    float off = WayLength(from, at) + WayLength(at, next) - WayLength(from, next);
    if (off <= dartDetour) darts.push_back({off, dart});
  }
  std::sort(darts.begin(), darts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  int room = int(rules_.gunHolds) - darts_, taking = 0;
  for (const auto& [off, dart] : darts) {
    if (taking >= room) break;
    steps.push_back({check::PlanStep::Act::Take, senses_.Path(dart), -1});
    ++taking;
    out += off;
  }
  if (steps.empty() || (inHand && taking == 0) || darts_ + taking == 0) return false;  // an empty gun is no use
  plan_.steps.insert(plan_.steps.begin() + long(step_), steps.begin(), steps.end());
  char text[160];
  std::snprintf(text, sizeof text, "bot: back for %s%s%d %ss (%.0f m out of the way)", inHand ? "" : ("the " + rules_.weapon + " at " + Where(from)).c_str(),
                inHand ? "" : " and ", taking, rules_.ammo.c_str(), double(out));
  Log::Info(text);
  return true;
}

// A step of the gun's (a dart, the gun, a lookout) the walk or the aim keeps failing at: left
// out rather than given up on; the route's own steps go on.
bool Bot::LeaveWeaponStep(const std::string& what) {
  bool lookout = phase_ == Phase::Walk && goalName_.rfind("the lookout", 0) == 0;
  bool weaponStep = false;
  if (step_ < plan_.steps.size() && plan_.steps[step_].act == check::PlanStep::Act::Take) {
    int kind = plan_.steps[step_].kind;
    weaponStep = kind < 0 || rules_.check.kindName(kind) == rules_.weapon;
  }
  if (!lookout && !weaponStep) return false;
  Log::Info("bot: stuck " + what + " at " + Where(Feet()) + ", leaving it");
  if (!lookout) ++step_;
  stuck_ = 0;
  onArrive_ = nullptr;
  done_ = nullptr;
  onDone_ = nullptr;
  phase_ = Phase::Step;
  return true;
}

// An enemy in sight, on its feet, within range, and a loaded gun in the hand: turn on it and fire.
bool Bot::FireAt(const Known& e) {
  if (!options_.skilled || !options_.weapons || darts_ <= 0 || rules_.weapon.empty() || rules_.check.kindName(HeldKind()) != rules_.weapon) return false;
  if (e.seenDistance > rules_.weaponRange || e.downUntil > senses_.Now()) return false;
  target_ = e.name;
  shootStarted_ = senses_.Now();
  firedAt_ = 0;
  phase_ = Phase::Shoot;
  onArrive_ = nullptr;
  done_ = nullptr;
  onDone_ = nullptr;
  return true;
}

// The muzzle of the gun in the hand (the hand model's first child), else the eyes.
Vec3 Bot::Muzzle() const {
  Thing hand = senses_.Find(rules_.handPath);
  if (hand)
    for (Thing model : senses_.Children(hand))
      if (senses_.ShownOwn(model))
        if (std::vector<Thing> in = senses_.Children(model); !in.empty()) return senses_.Position(in.front());
  return senses_.Eye();
}

// How far off the crosshair would be on something along `direction` from the eyes (what the
// shot flies toward): the first thing on the line toward a point on the screen, found by halving
// the length of the line (no farther than the view reaches).
float Bot::CrosshairDistance(Vec3 direction) const {
  Vec3 eye = senses_.Eye();
  auto anything = [&](float length) {
    for (const RayThing& h : senses_.RayToward(eye + direction * length))
      if (!h.thing || !senses_.IsBelow(h.thing, player_)) return true;
    return false;
  };
  float lo = 0, hi = senses_.ViewDistance() - 0.01f;
  if (!anything(hi)) return hi;
  for (int i = 0; i < 8; ++i) {
    float mid = (lo + hi) / 2;
    (anything(mid) ? hi : lo) = mid;
  }
  return hi;
}

// Where to turn the view so that the dart strikes the middle of the figure: the body where it
// will be when the dart gets there (carried on by the motion its sightings show), raised by the
// dart's drop over that flight. The dart leaves the muzzle, beside and below the eyes, toward the
// point the crosshair is on: the view goes to the point of the muzzle's line as far off as that.
Vec3 Bot::ShotAim(const Known& e, float& flight) const {
  double now = senses_.Now();
  Vec3 eye = senses_.Eye(), muzzle = Muzzle(), body{};
  float speed = std::max(rules_.shotSpeed, 1.0f), t = 0;
  for (int i = 0; i < 4; ++i) {
    body = e.seen + e.moving * float(now - e.seenAt + t) + Vec3{0, kBodyMiddle, 0};
    t = (body - muzzle).Length() / speed;
  }
  flight = t;
  Vec3 aim = body + Vec3{0, 0.5f * kGravity * t * t, 0};
  // The point on the muzzle's line to `aim` as far from the eyes as the crosshair's point along
  // the look at it (twice over: the look moves the crosshair's point).
  Vec3 along = aim - muzzle, off = muzzle - eye, view = aim;
  along = along * (1 / std::max(along.Length(), 1e-3f));
  for (int i = 0; i < 2; ++i) {
    Vec3 look = view - eye;
    float s = CrosshairDistance(look * (1 / std::max(look.Length(), 1e-3f)));
    float b = off.x * along.x + off.y * along.y + off.z * along.z, c = off.Length() * off.Length() - s * s;
    if (b * b - c < 0 || s <= off.Length()) return aim;
    view = muzzle + along * (-b + std::sqrt(b * b - c));
  }
  return view;
}

void Bot::ShootTick() {
  hands_.SetJoystick({});
  double now = senses_.Now();
  auto k = known_.find(target_);
  if (k == known_.end()) {
    phase_ = Phase::Step;
    return;
  }
  Known& e = k->second;
  if (firedAt_ > 0) {
    WatchShot(e);
    return;
  }
  if (now - e.seenAt > 0.6 || now - shootStarted_ > 3) {  // out of sight: no shot
    phase_ = Phase::Step;
    return;
  }
  float flight = 0;
  Vec3 eye = senses_.Eye(), d = ShotAim(e, flight) - eye;
  float yaw = Deg(std::atan2(d.x, d.z)), pitch = Deg(std::atan2(-d.y, std::hypot(d.x, d.z)));
  Look(yaw, pitch);
  // On it: within about a hand's width at the figure's distance.
  float within = std::clamp(Deg(std::atan2(0.12f, std::max(e.seenDistance, 0.5f))), 0.4f, 2.0f);
  if (std::fabs(Wrap(yaw - senses_.Yaw())) < within && std::fabs(pitch - senses_.Pitch()) < within && e.seenAt >= now) {
    hands_.Press(Keys::F);
    --darts_;
    firedAt_ = now;
    flight_ = flight;
    firedFrom_ = e.seenDistance;
    char text[96];
    std::snprintf(text, sizeof text, "bot: fired at %s at %.1f m", target_.c_str(), double(firedFrom_));
    Log::Info(text);
  }
}

// After the shot: the figure seen knocked down is a stun; seen still up once the dart should
// have struck, or heard growling on a chase, a miss (and the next dart, if one is loaded). Out
// of sight, the view follows where it was going, and a step or two toward where it was last
// seen looks round the corner it went behind.
void Bot::WatchShot(Known& e) {
  double now = senses_.Now(), since = now - firedAt_;
  bool inSight = e.seenAt >= now;
  char text[96];
  if (inSight && e.downUntil > now) {
    if (stunnedAt_ < firedAt_) {
      ++stuns_;
      stunnedAt_ = now;
      std::snprintf(text, sizeof text, "bot: stunned %s at %.1f m", target_.c_str(), double(firedFrom_));
      Log::Info(text);
    }
    // A moment's look at the figure (the dart on its head shows), then on with the plan: it
    // stays down a while.
    Vec3 d = e.seen + Vec3{0, 0.3f, 0} - senses_.Eye();
    Look(Deg(std::atan2(d.x, d.z)), Deg(std::atan2(-d.y, std::hypot(d.x, d.z))));
    if (now - stunnedAt_ < 0.45) return;
    takeBackDarts_ = true;
    rearmedAt_ = size_t(-1);
    phase_ = Phase::Step;
    return;
  }
  if ((inSight && since > flight_ + 0.4) || e.chasingAt > firedAt_ + 0.05) {
    Log::Info("bot: missed " + target_);
    if (darts_ > 0 && inSight && e.seenDistance <= rules_.weaponRange) {
      firedAt_ = 0;  // the next dart at once
      shootStarted_ = now;
      return;
    }
    phase_ = Phase::Step;
    return;
  }
  if (since > 3.0) {
    Log::Info("bot: lost sight of " + target_ + " after the shot");
    phase_ = Phase::Step;
    return;
  }
  if (!inSight) {
    Vec3 guess = e.seen + e.moving * float(std::min(now - e.seenAt, 1.0)) + Vec3{0, kBodyMiddle, 0}, d = guess - senses_.Eye();
    Look(Deg(std::atan2(d.x, d.z)), Deg(std::atan2(-d.y, std::hypot(d.x, d.z))));
    Vec3 feet = Feet();
    if (now - e.seenAt > 0.25 && Flat(feet, e.seen) > 1.2f) {
      // Along the mesh, round the corner rather than into it.
      std::vector<Vec3> way;
      Vec3 next = e.seen;
      if (senses_.HasMesh() && senses_.FindPath(feet + Vec3{0, 0.2f, 0}, e.seen, way) != check::PathStatus::Invalid)
        for (Vec3 c : way)
          if (Flat(c, feet) > 0.3f) {
            next = c;
            break;
          }
      Steer(next, 0.6f);
    }
  }
}

}  // namespace dh::bot
