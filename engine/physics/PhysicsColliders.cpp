// Colliders: static ones as Bullet objects of their own, attached ones as part of their body,
// and the collider calls of the physics world.
//
// [SECTION] Own objects      placing static colliders, waking what rests on them
// [SECTION] Collider calls   the public collider API
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/PhysicsWorldImpl.h"
#include "platform/Log.h"

namespace dh::phys {

//-----------------------------------------------------------------------------
// [SECTION] Own objects
//-----------------------------------------------------------------------------

btTransform PhysicsWorld::Impl::ColliderWorldTransform(int ci) const {
  const auto& c = colliders[ci];
  btTransform local = ToBt(c.pose.position, c.pose.rotation) * Translation(c.centerOffset);
  if (c.body < 0) return local;
  return bodies[c.body].Frame() * local;
}

Pose PhysicsWorld::Impl::WorldPose(const ColliderSlot& c) const {
  if (c.body < 0) return c.pose;
  return FromBt(bodies[c.body].Frame() * ToBt(c.pose.position, c.pose.rotation));
}

void PhysicsWorld::Impl::WakeInAabb(const btVector3& mn, const btVector3& mx) { WakeInAabbs(mn, mx, mn, mx); }

void PhysicsWorld::Impl::WakeAroundObject(const btCollisionObject* obj) {
  btVector3 mn, mx;
  obj->getCollisionShape()->getAabb(obj->getWorldTransform(), mn, mx);
  WakeInAabb(mn, mx);
}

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
      else if (obj->getUserIndex2() == kKindCollider && obj->getUserIndex3() >= 0)
        (*bodies)[size_t(obj->getUserIndex3())].lookAgain = true;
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

// Takes the collider off its body's list (its record still names the body).
void PhysicsWorld::Impl::DetachFromBody(int ci) {
  auto& list = bodies[colliders[ci].body].colliders;
  list.erase(std::remove(list.begin(), list.end(), ci), list.end());
}

bool PhysicsWorld::Impl::CheckLayer(int layer, const char* what) {
  if (layer >= 0 && layer < kLayerCount) return true;
  Log::Error(std::string("physics: ") + what + " layer " + std::to_string(layer) + " is outside 0..31");
  return false;
}

//-----------------------------------------------------------------------------
// [SECTION] Collider calls
//-----------------------------------------------------------------------------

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
  if (!Impl::CheckLayer(d.layer, "collider")) return {};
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
  Impl& m = *impl_;
  int ci = m.NotCapsule(m.Edit(id), "a character's capsule goes with DestroyCharacter, not DestroyCollider");
  if (ci < 0) return;
  ColliderSlot& c = m.colliders[ci];
  m.DropPairs(ci);
  m.RemoveOwnObject(ci);
  int bi = c.body;
  if (bi >= 0) {
    m.DetachFromBody(ci);
    c.enabled = false;
    m.RebuildBody(bi);
  }
  c.Release();
  c.body = -1;
  c.user = nullptr;
  Impl::Free(m.colliders, m.freeColliders, ci);
}

bool PhysicsWorld::IsValid(ColliderId id) const { return impl_->Live(id) >= 0; }

void PhysicsWorld::SetColliderEnabled(ColliderId id, bool enabled, bool keepPairs) {
  Impl& m = *impl_;
  int ci = m.Edit(id);
  if (ci < 0) return;
  ColliderSlot& c = m.colliders[ci];
  if (c.enabled == enabled) return;
  if (!enabled && !keepPairs) m.DropPairs(ci);
  c.enabled = enabled;
  if (c.body >= 0) m.RebuildBody(c.body);
  else m.SyncStaticObject(ci);
}

bool PhysicsWorld::IsColliderEnabled(ColliderId id) const { return impl_->Read(id, false, &ColliderSlot::enabled); }

bool PhysicsWorld::IsColliderInWorld(ColliderId id) const {
  const Impl& m = *impl_;
  return m.Read(id, false, [&m](const ColliderSlot& c) { return m.InWorld(c); });
}

void PhysicsWorld::SetColliderPose(ColliderId id, Vec3 position, Quat rotation) {
  Impl& m = *impl_;
  int ci = m.NotCapsule(m.Live(id), "move a character with MoveCharacter or SetCharacterPosition");
  if (ci < 0) return;
  ColliderSlot& c = m.colliders[ci];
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
  const Impl& m = *impl_;
  return m.Read(id, Pose{}, [&m](const ColliderSlot& c) { return m.WorldPose(c); });
}

void PhysicsWorld::SetColliderShape(ColliderId id, const ShapeDesc& shape, Vec3 scale) {
  Impl& m = *impl_;
  int ci = m.NotCapsule(m.Edit(id), "resize a character with SetCharacterHeight");
  if (ci < 0) return;
  ColliderSlot& c = m.colliders[ci];
  if (c.body >= 0) {
    // The compound refers to the old shape until it is rebuilt: take the body out first.
    m.StripBodyShape(m.bodies[c.body]);
    if (c.object && c.objectInWorld) {
      m.world.removeCollisionObject(c.object.get());
      c.objectInWorld = false;
    }
    m.BuildShape(c, shape, scale, true, "SetColliderShape");
    m.RebuildBody(c.body);
    return;
  }
  m.RemoveOwnObject(ci);
  m.BuildShape(c, shape, scale, false, "SetColliderShape");
  m.SyncStaticObject(ci);
}

void PhysicsWorld::SetColliderLayer(ColliderId id, int layer) {
  Impl& m = *impl_;
  int ci = m.Edit(id);
  if (ci < 0 || !Impl::CheckLayer(layer, "collider")) return;
  ColliderSlot& c = m.colliders[ci];
  c.layer = layer;
  if (c.body >= 0 && !c.isVolume) {
    BodySlot& b = m.bodies[c.body];
    b.layerUnion = 0;
    for (int other : b.colliders)
      if (m.colliders[other].enabled && !m.colliders[other].isVolume) b.layerUnion |= 1u << m.colliders[other].layer;
  }
}

int PhysicsWorld::ColliderLayer(ColliderId id) const { return impl_->Read(id, 0, &ColliderSlot::layer); }

void PhysicsWorld::SetColliderTrigger(ColliderId id, bool isVolume) {
  Impl& m = *impl_;
  int ci = m.NotCapsule(m.Edit(id), "a character's capsule cannot become a trigger");
  if (ci < 0) return;
  ColliderSlot& c = m.colliders[ci];
  if (c.isVolume == isVolume) return;
  m.DropPairs(ci);
  c.isVolume = isVolume;
  if (c.body >= 0) m.RebuildBody(c.body);
  else m.SyncStaticObject(ci);
}

bool PhysicsWorld::IsColliderTrigger(ColliderId id) const { return impl_->Read(id, false, &ColliderSlot::isVolume); }

void PhysicsWorld::SetColliderBody(ColliderId id, BodyId body, Vec3 position, Quat rotation) {
  Impl& m = *impl_;
  int ci = m.NotCapsule(m.Edit(id), "a character's capsule cannot change body");
  if (ci < 0) return;
  ColliderSlot& c = m.colliders[ci];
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
  if (ob >= 0) m.DetachFromBody(ci);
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
  const Impl& m = *impl_;
  return m.Read(id, BodyId{}, [&m](const ColliderSlot& c) { return c.character >= 0 ? BodyId{} : m.IdOfBody(c.body); });
}

void* PhysicsWorld::ColliderUser(ColliderId id) const {
  return impl_->Read(id, static_cast<void*>(nullptr), &ColliderSlot::user);
}

}  // namespace dh::phys
