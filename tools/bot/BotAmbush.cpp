// Lying in wait: at a day's start the enemies stand at their spawns, idle a while, then walk out
// of their rooms; with a loaded gun in the hand the bot waits where that walk comes into view
// and stuns the enemy as it shows, so that the house is free of it for a long while. The
// lookouts are the house's, known by heart: the `lookouts` of the scene's bot rules.
#include <cmath>
#include <cstdio>

#include "bot/Bot.h"
#include "bot/BotMath.h"
#include "platform/Log.h"

namespace dh::bot {

// The lookouts of a new day (the first day's too: the bot arms first, and the enemies' first
// walks are still to come), in order.
void Bot::PlanAmbushes() {
  ambushes_.clear();
  if (!options_.skilled || !options_.weapons || !enemiesOn_ || rules_.weapon.empty()) return;
  for (int i = 0; i < int(rules_.lookouts.size()); ++i) ambushes_.push_back(i);
}

// With the loaded gun in the hand and no dart still to take: the next lookout.
bool Bot::Ambush() {
  while (!ambushes_.empty()) {
    if (darts_ <= 0 || rules_.check.kindName(HeldKind()) != rules_.weapon) return false;
    if (step_ < plan_.steps.size() && plan_.steps[step_].kind < 0 && plan_.steps[step_].act == check::PlanStep::Act::Take) return false;
    const Lookout& l = rules_.lookouts[size_t(ambushes_.front())];
    ambushes_.erase(ambushes_.begin());
    Thing door = senses_.Find(l.door);
    auto k = known_.find(l.enemy);
    if (!door || (k != known_.end() && k->second.downUntil > senses_.Now())) continue;
    Vec3 at = senses_.Position(door);
    ambushTarget_ = l.enemy;
    ambushLook_ = at + Vec3{0, 1.3f, 0};
    ambushUntil_ = senses_.Now() + kLookoutWait;
    Log::Info("bot: lying in wait for " + ambushTarget_ + " at " + Where(at + l.wait));
    BeginWalk(at + l.wait, 0.6f, "the lookout for " + ambushTarget_);
    onArrive_ = [this] { phase_ = Phase::Ambush; };
    return true;
  }
  return false;
}

void Bot::AmbushTick() {
  hands_.SetJoystick({});
  double now = senses_.Now();
  if (const Known* e = EnemyInSight(rules_.sight)) {
    if (FireAt(*e)) return;
    if (e->name != ambushTarget_) {  // the other one: on, watching it as on the way
      phase_ = Phase::Step;
      return;
    }
  }
  auto k = known_.find(ambushTarget_);
  if (now > ambushUntil_ || (k != known_.end() && k->second.downUntil > now)) {
    Log::Info("bot: no sign of " + ambushTarget_ + " at the lookout, on");
    phase_ = Phase::Step;
    return;
  }
  Vec3 d = ambushLook_ - senses_.Eye();
  Look(Deg(std::atan2(d.x, d.z)), Deg(std::atan2(-d.y, std::hypot(d.x, d.z))));
}

}  // namespace dh::bot
