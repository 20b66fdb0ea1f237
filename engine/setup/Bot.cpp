// [SECTION] index
//   helpers        angles, distances, object lookups
//   setup          the player, the ways (ladders, vents), the doors and the plan
//   steps          taking, using, boarding: one plan step after the other
//   walking        legs over the mesh and the ways, steering, doors on the way, getting stuck
//   aiming         turning to a thing, the key once the crosshair is on it, waiting for its effect
//   the screen     the day's card (a capture), game over, the win; the summary
#include "engine/setup/Bot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "engine/core/World.h"
#include "engine/nav/NavigationSystem.h"
#include "platform/Character.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Log.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Registry.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace dh {

// =============================================================================================
// [SECTION] helpers
// =============================================================================================

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kEyeHeight = 1.4f;  // m from the feet to the player's object (the camera's height)

float Deg(float rad) { return rad * 180.0f / kPi; }
// How far a door leaf stands swung from shut, in degrees, from its local rotation about the hinge.
float SwungDegrees(Quat q) { return 2 * Deg(std::acos(std::min(1.0f, std::fabs(q.w)))); }
float Rad(float deg) { return deg * kPi / 180.0f; }
float Flat(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
float Wrap(float deg) {
  deg = std::fmod(deg + 180.0f, 360.0f);
  if (deg < 0) deg += 360.0f;
  return deg - 180.0f;
}

bool Has(const SceneObject* o, const std::string& type) {
  const ClassInfo* cls = Registry::Find(type);
  if (!o || !cls) return false;
  for (auto& c : o->components())
    if (cls->isInstance(c.get())) return true;
  return false;
}

Collider* FirstCollider(const SceneObject* o) {
  for (auto& c : o->components())
    if (auto* col = dynamic_cast<Collider*>(c.get())) return col;
  return nullptr;
}

// The middle of a thing: its first collider's centre in the world, else its position.
Vec3 Middle(const SceneObject* o) {
  Transform* t = o->transform();
  if (Collider* c = FirstCollider(o)) {
    Vec3 s = t->worldScale();
    return t->position() + t->rotation() * Vec3{c->center.x * s.x, c->center.y * s.y, c->center.z * s.z};
  }
  return t->position();
}

bool Below(const SceneObject* o, const SceneObject* ancestor) {
  for (Transform* t = o ? o->transform() : nullptr; t; t = t->parent())
    if (t->sceneObject() == ancestor) return true;
  return false;
}

// A walk's end that counts as arriving at `goal`: near it across, and on its floor (a thing on
// furniture or hanging on a wall is reached from the floor beside or under it).
bool Near(Vec3 end, Vec3 goal, float reach) {
  return Flat(end, goal) <= reach && end.y <= goal.y + 0.6f && end.y >= goal.y - 3.0f;
}

// A door by the name of its doorway: the leaf's parent ("BedroomDoor"), or the one above a
// parent called "Door" (GarageDoor/Door/Leaf).
std::string DoorName(const SceneObject* leaf) {
  Transform* t = leaf->transform()->parent();
  while (t && t->sceneObject()->name == "Door" && t->parent()) t = t->parent();
  return t ? t->sceneObject()->name : leaf->name;
}

// A hiding place as a player names it: "Wardrobe in MasterBedroom" (the component sits on the
// wardrobe's door leaf, or on the bed itself).
std::string PlaceName(const SceneObject* o) {
  Transform* t = o->transform();
  if (o->name == "Door" && t->parent()) t = t->parent();
  Transform* room = t->parent();
  return t->sceneObject()->name + (room ? " in " + room->sceneObject()->name : "");
}

}  // namespace

struct Bot::Link {
  SceneObject* from = nullptr;  // where the way starts (a ladder's volume, a vent's grille)
  Vec3 start, end;              // m, feet positions at either end
  int key = 0;                  // L: stand in the volume; E: look at `from`
  std::string name;
};

Bot::Bot(std::string root, BotRules rules, BotOptions options)
    : root_(std::move(root)), rules_(std::move(rules)), options_(std::move(options)) {}

Bot::~Bot() = default;

SceneObject* Bot::ObjectAt(const std::string& path) const {
  for (SceneObject* o : detail::AllLiveObjects(true))
    if (o->path() == path) return o;
  return nullptr;
}

bool Bot::Shown(const std::string& path) const {
  SceneObject* o = path.empty() ? nullptr : ObjectAt(path);
  return o && o->activeInTree();
}

Vec3 Bot::Eye() const { return eye_ ? eye_->transform()->position() : player_->transform()->position(); }
Vec3 Bot::Feet() const { return player_->transform()->position() - Vec3{0, kEyeHeight, 0}; }

// What the hand shows: the kind named by its shown model, -1 for an empty hand.
int Bot::HeldKind() const {
  SceneObject* hand = ObjectAt(rules_.handPath);
  if (!hand) return -1;
  for (Transform* child : hand->transform()->children())
    if (child->sceneObject()->activeOwn())
      for (int k = 0; k < 64; ++k)
        if (rules_.check.kindName(k) == child->sceneObject()->name) return k;
  return -1;
}

// An item of this kind lying where the player can see it (one thrown away lies elsewhere now).
SceneObject* Bot::LiveItemOfKind(int kind) const {
  const ClassInfo* cls = Registry::Find(rules_.check.collectables.empty() ? "" : rules_.check.collectables[0].type);
  if (!cls) return nullptr;
  for (SceneObject* o : detail::AllLiveObjects(false))
    if (o->activeInTree())
      for (auto& c : o->components())
        if (cls->isInstance(c.get()) && rules_.check.collectables[0].kind(c.get()) == kind) return o;
  return nullptr;
}

// A gate that is done: switched off, or its collider off (a used lock no longer answers).
bool Bot::GateOpen(SceneObject* gate) const {
  if (!gate || !gate->activeInTree()) return true;
  Collider* c = FirstCollider(gate);
  return c && !c->enabled();
}

std::string Bot::Where(Vec3 p) const {
  char text[64];
  std::snprintf(text, sizeof text, "(%.1f, %.1f, %.1f)", double(p.x), double(p.y), double(p.z));
  return text;
}

// =============================================================================================
// [SECTION] setup
// =============================================================================================

bool Bot::Setup() {
  startTime_ = Clock::GameTime();
  const ClassInfo* playerCls = Registry::Find(rules_.check.startType);
  for (SceneObject* o : detail::AllLiveObjects(false))
    if (!player_ && o->activeInTree())
      for (auto& c : o->components())
        if (playerCls && playerCls->isInstance(c.get())) player_ = o;
  if (!player_) {
    Lose("no " + rules_.check.startType + " in the scene");
    return false;
  }
  camera_ = player_->FindBelow<CameraController>();
  if (Camera* cam = player_->FindBelow<Camera>()) eye_ = cam->sceneObject();
  if (!camera_) {
    Lose("the player has no camera controller");
    return false;
  }
  auto route = rules_.routes.find(options_.route);
  if (route == rules_.routes.end()) {
    Lose("no route named '" + options_.route + "'");
    return false;
  }
  // The layout in play: the one whose items lie about the house.
  if (!rules_.check.collectables.empty()) {
    const auto& items = rules_.check.collectables[0];
    const ClassInfo* cls = Registry::Find(items.type);
    for (SceneObject* o : detail::AllLiveObjects(false))
      if (layout_ < 0 && o->activeInTree())
        for (auto& c : o->components())
          if (cls && cls->isInstance(c.get())) layout_ = items.layout(c.get());
  }
  plan_ = check::PlanRoute(root_, options_.scene, rules_.check, std::max(layout_, 0), route->second);
  if (!plan_.error.empty()) {
    Lose("no plan: " + plan_.error);
    return false;
  }
  Log::Info("bot: layout " + std::to_string(layout_) + ", escape by " + options_.route + " in " + std::to_string(plan_.steps.size()) +
            " steps");
  // The ways the mesh does not walk, in the directions a player can take them.
  for (SceneObject* o : detail::AllLiveObjects(true))
    for (auto& c : o->components())
      if (auto* l = dynamic_cast<NavLink*>(c.get()); l && l->end) {
        Vec3 a = o->transform()->position(), b = l->end->position();
        if (Has(o, rules_.ladderType)) links_.push_back({o, a, b, Keys::L, o->name});
        else links_.push_back({o, a, b, Keys::E, o->name});
        SceneObject* back = l->end->sceneObject();
        if (l->bothWays && Has(back, rules_.ladderType)) links_.push_back({back, b, a, Keys::L, back->name});
      }
  for (SceneObject* o : detail::AllLiveObjects(true)) {
    if (Has(o, rules_.doorType)) doors_.push_back(o);
    if (!rules_.enemyType.empty() && Has(o, rules_.enemyType)) enemies_.push_back(o);
    if (!rules_.trapType.empty() && Has(o, rules_.trapType)) traps_.push_back(o);
    if (!rules_.hidingType.empty() && rules_.hidingFront && rules_.hiding && Has(o, rules_.hidingType)) hidingPlaces_.push_back(o);
  }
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
  const check::PlanStep& s = plan_.steps[step_];
  SceneObject* obj = ObjectAt(s.path);
  if (step_ != stepEntered_) {  // a new step; a step begun again (after a capture, stuck) keeps its count
    stepEntered_ = step_;
    stuck_ = 0;
    hides_ = 0;
    stepStarted_ = Clock::GameTime();
  }
  std::string kind = s.kind >= 0 ? rules_.check.kindName(s.kind) : "";
  switch (s.act) {
    case check::PlanStep::Act::Take: {
      if (HeldKind() == s.kind) {
        Log::Info("bot: " + kind + " is in the hand already");
        ++step_;
        return;
      }
      SceneObject* item = obj && obj->activeInTree() ? obj : LiveItemOfKind(s.kind);
      if (!item) {
        Lose("no " + kind + " to be seen");
        return;
      }
      Vec3 at = item->transform()->position();
      Log::Info("bot: walking to " + kind + " at " + Where(at));
      BeginWalk(at, 0.9f, kind);
      onArrive_ = [this, item, kind] {
        Aim(item, item->transform()->position(), Keys::E, "take " + kind);
        done_ = [item] { return !item->activeInTree(); };
        onDone_ = [this, kind] {
          Log::Info("bot: took " + kind);
          ++step_;
          phase_ = Phase::Step;
        };
      };
      return;
    }
    case check::PlanStep::Act::Use: {
      if (!obj) {
        Lose("no gate at " + s.path);
        return;
      }
      if (GateOpen(obj)) {
        Log::Info("bot: " + obj->name + " is open already");
        ++step_;
        return;
      }
      if (s.kind >= 0 && HeldKind() != s.kind) {
        // The item left the hand (thrown away, or the day began anew without it): take it again.
        SceneObject* item = LiveItemOfKind(s.kind);
        if (!item) {
          Lose("the " + kind + " for " + obj->name + " is gone");
          return;
        }
        plan_.steps.insert(plan_.steps.begin() + long(step_), check::PlanStep{check::PlanStep::Act::Take, item->path(), s.kind});
        return;
      }
      Vec3 at = Middle(obj);
      Log::Info("bot: walking to " + obj->name + " at " + Where(at));
      BeginWalk(at, 1.0f, obj->name);
      onArrive_ = [this, obj, kind] {
        heldBefore_ = HeldKind();
        Aim(obj, Middle(obj), Keys::E, "open " + obj->name);
        done_ = [this, obj] { return GateOpen(obj) || HeldKind() != heldBefore_; };
        onDone_ = [this, obj, kind] {
          Log::Info(kind.empty() ? "bot: pulled " + obj->name : "bot: unlocked " + obj->name + " with " + kind);
          ++step_;
          phase_ = Phase::Step;
        };
      };
      return;
    }
    case check::PlanStep::Act::Board: {
      if (!obj) {
        Lose("no way into the vehicle at " + s.path);
        return;
      }
      Vec3 at = obj->transform()->position();
      Log::Info("bot: walking to the " + options_.route + " at " + Where(at));
      BeginWalk(at, 0.45f, options_.route);
      onArrive_ = [this] {
        phase_ = Phase::Board;
        boardTries_ = 0;
        boardAt_ = Clock::GameTime() + 0.3;
      };
      return;
    }
  }
}

// At the vehicle: I to get in, then K with the key in the hand; the win follows the take-off.
void Bot::BoardTick() {
  Controls::SetJoystick({});
  double now = Clock::GameTime();
  if (now < boardAt_) return;
  if (boardTries_ == 0) {
    Keys::Press(Keys::I);
    Log::Info("bot: got in the " + options_.route);
  } else if (boardTries_ <= 4) {
    Keys::Press(Keys::K);
    if (boardTries_ == 1) Log::Info("bot: started the engine");
  } else {
    Lose("the " + options_.route + " would not start");
    return;
  }
  ++boardTries_;
  boardAt_ = now + (boardTries_ == 1 ? 0.6 : 5.0);
}

// =============================================================================================
// [SECTION] walking
// =============================================================================================

void Bot::BeginWalk(Vec3 goal, float reach, const std::string& what) {
  goal_ = goal;
  reach_ = reach;
  goalName_ = what;
  phase_ = Phase::Walk;
  nextPath_ = 0;
  bestLeft_ = 1e9f;
  progressAt_ = Clock::GameTime();
  viaLink_.reset();
  corners_.clear();
}

// The next leg: straight over the mesh to the goal, or to the first way (ladder, vent) of the
// shortest chain of ways that gets there.
void Bot::PlanLegs() {
  auto* nav = NavigationSystem::Current();
  if (!nav) return;
  const nav::NavWorld& mesh = nav->world();
  Vec3 from = Feet() + Vec3{0, 0.2f, 0};
  auto walkable = [&](Vec3 a, Vec3 b, float reach, std::vector<Vec3>& corners) {
    nav::PathStatus st = mesh.FindPath(a, b, corners);
    return st != nav::PathStatus::Invalid && !corners.empty() && Near(corners.back(), b, reach);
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
      if (!l.from->activeInTree()) continue;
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
  mesh.FindPath(from, goal_, corners);
  corners_ = corners;
  viaLink_.reset();
}

void Bot::Walk() {
  double now = Clock::GameTime();
  if (now >= nextPath_) {
    PlanLegs();
    nextPath_ = now + 0.5;
  }
  Vec3 feet = Feet();
  if (now < backOffUntil_) {  // a step back and aside, to come loose
    Controls::SetJoystick({0.7f, -0.7f});
    return;
  }
  Vec3 legGoal = viaLink_ ? links_[*viaLink_].start : goal_;
  float legReach = viaLink_ ? (links_[*viaLink_].key == Keys::L ? 0.3f : 0.9f) : reach_;
  bool atEnd = !corners_.empty() && Flat(feet, corners_.back()) < 0.25f && std::fabs(feet.y - corners_.back().y) < 0.6f;
  if (Near(feet, legGoal, legReach) || (atEnd && Near(feet, legGoal, legReach + 0.5f))) {
    Controls::SetJoystick({});
    if (!viaLink_) {
      phase_ = Phase::Step;
      auto arrive = std::move(onArrive_);
      onArrive_ = nullptr;
      if (arrive) arrive();
      return;
    }
    const Link& l = links_[*viaLink_];
    lastFeet_ = feet;
    if (l.key == Keys::L) {
      phase_ = Phase::Climb;
      awaitUntil_ = now + 0.25;  // stand in the volume a moment, then L
      aimTries_ = 0;
    } else {
      Aim(l.from, Middle(l.from), Keys::E, "crawl through " + l.name);
      Vec3 before = feet;
      std::string name = l.name;
      done_ = [this, before] { return Distance(Feet(), before) > 1.5f; };
      onDone_ = [this, name] {
        Log::Info("bot: crawled through " + name + " to " + Where(Feet()));
        phase_ = Phase::Walk;
        nextPath_ = 0;
        bestLeft_ = 1e9f;
        progressAt_ = Clock::GameTime();
      };
    }
    return;
  }
  if (OpenDoorAhead()) return;
  if (CloseDoorBehind()) return;

  // Progress: the way left must shrink now and then.
  float left = nav::PathLength(corners_);
  if (left < bestLeft_ - 0.3f) {
    bestLeft_ = left;
    progressAt_ = now;
  } else if (now - progressAt_ > 4.0) {
    Stuck("walking to " + goalName_);
    return;
  }
  Vec3 next = legGoal;
  for (size_t i = 1; i < corners_.size(); ++i)
    if (Flat(feet, corners_[i]) > 0.3f) {
      next = corners_[i];
      break;
    }
  Steer(AroundLeaves(next, &detour_), 1.0f);
}

// The mesh does not know where an open door's leaf stands: a straight line to `next` that runs
// into one goes round its free end instead.
Vec3 Bot::AroundLeaves(Vec3 next, SceneObject** leaf) {
  Vec3 feet = Feet();
  double now = Clock::GameTime();
  *leaf = nullptr;
  // Round a leaf's free end in two steps, once begun kept to: past the end on this side, then
  // across to the other.
  auto around = [&](SceneObject* door, int stage, float side) -> Vec3 {
    Transform* t = door->transform();
    Vec3 hinge = t->position(), along = t->rotation() * Vec3{t->worldScale().x, 0, 0};
    float l = std::max(std::hypot(along.x, along.z), 1e-3f);
    Vec3 u{along.x / l, 0, along.z / l}, normal{-u.z * side, 0, u.x * side};
    return hinge + along + u * 0.75f + (stage == 0 ? normal * 0.35f : normal * -0.45f);
  };
  if (rounding_ && rounding_->activeInTree() && now < roundingUntil_) {
    Vec3 target = around(rounding_, roundingStage_, roundingSide_);
    if (Flat(feet, target) < 0.35f) ++roundingStage_;
    if (roundingStage_ < 2) {
      *leaf = rounding_;
      return around(rounding_, roundingStage_, roundingSide_);
    }
  }
  rounding_ = nullptr;
  auto cross = [](float ax, float az, float bx, float bz, float cx, float cz, float dx, float dz) {
    auto side = [](float px, float pz, float qx, float qz, float rx, float rz) { return (qx - px) * (rz - pz) - (qz - pz) * (rx - px); };
    return (side(ax, az, bx, bz, cx, cz) > 0) != (side(ax, az, bx, bz, dx, dz) > 0) &&
           (side(cx, cz, dx, dz, ax, az) > 0) != (side(cx, cz, dx, dz, bx, bz) > 0);
  };
  for (SceneObject* door : doors_) {
    if (!door->activeInTree()) continue;
    Transform* t = door->transform();
    Quat q = t->localRotation();
    if (SwungDegrees(q) < 20) continue;  // shut: E opens it
    Vec3 hinge = t->position();
    if (Flat(hinge, feet) > 3 || std::fabs(hinge.y - feet.y) > 1.5f) continue;
    Vec3 along = t->rotation() * Vec3{t->worldScale().x, 0, 0};
    Vec3 tip = hinge + along;
    if (!cross(feet.x, feet.z, next.x, next.z, hinge.x, hinge.z, tip.x, tip.z)) continue;
    float l = std::hypot(along.x, along.z);
    if (l < 1e-3f) continue;
    Vec3 u{along.x / l, 0, along.z / l};
    float mine = (feet.x - hinge.x) * -u.z + (feet.z - hinge.z) * u.x;
    float out = (feet.x - hinge.x) * u.x + (feet.z - hinge.z) * u.z;
    rounding_ = door;
    roundingSide_ = mine >= 0 ? 1.0f : -1.0f;
    roundingStage_ = out < l + 0.5f ? 0 : 1;
    roundingUntil_ = now + 4;
    *leaf = door;
    return around(door, roundingStage_, roundingSide_);
  }
  return next;
}

// The joystick toward a point (in the view's frame), and the view turned along the way.
void Bot::Steer(Vec3 toward, float speed) {
  Vec3 feet = Feet();
  float dx = toward.x - feet.x, dz = toward.z - feet.z;
  float len = std::hypot(dx, dz);
  if (len < 1e-3f) {
    Controls::SetJoystick({});
    return;
  }
  dx /= len;
  dz /= len;
  // Clear of the traps: a frame's touch volume reaches about a metre from it.
  float pushX = 0, pushZ = 0;
  for (SceneObject* trap : traps_) {
    Vec3 at = trap->transform()->position();
    if (at.y < feet.y - 0.3f || at.y > feet.y + 2.6f) continue;
    float ox = feet.x - at.x, oz = feet.z - at.z, d = std::hypot(ox, oz);
    if (d > 1.3f || d < 1e-3f) continue;
    pushX += ox / d * (1.3f - d) * 3;
    pushZ += oz / d * (1.3f - d) * 3;
  }
  // ... and of open door leaves, which the mesh does not know.
  for (SceneObject* door : doors_) {
    if (!door->activeInTree()) continue;
    Transform* t = door->transform();
    Quat q = t->localRotation();
    if (SwungDegrees(q) < 20) continue;
    Vec3 hinge = t->position(), tip = hinge + t->rotation() * Vec3{t->worldScale().x, 0, 0};
    if (std::fabs(hinge.y - feet.y) > 1.5f) continue;
    float ex = tip.x - hinge.x, ez = tip.z - hinge.z, l2 = ex * ex + ez * ez;
    float k = l2 > 0 ? std::clamp(((feet.x - hinge.x) * ex + (feet.z - hinge.z) * ez) / l2, 0.0f, 1.0f) : 0;
    float ox = feet.x - (hinge.x + ex * k), oz = feet.z - (hinge.z + ez * k), d = std::hypot(ox, oz);
    if (d > 0.65f || d < 1e-3f) continue;
    pushX += ox / d * (0.65f - d) * 4;
    pushZ += oz / d * (0.65f - d) * 4;
  }
  // ... and of small things in the way that the mesh does not know (a bag on the floor, an
  // item thrown down): round them on the side away from their middle.
  for (const RayHit& hit : CastRayAll(feet + Vec3{0, 0.25f, 0}, Vec3{dx, 0, dz}, 0.9f)) {
    if (!hit.collider || hit.collider->isVolume || hit.collider->navigationStatic || Below(hit.sceneObject, player_)) continue;
    Vec3 c = hit.collider->transform()->position();
    float sideX = -dz, sideZ = dx;
    float which = (c.x - feet.x) * sideX + (c.z - feet.z) * sideZ >= 0 ? -1.0f : 1.0f;
    pushX += sideX * which * 1.2f;
    pushZ += sideZ * which * 1.2f;
    break;
  }
  if (pushX != 0 || pushZ != 0) {
    dx += pushX;
    dz += pushZ;
    float l = std::hypot(dx, dz);
    dx /= l;
    dz /= l;
  }
  float h = Rad(camera_->horizontal());
  float x = dx * std::cos(h) - dz * std::sin(h), y = dx * std::sin(h) + dz * std::cos(h);
  Controls::SetJoystick({x * speed, y * speed});
  Look(Deg(std::atan2(dx, dz)), 8.0f);
}

void Bot::Look(float yaw, float pitch) {
  float rate = camera_->lookRate * CameraController::LookSensitivity();
  if (rate <= 0) return;
  float dyaw = std::clamp(Wrap(yaw - camera_->horizontal()), -12.0f, 12.0f);
  float dpitch = std::clamp(pitch - camera_->vertical(), -8.0f, 8.0f);
  if (CameraController::InvertLook()) dpitch = -dpitch;
  if (std::fabs(dyaw) > 0.01f || std::fabs(dpitch) > 0.01f) Controls::AddLook({dyaw / rate, dpitch / rate});
}

// A shut door across the next few metres of the walk: E while looking at it.
bool Bot::OpenDoorAhead() {
  Vec3 feet = Feet();
  double now = Clock::GameTime();
  for (SceneObject* door : doors_) {
    if (!door->activeInTree()) continue;
    Quat q = door->transform()->localRotation();
    float swung = SwungDegrees(q);
    if (swung > 15) continue;  // open (or swinging)
    Vec3 mid = Middle(door);
    if (Flat(feet, mid) > 1.6f || std::fabs(mid.y - 1.05f - feet.y) > 1.2f) continue;
    if (auto it = doorTried_.find(door); it != doorTried_.end() && now - it->second < 1.5) continue;
    // The walk goes through its doorway: one of the path's first segments crosses the door's
    // plane within reach of its middle (a walk to a lock on the door stops short of it).
    Vec3 normal = door->transform()->rotation() * Vec3{0, 0, 1};
    bool across = false;
    Vec3 a = feet;
    float walked = 0;
    for (size_t i = 1; i < corners_.size() && walked < 3 && !across; ++i) {
      Vec3 b = corners_[i];
      float da = (a.x - mid.x) * normal.x + (a.z - mid.z) * normal.z, db = (b.x - mid.x) * normal.x + (b.z - mid.z) * normal.z;
      if ((da < 0) != (db < 0) && std::fabs(da - db) > 1e-4f) {
        float t = da / (da - db);
        across = std::hypot(a.x + (b.x - a.x) * t - mid.x, a.z + (b.z - a.z) * t - mid.z) < 0.9f;
      }
      walked += Flat(a, b);
      a = b;
    }
    if (!across) continue;
    doorTried_[door] = now;
    std::string name = DoorName(door);
    Aim(door, mid, Keys::E, "open " + name);
    done_ = [door] {
      Quat r = door->transform()->localRotation();
      return SwungDegrees(r) > 20;
    };
    Transform* way = door->transform()->parent();
    Vec3 wayMid = way ? way->position() : mid, wayNormal = way ? way->rotation() * Vec3{0, 0, 1} : normal;
    float side = (feet.x - wayMid.x) * wayNormal.x + (feet.z - wayMid.z) * wayNormal.z;
    onDone_ = [this, name, door, side] {
      Log::Info("bot: opened " + name);
      closeBehind_ = door;
      closeSide_ = side;
      doorTried_[door] = Clock::GameTime();
      phase_ = Phase::Walk;
      nextPath_ = 0;
      progressAt_ = Clock::GameTime();
    };
    return true;
  }
  return false;
}

// Through a door it opened and a step past it: E on the leaf swings it shut behind, so that
// nothing in the room left behind sees along the way on (an enemy opens a door it walks into).
bool Bot::CloseDoorBehind() {
  SceneObject* door = closeBehind_;
  if (!door || !door->activeInTree()) return false;
  Transform* way = door->transform()->parent();
  if (!way) return false;
  Vec3 feet = Feet(), mid = way->position(), normal = way->rotation() * Vec3{0, 0, 1};
  float side = (feet.x - mid.x) * normal.x + (feet.z - mid.z) * normal.z;
  float away = Flat(feet, mid);
  if (away > 3.0f || std::fabs(feet.y - mid.y) > 1.5f) {  // gone on another way: leave it
    closeBehind_ = nullptr;
    return false;
  }
  if ((side > 0) == (closeSide_ > 0) || std::fabs(side) < 0.9f) return false;  // not through yet
  closeBehind_ = nullptr;
  Quat q = door->transform()->localRotation();
  if (SwungDegrees(q) < 20) return false;  // shut already
  if (PathCrosses(door) || Near(feet, goal_, reach_ + 1.5f)) return false;  // back through it soon
  // Only between it and an enemy heard in the room behind: an open way back is quicker else.
  SceneObject* heard = EnemyHeard();
  if (!heard) return false;
  Vec3 them = heard->transform()->position();
  if (((them.x - mid.x) * normal.x + (them.z - mid.z) * normal.z > 0) != (closeSide_ > 0)) return false;
  std::string name = DoorName(door);
  ShutLeaf(door, "close " + name + " behind", "bot: closed " + name + " behind it");
  return true;
}

// E on the leaf until it stands shut, then the walk goes on from where it is.
void Bot::ShutLeaf(SceneObject* door, const std::string& why, const std::string& said) {
  doorTried_[door] = Clock::GameTime();
  Aim(door, Middle(door), Keys::E, why);
  done_ = [door] { return SwungDegrees(door->transform()->localRotation()) < 10; };
  onDone_ = [this, said] {
    Log::Info(said);
    phase_ = Phase::Walk;
    nextPath_ = 0;
    bestLeft_ = 1e9f;
    progressAt_ = Clock::GameTime();
  };
}

// Whether the walk's next few metres go through this leaf's doorway.
bool Bot::PathCrosses(const SceneObject* leaf) const {
  Transform* way = leaf->transform()->parent();
  if (!way) return false;
  Vec3 mid = way->position(), normal = way->rotation() * Vec3{0, 0, 1};
  Vec3 a = Feet();
  float walked = 0;
  for (size_t i = 1; i < corners_.size() && walked < 6; ++i) {
    Vec3 b = corners_[i];
    float da = (a.x - mid.x) * normal.x + (a.z - mid.z) * normal.z, db = (b.x - mid.x) * normal.x + (b.z - mid.z) * normal.z;
    if ((da < 0) != (db < 0) && std::fabs(da - db) > 1e-4f && std::fabs(a.y - mid.y) < 1.5f) {
      float t = da / (da - db);
      if (std::hypot(a.x + (b.x - a.x) * t - mid.x, a.z + (b.z - a.z) * t - mid.z) < 0.9f) return true;
    }
    walked += Flat(a, b);
    a = b;
  }
  return false;
}

// Penned in by open doors (two leaves swung into one corner): E on the nearest one that the
// walk does not go round, which swings it shut.
bool Bot::CloseLeafInTheWay() {
  Vec3 feet = Feet();
  SceneObject* best = nullptr;
  float bestDistance = 1.3f;
  for (SceneObject* door : doors_) {
    if (!door->activeInTree() || door == detour_ || PathCrosses(door)) continue;  // not the one to go through
    Transform* t = door->transform();
    Quat q = t->localRotation();
    if (SwungDegrees(q) < 20) continue;
    Vec3 hinge = t->position(), tip = hinge + t->rotation() * Vec3{t->worldScale().x, 0, 0};
    if (std::fabs(hinge.y - feet.y) > 1.5f) continue;
    float ex = tip.x - hinge.x, ez = tip.z - hinge.z, l2 = ex * ex + ez * ez;
    float k = l2 > 0 ? std::clamp(((feet.x - hinge.x) * ex + (feet.z - hinge.z) * ez) / l2, 0.0f, 1.0f) : 0;
    float d = std::hypot(hinge.x + ex * k - feet.x, hinge.z + ez * k - feet.z);
    if (d < bestDistance) best = door, bestDistance = d;
  }
  if (!best) return false;
  std::string name = DoorName(best);
  ShutLeaf(best, "close " + name, "bot: closed " + name + ", it was in the way");
  return true;
}

void Bot::Stuck(const std::string& what) {
  ++stuck_;
  if (stuck_ > 8 || Clock::GameTime() - stepStarted_ > 240) {
    Lose("gave up " + what + ", stuck at " + Where(Feet()));
    return;
  }
  Log::Info("bot: stuck " + what + " at " + Where(Feet()) + ", planning again");
  if (phase_ == Phase::Walk && CloseLeafInTheWay()) return;
  backOffUntil_ = Clock::GameTime() + 0.4 + 0.1 * stuck_;
  nextPath_ = backOffUntil_;
  bestLeft_ = 1e9f;
  progressAt_ = backOffUntil_;
  phase_ = Phase::Walk;
}

// =============================================================================================
// [SECTION] aiming
// =============================================================================================

void Bot::Aim(SceneObject* target, Vec3 point, int key, const std::string& why) {
  aimTarget_ = target;
  aimPoint_ = point;
  aimKey_ = key;
  aimWhy_ = why;
  aimedFrames_ = 0;
  aimTries_ = 0;
  aimStarted_ = Clock::GameTime();
  phase_ = Phase::Aim;
}

void Bot::AimTick() {
  Controls::SetJoystick({});
  Vec3 eye = Eye(), d = aimPoint_ - eye;
  float yaw = Deg(std::atan2(d.x, d.z)), pitch = Deg(std::atan2(-d.y, std::hypot(d.x, d.z)));
  Look(yaw, pitch);
  bool aimed = std::fabs(Wrap(yaw - camera_->horizontal())) < 2 && std::fabs(pitch - camera_->vertical()) < 2;
  aimedFrames_ = aimed ? aimedFrames_ + 1 : 0;
  double now = Clock::GameTime();
  if (aimedFrames_ >= 3) {
    // What the crosshair is on.
    RayHit hit;
    Vec3 fwd = eye_ ? eye_->transform()->forward() : camera_->transform()->forward();
    bool on = CastRay(eye, fwd, hit, rules_.rayLength, rules_.interactMask) && hit.sceneObject &&
              (hit.sceneObject == aimTarget_ || Below(hit.sceneObject, aimTarget_));
    if (on) {
      Keys::Press(aimKey_);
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
      float h = Rad(camera_->horizontal());
      float dx = aimPoint_.x - feet.x, dz = aimPoint_.z - feet.z, l = std::hypot(dx, dz);
      Controls::SetJoystick({(dx * std::cos(h) - dz * std::sin(h)) / l * 0.6f, (dx * std::sin(h) + dz * std::cos(h)) / l * 0.6f});
    } else {
      Controls::SetJoystick({aimTries_ % 2 ? 0.6f : -0.6f, -0.3f});  // aside, to see past what is in the way
    }
  }
  if (aimTries_ > 10 || now - aimStarted_ > 8) {
    aimTries_ = 0;
    Stuck("trying to " + aimWhy_);
  }
}

void Bot::AwaitTick() {
  Controls::SetJoystick({});
  if (done_ && done_()) {
    done_ = nullptr;
    auto then = std::move(onDone_);
    onDone_ = nullptr;
    phase_ = Phase::Step;
    if (then) then();
    return;
  }
  if (Clock::GameTime() >= awaitUntil_) {
    phase_ = Phase::Aim;  // nothing happened: look again and press again
    aimedFrames_ = 0;
    ++aimTries_;
  }
}

// =============================================================================================
// [SECTION] the screen
// =============================================================================================

// An enemy the player can see from where it stands (any way it looks): in the house, within
// `within` metres, nothing solid between the eyes and its head.
SceneObject* Bot::EnemyInSight(float within) const {
  Vec3 eye = Eye();
  for (SceneObject* e : enemies_) {
    if (!e->activeInTree()) continue;
    Vec3 head = e->transform()->position() + Vec3{0, 1.5f, 0}, d = head - eye;
    float dist = d.Length();
    if (dist > within || dist < 1e-3f) continue;
    bool clear = true;
    for (const RayHit& h : CastRayAll(eye, d * (1 / dist), dist)) {
      if (!h.collider || h.collider->isVolume || Below(h.sceneObject, player_) || Below(h.sceneObject, e)) continue;
      clear = false;
      break;
    }
    if (clear) return e;
  }
  return nullptr;
}

// On the way, an enemy in sight: back along the way it came to where the enemy is out of
// sight, and wait there until none has been seen for a while.
bool Bot::WatchEnemies() {
  double now = Clock::GameTime();
  Vec3 feet = Feet();
  if (trail_.empty() || (now - trailAt_ > 0.5 && Flat(trail_.back(), feet) > 0.75f)) {
    trail_.push_back(feet);
    trailAt_ = now;
    if (trail_.size() > 80) trail_.erase(trail_.begin());
  }
  if (enemies_.empty() || hides_ >= 6 || dayShown_ || goingIn_) return false;
  SceneObject* e = EnemyInSight(20);
  if (!e) {
    // Steps heard close by, of one not in sight: a hiding place right at hand is the safe side.
    if (SceneObject* heard = EnemyHeard(); heard && HideInside(heard)) return true;
    return false;
  }
  // Ahead of it (a figure shows which way it faces) or close by: out of its way. Behind its
  // back, on.
  Vec3 to = feet - e->transform()->position(), facing = e->transform()->forward();
  float away = std::hypot(to.x, to.z), along = (to.x * facing.x + to.z * facing.z) / std::max(away, 1e-3f);
  if (away > 16 && along < std::cos(Rad(90))) return false;
  // Its back is turned but it comes this way, or it is close: into a hiding place near by, if
  // one is nearer than the enemy (one that watches the player go in looks inside).
  if (along < std::cos(Rad(90)) && HideInside(e)) return true;
  return Retreat(e);
}

// Back along the way it came to the nearest earlier place out of the enemy's sight, at least a
// few metres back, by a way that keeps clear of the enemy; then wait there (HideTick).
bool Bot::Retreat(SceneObject* e) {
  double now = Clock::GameTime();
  Vec3 feet = Feet(), them = e->transform()->position();
  Vec3 head = them + Vec3{0, 1.5f, 0};
  auto hidden = [&](Vec3 at) {
    Vec3 eye = at + Vec3{0, kEyeHeight, 0}, d = head - eye;
    float dist = d.Length();
    for (const RayHit& h : CastRayAll(eye, d * (1 / dist), dist))
      if (h.collider && !h.collider->isVolume && !Below(h.sceneObject, player_) && !Below(h.sceneObject, e)) return true;
    return false;
  };
  // The way there must not pass within reach of the enemy (it sees all round up close).
  auto clear = [&](Vec3 at) {
    auto* nav = NavigationSystem::Current();
    if (!nav) return true;
    std::vector<Vec3> way;
    if (nav->world().FindPath(feet + Vec3{0, 0.2f, 0}, at, way) != nav::PathStatus::Complete || way.empty()) return false;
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
  hidingFrom_ = e->name;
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
  double now = Clock::GameTime();
  Vec3 feet = Feet();
  if (SceneObject* e = EnemyInSight(20)) {
    lastSeen_ = now;
    // Still in its sight and it comes on: further back.
    Vec3 to = feet - e->transform()->position(), facing = e->transform()->forward();
    float away = std::hypot(to.x, to.z), along = (to.x * facing.x + to.z * facing.z) / std::max(away, 1e-3f);
    if (now >= hideCheck_ && hides_ < 6 && (away < 8 || along > std::cos(Rad(65)))) {
      hideCheck_ = now + 1;
      if (Retreat(e)) return;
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
    Controls::SetJoystick({});
    return;
  }
  if (now >= nextPath_) {
    if (auto* nav = NavigationSystem::Current()) nav->world().FindPath(feet + Vec3{0, 0.2f, 0}, hideAt_, corners_);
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

// An enemy whose steps the player hears: within hearing and on the same floor or the stairs
// (the captions' "footsteps close by"), walking or running.
SceneObject* Bot::EnemyHeard() const {
  Vec3 feet = Feet();
  for (SceneObject* e : enemies_) {
    if (!e->activeInTree()) continue;
    Vec3 at = e->transform()->position();
    if (Flat(at, feet) < rules_.hearing && std::fabs(at.y - feet.y) < 2.0f) return e;
  }
  return nullptr;
}

// Into the nearest hiding place that the bot reaches well before `enemy` does: walk to its
// front, E, and wait inside until the steps have gone (HiddenTick).
bool Bot::HideInside(SceneObject* enemy) {
  if (hidingPlaces_.empty() || !rules_.hiding || rules_.hiding()) return false;
  auto* nav = NavigationSystem::Current();
  if (!nav) return false;
  Vec3 feet = Feet(), them = enemy->transform()->position();
  SceneObject* best = nullptr;
  Vec3 bestFront{};
  float bestLength = 7.0f;  // m: farther than this and it is no shelter at hand
  std::vector<Vec3> corners;
  for (SceneObject* place : hidingPlaces_) {
    if (!place->activeInTree()) continue;
    std::optional<Vec3> front = rules_.hidingFront(place);
    if (!front || std::fabs(front->y - kEyeHeight - feet.y) > 1.0f) continue;
    if (nav->world().FindPath(feet + Vec3{0, 0.2f, 0}, *front, corners) != nav::PathStatus::Complete) continue;
    float mine = nav::PathLength(corners);
    if (mine >= bestLength) continue;
    // The enemy must be well behind: farther from the front than the bot by a margin, and not in
    // arm's reach of it when the bot gets there (it walks about two thirds of the bot's pace).
    float theirs = Flat(them, *front);
    if (theirs < mine + 3.5f) continue;
    best = place, bestFront = *front, bestLength = mine;
  }
  if (!best) return false;
  ++hides_;
  hidingFrom_ = enemy->name;
  hidingIn_ = best;
  goingIn_ = true;
  Log::Info("bot: " + hidingFrom_ + " coming, hiding in " + PlaceName(best));
  done_ = nullptr;
  onDone_ = nullptr;
  BeginWalk(bestFront, 0.45f, PlaceName(best));
  onArrive_ = [this, best] {
    Aim(best, Middle(best), Keys::E, "get into " + PlaceName(best));
    done_ = [this] { return rules_.hiding(); };
    onDone_ = [this] {
      goingIn_ = false;
      phase_ = Phase::Hidden;
      hiddenAt_ = lastHeard_ = Clock::GameTime();
      Log::Info("bot: hid in " + PlaceName(hidingIn_));
    };
  };
  return true;
}

// Inside: still, listening. Out with E once no enemy's steps have been heard for a while.
void Bot::HiddenTick() {
  Controls::SetJoystick({});
  double now = Clock::GameTime();
  if (!rules_.hiding()) {  // pulled out (found), or the day began anew
    if (!dayShown_) Log::Info("bot: found in " + PlaceName(hidingIn_) + ", out at " + Where(Feet()));
    hidingIn_ = nullptr;
    phase_ = Phase::Step;
    return;
  }
  if (EnemyHeard()) lastHeard_ = now;
  if ((now - hiddenAt_ > 4 && now - lastHeard_ > 3) || now - hiddenAt_ > 60) {
    Log::Info("bot: " + hidingFrom_ + " has passed, getting out");
    Keys::Press(Keys::E);
    phase_ = Phase::Await;
    awaitUntil_ = now + 1.5;
    aimTarget_ = hidingIn_;
    done_ = [this] { return !rules_.hiding(); };
    onDone_ = [this] {
      Log::Info("bot: out of " + PlaceName(hidingIn_) + " at " + Where(Feet()));
      hidingIn_ = nullptr;
      phase_ = Phase::Step;  // the step begins again from here
    };
  }
}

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
    if (SceneObject* t = ObjectAt(rules_.dayText))
      if (auto* label = t->Get<Text>()) text = label->text;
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
  if (Clock::GameTime() - startTime_ > options_.giveUpAfter) Lose("out of time");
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
  Controls::SetJoystick({});
  char text[160];
  double t = Clock::GameTime() - startTime_;
  std::string caps = std::to_string(captures_) + (captures_ == 1 ? " capture" : " captures");
  if (won) std::snprintf(text, sizeof text, "bot: won by %s in %.1f s game time, %s", options_.route.c_str(), t, caps.c_str());
  else std::snprintf(text, sizeof text, "bot: lost by %s after %.1f s game time, %s", options_.route.c_str(), t, caps.c_str());
  if (!won) Log::Info("bot: " + reason);
  Log::Info(text);
  App::Quit();
}

// =============================================================================================
// The frame: inputs for the next one.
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
      Controls::SetJoystick({});
      NextStep();
      break;
    case Phase::Walk:
      Walk();
      break;
    case Phase::Climb: {
      Controls::SetJoystick({});
      double now = Clock::GameTime();
      if (Distance(Feet(), lastFeet_) > 1.5f) {
        Log::Info("bot: climbed " + links_[*viaLink_].name + " to " + Where(Feet()));
        phase_ = Phase::Walk;
        nextPath_ = 0;
        bestLeft_ = 1e9f;
        progressAt_ = now;
      } else if (now >= awaitUntil_) {
        if (++aimTries_ > 6) {
          Stuck("climbing " + links_[*viaLink_].name);
          break;
        }
        if (aimTries_ > 1) Steer(links_[*viaLink_].start, 0.3f);  // into the ladder's volume
        Keys::Press(Keys::L);
        awaitUntil_ = now + 0.5;
      }
      break;
    }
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

}  // namespace dh
