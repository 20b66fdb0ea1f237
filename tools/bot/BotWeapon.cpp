// The stun gun: taken with its darts where the route allows, carried while the hand is free of
// the route's items, and fired at an enemy that comes on within range. A stunned enemy is left
// behind (it stays down a long while).
#include <cmath>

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
    if (e.seenAt >= now && e.downUntil > now) {
      ++stuns_;
      char text[96];
      std::snprintf(text, sizeof text, "bot: stunned %s at %.1f m", target_.c_str(), double(firedFrom_));
      Log::Info(text);
      phase_ = Phase::Step;  // on with the plan: it stays down a while
    } else if (now - firedAt_ > 1.2) {
      Log::Info("bot: missed " + target_);
      phase_ = Phase::Step;
    }
    return;
  }
  if (now - e.seenAt > 0.6 || now - shootStarted_ > 3) {  // out of sight: no shot
    phase_ = Phase::Step;
    return;
  }
  Vec3 eye = senses_.Eye(), chest = e.seen + Vec3{0, 1.1f, 0}, d = chest - eye;
  float yaw = Deg(std::atan2(d.x, d.z)), pitch = Deg(std::atan2(-d.y, std::hypot(d.x, d.z)));
  Look(yaw, pitch);
  if (std::fabs(Wrap(yaw - senses_.Yaw())) < 1.5f && std::fabs(pitch - senses_.Pitch()) < 2.5f && e.seenAt >= now) {
    hands_.Press(Keys::F);
    --darts_;
    firedAt_ = now;
    firedFrom_ = e.seenDistance;
    char text[96];
    std::snprintf(text, sizeof text, "bot: fired at %s at %.1f m", target_.c_str(), double(firedFrom_));
    Log::Info(text);
  }
}

}  // namespace dh::bot
