#pragma once
// Inside the physics world: Bullet's world, dispatcher and pair filter as the physics world
// uses them. The dispatcher tells which manifolds a step may have changed; the world is spared
// its walks over things that are still.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <vector>

namespace dh::phys {

// Rejects pairs of two parts of the same body on top of the group test.
struct PairFilter : btOverlapFilterCallback {
  bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override;
};

// Bullet's dispatcher, telling what of its manifolds may have changed in a step: any manifold
// made, released or cleared, and the objects of every pair it looked at (a manifold whose two
// objects were not looked at holds the points it held).
class Dispatcher final : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  uint64_t manifoldChanges = 0;
  std::vector<const btCollisionObject*> lookedAt;  // unsorted, repeats

  btPersistentManifold* getNewManifold(const btCollisionObject* b0, const btCollisionObject* b1) override;
  void releaseManifold(btPersistentManifold* manifold) override;
  void clearManifold(btPersistentManifold* manifold) override;
  bool needsCollision(const btCollisionObject* body0, const btCollisionObject* body1) override;
};

// Bullet's world, spared two walks over things that are still.
class DynamicsWorld final : public btDiscreteDynamicsWorld {
 public:
  using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;

  // Every object goes in and out through these; what moves is listed again after a change.
  void addCollisionObject(btCollisionObject* o, int group, int mask) override;
  void removeCollisionObject(btCollisionObject* o) override;
  void addRigidBody(btRigidBody* body) override;
  void addRigidBody(btRigidBody* body, int group, int mask) override;
  void removeRigidBody(btRigidBody* body) override;

  // Objects that are static and not kinematic (the house's solid colliders and volumes) move
  // only through the API, which refreshes their bounds then; the rest as Bullet does it, in the
  // world's order. (The physics world sets an object's flags before it puts it in.)
  void updateAabbs() override;

  // With every body asleep and nothing to wake one, building the islands and solving them
  // changes nothing (it finds every island asleep and puts it to sleep again): both are left
  // out for the step.
  void calculateSimulationIslands() override;
  void solveConstraints(btContactSolverInfo& info) override;

  // As Bullet's, over the rigid bodies only (in the world's order) instead of every object.
  void saveKinematicState(btScalar timeStep) override;

  // A sleeping body has no velocity (Bullet zeroes it every step while it sleeps) and is not
  // integrated: its predicted pose is where it is.
  void predictUnconstraintMotion(btScalar timeStep) override;

 private:
  static bool IsStill(const btCollisionObject* o);
  void List();
  bool NothingToSettle();

  bool listed_ = false;
  bool settled_ = false;
  std::vector<btCollisionObject*> islanders_;  // objects that form islands (dynamic bodies)
  std::vector<btCollisionObject*> moving_;  // not static alone, in the world's order
  std::vector<btRigidBody*> bodies_;        // rigid bodies, in the world's order
};

}  // namespace dh::phys
