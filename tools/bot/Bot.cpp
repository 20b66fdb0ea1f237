// [SECTION] index
//   reading the screen   the hand, the panels, gates done, names of doors and hiding places
//   setup                the player, the ways (ladders, vents), the doors and the plan
//   steps                taking, using, boarding: one plan step after the other
//   the screen           the day's card (a capture), game over, the win; the summary
//   the run              the bot's turn at the end of each frame
#include "bot/Bot.h"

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
  // The layout in play: the one whose items lie about the house.
  if (!rules_.check.collectables.empty())
    for (Thing o : senses_.ThingsWith(rules_.check.collectables[0].type, false))
      if (layout_ < 0) layout_ = senses_.ItemLayout(o);
  plan_ = check::PlanRoute(stage_, root_, options_.scene, rules_.check, std::max(layout_, 0), route->second);
  if (!plan_.error.empty()) {
    Lose("no plan: " + plan_.error);
    return false;
  }
  Log::Info("bot: layout " + std::to_string(layout_) + ", escape by " + options_.route + " in " + std::to_string(plan_.steps.size()) +
            " steps");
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
  if (!rules_.enemyType.empty()) enemies_ = senses_.ThingsWith(rules_.enemyType, true);
  if (!rules_.trapType.empty()) traps_ = senses_.ThingsWith(rules_.trapType, true);
  if (!rules_.hidingType.empty() && senses_.CanHide()) hidingPlaces_ = senses_.ThingsWith(rules_.hidingType, true);
  return true;
}

// =============================================================================================
// [SECTION] steps
// =============================================================================================

void Bot::NextStep() {
  if (step_ >= plan_.steps.size()) {
    Lose("the plan ran out");
    return;
  }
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
  if (HeldKind() == s.kind) {
    Log::Info("bot: " + kind + " is in the hand already");
    ++step_;
    return;
  }
  Thing item = obj && senses_.Shown(obj) ? obj : senses_.ItemOfKind(s.kind);
  if (!item) {
    Lose("no " + kind + " to be seen");
    return;
  }
  Vec3 at = senses_.Position(item);
  Log::Info("bot: walking to " + kind + " at " + Where(at));
  BeginWalk(at, 0.9f, kind);
  onArrive_ = [this, item, kind] {
    Aim(item, senses_.Position(item), Keys::E, "take " + kind);
    done_ = [this, item] { return !senses_.Shown(item); };
    onDone_ = [this, kind] {
      Log::Info("bot: took " + kind);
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
    // The item left the hand (thrown away, or the day began anew without it): take it again.
    Thing item = senses_.ItemOfKind(s.kind);
    if (!item) {
      Lose("the " + kind + " for " + name + " is gone");
      return;
    }
    plan_.steps.insert(plan_.steps.begin() + long(step_), check::PlanStep{check::PlanStep::Act::Take, senses_.Path(item), s.kind});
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
  if (Shown(rules_.winPanel)) {
    Win();
    return;
  }
  if (Shown(rules_.lostPanel)) {  // the capture on the last day: no next day's card
    ++captures_;
    Log::Info("bot: captured on the last day");
    Lose("game over");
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
    goingIn_ = false;
    onArrive_ = nullptr;
    done_ = nullptr;
    onDone_ = nullptr;
  }
  dayShown_ = day;
  if (senses_.Now() - startTime_ > options_.giveUpAfter) Lose("out of time");
}

void Bot::Win() { Summary(true, ""); }
void Bot::Lose(const std::string& reason) { Summary(false, reason); }
void Bot::Finish(const std::string& reason) {
  if (!finished_) Lose(reason);
}

void Bot::Summary(bool won, const std::string& reason) {
  if (finished_) return;
  finished_ = true;
  won_ = won;
  phase_ = Phase::Done;
  hands_.SetJoystick({});
  char text[160];
  double t = senses_.Now() - startTime_;
  std::string caps = std::to_string(captures_) + (captures_ == 1 ? " capture" : " captures");
  if (won) std::snprintf(text, sizeof text, "bot: won by %s in %.1f s game time, %s", options_.route.c_str(), t, caps.c_str());
  else std::snprintf(text, sizeof text, "bot: lost by %s after %.1f s game time, %s", options_.route.c_str(), t, caps.c_str());
  if (!won) Log::Info("bot: " + reason);
  Log::Info(text);
  hands_.EndRun();
}

// =============================================================================================
// [SECTION] the run
// =============================================================================================

void Bot::EndFrame() {
  if (finished_) return;
  if (phase_ == Phase::Start) {
    if (!Setup()) return;
    phase_ = Phase::Step;
  }
  WatchScreen();
  if (finished_) return;
  if ((phase_ == Phase::Walk || phase_ == Phase::Aim) && WatchEnemies()) return;
  switch (phase_) {
    case Phase::Hide:
      HideTick();
      break;
    case Phase::Hidden:
      HiddenTick();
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
