// The physics world on Bullet. See PhysicsWorld.h for the behaviour this file promises.
//
// [SECTION] Conversions and constants
// [SECTION] Slots             collider, body and character records
// [SECTION] Impl              the Bullet world and the records
// [SECTION] Shapes            building Bullet shapes from ShapeDesc
// [SECTION] Colliders         own objects of static colliders and attached triggers
// [SECTION] Bodies            shape rebuild, mass, kinematic switch
// [SECTION] Contacts          pair tracking after each step
// [SECTION] Queries           ray casts (broadphase walk, exact primitive tests)
// [SECTION] Character mover   sweeps, slide, step, fall
// [SECTION] Public API
//
// How things map onto Bullet:
//   - a static collider is a btCollisionObject of its own (a trigger has CF_NO_CONTACT_RESPONSE);
//   - a body is a btRigidBody whose shape is its one solid collider's shape (Bullet's compound
//     shapes drop resting contacts now and then, so they are used only for two or more solid
//     colliders, placed around the centre of mass); an attached trigger is an object of its own
//     that follows the body;
//   - every Bullet object carries (user index = record index, user index 2 = record kind,
//     user index 3 = owning body or -1), and every compound child shape carries its collider index.
#include "engine/physics/PhysicsWorld.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/Log.h"

namespace dh::phys {

//-----------------------------------------------------------------------------
// [SECTION] Conversions and constants
//-----------------------------------------------------------------------------
namespace {

btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(Quat q) {
  Quat n = q.Normalized();
  return {n.x, n.y, n.z, n.w};
}
Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }
btTransform ToBt(Vec3 p, Quat q) { return btTransform(ToBt(q), ToBt(p)); }
btTransform Translation(const btVector3& v) { return btTransform(btQuaternion::getIdentity(), v); }
Pose FromBt(const btTransform& t) { return {FromBt(t.getOrigin()), FromBt(t.getRotation())}; }
Vec3 Abs(Vec3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }
bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Record kinds stored in btCollisionObject::m_userIndex2.
constexpr int kKindCollider = 1;
constexpr int kKindBody = 2;

// Broadphase groups. Which kinds of objects may form pairs at all.
constexpr int kGroupStatic = 1 << 0;         // solid static collider
constexpr int kGroupStaticTrigger = 1 << 1;  // trigger without a body
constexpr int kGroupDynamic = 1 << 2;        // dynamic body (its solid colliders)
constexpr int kGroupKinematic = 1 << 3;      // kinematic body (its solid colliders)
constexpr int kGroupBodyTrigger = 1 << 4;    // trigger attached to a body
constexpr int kGroupAll = 0x1F;
constexpr int kMaskStatic = kGroupDynamic | kGroupBodyTrigger;
constexpr int kMaskStaticTrigger = kGroupDynamic | kGroupKinematic | kGroupBodyTrigger;
constexpr int kMaskDynamic = kGroupAll;
constexpr int kMaskKinematic = kGroupDynamic | kGroupStaticTrigger | kGroupBodyTrigger;
constexpr int kMaskBodyTrigger = kGroupAll;

// A pair starts when its shapes are this close (m; negative = overlapping).
constexpr float kEnterDistance = 0.0f;
// Friction of every collider; Bullet multiplies the two of a pair, so a pair gets 0.6.
constexpr float kFriction = 0.7746f;
constexpr float kHullMargin = 0.01f;  // m

uint32_t NextGeneration(uint32_t g) { return g + 1 == 0 ? 1 : g + 1; }
uint64_t PairKey(int a, int b) {
  if (a > b) std::swap(a, b);
  return (uint64_t(uint32_t(a)) << 32) | uint32_t(b);
}

}  // namespace

ShapeDesc ShapeDesc::Box(Vec3 halfExtents, Vec3 center) {
  ShapeDesc s;
  s.type = ShapeType::Box;
  s.halfExtents = halfExtents;
  s.center = center;
  return s;
}
ShapeDesc ShapeDesc::Sphere(float radius, Vec3 center) {
  ShapeDesc s;
  s.type = ShapeType::Sphere;
  s.radius = radius;
  s.center = center;
  return s;
}
ShapeDesc ShapeDesc::Capsule(float radius, float height, Vec3 center) {
  ShapeDesc s;
  s.type = ShapeType::Capsule;
  s.radius = radius;
  s.height = height;
  s.center = center;
  return s;
}
ShapeDesc ShapeDesc::Mesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices) {
  ShapeDesc s;
  s.type = ShapeType::Mesh;
  s.vertices = std::move(vertices);
  s.indices = std::move(indices);
  return s;
}

//-----------------------------------------------------------------------------
// [SECTION] Slots
//-----------------------------------------------------------------------------
namespace {

struct ColliderSlot {
  uint32_t generation = 1;
  bool alive = false;
  ShapeDesc shape;
  Vec3 scale{1, 1, 1};
  Pose pose;  // world pose, or pose in the body frame when attached
  int layer = 0;
  bool isVolume = false;
  bool enabled = true;
  int body = -1;       // owning body slot, -1 for a static collider
  int character = -1;  // owning character slot when this is a character's capsule
  void* user = nullptr;

  // Bullet side.
  std::unique_ptr<btCollisionShape> btShape;
  btVector3 centerOffset{0, 0, 0};  // scaled shape centre in the collider frame
  float volume = 1;                 // m³, estimate, for the centre of mass
  std::vector<float> meshVertices;
  std::vector<int> meshIndices;
  std::unique_ptr<btTriangleIndexVertexArray> meshInterface;
  std::unique_ptr<btCollisionObject> object;  // static colliders and attached triggers
  bool objectInWorld = false;

  void Release() {
    object.reset();
    btShape.reset();
    meshInterface.reset();
    meshVertices.clear();
    meshIndices.clear();
    shape = {};
    objectInWorld = false;
  }
};

struct BodySlot {
  uint32_t generation = 1;
  bool alive = false;
  BodyType type = BodyType::Dynamic;
  float mass = 1;
  bool affectedByGravity = true;
  float linearDamping = 0, angularDamping = 0.05f;
  bool enabled = true;
  int character = -1;  // internal body of a character
  void* user = nullptr;
  std::vector<int> colliders;  // attached colliders, in attachment order

  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;  // two or more solid colliders
  int single = -1;                             // the one solid collider, used as the body's shape directly
  btTransform comFrame = btTransform::getIdentity();  // Bullet's body transform in the body frame
  bool inWorld = false;
  bool hasSolid = false;
  uint32_t layerUnion = 0;  // layers of the solid colliders
  int triggerCount = 0;
  // A kinematic body's triggers are looked at in a step only when the body moved, changed or
  // had something moved next to it since the last one; otherwise they sleep.
  bool lookAgain = true;

  btTransform Frame() const { return rb->getWorldTransform() * comFrame.inverse(); }
};

struct CharacterSlot {
  uint32_t generation = 1;
  bool alive = false;
  int body = -1;
  int collider = -1;
  Vec3 position;
  Vec3 center;
  float radius = 0.5f, height = 2.0f;
  float stepOffset = 0.3f;
  float minGroundY = 0.707f;  // cos(slopeLimit)
  float skin = 0.02f;
  float gravity = 9.81f;
  uint32_t collideWith = kAllLayers;
  float verticalSpeed = 0;
  bool grounded = false;
  std::unique_ptr<btCapsuleShape> sweepShape;
  std::unique_ptr<btCollisionObject> probe;  // for overlap tests, never in the world
  // Standing still: the answers of the last moves that asked for no displacement from a
  // grounded stand, for the world as it was then (changes) and the same time step. A move
  // depends on nothing else, so the same move again gives the same answer without a sweep,
  // until something changes or a body awake comes near. (A mover at rest may settle back and
  // forth between two spots a hair apart, hence two answers.)
  struct Rest {
    bool valid = false;
    Vec3 from, to;
    uint8_t hits = 0;
  };
  Rest rest[2];
  int restNext = 0;
  uint64_t restAt = 0;
  float restStep = 0;
  void Unsettle() { rest[0].valid = rest[1].valid = false; }
};

struct TrackedPair {
  uint64_t key = 0;
  int a = -1, b = -1;  // collider slots, a < b
  bool trigger = false;
};

struct Touch {
  uint64_t key = 0;
  int order = 0;  // where among the step's contact points the pair was first met
  int a = -1, b = -1;  // a < b
  float minDistance = 0;
  btVector3 pointSum{0, 0, 0};
  btVector3 normalSum{0, 0, 0};  // from b towards a
  int points = 0;
};

// Rejects pairs of two parts of the same body on top of the group test.
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
    if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
        !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
      return false;
    auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
    auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
    int owner0 = o0->getUserIndex3(), owner1 = o1->getUserIndex3();
    return owner0 < 0 || owner0 != owner1;
  }
};

}  // namespace

//-----------------------------------------------------------------------------
// [SECTION] Impl
//-----------------------------------------------------------------------------

namespace {
// Bullet's dispatcher, telling what of its manifolds may have changed in a step: any manifold
// made, released or cleared, and the objects of every pair it looked at (a manifold whose two
// objects were not looked at holds the points it held).
class Dispatcher final : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  uint64_t manifoldChanges = 0;
  std::vector<const btCollisionObject*> lookedAt;  // unsorted, repeats

  btPersistentManifold* getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) override {
    ++manifoldChanges;
    return btCollisionDispatcher::getNewManifold(b0, b1);
  }
  void releaseManifold(btPersistentManifold* manifold) override {
    ++manifoldChanges;
    btCollisionDispatcher::releaseManifold(manifold);
  }
  void clearManifold(btPersistentManifold* manifold) override {
    ++manifoldChanges;
    btCollisionDispatcher::clearManifold(manifold);
  }
  bool needsCollision(const btCollisionObject* body0, const btCollisionObject* body1) override {
    bool needs = btCollisionDispatcher::needsCollision(body0, body1);
    if (needs) {
      lookedAt.push_back(body0);
      lookedAt.push_back(body1);
    }
    return needs;
  }
};

// Bullet's world, spared two walks over things that are still.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

  // Every object goes in and out through these; what moves is listed again after a change.
  void addCollisionObject(btCollisionObject* o, int group, int mask) override {
    listed_ = false;
    btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
  }
  void removeCollisionObject(btCollisionObject* o) override {
    listed_ = false;
    btDiscreteDynamicsWorld::removeCollisionObject(o);
  }
  void addRigidBody(btRigidBody* body) override {
    listed_ = false;
    btDiscreteDynamicsWorld::addRigidBody(body);
  }
  void addRigidBody(btRigidBody* body, int group, int mask) override {
    listed_ = false;
    btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
  }
  void removeRigidBody(btRigidBody* body) override {
    listed_ = false;
    btDiscreteDynamicsWorld::removeRigidBody(body);
  }

  // Objects that are static and not kinematic (the house's solid colliders and volumes) move
  // only through the API, which refreshes their bounds then; the rest as Bullet does it, in the
  // world's order. (The physics world sets an object's flags before it puts it in.)
  void updateAabbs() override {
    if (m_forceUpdateAllAabbs) {
      btDiscreteDynamicsWorld::updateAabbs();
      return;
    }
    List();
    for (btCollisionObject* o : moving_)
      if (o->isActive()) updateSingleAabb(o);
  }

  // With every body asleep and nothing to wake one, building the islands and solving them
  // changes nothing (it finds every island asleep and puts it to sleep again): both are left
  // out for the step.
  void calculateSimulationIslands() override {
    settled_ = NothingToSettle();
    if (!settled_) btDiscreteDynamicsWorld::calculateSimulationIslands();
  }
  void solveConstraints(btContactSolverInfo& info) override {
    if (!settled_) btDiscreteDynamicsWorld::solveConstraints(info);
  }

  // As Bullet's, over the rigid bodies only (in the world's order) instead of every object.
  void saveKinematicState(btScalar timeStep) override {
    List();
    for (btRigidBody* body : bodies_)
      if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) body->saveKinematicState(timeStep);
  }

  // A sleeping body has no velocity (Bullet zeroes it every step while it sleeps) and is not
  // integrated: its predicted pose is where it is.
  void predictUnconstraintMotion(btScalar timeStep) override {
    for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
      btRigidBody* body = m_nonStaticRigidBodies[i];
      if (body->isStaticOrKinematicObject()) continue;
      if (!body->isActive()) {
        body->setInterpolationWorldTransform(body->getWorldTransform());
        continue;
      }
      body->applyDamping(timeStep);
      body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
    }
  }

 private:
  static bool IsStill(const btCollisionObject* o) {
    int flags = o->getCollisionFlags();
    return (flags & btCollisionObject::CF_STATIC_OBJECT) && !(flags & btCollisionObject::CF_KINEMATIC_OBJECT);
  }
  void List() {
    if (listed_) return;
    listed_ = true;
    moving_.clear();
    bodies_.clear();
    islanders_.clear();
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
      btCollisionObject* o = m_collisionObjects[i];
      if (!IsStill(o)) moving_.push_back(o);
      if (btRigidBody* body = btRigidBody::upcast(o)) bodies_.push_back(body);
      if (!o->isStaticOrKinematicObject()) islanders_.push_back(o);
    }
  }
  // Bullet's islands would change something when an object that forms islands is not fast
  // asleep (awake, or about to sleep), or when a kinematic object awake and with contact
  // response has a manifold with one that forms islands (it wakes it); or there are joints
  // or predicted contacts to solve.
  bool NothingToSettle() {
    if (m_constraints.size() > 0 || m_predictiveManifolds.size() > 0) return false;
    List();
    for (const btCollisionObject* o : islanders_)
      if (o->getActivationState() != ISLAND_SLEEPING) return false;
    auto wakes = [](const btCollisionObject* k, const btCollisionObject* other) {
      return k->isKinematicObject() && k->getActivationState() != ISLAND_SLEEPING && k->hasContactResponse() &&
             !other->isStaticOrKinematicObject();
    };
    btDispatcher* d = getDispatcher();
    for (int i = 0; i < d->getNumManifolds(); ++i) {
      const btPersistentManifold* m = d->getManifoldByIndexInternal(i);
      if (wakes(m->getBody0(), m->getBody1()) || wakes(m->getBody1(), m->getBody0())) return false;
    }
    return true;
  }
  bool listed_ = false;
  bool settled_ = false;
  std::vector<btCollisionObject*> islanders_;  // objects that form islands (dynamic bodies)
  std::vector<btCollisionObject*> moving_;  // not static alone, in the world's order
  std::vector<btRigidBody*> bodies_;        // rigid bodies, in the world's order
};
}  // namespace

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration config;
  Dispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  DynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;
  btEmptyShape emptyShape;

  float fixedStep = 0.02f;
  bool queriesHitTriggers = true;

  std::vector<ColliderSlot> colliders;
  std::vector<BodySlot> bodies;
  std::vector<CharacterSlot> characters;
  std::vector<int> freeColliders, freeBodies, freeCharacters;

  std::vector<TrackedPair> pairs;  // sorted by key
  std::vector<Touch> touches;      // this step's, sorted by key once gathered
  std::vector<Touch> sortedTouches;
  // The order that sorts the touches by pair, kept for the next step: from one step to the next
  // the manifolds, and so the touches as met, mostly come the same.
  std::vector<uint64_t> metKeys;   // the touches' keys as met in the step the order is for
  std::vector<uint32_t> byKey;     // indices into the touches as met, stable-sorted by key
  // What each manifold gave in the last step (its runs of points of one pair), to be taken as
  // it is while the manifold stays untouched: most of them hold still things at rest.
  struct ManifoldMemo {
    const btPersistentManifold* manifold = nullptr;
    bool valid = false;  // false: its first run was summed into the previous manifold's last
    uint32_t first = 0, count = 0;  // its runs in memoRuns
  };
  std::vector<ManifoldMemo> memo, nextMemo;
  std::vector<Touch> memoRuns, nextRuns;
  uint64_t memoChanges = ~uint64_t(0);  // dispatcher.manifoldChanges when memo was made
  std::vector<int> entering;       // touches not yet tracked, in the order they were first met
  std::vector<TrackedPair> merged;
  std::vector<ContactEvent> events;
  uint64_t changes = 0;  // grows with every change through the API and every mover that moved
  std::vector<uint8_t> awakeBefore;  // by body slot, during Step
  std::vector<BodyId> movedInStep;   // dynamic bodies awake in the last Step

  explicit Impl(const WorldDesc& d) {
    world.setGravity(ToBt(d.gravity));
    world.setForceUpdateAllAabbs(false);  // static objects are refreshed when moved
    world.getPairCache()->setOverlapFilterCallback(&filter);
    fixedStep = d.fixedStep > 0 ? d.fixedStep : 0.02f;
    queriesHitTriggers = d.queriesHitTriggers;
  }

  ~Impl() {
    // Bullet objects must leave the world before they are freed.
    for (auto& b : bodies)
      if (b.rb && b.inWorld) world.removeRigidBody(b.rb.get());
    for (auto& c : colliders)
      if (c.object && c.objectInWorld) world.removeCollisionObject(c.object.get());
  }

  // --- handles ---
  int Live(ColliderId id) const {
    if (id.generation == 0 || id.index >= colliders.size()) return -1;
    const auto& s = colliders[id.index];
    return s.alive && s.generation == id.generation ? int(id.index) : -1;
  }
  int Live(BodyId id) const {
    if (id.generation == 0 || id.index >= bodies.size()) return -1;
    const auto& s = bodies[id.index];
    return s.alive && s.generation == id.generation ? int(id.index) : -1;
  }
  int Live(CharacterId id) const {
    if (id.generation == 0 || id.index >= characters.size()) return -1;
    const auto& s = characters[id.index];
    return s.alive && s.generation == id.generation ? int(id.index) : -1;
  }
  ColliderId IdOfCollider(int i) const {
    return i < 0 ? ColliderId{} : ColliderId{uint32_t(i), colliders[i].generation};
  }
  BodyId IdOfBody(int i) const { return i < 0 ? BodyId{} : BodyId{uint32_t(i), bodies[i].generation}; }

  template <class Slot>
  static int Allocate(std::vector<Slot>& slots, std::vector<int>& freeList) {
    int i;
    if (!freeList.empty()) {
      i = freeList.back();
      freeList.pop_back();
    } else {
      i = int(slots.size());
      slots.emplace_back();
    }
    slots[i].alive = true;
    return i;
  }

  bool ColliderInWorld(int ci) const {
    const auto& c = colliders[ci];
    if (!c.enabled) return false;
    return c.body < 0 || bodies[c.body].enabled;
  }
  bool IsDynamicCollider(int ci) const {
    int b = colliders[ci].body;
    return b >= 0 && bodies[b].type == BodyType::Dynamic;
  }

  static constexpr int kPerPoint = -2;
  /// The collider a Bullet object stands for at every contact point (-1: none), or kPerPoint
  /// when that depends on the compound child the point is on.
  int SingleCollider(const btCollisionObject* obj) const {
    int kind = obj->getUserIndex2();
    if (kind == kKindCollider) return obj->getUserIndex();
    if (kind != kKindBody) return -1;
    const auto& b = bodies[obj->getUserIndex()];
    if (b.single >= 0) return b.single;
    if (!b.hasSolid || !b.compound) return -1;
    return kPerPoint;
  }

  /// The collider a Bullet object (and a compound child index) stands for, or -1.
  int ResolveCollider(const btCollisionObject* obj, int childIndex) const {
    int kind = obj->getUserIndex2();
    int index = obj->getUserIndex();
    if (kind == kKindCollider) return index;
    if (kind != kKindBody) return -1;
    const auto& b = bodies[index];
    if (b.single >= 0) return b.single;
    if (!b.hasSolid || !b.compound) return -1;
    if (childIndex < 0 || childIndex >= b.compound->getNumChildShapes()) {
      // A single-child compound is unambiguous even without a child index.
      if (b.compound->getNumChildShapes() == 1) childIndex = 0;
      else return -1;
    }
    return b.compound->getChildShape(childIndex)->getUserIndex();
  }

  /// Layer test of a whole Bullet object for queries (compound children are tested per hit).
  bool ObjectMayMatch(const btCollisionObject* obj, uint32_t mask, bool hitTriggers, int excludeBody) const {
    int kind = obj->getUserIndex2();
    if (excludeBody >= 0 && obj->getUserIndex3() == excludeBody) return false;
    if (kind == kKindCollider) {
      const auto& c = colliders[obj->getUserIndex()];
      if (c.isVolume && !hitTriggers) return false;
      return (mask >> c.layer) & 1u;
    }
    if (kind == kKindBody) {
      const auto& b = bodies[obj->getUserIndex()];
      return b.hasSolid && (b.layerUnion & mask) != 0;
    }
    return false;
  }

  void WakeInAabb(const btVector3& mn, const btVector3& mx);
  void WakeInAabbs(const btVector3& mn1, const btVector3& mx1, const btVector3& mn2, const btVector3& mx2);
  void WakeAroundObject(const btCollisionObject* obj) {
    btVector3 mn, mx;
    obj->getCollisionShape()->getAabb(obj->getWorldTransform(), mn, mx);
    WakeInAabb(mn, mx);
  }

  // Shapes, colliders, bodies, contacts, queries and the mover: below.
  bool BuildShape(ColliderSlot& c, const ShapeDesc& shape, Vec3 scale, bool forBody, const char* what);
  btTransform ColliderWorldTransform(int ci) const;  // of the shape (centre offset included)
  Pose ColliderWorldPose(int ci) const;
  void SyncStaticObject(int ci);
  void RemoveOwnObject(int ci);
  void RebuildBody(int bi);
  btCollisionShape* AssembleBodyShape(int bi);  // the phases of RebuildBody
  void ApplyMassAndMotion(BodySlot& b, btCollisionShape& shape);
  void PlaceBodyInWorld(int bi, const btTransform& frame);
  void RebuildAttachedTriggers(int bi);
  void FollowBody(int bi);
  void SetTriggersAsleep(int bi, bool asleep);
  void DropPairs(int ci);
  void DropUnqualifiedPairs(int ci);
  bool PairQualifies(int a, int b, bool& trigger) const;
  void UpdateContacts();
  void GatherTouches();
  bool MemoHolds() const;
  bool WasLookedAt(const btCollisionObject* o) const;
  bool ManifoldsStill() const;
  float ClipRay(const btVector3& from, const btVector3& dir, float maxDistance) const;
  void CastRay(Vec3 origin, Vec3 direction, float maxDistance, uint32_t mask, TriggerQuery triggers,
               bool all, int excludeBody, std::vector<RayHit>& out) const;

  struct SweepHit {
    float distance = 0;  // m from the start to the touching position
    btVector3 normal{0, 1, 0};
    btVector3 point{0, 0, 0};
  };
  bool Cast(const CharacterSlot& ch, const btVector3& from, const btVector3& dir, float distance, float minOpposition,
            SweepHit& hit) const;
  bool AwakeBodyNear(const CharacterSlot& ch) const;
  void Place(int chi, Vec3 position);
  void UnsettleAround(const btCollisionObject& o);
  bool GroundIsWalkable(const CharacterSlot& ch, const btVector3& center, const SweepHit& hit) const;
  void Depenetrate(CharacterSlot& ch, btVector3& center);
  btVector3 Slide(const CharacterSlot& ch, btVector3 pos, btVector3 move, float climbLimitY, uint8_t& hits,
                  bool& blocked) const;
  CharacterMove Move(int chi, Vec3 displacement, float dt);
  void RebuildCharacterShape(int chi);
};

//-----------------------------------------------------------------------------
// [SECTION] Shapes
//-----------------------------------------------------------------------------

bool PhysicsWorld::Impl::BuildShape(ColliderSlot& c, const ShapeDesc& shape, Vec3 scale, bool forBody,
                                    const char* what) {
  Vec3 s = Abs(scale);
  if (!Finite(s) || !Finite(shape.center)) {
    Log::Error(std::string("physics: ") + what + ": scale or centre is not a finite number");
    return false;
  }
  std::unique_ptr<btCollisionShape> made;
  std::vector<float> verts;
  std::vector<int> idx;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  float volume = 0;
  switch (shape.type) {
    case ShapeType::Box: {
      Vec3 h = Scale(shape.halfExtents, s);
      if (!(h.x > 0 && h.y > 0 && h.z > 0) || !Finite(h)) {
        Log::Error(std::string("physics: ") + what + ": box half extents must be positive");
        return false;
      }
      made = std::make_unique<btBoxShape>(ToBt(h));
      volume = 8 * h.x * h.y * h.z;
      break;
    }
    case ShapeType::Sphere: {
      float r = shape.radius * std::max({s.x, s.y, s.z});
      if (!(r > 0) || !std::isfinite(r)) {
        Log::Error(std::string("physics: ") + what + ": sphere radius must be positive");
        return false;
      }
      made = std::make_unique<btSphereShape>(r);
      volume = 4.18879f * r * r * r;
      break;
    }
    case ShapeType::Capsule: {
      float r = shape.radius * std::max(s.x, s.z);
      float h = shape.height * s.y;
      if (!(r > 0) || !std::isfinite(r) || !std::isfinite(h)) {
        Log::Error(std::string("physics: ") + what + ": capsule radius must be positive");
        return false;
      }
      float cylinder = std::max(0.0f, h - 2 * r);
      made = std::make_unique<btCapsuleShape>(r, cylinder);
      volume = kPi * r * r * cylinder + 4.18879f * r * r * r;
      break;
    }
    case ShapeType::Mesh: {
      const auto& v = shape.vertices;
      const auto& ix = shape.indices;
      if (v.empty() || ix.size() < 3 || ix.size() % 3 != 0) {
        Log::Error(std::string("physics: ") + what +
                   ": a mesh needs vertices and a multiple of three indices (at least one triangle)");
        return false;
      }
      for (uint32_t i : ix)
        if (i >= v.size()) {
          Log::Error(std::string("physics: ") + what + ": mesh index " + std::to_string(i) +
                     " is past the last of " + std::to_string(v.size()) + " vertices");
          return false;
        }
      for (const Vec3& p : v)
        if (!Finite(p)) {
          Log::Error(std::string("physics: ") + what + ": mesh vertex is not a finite number");
          return false;
        }
      if (forBody) {
        // A body can only carry convex shapes: use the hull of the vertices.
        auto hull = std::make_unique<btConvexHullShape>();
        for (const Vec3& p : v) hull->addPoint(ToBt(Scale(p, s)), false);
        hull->recalcLocalAabb();
        if (v.size() > 8) hull->optimizeConvexHull();
        hull->setMargin(kHullMargin);
        btVector3 mn, mx;
        hull->getAabb(btTransform::getIdentity(), mn, mx);
        btVector3 e = mx - mn;
        volume = std::max(1e-6f, e.x() * e.y() * e.z());
        made = std::move(hull);
      } else {
        verts.reserve(v.size() * 3);
        for (const Vec3& p : v) {
          Vec3 q = Scale(p, s);
          verts.insert(verts.end(), {q.x, q.y, q.z});
        }
        idx.assign(ix.begin(), ix.end());
        mesh = std::make_unique<btTriangleIndexVertexArray>(int(idx.size() / 3), idx.data(), int(3 * sizeof(int)),
                                                            int(v.size()), verts.data(), int(3 * sizeof(float)));
        made = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
        volume = 1;
      }
      break;
    }
  }
  // Commit (the old shape goes only now, so a failed rebuild leaves the collider as it was).
  c.btShape = std::move(made);
  c.meshVertices = std::move(verts);
  c.meshIndices = std::move(idx);
  c.meshInterface = std::move(mesh);
  c.centerOffset = ToBt(Scale(shape.center, s));
  c.volume = std::max(volume, 1e-9f);
  c.shape = shape;
  c.scale = scale;
  return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Colliders
//-----------------------------------------------------------------------------

btTransform PhysicsWorld::Impl::ColliderWorldTransform(int ci) const {
  const auto& c = colliders[ci];
  btTransform local = ToBt(c.pose.position, c.pose.rotation) * Translation(c.centerOffset);
  if (c.body < 0) return local;
  return bodies[c.body].Frame() * local;
}

Pose PhysicsWorld::Impl::ColliderWorldPose(int ci) const {
  const auto& c = colliders[ci];
  if (c.body < 0) return c.pose;
  return FromBt(bodies[c.body].Frame() * ToBt(c.pose.position, c.pose.rotation));
}

void PhysicsWorld::Impl::WakeInAabb(const btVector3& mn, const btVector3& mx) { WakeInAabbs(mn, mx, mn, mx); }

// Both boxes in one walk of the broadphase: what the walk over their union meets is woken when
// its broadphase volume meets either box, as two walks would find it.
void PhysicsWorld::Impl::WakeInAabbs(const btVector3& mn1, const btVector3& mx1, const btVector3& mn2,
                                     const btVector3& mx2) {
  struct Waker : btBroadphaseAabbCallback {
    std::vector<BodySlot>* bodies = nullptr;
    btDbvtAabbMm box1, box2;
    bool process(const btBroadphaseProxy* proxy) override {
      const btDbvtAabbMm& volume = static_cast<const btDbvtProxy*>(proxy)->leaf->volume;
      if (!Intersect(volume, box1) && !Intersect(volume, box2)) return true;
      auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
      if (auto* rb = btRigidBody::upcast(obj); rb && !rb->isStaticOrKinematicObject()) rb->activate(true);
      // A trigger riding on a kinematic body looks again in the next step.
      else if (obj->getUserIndex2() == kKindCollider && obj->getUserIndex3() >= 0) (*bodies)[size_t(obj->getUserIndex3())].lookAgain = true;
      return true;
    }
  } waker;
  waker.bodies = &bodies;
  btVector3 pad(0.05f, 0.05f, 0.05f);
  waker.box1 = btDbvtAabbMm::FromMM(mn1 - pad, mx1 + pad);
  waker.box2 = btDbvtAabbMm::FromMM(mn2 - pad, mx2 + pad);
  btVector3 mn = mn1, mx = mx1;
  mn.setMin(mn2);
  mx.setMax(mx2);
  broadphase.aabbTest(mn - pad, mx + pad, waker);
}

void PhysicsWorld::Impl::RemoveOwnObject(int ci) {
  auto& c = colliders[ci];
  if (c.object && c.objectInWorld) {
    WakeAroundObject(c.object.get());
    world.removeCollisionObject(c.object.get());
  }
  c.objectInWorld = false;
}

// Creates or refreshes the own object of a static collider and puts it in the world or takes it out.
void PhysicsWorld::Impl::SyncStaticObject(int ci) {
  auto& c = colliders[ci];
  RemoveOwnObject(ci);
  if (!c.object) c.object = std::make_unique<btCollisionObject>();
  btCollisionObject* o = c.object.get();
  o->setCollisionShape(c.btShape.get());
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (c.isVolume) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  o->setCollisionFlags(flags);
  o->setUserIndex(ci);
  o->setUserIndex2(kKindCollider);
  o->setUserIndex3(-1);
  o->setFriction(kFriction);
  btTransform t = ColliderWorldTransform(ci);
  o->setWorldTransform(t);
  o->setInterpolationWorldTransform(t);
  if (!c.enabled) return;
  if (c.isVolume) {
    world.addCollisionObject(o, kGroupStaticTrigger, kMaskStaticTrigger);
    o->forceActivationState(DISABLE_DEACTIVATION);  // always checked, also against sleeping bodies
  } else {
    world.addCollisionObject(o, kGroupStatic, kMaskStatic);
    o->forceActivationState(ISLAND_SLEEPING);  // no per-step bounds refresh for still geometry
  }
  c.objectInWorld = true;
  world.updateSingleAabb(o);
  WakeAroundObject(o);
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
// [SECTION] Bodies
//-----------------------------------------------------------------------------

// Brings the Bullet side of a body in line with its record: the shape of its solid colliders,
// centre of mass, mass and kinematic flags, membership in the world, attached trigger objects.
// The body keeps its frame pose and velocity. Its contact manifolds are rebuilt by the next step.
void PhysicsWorld::Impl::RebuildBody(int bi) {
  BodySlot& b = bodies[bi];
  b.lookAgain = true;
  btTransform frame = b.Frame();
  if (b.inWorld) {
    world.removeRigidBody(b.rb.get());
    b.inWorld = false;
  }
  btCollisionShape* shape = AssembleBodyShape(bi);
  b.rb->setCollisionShape(shape);
  ApplyMassAndMotion(b, *shape);
  PlaceBodyInWorld(bi, frame);
  RebuildAttachedTriggers(bi);
}

// One solid collider is the body's shape itself (Bullet's body transform is then the collider's
// frame). Several form a compound placed around their volume-weighted centre. Counts the
// body's triggers and the layers of its solid colliders on the way.
btCollisionShape* PhysicsWorld::Impl::AssembleBodyShape(int bi) {
  BodySlot& b = bodies[bi];
  std::vector<int> solid;
  b.triggerCount = 0;
  for (int ci : b.colliders) {
    const auto& c = colliders[ci];
    if (!c.enabled) continue;
    if (c.isVolume) ++b.triggerCount;
    else solid.push_back(ci);
  }
  b.compound.reset();
  b.single = -1;
  b.layerUnion = 0;
  b.hasSolid = !solid.empty();
  btCollisionShape* shape = &emptyShape;
  if (solid.size() == 1) {
    auto& c = colliders[solid[0]];
    b.single = solid[0];
    b.comFrame = ToBt(c.pose.position, c.pose.rotation) * Translation(c.centerOffset);
    b.layerUnion = 1u << c.layer;
    shape = c.btShape.get();
  } else if (solid.size() > 1) {
    btVector3 com(0, 0, 0);
    float total = 0;
    for (int ci : solid) {
      const auto& c = colliders[ci];
      btTransform local = ToBt(c.pose.position, c.pose.rotation) * Translation(c.centerOffset);
      com += local.getOrigin() * c.volume;
      total += c.volume;
    }
    com /= total;
    b.comFrame = Translation(com);
    b.compound = std::make_unique<btCompoundShape>(true, int(solid.size()));
    for (int ci : solid) {
      auto& c = colliders[ci];
      btTransform child = Translation(-com) * ToBt(c.pose.position, c.pose.rotation) * Translation(c.centerOffset);
      c.btShape->setUserIndex(ci);
      b.compound->addChildShape(child, c.btShape.get());
      b.layerUnion |= 1u << c.layer;
    }
    shape = b.compound.get();
  } else {
    b.comFrame = btTransform::getIdentity();
  }
  return shape;
}

// Mass, inertia, gravity and continuous collision of a dynamic body; no mass and no motion for
// a kinematic one; the damping of both.
void PhysicsWorld::Impl::ApplyMassAndMotion(BodySlot& b, btCollisionShape& shape) {
  btRigidBody* rb = b.rb.get();
  if (b.type == BodyType::Dynamic) {
    btVector3 inertia(0, 0, 0);
    if (b.hasSolid) shape.calculateLocalInertia(b.mass, inertia);
    else inertia.setValue(0.1f * b.mass, 0.1f * b.mass, 0.1f * b.mass);
    rb->setCollisionFlags(rb->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT);
    rb->setMassProps(b.mass, inertia);
    rb->updateInertiaTensor();
    int flags = rb->getFlags();
    if (b.affectedByGravity) flags &= ~BT_DISABLE_WORLD_GRAVITY;
    else flags |= BT_DISABLE_WORLD_GRAVITY;
    rb->setFlags(flags);
    // Continuous collision for fast, small bodies: the sweep starts once a step moves it more
    // than its smallest half size.
    if (b.hasSolid) {
      btVector3 mn, mx;
      shape.getAabb(btTransform::getIdentity(), mn, mx);
      btVector3 half = (mx - mn) * 0.5f;
      float smallest = std::max(0.005f, half.minAxis() == 0 ? half.x() : half.minAxis() == 1 ? half.y() : half.z());
      rb->setCcdMotionThreshold(smallest);
      rb->setCcdSweptSphereRadius(smallest * 0.8f);
    } else {
      rb->setCcdMotionThreshold(0);
    }
  } else {
    rb->setMassProps(0, btVector3(0, 0, 0));
    rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_KINEMATIC_OBJECT);
    rb->setLinearVelocity(btVector3(0, 0, 0));
    rb->setAngularVelocity(btVector3(0, 0, 0));
    rb->setCcdMotionThreshold(0);
  }
  rb->setDamping(b.linearDamping, b.angularDamping);
}

// Puts the body at its frame pose, marks it as ours and (when enabled) into the world.
void PhysicsWorld::Impl::PlaceBodyInWorld(int bi, const btTransform& frame) {
  BodySlot& b = bodies[bi];
  btRigidBody* rb = b.rb.get();
  btTransform t = frame * b.comFrame;
  rb->setWorldTransform(t);
  rb->setInterpolationWorldTransform(t);
  rb->setUserIndex(bi);
  rb->setUserIndex2(kKindBody);
  rb->setUserIndex3(bi);
  rb->setFriction(kFriction);

  if (b.enabled) {
    int group = 0, mask = 0;
    if (b.hasSolid) {
      group = b.type == BodyType::Dynamic ? kGroupDynamic : kGroupKinematic;
      mask = b.type == BodyType::Dynamic ? kMaskDynamic : kMaskKinematic;
    }
    world.addRigidBody(rb, group, mask);
    if (b.type == BodyType::Dynamic) {
      if (!b.affectedByGravity) rb->setGravity(btVector3(0, 0, 0));
      rb->forceActivationState(ACTIVE_TAG);
      rb->activate(true);
    } else {
      rb->forceActivationState(DISABLE_DEACTIVATION);
    }
    b.inWorld = true;
  }
}

// Attached triggers: objects of their own that follow the body.
void PhysicsWorld::Impl::RebuildAttachedTriggers(int bi) {
  const BodySlot& b = bodies[bi];
  for (int ci : b.colliders) {
    auto& c = colliders[ci];
    bool wantTriggerObject = c.isVolume;
    if (!wantTriggerObject) {
      if (c.object) {
        RemoveOwnObject(ci);
        c.object.reset();
      }
      continue;
    }
    if (c.object && c.objectInWorld) {
      world.removeCollisionObject(c.object.get());
      c.objectInWorld = false;
    }
    if (!c.object) c.object = std::make_unique<btCollisionObject>();
    btCollisionObject* o = c.object.get();
    o->setCollisionShape(c.btShape.get());
    o->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    o->setUserIndex(ci);
    o->setUserIndex2(kKindCollider);
    o->setUserIndex3(bi);
    btTransform ct = ColliderWorldTransform(ci);
    o->setWorldTransform(ct);
    o->setInterpolationWorldTransform(ct);
    if (ColliderInWorld(ci)) {
      world.addCollisionObject(o, kGroupBodyTrigger, kMaskBodyTrigger);
      o->forceActivationState(DISABLE_DEACTIVATION);
      c.objectInWorld = true;
    }
  }
}

// Puts a body's attached triggers to sleep with it, or wakes them (they are checked every step
// while it is awake, also against sleeping bodies).
void PhysicsWorld::Impl::SetTriggersAsleep(int bi, bool asleep) {
  for (int ci : bodies[bi].colliders) {
    auto& c = colliders[ci];
    if (!c.isVolume || !c.object || !c.objectInWorld) continue;
    int want = asleep ? ISLAND_SLEEPING : DISABLE_DEACTIVATION;
    if (c.object->getActivationState() != want) c.object->forceActivationState(want);
  }
}

// Puts a body's attached triggers where the body now is.
void PhysicsWorld::Impl::FollowBody(int bi) {
  BodySlot& b = bodies[bi];
  b.lookAgain = true;
  if (b.triggerCount == 0) return;
  btTransform frame = b.Frame();
  for (int ci : b.colliders) {
    auto& c = colliders[ci];
    if (!c.isVolume || !c.object) continue;
    btTransform t = frame * ToBt(c.pose.position, c.pose.rotation) * Translation(c.centerOffset);
    c.object->setWorldTransform(t);
    c.object->setInterpolationWorldTransform(t);
    if (c.objectInWorld) world.updateSingleAabb(c.object.get());
  }
}

//-----------------------------------------------------------------------------
// [SECTION] Contacts
//-----------------------------------------------------------------------------

bool PhysicsWorld::Impl::PairQualifies(int a, int b, bool& trigger) const {
  const auto& ca = colliders[a];
  const auto& cb = colliders[b];
  trigger = ca.isVolume || cb.isVolume;
  if (trigger) return ca.body >= 0 || cb.body >= 0;
  return IsDynamicCollider(a) || IsDynamicCollider(b);
}

// The step's touching pairs are gathered from the manifolds into a list (the points of one
// pair, which mostly come one after another, summed as they come), sorted by pair, and walked
// side by side with the tracked pairs (kept sorted by pair too): no table is built per step.
// A manifold is the same one holding the same points as in the last step when no manifold was
// made or released since (the list is then as it was) and its objects were not looked at.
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
    const btCollisionObject* o0 = man->getBody0();
    const btCollisionObject* o1 = man->getBody1();
    ManifoldMemo& next = nextMemo[size_t(m)];
    next.manifold = man;
    next.first = uint32_t(nextRuns.size());
    if (memoHolds) {
      const ManifoldMemo& old = memo[size_t(m)];
      bool reuse = old.manifold == man && old.valid && !WasLookedAt(o0) && !WasLookedAt(o1);
      // (A first run that the live sum would add to the previous manifold's last: sum it live.)
      if (reuse && old.count > 0 && !touches.empty() && touches.back().key == memoRuns[old.first].key) reuse = false;
      if (reuse) {
        for (uint32_t r = old.first; r < old.first + old.count; ++r) {
          Touch t = memoRuns[r];
          t.order = seen;
          seen += t.points;
          touches.push_back(t);
          nextRuns.push_back(memoRuns[r]);
        }
        next.valid = true;
        next.count = old.count;
        continue;
      }
    }
    int n = man->getNumContacts();
    next.valid = true;
    if (n == 0) continue;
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
  memo.swap(nextMemo);
  memoRuns.swap(nextRuns);
  memoChanges = dispatcher.manifoldChanges;
  // One entry per pair: runs of the same pair met apart are merged in the order they were met,
  // so the sums are added up in the same order as the points came.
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

void PhysicsWorld::Impl::UpdateContacts() {
  auto& looked = dispatcher.lookedAt;
  std::sort(looked.begin(), looked.end());
  if (!ManifoldsStill()) GatherTouches();  // else the last step's touches stand as they are
  looked.clear();

  auto makeEvent = [&](ContactType type, int a, int b) {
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
  };

  // Exits (in the order of their pairs): pairs whose colliders are both in the world and no
  // longer touch. Tracked pairs whose collider is out of the world stay, frozen.
  merged.clear();
  entering.clear();
  size_t t = 0;
  for (const TrackedPair& pair : pairs) {
    while (t < touches.size() && touches[t].key < pair.key) entering.push_back(int(t++));
    bool touching = t < touches.size() && touches[t].key == pair.key;
    if (touching) ++t;
    if (touching || !ColliderInWorld(pair.a) || !ColliderInWorld(pair.b)) {
      merged.push_back(pair);
      continue;
    }
    events.push_back(makeEvent(pair.trigger ? ContactType::TriggerExit : ContactType::CollisionExit, pair.a, pair.b));
  }
  while (t < touches.size()) entering.push_back(int(t++));

  // Enters: touching pairs not yet tracked, in the order they were first met.
  std::sort(entering.begin(), entering.end(), [&](int x, int y) { return touches[size_t(x)].order < touches[size_t(y)].order; });
  size_t before = merged.size();
  for (int i : entering) {
    const Touch& tc = touches[size_t(i)];
    if (tc.minDistance > kEnterDistance) continue;
    bool trigger = false;
    if (!PairQualifies(tc.a, tc.b, trigger)) continue;
    merged.push_back(TrackedPair{tc.key, tc.a, tc.b, trigger});
    ContactEvent e = makeEvent(trigger ? ContactType::TriggerEnter : ContactType::CollisionEnter, tc.a, tc.b);
    if (!trigger) {
      e.point = FromBt(tc.pointSum / float(tc.points));
      btVector3 nrm = tc.normalSum;
      if (nrm.length2() > 1e-12f) nrm.normalize();
      e.normal = FromBt(nrm);
    }
    events.push_back(e);
  }
  if (merged.size() > before) {
    std::sort(merged.begin() + std::ptrdiff_t(before), merged.end(),
              [](const TrackedPair& x, const TrackedPair& y) { return x.key < y.key; });
    std::inplace_merge(merged.begin(), merged.begin() + std::ptrdiff_t(before), merged.end(),
                       [](const TrackedPair& x, const TrackedPair& y) { return x.key < y.key; });
  }
  pairs.swap(merged);
}

//-----------------------------------------------------------------------------
// [SECTION] Queries
//-----------------------------------------------------------------------------

// Length to cast along the unit direction: maxDistance, cut where the ray leaves the bounds of
// everything in the world. Negative when the ray misses those bounds.
float PhysicsWorld::Impl::ClipRay(const btVector3& from, const btVector3& dir, float maxDistance) const {
  float length = std::isfinite(maxDistance) ? std::min(maxDistance, kMaxRayDistance) : kMaxRayDistance;
  btVector3 mn, mx;
  broadphase.getBroadphaseAabb(mn, mx);
  btVector3 pad(1, 1, 1);
  mn -= pad;
  mx += pad;
  float t0 = 0, t1 = length;
  for (int axis = 0; axis < 3; ++axis) {
    float o = from[axis], d = dir[axis];
    if (std::fabs(d) < 1e-12f) {
      if (o < mn[axis] || o > mx[axis]) return -1;
      continue;
    }
    float inv = 1.0f / d;
    float ta = (mn[axis] - o) * inv, tb = (mx[axis] - o) * inv;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return -1;
  }
  return t1;
}

namespace {

// Exact ray tests against the primitive shapes, in the shape's frame. A ray starting inside a
// shape does not hit it. `t` is the distance along the unit direction d, within [0, tmax].
bool RayBox(const btVector3& o, const btVector3& d, const btVector3& h, float tmax, float& t, btVector3& n) {
  if (std::fabs(o.x()) < h.x() && std::fabs(o.y()) < h.y() && std::fabs(o.z()) < h.z()) return false;
  float t0 = 0, t1 = tmax;
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-12f) {
      if (o[i] < -h[i] || o[i] > h[i]) return false;
      continue;
    }
    float inv = 1.0f / d[i];
    float ta = (-h[i] - o[i]) * inv, tb = (h[i] - o[i]) * inv;
    if (ta > tb) std::swap(ta, tb);
    if (ta > t0) {
      t0 = ta;
      axis = i;
    }
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  if (axis < 0) return false;  // touching at the origin
  t = t0;
  n.setValue(0, 0, 0);
  n[axis] = d[axis] > 0 ? -1.0f : 1.0f;
  return true;
}

// Sphere of radius r at c.
bool RaySphere(const btVector3& o, const btVector3& d, const btVector3& c, float r, float tmax, float& t,
               btVector3& n) {
  btVector3 m = o - c;
  float cc = m.length2() - r * r;
  if (cc < 0) return false;  // inside
  float b = m.dot(d);
  if (b > 0) return false;   // outside and pointing away
  float disc = b * b - cc;
  if (disc < 0) return false;
  float hit = -b - std::sqrt(disc);
  if (hit < 0 || hit > tmax) return false;
  t = hit;
  n = (m + d * hit) / r;
  return true;
}

// Capsule along Y: segment from -half to +half, radius r.
bool RayCapsule(const btVector3& o, const btVector3& d, float half, float r, float tmax, float& t, btVector3& n) {
  // Inside: distance from the origin to the segment below r.
  float cy = std::clamp(o.y(), -half, half);
  if ((o - btVector3(0, cy, 0)).length2() < r * r) return false;
  float best = tmax + 1;
  btVector3 bestN;
  // Side: the infinite cylinder x² + z² = r², kept where |y| <= half.
  float a = d.x() * d.x() + d.z() * d.z();
  if (a > 1e-12f) {
    float b = o.x() * d.x() + o.z() * d.z();
    float c = o.x() * o.x() + o.z() * o.z() - r * r;
    float disc = b * b - a * c;
    if (disc >= 0) {
      float hit = (-b - std::sqrt(disc)) / a;
      if (hit >= 0 && hit <= tmax) {
        float y = o.y() + d.y() * hit;
        if (y >= -half && y <= half) {
          best = hit;
          bestN = btVector3(o.x() + d.x() * hit, 0, o.z() + d.z() * hit) / r;
        }
      }
    }
  }
  for (float end : {-half, half}) {
    float hit;
    btVector3 nn;
    if (RaySphere(o, d, btVector3(0, end, 0), r, tmax, hit, nn) && hit < best) {
      best = hit;
      bestN = nn;
    }
  }
  if (best > tmax) return false;
  t = best;
  n = bestN;
  return true;
}

// Bullet's own ray test for the other shapes (triangle meshes, hulls).
struct SingleShapeRay : btCollisionWorld::RayResultCallback {
  float fraction = 1;
  btVector3 normal{0, 0, 0};
  bool found = false;
  SingleShapeRay() { m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest; }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    if (r.m_hitFraction >= fraction) return m_closestHitFraction;
    fraction = r.m_hitFraction;
    normal = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    found = true;
    m_closestHitFraction = fraction;
    m_collisionObject = r.m_collisionObject;
    return fraction;
  }
};

// Walks the broadphase along the ray and tests each candidate collider's shape exactly.
struct RayQuery : btBroadphaseRayCallback {
  const PhysicsWorld::Impl& impl;
  btVector3 from, dir;
  float length;
  uint32_t mask;
  bool hitTriggers;
  bool all;
  int excludeBody;
  struct Hit {
    int collider;
    float distance;
    btVector3 normal;
  };
  std::vector<Hit> hits;  // all: every collider hit; closest: the nearest only

  RayQuery(const PhysicsWorld::Impl& i, const btVector3& f, const btVector3& d, float len, uint32_t m, bool t, bool a,
           int ex)
      : impl(i), from(f), dir(d), length(len), mask(m), hitTriggers(t), all(a), excludeBody(ex) {
    for (int k = 0; k < 3; ++k) {
      m_rayDirectionInverse[k] = d[k] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / d[k];
      m_signs[k] = m_rayDirectionInverse[k] < 0;
    }
    m_lambda_max = len;
  }

  float Limit() const { return !all && !hits.empty() ? hits.front().distance : length; }

  void Offer(int ci, float distance, const btVector3& normal) {
    if (all) {
      hits.push_back({ci, distance, normal});
    } else if (hits.empty() || distance < hits.front().distance) {
      hits.assign(1, {ci, distance, normal});
    }
  }

  void TestShape(int ci, btCollisionObject* obj, const btTransform& shapeWorld) {
    const ColliderSlot& c = impl.colliders[ci];
    if (!((mask >> c.layer) & 1u) || (c.isVolume && !hitTriggers)) return;
    const btCollisionShape* shape = c.btShape.get();
    float limit = Limit();
    float t = 0;
    btVector3 n;
    bool hit = false;
    int type = shape->getShapeType();
    if (type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE) {
      btTransform inv = shapeWorld.inverse();
      btVector3 o = inv * from;
      btVector3 d = inv.getBasis() * dir;
      if (type == BOX_SHAPE_PROXYTYPE) {
        hit = RayBox(o, d, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), limit, t, n);
      } else if (type == SPHERE_SHAPE_PROXYTYPE) {
        hit = RaySphere(o, d, btVector3(0, 0, 0), static_cast<const btSphereShape*>(shape)->getRadius(), limit, t, n);
      } else {
        auto* cap = static_cast<const btCapsuleShape*>(shape);
        hit = RayCapsule(o, d, cap->getHalfHeight(), cap->getRadius(), limit, t, n);
      }
      if (hit) n = shapeWorld.getBasis() * n;
    } else {
      SingleShapeRay single;
      btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), from + dir * limit);
      btCollisionWorld::rayTestSingle(a, b, obj, shape, shapeWorld, single);
      if (single.found) {
        hit = true;
        t = single.fraction * limit;
        n = single.normal;
      }
    }
    if (hit) Offer(ci, t, n);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!impl.ObjectMayMatch(obj, mask, hitTriggers, excludeBody)) return true;
    int kind = obj->getUserIndex2();
    if (kind == kKindCollider) {
      TestShape(obj->getUserIndex(), obj, obj->getWorldTransform());
    } else if (kind == kKindBody) {
      const BodySlot& b = impl.bodies[obj->getUserIndex()];
      if (b.single >= 0) {
        TestShape(b.single, obj, obj->getWorldTransform());
      } else if (b.compound) {
        for (int k = 0; k < b.compound->getNumChildShapes(); ++k)
          TestShape(b.compound->getChildShape(k)->getUserIndex(), obj,
                    obj->getWorldTransform() * b.compound->getChildTransform(k));
      }
    }
    return true;
  }
};

}  // namespace

void PhysicsWorld::Impl::CastRay(Vec3 origin, Vec3 direction, float maxDistance, uint32_t mask,
                                 TriggerQuery triggers, bool all, int excludeBody, std::vector<RayHit>& out) const {
  out.clear();
  float dirLength = direction.Length();
  if (!(dirLength > 1e-12f) || !Finite(origin) || !Finite(direction) || !(maxDistance > 0)) return;
  btVector3 from = ToBt(origin);
  btVector3 dir = ToBt(direction / dirLength);
  float length = ClipRay(from, dir, maxDistance);
  if (!(length > 0)) return;
  bool hitTriggers = triggers == TriggerQuery::UseGlobal ? queriesHitTriggers : triggers == TriggerQuery::Hit;
  RayQuery query(*this, from, dir, length, mask, hitTriggers, all, excludeBody);
  const_cast<btDbvtBroadphase&>(broadphase).rayTest(from, from + dir * length, query);
  if (query.hits.empty()) return;
  // Nearest first; one hit per collider (a mesh can be crossed several times).
  std::sort(query.hits.begin(), query.hits.end(), [](const auto& x, const auto& y) {
    return x.distance != y.distance ? x.distance < y.distance : x.collider < y.collider;
  });
  std::vector<int> seen;
  for (const auto& h : query.hits) {
    if (std::find(seen.begin(), seen.end(), h.collider) != seen.end()) continue;
    seen.push_back(h.collider);
    RayHit hit;
    hit.collider = IdOfCollider(h.collider);
    hit.colliderUser = colliders[h.collider].user;
    int b = colliders[h.collider].body;
    hit.bodyUser = b >= 0 ? bodies[b].user : nullptr;
    hit.distance = h.distance;
    hit.point = FromBt(from + dir * h.distance);
    btVector3 n = h.normal;
    if (n.length2() > 1e-12f) n.normalize();
    hit.normal = FromBt(n);
    out.push_back(hit);
    if (!all) break;
  }
}

//-----------------------------------------------------------------------------
// [SECTION] Character mover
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

}  // namespace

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
  for (const CharacterSlot::Rest& r : ch.rest) {
    if (!r.valid || r.from != ch.position) continue;
    if (AwakeBodyNear(ch)) break;
    Place(chi, r.to);
    result.position = ch.position;
    result.grounded = true;
    result.hits = r.hits;
    return result;
  }
  const Vec3 startPosition = ch.position;
  const btVector3 up(0, 1, 0), down(0, -1, 0);
  constexpr float kGroundOpposition = 0.05f;  // vertical sweeps ignore near-vertical surfaces
  btVector3 pos = ToBt(ch.position + ch.center);
  uint8_t hits = kHitNone;
  Depenetrate(ch, pos);

  bool wasGrounded = ch.grounded;
  if (wasGrounded && ch.verticalSpeed < 0) ch.verticalSpeed = 0;
  ch.verticalSpeed -= ch.gravity * std::max(0.0f, dt);
  float vertical = displacement.y + ch.verticalSpeed * std::max(0.0f, dt);
  btVector3 horizontal(displacement.x, 0, displacement.z);

  bool stepped = false;
  if (horizontal.length2() > 1e-12f) {
    // Nothing is climbed higher than the step height above the bottom of the capsule.
    float climbLimitY = pos.y() - ch.height * 0.5f + ch.stepOffset;
    uint8_t hitsA = kHitNone;
    bool blockedA = false;
    btVector3 a = Slide(ch, pos, horizontal, climbLimitY, hitsA, blockedA);
    btVector3 chosen = a;
    uint8_t chosenHits = hitsA;
    if (blockedA && wasGrounded && ch.stepOffset > 0) {
      // Try again lifted by the step height, then settle onto what is below.
      SweepHit ceiling;
      float lift = ch.stepOffset;
      if (Cast(ch, pos, up, lift, kGroundOpposition, ceiling)) lift = std::clamp(ceiling.distance - ch.skin, 0.0f, lift);
      if (lift > ch.skin * 0.5f) {
        uint8_t hitsB = kHitNone;
        bool blockedB = false;
        btVector3 b = Slide(ch, pos + up * lift, horizontal, climbLimitY, hitsB, blockedB);
        SweepHit ground;
        // It must land on walkable ground no higher than the step height (not on a higher ledge's edge).
        if (Cast(ch, b, down, lift + ch.skin, kGroundOpposition, ground) && ground.point.y() <= climbLimitY &&
            GroundIsWalkable(ch, b, ground)) {
          b += down * std::max(0.0f, ground.distance - ch.skin);
          btVector3 da = a - pos, db = b - pos;
          da.setY(0);
          db.setY(0);
          // Kept only when it got further and really went up a step (else it is just a
          // different way of standing in front of the same obstacle).
          if (db.length() > da.length() + 1e-4f && b.y() > pos.y() + ch.skin * 0.5f) {
            chosen = b;
            chosenHits = hitsB | kHitBelow;
            stepped = true;
          }
        }
      }
    }
    pos = chosen;
    hits |= chosenHits;
  }

  bool grounded = false;
  if (vertical > 0) {
    SweepHit ceiling;
    if (Cast(ch, pos, up, vertical, kGroundOpposition, ceiling)) {
      pos += up * std::clamp(ceiling.distance - ch.skin, 0.0f, vertical);
      hits |= kHitAbove;
      ch.verticalSpeed = std::min(ch.verticalSpeed, 0.0f);
    } else {
      pos += up * vertical;
    }
  } else {
    float fall = -vertical;
    float snap = (wasGrounded || stepped) ? ch.stepOffset : 0.0f;
    SweepHit ground;
    if (Cast(ch, pos, down, fall + snap, kGroundOpposition, ground)) {
      bool walkable = GroundIsWalkable(ch, pos, ground);
      if (ground.distance <= fall + ch.skin || (walkable && snap > 0)) {
        // Settle at the skin width above it. Closer than that, rise to it only off flat ground:
        // rising off an edge's rounded contact would creep up the edge.
        float settle = ground.distance - ch.skin;
        if (ground.normal.y() < 0.99f) settle = std::max(settle, 0.0f);
        pos += down * std::max(settle, -ch.skin);
        hits |= kHitBelow;
        grounded = walkable;
        ch.verticalSpeed = 0;
      } else {
        pos += down * fall;
      }
    } else {
      pos += down * fall;
    }
  }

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

// Movers standing still within reach of `o`'s bounds are swept again on their next move.
void PhysicsWorld::Impl::UnsettleAround(const btCollisionObject& o) {
  btVector3 mn, mx;
  o.getCollisionShape()->getAabb(o.getWorldTransform(), mn, mx);
  for (CharacterSlot& ch : characters) {
    if (!ch.alive || !(ch.rest[0].valid || ch.rest[1].valid)) continue;
    btVector3 c = ToBt(ch.position + ch.center);
    float out = ch.radius + ch.stepOffset + ch.skin * 2 + 0.01f, up = ch.height * 0.5f + ch.stepOffset + ch.skin * 2 + 0.01f;
    btVector3 lo = c - btVector3(out, up, out), hi = c + btVector3(out, up, out);
    if (mn.x() <= hi.x() && mx.x() >= lo.x() && mn.y() <= hi.y() && mx.y() >= lo.y() && mn.z() <= hi.z() && mx.z() >= lo.z())
      ch.Unsettle();
  }
}

// Whether a dynamic body that is awake comes within reach of the mover (its capsule grown by
// the step height and the skin).
bool PhysicsWorld::Impl::AwakeBodyNear(const CharacterSlot& ch) const {
  btVector3 c = ToBt(ch.position + ch.center);
  float reachOut = ch.radius + ch.stepOffset + ch.skin * 2, reachUp = ch.height * 0.5f + ch.stepOffset + ch.skin * 2;
  btVector3 lo = c - btVector3(reachOut, reachUp, reachOut), hi = c + btVector3(reachOut, reachUp, reachOut);
  for (const BodySlot& b : bodies) {
    if (!b.alive || !b.inWorld || b.type != BodyType::Dynamic || !b.rb->isActive()) continue;
    btVector3 mn, mx;
    b.rb->getAabb(mn, mx);
    if (mn.x() <= hi.x() && mx.x() >= lo.x() && mn.y() <= hi.y() && mx.y() >= lo.y() && mn.z() <= hi.z() && mx.z() >= lo.z())
      return true;
  }
  return false;
}

void PhysicsWorld::Impl::RebuildCharacterShape(int chi) {
  CharacterSlot& ch = characters[chi];
  ch.sweepShape = std::make_unique<btCapsuleShape>(ch.radius, std::max(0.0f, ch.height - 2 * ch.radius));
  if (!ch.probe) ch.probe = std::make_unique<btCollisionObject>();
  ch.probe->setCollisionShape(ch.sweepShape.get());
}

//-----------------------------------------------------------------------------
// [SECTION] Public API
//-----------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(const WorldDesc& desc) : impl_(std::make_unique<Impl>(desc)) {}
PhysicsWorld::~PhysicsWorld() = default;

// --- world ---

void PhysicsWorld::Step(float dt) {
  Impl& m = *impl_;
  m.events.clear();
  m.movedInStep.clear();
  if (!(dt > 0) || !std::isfinite(dt)) {
    Log::Error("physics: Step needs a positive time step, got " + std::to_string(dt));
    return;
  }
  // The triggers riding on a body sleep while it does: nothing about them changes then, and
  // sleeping they are left out of the step's contact generation against still things (while
  // anything awake that comes near them is still tested against them).
  m.awakeBefore.assign(m.bodies.size(), 0);
  for (size_t i = 0; i < m.bodies.size(); ++i) {
    const auto& b = m.bodies[i];
    if (!b.alive || !b.inWorld) continue;
    m.awakeBefore[i] = b.type != BodyType::Dynamic || b.rb->isActive() ? 1 : 0;  // only dynamic bodies sleep
    if (b.triggerCount == 0) continue;
    if (b.type == BodyType::Kinematic) m.SetTriggersAsleep(int(i), !b.lookAgain);
    else if (m.awakeBefore[i]) m.SetTriggersAsleep(int(i), false);
  }
  m.world.stepSimulation(dt, 0, dt);  // exactly one step of dt
  for (auto& b : m.bodies) b.lookAgain = false;
  for (size_t i = 0; i < m.bodies.size(); ++i) {
    const auto& b = m.bodies[i];
    if (!b.alive || !b.inWorld || b.type != BodyType::Dynamic) continue;
    bool awake = b.rb->isActive();
    if (awake || m.awakeBefore[i]) m.movedInStep.push_back(m.IdOfBody(int(i)));  // asleep all through: stayed put
    if (b.triggerCount == 0) continue;
    if (awake || m.awakeBefore[i]) m.FollowBody(int(i));
    if (!awake) m.SetTriggersAsleep(int(i), true);
  }
  m.world.updateAabbs();  // queries between steps see bodies where they are now
  m.UpdateContacts();
}

const std::vector<ContactEvent>& PhysicsWorld::Contacts() const { return impl_->events; }
void PhysicsWorld::SetGravity(Vec3 g) {
  ++impl_->changes;  // what the movers stand on may differ now
  impl_->world.setGravity(ToBt(g));
  for (auto& b : impl_->bodies)
    if (b.alive && b.inWorld && b.type == BodyType::Dynamic) {
      b.rb->setGravity(b.affectedByGravity ? ToBt(g) : btVector3(0, 0, 0));
      b.rb->activate(true);
    }
}
Vec3 PhysicsWorld::Gravity() const { return FromBt(impl_->world.getGravity()); }
void PhysicsWorld::SetFixedStep(float seconds) {
  ++impl_->changes;  // what the movers stand on may differ now
  if (!(seconds > 0)) {
    Log::Error("physics: the fixed step must be positive");
    return;
  }
  impl_->fixedStep = seconds;
}
float PhysicsWorld::FixedStep() const { return impl_->fixedStep; }
void PhysicsWorld::SetQueriesHitTriggers(bool hit) {
  ++impl_->changes;
  impl_->queriesHitTriggers = hit;
}
bool PhysicsWorld::QueriesHitTriggers() const { return impl_->queriesHitTriggers; }

// --- colliders ---

ColliderId PhysicsWorld::CreateCollider(const ColliderDesc& d) {
  ++impl_->changes;  // what the movers stand on may differ now
  Impl& m = *impl_;
  int bi = -1;
  if (!d.body.IsNull()) {
    bi = m.Live(d.body);
    if (bi < 0) {
      Log::Error("physics: CreateCollider names a body that no longer exists");
      return {};
    }
  }
  if (d.layer < 0 || d.layer >= kLayerCount) {
    Log::Error("physics: collider layer " + std::to_string(d.layer) + " is outside 0..31");
    return {};
  }
  if (!Finite(d.position)) {
    Log::Error("physics: collider position is not a finite number");
    return {};
  }
  ColliderSlot probe;
  if (!m.BuildShape(probe, d.shape, d.scale, bi >= 0, "CreateCollider")) return {};
  int ci = Impl::Allocate(m.colliders, m.freeColliders);
  ColliderSlot& c = m.colliders[ci];
  uint32_t gen = c.generation;
  c = std::move(probe);
  c.generation = gen;
  c.alive = true;
  c.pose = {d.position, d.rotation.Normalized()};
  c.layer = d.layer;
  c.isVolume = d.isVolume;
  c.enabled = d.enabled;
  c.body = bi;
  c.character = -1;
  c.user = d.user;
  if (bi >= 0) {
    m.bodies[bi].colliders.push_back(ci);
    m.RebuildBody(bi);
  } else {
    m.SyncStaticObject(ci);
  }
  return m.IdOfCollider(ci);
}

void PhysicsWorld::DestroyCollider(ColliderId id) {
  ++impl_->changes;  // what the movers stand on may differ now
  Impl& m = *impl_;
  int ci = m.Live(id);
  if (ci < 0) return;
  ColliderSlot& c = m.colliders[ci];
  if (c.character >= 0) {
    Log::Error("physics: a character's capsule goes with DestroyCharacter, not DestroyCollider");
    return;
  }
  m.DropPairs(ci);
  m.RemoveOwnObject(ci);
  int bi = c.body;
  if (bi >= 0) {
    auto& list = m.bodies[bi].colliders;
    list.erase(std::remove(list.begin(), list.end(), ci), list.end());
    c.enabled = false;
    m.RebuildBody(bi);
  }
  c.Release();
  c.alive = false;
  c.body = -1;
  c.user = nullptr;
  c.generation = NextGeneration(c.generation);
  m.freeColliders.push_back(ci);
}

bool PhysicsWorld::IsValid(ColliderId id) const { return impl_->Live(id) >= 0; }

void PhysicsWorld::SetColliderEnabled(ColliderId id, bool enabled, bool keepPairs) {
  ++impl_->changes;  // what the movers stand on may differ now
  Impl& m = *impl_;
  int ci = m.Live(id);
  if (ci < 0) return;
  ColliderSlot& c = m.colliders[ci];
  if (c.enabled == enabled) return;
  if (!enabled && !keepPairs) m.DropPairs(ci);
  c.enabled = enabled;
  if (c.body >= 0) m.RebuildBody(c.body);
  else m.SyncStaticObject(ci);
}

bool PhysicsWorld::IsColliderEnabled(ColliderId id) const {
  int ci = impl_->Live(id);
  return ci >= 0 && impl_->colliders[ci].enabled;
}
bool PhysicsWorld::IsColliderInWorld(ColliderId id) const {
  int ci = impl_->Live(id);
  return ci >= 0 && impl_->ColliderInWorld(ci);
}

void PhysicsWorld::SetColliderPose(ColliderId id, Vec3 position, Quat rotation) {
  Impl& m = *impl_;
  int ci = m.Live(id);
  if (ci < 0) return;
  ColliderSlot& c = m.colliders[ci];
  if (c.character >= 0) {
    Log::Error("physics: move a character with MoveCharacter or SetCharacterPosition");
    return;
  }
  if (!Finite(position)) {
    Log::Error("physics: SetColliderPose with a position that is not a finite number");
    return;
  }
  c.pose = {position, rotation.Normalized()};
  if (c.body >= 0 || !c.object) ++m.changes;  // what the movers stand on may differ now
  if (c.body >= 0) {
    // A trigger just follows; a solid collider reshapes the body (its centre of mass moves).
    if (c.isVolume) m.FollowBody(c.body);
    else m.RebuildBody(c.body);
    return;
  }
  if (!c.object) return;
  btCollisionObject* o = c.object.get();
  btVector3 oldMin, oldMax;  // whatever rested on it at the old place wakes too
  o->getCollisionShape()->getAabb(o->getWorldTransform(), oldMin, oldMax);
  m.UnsettleAround(*o);  // movers standing still by it, where it was and where it goes
  btTransform t = m.ColliderWorldTransform(ci);
  o->setWorldTransform(t);
  o->setInterpolationWorldTransform(t);
  m.UnsettleAround(*o);
  if (c.objectInWorld) {
    m.world.updateSingleAabb(o);
    btVector3 newMin, newMax;
    o->getCollisionShape()->getAabb(t, newMin, newMax);
    m.WakeInAabbs(oldMin, oldMax, newMin, newMax);
  }
}

Pose PhysicsWorld::ColliderWorldPose(ColliderId id) const {
  int ci = impl_->Live(id);
  return ci < 0 ? Pose{} : impl_->ColliderWorldPose(ci);
}

void PhysicsWorld::SetColliderShape(ColliderId id, const ShapeDesc& shape, Vec3 scale) {
  ++impl_->changes;  // what the movers stand on may differ now
  Impl& m = *impl_;
  int ci = m.Live(id);
  if (ci < 0) return;
  ColliderSlot& c = m.colliders[ci];
  if (c.character >= 0) {
    Log::Error("physics: resize a character with SetCharacterHeight");
    return;
  }
  if (c.body >= 0) {
    // The compound refers to the old shape until it is rebuilt: take the body out first.
    BodySlot& b = m.bodies[c.body];
    if (b.inWorld) {
      m.world.removeRigidBody(b.rb.get());
      b.inWorld = false;
    }
    if (c.object && c.objectInWorld) {
      m.world.removeCollisionObject(c.object.get());
      c.objectInWorld = false;
    }
    b.rb->setCollisionShape(&m.emptyShape);
    b.compound.reset();
    b.single = -1;
    b.hasSolid = false;
    m.BuildShape(c, shape, scale, true, "SetColliderShape");
    m.RebuildBody(c.body);
    return;
  }
  m.RemoveOwnObject(ci);
  m.BuildShape(c, shape, scale, false, "SetColliderShape");
  m.SyncStaticObject(ci);
}

void PhysicsWorld::SetColliderLayer(ColliderId id, int layer) {
  ++impl_->changes;  // what the movers stand on may differ now
  Impl& m = *impl_;
  int ci = m.Live(id);
  if (ci < 0) return;
  if (layer < 0 || layer >= kLayerCount) {
    Log::Error("physics: collider layer " + std::to_string(layer) + " is outside 0..31");
    return;
  }
  ColliderSlot& c = m.colliders[ci];
  c.layer = layer;
  if (c.body >= 0 && !c.isVolume) {
    BodySlot& b = m.bodies[c.body];
    b.layerUnion = 0;
    for (int other : b.colliders)
      if (m.colliders[other].enabled && !m.colliders[other].isVolume) b.layerUnion |= 1u << m.colliders[other].layer;
  }
}

int PhysicsWorld::ColliderLayer(ColliderId id) const {
  int ci = impl_->Live(id);
  return ci < 0 ? 0 : impl_->colliders[ci].layer;
}

void PhysicsWorld::SetColliderTrigger(ColliderId id, bool isVolume) {
  ++impl_->changes;  // what the movers stand on may differ now
  Impl& m = *impl_;
  int ci = m.Live(id);
  if (ci < 0) return;
  ColliderSlot& c = m.colliders[ci];
  if (c.character >= 0) {
    Log::Error("physics: a character's capsule cannot become a trigger");
    return;
  }
  if (c.isVolume == isVolume) return;
  m.DropPairs(ci);
  c.isVolume = isVolume;
  if (c.body >= 0) m.RebuildBody(c.body);
  else m.SyncStaticObject(ci);
}

bool PhysicsWorld::IsColliderTrigger(ColliderId id) const {
  int ci = impl_->Live(id);
  return ci >= 0 && impl_->colliders[ci].isVolume;
}

void PhysicsWorld::SetColliderBody(ColliderId id, BodyId body, Vec3 position, Quat rotation) {
  ++impl_->changes;  // what the movers stand on may differ now
  Impl& m = *impl_;
  int ci = m.Live(id);
  if (ci < 0) return;
  ColliderSlot& c = m.colliders[ci];
  if (c.character >= 0) {
    Log::Error("physics: a character's capsule cannot change body");
    return;
  }
  int nb = -1;
  if (!body.IsNull()) {
    nb = m.Live(body);
    if (nb < 0 || m.bodies[nb].character >= 0) {
      Log::Error("physics: SetColliderBody names a body that no longer exists");
      return;
    }
  }
  // Meshes are hulls on bodies and triangle meshes without: rebuild when that changes.
  bool reshape = c.shape.type == ShapeType::Mesh && ((c.body >= 0) != (nb >= 0));
  int ob = c.body;
  m.RemoveOwnObject(ci);
  if (ob >= 0) {
    auto& list = m.bodies[ob].colliders;
    list.erase(std::remove(list.begin(), list.end(), ci), list.end());
  }
  c.object.reset();
  if (ob >= 0) m.RebuildBody(ob);
  if (reshape) {
    ShapeDesc shape = c.shape;
    m.BuildShape(c, shape, c.scale, nb >= 0, "SetColliderBody");
  }
  c.body = nb;
  c.pose = {position, rotation.Normalized()};
  if (nb >= 0) {
    m.bodies[nb].colliders.push_back(ci);
    m.RebuildBody(nb);
  } else {
    m.SyncStaticObject(ci);
  }
  m.DropUnqualifiedPairs(ci);
}

BodyId PhysicsWorld::ColliderBody(ColliderId id) const {
  int ci = impl_->Live(id);
  if (ci < 0) return {};
  const auto& c = impl_->colliders[ci];
  if (c.character >= 0) return {};
  return impl_->IdOfBody(c.body);
}

void* PhysicsWorld::ColliderUser(ColliderId id) const {
  int ci = impl_->Live(id);
  return ci < 0 ? nullptr : impl_->colliders[ci].user;
}

// --- bodies ---

BodyId PhysicsWorld::CreateBody(const BodyDesc& d) {
  ++impl_->changes;  // what the movers stand on may differ now
  Impl& m = *impl_;
  if (!(d.mass > 0) || !std::isfinite(d.mass)) {
    Log::Error("physics: body mass must be positive, got " + std::to_string(d.mass));
    return {};
  }
  if (!Finite(d.position) || !Finite(d.velocity)) {
    Log::Error("physics: body position or velocity is not a finite number");
    return {};
  }
  int bi = Impl::Allocate(m.bodies, m.freeBodies);
  BodySlot& b = m.bodies[bi];
  b.type = d.type;
  b.mass = d.mass;
  b.affectedByGravity = d.affectedByGravity;
  b.linearDamping = std::clamp(d.linearDamping, 0.0f, 1.0f);
  b.angularDamping = std::clamp(d.angularDamping, 0.0f, 1.0f);
  b.enabled = d.enabled;
  b.character = -1;
  b.user = d.user;
  b.colliders.clear();
  b.comFrame = btTransform::getIdentity();
  b.single = -1;
  b.inWorld = false;
  btRigidBody::btRigidBodyConstructionInfo info(d.mass, nullptr, &m.emptyShape, btVector3(0, 0, 0));
  b.rb = std::make_unique<btRigidBody>(info);
  btTransform t = ToBt(d.position, d.rotation);
  b.rb->setWorldTransform(t);
  b.rb->setInterpolationWorldTransform(t);
  m.RebuildBody(bi);
  if (d.type == BodyType::Dynamic) b.rb->setLinearVelocity(ToBt(d.velocity));
  return m.IdOfBody(bi);
}

void PhysicsWorld::DestroyBody(BodyId id) {
  ++impl_->changes;  // what the movers stand on may differ now
  Impl& m = *impl_;
  int bi = m.Live(id);
  if (bi < 0) return;
  BodySlot& b = m.bodies[bi];
  if (b.character >= 0) {
    Log::Error("physics: a character's body goes with DestroyCharacter");
    return;
  }
  btTransform frame = b.Frame();
  if (b.inWorld) {
    m.WakeAroundObject(b.rb.get());
    m.world.removeRigidBody(b.rb.get());
    b.inWorld = false;
  }
  std::vector<int> orphans = std::move(b.colliders);
  b.colliders.clear();
  for (int ci : orphans) {
    auto& c = m.colliders[ci];
    m.RemoveOwnObject(ci);
    c.object.reset();
  }
  b.rb.reset();
  b.compound.reset();
  b.alive = false;
  b.user = nullptr;
  b.generation = NextGeneration(b.generation);
  m.freeBodies.push_back(bi);
  // The colliders stay, as static colliders where they were.
  for (int ci : orphans) {
    auto& c = m.colliders[ci];
    c.pose = FromBt(frame * ToBt(c.pose.position, c.pose.rotation));
    c.body = -1;
    if (c.shape.type == ShapeType::Mesh) {
      ShapeDesc shape = c.shape;
      m.BuildShape(c, shape, c.scale, false, "DestroyBody");
    }
    m.SyncStaticObject(ci);
    m.DropUnqualifiedPairs(ci);
  }
}

bool PhysicsWorld::IsValid(BodyId id) const {
  int bi = impl_->Live(id);
  return bi >= 0 && impl_->bodies[bi].character < 0;
}

void PhysicsWorld::SetBodyEnabled(BodyId id, bool enabled, bool keepPairs) {
  ++impl_->changes;  // what the movers stand on may differ now
  Impl& m = *impl_;
  int bi = m.Live(id);
  if (bi < 0) return;
  BodySlot& b = m.bodies[bi];
  if (b.enabled == enabled) return;
  if (!enabled) {
    if (!keepPairs)
      for (int ci : b.colliders) m.DropPairs(ci);
    if (b.inWorld) m.WakeAroundObject(b.rb.get());
  }
  b.enabled = enabled;
  m.RebuildBody(bi);
}

bool PhysicsWorld::IsBodyEnabled(BodyId id) const {
  int bi = impl_->Live(id);
  return bi >= 0 && impl_->bodies[bi].enabled;
}

void PhysicsWorld::SetBodyPose(BodyId id, Vec3 position, Quat rotation, bool teleport) {
  Impl& m = *impl_;
  int bi = m.Live(id);
  if (bi < 0) return;
  BodySlot& b = m.bodies[bi];
  if (!Finite(position)) {
    Log::Error("physics: SetBodyPose with a position that is not a finite number");
    return;
  }
  btTransform t = ToBt(position, rotation) * b.comFrame;
  btRigidBody* rb = b.rb.get();
  m.UnsettleAround(*rb);  // movers standing still by it, where it was and where it goes
  rb->setWorldTransform(t);
  m.UnsettleAround(*rb);
  if (teleport || b.type == BodyType::Dynamic) rb->setInterpolationWorldTransform(t);
  if (b.type == BodyType::Dynamic) rb->activate(true);
  if (b.inWorld) m.world.updateSingleAabb(rb);
  m.FollowBody(bi);
}

Pose PhysicsWorld::BodyPose(BodyId id) const {
  int bi = impl_->Live(id);
  return bi < 0 ? Pose{} : FromBt(impl_->bodies[bi].Frame());
}

const std::vector<BodyId>& PhysicsWorld::BodiesMovedInLastStep() const { return impl_->movedInStep; }

void PhysicsWorld::SetBodyKinematic(BodyId id, bool kinematic) {
  ++impl_->changes;  // what the movers stand on may differ now
  Impl& m = *impl_;
  int bi = m.Live(id);
  if (bi < 0) return;
  BodySlot& b = m.bodies[bi];
  BodyType type = kinematic ? BodyType::Kinematic : BodyType::Dynamic;
  if (b.type == type) return;
  b.type = type;
  b.rb->setLinearVelocity(btVector3(0, 0, 0));
  b.rb->setAngularVelocity(btVector3(0, 0, 0));
  m.RebuildBody(bi);
}

bool PhysicsWorld::IsBodyKinematic(BodyId id) const {
  int bi = impl_->Live(id);
  return bi >= 0 && impl_->bodies[bi].type == BodyType::Kinematic;
}

void PhysicsWorld::SetBodyUseGravity(BodyId id, bool affectedByGravity) {
  ++impl_->changes;  // what the movers stand on may differ now
  Impl& m = *impl_;
  int bi = m.Live(id);
  if (bi < 0) return;
  BodySlot& b = m.bodies[bi];
  if (b.affectedByGravity == affectedByGravity) return;
  b.affectedByGravity = affectedByGravity;
  btRigidBody* rb = b.rb.get();
  int flags = rb->getFlags();
  if (affectedByGravity) flags &= ~BT_DISABLE_WORLD_GRAVITY;
  else flags |= BT_DISABLE_WORLD_GRAVITY;
  rb->setFlags(flags);
  if (b.type == BodyType::Dynamic) {
    rb->setGravity(affectedByGravity ? m.world.getGravity() : btVector3(0, 0, 0));
    rb->activate(true);
  }
}

bool PhysicsWorld::BodyUsesGravity(BodyId id) const {
  int bi = impl_->Live(id);
  return bi >= 0 && impl_->bodies[bi].affectedByGravity;
}

void PhysicsWorld::SetBodyMass(BodyId id, float mass) {
  ++impl_->changes;  // what the movers stand on may differ now
  Impl& m = *impl_;
  int bi = m.Live(id);
  if (bi < 0) return;
  if (!(mass > 0) || !std::isfinite(mass)) {
    Log::Error("physics: body mass must be positive, got " + std::to_string(mass));
    return;
  }
  m.bodies[bi].mass = mass;
  if (m.bodies[bi].type == BodyType::Dynamic) m.RebuildBody(bi);
}

float PhysicsWorld::BodyMass(BodyId id) const {
  int bi = impl_->Live(id);
  return bi < 0 ? 0.0f : impl_->bodies[bi].mass;
}

Vec3 PhysicsWorld::BodyVelocity(BodyId id) const {
  int bi = impl_->Live(id);
  if (bi < 0 || impl_->bodies[bi].type != BodyType::Dynamic) return {};
  return FromBt(impl_->bodies[bi].rb->getLinearVelocity());
}

void PhysicsWorld::SetBodyVelocity(BodyId id, Vec3 v) {
  ++impl_->changes;  // what the movers stand on may differ now
  int bi = impl_->Live(id);
  if (bi < 0 || impl_->bodies[bi].type != BodyType::Dynamic || !Finite(v)) return;
  impl_->bodies[bi].rb->setLinearVelocity(ToBt(v));
  impl_->bodies[bi].rb->activate(true);
}

Vec3 PhysicsWorld::BodyAngularVelocity(BodyId id) const {
  int bi = impl_->Live(id);
  if (bi < 0 || impl_->bodies[bi].type != BodyType::Dynamic) return {};
  return FromBt(impl_->bodies[bi].rb->getAngularVelocity());
}

void PhysicsWorld::SetBodyAngularVelocity(BodyId id, Vec3 w) {
  ++impl_->changes;  // what the movers stand on may differ now
  int bi = impl_->Live(id);
  if (bi < 0 || impl_->bodies[bi].type != BodyType::Dynamic || !Finite(w)) return;
  impl_->bodies[bi].rb->setAngularVelocity(ToBt(w));
  impl_->bodies[bi].rb->activate(true);
}

void PhysicsWorld::AddForce(BodyId id, Vec3 force, PushMode mode) {
  ++impl_->changes;  // what the movers stand on may differ now
  Impl& m = *impl_;
  int bi = m.Live(id);
  if (bi < 0 || m.bodies[bi].type != BodyType::Dynamic) return;
  if (!Finite(force)) {
    Log::Error("physics: AddForce with a force that is not a finite number");
    return;
  }
  btRigidBody* rb = m.bodies[bi].rb.get();
  btVector3 f = ToBt(force);
  switch (mode) {
    case PushMode::StepForce: rb->applyCentralImpulse(f * m.fixedStep); break;
    case PushMode::StepAcceleration: rb->setLinearVelocity(rb->getLinearVelocity() + f * m.fixedStep); break;
    case PushMode::Impulse: rb->applyCentralImpulse(f); break;
    case PushMode::SpeedChange: rb->setLinearVelocity(rb->getLinearVelocity() + f); break;
  }
  rb->activate(true);
}

bool PhysicsWorld::IsBodySleeping(BodyId id) const {
  int bi = impl_->Live(id);
  return bi >= 0 && impl_->bodies[bi].type == BodyType::Dynamic &&
         impl_->bodies[bi].rb->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::WakeBody(BodyId id) {
  ++impl_->changes;  // what the movers stand on may differ now
  int bi = impl_->Live(id);
  if (bi >= 0 && impl_->bodies[bi].type == BodyType::Dynamic) impl_->bodies[bi].rb->activate(true);
}

void* PhysicsWorld::BodyUser(BodyId id) const {
  int bi = impl_->Live(id);
  return bi < 0 ? nullptr : impl_->bodies[bi].user;
}

// --- queries ---

std::optional<RayHit> PhysicsWorld::CastRay(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                            TriggerQuery triggers) const {
  std::vector<RayHit> out;
  impl_->CastRay(origin, direction, maxDistance, layerMask, triggers, false, -1, out);
  if (out.empty()) return std::nullopt;
  return out.front();
}

std::vector<RayHit> PhysicsWorld::CastRayAll(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                             TriggerQuery triggers) const {
  std::vector<RayHit> out;
  impl_->CastRay(origin, direction, maxDistance, layerMask, triggers, true, -1, out);
  return out;
}

// --- character mover ---

CharacterId PhysicsWorld::CreateCharacter(const CharacterDesc& d) {
  ++impl_->changes;  // what the movers stand on may differ now
  Impl& m = *impl_;
  if (!(d.radius > 0) || !std::isfinite(d.radius) || !std::isfinite(d.height)) {
    Log::Error("physics: character radius must be positive");
    return {};
  }
  if (d.layer < 0 || d.layer >= kLayerCount) {
    Log::Error("physics: character layer " + std::to_string(d.layer) + " is outside 0..31");
    return {};
  }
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
  ++impl_->changes;  // what the movers stand on may differ now
  Impl& m = *impl_;
  int chi = m.Live(id);
  if (chi < 0) return;
  CharacterSlot& ch = m.characters[chi];
  m.colliders[ch.collider].character = -1;
  DestroyCollider(m.IdOfCollider(ch.collider));
  m.bodies[ch.body].character = -1;
  DestroyBody(m.IdOfBody(ch.body));
  ch.sweepShape.reset();
  ch.probe.reset();
  ch.alive = false;
  ch.generation = NextGeneration(ch.generation);
  m.freeCharacters.push_back(chi);
}

bool PhysicsWorld::IsValid(CharacterId id) const { return impl_->Live(id) >= 0; }

CharacterMove PhysicsWorld::MoveCharacter(CharacterId id, Vec3 displacement, float dt) {
  int chi = impl_->Live(id);
  if (chi < 0) return {};
  return impl_->Move(chi, displacement, dt);
}

void PhysicsWorld::SetCharacterPosition(CharacterId id, Vec3 position) {
  ++impl_->changes;  // what the movers stand on may differ now
  Impl& m = *impl_;
  int chi = m.Live(id);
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

Vec3 PhysicsWorld::CharacterPosition(CharacterId id) const {
  int chi = impl_->Live(id);
  return chi < 0 ? Vec3{} : impl_->characters[chi].position;
}

void PhysicsWorld::SetCharacterHeight(CharacterId id, float height) {
  ++impl_->changes;  // what the movers stand on may differ now
  Impl& m = *impl_;
  int chi = m.Live(id);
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
  BodySlot& b = m.bodies[ch.body];
  if (b.inWorld) {
    m.world.removeRigidBody(b.rb.get());
    b.inWorld = false;
  }
  b.rb->setCollisionShape(&m.emptyShape);
  b.compound.reset();
  b.single = -1;
  b.hasSolid = false;
  m.BuildShape(c, ShapeDesc::Capsule(ch.radius, h, ch.center), {1, 1, 1}, true, "SetCharacterHeight");
  m.RebuildBody(ch.body);
}

float PhysicsWorld::CharacterHeight(CharacterId id) const {
  int chi = impl_->Live(id);
  return chi < 0 ? 0.0f : impl_->characters[chi].height;
}
float PhysicsWorld::CharacterRadius(CharacterId id) const {
  int chi = impl_->Live(id);
  return chi < 0 ? 0.0f : impl_->characters[chi].radius;
}
Vec3 PhysicsWorld::CharacterCenter(CharacterId id) const {
  int chi = impl_->Live(id);
  return chi < 0 ? Vec3{} : impl_->characters[chi].center;
}
bool PhysicsWorld::IsCharacterGrounded(CharacterId id) const {
  int chi = impl_->Live(id);
  return chi >= 0 && impl_->characters[chi].grounded;
}
float PhysicsWorld::CharacterVerticalSpeed(CharacterId id) const {
  int chi = impl_->Live(id);
  return chi < 0 ? 0.0f : impl_->characters[chi].verticalSpeed;
}
ColliderId PhysicsWorld::CharacterCollider(CharacterId id) const {
  int chi = impl_->Live(id);
  return chi < 0 ? ColliderId{} : impl_->IdOfCollider(impl_->characters[chi].collider);
}

// --- diagnostics ---

int PhysicsWorld::ColliderCount() const {
  int n = 0;
  for (const auto& c : impl_->colliders) n += c.alive ? 1 : 0;
  return n;
}
int PhysicsWorld::BodyCount() const {
  int n = 0;
  for (const auto& b : impl_->bodies) n += b.alive && b.character < 0 ? 1 : 0;
  return n;
}

}  // namespace dh::phys
