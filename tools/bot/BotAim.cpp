// Aiming: turning the view to a thing, the key once the crosshair is on it, and waiting for the
// key's effect.
#include <algorithm>
#include <cmath>

#include "bot/Bot.h"
#include "bot/BotMath.h"
#include "platform/Log.h"

namespace dh::bot {

void Bot::Aim(Thing target, Vec3 point, int key, const std::string& why) {
  aimTarget_ = target;
  aimPoint_ = point;
  aimKey_ = key;
  aimWhy_ = why;
  aimedFrames_ = 0;
  aimTries_ = 0;
  twinAimed_ = false;
  aimStarted_ = senses_.Now();
  phase_ = Phase::Aim;
}

void Bot::AimTick() {
  hands_.SetJoystick({});
  if (ControlsGone()) aimStarted_ = senses_.Now();  // the game holds the player: the time to aim counts from when it lets go
  Vec3 eye = senses_.Eye(), d = aimPoint_ - eye;
  float yaw = Deg(std::atan2(d.x, d.z)), pitch = Deg(std::atan2(-d.y, std::hypot(d.x, d.z)));
  Look(yaw, pitch);
  bool aimed = std::fabs(Wrap(yaw - senses_.Yaw())) < 2 && std::fabs(pitch - senses_.Pitch()) < 2;
  aimedFrames_ = aimed ? aimedFrames_ + 1 : 0;
  double now = senses_.Now();
  if (aimedFrames_ >= 3 && missing_ && missing_ == aimTarget_) {
    // Looking right at the spot the plan's layout has the item on: nothing there, another layout.
    if (!layoutKnown_ && !senses_.Shown(missing_) && Flat(Feet(), aimPoint_) < 1.5f) {
      std::string path = senses_.Path(missing_), name = senses_.Name(missing_);
      missing_ = nullptr;
      size_t at = path.find("/Layout");
      int k = at != std::string::npos && at + 7 < path.size() ? path[at + 7] - '0' : -1;
      phase_ = Phase::Step;
      RuleOut(k, name);
      return;
    }
    // Looking right at where it saw a dart lie: gone (it went on the head of a figure that got
    // up and walked off). Forgotten, and the plan goes on without it.
    if (layoutKnown_ && !senses_.Shown(missing_) && Flat(Feet(), aimPoint_) < 1.5f && seenWhere_.count(missing_) &&
        Near(seenWhere_[missing_].first, aimPoint_, 0.05f) && plan_.steps[step_].kind < 0) {
      Log::Info("bot: no " + senses_.Name(missing_) + " at " + Where(aimPoint_) + " any more, going on");
      seenWhere_.erase(missing_);
      missing_ = nullptr;
      ++step_;
      phase_ = Phase::Step;
      return;
    }
    missing_ = nullptr;
  }
  if (aimedFrames_ >= 3) {
    // What the crosshair is on.
    Thing hit = senses_.RayHit(rules_.rayLength, rules_.interactMask);
    // On it, or on its twin: one of the same name lying with it (the keys in one compartment).
    bool on = hit && (hit == aimTarget_ || senses_.IsBelow(hit, aimTarget_));
    bool twin = hit && !on && senses_.Name(hit) == senses_.Name(aimTarget_) && senses_.Parent(hit) == senses_.Parent(aimTarget_);
    if (on || twin) {
      twinAimed_ = twin;
      hands_.Press(aimKey_);
      phase_ = Phase::Await;
      awaitUntil_ = now + 1.5;
      return;
    }
    // Something in the way, or too far: a step toward it, then look again; a door at another
    // part of its leaf, one the eyes see.
    if (std::find(doors_.begin(), doors_.end(), aimTarget_) != doors_.end())
      if (std::optional<Vec3> part = SeenPartOf(aimTarget_)) aimPoint_ = *part;
    ++aimTries_;
    aimedFrames_ = 0;
    backOffUntil_ = now + 0.25;
  }
  if (now < backOffUntil_) {
    Vec3 feet = Feet();
    if (Flat(feet, aimPoint_) > 0.7f) {
      float h = Rad(senses_.Yaw());
      float dx = aimPoint_.x - feet.x, dz = aimPoint_.z - feet.z, l = std::hypot(dx, dz);
      hands_.SetJoystick({(dx * std::cos(h) - dz * std::sin(h)) / l * 0.6f, (dx * std::sin(h) + dz * std::cos(h)) / l * 0.6f});
    } else {
      hands_.SetJoystick({aimTries_ % 2 ? 0.6f : -0.6f, -0.3f});  // aside, to see past what is in the way
    }
  }
  if (aimTries_ > 10 || now - aimStarted_ > 8) {
    aimTries_ = 0;
    Stuck("trying to " + aimWhy_);
  }
}

void Bot::AwaitTick() {
  hands_.SetJoystick({});
  if (done_ && done_()) {
    done_ = nullptr;
    auto then = std::move(onDone_);
    onDone_ = nullptr;
    phase_ = Phase::Step;
    if (then) then();
    return;
  }
  if (senses_.Now() >= awaitUntil_) {
    phase_ = Phase::Aim;  // nothing happened: look again and press again
    aimedFrames_ = 0;
    ++aimTries_;
  }
}

}  // namespace dh::bot
