// Aiming: turning the view to a thing, the key once the crosshair is on it, and waiting for the
// key's effect.
#include <cmath>

#include "bot/Bot.h"
#include "bot/BotMath.h"

namespace dh::bot {

void Bot::Aim(Thing target, Vec3 point, int key, const std::string& why) {
  aimTarget_ = target;
  aimPoint_ = point;
  aimKey_ = key;
  aimWhy_ = why;
  aimedFrames_ = 0;
  aimTries_ = 0;
  aimStarted_ = senses_.Now();
  phase_ = Phase::Aim;
}

void Bot::AimTick() {
  hands_.SetJoystick({});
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
    missing_ = nullptr;
  }
  if (aimedFrames_ >= 3) {
    // What the crosshair is on.
    Thing hit = senses_.RayHit(rules_.rayLength, rules_.interactMask);
    bool on = hit && (hit == aimTarget_ || senses_.IsBelow(hit, aimTarget_));
    if (on) {
      hands_.Press(aimKey_);
      phase_ = Phase::Await;
      awaitUntil_ = now + 1.5;
      return;
    }
    // Something in the way, or too far: a step toward it, then look again.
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
