// [SECTION] index
//   handles        the generational handle table
//   objects        SceneObject, Component and Transform members
//   dispatch       per-frame dispatch lists
//   lifecycle      activation, enabling, the first-frame step, destruction, quitting
//   world api      Spawn, RemoveAtFrameEnd, Find*, Scenes, App, Clock
#include "engine/core/World.h"

#include <algorithm>
#include <cassert>
#include <filesystem>

#include "platform/Log.h"
#include "platform/Script.h"
#include "platform/Clock.h"

namespace dh {

// =============================================================================================
// [SECTION] handles
// =============================================================================================
namespace detail {
namespace {
// Indices of freed handle slots, used as a stack, so the slot freed last is handed out first.
std::vector<uint32_t>& FreeSlots() {
  static std::vector<uint32_t> f;
  return f;
}
// Null while no engine runs. World() asserts on that, while WorldOrNull() lets callers turn into a
// no-op or return a default.
WorldImpl* g_world = nullptr;
// Transforms touched since the engine last looked, in order of first touch; null where one was
// destroyed (a hole), closed up once the holes are the majority.
std::vector<Transform*> g_touched;
// Number of null entries in g_touched. It must go back to 0 wherever the list is cleared or closed
// up, or the majority test in EnterTouched goes wrong.
std::size_t g_touchedHoles = 0;
}  // namespace

SlotTable<ComponentState>& ComponentStates() {
  static SlotTable<ComponentState> t;
  return t;
}

std::vector<HandleSlot>& HandleTable() {
  // The table starts with one unused slot, so index 0 is never handed out and FreeHandle can treat
  // it as "no handle".
  static std::vector<HandleSlot> t(1);
  return t;
}

HandleId AllocHandle(void* object) {
  auto& t = HandleTable();
  auto& f = FreeSlots();
  uint32_t index;
  if (!f.empty()) {
    index = f.back();
    f.pop_back();
  } else {
    index = static_cast<uint32_t>(t.size());
    t.push_back({});
  }
  // The generation is left alone here because FreeHandle has already raised it. If {5, gen 3} is
  // freed, the slot moves to gen 4 and the next object there gets {5, gen 4}, so the old id no
  // longer matches.
  t[index].ptr = object;
  t[index].live = true;
  return {index, t[index].gen};
}

void FreeHandle(HandleId id) {
  auto& t = HandleTable();
  // A second free of the same id stops here, because the first one raised the generation. Without
  // this test the index would enter the free list twice and two objects would share a slot.
  if (id.index == 0 || id.index >= t.size() || t[id.index].gen != id.gen) return;
  t[id.index].live = false;
  t[id.index].ptr = nullptr;
  ++t[id.index].gen;
  FreeSlots().push_back(id.index);
}

WorldImpl& World() {
  assert(g_world && "no Engine is running");
  return *g_world;
}
WorldImpl* WorldOrNull() { return g_world; }
void SetWorld(WorldImpl* w) { g_world = w; }

// Visits a parent before its children. The children are read after f has run on the parent, so
// children that f adds there are visited too. f must not free objects of the subtree, since the
// copied pointers would dangle.
void ForEachInSubtree(SceneObject* go, const std::function<void(SceneObject*)>& f) {
  f(go);
  auto children = go->transform()->children();  // copy: f may re-parent
  for (Transform* c : children) ForEachInSubtree(c->sceneObject(), f);
}

std::vector<SceneObject*> AllLiveObjects(bool includeInactive) {
  std::vector<SceneObject*> out;
  if (!g_world) return out;
  // Roots can hold null entries: DropRoot leaves holes that stay until CloseRootHoles runs.
  for (SceneObject* r : g_world->roots)
    if (r) ForEachInSubtree(r, [&](SceneObject* go) {
      if (includeInactive || go->activeInTree()) out.push_back(go);
    });
  return out;
}

namespace {
// The visit only reads the object (FindAll's type tests), so the children need no copy.
void VisitSubtree(SceneObject* go, bool includeInactive, void (*visit)(SceneObject*, void*), void* context) {
  if (includeInactive || go->activeInTree()) visit(go, context);
  for (Transform* c : go->transform()->children()) VisitSubtree(c->sceneObject(), includeInactive, visit, context);
}
}  // namespace

// Neither the roots nor the children are copied here, so visit must not create, destroy or
// re-parent objects. Use AllLiveObjects when the callback has to do that.
void ForEachLiveObject(bool includeInactive, void (*visit)(SceneObject*, void*), void* context) {
  if (!g_world) return;
  for (SceneObject* r : g_world->roots)
    if (r) VisitSubtree(r, includeInactive, visit, context);
}
}  // namespace detail

using detail::World;
using detail::WorldOrNull;

// =============================================================================================
// [SECTION] objects
// =============================================================================================

using detail::EngineAccess;

Component::Component() { EngineAccess::MakeState(*this); }
Component::~Component() { EngineAccess::State(*this).scheduled.reset(); }

// A component that keeps one of these is dropped from that frame list after this first call.
void Component::OnFrame() { EngineAccess::Mark(*this, detail::kNoFrameStep, true); }
// An override that calls this base version sets the mark as well, and then leaves the fixed list
// after that call.
void Component::OnFixedStep() { EngineAccess::Mark(*this, detail::kNoFixedStep, true); }
void Component::OnLateFrame() { EngineAccess::Mark(*this, detail::kNoLateStep, true); }

bool Component::isRunning() const {
  return enabled_ && sceneObject_ && sceneObject_->activeInTree() && !destroying_;
}

void Component::set_enabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  // On an inactive object, or before OnCreate, only the flag is stored. WakeComponent reads it
  // later, when the object becomes active.
  if (!sceneObject_ || !sceneObject_->activeInTree() || !EngineAccess::Has(*this, detail::kCreated) || !WorldOrNull()) return;
  if (on) World().EnableComponent(this);
  else World().DisableComponent(this);
}

// The Transform is built by hand as the first component, so transform_ is valid from the start. It
// is marked created so that WakeComponent does not run a creation step on it.
SceneObject::SceneObject(std::string n) : name(std::move(n)) {
  auto t = std::make_unique<Transform>();
  t->sceneObject_ = this;
  t->classInfo_ = ClassInfoOf(typeid(Transform));
  EngineAccess::Mark(*t, detail::kCreated, true);
  transform_ = t.get();
  components_.push_back(std::move(t));
}

SceneObject::~SceneObject() {
  // Components go in reverse order of creation, the Transform last.
  while (!components_.empty()) components_.pop_back();
}

// Takes ownership and sets the owner before waking, so OnCreate can already reach its object. On
// an active object OnCreate, and OnActivated if enabled, run before this returns; on an inactive
// one they wait for RefreshActive.
Component* SceneObject::Attach(std::unique_ptr<Component> c, const ClassInfo* cls) {
  c->sceneObject_ = this;
  c->classInfo_ = cls;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  if (activeInTree_ && WorldOrNull()) World().WakeComponent(raw);
  return raw;
}

Component* SceneObject::Add(const ClassInfo& cls) {
  if (!cls.create) {
    Log::Error("cannot add component '" + cls.name + "': the class is abstract");
    return nullptr;
  }
  return Attach(cls.create(), &cls);
}

void SceneObject::SetActivated(bool on) {
  if (activeOwn_ == on) return;
  activeOwn_ = on;
  // Objects outside the world, such as templates, only record the flag. RefreshActive takes it
  // into account once they are linked in.
  if (WorldOrNull() && EngineAccess::InWorld(*this)) World().RefreshActive(this);
}

std::string SceneObject::path() const {
  std::string p = name;
  for (Transform* t = transform_->parent(); t; t = t->parent()) p = t->sceneObject()->name + "/" + p;
  return p;
}

// ---- Transform ----
void Transform::SetLocalPosition(Vec3 p) { localPosition_ = p; Touch(); }
void Transform::SetLocalRotation(Quat q) { localRotation_ = q.Normalized(); Touch(); }
void Transform::SetLocalScale(Vec3 s) { localScale_ = s; Touch(); }

// Walks towards the root and multiplies each ancestor on the left, so the root's rotation is
// applied last.
Quat Transform::rotation() const {
  Quat q = localRotation_;
  for (Transform* p = parent_; p; p = p->parent_) q = p->localRotation_ * q;
  return q;
}

// Multiplies the scales axis by axis and ignores the rotations in between. Under a rotated parent
// with uneven scale the result is therefore only an approximation.
Vec3 Transform::worldScale() const {
  Vec3 s = localScale_;
  for (Transform* p = parent_; p; p = p->parent_) s = Scale(p->localScale_, s);
  return s;
}

// Each level scales, then rotates, then moves, from this transform up to the root. With scale 2,
// no rotation and position (5,0,0), local (1,0,0) becomes (7,0,0).
Vec3 Transform::PointToWorld(Vec3 local) const {
  Vec3 p = local;
  for (const Transform* t = this; t; t = t->parent_) p = t->localPosition_ + t->localRotation_ * Scale(t->localScale_, p);
  return p;
}

// Undoes PointToWorld from the root down, hence the recursion before this level's own step. Each
// step runs in reverse: subtract the position, undo the rotation, divide by the scale. With
// position 5 and scale 2, x = 7 gives (7 - 5) / 2 = 1.
Vec3 Transform::PointToLocal(Vec3 world) const {
  Vec3 p = parent_ ? parent_->PointToLocal(world) : world;
  Vec3 d = localRotation_.Inverse() * (p - localPosition_);
  // An axis with almost zero scale has no inverse; it yields 0 instead of infinity or NaN.
  auto inv = [](float s) { return std::abs(s) > 1e-12f ? 1.0f / s : 0.0f; };
  return {d.x * inv(localScale_.x), d.y * inv(localScale_.y), d.z * inv(localScale_.z)};
}

// The local position is stored in the parent's space, so the conversion starts at the parent and
// this transform's own rotation and scale play no part.
Vec3 Transform::position() const { return parent_ ? parent_->PointToWorld(localPosition_) : localPosition_; }

void Transform::SetPosition(Vec3 p) {
  localPosition_ = parent_ ? parent_->PointToLocal(p) : p;
  Touch();
}

void Transform::SetRotation(Quat q) {
  // Removes the parent's rotation from the left, so that rotation(), which multiplies it back on,
  // returns q.
  localRotation_ = (parent_ ? parent_->rotation().Inverse() * q : q).Normalized();
  Touch();
}

void Transform::SetPose(Vec3 p, Quat q) {
  SetPosition(p);
  SetRotation(q);
}

void Transform::Face(Vec3 target) {
  Vec3 d = target - position();
  // With the target at this position there is no direction to face, so the rotation stays as it
  // is.
  if (d.SqrLength() > 1e-12f) SetRotation(Quat::Facing(d));
}

void Transform::Reparent(Transform* np, bool keepWorldPlace) {
  if (np == parent_) return;
  // The walk starts at np itself, so parenting a transform to itself is refused too. A cycle would
  // make every walk up the parents endless.
  for (Transform* a = np; a; a = a->parent_)
    if (a == this) {
      Log::Error("cannot parent '" + sceneObject()->path() + "' under its own descendant");
      return;
    }
  SceneObject* go = sceneObject();
  const bool inWorld = EngineAccess::InWorld(*go);
  // The in-world flag is not changed by a re-parent, so both sides must already agree on it.
  if (np && EngineAccess::InWorld(*np->sceneObject()) != inWorld) {
    Log::Error("cannot parent '" + go->path() + "' across the live scene and a template");
    return;
  }
  // The world place must be read before parent_ changes, because these getters walk up the current
  // parents.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = worldScale();
  auto* w = WorldOrNull();
  if (parent_) {
    auto& sib = parent_->children_;
    sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
  } else if (w && inWorld) {
    w->roots.erase(std::remove(w->roots.begin(), w->roots.end(), go), w->roots.end());
  }
  parent_ = np;
  if (np) np->children_.push_back(this);
  else if (w && inWorld) w->roots.push_back(go);
  if (keepWorldPlace) {
    localPosition_ = np ? np->PointToLocal(wp) : wp;
    localRotation_ = (np ? np->rotation().Inverse() * wr : wr).Normalized();
    Vec3 ps = np ? np->worldScale() : Vec3::One();
    // Divides the old world scale by the new parent's: world 6 under a parent of 2 gives local 3.
    // Where the parent's scale is almost 0, the world value is kept as the local one.
    auto div = [](float a, float b) { return std::abs(b) > 1e-12f ? a / b : a; };
    localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
  }
  Touch();
  // Runs last because it may call lifecycle code, which must find the links and the local values
  // finished. Moving under an inactive parent switches the subtree off here.
  if (w && inWorld) w->RefreshActive(go);
}

// The path is relative to this transform, and an empty path returns the transform itself. At each
// level the first child with the name is taken, with no going back: if two children are called
// "A", only the first one is searched for "A/B". Inactive objects are found too.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->sceneObject()->name == part) { next = c; break; }
    if (!next) return nullptr;
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

// A transform counts as below itself. A null ancestor gives false.
bool Transform::IsBelow(const Transform* ancestor) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == ancestor) return true;
  return false;
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}

Transform::~Transform() {
  const int32_t at = touchedSlot_;
  if (at < 0) return;
  // Leaves a hole rather than erasing, because erasing would shift the later entries and make
  // their stored slots wrong.
  detail::g_touched[static_cast<size_t>(at)] = nullptr;
  ++detail::g_touchedHoles;
}

void Transform::EnterTouched() {
  auto& touched = detail::g_touched;
  // Nobody may look for a long while (no physics scene, a paused game): close the holes left by
  // destroyed transforms once they are the majority, so the list stays as long as the live ones.
  if (detail::g_touchedHoles > 64 && detail::g_touchedHoles * 2 > touched.size()) {
    // Closes up in place: out never gets ahead of the read position, and the order of first touch
    // is kept. With 200 entries, 101 holes trigger this and leave 99; 100 holes do not.
    size_t out = 0;
    for (Transform* t : touched)
      if (t) {
        t->touchedSlot_ = static_cast<int32_t>(out);
        touched[out++] = t;
      }
    touched.resize(out);
    detail::g_touchedHoles = 0;
  }
  // Appends without looking for an existing entry, so the caller must only come here while
  // touchedSlot_ is negative.
  touchedSlot_ = static_cast<int32_t>(touched.size());
  touched.push_back(this);
}

const std::vector<Transform*>& SceneObject::EngineAccess::Touched() { return detail::g_touched; }

// The slots go back to -1 before the list is emptied. Otherwise a transform destroyed later would
// write through an index that no longer exists.
void SceneObject::EngineAccess::ClearTouched() {
  for (Transform* t : detail::g_touched)
    if (t) t->touchedSlot_ = -1;
  detail::g_touched.clear();
  detail::g_touchedHoles = 0;
}

// Adds up the versions along the parent chain, so a new version on an ancestor shows here without
// visiting its descendants.
uint64_t Transform::worldVersion() const {
  uint64_t v = 0;
  for (const Transform* t = this; t; t = t->parent_) v += t->version_;
  return v;
}

// =============================================================================================
// [SECTION] dispatch
// =============================================================================================
namespace detail {
namespace {
bool Has(const Component* c, ComponentMark m) { return EngineAccess::Has(*c, m); }
void Mark(Component* c, ComponentMark m, bool on) { EngineAccess::Mark(*c, m, on); }
}  // namespace

void DispatchList::Add(Component* c) {
  // The component itself stores its index in this list, with a negative value meaning absent. That
  // makes the duplicate test and the removal constant-time.
  int32_t& i = EngineAccess::ListSlot(*c, list_);
  if (i >= 0) return;
  i = static_cast<int>(items_.size());
  items_.push_back(c);
}

void DispatchList::Remove(Component* c) {
  int32_t& i = EngineAccess::ListSlot(*c, list_);
  if (i < 0) return;
  items_[static_cast<size_t>(i)] = nullptr;
  ++holes_;
  i = -1;
  // Holes are skipped by Run and closed after each walk; closing them here only once they are
  // the majority keeps mass removal (a scene teardown) linear.
  if (!walking_ && holes_ * 2 > items_.size()) Compact();
}

// Must not run during a walk: moving entries under Run's index would make it skip components.
// Order is kept and the stored slots follow, so [A, null, C] becomes [A, C] and C's slot goes from
// 2 to 1.
void DispatchList::Compact() {
  if (!holes_) return;
  size_t out = 0;
  for (size_t in = 0; in < items_.size(); ++in) {
    Component* c = items_[in];
    if (!c) continue;
    EngineAccess::ListSlot(*c, list_) = static_cast<int32_t>(out);
    items_[out++] = c;
  }
  items_.resize(out);
  holes_ = 0;
}

template <class F>
void DispatchList::Run(F&& call) {
  // A counter rather than a flag, so that a walk started inside another one does not close holes
  // under the outer walk.
  ++walking_;
  // Components added while walking wait for the next walk (they have not had their first-frame step yet).
  size_t n = items_.size();
  for (size_t i = 0; i < n; ++i) {
    // Read by index on each turn, since a call may add components and reallocate items_, or remove
    // one and leave null here.
    Component* c = items_[i];
    if (c) call(c);
  }
  if (--walking_ == 0) Compact();
}

// =============================================================================================
// [SECTION] lifecycle
// =============================================================================================

// The three frame walks start on a cache line of their own, so their loops sit the same way in
// every build: where unrelated code before them happened to put them otherwise moved the frame
// cost by some 10% (bench/core_bench).
#define HOT_LOOP __attribute__((aligned(64)))

WorldImpl::WorldImpl() = default;
WorldImpl::~WorldImpl() {
  scheduler.Clear();
  DestroyScene(false);
}

// The map owns the objects; roots, parents and children hold plain pointers. An object taken out
// with Release belongs to the caller and dies if the result is dropped.
SceneObject* WorldImpl::Adopt(std::unique_ptr<SceneObject> go) {
  SceneObject* raw = go.get();
  owned[raw] = std::move(go);
  return raw;
}

std::unique_ptr<SceneObject> WorldImpl::Release(SceneObject* go) {
  auto it = owned.find(go);
  if (it == owned.end()) return nullptr;
  auto p = std::move(it->second);
  owned.erase(it);
  return p;
}

// Only sets flags and links; no lifecycle code runs. The object must not already sit under a
// parent or in roots, because no old link is removed. The in-world flag has to be set before
// RefreshActive, which treats objects without it as inactive.
void WorldImpl::Link(SceneObject* root, Transform* parent) {
  ForEachInSubtree(root, [](SceneObject* g) { EngineAccess::SetInWorld(*g, true); });
  if (parent) {
    EngineAccess::LinkParent(*root->transform(), parent);
    EngineAccess::Children(*parent).push_back(root->transform());
    EngineAccess::Touch(*root->transform());
  } else {
    roots.push_back(root);
  }
}

void WorldImpl::AttachToWorld(SceneObject* root, Transform* parent) {
  Link(root, parent);
  RefreshActive(root);
}

// Joins two objects without touching their in-world or active flags, so a hierarchy can be put
// together first and then handed to Link by its root.
void WorldImpl::LinkChild(SceneObject* parent, SceneObject* child) {
  EngineAccess::LinkParent(*child->transform(), parent->transform());
  EngineAccess::Children(*parent->transform()).push_back(child->transform());
}

// Unlike Attach this wakes nothing; OnCreate waits until RefreshActive switches the object on.
Component* WorldImpl::AttachRaw(SceneObject* go, std::unique_ptr<Component> c, const ClassInfo* cls) {
  EngineAccess::SetOwner(*c, go, cls);
  Component* raw = c.get();
  EngineAccess::Components(*go).push_back(std::move(c));
  return raw;
}

void WorldImpl::RefreshActive(SceneObject* go) {
  Transform* p = go->transform()->parent();
  bool parentActive = p ? p->sceneObject()->activeInTree() : true;
  bool now = EngineAccess::InWorld(*go) && !go->isTemplate() && parentActive && go->activeOwn();
  // The descendants' state depends on this object's, so if it has not changed there is nothing to
  // do below it.
  if (now == go->activeInTree()) return;

  // Flags first, for the whole subtree, so lifecycle code sees a consistent hierarchy.
  std::vector<SceneObject*> changed;
  std::function<void(SceneObject*, bool)> mark = [&](SceneObject* g, bool parentOn) {
    bool on = parentOn && g->activeOwn() && EngineAccess::InWorld(*g) && !g->isTemplate();
    // Stops at a child whose state stays the same. A child switched off by itself remains off when
    // its parent comes on, and so does all below it.
    if (on == g->activeInTree()) return;
    EngineAccess::SetActiveInTree(*g, on);
    changed.push_back(g);
    for (Transform* c : g->transform()->children()) mark(c->sceneObject(), on);
  };
  mark(go, parentActive);

  for (SceneObject* g : changed) {
    if (!g->alive()) continue;
    if (now) {
      // Components added during an OnCreate are woken by Attach; walk by index.
      for (size_t i = 0; i < EngineAccess::Components(*g).size(); ++i) {
        if (!g->activeInTree()) break;  // switched off again by an earlier OnCreate
        WakeComponent(EngineAccess::Components(*g)[i].get());
      }
    } else {
      for (size_t i = 0; i < EngineAccess::Components(*g).size(); ++i) {
        Component* c = EngineAccess::Components(*g)[i].get();
        if (Has(c, kActivatedSeen)) DisableComponent(c);
      }
      // Scheduled work stops for all components of an object that goes inactive, including
      // disabled ones. Disabling a single component goes through DisableComponent alone, which
      // does not stop it.
      for (auto& c : EngineAccess::Components(*g)) scheduler.StopAll(c.get());
    }
  }
}

void WorldImpl::WakeComponent(Component* c) {
  if (EngineAccess::Destroying(*c)) return;
  if (!Has(c, kCreated)) {
    // Marked before the call, so an OnCreate that switches its own object off and on does not run
    // a second time.
    Mark(c, kCreated, true);
    c->OnCreate();
  }
  // Checked after OnCreate, which may have disabled the component, switched the object off or
  // already caused activation. A disabled component still gets its OnCreate.
  if (c->enabled() && c->sceneObject()->activeInTree() && !Has(c, kActivatedSeen)) EnableComponent(c);
}

void WorldImpl::EnableComponent(Component* c) {
  if (Has(c, kActivatedSeen) || EngineAccess::Destroying(*c)) return;
  Mark(c, kActivatedSeen, true);
  c->OnActivated();
  if (!Has(c, kActivatedSeen)) return;  // disabled again inside OnActivated
  // Only a component that has had its first-frame step joins the frame lists directly; others wait
  // in startQueue for ProcessStarts. The kNo... marks persist, so a step known to be the base one
  // is not listed again.
  if (Has(c, kFirstFrameDone)) {
    if (!Has(c, kNoFrameStep)) updates.Add(c);
    if (!Has(c, kNoFixedStep)) fixeds.Add(c);
    if (!Has(c, kNoLateStep)) lates.Add(c);
  } else {
    startQueue.emplace_back(c);
  }
}

void WorldImpl::DisableComponent(Component* c) {
  if (!Has(c, kActivatedSeen)) return;
  // The mark is cleared and the lists are left before OnDeactivated, so a nested call returns at
  // once. An entry in startQueue stays behind, and ProcessStarts skips it while the component is
  // inactive.
  Mark(c, kActivatedSeen, false);
  updates.Remove(c);
  fixeds.Remove(c);
  lates.Remove(c);
  c->OnDeactivated();
}

void WorldImpl::ProcessStarts() {
  while (!startQueue.empty()) {
    // The queue is moved out because OnFirstFrame may activate more components and append to it.
    // The outer loop then runs those in the same pass.
    auto batch = std::move(startQueue);
    startQueue.clear();
    for (auto& ref : batch) {
      Component* c = ref.get();
      // Skips components that are gone or no longer active. One switched off and on before its
      // first frame is queued twice, and the kFirstFrameDone test drops the second entry.
      if (!c || Has(c, kFirstFrameDone) || !Has(c, kActivatedSeen) || !c->isRunning()) continue;
      Mark(c, kFirstFrameDone, true);
      c->OnFirstFrame();
      // OnFirstFrame may have disabled the component; listing it now would give frame calls to an
      // inactive one.
      if (!Has(c, kActivatedSeen)) continue;
      if (!Has(c, kNoFrameStep)) updates.Add(c);
      if (!Has(c, kNoFixedStep)) fixeds.Add(c);
      if (!Has(c, kNoLateStep)) lates.Add(c);
    }
  }
}

// A base step (one the component does not override) marks the component, which then leaves
// the list; the mark sits in the component beside the table pointer the call just read.
HOT_LOOP void WorldImpl::RunFixed() {
  fixeds.Run([this](Component* c) {
    c->OnFixedStep();
    if (Has(c, kNoFixedStep)) [[unlikely]] fixeds.Remove(c);
  });
}

HOT_LOOP void WorldImpl::RunUpdate() {
  updates.Run([this](Component* c) {
    c->OnFrame();
    if (Has(c, kNoFrameStep)) [[unlikely]] updates.Remove(c);
  });
}

HOT_LOOP void WorldImpl::RunLate() {
  lates.Run([this](Component* c) {
    c->OnLateFrame();
    if (Has(c, kNoLateStep)) [[unlikely]] lates.Remove(c);
  });
}

void WorldImpl::QueueDestroy(SceneObject* go) {
  if (!go || go->pendingDestroy()) return;
  // The mark makes repeated requests harmless and hides the object from FindObject and FindTagged,
  // though it lives on until the queue is processed.
  EngineAccess::MarkPendingDestroy(*go);
  destroyObjects.emplace_back(go);
}

void WorldImpl::QueueDestroy(Component* c) {
  if (!c) return;
  if (dynamic_cast<Transform*>(c)) {
    Log::Error("cannot destroy the Transform of '" + c->sceneObject()->path() + "'; destroy the object instead");
    return;
  }
  destroyComponents.emplace_back(c);
}

void WorldImpl::DestroyNow(SceneObject* go) {
  // Collect the subtree first: lifecycle code below may re-parent things.
  std::vector<SceneObject*> all;
  ForEachInSubtree(go, [&](SceneObject* g) { all.push_back(g); });
  // The whole subtree is deactivated and marked before the first OnDestroyed runs, so that call
  // finds its relatives inactive but still allocated.
  for (SceneObject* g : all)
    for (auto& c : EngineAccess::Components(*g)) {
      if (Has(c.get(), kActivatedSeen)) DisableComponent(c.get());
      EngineAccess::MarkDestroying(*c);
    }
  for (SceneObject* g : all)
    for (auto& c : EngineAccess::Components(*g)) {
      scheduler.StopAll(c.get());
      scheduler.Cancel(c.get(), {});
      // OnDestroyed pairs with OnCreate: a component whose object was never active gets neither.
      if (Has(c.get(), kCreated) && !dynamic_cast<Transform*>(c.get())) c->OnDestroyed();
    }
  // Detach the subtree root.
  if (Transform* p = go->transform()->parent()) {
    auto& sib = EngineAccess::Children(*p);
    sib.erase(std::remove(sib.begin(), sib.end(), go->transform()), sib.end());
    EngineAccess::LinkParent(*go->transform(), nullptr);
  } else {
    DropRoot(go);
    templates.erase(std::remove(templates.begin(), templates.end(), go), templates.end());
  }
  // Free children before parents.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    // The list collected parents first, so walking it backwards frees children first. By now the
    // pointers in this child list are stale and must go.
    EngineAccess::Children(*(*it)->transform()).clear();
    Release(*it).reset();
  }
}

void WorldImpl::ProcessDestroyQueue() {
  // OnDestroyed may destroy more; keep going until nothing is left.
  while (!destroyObjects.empty() || !destroyComponents.empty()) {
    // Both queues are moved out before processing, because lifecycle code may add to them.
    // Components go before objects, so one queued together with its object is destroyed on its own
    // first.
    auto comps = std::move(destroyComponents);
    destroyComponents.clear();
    for (auto& ref : comps) {
      Component* c = ref.get();
      if (!c || EngineAccess::Destroying(*c)) continue;
      SceneObject* go = c->sceneObject();
      if (Has(c, kActivatedSeen)) DisableComponent(c);
      EngineAccess::MarkDestroying(*c);
      scheduler.StopAll(c);
      scheduler.Cancel(c, {});
      if (Has(c, kCreated)) c->OnDestroyed();
      auto& list = EngineAccess::Components(*go);
      // The position is searched only after OnDestroyed, which may have changed the component
      // list.
      for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == c) {
          list.erase(it);
          break;
        }
    }
    auto objs = std::move(destroyObjects);
    destroyObjects.clear();
    for (auto& ref : objs)
      if (SceneObject* go = ref.get()) DestroyNow(go);
  }
  CloseRootHoles();
}

void WorldImpl::DropRoot(SceneObject* go) {
  const size_t n = roots.size();
  // The search starts just after the last root dropped, so roots destroyed in list order are found
  // at once. With 5 roots and a hint of 3 it tries 3, 4, 0, 1, 2. The hint only affects speed; a
  // root not in the list leaves everything unchanged.
  const size_t from = rootHint < n ? rootHint : 0;
  for (size_t k = 0; k < n; ++k) {
    const size_t i = from + k < n ? from + k : from + k - n;
    if (roots[i] != go) continue;
    roots[i] = nullptr;
    ++rootHoles;
    rootHint = i + 1;
    return;
  }
}

void WorldImpl::CloseRootHoles() {
  if (!rootHoles) return;
  roots.erase(std::remove(roots.begin(), roots.end(), nullptr), roots.end());
  rootHoles = 0;
  // The entries have shifted, so the old hint no longer points after the last drop.
  rootHint = 0;
}

void WorldImpl::QuitAll() {
  // Set before the calls so that App::isQuitting() is already true inside OnQuit.
  quitting = true;
  for (SceneObject* go : detail::AllLiveObjects(true))
    for (size_t i = 0; i < EngineAccess::Components(*go).size(); ++i) {
      Component* c = EngineAccess::Components(*go)[i].get();
      if (Has(c, kCreated) && !EngineAccess::Destroying(*c)) c->OnQuit();
    }
  // Carries out removals requested during OnQuit.
  ProcessDestroyQueue();
}

void WorldImpl::DestroyScene(bool keepPersistent) {
  // Take the doomed roots out of the list first: DestroyNow then finds nothing to erase in a
  // long list, and destroying a scene stays linear in its size.
  CloseRootHoles();
  std::vector<SceneObject*> doomed, kept;
  for (SceneObject* r : roots) (keepPersistent && r->persistent() ? kept : doomed).push_back(r);
  roots = std::move(kept);
  for (SceneObject* r : doomed)
    if (r->alive()) DestroyNow(r);
  // Copied because DestroyNow erases each template from the member list.
  auto tmpl = templates;
  for (SceneObject* t : tmpl)
    if (t->alive()) DestroyNow(t);
  templates.clear();
  ProcessDestroyQueue();
  if (!keepPersistent) {
    // Anything left over (objects never attached) goes too.
    while (!owned.empty()) {
      // An arbitrary entry may be a child, so climb to the top of its tree and destroy the tree as
      // a whole. Each round removes entries from owned, which ends the loop.
      SceneObject* g = owned.begin()->first;
      while (g->transform()->parent()) g = g->transform()->parent()->sceneObject();
      DestroyNow(g);
    }
    CloseRootHoles();
  }
}

}  // namespace detail

// =============================================================================================
// [SECTION] world api
// =============================================================================================

SceneObject* CreateObject(std::string name) {
  auto& w = World();
  SceneObject* go = w.Adopt(std::make_unique<SceneObject>(std::move(name)));
  // The new object holds just its Transform and is already active, so a component added to it
  // afterwards is woken within Attach.
  w.AttachToWorld(go, nullptr);
  return go;
}

void RemoveAtFrameEnd(SceneObject* object) {
  if (object && WorldOrNull()) World().QueueDestroy(object);
}
void RemoveAtFrameEnd(Component* component) {
  if (component && WorldOrNull()) World().QueueDestroy(component);
}

void KeepAcrossSceneLoads(SceneObject* object) {
  if (!object) return;
  // DestroyScene checks persistent() on roots only, so the mark would do nothing on a child.
  if (object->transform()->parent()) {
    Log::Error("KeepAcrossSceneLoads only works on root objects: '" + object->path() + "'");
    return;
  }
  EngineAccess::MarkKeptAcrossLoads(*object);
}

SceneObject* FindObject(std::string_view name) {
  // Only active objects are searched, parents before children; with equal names the first in that
  // order wins.
  for (SceneObject* go : detail::AllLiveObjects(false))
    if (go->name == name && !go->pendingDestroy()) return go;
  return nullptr;
}

SceneObject* FindTagged(std::string_view tag) {
  for (SceneObject* go : detail::AllLiveObjects(false))
    if (go->tag == tag && !go->pendingDestroy()) return go;
  return nullptr;
}

const std::string& Scenes::Current() {
  static const std::string none;
  return WorldOrNull() ? World().sceneName : none;
}

bool Scenes::Unloading() { return WorldOrNull() && World().unloading; }

void Scenes::Load(std::string_view name) {
  // Only records the request; a later call before it is taken up replaces the name.
  if (WorldOrNull()) World().pendingScene = std::string(name);
}

void App::Quit() {
  if (WorldOrNull()) World().quitRequested = true;
}
bool App::isQuitting() { return WorldOrNull() && World().quitting; }
const std::string& App::RootPath() {
  static const std::string none = ".";
  return WorldOrNull() ? World().root : none;
}

// Lists the regular files directly in the folder, without subfolders. Paths are relative to
// assets, so folder "Icons" gives "Resources/Icons/a.png". A missing folder logs an error and
// gives an empty list.
std::vector<std::string> ResourceFolder::Files(std::string_view folder) {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  fs::path base = fs::path(App::RootPath()) / "assets";
  fs::path dir = base / "Resources" / std::string(folder);
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    Log::Error("resource folder '" + std::string(folder) + "' not found under " + (base / "Resources").string());
    return out;
  }
  for (auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file()) out.push_back(fs::relative(e.path(), base).generic_string());
  // Directory iteration has no defined order, so sorting by file name makes the result repeatable.
  std::sort(out.begin(), out.end(), [](const std::string& a, const std::string& b) {
    return fs::path(a).filename().string() < fs::path(b).filename().string();
  });
  return out;
}

// ---- Clock ----
float Clock::FrameTime() {
  auto& w = World();
  // During a fixed step this is the fixed step length, so the same movement code works in OnFrame
  // and OnFixedStep.
  return w.inFixed ? FixedStep() : w.dt;
}
float Clock::RealFrameTime() { return World().unscaledDt; }
float Clock::FixedStep() { return static_cast<float>(kFixedStep); }
float Clock::Scale() { return World().clockScale; }
void Clock::SetScale(float s) {
  // Written as a negation so that NaN is refused too; a test for s < 0 would let it through.
  if (!(s >= 0)) {
    Log::Error("time scale must be 0 or more; keeping " + std::to_string(World().clockScale));
    return;
  }
  World().clockScale = s;
}
double Clock::GameTime() {
  auto& w = World();
  // Follows the same rule as FrameTime: fixed steps read their own clock, so time and step length
  // match.
  return w.inFixed ? w.fixedTime : w.gameTime;
}
double Clock::RealTime() { return World().realTime; }
long Clock::Frames() { return World().frame; }
bool Clock::InFixedStep() { return World().inFixed; }

}  // namespace dh
