/*
 * Plays a staged scene in thought to find what a player could not reach, or to plan the steps to a
 * vehicle. A Checker sorts the scene's components by the caller's rules and bakes a navigation
 * mesh from the static colliders. Opening a gate then makes doors in that mesh passable and notes
 * switched objects on the side, so the staged scene keeps its own flags. Checking sweeps each
 * layout until nothing more comes into reach and reports the leftovers; planning opens one gate at
 * a time and writes down the steps.
 */
#include "engine/setup/SceneCheck.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <iostream>
#include <set>

#include "engine/core/SceneLoader.h"
#include "engine/setup/EngineSetup.h"
#include "engine/nav/NavWorld.h"
#include "engine/nav/NavigationSystem.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"

namespace dh::check {

namespace {

// The kinds of things the checker tracks, found once in the staged scene.
struct Found {
  // Both pointers borrow from the staged scene, which has to outlive the lists holding them.
  const Component* comp;
  SceneObject* obj;
  int index;  // of the rule
};

// A type the registry does not know arrives as a null class and matches nothing, so its rule
// simply finds no component.
bool IsA(const Component* c, const ClassInfo* cls) { return cls && cls->isInstance(c); }

// Serves one pass, through either Prepare and PlanRoute or Run: Collect appends to the lists
// without clearing them, so a second call would enter each part twice.
class Checker {
 public:
  Checker(const Rules& rules, StagedScene& scene, std::vector<std::string>& out)
      : rules_(rules), scene_(scene), out_(out) {}

  // Collects the scene's parts and bakes the mesh; false (with `out_` told why) when the scene is
  // no level to play through.
  bool Prepare(const std::string& label) {
    label_ = label;
    Collect();
    if (!start_) {
      out_.push_back(label_ + ": no " + rules_.startType + " to start from");
      return false;
    }
    // Collect has to come first: the bake reads the obstacles it gathered to make the doors.
    BakeMesh();
    if (!mesh_.IsBaked()) {
      out_.push_back(label_ + ": no navigation mesh: no collider is marked navigationStatic");
      return false;
    }
    return true;
  }

  Plan PlanRoute(int layout, const std::string& vehiclePath);

  void Run(const std::string& label) {
    label_ = label;
    Collect();
    if (!start_) {  // not a level the player plays through: no walking to check
      CheckLayoutSets();
      return;
    }
    BakeMesh();
    if (!mesh_.IsBaked()) {
      out_.push_back(label_ + ": no navigation mesh: no collider is marked navigationStatic");
      return;
    }
    // A way the mesh does not walk must at least start and end on it.
    for (const NavLink* l : links_) {
      std::string where = label_ + ": NavLink '" + l->sceneObject()->path() + "'";
      if (!l->end) continue;  // an empty reference is the loader's line
      for (auto [what, p] : {std::pair<const char*, Vec3>{"starts", l->transform()->position()}, {"ends", l->end->position()}}) {
        auto near = mesh_.NearestPoint(p);
        // Only the horizontal distance counts, so a link's end may hang above or below the mesh
        // point nearest to it.
        if (!near || std::hypot(near->x - p.x, near->z - p.z) > rules_.reach)
          out_.push_back(where + " " + what + " off the navigation mesh");
      }
    }
    // Rules that name no layouts still get one pass, as layout 0.
    for (int layout = 0; layout < std::max(1, rules_.layouts); ++layout) CheckLayout(layout);
    CheckLayoutSets();
  }

 private:
  // ---- the scene's parts ----

  void Collect() {
    // Looked up once, in the order of the rules, so that position i here is rule i and becomes the
    // index stored in Found.
    std::vector<const ClassInfo*> gateCls, itemCls, targetCls, setCls;
    for (auto& g : rules_.gates) gateCls.push_back(Registry::Find(g.type));
    for (auto& c : rules_.collectables) itemCls.push_back(Registry::Find(c.type));
    for (auto& t : rules_.targets) targetCls.push_back(Registry::Find(t.type));
    for (auto& s : rules_.layoutSets) setCls.push_back(Registry::Find(s.type));
    const ClassInfo* startCls = Registry::Find(rules_.startType);
    for (auto& owned : scene_.objects) {
      SceneObject* o = owned.get();
      if (IsTemplateObject(o)) continue;
      for (auto& cp : o->components()) {
        const Component* c = cp.get();
        // The tests are independent: one component can enter several lists. PlanRoute relies on
        // this when it looks for a target that is also a gate, to learn what the engine needs.
        for (size_t i = 0; i < gateCls.size(); ++i)
          if (IsA(c, gateCls[i])) gates_.push_back({c, o, int(i)});
        for (size_t i = 0; i < itemCls.size(); ++i)
          if (IsA(c, itemCls[i])) items_.push_back({c, o, int(i)});
        for (size_t i = 0; i < targetCls.size(); ++i)
          if (IsA(c, targetCls[i])) targets_.push_back({c, o, int(i)});
        for (size_t i = 0; i < setCls.size(); ++i)
          if (IsA(c, setCls[i])) sets_.push_back({c, o, int(i)});
        // The first match in scene order is the start; later ones are ignored.
        if (!start_ && IsA(c, startCls)) start_ = o;
        if (auto* l = dynamic_cast<const NavLink*>(c)) links_.push_back(l);
        if (auto* ob = dynamic_cast<const NavObstacle*>(c)) obstacles_.push_back(ob);
      }
    }
    // Obstacles some gate clears are shut until it opens; the others are doors anyone opens.
    for (const Found& g : gates_)
      for (const SceneHook* h : rules_.gates[size_t(g.index)].opens(g.comp))
        for (const SceneHook::Call& call : h->calls)
          if (SceneObject* t = call.target.get(); t && Clears(call))
            for (const NavObstacle* ob : obstacles_)
              if (Below(ob->sceneObject(), t)) gated_.insert(ob);
  }

  // An object counts as a template's when it or one of its parents is a template root, so whole
  // template subtrees stay out of the check.
  bool IsTemplateObject(SceneObject* o) const {
    for (Transform* t = o->transform(); t; t = t->parent())
      for (SceneObject* root : scene_.templates)
        if (t->sceneObject() == root) return true;
    return false;
  }

  // Counts the object itself as below: a hook aimed straight at the object that carries the
  // obstacle clears it too.
  static bool Below(const SceneObject* o, const SceneObject* ancestor) {
    for (Transform* t = o->transform(); t; t = t->parent())
      if (t->sceneObject() == ancestor) return true;
    return false;
  }

  // Whether a hook's call takes away the obstacles under its target: either it switches the target
  // off, or it is one of the rules' opening methods.
  bool Clears(const SceneHook::Call& call) const {
    // With neither method nor component the call switches the object itself, and its bool is the
    // new state. Switching on does not clear, nor does an argument of another type, for which
    // get_if gives null.
    if (!call.method && !call.component) {
      const bool* on = std::get_if<bool>(&call.arg);
      return on && !*on;
    }
    if (!call.component || !call.method) return false;
    // Both names must match exactly, so a subclass registered under its own name needs its own
    // entry in openingMethods.
    for (auto& [type, method] : rules_.openingMethods)
      if (call.component->name == type && call.method->name == method) return true;
    return false;
  }

  // Active in the thought play-through: the scene's flags, changed by the hooks of opened gates.
  bool Active(const SceneObject* o) const {
    for (Transform* t = o->transform(); t; t = t->parent()) {
      const SceneObject* so = t->sceneObject();
      // A noted switch wins over the object's own flag; one parent that is off is enough to make
      // the whole branch inactive.
      auto it = switched_.find(so);
      bool own = it != switched_.end() ? it->second : so->activeOwn();
      if (!own) return false;
    }
    return true;
  }

  // Bakes once, from the scene as it starts, since switched_ is still empty. Opened gates later
  // change the mesh through its doors alone, not by another bake. With no fitting collider the
  // bake is skipped, which the callers see through IsBaked.
  void BakeMesh() {
    std::vector<Vec3> verts;
    std::vector<int32_t> idx;
    for (auto& owned : scene_.objects) {
      SceneObject* o = owned.get();
      if (IsTemplateObject(o) || !Active(o)) continue;
      // Volumes do not stop or carry a walker, and a collider with an owner body may move, so
      // neither belongs in a fixed mesh.
      for (auto& cp : o->components())
        if (auto* c = dynamic_cast<const Collider*>(cp.get()))
          if (c->navigationStatic && c->enabled() && !c->isVolume && !c->ownerBody()) AppendNavTriangles(c, verts, idx);
    }
    // Every obstacle gets a door, and doorOf_ keeps its number. They start passable here; Replay
    // and CheckLayout then shut those that wait for a gate.
    for (const NavObstacle* ob : obstacles_) doorOf_[ob] = mesh_.AddDoor(NavObstacleVolume(ob), true);
    if (!idx.empty()) mesh_.Bake(verts, idx, nav::BakeSettings{});
  }


  // ---- plans ----

  // Back to the scene as it starts, then the gates of `order` opened in turn.
  void Replay(const std::vector<const Found*>& order) {
    // Cleared before the doors are set, because Active reads these switches. A door is shut only
    // if some gate clears its obstacle and that obstacle is active at the start; the rest are
    // doors anyone opens.
    switched_.clear();
    for (const NavObstacle* ob : obstacles_)
      mesh_.SetDoorPassable(doorOf_[ob], !(gated_.count(ob) && Active(ob->sceneObject())));
    for (const Found* g : order) Open(*g);
  }

  // What is in reach now, opening nothing more: the places the ways (ladders, vents) lead to,
  // and the items, gates and the get-in volume near them.
  struct InReach {
    std::set<const Found*> items, gates;
    bool board = false;
  };
  // A player goes only where there is a way back: a one-way link (a vent) counts once its far
  // end leads back on foot.
  InReach ReachNow(const std::vector<const Found*>& mine, const SceneObject* board) const {
    // The places a walk may begin from: the start, then the far ends of links as they come into
    // reach.
    std::vector<Vec3> anchors{start_->transform()->position()};
    std::set<const NavLink*> used;
    // Repeats because a new anchor can bring an earlier link into reach. Each link is used once,
    // so the loop ends after at most one pass more than there are links.
    for (bool changed = true; changed;) {
      changed = false;
      for (const NavLink* l : links_) {
        if (used.count(l) || !l->end || !Active(l->sceneObject())) continue;
        Vec3 a = l->transform()->position(), b = l->end->position();
        // For a one-way link the start must be reachable on foot from its far end, with the doors
        // as they stand now. Other links do not count for the way back.
        auto back = [&](Vec3 from) { return l->bothWays || Reached(start_->transform()->position(), {from}); };
        // A two-way link may be entered at either end, and the opposite end becomes the anchor.
        // One that fails stays unused and is tried again if this pass changes anything.
        if (Reached(a, anchors) && back(b)) anchors.push_back(b);
        else if (l->bothWays && Reached(b, anchors)) anchors.push_back(a);
        else continue;
        used.insert(l);
        changed = true;
      }
    }
    InReach r;
    for (const Found* f : mine)
      if (Active(f->obj) && Reached(f->obj->transform()->position(), anchors)) r.items.insert(f);
    for (const Found& g : gates_)
      if (Active(g.obj) && Reached(g.obj->transform()->position(), anchors)) r.gates.insert(&g);
    r.board = board && Active(board) && Reached(board->transform()->position(), anchors);
    return r;
  }

  int KindOf(const Found* f) const { return rules_.collectables[size_t(f->index)].kind(f->comp); }
  std::vector<int> Needs(const Found* g) const { return rules_.gates[size_t(g->index)].needs(g->comp); }
  bool OpensWhenTaken(int kind) const {
    return std::find(rules_.opensWhenTaken.begin(), rules_.opensWhenTaken.end(), kind) != rules_.opensWhenTaken.end();
  }

  // Items are not used up: one item serves each gate that needs its kind. Gives null when none is
  // in reach, so callers that follow the pointer must first have passed Actionable or Done.
  const Found* ItemIn(int kind, const InReach& r, const std::vector<const Found*>& mine) const {
    for (const Found* f : mine)  // in scene order, so plans do not depend on pointer order
      if (r.items.count(f) && KindOf(f) == kind) return f;
    return nullptr;
  }

  // A gate that can be opened now: in reach (or opened by taking its item) with every item it needs.
  bool Actionable(const Found* g, const InReach& r, const std::vector<const Found*>& mine) const {
    auto needs = Needs(g);
    // The test for empty needs matters: all_of is true for an empty list, and a gate that needs
    // nothing would otherwise count as opened by taking, from any distance.
    bool byTaking = !needs.empty() && std::all_of(needs.begin(), needs.end(), [&](int k) { return OpensWhenTaken(k); });
    if (!byTaking && !r.gates.count(g)) return false;
    return std::all_of(needs.begin(), needs.end(), [&](int k) { return ItemIn(k, r, mine) != nullptr; });
  }

  // What it takes to leave by one vehicle, gathered by PlanRoute and tested by Done.
  struct Route {
    std::vector<const Found*> locks;  // the hand-opened gates of the route
    std::vector<int> key;             // what the engine needs
    const SceneObject* board = nullptr;
  };

  // Empty locks or an empty key count as met, but the get-in volume must be in reach in each case.
  // Key items need only be in reach, as the plan takes them last.
  bool Done(const Route& route, const std::set<const Found*>& opened, const InReach& r, const std::vector<const Found*>& mine) const {
    for (const Found* l : route.locks)
      if (!opened.count(l)) return false;
    for (int k : route.key)
      if (!ItemIn(k, r, mine)) return false;
    return r.board;
  }

  // Whether the route can be done from `order` without ever opening `forbidden`. Leaves the
  // thought play-through as `order` left it.
  bool CanFinish(const Route& route, const std::vector<const Found*>& mine, std::vector<const Found*> order, const Found* forbidden) {
    // Works on its own copy of the order and opens whatever it can, not just what the route needs.
    // With `forbidden` set, a false result means that the route depends on that gate.
    std::set<const Found*> opened(order.begin(), order.end());
    Replay(order);
    bool done = false;
    for (bool changed = true; changed;) {
      changed = false;
      // Taken once a pass: gates opened below are judged by this snapshot, and what they uncover
      // counts from the next pass.
      InReach r = ReachNow(mine, route.board);
      if ((done = Done(route, opened, r, mine))) break;
      for (const Found& g : gates_) {
        if (!rules_.gates[size_t(g.index)].byHand || opened.count(&g) || &g == forbidden || !Active(g.obj)) continue;
        if (!Actionable(&g, r, mine)) continue;
        opened.insert(&g);
        order.push_back(&g);
        Open(g);
        changed = true;
      }
    }
    return done;
  }

  // An estimate to rank gates by, not a path length. Height weighs four times, to favour things on
  // the same floor: 3 along x, 4 along z and 1 up gives 5 + 4 = 9.
  static float Cost(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z) + 4 * std::fabs(a.y - b.y); }

  // ---- one layout ----

  // Whether a walk from one of the anchors ends within arm's reach of `p`. A thing hanging under
  // a ceiling (a hatch's padlock) is reached from the floor below it; a thing on furniture from
  // the floor beside it, where the walk stops short of the furniture's top.
  bool Reached(Vec3 p, const std::vector<Vec3>& anchors) const {
    Vec3 goal = p;
    // A nearest mesh point above the thing suggests that it hangs under that floor, so the walk
    // aims lower. A padlock at height 2.4 below a floor at 2.7 gives a goal at -0.1, close to a
    // room floor at 0.
    if (auto near = mesh_.NearestPoint(p); near && near->y > p.y + 0.05f) goal.y -= 2.5f;
    std::vector<Vec3> corners;
    for (Vec3 a : anchors) {
      nav::PathStatus st = mesh_.FindPath(a, goal, corners);
      if (st == nav::PathStatus::Invalid || corners.empty()) continue;
      Vec3 end = corners.back();
      float dx = end.x - p.x, dz = end.z - p.z;
      // A path that stops short of its goal has to end closer: with a reach of 2 the limit is 2
      // for a complete path and 1.6 for a partial one.
      float limit = st == nav::PathStatus::Complete ? rules_.reach : rules_.reach * 0.8f;
      // Measured from the thing itself, not from the lowered goal. The walk may end from 3 below
      // it up to 0.5 above it.
      if (std::sqrt(dx * dx + dz * dz) <= limit && end.y <= p.y + 0.5f && end.y >= p.y - 3.0f) return true;
    }
    return false;
  }

  // Plays the gate's hooks on the side: switches go to switched_ and doors to the mesh. A later
  // call for the same object overwrites an earlier one, so the order of opening matters.
  void Open(const Found& g) {
    for (const SceneHook* h : rules_.gates[size_t(g.index)].opens(g.comp))
      for (const SceneHook::Call& call : h->calls) {
        SceneObject* t = call.target.get();
        if (!t) continue;
        if (!call.method && !call.component)
          if (const bool* on = std::get_if<bool>(&call.arg)) switched_[t] = *on;
        // Tested apart from the switch above, since switching an object off does both: it becomes
        // inactive, and the obstacles under it stop barring the way.
        if (Clears(call))
          for (const NavObstacle* ob : obstacles_)
            if (Below(ob->sceneObject(), t)) mesh_.SetDoorPassable(doorOf_[ob], true);
      }
  }

  // Collects each item and opens each gate it can until a pass changes nothing, then reports what
  // is left. Unlike ReachNow it asks for no way back from a one-way link: a place once reached
  // stays an anchor.
  void CheckLayout(int layout) {
    // The layout before this one left its switches and doors changed, so each layout begins by
    // putting them back.
    switched_.clear();
    for (const NavObstacle* ob : obstacles_)
      mesh_.SetDoorPassable(doorOf_[ob], !(gated_.count(ob) && Active(ob->sceneObject())));
    std::string tag = rules_.layouts > 1 ? label_ + ": layout " + std::to_string(layout) + ": " : label_ + ": ";

    std::vector<const Found*> mine;
    std::multiset<int> present;
    for (const Found& f : items_)
      if (rules_.collectables[size_t(f.index)].layout(f.comp) == layout) {
        mine.push_back(&f);
        present.insert(rules_.collectables[size_t(f.index)].kind(f.comp));
      }
    // A gate whose item is not in the layout at all.
    for (const Found& g : gates_)
      for (int k : rules_.gates[size_t(g.index)].needs(g.comp))
        if (!present.count(k))
          out_.push_back(tag + rules_.gates[size_t(g.index)].type + " '" + g.obj->path() + "' needs a " + rules_.kindName(k) +
                         ", and the layout has none");

    std::vector<Vec3> anchors{start_->transform()->position()};
    std::set<const Found*> got;
    std::set<int> have;
    std::set<const Found*> opened, reachedTargets;
    std::set<const NavLink*> used;
    // Gates that start open only need marking as opened. The startsOpen rule is optional, so it is
    // tested before it is called.
    for (const Found& g : gates_)
      if (auto& so = rules_.gates[size_t(g.index)].startsOpen; so && so(g.comp)) opened.insert(&g);
    for (bool changed = true; changed;) {
      changed = false;
      for (const Found* f : mine)
        if (!got.count(f) && Active(f->obj) && Reached(f->obj->transform()->position(), anchors)) {
          got.insert(f);
          have.insert(rules_.collectables[size_t(f->index)].kind(f->comp));
          changed = true;
        }
      for (const Found& g : gates_) {
        if (opened.count(&g) || !Active(g.obj)) continue;
        auto needs = rules_.gates[size_t(g.index)].needs(g.comp);
        // Kinds are compared, not single items: one item of a kind satisfies each gate that asks
        // for it. A gate without needs passes here and has only to be reached.
        if (!std::all_of(needs.begin(), needs.end(), [&](int k) { return have.count(k) > 0; })) continue;
        if (!Reached(g.obj->transform()->position(), anchors)) continue;
        opened.insert(&g);
        Open(g);
        changed = true;
      }
      for (const NavLink* l : links_) {
        if (used.count(l) || !l->end || !Active(l->sceneObject())) continue;
        Vec3 a = l->transform()->position(), b = l->end->position();
        if (Reached(a, anchors)) anchors.push_back(b);
        else if (l->bothWays && Reached(b, anchors)) anchors.push_back(a);
        else continue;
        used.insert(l);
        changed = true;
      }
    }
    // A gate whose items are all in reach but which is not itself (a lock out of arm's reach):
    // what lies behind it, or the route it bars, is lost.
    for (const Found& g : gates_) {
      if (opened.count(&g) || !rules_.gates[size_t(g.index)].byHand || !Active(g.obj)) continue;
      auto needs = rules_.gates[size_t(g.index)].needs(g.comp);
      if (!std::all_of(needs.begin(), needs.end(), [&](int k) { return have.count(k) > 0; })) continue;
      out_.push_back(tag + rules_.gates[size_t(g.index)].type + " '" + g.obj->path() + "' cannot be reached from the start, though what opens it can");
    }
    for (const Found* f : mine)
      if (!got.count(f))
        out_.push_back(tag + rules_.collectables[size_t(f->index)].type + " '" + f->obj->path() + "' (" +
                       KindText(*f) + ") cannot be reached from the start" + Blocking(opened));
    // Targets are judged after the sweep, with all the gates open that could be opened, so one
    // switched on by a gate counts as active.
    for (const Found& t : targets_)
      if (!Active(t.obj) || !Reached(t.obj->transform()->position(), anchors))
        out_.push_back(tag + rules_.targets[size_t(t.index)].type + " '" + t.obj->path() + "' cannot be reached from the start" +
                       Blocking(opened));
  }

  std::string KindText(const Found& f) const {
    int k = rules_.collectables[size_t(f.index)].kind(f.comp);
    // A negative kind has no name to ask the rules for, so the component's type stands in.
    return k < 0 ? rules_.collectables[size_t(f.index)].type : rules_.kindName(k);
  }

  // Names at most three shut gates while n counts them all: five shut gates give three paths, n =
  // 5 and the closing dots. With none shut the text is empty, so callers can append it as it is.
  std::string Blocking(const std::set<const Found*>& opened) const {
    std::string shut;
    int n = 0;
    for (const Found& g : gates_)
      if (!opened.count(&g) && n++ < 3) shut += (shut.empty() ? "" : ", ") + g.obj->path();
    return shut.empty() ? "" : " (still shut: " + shut + (n > 3 ? ", ..." : "") + ")";
  }

  // Whether any object of the scene (templates aside) has a component of this type.
  bool HasComponent(const std::string& type) const {
    const ClassInfo* cls = Registry::Find(type);
    if (!cls) return false;
    for (auto& owned : scene_.objects) {
      if (IsTemplateObject(owned.get())) continue;
      for (auto& cp : owned->components())
        if (IsA(cp.get(), cls)) return true;
    }
    return false;
  }

  // Needs only what Collect gathered, no mesh, so it also runs for scenes without a start. Only a
  // shortage is reported: with perLayout 5, a layout of 3 gives a line and one of 6 does not.
  void CheckLayoutSets() {
    for (size_t i = 0; i < rules_.layoutSets.size(); ++i) {
      const LayoutSet& s = rules_.layoutSets[i];
      if (!Registry::Find(s.type)) continue;
      if (!s.holder.empty() && !HasComponent(s.holder)) continue;  // no manager: the scene has no such layouts
      std::map<int, int> count;
      for (const Found& f : sets_)
        if (f.index == int(i)) ++count[s.layout(f.comp)];
      // Indexing the map yields 0 for a layout without members, so an entirely empty layout is
      // reported too.
      for (int k = 0; k < s.layouts; ++k)
        if (count[k] < s.perLayout)
          out_.push_back(label_ + ": " + s.type + " layout " + std::to_string(k) + " has " + std::to_string(count[k]) + " of its " +
                         std::to_string(s.perLayout) + " " + s.what);
    }
  }

  const Rules& rules_;
  StagedScene& scene_;
  std::vector<std::string>& out_;
  std::string label_;
  SceneObject* start_ = nullptr;
  // Filled by Collect and left alone from then on: plans and sets identify a Found by its address,
  // which a growing vector would invalidate.
  std::vector<Found> gates_, items_, targets_, sets_;
  std::vector<const NavLink*> links_;
  std::vector<const NavObstacle*> obstacles_;
  // Obstacles that some gate clears; only these can be shut at the start.
  std::set<const NavObstacle*> gated_;
  std::map<const NavObstacle*, int> doorOf_;
  // The on and off states set by opened gates, laid over the scene's own flags. An object without
  // an entry keeps its own.
  std::map<const SceneObject*, bool> switched_;
  nav::NavWorld mesh_;
};


// Plans the steps to leave by the vehicle at this path; Prepare must have succeeded first. It
// proves that the route can be done, finds the gates it depends on, then opens one gate per round
// until the locks are open and the key and the get-in volume are in reach. On failure the steps
// are emptied and the error says why.
Plan Checker::PlanRoute(int layout, const std::string& vehiclePath) {
  Plan plan;
  auto fail = [&](const std::string& why) {
    plan.steps.clear();
    plan.error = label_ + ": layout " + std::to_string(layout) + ": " + why;
    return plan;
  };
  const SceneObject* vehicle = nullptr;
  for (auto& owned : scene_.objects)
    if (!IsTemplateObject(owned.get()) && owned->path() == vehiclePath) vehicle = owned.get();
  if (!vehicle) return fail("no vehicle at '" + vehiclePath + "'");
  Route route;
  for (const Found& g : gates_)
    if (rules_.gates[size_t(g.index)].byHand && Below(g.obj, vehicle)) route.locks.push_back(&g);
  // The engine's needs come from a component under the vehicle that is both a target and a gate.
  for (const Found& t : targets_)
    if (Below(t.obj, vehicle))
      for (const Found& g : gates_)
        if (g.comp == t.comp) route.key = Needs(&g);
  if (const ClassInfo* cls = Registry::Find(rules_.boardType))
    for (auto& owned : scene_.objects)
      if (!route.board && Below(owned.get(), vehicle))
        for (auto& cp : owned->components())
          if (IsA(cp.get(), cls)) route.board = owned.get();
  if (!route.board) return fail("'" + vehiclePath + "' has no " + rules_.boardType + " to get in by");

  std::vector<const Found*> mine;
  for (const Found& f : items_)
    if (rules_.collectables[size_t(f.index)].layout(f.comp) == layout) mine.push_back(&f);
  // Gates that start open lead the order, so each Replay opens them before those the plan adds.
  std::vector<const Found*> order;
  for (const Found& g : gates_)
    if (auto& so = rules_.gates[size_t(g.index)].startsOpen; so && so(g.comp)) order.push_back(&g);
  std::set<const Found*> opened(order.begin(), order.end());
  if (!CanFinish(route, mine, order, nullptr)) return fail("the route of '" + vehiclePath + "' cannot be done");

  // The gates the route cannot do without, and what it needs: the things worth bringing into reach.
  std::set<const Found*> essential(route.locks.begin(), route.locks.end());
  // Each gate is forbidden in turn; if the route then fails, the gate is essential.
  for (const Found& g : gates_)
    if (rules_.gates[size_t(g.index)].byHand && !opened.count(&g) && !CanFinish(route, mine, order, &g)) essential.insert(&g);
  std::set<int> wanted(route.key.begin(), route.key.end());
  for (const Found* g : essential)
    for (int k : Needs(g)) wanted.insert(k);
  // The trials above moved doors and switches, so the planning starts from a fresh replay.
  Replay(order);
  // Counts what the route still wants and has in reach: the get-in volume, unopened essential
  // gates and items of a wanted kind. One such gate and two such items make 3.
  auto worth = [&](const InReach& r) {
    int n = r.board ? 1 : 0;
    for (const Found* g : r.gates) n += essential.count(g) && !opened.count(g);
    for (const Found* f : r.items) n += wanted.count(KindOf(f));
    return n;
  };

  Vec3 at = start_->transform()->position();
  // Each round opens one new gate, so the limit is met only with more than 200 to open.
  for (int guard = 0; guard < 200; ++guard) {
    InReach r = ReachNow(mine, route.board);
    if (Done(route, opened, r, mine)) {
      for (int k : route.key) plan.steps.push_back({PlanStep::Act::Take, ItemIn(k, r, mine)->obj->path(), k});
      plan.steps.push_back({PlanStep::Act::Board, route.board->path(), -1});
      return plan;
    }
    // Choose: a gate of the route, else one it cannot do without, else the one that brings the
    // most of what it needs into reach; the nearest of its class.
    std::vector<const Found*> can;
    for (const Found& g : gates_)
      if (rules_.gates[size_t(g.index)].byHand && !opened.count(&g) && Active(g.obj) && Actionable(&g, r, mine)) can.push_back(&g);
    if (can.empty()) return fail("nothing left to open on the way to '" + vehiclePath + "'" + Blocking(opened));
    // The walk from the present place to each needed item in turn, then to the gate.
    auto cost = [&](const Found* g) {
      float c = 0;
      Vec3 from = at;
      for (int k : Needs(g)) {
        Vec3 p = ItemIn(k, r, mine)->obj->transform()->position();
        c += Cost(from, p);
        from = p;
      }
      return c + Cost(from, g->obj->transform()->position());
    };
    int before = worth(r);
    // Ranks by class first: locks of the route, then essential gates, then others by what they
    // bring into reach. A gain of 3 scores 1,030,000, well under the 2,000,000 of an essential
    // gate. A gate that gains nothing scores 0 but can still be picked when there is no better
    // one.
    auto score = [&](const Found* g) -> float {
      if (std::find(route.locks.begin(), route.locks.end(), g) != route.locks.end()) return 3e6f;
      if (essential.count(g)) return 2e6f;
      std::vector<const Found*> tried = order;
      tried.push_back(g);
      // Opens the gate on trial to measure the gain; the replay of `order` below takes it back, so
      // that the next candidate is measured from the same state.
      Replay(tried);
      std::set<const Found*> was = opened;
      opened.insert(g);
      int gain = worth(ReachNow(mine, route.board)) - before;
      opened = was;
      Replay(order);
      return gain > 0 ? 1e6f + float(gain) * 1e4f : 0.0f;
    };
    const Found* best = nullptr;
    float bestScore = -1, bestCost = 0;
    for (const Found* g : can) {
      float sc = score(g), c = cost(g);
      // A lower cost decides only between equal scores; on a full tie the earlier gate in scene
      // order stays, which keeps plans repeatable.
      if (sc > bestScore || (sc == bestScore && c < bestCost)) best = g, bestScore = sc, bestCost = c;
    }
    // One item is brought at a time: a gate that needs two kinds gives take, use, take, use. Where
    // taking the item already opens the gate, no use step follows and the player stays at the
    // item.
    for (int k : Needs(best)) {
      const Found* item = ItemIn(k, r, mine);
      plan.steps.push_back({PlanStep::Act::Take, item->obj->path(), k});
      at = item->obj->transform()->position();
      if (!OpensWhenTaken(k)) {
        plan.steps.push_back({PlanStep::Act::Use, best->obj->path(), k});
        at = best->obj->transform()->position();
      }
    }
    // A gate without needs got no step from the loop above; it takes a single use with kind -1 for
    // no item.
    if (Needs(best).empty()) {
      plan.steps.push_back({PlanStep::Act::Use, best->obj->path(), -1});
      at = best->obj->transform()->position();
    }
    // These three go together: `opened` answers the tests, `order` feeds the replays, and Open
    // moves the doors for the next round.
    opened.insert(best);
    order.push_back(best);
    Open(*best);
  }
  return fail("the plan did not end");
}

}  // namespace

// Returns either steps or an error. Problems noted while staging do not stop a plan; only a scene
// that cannot be read, staged or prepared does.
Plan PlanRoute(const std::string& root, const std::string& name, const Rules& rules, int layout, const std::string& vehicle) {
  std::string path = (std::filesystem::path(root) / "scenes" / (name + ".json")).string(), text, error;
  Plan plan;
  if (!ReadSceneFile(path, text, error)) {
    plan.error = error;
    return plan;
  }
  std::vector<std::string> problems;
  StagedScene staged;
  if (!StageScene(text, name + ".json", root, staged, error, &problems)) {
    plan.error = error;
    return plan;
  }
  Checker checker(rules, staged, problems);
  if (!checker.Prepare(name + ".json")) {
    // Prepare adds its reason last, after the lines staging may have left, so the last line is the
    // one that explains the failure.
    plan.error = problems.empty() ? name + ".json: cannot be planned" : problems.back();
    return plan;
  }
  return checker.PlanRoute(layout, vehicle);
}

// The staging's own problems come first in the list, then the checker's. When staging fails, its
// error is the last line and no walking is checked.
std::vector<std::string> CheckSceneText(const std::string& root, const std::string& text, const std::string& label,
                                        const Rules& rules) {
  std::vector<std::string> problems;
  StagedScene staged;
  std::string error;
  if (!StageScene(text, label, root, staged, error, &problems)) {
    problems.push_back(error);
    return problems;
  }
  Checker(rules, staged, problems).Run(label);
  return problems;
}

std::vector<std::string> CheckScene(const std::string& root, const std::string& name, const Rules& rules) {
  std::string path = (std::filesystem::path(root) / "scenes" / (name + ".json")).string(), text, error;
  if (!ReadSceneFile(path, text, error)) return {error};
  return CheckSceneText(root, text, name + ".json", rules);
}

// Prints one line per problem and returns the exit code: 0 without problems, 1 with some.
int RunSceneCheck(const std::string& root, const std::string& name, void (*registerGameClasses)(), const Rules& rules) {
  if (registerGameClasses) registerGameClasses();
  // A headless engine provides the asset loaders; the scene is staged, never woken.
  Engine engine(EngineConfig{root, true});
  EngineServices services(engine);
  // The staged scene lives and dies inside this call, before the engine is shut down; only text
  // comes back.
  std::vector<std::string> problems = CheckScene(root, name, rules);
  for (const std::string& p : problems) std::cout << p << "\n";
  if (problems.empty()) std::cout << name << ": clean\n";
  std::cout.flush();
  engine.Shutdown();
  return problems.empty() ? 0 : 1;
}

}  // namespace dh::check
