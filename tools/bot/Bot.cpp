// [SECTION] index
//   reading the screen   the hand, the panels, gates done, names of doors and hiding places
//   setup                the player, the ways (ladders, vents), the doors and the plan
//   the layout in play   the items seen tell it; an empty spot rules one out
//   steps                taking, using, boarding: one plan step after the other
//   the screen           the day's card (a capture), game over, the win; giving up, the game's verdict, the summary
//   the run              the bot's turn at the end of each frame
#include "bot/Bot.h"

#include <algorithm>
#include <cstdio>

#include "bot/BotMath.h"
#include "check/SceneCheck.h"
#include "platform/Controls.h"
#include "platform/Log.h"

namespace dh::bot {

Bot::Bot(const check::SceneStage& stage, BotSenses& senses, BotHands& hands, std::string root, BotRules rules, BotOptions options)
    : stage_(stage), senses_(senses), hands_(hands), root_(std::move(root)), rules_(std::move(rules)), options_(std::move(options)) {}

Bot::~Bot() = default;

// =============================================================================================
// [SECTION] reading the screen
// =============================================================================================

bool Bot::Shown(const std::string& path) const {
  Thing o = path.empty() ? nullptr : senses_.Find(path);
  return o && senses_.Shown(o);
}

Vec3 Bot::Feet() const { return senses_.Position(player_) - Vec3{0, kEyeHeight, 0}; }

// What the hand shows: the kind named by its shown model, -1 for an empty hand.
int Bot::HeldKind() const {
  Thing hand = senses_.Find(rules_.handPath);
  if (!hand) return -1;
  for (Thing child : senses_.Children(hand))
    if (senses_.ShownOwn(child))
      for (int k = 0; k < 64; ++k)
        if (rules_.check.kindName(k) == senses_.Name(child)) return k;
  return -1;
}

// A gate that is done: switched off, or its collider off (a used lock no longer answers).
bool Bot::GateOpen(Thing gate) const { return !gate || !senses_.Shown(gate) || senses_.Spent(gate); }

std::string Bot::Where(Vec3 p) const {
  char text[64];
  std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", double(p.x), double(p.y), double(p.z));
  return text;
}

// A door by the name of its doorway: the leaf's parent ("BedroomDoor"), or the one above a
// parent called "Door" (GarageDoor/Door/Leaf).
std::string Bot::DoorName(Thing leaf) const {
  Thing t = senses_.Parent(leaf);
  while (t && senses_.Name(t) == "Door" && senses_.Parent(t)) t = senses_.Parent(t);
  return t ? senses_.Name(t) : senses_.Name(leaf);
}

// A hiding place as a player names it: "Wardrobe in MasterBedroom" (the component sits on the
// wardrobe's door leaf, or on the bed itself).
std::string Bot::PlaceName(Thing o) const {
  Thing t = o;
  if (senses_.Name(o) == "Door" && senses_.Parent(t)) t = senses_.Parent(t);
  Thing room = senses_.Parent(t);
  return senses_.Name(t) + (room ? " in " + senses_.Name(room) : "");
}

// =============================================================================================
// [SECTION] setup
// =============================================================================================

bool Bot::Setup() {
  startTime_ = senses_.Now();
  if (std::string off = SwitchedOff(options_); !off.empty()) Log::Info("bot: playing without " + off);
  std::vector<Thing> players = senses_.ThingsWith(rules_.check.startType, false);
  player_ = players.empty() ? nullptr : players.front();
  if (!player_) {
    Lose("no " + rules_.check.startType + " in the scene");
    return false;
  }
  if (!senses_.TakeView(player_)) {
    Lose("the player has no camera controller");
    return false;
  }
  auto route = rules_.routes.find(options_.route);
  if (route == rules_.routes.end()) {
    Lose("no route named '" + options_.route + "'");
    return false;
  }
  // The route in every layout; which layout is in play the items tell once one is seen. Till
  // then the plan is the first layout's that no empty spot has ruled out.
  ruledOut_.assign(size_t(std::max(rules_.check.layouts, 1)), false);
  std::vector<int> layouts;
  for (int k = 0; k < int(ruledOut_.size()); ++k) layouts.push_back(k);
  std::vector<check::Plan> plans = check::PlanRoutes(stage_, root_, options_.scene, rules_.check, layouts, route->second);
  for (int k = 0; k < int(ruledOut_.size()); ++k) {
    plans_[k] = plans[size_t(k)];
    if (!plans_[k].error.empty()) {
      Lose("no plan: " + plans_[k].error);
      return false;
    }
  }
  layout_ = 0;
  plan_ = plans_[0];
  Log::Info("bot: the layout is not known yet; planning for layout 0 (" + std::to_string(plan_.steps.size()) + " steps) until an item shows it");
  return FindWays();
}

// The ways the mesh does not walk, in the directions a player can take them; the doors, the
// enemies, the traps and the hiding places.
bool Bot::FindWays() {
  for (const Way& w : senses_.Ways()) {
    if (senses_.Is(w.from, rules_.ladderType)) links_.push_back({w.from, w.start, w.end, Keys::L, senses_.Name(w.from)});
    else links_.push_back({w.from, w.start, w.end, Keys::E, senses_.Name(w.from)});
    if (w.bothWays && senses_.Is(w.to, rules_.ladderType)) links_.push_back({w.to, w.end, w.start, Keys::L, senses_.Name(w.to)});
  }
  doors_ = senses_.ThingsWith(rules_.doorType, true);
  enemiesOn_ = !rules_.enemyType.empty() && options_.enemiesOn;
  if (!rules_.trapType.empty()) traps_ = senses_.ThingsWith(rules_.trapType, true);
  if (!rules_.hidingType.empty() && senses_.CanHide()) hidingPlaces_ = senses_.ThingsWith(rules_.hidingType, true);
  return true;
}

// =============================================================================================
// [SECTION] the layout in play
// =============================================================================================

// The layout an item's spot belongs to: its path runs through "LayoutK/" (-1: none, an item
// kept in a safe or a compartment whatever the layout).
static int LayoutOfPath(const std::string& path) {
  size_t at = path.find("/Layout");
  if (at == std::string::npos || at + 8 >= path.size() || path[at + 8] != '/') return -1;
  char c = path[at + 7];
  return c >= '0' && c <= '9' ? c - '0' : -1;
}

// Looks at the items the camera shows, and remembers each where it was seen: one lying at a
// layout's spot tells the layout in play.
void Bot::LearnLayout() {
  double now = senses_.Now();
  if (now < layoutLookAt_) return;
  layoutLookAt_ = now + 0.2;
  for (const check::Collectable& c : rules_.check.collectables)
    for (Thing item : senses_.ThingsWith(c.type, false)) {
      itemsSeen_[senses_.Name(item)] = item;
      seenWhere_[item] = {senses_.Position(item), now};
      int k = LayoutOfPath(senses_.Path(item));
      if (k < 0 || layoutKnown_) continue;
      layoutKnown_ = true;
      TakePlan(k, "saw " + senses_.Name(item) + " at " + Where(senses_.Position(item)));
    }
}

// Plays layout `k` from here on: its plan, from its first step not done yet.
void Bot::TakePlan(int k, const std::string& why) {
  bool same = k == layout_;
  layout_ = k;
  Log::Info("bot: layout " + std::to_string(k) + ", escape by " + options_.route + " in " + std::to_string(plans_[k].steps.size()) +
            " steps (" + why + ")");
  if (same) {
    ArmSteps();
    return;
  }
  plan_ = plans_[k];
  step_ = 0;
  stepEntered_ = size_t(-1);
  armed_ = false;
  ArmSteps();
  // A walk to an item of the other layout's plan comes to nothing: the next step begins here.
  if (phase_ == Phase::Walk || phase_ == Phase::Aim || phase_ == Phase::Await) {
    if (!goingIn_) phase_ = Phase::Step;
  }
}

// An item of layout `k` was not where its spot is: that layout is not in play.
void Bot::RuleOut(int k, const std::string& what) {
  if (k < 0 || k >= int(ruledOut_.size()) || layoutKnown_) return;
  ruledOut_[size_t(k)] = true;
  for (int next = 0; next < int(ruledOut_.size()); ++next)
    if (!ruledOut_[size_t(next)]) {
      if (next == k) continue;
      TakePlan(next, "no " + what + " at its spot in layout " + std::to_string(k));
      if (std::count(ruledOut_.begin(), ruledOut_.end(), false) == 1) layoutKnown_ = true;
      return;
    }
}

// =============================================================================================
// [SECTION] steps
// =============================================================================================

void Bot::NextStep() {
  if (step_ >= plan_.steps.size()) {
    Lose("the plan ran out");
    return;
  }
  if (Rearm() || Ambush()) return;
  goingIn_ = false;  // a walk into hiding that came to nothing ends here too
  const check::PlanStep s = plan_.steps[step_];
  Thing obj = senses_.Find(s.path);
  if (step_ != stepEntered_) {  // a new step; a step begun again (after a capture, stuck) keeps its count
    stepEntered_ = step_;
    stuck_ = 0;
    hides_ = 0;
    stepStarted_ = senses_.Now();
  }
  std::string kind = s.kind >= 0 ? rules_.check.kindName(s.kind) : "";
  switch (s.act) {
    case check::PlanStep::Act::Take:
      TakeStep(s, obj, kind);
      return;
    case check::PlanStep::Act::Use:
      UseStep(s, obj, kind);
      return;
    case check::PlanStep::Act::Board:
      BoardStep(s, obj);
      return;
  }
}

void Bot::TakeStep(const check::PlanStep& s, Thing obj, const std::string& kind) {
  if (s.kind >= 0 && HeldKind() == s.kind) {
    Log::Info("bot: " + kind + " is in the hand already");
    ++step_;
    return;
  }
  // Ammunition: taken into the gun in the hand (without it there, nothing to load it into).
  bool ammo = s.kind < 0;
  if (ammo && (!obj || rules_.check.kindName(HeldKind()) != rules_.weapon)) {
    if (obj && senses_.Now() - tookAt_ < 1.5) return;  // the gun is on its way to the hand
    ++step_;
    return;
  }
  // Its gate is open already (a plan taken up part way): nothing to take it for.
  if (!ammo && step_ + 1 < plan_.steps.size() && plan_.steps[step_ + 1].act == check::PlanStep::Act::Use &&
      plan_.steps[step_ + 1].kind == s.kind && GateOpen(senses_.Find(plan_.steps[step_ + 1].path))) {
    ++step_;
    return;
  }
  // Where the plan has it lies, unless it was seen elsewhere since (thrown away, dropped).
  Thing item = obj;
  if (auto seen = itemsSeen_.find(ammo ? senses_.Name(obj) : kind); seen != itemsSeen_.end()) item = seen->second;
  std::string what = ammo ? senses_.Name(obj) : kind;
  if (!item) {
    Lose("no " + kind + " in the plan's place");
    return;
  }
  Vec3 at = senses_.Position(item);
  if (auto where = seenWhere_.find(item); ammo && where != seenWhere_.end()) at = where->second.first;  // where it was seen last
  Log::Info("bot: walking to " + what + " at " + Where(at));
  BeginWalk(at, 0.9f, what);
  onArrive_ = [this, item, what, ammo, kind = s.kind] {
    // A dart is looked for where it was seen (it may have gone with the figure it lay on).
    Vec3 look = senses_.Position(item);
    if (auto where = seenWhere_.find(item); ammo && where != seenWhere_.end()) look = where->second.first;
    Aim(item, look, Keys::E, "take " + what);
    missing_ = item;
    // Taken: gone from view, or (its twin taken instead) its kind in the hand.
    done_ = [this, item, kind] { return twinAimed_ ? kind >= 0 && HeldKind() == kind : !senses_.Shown(item); };
    onDone_ = [this, item, what, ammo] {
      tookAt_ = senses_.Now();
      if (ammo) {
        darts_ = std::min(darts_ + 1, int(rules_.gunHolds));
        loadedAt_[item] = senses_.Now();
      }
      Log::Info("bot: took " + what);
      ++step_;
      phase_ = Phase::Step;
    };
  };
}

void Bot::UseStep(const check::PlanStep& s, Thing obj, const std::string& kind) {
  if (!obj) {
    Lose("no gate at " + s.path);
    return;
  }
  std::string name = senses_.Name(obj);
  if (GateOpen(obj)) {
    Log::Info("bot: " + name + " is open already");
    ++step_;
    return;
  }
  if (s.kind >= 0 && HeldKind() != s.kind) {
    // The item left the hand (thrown away, or the day began anew without it): take it again,
    // where it was last seen.
    auto seen = itemsSeen_.find(kind);
    if (seen == itemsSeen_.end()) {
      Lose("the " + kind + " for " + name + " is gone");
      return;
    }
    plan_.steps.insert(plan_.steps.begin() + long(step_), check::PlanStep{check::PlanStep::Act::Take, senses_.Path(seen->second), s.kind});
    return;
  }
  Vec3 at = senses_.Middle(obj);
  Log::Info("bot: walking to " + name + " at " + Where(at));
  BeginWalk(at, 1.0f, name);
  onArrive_ = [this, obj, kind, name] {
    heldBefore_ = HeldKind();
    Aim(obj, senses_.Middle(obj), Keys::E, "open " + name);
    done_ = [this, obj] { return GateOpen(obj) || HeldKind() != heldBefore_; };
    onDone_ = [this, kind, name] {
      Log::Info(kind.empty() ? "bot: pulled " + name : "bot: unlocked " + name + " with " + kind);
      ++step_;
      phase_ = Phase::Step;
    };
  };
}

void Bot::BoardStep(const check::PlanStep& s, Thing obj) {
  if (!obj) {
    Lose("no way into the vehicle at " + s.path);
    return;
  }
  Vec3 at = senses_.Position(obj);
  Log::Info("bot: walking to the " + options_.route + " at " + Where(at));
  BeginWalk(at, 0.45f, options_.route);
  onArrive_ = [this] {
    phase_ = Phase::Board;
    boardTries_ = 0;
    boardAt_ = senses_.Now() + 0.3;
  };
}

// At the vehicle: I to get in, then K with the key in the hand; the win follows the take-off.
void Bot::BoardTick() {
  hands_.SetJoystick({});
  double now = senses_.Now();
  if (now < boardAt_) return;
  if (boardTries_ == 0) {
    hands_.Press(Keys::I);
    Log::Info("bot: got in the " + options_.route);
  } else if (boardTries_ <= 4) {
    hands_.Press(Keys::K);
    if (boardTries_ == 1) Log::Info("bot: started the engine");
  } else {
    Lose("the " + options_.route + " would not start");
    return;
  }
  ++boardTries_;
  boardAt_ = now + (boardTries_ == 1 ? 0.6 : 5.0);
}

// =============================================================================================
// [SECTION] the screen
// =============================================================================================

void Bot::WatchScreen() {
  // The win or game over on the screen: nothing more to do but wait for the game's word.
  if (Shown(rules_.winPanel) || Shown(rules_.lostPanel)) {
    hands_.SetJoystick({});
    phase_ = Phase::Done;
    return;
  }
  bool day = Shown(rules_.dayPanel);
  if (day && !dayShown_) {
    ++captures_;
    std::string text;
    if (Thing t = senses_.Find(rules_.dayText)) text = senses_.Label(t);
    std::string digits;
    for (char c : text)
      if (c >= '0' && c <= '9') digits += c;
    Log::Info("bot: captured (day " + (digits.empty() ? std::to_string(captures_ + 1) : digits) + ")");
    // Back where the day starts: the step begins again from there.
    if (phase_ != Phase::Board) phase_ = Phase::Step;
    rearmDay_ = true;
    PlanAmbushes();
    goingIn_ = false;
    onArrive_ = nullptr;
    done_ = nullptr;
    onDone_ = nullptr;
  }
  dayShown_ = day;
  if (senses_.Now() - startTime_ > options_.giveUpAfter) Lose("out of time");
}

// Giving up: the bot stops playing and ends the run; the game has not said a word on it.
void Bot::Lose(const std::string& reason) {
  if (gaveUp_ || finished_) return;
  gaveUp_ = true;
  gaveUpWhy_ = reason;
  phase_ = Phase::Done;
  hands_.SetJoystick({});
  Log::Info("bot: gave up: " + reason);
  hands_.EndRun();
}

void Bot::GameSaid(bool won, const std::string& said) {
  if (finished_) return;
  if (!won) ++captures_;  // game over is the last day's capture: no next day's card
  Log::Info("bot: the game says \"" + said + "\"");
  Summary(won);
}

void Bot::Finish(const std::string& reason) {
  if (finished_) return;
  Log::Info("bot: no word from the game: " + (gaveUp_ ? "the bot gave up (" + gaveUpWhy_ + ")" : reason));
  Summary(false);
}

void Bot::Summary(bool won) {
  finished_ = true;
  won_ = won;
  phase_ = Phase::Done;
  hands_.SetJoystick({});
  char text[160];
  double t = senses_.Now() - startTime_;
  std::string caps = std::to_string(captures_) + (captures_ == 1 ? " capture" : " captures");
  if (won) std::snprintf(text, sizeof text, "bot: won by %s in %.1f s game time, %s", options_.route.c_str(), t, caps.c_str());
  else std::snprintf(text, sizeof text, "bot: lost by %s after %.1f s game time, %s", options_.route.c_str(), t, caps.c_str());
  Log::Info(text);
  Log::Info("bot: " + std::to_string(stuns_) + " stuns, " + std::to_string(decoys_) + " decoys, " + std::to_string(hidings_) + " hides");
}

// =============================================================================================
// [SECTION] the run
// =============================================================================================

void Bot::EndFrame() {
  if (finished_) return;
  if (phase_ == Phase::Start) {
    if (!Setup()) return;
    phase_ = Phase::Step;
    lookAround_ = senses_.Now() + 0.6;
    PlanAmbushes();
  }
  if (phase_ == Phase::Done) return;
  WatchScreen();
  if (phase_ == Phase::Done) return;
  LearnLayout();
  Sense();
  if (phase_ == Phase::Step && senses_.Now() < lookAround_) {  // a look round the room first
    hands_.SetJoystick({});
    Look(senses_.Yaw() + 90, 5.0f);
    return;
  }
  // Inside a hiding place it did not mean to be in (a day that began with it inside): out first.
  if ((phase_ == Phase::Step || phase_ == Phase::Walk) && senses_.CanHide() && senses_.Hidden()) {
    hands_.SetJoystick({});
    if (senses_.Now() >= getOutAt_) {
      hands_.Press(Keys::E);
      getOutAt_ = senses_.Now() + 1.0;
      Log::Info("bot: inside a hiding place, getting out");
    }
    return;
  }
  if ((phase_ == Phase::Walk || phase_ == Phase::Aim) && WatchEnemies()) return;
  if (phase_ == Phase::Walk && DecoyOnTheWay()) return;
  switch (phase_) {
    case Phase::Hide:
      HideTick();
      break;
    case Phase::Hidden:
      HiddenTick();
      break;
    case Phase::Shoot:
      ShootTick();
      break;
    case Phase::Throw:
      ThrowTick();
      break;
    case Phase::Ambush:
      AmbushTick();
      break;
    case Phase::Step:
      hands_.SetJoystick({});
      NextStep();
      break;
    case Phase::Walk:
      Walk();
      break;
    case Phase::Climb:
      ClimbTick();
      break;
    case Phase::Aim:
      AimTick();
      break;
    case Phase::Await:
      AwaitTick();
      break;
    case Phase::Board:
      BoardTick();
      break;
    default:
      break;
  }
}

}  // namespace dh::bot
