// Bullet's world, dispatcher and pair filter as the physics world uses them (see BulletWorld.h).
#include "engine/physics/BulletWorld.h"

namespace dh::phys {

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const {
  // Both sides must agree: group 1 with mask 2 against group 2 with mask 4 is rejected, because 1
  // & 4 is 0 although 2 & 2 is not.
  if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
      !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
    return false;
  auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
  auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
  int owner0 = o0->getUserIndex3(), owner1 = o1->getUserIndex3();
  // A negative index means no owner, so two objects at -1 still collide; 3 and 3 are parts of one
  // body and do not.
  return owner0 < 0 || owner0 != owner1;
}

//-----------------------------------------------------------------------------
// Dispatcher
//-----------------------------------------------------------------------------

btPersistentManifold* Dispatcher::getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) {
  ++manifoldChanges;
  return btCollisionDispatcher::getNewManifold(b0, b1);
}

// Bullet's release itself calls the virtual clearManifold, so one release raises the counter by
// more than one. Only a difference in its value has meaning, not the amount.
void Dispatcher::releaseManifold(btPersistentManifold* manifold) {
  ++manifoldChanges;
  btCollisionDispatcher::releaseManifold(manifold);
}

void Dispatcher::clearManifold(btPersistentManifold* manifold) {
  ++manifoldChanges;
  btCollisionDispatcher::clearManifold(manifold);
}

bool Dispatcher::needsCollision(const btCollisionObject* body0, const btCollisionObject* body1) {
  bool needs = btCollisionDispatcher::needsCollision(body0, body1);
  // Pairs that Bullet turns down, such as two inactive objects, are not recorded. The dispatcher
  // itself never empties the list, so it grows until its user clears it.
  if (needs) {
    lookedAt.push_back(body0);
    lookedAt.push_back(body1);
  }
  return needs;
}

//-----------------------------------------------------------------------------
// DynamicsWorld
//-----------------------------------------------------------------------------

void DynamicsWorld::addCollisionObject(btCollisionObject* o, int group, int mask) {
  listed_ = false;
  btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
}
void DynamicsWorld::removeCollisionObject(btCollisionObject* o) {
  // The lists hold raw pointers, so they must be dropped here, or a later walk could touch an
  // object already deleted.
  listed_ = false;
  btDiscreteDynamicsWorld::removeCollisionObject(o);
}
void DynamicsWorld::addRigidBody(btRigidBody* body) {
  listed_ = false;
  btDiscreteDynamicsWorld::addRigidBody(body);
}
void DynamicsWorld::addRigidBody(btRigidBody* body, int group, int mask) {
  listed_ = false;
  btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
}
void DynamicsWorld::removeRigidBody(btRigidBody* body) {
  // Needed here as well: Bullet removes the body by a direct base-class call that bypasses
  // removeCollisionObject above.
  listed_ = false;
  btDiscreteDynamicsWorld::removeRigidBody(body);
}

void DynamicsWorld::updateAabbs() {
  // Bullet starts with this flag on, and then every object's bounds are refreshed; the shorter
  // walk below runs only once it is turned off.
  if (m_forceUpdateAllAabbs) {
    btDiscreteDynamicsWorld::updateAabbs();
    return;
  }
  List();
  for (btCollisionObject* o : moving_)
    if (o->isActive()) updateSingleAabb(o);
}

void DynamicsWorld::calculateSimulationIslands() {
  // Decided once per step, after collision detection has updated the manifolds, and read again by
  // solveConstraints. Both calls must run or be skipped together, since solving relies on the
  // islands built here.
  settled_ = NothingToSettle();
  if (!settled_) btDiscreteDynamicsWorld::calculateSimulationIslands();
}

void DynamicsWorld::solveConstraints(btContactSolverInfo& info) {
  if (!settled_) btDiscreteDynamicsWorld::solveConstraints(info);
}

void DynamicsWorld::saveKinematicState(btScalar timeStep) {
  List();
  for (btRigidBody* body : bodies_)
    if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) body->saveKinematicState(timeStep);
}

void DynamicsWorld::predictUnconstraintMotion(btScalar timeStep) {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i) {
    btRigidBody* body = m_nonStaticRigidBodies[i];
    // Bullet's list leaves out only bodies that were static when added, so kinematic ones turn up
    // here.
    if (body->isStaticOrKinematicObject()) continue;
    if (!body->isActive()) {
      // Without this the predicted pose would remain whatever the last active step left there.
      body->setInterpolationWorldTransform(body->getWorldTransform());
      continue;
    }
    // Damping comes first, so the prediction uses the damped velocity.
    body->applyDamping(timeStep);
    body->predictIntegratedTransform(timeStep, body->getInterpolationWorldTransform());
  }
}

// A static object that is also flagged kinematic is not still, because its owner may move it every
// step.
bool DynamicsWorld::IsStill(const btCollisionObject* o) {
  int flags = o->getCollisionFlags();
  return (flags & btCollisionObject::CF_STATIC_OBJECT) && !(flags & btCollisionObject::CF_KINEMATIC_OBJECT);
}

// Rebuilds the lists on first use after a change. Flags are read only here, so changing an object
// between static, kinematic and dynamic while it is in the world goes unnoticed until something is
// added or removed.
void DynamicsWorld::List() {
  if (listed_) return;
  listed_ = true;
  moving_.clear();
  bodies_.clear();
  islanders_.clear();
  for (int i = 0; i < m_collisionObjects.size(); ++i) {
    btCollisionObject* o = m_collisionObjects[i];
    // The lists overlap: a dynamic rigid body goes into all three, a kinematic one into moving_
    // and bodies_, a plain static one into bodies_ alone.
    if (!IsStill(o)) moving_.push_back(o);
    if (btRigidBody* body = btRigidBody::upcast(o)) bodies_.push_back(body);
    if (!o->isStaticOrKinematicObject()) islanders_.push_back(o);
  }
}

// Bullet's islands would change something when an object that forms islands is not fast
// asleep (awake, or about to sleep), or when a kinematic object awake and with contact
// response has a manifold with one that forms islands (it wakes it); or there are joints
// or predicted contacts to solve.
bool DynamicsWorld::NothingToSettle() {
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
    // Asked both ways round, as either body may be the kinematic one. Contact points are not
    // counted: a manifold without points is enough.
    if (wakes(m->getBody0(), m->getBody1()) || wakes(m->getBody1(), m->getBody0())) return false;
  }
  return true;
}

}  // namespace dh::phys
