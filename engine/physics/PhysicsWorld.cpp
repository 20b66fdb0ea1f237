// The physics world on Bullet. See PhysicsWorld.h for the behaviour it promises, and
// PhysicsWorldImpl.h for how it maps onto Bullet. This file holds the world itself: its making,
// the step and its settings; the other concerns have a file each (PhysicsShapes,
// PhysicsColliders, PhysicsBodies, PhysicsContacts, PhysicsQueries, CharacterMover).
#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/PhysicsWorldImpl.h"
#include "platform/Log.h"

namespace dh::phys {

PhysicsWorld::Impl::Impl(const WorldDesc& d) {
  world.setGravity(ToBt(d.gravity));
  world.setForceUpdateAllAabbs(false);  // static objects are refreshed when moved
  world.getPairCache()->setOverlapFilterCallback(&filter);
  fixedStep = d.fixedStep > 0 ? d.fixedStep : 0.02f;
  queriesHitTriggers = d.queriesHitTriggers;
}

PhysicsWorld::Impl::~Impl() {
  // Bullet objects must leave the world before they are freed.
  for (auto& b : bodies)
    if (b.rb && b.inWorld) world.removeRigidBody(b.rb.get());
  for (auto& c : colliders)
    if (c.object && c.objectInWorld) world.removeCollisionObject(c.object.get());
}

PhysicsWorld::PhysicsWorld(const WorldDesc& desc) : impl_(std::make_unique<Impl>(desc)) {}
PhysicsWorld::~PhysicsWorld() = default;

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
