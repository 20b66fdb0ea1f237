// [SECTION] index
//   sight and hearing   what was seen and heard, into the memory of each enemy
//   out of sight        back along the trail to a place the enemy cannot see, and waiting there
//   hiding places       into a wardrobe or under a bed, and out once the steps have gone
#include <cmath>

#include "bot/Bot.h"
#include "bot/BotMath.h"
#include "platform/Controls.h"
#include "platform/Log.h"

namespace dh::bot {

// =============================================================================================
// [SECTION] sight and hearing
// =============================================================================================

// How far round from straight ahead a caption's direction lies, in degrees (+ to the right).
static float DirectionDegrees(const std::string& d) {
  float side = d.find("left") != std::string::npos ? -1.0f : 1.0f;
  if (d.empty() || d == "ahead") return 0;
  if (d == "behind you") return 180;
  if (d.rfind("ahead, ", 0) == 0) return 50 * side;
  if (d.rfind("behind you, ", 0) == 0) return 130 * side;
  return 90 * side;  // "left", "right"
}

// What the eyes and ears got this frame, into the memory of each enemy: where it was seen and
// which way it faced; where steps came from (the direction heard, and the distance by their
// loudness: steps are as loud as the clip at a metre). Steps from outside the view turn the
// head toward them for a moment, as a player's would.
void Bot::Sense() {
  if (!enemiesOn_) return;
  double now = senses_.Now();
  for (const Sighting& s : senses_.EnemiesInView()) {
    Known& k = known_[s.name];
    k.name = s.name;
    // How it moves, from one sighting to the next (smoothed over about a fifth of a second).
    if (double dt = now - k.seenAt; dt > 1e-4 && dt < 0.5 && !s.down) {
      float w = float(std::min(1.0, dt / 0.2));
      k.moving = k.moving * (1 - w) + (s.at - k.seen) * (w / float(dt));
      k.moving.y = 0;
    } else {
      k.moving = {};
    }
    k.seen = s.at;
    k.facing = s.facing;
    k.seenAt = now;
    k.seenDistance = s.distance;
    k.downUntil = s.down ? std::max(k.downUntil, now + 90) : 0;  // down a long while; up again when seen up
  }
  Vec3 feet = Feet();
  std::vector<Sound> heard = senses_.Sounds();
  if (!options_.hearing) heard.clear();  // deaf: only what it sees warns it
  for (const Sound& sound : heard) {
    if (auto growl = rules_.chase.find(sound.clip); growl != rules_.chase.end() && sound.loudness > 1e-3f) {
      Known& k = known_[growl->second];
      k.name = growl->second;
      k.chasingAt = std::max(k.chasingAt, sound.at);
      continue;
    }
    auto who = rules_.steps.find(sound.clip);
    if (who == rules_.steps.end() || sound.loudness <= 1e-3f) continue;
    float dist = std::min(1 / sound.loudness, 30.0f), round = DirectionDegrees(sound.direction);
    float bearing = Rad(sound.yaw + round);
    Known& k = known_[who->second];
    k.name = who->second;
    k.heardAt = sound.at;
    k.heardDistance = dist;
    // Steps overhead or underfoot are on another floor: no danger until they come down (or up)
    // the stairs, where they are heard from a side again.
    k.heardAcross = sound.direction == "above you" || sound.direction == "below you";
    if (k.heardAcross) {
      k.heard = feet + Vec3{0, sound.direction == "above you" ? 3.0f : -3.0f, 0};
      continue;
    }
    k.heard = feet + Vec3{std::sin(bearing) * dist, 0, std::cos(bearing) * dist};
    if (dist < rules_.hearing + 3 && std::fabs(round) > senses_.FieldOfView() * 0.5f - 10 &&
        now > glanceUntil_ + 1.0 && k.seenAt < now - 0.5) {
      glanceYaw_ = Deg(bearing);
      glanceUntil_ = now + 0.7;
    }
  }
}

// With the loaded gun in the hand it neither hides nor falls back: it goes on and fires at an
// enemy that comes within range (hiding costs the time and the sight of the enemy the gun needs;
// measured, see docs/bot.md).
bool Bot::StandsItsGround() const {
  return options_.weapons && darts_ > 0 && !rules_.weapon.empty() && rules_.check.kindName(HeldKind()) == rules_.weapon;
}

// The nearest enemy the camera shows now, within `within` metres.
const Bot::Known* Bot::EnemyInSight(float within) const {
  double now = senses_.Now();
  const Known* best = nullptr;
  for (const auto& [name, k] : known_)
    if (k.seenAt >= now && k.seenDistance <= within && k.downUntil <= now && (!best || k.seenDistance < best->seenDistance)) best = &k;
  return best;
}

// The nearest enemy whose steps were heard just now within hearing on the bot's own floor (the
// captions' "footsteps close by").
const Bot::Known* Bot::EnemyHeard() const {
  double now = senses_.Now();
  const Known* best = nullptr;
  for (const auto& [name, k] : known_)
    if (k.heardAt > now - 0.8 && !k.heardAcross && k.heardDistance < rules_.hearing && k.downUntil <= now && (!best || k.heardDistance < best->heardDistance))
      best = &k;
  return best;
}

// An enemy's growl heard lately (it sounds once as a chase begins, which lasts a few seconds): one
// is on a chase, and a player it sees hide is found.
bool Bot::Chased() const {
  double now = senses_.Now();
  for (const auto& [name, k] : known_)
    if (k.chasingAt > now - 5.0 && k.downUntil <= now) return true;
  return false;
}

// On the way, an enemy in sight: back along the way it came to where the enemy is out of
// sight, and wait there until none has been seen for a while.
bool Bot::WatchEnemies() {
  double now = senses_.Now();
  Vec3 feet = Feet();
  if (trail_.empty() || (now - trailAt_ > 0.5 && Flat(trail_.back(), feet) > 0.75f)) {
    trail_.push_back(feet);
    trailAt_ = now;
    if (trail_.size() > 80) trail_.erase(trail_.begin());
  }
  if (!enemiesOn_ || (!options_.hiding && !options_.weapons) || hides_ >= 6 || dayShown_ || goingIn_) return false;
  const Known* e = EnemyInSight(rules_.sight);
  if (!e) {
    // Steps heard close by, of one not in sight: a hiding place right at hand is the safe side.
    if (const Known* heard = EnemyHeard(); heard && HideInside(*heard, heard->heard)) return true;
    return false;
  }
  // Ahead of it (a figure shows which way it faces) or close by: out of its way. Behind its
  // back, on.
  Vec3 to = feet - e->seen, facing = e->facing;
  // Armed, and it is near: stun it.
  if (FireAt(*e)) return true;
  float away = std::hypot(to.x, to.z), along = (to.x * facing.x + to.z * facing.z) / std::max(away, 1e-3f);
  if (away > 16 && along < std::cos(Rad(90))) return false;
  // Its back is turned but it comes this way, or it is close: into a hiding place near by, if
  // one is nearer than the enemy (one that watches the player go in looks inside).
  if (along < std::cos(Rad(90)) && HideInside(*e, e->seen)) return true;
  return Retreat(*e);
}

// =============================================================================================
// [SECTION] out of sight
// =============================================================================================

// Back along the way it came to the nearest earlier place out of the enemy's sight, at least a
// few metres back, by a way that keeps clear of the enemy; then wait there (HideTick).
bool Bot::Retreat(const Known& e) {
  if (!options_.hiding || StandsItsGround()) return false;
  double now = senses_.Now();
  Vec3 feet = Feet(), them = e.seen;
  Vec3 head = them + Vec3{0, 1.5f, 0};
  // Out of its sight there: the house's walls, furniture or a door between the eyes and where
  // its head was (the layout known by heart; the bot casts no ray from a place it is not at).
  auto hidden = [&](Vec3 at) { return senses_.Blocked(at + Vec3{0, kEyeHeight, 0}, head); };
  // The way there must not pass within reach of the enemy (it sees all round up close).
  auto clear = [&](Vec3 at) {
    if (!senses_.HasMesh()) return true;
    std::vector<Vec3> way;
    if (senses_.FindPath(feet + Vec3{0, 0.2f, 0}, at, way) != check::PathStatus::Complete || way.empty()) return false;
    Vec3 a = feet;
    for (const Vec3& b : way) {
      if (std::fabs(b.y - them.y) < 2.0f) {
        float ex = b.x - a.x, ez = b.z - a.z, l2 = ex * ex + ez * ez;
        float k = l2 > 0 ? std::clamp(((them.x - a.x) * ex + (them.z - a.z) * ez) / l2, 0.0f, 1.0f) : 0;
        if (std::hypot(a.x + ex * k - them.x, a.z + ez * k - them.z) < 3.5f) return false;
      }
      a = b;
    }
    return true;
  };
  std::optional<Vec3> spot;
  for (auto it = trail_.rbegin(); it != trail_.rend() && !spot; ++it)
    if (Flat(*it, feet) > 2.5f && std::fabs(it->y - feet.y) < 1.0f && hidden(*it) && clear(*it)) spot = *it;
  if (!spot) return false;  // nowhere behind to hide: on, then
  ++hides_;
  hideAt_ = *spot;
  hideStarted_ = now;
  lastSeen_ = now;
  hideCheck_ = now + 1;
  hideBest_ = Flat(feet, hideAt_);
  hideProgressAt_ = now;
  hidingFrom_ = e.name;
  Log::Info("bot: " + hidingFrom_ + " in sight, hiding at " + Where(hideAt_));
  phase_ = Phase::Hide;
  onArrive_ = nullptr;
  done_ = nullptr;
  onDone_ = nullptr;
  corners_.clear();
  nextPath_ = 0;
  return true;
}

void Bot::HideTick() {
  double now = senses_.Now();
  Vec3 feet = Feet();
  if (const Known* e = EnemyInSight(rules_.sight)) {
    lastSeen_ = now;
    if (FireAt(*e)) return;  // armed: it need not run
    // Still in its sight and it comes on: further back.
    Vec3 to = feet - e->seen, facing = e->facing;
    float away = std::hypot(to.x, to.z), along = (to.x * facing.x + to.z * facing.z) / std::max(away, 1e-3f);
    if (now >= hideCheck_ && hides_ < 6 && (away < 8 || along > std::cos(Rad(65)))) {
      hideCheck_ = now + 1;
      if (Retreat(*e)) return;
    }
  }
  float left = Flat(feet, hideAt_);
  if (left < hideBest_ - 0.2f) hideBest_ = left, hideProgressAt_ = now;
  bool there = left < 0.5f || now - hideProgressAt_ > 1.5;  // there, or as near as it gets
  if ((there && now - lastSeen_ > 5) || now - hideStarted_ > 45) {
    Log::Info("bot: out of sight of " + hidingFrom_ + ", going on");
    phase_ = Phase::Step;  // the step begins again from here
    return;
  }
  if (there) {
    // Watching the way it would come.
    hands_.SetJoystick({});
    if (auto k = known_.find(hidingFrom_); k != known_.end()) {
      Vec3 d = k->second.seen - feet;
      Look(Deg(std::atan2(d.x, d.z)), 5.0f);
    }
    return;
  }
  if (now >= nextPath_) {
    if (senses_.HasMesh()) senses_.FindPath(feet + Vec3{0, 0.2f, 0}, hideAt_, corners_);
    nextPath_ = now + 0.5;
  }
  Vec3 next = hideAt_;
  for (size_t i = 1; i < corners_.size(); ++i)
    if (Flat(feet, corners_[i]) > 0.3f) {
      next = corners_[i];
      break;
    }
  Steer(AroundLeaves(next, &detour_), 1.0f);
}

// =============================================================================================
// [SECTION] hiding places
// =============================================================================================

// Into the nearest hiding place that the bot reaches well before `enemy` does: walk to its
// front, E, and wait inside until the steps have gone (HiddenTick).
bool Bot::HideInside(const Known& enemy, Vec3 them) {
  if (!options_.hiding || StandsItsGround() || hidingPlaces_.empty() || !senses_.CanHide() || senses_.Hidden()) return false;
  // On a chase the enemy sees the player go in and opens the place: run instead.
  if (Chased()) return false;
  if (!senses_.HasMesh()) return false;
  Vec3 feet = Feet();
  Thing best = nullptr;
  Vec3 bestFront{};
  float bestLength = 7.0f;  // m: farther than this and it is no shelter at hand
  std::vector<Vec3> corners;
  for (Thing place : hidingPlaces_) {
    if (!senses_.Shown(place)) continue;
    std::optional<Vec3> front = senses_.HidingFront(place);
    if (!front || std::fabs(front->y - kEyeHeight - feet.y) > 1.0f) continue;
    if (senses_.FindPath(feet + Vec3{0, 0.2f, 0}, *front, corners) != check::PathStatus::Complete) continue;
    float mine = check::PathLength(corners);
    if (mine >= bestLength) continue;
    // The enemy must be well behind: farther from the front than the bot by a margin, and not in
    // arm's reach of it when the bot gets there (it walks about two thirds of the bot's pace).
    float theirs = Flat(them, *front);
    if (theirs < mine + 3.5f) continue;
    best = place, bestFront = *front, bestLength = mine;
  }
  if (!best) return false;
  ++hides_;
  hidingFrom_ = enemy.name;
  hidingIn_ = best;
  goingIn_ = true;
  Log::Info("bot: " + hidingFrom_ + " coming, hiding in " + PlaceName(best));
  done_ = nullptr;
  onDone_ = nullptr;
  BeginWalk(bestFront, 0.45f, PlaceName(best));
  onArrive_ = [this, best] {
    Aim(best, senses_.Middle(best), Keys::E, "get into " + PlaceName(best));
    done_ = [this] { return senses_.Hidden(); };
    onDone_ = [this] {
      goingIn_ = false;
      phase_ = Phase::Hidden;
      hiddenAt_ = lastHeard_ = senses_.Now();
      nearestHeard_ = 1e9f;
      fading_ = false;
      ++hidings_;
      Log::Info("bot: hid in " + PlaceName(hidingIn_));
    };
  };
  return true;
}

// Inside: still, listening. Out with E once no enemy's steps have been heard for a while.
void Bot::HiddenTick() {
  hands_.SetJoystick({});
  double now = senses_.Now();
  if (!senses_.Hidden()) {  // pulled out (found), or the day began anew
    if (!dayShown_) Log::Info("bot: found in " + PlaceName(hidingIn_) + ", out at " + Where(Feet()));
    hidingIn_ = nullptr;
    phase_ = Phase::Step;
    return;
  }
  // Which way the steps go: nearer than before, or fading (moving away).
  if (const Known* heard = EnemyHeard()) {
    lastHeard_ = now;
    if (heard->heardDistance < nearestHeard_) nearestHeard_ = heard->heardDistance;
    fading_ = heard->heardDistance > nearestHeard_ + 1.5f;
  }
  // Out once the steps have faded (or none came at all) and a few seconds have passed quiet.
  bool faded = fading_ || lastHeard_ <= hiddenAt_ || now - lastHeard_ > 8;
  if ((now - hiddenAt_ > 4 && now - lastHeard_ > 3 && faded) || now - hiddenAt_ > 60) {
    Log::Info("bot: " + hidingFrom_ + " has passed, getting out");
    hands_.Press(Keys::E);
    phase_ = Phase::Await;
    awaitUntil_ = now + 1.5;
    aimTarget_ = hidingIn_;
    done_ = [this] { return !senses_.Hidden(); };
    onDone_ = [this] {
      Log::Info("bot: out of " + PlaceName(hidingIn_) + " at " + Where(Feet()));
      hidingIn_ = nullptr;
      phase_ = Phase::Step;  // the step begins again from here
    };
  }
}

}  // namespace dh::bot
