#pragma once
// Colliders, rigid bodies, ray casts and contacts, as components see them.
//
// A Collider on an object puts a shape into the physics world at the object's pose (and scale).
// It belongs to the PhysicsBody on its own object or the nearest ancestor, if any; otherwise it is
// static (moved only when its object is moved: it is where its object is for the next ray cast,
// character move and physics step, so a door leaf swung by its animator blocks where it is drawn).
// Switching a collider or its object off takes the shape out of the world without counting as
// leaving a trigger volume; switching it back on puts it back where the object now is.
// Destroying it does not count as leaving either.
//
// Contact callbacks (OnVolumeEnter/Exit, OnContact) go to every component of the objects
// of both colliders (and of their bodies' objects, when different), after each physics step.
#include <memory>
#include <vector>

#include "platform/Layers.h"
#include "platform/Registry.h"
#include "platform/Scene.h"

namespace dh {

class PhysicsBody;

enum class PushMode : int32_t {
  StepForce,         // velocity change = force * fixed step / mass (one step's worth, applied at once)
  StepAcceleration,  // velocity change = force * fixed step
  Impulse,           // velocity change = force / mass
  SpeedChange,       // velocity change = force
};

class Collider : public Component {
 protected:
  Collider() = default;

 public:
  bool isVolume = false;  // reports overlaps, never blocks
  Vec3 center;             // m, shape offset in the object's frame
  /// Static geometry the navigation mesh is baked from (floors, stairs, and the walls around them).
  bool navigationStatic = false;

  /// The body this collider belongs to (own object or nearest ancestor), or null.
  PhysicsBody* ownerBody() const;
  /// World-space bounds of the shape, for baking and debugging.
  void WorldBounds(Vec3& min, Vec3& max) const;

  void OnActivated() override;
  void OnDeactivated() override;
  void OnDestroyed() override;

  /// Re-reads the shape fields (call after changing size, radius, ... in code).
  void RefreshShape();

  static void Describe(ClassBuilder<Collider>& c);
};

class BoxCollider final : public Collider {
 public:
  Vec3 size{1, 1, 1};  // m, full extents before the object's scale
  static void Describe(ClassBuilder<BoxCollider>& c);
};

class SphereCollider final : public Collider {
 public:
  float radius = 0.5f;  // m
  static void Describe(ClassBuilder<SphereCollider>& c);
};

class CapsuleCollider final : public Collider {
 public:
  float radius = 0.5f;  // m
  float height = 2.0f;  // m, total along Y, caps included
  static void Describe(ClassBuilder<CapsuleCollider>& c);
};

/// A static triangle mesh: vertices in the object's frame, three indices per triangle.
class MeshCollider final : public Collider {
 public:
  std::vector<Vec3> vertices;
  std::vector<int32_t> triangles;
  static void Describe(ClassBuilder<MeshCollider>& c);
};

class PhysicsBody final : public Component {
 public:
  float mass = 1.0f;        // kg
  bool affectedByGravity = true;
  float linearDamping = 0.0f;      // fraction of linear speed lost per second
  float angularDamping = 0.05f;

  bool kinematic() const { return kinematic_; }
  /// Kinematic bodies follow their object's transform and ignore gravity and forces; switching
  /// either way keeps the pose and zeroes the velocity.
  void SetKinematic(bool kinematic);
  Vec3 velocity() const;
  void SetVelocity(Vec3 v);
  void AddForce(Vec3 force, PushMode mode = PushMode::StepForce);

  void OnActivated() override;
  void OnDeactivated() override;
  void OnDestroyed() override;

  static void Describe(ClassBuilder<PhysicsBody>& c);

 private:
  bool kinematic_ = false;
};

struct RayHit {
  Collider* collider = nullptr;   // the collider hit
  PhysicsBody* body = nullptr;      // the body it belongs to, or null
  /// The hit object: the object of the body the collider belongs to, else the collider's object.
  SceneObject* sceneObject = nullptr;
  Transform* transform() const { return sceneObject ? sceneObject->transform() : nullptr; }
  Vec3 point;       // m, world
  Vec3 normal;      // unit, world
  float distance = 0;  // m from the origin
};

/// What a component's OnContact receives: the other side of the contact.
struct ContactInfo {
  Collider* collider = nullptr;    // the other collider
  PhysicsBody* body = nullptr;       // the other's body, or null
  SceneObject* sceneObject = nullptr;  // the other collider's object
  Vec3 point;                      // m, world contact point
  const std::string& tag() const { return sceneObject->tag; }
};

/// Nearest hit along the ray within maxDistance (kInfinity: unlimited), against `layerMask`.
bool CastRay(Vec3 origin, Vec3 direction, RayHit& hit, float maxDistance = kInfinity,
             int32_t layerMask = LayerBits::kRayDefault);
/// Every hit along the ray, nearest first.
std::vector<RayHit> CastRayAll(Vec3 origin, Vec3 direction, float maxDistance = kInfinity,
                               int32_t layerMask = LayerBits::kRayDefault);
/// The global setting: do ray casts report trigger volumes? (default true)
bool RaysHitVolumes();
void SetRaysHitVolumes(bool hit);
/// The physics world's gravity, m/s².
Vec3 PhysicsGravity();

}  // namespace dh
