// Decoys: an item the hand can spare, thrown (Q) where its noise draws the enemies that hear it
// away from the bot's way. Taking an item throws the one in the hand down at the bot's feet, a
// noise by the very item it takes; a spare thrown first lands where the bot chose.
#include <cmath>

#include "bot/Bot.h"
#include "bot/BotMath.h"
#include "platform/Controls.h"
#include "platform/Log.h"

namespace dh::bot {

// The item in the hand can be spared: the plan uses its kind at no lock still ahead (a crowbar
// whose planks are all done), or it is the gun with no dart in it and none to come.
bool Bot::SpareHeld() const {
  int held = HeldKind();
  if (held < 0) return false;
  bool gun = !rules_.weapon.empty() && rules_.check.kindName(held) == rules_.weapon;
  for (size_t i = step_; i < plan_.steps.size(); ++i) {
    const check::PlanStep& s = plan_.steps[i];
    if (s.act == check::PlanStep::Act::Use && s.kind == held) return false;
    if (gun && s.act == check::PlanStep::Act::Take && s.kind < 0) return false;
  }
  return !gun || darts_ <= 0;
}

// On the way to an item with a spare in the hand: throw it now, where the bot stands, if its
// noise here brings no enemy the bot knows of and lies well away from the item (where taking the
// item would throw the spare down, and any enemy within hearing would come to the bot). Else it
// is kept, and goes down by the item after all. (Thrown at once after its last lock instead, or
// always by the item, measured no better: the throw lands a metre off, so its noise is always
// near the bot.)
bool Bot::DecoyOnTheWay() {
  if (!options_.skilled || !options_.decoys || !enemiesOn_ || phase_ != Phase::Walk || goingIn_) return false;
  if (step_ >= plan_.steps.size()) return false;
  const check::PlanStep& s = plan_.steps[step_];
  if (s.act != check::PlanStep::Act::Take || s.kind < 0 || HeldKind() == s.kind) return false;
  double now = senses_.Now();
  if (now < decoyCheck_ || now - tookAt_ < 1.0) return false;
  decoyCheck_ = now + 0.25;
  if (!SpareHeld()) return false;
  Vec3 feet = Feet();
  // Far enough from the item that its noise does not bring them to it...
  if ((feet - goal_).Length() < 8) return false;
  // ... and no enemy seen or heard lately within hearing of it (they hear a fall 10 m off).
  for (const auto& [name, k] : known_) {
    if (k.downUntil > now) continue;
    if (k.seenAt > now - 10 && (k.seen - feet).Length() < 12) return false;
    if (k.heardAt > now - 3 && k.heardDistance < 12) return false;
  }
  return ThrowFrom(feet);
}

// Turns away from the way on (the next corner), toward the clearest line of the floor, and
// throws.
bool Bot::ThrowFrom(Vec3 feet) {
  Vec3 ahead = goal_;
  for (size_t i = 1; i < corners_.size(); ++i)
    if (Flat(feet, corners_[i]) > 0.5f) {
      ahead = corners_[i];
      break;
    }
  float wayYaw = Deg(std::atan2(ahead.x - feet.x, ahead.z - feet.z));
  Vec3 eye = senses_.Eye();
  float bestScore = -1e9f, bestYaw = wayYaw + 180;
  for (int i = 0; i < 8; ++i) {
    float yaw = wayYaw + 180 + 45.0f * float(i);
    Vec3 d{std::sin(Rad(yaw)), 0, std::cos(Rad(yaw))};
    // Clear floor that way, as the house is known by heart: 3 m, 1.5 m or none.
    float clear = !senses_.Blocked(eye, eye + d * 3) ? 3.0f : !senses_.Blocked(eye, eye + d * 1.5f) ? 1.5f : 0.0f;
    float off = std::fabs(Wrap(yaw - wayYaw));  // 180: straight back
    float score = std::min(clear, 2.0f) * 2 + off / 90;
    if (score > bestScore) bestScore = score, bestYaw = yaw;
  }
  throwYaw_ = Wrap(bestYaw);
  throwHeld_ = HeldKind();
  throwStarted_ = senses_.Now();
  throwPressed_ = false;
  phase_ = Phase::Throw;
  return true;
}

void Bot::ThrowTick() {
  hands_.SetJoystick({});
  double now = senses_.Now();
  if (!throwPressed_) {
    Look(throwYaw_, -20.0f);  // a little above the floor, to throw it farther
    if (std::fabs(Wrap(throwYaw_ - senses_.Yaw())) < 3 && std::fabs(senses_.Pitch() + 20) < 3) {
      hands_.Press(Keys::Q);
      throwPressed_ = true;
      throwStarted_ = now;
    } else if (now - throwStarted_ > 2) {
      phase_ = Phase::Walk;  // could not turn: on, and the item goes down where it is taken
      progressAt_ = now;
    }
    return;
  }
  if (HeldKind() == throwHeld_ && now - throwStarted_ < 0.5) return;
  if (HeldKind() != throwHeld_) {
    Vec3 d{std::sin(Rad(throwYaw_)), 0, std::cos(Rad(throwYaw_))};
    Vec3 at = Feet() + d * 1.2f;
    ++decoys_;
    Log::Info("bot: threw " + rules_.check.kindName(throwHeld_) + " toward " + Where(at));
  }
  phase_ = Phase::Walk;  // on with the walk
  progressAt_ = now;
  nextPath_ = 0;
}

}  // namespace dh::bot
