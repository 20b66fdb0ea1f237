// The character mover: an upright capsule moved by its own sweeps, which slides along walls,
// steps onto ledges, falls and snaps down stairs (see the notes on the character mover in
// PhysicsWorld.h), and the character calls of the physics world.
//
// [SECTION] Collectors        sweep hits and overlaps of the capsule
// [SECTION] Sweeps            the capsule, cast, ground test, push out, slide
// [SECTION] Move              one move: at rest, walk and step up, rise or fall
// [SECTION] Standing still    placing the capsule, remembered answers of movers at rest
// [SECTION] Character calls   the public character API
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/physics/PhysicsWorldImpl.h"
#include "platform/Log.h"

namespace dh::phys {

//-----------------------------------------------------------------------------
// [SECTION] Collectors
//-----------------------------------------------------------------------------
namespace {

// Closest blocking hit of a capsule sweep: solid colliders on the mover's layers, not the mover
// itself, and only surfaces the motion runs into (grazing or separating contacts are ignored).
struct SweepCollector : btCollisionWorld::ConvexResultCallback {
  const PhysicsWorld::Impl& impl;
  uint32_t mask;
  int self;
  btVector3 dir;
  float minOpposition;  // hits whose normal opposes the motion less than this are grazes
  float bestFraction = 1;
  btVector3 normal{0, 1, 0};
  btVector3 point{0, 0, 0};
  bool found = false;

  SweepCollector(const PhysicsWorld::Impl& i, uint32_t m, int s, const btVector3& d, float opposition)
      : impl(i), mask(m), self(s), dir(d), minOpposition(opposition) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (!obj->hasContactResponse()) return false;
    return impl.ObjectMayMatch(obj, mask, false, self);
  }

  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    const btCollisionObject* obj = r.m_hitCollisionObject;
    if (obj->getUserIndex2() == kKindBody) {
      int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
      int ci = impl.ResolveCollider(obj, child);
      if (ci >= 0 && !((mask >> impl.colliders[ci].layer) & 1u)) return m_closestHitFraction;
    }
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal : obj->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    if (n.length2() < 1e-12f) return m_closestHitFraction;
    n.normalize();
    if (n.dot(dir) > -minOpposition) return m_closestHitFraction;  // not in the way
    if (r.m_hitFraction >= bestFraction) return m_closestHitFraction;
    bestFraction = r.m_hitFraction;
    m_closestHitFraction = r.m_hitFraction;
    normal = n;
    point = r.m_hitPointLocal;
    found = true;
    return r.m_hitFraction;
  }
};

// Deepest overlap of the probe capsule with solid colliders on the mover's layers.
struct OverlapCollector : btCollisionWorld::ContactResultCallback {
  const PhysicsWorld::Impl& impl;
  const btCollisionObject* probe;
  uint32_t mask;
  int self;
  float deepest = 0;  // most negative distance
  btVector3 push{0, 0, 0};

  OverlapCollector(const PhysicsWorld::Impl& i, const btCollisionObject* p, uint32_t m, int s)
      : impl(i), probe(p), mask(m), self(s) {}

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    auto* obj = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    if (obj == probe || !obj->hasContactResponse()) return false;
    return impl.ObjectMayMatch(obj, mask, false, self);
  }

  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int index0,
                           const btCollisionObjectWrapper* w1, int, int index1) override {
    float d = cp.getDistance();
    if (d >= deepest) return 0;
    bool probeIsA = w0->getCollisionObject() == probe;
    const btCollisionObject* other = probeIsA ? w1->getCollisionObject() : w0->getCollisionObject();
    if (other->getUserIndex2() == kKindBody) {
      int ci = impl.ResolveCollider(other, probeIsA ? index1 : index0);
      if (ci >= 0 && !((mask >> impl.colliders[ci].layer) & 1u)) return 0;
    }
    // m_normalWorldOnB points from B towards A.
    btVector3 n = probeIsA ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    deepest = d;
    push = n * -d;
    return 0;
  }
};

// Vertical sweeps ignore near-vertical surfaces: hits whose normal opposes the motion by less.
constexpr float kGroundOpposition = 0.05f;

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Sweeps
//-----------------------------------------------------------------------------

// The capsule the mover sweeps and probes with, built again after a change of size.
void PhysicsWorld::Impl::RebuildCharacterShape(int chi) {
  CharacterSlot& ch = characters[chi];
  ch.sweepShape = std::make_unique<btCapsuleShape>(ch.radius, std::max(0.0f, ch.height - 2 * ch.radius));
  if (!ch.probe) ch.probe = std::make_unique<btCollisionObject>();
  ch.probe->setCollisionShape(ch.sweepShape.get());
}

// Sweeps the capsule `distance` along the unit `dir` (plus the skin width, so that surfaces
// within the skin of the end count). True when something is in the way; hit.distance is where
// the capsule would touch it.
bool PhysicsWorld::Impl::Cast(const CharacterSlot& ch, const btVector3& from, const btVector3& dir, float distance,
                              float minOpposition, SweepHit& hit) const {
  float reach = distance + ch.skin;
  SweepCollector cb(*this, ch.collideWith, ch.body, dir, minOpposition);
  btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), from + dir * reach);
  world.convexSweepTest(ch.sweepShape.get(), a, b, cb, 0);
  if (!cb.found) return false;
  hit.distance = cb.bestFraction * reach;
  hit.normal = cb.normal;
  hit.point = cb.point;
  return true;
}

// Ground under a downward sweep hit is walkable when the swept contact normal is, or, for a
// contact on an edge (the rounded bottom rests on a corner), when the face just past the
// contact point is.
bool PhysicsWorld::Impl::GroundIsWalkable(const CharacterSlot& ch, const btVector3& center, const SweepHit& hit) const {
  if (hit.normal.y() >= ch.minGroundY) return true;
  if (hit.normal.y() <= 0.05f) return false;
  btVector3 out = hit.point - center;
  out.setY(0);
  if (out.length2() > 1e-12f) out.normalize();
  Vec3 origin = FromBt(hit.point + out * 0.01f + btVector3(0, 0.05f, 0));
  std::vector<RayHit> probe;
  CastRay(origin, {0, -1, 0}, 0.1f, ch.collideWith, TriggerQuery::Ignore, false, ch.body, probe);
  return !probe.empty() && probe.front().normal.y >= ch.minGroundY;
}

void PhysicsWorld::Impl::Depenetrate(CharacterSlot& ch, btVector3& center) {
  for (int i = 0; i < 4; ++i) {
    ch.probe->setWorldTransform(btTransform(btQuaternion::getIdentity(), center));
    OverlapCollector cb(*this, ch.probe.get(), ch.collideWith, ch.body);
    world.contactTest(ch.probe.get(), cb);
    if (cb.deepest > -1e-4f) return;
    center += cb.push * 1.01f;
  }
}

// Moves along `move`, bending along what it runs into. A surface counts as walkable (the capsule
// rides up it) when it is flat enough and touched no higher than climbLimitY; anything else is a
// wall, slid along horizontally.
btVector3 PhysicsWorld::Impl::Slide(const CharacterSlot& ch, btVector3 pos, btVector3 move, float climbLimitY,
                                    uint8_t& hits, bool& blocked) const {
  const btVector3 intent = move;
  for (int i = 0; i < 4; ++i) {
    float len = move.length();
    if (len < 1e-5f) break;
    btVector3 dir = move / len;
    SweepHit h;
    if (!Cast(ch, pos, dir, len, 1e-3f, h)) {
      pos += move;
      break;
    }
    float travel = std::clamp(h.distance - ch.skin, 0.0f, len);
    pos += dir * travel;
    btVector3 n = h.normal;
    if (n.y() < ch.minGroundY || h.point.y() > climbLimitY) {
      // A wall: slide along it horizontally.
      hits |= kHitSides;
      blocked = true;
      n.setY(0);
      if (n.length2() < 1e-8f) break;
      n.normalize();
    }
    btVector3 rest = dir * (len - travel);
    rest -= n * rest.dot(n);
    if (rest.dot(intent) <= 1e-6f) break;  // would turn back: stop in the corner
    move = rest;
  }
  return pos;
}

//-----------------------------------------------------------------------------
// [SECTION] Move
//-----------------------------------------------------------------------------

CharacterMove PhysicsWorld::Impl::Move(int chi, Vec3 displacement, float dt) {
  CharacterSlot& ch = characters[chi];
  CharacterMove result;
  if (!ColliderInWorld(ch.collider) || !Finite(displacement) || !std::isfinite(dt)) {
    result.position = ch.position;
    result.grounded = ch.grounded;
    return result;
  }
  bool still = displacement == Vec3{} && dt > 0 && ch.grounded && ch.verticalSpeed == 0;
  if (!still || ch.restAt != changes || ch.restStep != dt) ch.Unsettle();
  if (MoveFromRest(chi, result)) return result;
  const Vec3 startPosition = ch.position;
  btVector3 pos = ToBt(ch.position + ch.center);
  uint8_t hits = kHitNone;
  Depenetrate(ch, pos);

  bool wasGrounded = ch.grounded;
  if (wasGrounded && ch.verticalSpeed < 0) ch.verticalSpeed = 0;
  ch.verticalSpeed -= ch.gravity * std::max(0.0f, dt);
  float vertical = displacement.y + ch.verticalSpeed * std::max(0.0f, dt);
  btVector3 horizontal(displacement.x, 0, displacement.z);

  bool stepped = false;
  if (horizontal.length2() > 1e-12f) pos = Walk(ch, pos, horizontal, wasGrounded, hits, stepped);
  bool grounded = false;
  if (vertical > 0) pos = Rise(ch, pos, vertical, hits);
  else pos = Fall(ch, pos, -vertical, (wasGrounded || stepped) ? ch.stepOffset : 0.0f, hits, grounded);

  ch.grounded = grounded;
  Place(chi, FromBt(pos) - ch.center);
  result.position = ch.position;
  result.grounded = grounded;
  result.hits = hits;
  if (still && grounded && ch.verticalSpeed == 0) {
    ch.rest[ch.restNext] = {true, startPosition, ch.position, hits};
    ch.restNext ^= 1;
    ch.restAt = changes;
    ch.restStep = dt;
  } else {
    ch.Unsettle();
  }
  return result;
}

// A move asked of a mover at rest that one of its remembered answers still holds for: that
// answer, without a sweep (unless a body awake has come near).
bool PhysicsWorld::Impl::MoveFromRest(int chi, CharacterMove& result) {
  CharacterSlot& ch = characters[chi];
  for (const CharacterSlot::Rest& r : ch.rest) {
    if (!r.valid || r.from != ch.position) continue;
    if (AwakeBodyNear(ch)) return false;
    Place(chi, r.to);
    result.position = ch.position;
    result.grounded = true;
    result.hits = r.hits;
    return true;
  }
  return false;
}

// The horizontal part of a move from the capsule centre `pos`: a slide, and when that was
// blocked from a grounded stand, the same slide lifted onto a ledge if that gets further.
btVector3 PhysicsWorld::Impl::Walk(const CharacterSlot& ch, const btVector3& pos, const btVector3& horizontal,
                                   bool wasGrounded, uint8_t& hits, bool& stepped) const {
  // Nothing is climbed higher than the step height above the bottom of the capsule.
  float climbLimitY = pos.y() - ch.height * 0.5f + ch.stepOffset;
  uint8_t hitsA = kHitNone;
  bool blockedA = false;
  btVector3 a = Slide(ch, pos, horizontal, climbLimitY, hitsA, blockedA);
  btVector3 chosen = a;
  uint8_t chosenHits = hitsA;
  if (blockedA && wasGrounded && ch.stepOffset > 0 && StepUp(ch, pos, a, horizontal, climbLimitY, chosen, chosenHits))
    stepped = true;
  hits |= chosenHits;
  return chosen;
}

// The slide tried again lifted by the step height, then settled onto what is below. True (with
// where it ends and what it touched) when it landed on walkable ground no higher than the step
// height, got further than the plain slide (which ended at `slid`) and really went up a step.
bool PhysicsWorld::Impl::StepUp(const CharacterSlot& ch, const btVector3& pos, const btVector3& slid,
                                const btVector3& horizontal, float climbLimitY, btVector3& end,
                                uint8_t& endHits) const {
  const btVector3 up(0, 1, 0), down(0, -1, 0);
  SweepHit ceiling;
  float lift = ch.stepOffset;
  if (Cast(ch, pos, up, lift, kGroundOpposition, ceiling)) lift = std::clamp(ceiling.distance - ch.skin, 0.0f, lift);
  if (!(lift > ch.skin * 0.5f)) return false;
  uint8_t hitsB = kHitNone;
  bool blockedB = false;
  btVector3 b = Slide(ch, pos + up * lift, horizontal, climbLimitY, hitsB, blockedB);
  SweepHit ground;
  // It must land on walkable ground no higher than the step height (not on a higher ledge's edge).
  if (!(Cast(ch, b, down, lift + ch.skin, kGroundOpposition, ground) && ground.point.y() <= climbLimitY &&
        GroundIsWalkable(ch, b, ground)))
    return false;
  b += down * std::max(0.0f, ground.distance - ch.skin);
  btVector3 da = slid - pos, db = b - pos;
  da.setY(0);
  db.setY(0);
  // Kept only when it got further and really went up a step (else it is just a different way
  // of standing in front of the same obstacle).
  if (!(db.length() > da.length() + 1e-4f && b.y() > pos.y() + ch.skin * 0.5f)) return false;
  end = b;
  endHits = hitsB | kHitBelow;
  return true;
}

// Rises by `rise` (m), stopped by a ceiling.
btVector3 PhysicsWorld::Impl::Rise(CharacterSlot& ch, btVector3 pos, float rise, uint8_t& hits) const {
  const btVector3 up(0, 1, 0);
  SweepHit ceiling;
  if (Cast(ch, pos, up, rise, kGroundOpposition, ceiling)) {
    pos += up * std::clamp(ceiling.distance - ch.skin, 0.0f, rise);
    hits |= kHitAbove;
    ch.verticalSpeed = std::min(ch.verticalSpeed, 0.0f);
  } else {
    pos += up * rise;
  }
  return pos;
}

// Falls by `fall` (m), landing on what is in the way; within `snap` more below, it snaps down
// onto walkable ground (stairs are walked down, not fallen down).
btVector3 PhysicsWorld::Impl::Fall(CharacterSlot& ch, btVector3 pos, float fall, float snap, uint8_t& hits,
                                   bool& grounded) const {
  const btVector3 down(0, -1, 0);
  SweepHit ground;
  if (!Cast(ch, pos, down, fall + snap, kGroundOpposition, ground)) {
    pos += down * fall;
    return pos;
  }
  bool walkable = GroundIsWalkable(ch, pos, ground);
  if (!(ground.distance <= fall + ch.skin || (walkable && snap > 0))) {
    pos += down * fall;
    return pos;
  }
  // Settle at the skin width above it. Closer than that, rise to it only off flat ground:
  // rising off an edge's rounded contact would creep up the edge.
  float settle = ground.distance - ch.skin;
  if (ground.normal.y() < 0.99f) settle = std::max(settle, 0.0f);
  pos += down * std::max(settle, -ch.skin);
  hits |= kHitBelow;
  grounded = walkable;
  ch.verticalSpeed = 0;
  return pos;
}

//-----------------------------------------------------------------------------
// [SECTION] Standing still
//-----------------------------------------------------------------------------

// Puts the mover's capsule at `position` (feet). Moved, not teleported: dynamic bodies in the
// way are pushed with the mover's speed. Other movers standing still near where it was or is
// now are swept again on their next move.
void PhysicsWorld::Impl::Place(int chi, Vec3 position) {
  CharacterSlot& ch = characters[chi];
  Vec3 was = ch.position;
  ch.position = position;
  BodySlot& body = bodies[ch.body];
  body.rb->setWorldTransform(ToBt(ch.position, Quat::Identity()) * body.comFrame);
  if (body.inWorld) world.updateSingleAabb(body.rb.get());
  if (was == position) return;
  for (size_t k = 0; k < characters.size(); ++k) {
    CharacterSlot& other = characters[k];
    if (int(k) == chi || !other.alive || !(other.rest[0].valid || other.rest[1].valid)) continue;
    float reach = ch.radius + other.radius + other.stepOffset + ch.skin + other.skin * 2 + 0.01f;
    float tall = (ch.height + other.height) * 0.5f + other.stepOffset + ch.skin + other.skin * 2 + 0.01f;
    Vec3 c = other.position + other.center;
    for (Vec3 at : {was + ch.center, ch.position + ch.center}) {
      Vec3 d = Abs(at - c);
      if (d.x <= reach && d.z <= reach && d.y <= tall) other.Unsettle();
    }
  }
}

namespace {
// The box a mover's capsule reaches: the capsule grown by the step height, twice the skin
// and `extra` (m) on every side.
void ReachOf(const CharacterSlot& ch, float extra, btVector3& lo, btVector3& hi) {
  btVector3 c = ToBt(ch.position + ch.center);
  float out = ch.radius + ch.stepOffset + ch.skin * 2 + extra;
  float up = ch.height * 0.5f + ch.stepOffset + ch.skin * 2 + extra;
  lo = c - btVector3(out, up, out);
  hi = c + btVector3(out, up, out);
}
}  // namespace

// Movers standing still within reach of `o`'s bounds are swept again on their next move.
void PhysicsWorld::Impl::UnsettleAround(const btCollisionObject& o) {
  btVector3 mn, mx;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), mn, mx);
  for (CharacterSlot& ch : characters) {
    if (!ch.alive || !(ch.rest[0].valid || ch.rest[1].valid)) continue;
    btVector3 lo, hi;
    ReachOf(ch, 0.01f, lo, hi);
    if (BoxesMeet(mn, mx, lo, hi)) ch.Unsettle();
  }
}

// Whether a dynamic body that is awake comes within reach of the mover (its capsule grown by
// the step height and the skin).
bool PhysicsWorld::Impl::AwakeBodyNear(const CharacterSlot& ch) const {
  btVector3 lo, hi;
  ReachOf(ch, 0.0f, lo, hi);
  for (const BodySlot& b : bodies) {
    if (!b.alive || !b.inWorld || b.type != BodyType::Dynamic || !b.rb->isActive()) continue;
    btVector3 mn, mx;
    b.rb->getAabb(mn, mx);
    if (BoxesMeet(mn, mx, lo, hi)) return true;
  }
  return false;
}

//-----------------------------------------------------------------------------
// [SECTION] Character calls
//-----------------------------------------------------------------------------

CharacterId PhysicsWorld::CreateCharacter(const CharacterDesc& d) {
  ++impl_->changes;  // what the movers stand on may differ now
  Impl& m = *impl_;
  if (!(d.radius > 0) || !std::isfinite(d.radius) || !std::isfinite(d.height)) {
    Log::Error("physics: character radius must be positive");
    return {};
  }
  if (!Impl::CheckLayer(d.layer, "character")) return {};
  if (!Finite(d.position) || !Finite(d.center)) {
    Log::Error("physics: character position is not a finite number");
    return {};
  }
  BodyDesc bd;
  bd.type = BodyType::Kinematic;
  bd.position = d.position;
  BodyId body = CreateBody(bd);
  int bi = m.Live(body);
  int chi = Impl::Allocate(m.characters, m.freeCharacters);
  CharacterSlot& ch = m.characters[chi];
  ch.body = bi;
  ch.position = d.position;
  ch.center = d.center;
  ch.radius = d.radius;
  ch.height = std::max(d.height, 2 * d.radius);
  ch.stepOffset = std::max(0.0f, d.stepOffset);
  ch.minGroundY = std::cos(std::clamp(d.slopeLimit, 0.0f, 89.0f) * kDegToRad);
  ch.skin = d.skinWidth > 0 ? d.skinWidth : 0.02f;
  ch.gravity = d.gravity;
  ch.collideWith = d.collideWith;
  ch.verticalSpeed = 0;
  ch.grounded = false;
  m.bodies[bi].character = chi;
  m.RebuildCharacterShape(chi);

  ColliderDesc cd;
  cd.shape = ShapeDesc::Capsule(ch.radius, ch.height, ch.center);
  cd.layer = d.layer;
  cd.enabled = d.enabled;
  cd.body = body;
  cd.user = d.user;
  ColliderId col = CreateCollider(cd);
  ch.collider = m.Live(col);
  m.colliders[ch.collider].character = chi;
  return {uint32_t(chi), ch.generation};
}

void PhysicsWorld::DestroyCharacter(CharacterId id) {
  Impl& m = *impl_;
  int chi = m.Edit(id);
  if (chi < 0) return;
  CharacterSlot& ch = m.characters[chi];
  m.colliders[ch.collider].character = -1;
  DestroyCollider(m.IdOfCollider(ch.collider));
  m.bodies[ch.body].character = -1;
  DestroyBody(m.IdOfBody(ch.body));
  ch.sweepShape.reset();
  ch.probe.reset();
  Impl::Free(m.characters, m.freeCharacters, chi);
}

bool PhysicsWorld::IsValid(CharacterId id) const { return impl_->Live(id) >= 0; }

CharacterMove PhysicsWorld::MoveCharacter(CharacterId id, Vec3 displacement, float dt) {
  int chi = impl_->Live(id);
  if (chi < 0) return {};
  return impl_->Move(chi, displacement, dt);
}

void PhysicsWorld::SetCharacterPosition(CharacterId id, Vec3 position) {
  Impl& m = *impl_;
  int chi = m.Edit(id);
  if (chi < 0) return;
  if (!Finite(position)) {
    Log::Error("physics: SetCharacterPosition with a position that is not a finite number");
    return;
  }
  CharacterSlot& ch = m.characters[chi];
  ch.position = position;
  ch.verticalSpeed = 0;
  ch.grounded = false;
  SetBodyPose(m.IdOfBody(ch.body), position, Quat::Identity(), true);
}

Vec3 PhysicsWorld::CharacterPosition(CharacterId id) const { return impl_->Read(id, Vec3{}, &CharacterSlot::position); }

void PhysicsWorld::SetCharacterHeight(CharacterId id, float height) {
  Impl& m = *impl_;
  int chi = m.Edit(id);
  if (chi < 0) return;
  if (!std::isfinite(height) || !(height > 0)) {
    Log::Error("physics: character height must be positive");
    return;
  }
  CharacterSlot& ch = m.characters[chi];
  float h = std::max(height, 2 * ch.radius);
  float bottom = ch.center.y - ch.height * 0.5f;
  ch.height = h;
  ch.center.y = bottom + h * 0.5f;
  m.RebuildCharacterShape(chi);
  ColliderSlot& c = m.colliders[ch.collider];
  m.StripBodyShape(m.bodies[ch.body]);
  m.BuildShape(c, ShapeDesc::Capsule(ch.radius, h, ch.center), {1, 1, 1}, true, "SetCharacterHeight");
  m.RebuildBody(ch.body);
}

float PhysicsWorld::CharacterHeight(CharacterId id) const { return impl_->Read(id, 0.0f, &CharacterSlot::height); }
float PhysicsWorld::CharacterRadius(CharacterId id) const { return impl_->Read(id, 0.0f, &CharacterSlot::radius); }
Vec3 PhysicsWorld::CharacterCenter(CharacterId id) const { return impl_->Read(id, Vec3{}, &CharacterSlot::center); }
bool PhysicsWorld::IsCharacterGrounded(CharacterId id) const {
  return impl_->Read(id, false, &CharacterSlot::grounded);
}
float PhysicsWorld::CharacterVerticalSpeed(CharacterId id) const {
  return impl_->Read(id, 0.0f, &CharacterSlot::verticalSpeed);
}
ColliderId PhysicsWorld::CharacterCollider(CharacterId id) const {
  const Impl& m = *impl_;
  return m.Read(id, ColliderId{}, [&m](const CharacterSlot& ch) { return m.IdOfCollider(ch.collider); });
}

}  // namespace dh::phys
