#pragma once
// The physics world of the running engine: keeps the Bullet world in step with the scene's
// Collider, PhysicsBody and CharacterMover components, runs it in each fixed step and hands the
// contact reports to the components.
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "platform/Character.h"
#include "platform/Physics.h"

namespace dh {

class PhysicsScene final : public EngineSystem {
 public:
  PhysicsScene();
  ~PhysicsScene() override;
  /// The physics scene of the running engine, or null when there is none.
  static PhysicsScene* Current();

  phys::PhysicsWorld& world() { return *world_; }

  // EngineSystem
  void FixedStep(float dt) override;

  /// Places every static collider whose object moved since the last look (cheap when nothing
  /// moved). Run before each physics step and before queries made between steps, so a collider
  /// moved in this frame (a door swung by its animator) is where its object is.
  void SyncStaticColliders();

  // Component side.
  void ColliderEnabled(Collider* c);
  void ColliderDisabled(Collider* c);
  void ColliderDestroyed(Collider* c);
  void RefreshShape(Collider* c);
  phys::BodyId EnsureBody(PhysicsBody* rb);
  void BodyEnabled(PhysicsBody* rb);
  void BodyDisabled(PhysicsBody* rb);
  void BodyDestroyed(PhysicsBody* rb);
  phys::CharacterId EnsureCharacter(CharacterMover* m);
  void CharacterDestroyed(CharacterMover* m);

  static phys::ColliderId ColliderOf(const Collider* c);
  static phys::BodyId BodyOf(const PhysicsBody* rb);
  static phys::CharacterId CharacterOf(const CharacterMover* m);

  /// The shape of a collider component in its object's frame (before scale).
  static phys::ShapeDesc ShapeOf(const Collider* c);

 private:
  struct Tracked {
    Ref<Component> component;
    uint64_t version = 0;  // transform version last pushed into or read from the world
    bool moved = false;    // a body on a subtree moved since the last step (in movedBodies_)
  };
  void SyncFromTransforms();
  void WriteBackBodies();
  void DispatchContacts();
  void PlaceCollider(Collider* c, phys::ColliderId id);
  void PlaceMovedBelow(Transform* t);

  std::unique_ptr<phys::PhysicsWorld> world_;
  std::unordered_map<const Component*, Tracked> staticColliders_;
  std::unordered_map<const Component*, Tracked> bodies_;
  std::vector<Transform*> movedTops_;  // scratch of SyncStaticColliders
  std::vector<const Component*> movedBodies_;  // bodies to look at in the next step
};

}  // namespace dh

namespace dh {
/// Registers Collider and its shapes, PhysicsBody and CharacterMover.
void RegisterPhysicsClasses();
}  // namespace dh
