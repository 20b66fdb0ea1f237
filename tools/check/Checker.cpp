// [SECTION] index
//   the scene's parts   gates, collectables, targets, sets, ways and obstacles; the walk mesh
//   one layout          what a walk from the start reaches, opening what it can; the report
//   layout sets         pieces per layout
#include "check/Checker.h"

#include <algorithm>
#include <cmath>

namespace dh::check {

namespace {

bool IsA(const Component* c, const ClassInfo* cls) { return cls && cls->isInstance(c); }

}  // namespace

Checker::Checker(const Rules& rules, const SceneStage& stage, const StagedLevel& scene, std::vector<std::string>& out)
    : rules_(rules), stage_(stage), scene_(scene), out_(out), mesh_(stage.NewMesh()) {}

bool Checker::Prepare(const std::string& label) {
  label_ = label;
  Collect();
  if (!start_) {
    out_.push_back(label_ + ": no " + rules_.startType + " to start from");
    return false;
  }
  BakeMesh();
  if (!mesh_->IsBaked()) {
    out_.push_back(label_ + ": no navigation mesh: no collider is marked navigationStatic");
    return false;
  }
  return true;
}

void Checker::Run(const std::string& label) {
  label_ = label;
  Collect();
  if (!start_) {  // not a level the player plays through: no walking to check
    CheckLayoutSets();
    return;
  }
  BakeMesh();
  if (!mesh_->IsBaked()) {
    out_.push_back(label_ + ": no navigation mesh: no collider is marked navigationStatic");
    return;
  }
  CheckLinks();
  for (int layout = 0; layout < std::max(1, rules_.layouts); ++layout) CheckLayout(layout);
  CheckLayoutSets();
}

// =============================================================================================
// [SECTION] the scene's parts
// =============================================================================================

void Checker::Collect() {
  std::vector<const ClassInfo*> gateCls, itemCls, targetCls, setCls;
  for (auto& g : rules_.gates) gateCls.push_back(Registry::Find(g.type));
  for (auto& c : rules_.collectables) itemCls.push_back(Registry::Find(c.type));
  for (auto& t : rules_.targets) targetCls.push_back(Registry::Find(t.type));
  for (auto& s : rules_.layoutSets) setCls.push_back(Registry::Find(s.type));
  const ClassInfo* startCls = Registry::Find(rules_.startType);
  auto collect = [](const Component* c, SceneObject* o, const std::vector<const ClassInfo*>& classes, std::vector<Found>& into) {
    for (size_t i = 0; i < classes.size(); ++i)
      if (IsA(c, classes[i])) into.push_back({c, o, int(i)});
  };
  for (SceneObject* o : scene_.objects()) {
    if (IsTemplateObject(o)) continue;
    for (auto& cp : o->components()) {
      const Component* c = cp.get();
      collect(c, o, gateCls, gates_);
      collect(c, o, itemCls, items_);
      collect(c, o, targetCls, targets_);
      collect(c, o, setCls, sets_);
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

bool Checker::IsTemplateObject(const SceneObject* o) const {
  for (Transform* t = o->transform(); t; t = t->parent())
    for (SceneObject* root : scene_.templates())
      if (t->sceneObject() == root) return true;
  return false;
}

bool Checker::Below(const SceneObject* o, const SceneObject* ancestor) {
  for (Transform* t = o->transform(); t; t = t->parent())
    if (t->sceneObject() == ancestor) return true;
  return false;
}

bool Checker::Clears(const SceneHook::Call& call) const {
  if (!call.method && !call.component) {
    const bool* on = std::get_if<bool>(&call.arg);
    return on && !*on;
  }
  if (!call.component || !call.method) return false;
  for (auto& [type, method] : rules_.openingMethods)
    if (call.component->name == type && call.method->name == method) return true;
  return false;
}

// Active in the thought play-through: the scene's flags, changed by the hooks of opened gates.
bool Checker::Active(const SceneObject* o) const {
  for (Transform* t = o->transform(); t; t = t->parent()) {
    const SceneObject* so = t->sceneObject();
    auto it = switched_.find(so);
    bool own = it != switched_.end() ? it->second : so->activeOwn();
    if (!own) return false;
  }
  return true;
}

void Checker::BakeMesh() {
  for (SceneObject* o : scene_.objects()) {
    if (IsTemplateObject(o) || !Active(o)) continue;
    for (auto& cp : o->components())
      if (auto* c = dynamic_cast<const Collider*>(cp.get()))
        if (c->navigationStatic && c->enabled() && !c->isVolume && !c->ownerBody()) mesh_->AddFloor(*c);
  }
  for (const NavObstacle* ob : obstacles_) doorOf_[ob] = mesh_->AddDoor(*ob, true);
  mesh_->Bake();
}

// Whether any object of the scene (templates aside) has a component of this type.
bool Checker::HasComponent(const std::string& type) const {
  const ClassInfo* cls = Registry::Find(type);
  if (!cls) return false;
  for (SceneObject* o : scene_.objects()) {
    if (IsTemplateObject(o)) continue;
    for (auto& cp : o->components())
      if (IsA(cp.get(), cls)) return true;
  }
  return false;
}

// =============================================================================================
// [SECTION] one layout
// =============================================================================================

// Whether a walk from one of the anchors ends within arm's reach of `p`. A thing hanging under
// a ceiling (a hatch's padlock) is reached from the floor below it; a thing on furniture from
// the floor beside it, where the walk stops short of the furniture's top.
bool Checker::Reached(Vec3 p, const std::vector<Vec3>& anchors) const {
  Vec3 goal = p;
  if (auto near = mesh_->NearestPoint(p); near && near->y > p.y + 0.05f) goal.y -= 2.5f;
  std::vector<Vec3> corners;
  for (Vec3 a : anchors) {
    PathStatus st = mesh_->FindPath(a, goal, corners);
    if (st == PathStatus::Invalid || corners.empty()) continue;
    Vec3 end = corners.back();
    float dx = end.x - p.x, dz = end.z - p.z;
    float limit = st == PathStatus::Complete ? rules_.reach : rules_.reach * 0.8f;
    if (std::sqrt(dx * dx + dz * dz) <= limit && end.y <= p.y + 0.5f && end.y >= p.y - 3.0f) return true;
  }
  return false;
}

void Checker::Open(const Found& g) {
  for (const SceneHook* h : rules_.gates[size_t(g.index)].opens(g.comp))
    for (const SceneHook::Call& call : h->calls) {
      SceneObject* t = call.target.get();
      if (!t) continue;
      if (!call.method && !call.component)
        if (const bool* on = std::get_if<bool>(&call.arg)) switched_[t] = *on;
      if (Clears(call))
        for (const NavObstacle* ob : obstacles_)
          if (Below(ob->sceneObject(), t)) mesh_->SetDoorPassable(doorOf_[ob], true);
    }
}

// Back to the scene as it starts: every gate shut, the doors they clear with them.
void Checker::ShutGatedDoors() {
  switched_.clear();
  for (const NavObstacle* ob : obstacles_)
    mesh_->SetDoorPassable(doorOf_[ob], !(gated_.count(ob) && Active(ob->sceneObject())));
}

// A way the mesh does not walk must at least start and end on it.
void Checker::CheckLinks() {
  for (const NavLink* l : links_) {
    std::string where = label_ + ": NavLink '" + l->sceneObject()->path() + "'";
    if (!l->end) continue;  // an empty reference is the loader's line
    for (auto [what, p] : {std::pair<const char*, Vec3>{"starts", l->transform()->position()}, {"ends", l->end->position()}}) {
      auto near = mesh_->NearestPoint(p);
      if (!near || std::hypot(near->x - p.x, near->z - p.z) > rules_.reach) out_.push_back(where + " " + what + " off the navigation mesh");
    }
  }
}

void Checker::CheckLayout(int layout) {
  ShutGatedDoors();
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
  ReportUnreached(tag, mine, WalkFromStart(mine));
}

// From the start, over and over: every item in reach taken, every gate in reach whose items are
// in hand opened, every way (ladder, vent) in reach taken, until nothing more comes into reach.
Checker::Walked Checker::WalkFromStart(const std::vector<const Found*>& mine) {
  Walked w;
  w.anchors.push_back(start_->transform()->position());
  std::set<const NavLink*> used;
  for (const Found& g : gates_)
    if (auto& so = rules_.gates[size_t(g.index)].startsOpen; so && so(g.comp)) w.opened.insert(&g);
  for (bool changed = true; changed;) {
    changed = false;
    for (const Found* f : mine)
      if (!w.got.count(f) && Active(f->obj) && Reached(f->obj->transform()->position(), w.anchors)) {
        w.got.insert(f);
        w.have.insert(rules_.collectables[size_t(f->index)].kind(f->comp));
        changed = true;
      }
    for (const Found& g : gates_) {
      if (w.opened.count(&g) || !Active(g.obj)) continue;
      auto needs = rules_.gates[size_t(g.index)].needs(g.comp);
      if (!std::all_of(needs.begin(), needs.end(), [&](int k) { return w.have.count(k) > 0; })) continue;
      if (!Reached(g.obj->transform()->position(), w.anchors)) continue;
      w.opened.insert(&g);
      Open(g);
      changed = true;
    }
    for (const NavLink* l : links_) {
      if (used.count(l) || !l->end || !Active(l->sceneObject())) continue;
      Vec3 a = l->transform()->position(), b = l->end->position();
      if (Reached(a, w.anchors)) w.anchors.push_back(b);
      else if (l->bothWays && Reached(b, w.anchors)) w.anchors.push_back(a);
      else continue;
      used.insert(l);
      changed = true;
    }
  }
  return w;
}

void Checker::ReportUnreached(const std::string& tag, const std::vector<const Found*>& mine, const Walked& w) {
  // A gate whose items are all in reach but which is not itself (a lock out of arm's reach):
  // what lies behind it, or the route it bars, is lost.
  for (const Found& g : gates_) {
    if (w.opened.count(&g) || !rules_.gates[size_t(g.index)].byHand || !Active(g.obj)) continue;
    auto needs = rules_.gates[size_t(g.index)].needs(g.comp);
    if (!std::all_of(needs.begin(), needs.end(), [&](int k) { return w.have.count(k) > 0; })) continue;
    out_.push_back(tag + rules_.gates[size_t(g.index)].type + " '" + g.obj->path() +
                   "' cannot be reached from the start, though what opens it can");
  }
  for (const Found* f : mine)
    if (!w.got.count(f))
      out_.push_back(tag + rules_.collectables[size_t(f->index)].type + " '" + f->obj->path() + "' (" + KindText(*f) +
                     ") cannot be reached from the start" + Blocking(w.opened));
  for (const Found& t : targets_)
    if (!Active(t.obj) || !Reached(t.obj->transform()->position(), w.anchors))
      out_.push_back(tag + rules_.targets[size_t(t.index)].type + " '" + t.obj->path() + "' cannot be reached from the start" +
                     Blocking(w.opened));
}

std::string Checker::KindText(const Found& f) const {
  int k = rules_.collectables[size_t(f.index)].kind(f.comp);
  return k < 0 ? rules_.collectables[size_t(f.index)].type : rules_.kindName(k);
}

std::string Checker::Blocking(const std::set<const Found*>& opened) const {
  std::string shut;
  int n = 0;
  for (const Found& g : gates_)
    if (!opened.count(&g) && n++ < 3) shut += (shut.empty() ? "" : ", ") + g.obj->path();
  return shut.empty() ? "" : " (still shut: " + shut + (n > 3 ? ", ..." : "") + ")";
}

// =============================================================================================
// [SECTION] layout sets
// =============================================================================================

void Checker::CheckLayoutSets() {
  for (size_t i = 0; i < rules_.layoutSets.size(); ++i) {
    const LayoutSet& s = rules_.layoutSets[i];
    if (!Registry::Find(s.type)) continue;
    if (!s.holder.empty() && !HasComponent(s.holder)) continue;  // no manager: the scene has no such layouts
    std::map<int, int> count;
    for (const Found& f : sets_)
      if (f.index == int(i)) ++count[s.layout(f.comp)];
    for (int k = 0; k < s.layouts; ++k)
      if (count[k] < s.perLayout)
        out_.push_back(label_ + ": " + s.type + " layout " + std::to_string(k) + " has " + std::to_string(count[k]) + " of its " +
                       std::to_string(s.perLayout) + " " + s.what);
  }
}

}  // namespace dh::check
