// Contacts: after each step the touching collider pairs are compared with those of the step
// before, and the differences reported (see the notes on contacts in PhysicsWorld.h).
//
// The step's touching pairs are gathered from the manifolds into a list (the points of one
// pair, which mostly come one after another, summed as they come), sorted by pair, and walked
// side by side with the tracked pairs (kept sorted by pair too): no table is built per step.
// A manifold is the same one holding the same points as in the last step when no manifold was
// made or released since (the list is then as it was) and its objects were not looked at.
//
// [SECTION] Tracked pairs    which pairs qualify, dropping pairs
// [SECTION] Touches          the step's touching pairs, from the manifolds
// [SECTION] Reports          exits and enters
#include <algorithm>
#include <cstddef>
#include <vector>

#include "engine/physics/PhysicsWorldImpl.h"

namespace dh::phys {

//-----------------------------------------------------------------------------
// [SECTION] Tracked pairs
//-----------------------------------------------------------------------------

bool PhysicsWorld::Impl::PairQualifies(int a, int b, bool& trigger) const {
  const auto& ca = colliders[a];
  const auto& cb = colliders[b];
  trigger = ca.isVolume || cb.isVolume;
  if (trigger) return ca.body >= 0 || cb.body >= 0;
  return IsDynamicCollider(a) || IsDynamicCollider(b);
}

void PhysicsWorld::Impl::DropPairs(int ci) {
  std::erase_if(pairs, [ci](const TrackedPair& p) { return p.a == ci || p.b == ci; });
}

void PhysicsWorld::Impl::DropUnqualifiedPairs(int ci) {
  std::erase_if(pairs, [&](const TrackedPair& p) {
    bool trigger = false;
    bool involved = p.a == ci || p.b == ci;
    return involved && (!PairQualifies(p.a, p.b, trigger) || trigger != p.trigger);
  });
}

//-----------------------------------------------------------------------------
// [SECTION] Touches
//-----------------------------------------------------------------------------

bool PhysicsWorld::Impl::WasLookedAt(const btCollisionObject* o) const {
  const auto& looked = dispatcher.lookedAt;
  return std::binary_search(looked.begin(), looked.end(), o);
}

bool PhysicsWorld::Impl::MemoHolds() const {
  return memoChanges == dispatcher.manifoldChanges && memo.size() == size_t(dispatcher.getNumManifolds());
}

// Every manifold holds what it held in the last step: the step's touches are the last step's.
bool PhysicsWorld::Impl::ManifoldsStill() const {
  if (!MemoHolds()) return false;
  for (int m = 0; m < dispatcher.getNumManifolds(); ++m) {
    const btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(m);
    const ManifoldMemo& old = memo[size_t(m)];
    if (old.manifold != man || !old.valid || WasLookedAt(man->getBody0()) || WasLookedAt(man->getBody1())) return false;
  }
  return true;
}

// The step's touches, from the manifolds, sorted by pair.
void PhysicsWorld::Impl::GatherTouches() {
  touches.clear();
  int manifolds = dispatcher.getNumManifolds();
  int seen = 0;
  const bool memoHolds = MemoHolds();
  nextMemo.assign(size_t(manifolds), {});
  nextRuns.clear();
  for (int m = 0; m < manifolds; ++m) {
    btPersistentManifold* man = dispatcher.getManifoldByIndexInternal(m);
    ManifoldMemo& next = nextMemo[size_t(m)];
    next.manifold = man;
    next.first = uint32_t(nextRuns.size());
    if (memoHolds && ReuseRuns(memo[size_t(m)], man, next, seen)) continue;
    SumPoints(man, next, seen);
  }
  memo.swap(nextMemo);
  memoRuns.swap(nextRuns);
  memoChanges = dispatcher.manifoldChanges;
  SortTouchesByPair();
}

// Takes a manifold's runs as the last step summed them, when it is the same manifold and its
// objects were not looked at. False (nothing taken) when it has to be summed again.
bool PhysicsWorld::Impl::ReuseRuns(const ManifoldMemo& old, const btPersistentManifold* man, ManifoldMemo& next,
                                   int& seen) {
  bool reuse = old.manifold == man && old.valid && !WasLookedAt(man->getBody0()) && !WasLookedAt(man->getBody1());
  // (A first run that the live sum would add to the previous manifold's last: sum it live.)
  if (reuse && old.count > 0 && !touches.empty() && touches.back().key == memoRuns[old.first].key) reuse = false;
  if (!reuse) return false;
  for (uint32_t r = old.first; r < old.first + old.count; ++r) {
    Touch t = memoRuns[r];
    t.order = seen;
    seen += t.points;
    touches.push_back(t);
    nextRuns.push_back(memoRuns[r]);
  }
  next.valid = true;
  next.count = old.count;
  return true;
}

// Sums a manifold's points into runs of one pair each, as they come, and remembers the runs
// for the next step (unless the first run went into the previous manifold's last).
void PhysicsWorld::Impl::SumPoints(const btPersistentManifold* man, ManifoldMemo& next, int& seen) {
  const btCollisionObject* o0 = man->getBody0();
  const btCollisionObject* o1 = man->getBody1();
  int n = man->getNumContacts();
  next.valid = true;
  if (n == 0) return;
  const size_t before = touches.size();
  // A collider or a body of one solid collider is the same for every point.
  int fixed0 = SingleCollider(o0), fixed1 = SingleCollider(o1);
  for (int p = 0; p < n; ++p) {
    const btManifoldPoint& pt = man->getContactPoint(p);
    int c0 = fixed0 != kPerPoint ? fixed0 : ResolveCollider(o0, pt.m_index0);
    int c1 = fixed1 != kPerPoint ? fixed1 : ResolveCollider(o1, pt.m_index1);
    if (c0 < 0 || c1 < 0 || c0 == c1) continue;
    uint64_t key = PairKey(c0, c1);
    if (touches.size() == before && !touches.empty() && touches.back().key == key) next.valid = false;
    if (touches.empty() || touches.back().key != key) {
      Touch t;
      t.key = key;
      t.order = seen;
      t.a = std::min(c0, c1);
      t.b = std::max(c0, c1);
      t.minDistance = pt.getDistance();
      touches.push_back(t);
    }
    ++seen;
    Touch& t = touches.back();
    t.minDistance = std::min(t.minDistance, float(pt.getDistance()));
    t.pointSum += (pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f;
    // m_normalWorldOnB points from object 1 towards object 0.
    t.normalSum += c0 == t.a ? pt.m_normalWorldOnB : -pt.m_normalWorldOnB;
    ++t.points;
  }
  if (next.valid) {
    nextRuns.insert(nextRuns.end(), touches.begin() + std::ptrdiff_t(before), touches.end());
    next.count = uint32_t(touches.size() - before);
  }
}

// One entry per pair: runs of the same pair met apart are merged in the order they were met,
// so the sums are added up in the same order as the points came.
void PhysicsWorld::Impl::SortTouchesByPair() {
  bool sameAsBefore = touches.size() == metKeys.size();
  for (size_t i = 0; sameAsBefore && i < touches.size(); ++i) sameAsBefore = touches[i].key == metKeys[i];
  if (!sameAsBefore) {
    metKeys.resize(touches.size());
    byKey.resize(touches.size());
    for (size_t i = 0; i < touches.size(); ++i) {
      metKeys[i] = touches[i].key;
      byKey[i] = uint32_t(i);
    }
    std::stable_sort(byKey.begin(), byKey.end(), [&](uint32_t x, uint32_t y) { return metKeys[x] < metKeys[y]; });
  }
  sortedTouches.clear();
  size_t kept = 0;
  for (uint32_t i : byKey) {
    if (kept > 0 && sortedTouches[kept - 1].key == touches[i].key) {
      Touch& into = sortedTouches[kept - 1];
      const Touch& more = touches[i];
      into.minDistance = std::min(into.minDistance, more.minDistance);
      // (A pair's points all but always come in one run; two runs' sums are added whole.)
      into.pointSum += more.pointSum;
      into.normalSum += more.normalSum;
      into.points += more.points;
    } else {
      sortedTouches.push_back(touches[i]);
      ++kept;
    }
  }
  touches.swap(sortedTouches);
}

//-----------------------------------------------------------------------------
// [SECTION] Reports
//-----------------------------------------------------------------------------

void PhysicsWorld::Impl::UpdateContacts() {
  auto& looked = dispatcher.lookedAt;
  std::sort(looked.begin(), looked.end());
  if (!ManifoldsStill()) GatherTouches();  // else the last step's touches stand as they are
  looked.clear();
  merged.clear();
  entering.clear();
  ReportExits();
  ReportEnters();
  pairs.swap(merged);
}

ContactEvent PhysicsWorld::Impl::MakeEvent(ContactType type, int a, int b) const {
  ContactEvent e;
  e.type = type;
  e.a = IdOfCollider(a);
  e.b = IdOfCollider(b);
  e.userA = colliders[a].user;
  e.userB = colliders[b].user;
  int ba = colliders[a].body, bb = colliders[b].body;
  e.bodyUserA = ba >= 0 ? bodies[ba].user : nullptr;
  e.bodyUserB = bb >= 0 ? bodies[bb].user : nullptr;
  return e;
}

// Exits (in the order of their pairs): pairs whose colliders are both in the world and no
// longer touch. Tracked pairs whose collider is out of the world stay, frozen. The pairs kept
// go to `merged`, the touches not yet tracked to `entering`.
void PhysicsWorld::Impl::ReportExits() {
  size_t t = 0;
  for (const TrackedPair& pair : pairs) {
    while (t < touches.size() && touches[t].key < pair.key) entering.push_back(int(t++));
    bool touching = t < touches.size() && touches[t].key == pair.key;
    if (touching) ++t;
    if (touching || !ColliderInWorld(pair.a) || !ColliderInWorld(pair.b)) {
      merged.push_back(pair);
      continue;
    }
    events.push_back(MakeEvent(pair.trigger ? ContactType::TriggerExit : ContactType::CollisionExit, pair.a, pair.b));
  }
  while (t < touches.size()) entering.push_back(int(t++));
}

// Enters: touching pairs not yet tracked, in the order they were first met; they join the
// tracked pairs in `merged`, which stays sorted by pair.
void PhysicsWorld::Impl::ReportEnters() {
  std::sort(entering.begin(), entering.end(),
            [&](int x, int y) { return touches[size_t(x)].order < touches[size_t(y)].order; });
  size_t before = merged.size();
  for (int i : entering) {
    const Touch& tc = touches[size_t(i)];
    if (tc.minDistance > kEnterDistance) continue;
    bool trigger = false;
    if (!PairQualifies(tc.a, tc.b, trigger)) continue;
    merged.push_back(TrackedPair{tc.key, tc.a, tc.b, trigger});
    ContactEvent e = MakeEvent(trigger ? ContactType::TriggerEnter : ContactType::CollisionEnter, tc.a, tc.b);
    if (!trigger) {
      e.point = FromBt(tc.pointSum / float(tc.points));
      btVector3 nrm = tc.normalSum;
      if (nrm.length2() > 1e-12f) nrm.normalize();
      e.normal = FromBt(nrm);
    }
    events.push_back(e);
  }
  if (merged.size() > before) {
    auto byPair = [](const TrackedPair& x, const TrackedPair& y) { return x.key < y.key; };
    std::sort(merged.begin() + std::ptrdiff_t(before), merged.end(), byPair);
    std::inplace_merge(merged.begin(), merged.begin() + std::ptrdiff_t(before), merged.end(), byPair);
  }
}

}  // namespace dh::phys
