#pragma once
// Inside the physics world: the Bullet world and the records, shared by the world's source
// files (one concern each: PhysicsShapes, PhysicsColliders, PhysicsBodies, PhysicsContacts,
// PhysicsQueries, CharacterMover, and PhysicsWorld for the step and the world's settings).
// Nothing outside engine/physics includes this.
//
// [SECTION] Handles           handle to slot, slot to handle, a field read off a live slot
// [SECTION] Lookups           what a Bullet object stands for
// [SECTION] By file           the inner calls each source file defines
//
// How things map onto Bullet:
//   - a static collider is a btCollisionObject of its own (a trigger has CF_NO_CONTACT_RESPONSE);
//   - a body is a btRigidBody whose shape is its one solid collider's shape (Bullet's compound
//     shapes drop resting contacts now and then, so they are used only for two or more solid
//     colliders, placed around the centre of mass); an attached trigger is an object of its own
//     that follows the body;
//   - every Bullet object carries (user index = record index, user index 2 = record kind,
//     user index 3 = owning body or -1), and every compound child shape carries its collider index.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btEmptyShape.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/physics/BulletWorld.h"
#include "engine/physics/PhysicsBullet.h"
#include "engine/physics/PhysicsSlots.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/Log.h"

namespace dh::phys {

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

  explicit Impl(const WorldDesc& d);
  ~Impl();

  //---------------------------------------------------------------------------
  // [SECTION] Handles
  //---------------------------------------------------------------------------

  const std::vector<ColliderSlot>& SlotsOf(ColliderId) const { return colliders; }
  const std::vector<BodySlot>& SlotsOf(BodyId) const { return bodies; }
  const std::vector<CharacterSlot>& SlotsOf(CharacterId) const { return characters; }

  /// The slot a handle names, or -1 when the handle is null or stale.
  template <class Id>
  int Live(Id id) const {
    const auto& slots = SlotsOf(id);
    if (id.generation == 0 || id.index >= slots.size()) return -1;
    const auto& s = slots[id.index];
    return s.alive && s.generation == id.generation ? int(id.index) : -1;
  }

  /// A change through the API to what `id` names. It counts as a change before the handle is
  /// looked at (what the movers stand on may differ now); then the slot, or -1 when stale.
  template <class Id>
  int Edit(Id id) {
    ++changes;
    return Live(id);
  }

  /// One thing read off the record a handle names (a field, or a function of the record), or
  /// `fallback` when the handle is null or stale.
  template <class Id, class T, class Get>
  T Read(Id id, T fallback, Get&& get) const {
    int i = Live(id);
    return i < 0 ? fallback : T(std::invoke(get, SlotsOf(id)[size_t(i)]));
  }

  /// The handle of slot i (null for -1).
  template <class Id>
  Id IdOf(int i) const {
    return i < 0 ? Id{} : Id{uint32_t(i), SlotsOf(Id{})[size_t(i)].generation};
  }
  ColliderId IdOfCollider(int i) const { return IdOf<ColliderId>(i); }
  BodyId IdOfBody(int i) const { return IdOf<BodyId>(i); }

  /// A slot for a new record: a freed one if there is any, else a new one at the end.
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

  /// Frees slot i: its handles go stale and the slot waits for the next Allocate.
  template <class Slot>
  static void Free(std::vector<Slot>& slots, std::vector<int>& freeList, int i) {
    Slot& s = slots[size_t(i)];
    s.alive = false;
    s.generation = NextGeneration(s.generation);
    freeList.push_back(i);
  }

  /// For the calls that a character's own capsule or body refuses (it goes with the character
  /// calls): slot i, or -1 with the error line "physics: <refusal>" when it is a character's.
  template <class Slot>
  static int NotCharacters(const std::vector<Slot>& slots, int i, const char* refusal) {
    if (i < 0 || slots[size_t(i)].character < 0) return i;
    Log::Error(std::string("physics: ") + refusal);
    return -1;
  }
  int NotCapsule(int ci, const char* refusal) const { return NotCharacters(colliders, ci, refusal); }
  int NotCharacterBody(int bi, const char* refusal) const { return NotCharacters(bodies, bi, refusal); }

  /// Input checks shared by the create and set calls: an error line naming `what` when bad.
  static bool CheckLayer(int layer, const char* what);
  static bool CheckMass(float mass);

  //---------------------------------------------------------------------------
  // [SECTION] Lookups
  //---------------------------------------------------------------------------

  /// Enabled, and its body (if any) enabled.
  bool InWorld(const ColliderSlot& c) const { return c.enabled && (c.body < 0 || bodies[c.body].enabled); }
  bool ColliderInWorld(int ci) const { return InWorld(colliders[ci]); }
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
    int single = SingleCollider(obj);
    if (single != kPerPoint) return single;
    const btCompoundShape& compound = *bodies[obj->getUserIndex()].compound;
    if (childIndex < 0 || childIndex >= compound.getNumChildShapes()) {
      // A single-child compound is unambiguous even without a child index.
      if (compound.getNumChildShapes() == 1) childIndex = 0;
      else return -1;
    }
    return compound.getChildShape(childIndex)->getUserIndex();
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

  //---------------------------------------------------------------------------
  // [SECTION] By file
  //---------------------------------------------------------------------------

  // PhysicsShapes.cpp
  bool BuildShape(ColliderSlot& c, const ShapeDesc& shape, Vec3 scale, bool forBody, const char* what);

  // PhysicsColliders.cpp
  btTransform ColliderWorldTransform(int ci) const;  // of the shape (centre offset included)
  Pose WorldPose(const ColliderSlot& c) const;
  void WakeInAabb(const btVector3& mn, const btVector3& mx);
  void WakeInAabbs(const btVector3& mn1, const btVector3& mx1, const btVector3& mn2, const btVector3& mx2);
  void WakeAroundObject(const btCollisionObject* obj);
  void SyncStaticObject(int ci);
  void RemoveOwnObject(int ci);
  void DetachFromBody(int ci);

  // PhysicsBodies.cpp
  void RebuildBody(int bi);
  btCollisionShape* AssembleBodyShape(int bi);  // the phases of RebuildBody
  void ApplyMassAndMotion(BodySlot& b, btCollisionShape& shape);
  void PlaceBodyInWorld(int bi, const btTransform& frame);
  void RebuildAttachedTriggers(int bi);
  void TakeBodyOut(BodySlot& b);
  void StripBodyShape(BodySlot& b);
  void FollowBody(int bi);
  void SetTriggersAsleep(int bi, bool asleep);
  btRigidBody* DynamicBody(int bi) const;
  Vec3 Speed(BodyId id, const btVector3& (btRigidBody::*get)() const) const;  // linear or angular
  void SetSpeed(BodyId id, Vec3 v, void (btRigidBody::*set)(const btVector3&));

  // PhysicsContacts.cpp
  void DropPairs(int ci);
  void DropUnqualifiedPairs(int ci);
  bool PairQualifies(int a, int b, bool& trigger) const;
  void UpdateContacts();
  void GatherTouches();
  bool ReuseRuns(const ManifoldMemo& old, const btPersistentManifold* man, ManifoldMemo& next, int& seen);
  void SumPoints(const btPersistentManifold* man, ManifoldMemo& next, int& seen);
  void SortTouchesByPair();
  bool MemoHolds() const;
  bool WasLookedAt(const btCollisionObject* o) const;
  bool ManifoldsStill() const;
  ContactEvent MakeEvent(ContactType type, int a, int b) const;
  void ReportExits();
  void ReportEnters();

  // PhysicsQueries.cpp
  float ClipRay(const btVector3& from, const btVector3& dir, float maxDistance) const;
  void CastRay(Vec3 origin, Vec3 direction, float maxDistance, uint32_t mask, TriggerQuery triggers,
               bool all, int excludeBody, std::vector<RayHit>& out) const;

  // CharacterMover.cpp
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
  bool MoveFromRest(int chi, CharacterMove& result);
  btVector3 Walk(const CharacterSlot& ch, const btVector3& pos, const btVector3& horizontal, bool wasGrounded,
                 uint8_t& hits, bool& stepped) const;
  bool StepUp(const CharacterSlot& ch, const btVector3& pos, const btVector3& slid, const btVector3& horizontal,
              float climbLimitY, btVector3& end, uint8_t& endHits) const;
  btVector3 Rise(CharacterSlot& ch, btVector3 pos, float rise, uint8_t& hits) const;
  btVector3 Fall(CharacterSlot& ch, btVector3 pos, float fall, float snap, uint8_t& hits, bool& grounded) const;
  void RebuildCharacterShape(int chi);
};

}  // namespace dh::phys
