// Rigid bodies: the Bullet body built from a body's record and its colliders (shape, centre of
// mass, mass, kinematic switch), its attached triggers, and the body calls of the physics world.
//
// [SECTION] Rebuild          shape, mass and motion, place in the world, attached triggers
// [SECTION] Body calls       the public body API
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/PhysicsWorldImpl.h"
#include "platform/Log.h"

namespace dh::phys {

//-----------------------------------------------------------------------------
// [SECTION] Rebuild
//-----------------------------------------------------------------------------

// Brings the Bullet side of a body in line with its record: the shape of its solid colliders,
// centre of mass, mass and kinematic flags, membership in the world, attached trigger objects.
// The body keeps its frame pose and velocity. Its contact manifolds are rebuilt by the next step.
void PhysicsWorld::Impl::RebuildBody(int bi) {
  BodySlot& b = bodies[bi];
  b.lookAgain = true;
  btTransform frame = b.Frame();
  TakeBodyOut(b);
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

void PhysicsWorld::Impl::TakeBodyOut(BodySlot& b) {
  if (!b.inWorld) return;
  world.removeRigidBody(b.rb.get());
  b.inWorld = false;
}

// Takes the body out of the world and leaves it without a shape, so that its colliders' shapes
// can be rebuilt (its compound refers to them); RebuildBody gives it its shape again.
void PhysicsWorld::Impl::StripBodyShape(BodySlot& b) {
  TakeBodyOut(b);
  b.rb->setCollisionShape(&emptyShape);
  b.compound.reset();
  b.single = -1;
  b.hasSolid = false;
}

// The Bullet body of slot bi when it is a dynamic body, else null (also for -1).
btRigidBody* PhysicsWorld::Impl::DynamicBody(int bi) const {
  if (bi < 0 || bodies[bi].type != BodyType::Dynamic) return nullptr;
  return bodies[bi].rb.get();
}

Vec3 PhysicsWorld::Impl::Speed(BodyId id, const btVector3& (btRigidBody::*get)() const) const {
  const btRigidBody* rb = DynamicBody(Live(id));
  return rb ? FromBt((rb->*get)()) : Vec3{};
}

void PhysicsWorld::Impl::SetSpeed(BodyId id, Vec3 v, void (btRigidBody::*set)(const btVector3&)) {
  btRigidBody* rb = DynamicBody(Edit(id));
  if (!rb || !Finite(v)) return;
  (rb->*set)(ToBt(v));
  rb->activate(true);
}

bool PhysicsWorld::Impl::CheckMass(float mass) {
  if (mass > 0 && std::isfinite(mass)) return true;
  Log::Error("physics: body mass must be positive, got " + std::to_string(mass));
  return false;
}

//-----------------------------------------------------------------------------
// [SECTION] Body calls
//-----------------------------------------------------------------------------

BodyId PhysicsWorld::CreateBody(const BodyDesc& d) {
  ++impl_->changes;  // what the movers stand on may differ now
  Impl& m = *impl_;
  if (!Impl::CheckMass(d.mass)) return {};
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
  Impl& m = *impl_;
  int bi = m.NotCharacterBody(m.Edit(id), "a character's body goes with DestroyCharacter");
  if (bi < 0) return;
  BodySlot& b = m.bodies[bi];
  btTransform frame = b.Frame();
  if (b.inWorld) m.WakeAroundObject(b.rb.get());
  m.TakeBodyOut(b);
  std::vector<int> orphans = std::move(b.colliders);
  b.colliders.clear();
  for (int ci : orphans) {
    m.RemoveOwnObject(ci);
    m.colliders[ci].object.reset();
  }
  b.rb.reset();
  b.compound.reset();
  b.user = nullptr;
  Impl::Free(m.bodies, m.freeBodies, bi);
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
  return impl_->Read(id, false, [](const BodySlot& b) { return b.character < 0; });
}

void PhysicsWorld::SetBodyEnabled(BodyId id, bool enabled, bool keepPairs) {
  Impl& m = *impl_;
  int bi = m.Edit(id);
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

bool PhysicsWorld::IsBodyEnabled(BodyId id) const { return impl_->Read(id, false, &BodySlot::enabled); }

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
  return impl_->Read(id, Pose{}, [](const BodySlot& b) { return FromBt(b.Frame()); });
}

const std::vector<BodyId>& PhysicsWorld::BodiesMovedInLastStep() const { return impl_->movedInStep; }

void PhysicsWorld::SetBodyKinematic(BodyId id, bool kinematic) {
  Impl& m = *impl_;
  int bi = m.Edit(id);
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
  return impl_->Read(id, false, [](const BodySlot& b) { return b.type == BodyType::Kinematic; });
}

void PhysicsWorld::SetBodyUseGravity(BodyId id, bool affectedByGravity) {
  Impl& m = *impl_;
  int bi = m.Edit(id);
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

bool PhysicsWorld::BodyUsesGravity(BodyId id) const { return impl_->Read(id, false, &BodySlot::affectedByGravity); }

void PhysicsWorld::SetBodyMass(BodyId id, float mass) {
  Impl& m = *impl_;
  int bi = m.Edit(id);
  if (bi < 0 || !Impl::CheckMass(mass)) return;
  m.bodies[bi].mass = mass;
  if (m.bodies[bi].type == BodyType::Dynamic) m.RebuildBody(bi);
}

float PhysicsWorld::BodyMass(BodyId id) const { return impl_->Read(id, 0.0f, &BodySlot::mass); }

Vec3 PhysicsWorld::BodyVelocity(BodyId id) const { return impl_->Speed(id, &btRigidBody::getLinearVelocity); }
void PhysicsWorld::SetBodyVelocity(BodyId id, Vec3 v) { impl_->SetSpeed(id, v, &btRigidBody::setLinearVelocity); }
Vec3 PhysicsWorld::BodyAngularVelocity(BodyId id) const { return impl_->Speed(id, &btRigidBody::getAngularVelocity); }
void PhysicsWorld::SetBodyAngularVelocity(BodyId id, Vec3 w) {
  impl_->SetSpeed(id, w, &btRigidBody::setAngularVelocity);
}

void PhysicsWorld::AddForce(BodyId id, Vec3 force, PushMode mode) {
  Impl& m = *impl_;
  btRigidBody* rb = m.DynamicBody(m.Edit(id));
  if (!rb) return;
  if (!Finite(force)) {
    Log::Error("physics: AddForce with a force that is not a finite number");
    return;
  }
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
  const btRigidBody* rb = impl_->DynamicBody(impl_->Live(id));
  return rb && rb->getActivationState() == ISLAND_SLEEPING;
}

void PhysicsWorld::WakeBody(BodyId id) {
  if (btRigidBody* rb = impl_->DynamicBody(impl_->Edit(id))) rb->activate(true);
}

void* PhysicsWorld::BodyUser(BodyId id) const { return impl_->Read(id, static_cast<void*>(nullptr), &BodySlot::user); }

}  // namespace dh::phys
