// [SECTION] index
//   the thought play-through   gates opened in turn, what is in reach, what can be opened
//   the plan                   the route of a vehicle, the gates worth opening, the steps
#include <algorithm>
#include <cmath>

#include "check/Checker.h"

namespace dh::check {

// =============================================================================================
// [SECTION] the thought play-through
// =============================================================================================

// Back to the scene as it starts, then the gates of `order` opened in turn.
void Checker::Replay(const std::vector<const Found*>& order) {
  ShutGatedDoors();
  for (const Found* g : order) Open(*g);
}

// What is in reach now, opening nothing more: the places the ways (ladders, vents) lead to,
// and the items, gates and the get-in volume near them. A player goes only where there is a
// way back: a one-way link (a vent) counts once its far end leads back on foot.
Checker::InReach Checker::ReachNow(const std::vector<const Found*>& mine, const SceneObject* board) const {
  std::vector<Vec3> anchors{start_->transform()->position()};
  std::set<const NavLink*> used;
  for (bool changed = true; changed;) {
    changed = false;
    for (const NavLink* l : links_) {
      if (used.count(l) || !l->end || !Active(l->sceneObject())) continue;
      Vec3 a = l->transform()->position(), b = l->end->position();
      auto back = [&](Vec3 from) { return l->bothWays || Reached(start_->transform()->position(), {from}); };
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

int Checker::KindOf(const Found* f) const { return rules_.collectables[size_t(f->index)].kind(f->comp); }
std::vector<int> Checker::Needs(const Found* g) const { return rules_.gates[size_t(g->index)].needs(g->comp); }
bool Checker::OpensWhenTaken(int kind) const {
  return std::find(rules_.opensWhenTaken.begin(), rules_.opensWhenTaken.end(), kind) != rules_.opensWhenTaken.end();
}

const Checker::Found* Checker::ItemIn(int kind, const InReach& r, const std::vector<const Found*>& mine) const {
  for (const Found* f : mine)  // in scene order, so plans do not depend on pointer order
    if (r.items.count(f) && KindOf(f) == kind) return f;
  return nullptr;
}

// A gate that can be opened now: in reach (or opened by taking its item) with every item it needs.
bool Checker::Actionable(const Found* g, const InReach& r, const std::vector<const Found*>& mine) const {
  auto needs = Needs(g);
  bool byTaking = !needs.empty() && std::all_of(needs.begin(), needs.end(), [&](int k) { return OpensWhenTaken(k); });
  if (!byTaking && !r.gates.count(g)) return false;
  return std::all_of(needs.begin(), needs.end(), [&](int k) { return ItemIn(k, r, mine) != nullptr; });
}

bool Checker::Done(const Route& route, const std::set<const Found*>& opened, const InReach& r,
                   const std::vector<const Found*>& mine) const {
  for (const Found* l : route.locks)
    if (!opened.count(l)) return false;
  for (int k : route.key)
    if (!ItemIn(k, r, mine)) return false;
  return r.board;
}

// Whether the route can be done from `order` without ever opening `forbidden`. Leaves the
// thought play-through as `order` left it.
bool Checker::CanFinish(const Route& route, const std::vector<const Found*>& mine, std::vector<const Found*> order,
                        const Found* forbidden) {
  std::set<const Found*> opened(order.begin(), order.end());
  Replay(order);
  bool done = false;
  for (bool changed = true; changed;) {
    changed = false;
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

float Checker::Cost(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z) + 4 * std::fabs(a.y - b.y); }

// =============================================================================================
// [SECTION] the plan
// =============================================================================================

// The vehicle's route: every hand-opened gate below it, its key what the target (the engine)
// below it needs, and the get-in volume below it. False when it has no get-in volume.
bool Checker::FindRoute(const SceneObject* vehicle, Route& route) const {
  for (const Found& g : gates_)
    if (rules_.gates[size_t(g.index)].byHand && Below(g.obj, vehicle)) route.locks.push_back(&g);
  for (const Found& t : targets_)
    if (Below(t.obj, vehicle))
      for (const Found& g : gates_)
        if (g.comp == t.comp) route.key = Needs(&g);
  if (const ClassInfo* cls = Registry::Find(rules_.boardType))
    for (SceneObject* o : scene_.objects())
      if (!route.board && Below(o, vehicle))
        for (auto& cp : o->components())
          if (cls->isInstance(cp.get())) route.board = o;
  return route.board != nullptr;
}

// The next gate: one of the route, else one it cannot do without, else the one that brings the
// most of what it needs into reach; the nearest of its class. Null when none can be opened.
const Checker::Found* Checker::ChooseGate(const Route& route, const std::vector<const Found*>& mine,
                                          const std::vector<const Found*>& order, std::set<const Found*>& opened,
                                          const std::set<const Found*>& essential, const std::set<int>& wanted, const InReach& r,
                                          Vec3 at) {
  std::vector<const Found*> can;
  for (const Found& g : gates_)
    if (rules_.gates[size_t(g.index)].byHand && !opened.count(&g) && Active(g.obj) && Actionable(&g, r, mine)) can.push_back(&g);
  if (can.empty()) return nullptr;
  auto worth = [&](const InReach& in) {
    int n = in.board ? 1 : 0;
    for (const Found* g : in.gates) n += essential.count(g) && !opened.count(g);
    for (const Found* f : in.items) n += wanted.count(KindOf(f));
    return n;
  };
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
  auto score = [&](const Found* g) -> float {
    if (std::find(route.locks.begin(), route.locks.end(), g) != route.locks.end()) return 3e6f;
    if (essential.count(g)) return 2e6f;
    std::vector<const Found*> tried = order;
    tried.push_back(g);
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
    if (sc > bestScore || (sc == bestScore && c < bestCost)) best = g, bestScore = sc, bestCost = c;
  }
  return best;
}

// The steps that open `gate`: each item it needs taken (and used on it, unless taking it opens
// the gate), or the gate used by itself (a lever). `at` follows the player.
void Checker::AddSteps(Plan& plan, const Found* gate, const InReach& r, const std::vector<const Found*>& mine, Vec3& at) const {
  for (int k : Needs(gate)) {
    const Found* item = ItemIn(k, r, mine);
    plan.steps.push_back({PlanStep::Act::Take, item->obj->path(), k});
    at = item->obj->transform()->position();
    if (!OpensWhenTaken(k)) {
      plan.steps.push_back({PlanStep::Act::Use, gate->obj->path(), k});
      at = gate->obj->transform()->position();
    }
  }
  if (Needs(gate).empty()) {
    plan.steps.push_back({PlanStep::Act::Use, gate->obj->path(), -1});
    at = gate->obj->transform()->position();
  }
}

Plan Checker::PlanRoute(int layout, const std::string& vehiclePath) {
  Plan plan;
  auto fail = [&](const std::string& why) {
    plan.steps.clear();
    plan.error = label_ + ": layout " + std::to_string(layout) + ": " + why;
    return plan;
  };
  const SceneObject* vehicle = nullptr;
  for (SceneObject* o : scene_.objects())
    if (!IsTemplateObject(o) && o->path() == vehiclePath) vehicle = o;
  if (!vehicle) return fail("no vehicle at '" + vehiclePath + "'");
  Route route;
  if (!FindRoute(vehicle, route)) return fail("'" + vehiclePath + "' has no " + rules_.boardType + " to get in by");

  std::vector<const Found*> mine;
  for (const Found& f : items_)
    if (rules_.collectables[size_t(f.index)].layout(f.comp) == layout) mine.push_back(&f);
  std::vector<const Found*> order;
  for (const Found& g : gates_)
    if (auto& so = rules_.gates[size_t(g.index)].startsOpen; so && so(g.comp)) order.push_back(&g);
  std::set<const Found*> opened(order.begin(), order.end());
  if (!CanFinish(route, mine, order, nullptr)) return fail("the route of '" + vehiclePath + "' cannot be done");

  // The gates the route cannot do without, and what it needs: the things worth bringing into reach.
  std::set<const Found*> essential(route.locks.begin(), route.locks.end());
  for (const Found& g : gates_)
    if (rules_.gates[size_t(g.index)].byHand && !opened.count(&g) && !CanFinish(route, mine, order, &g)) essential.insert(&g);
  std::set<int> wanted(route.key.begin(), route.key.end());
  for (const Found* g : essential)
    for (int k : Needs(g)) wanted.insert(k);
  Replay(order);

  Vec3 at = start_->transform()->position();
  for (int guard = 0; guard < 200; ++guard) {
    InReach r = ReachNow(mine, route.board);
    if (Done(route, opened, r, mine)) {
      for (int k : route.key) plan.steps.push_back({PlanStep::Act::Take, ItemIn(k, r, mine)->obj->path(), k});
      plan.steps.push_back({PlanStep::Act::Board, route.board->path(), -1});
      return plan;
    }
    const Found* best = ChooseGate(route, mine, order, opened, essential, wanted, r, at);
    if (!best) return fail("nothing left to open on the way to '" + vehiclePath + "'" + Blocking(opened));
    AddSteps(plan, best, r, mine, at);
    opened.insert(best);
    order.push_back(best);
    Open(*best);
  }
  return fail("the plan did not end");
}

}  // namespace dh::check
