#pragma once
// Inside the physics world: the records behind the handles. A handle's index names a slot; the
// slot's generation grows when it is freed, so an old handle no longer matches. Each record
// keeps what the API set and the Bullet objects built from it.
#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/physics/PhysicsWorld.h"

namespace dh::phys {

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

// Two colliders that touch, tracked from one step to the next.
struct TrackedPair {
  uint64_t key = 0;
  int a = -1, b = -1;  // collider slots, a < b
  bool trigger = false;
};

// What one step's contact points say of one pair of colliders.
struct Touch {
  uint64_t key = 0;
  int order = 0;  // where among the step's contact points the pair was first met
  int a = -1, b = -1;  // a < b
  float minDistance = 0;
  btVector3 pointSum{0, 0, 0};
  btVector3 normalSum{0, 0, 0};  // from b towards a
  int points = 0;
};

}  // namespace dh::phys
