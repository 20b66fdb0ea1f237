#pragma once
// The physics world: colliders, rigid bodies, ray casts, contact reports and a character mover,
// on Bullet. This header is the whole surface; no Bullet type appears in it.
//
// Units: metres, seconds, kilograms, degrees for angles in settings. Axes as in platform/Math.h:
// +X right, +Y up, +Z forward. Gravity pulls along -Y.
//
// [SECTION] Handles          generational ids; a stale id reads as absent
// [SECTION] Shapes           box, sphere, capsule, static triangle mesh
// [SECTION] Colliders        static, attached to a body, triggers, layers
// [SECTION] Bodies           dynamic and kinematic rigid bodies
// [SECTION] Queries          ray casts
// [SECTION] Contacts         trigger enter/exit, collision enter/exit after each step
// [SECTION] Character mover  capsule that walks, slides, steps and falls
// [SECTION] World
// Notes on behaviour are at the bottom of this file.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/Layers.h"
#include "platform/Math.h"

namespace dh::phys {

//-----------------------------------------------------------------------------
// [SECTION] Handles
//-----------------------------------------------------------------------------

/// Handles carry a generation: once the thing is destroyed (and its slot reused) the old handle
/// no longer matches and every call taking it does nothing / returns the default.
struct ColliderId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 = null handle
  constexpr bool IsNull() const { return generation == 0; }
  constexpr bool operator==(const ColliderId&) const = default;
};
struct BodyId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 = null handle
  constexpr bool IsNull() const { return generation == 0; }
  constexpr bool operator==(const BodyId&) const = default;
};
struct CharacterId {
  uint32_t index = 0;
  uint32_t generation = 0;  // 0 = null handle
  constexpr bool IsNull() const { return generation == 0; }
  constexpr bool operator==(const CharacterId&) const = default;
};

constexpr int kLayerCount = Layers::kCount;
constexpr uint32_t kAllLayers = uint32_t(LayerBits::kEverything);
constexpr uint32_t kRayDefault = uint32_t(LayerBits::kRayDefault);
/// Rays asked for an unlimited length are clipped to the bounds of everything in the world,
/// and never longer than this.
constexpr float kMaxRayDistance = 100000.0f;  // m

struct Pose {
  Vec3 position;                     // m
  Quat rotation = Quat::Identity();
};

//-----------------------------------------------------------------------------
// [SECTION] Shapes
//-----------------------------------------------------------------------------

enum class ShapeType : uint8_t { Box, Sphere, Capsule, Mesh };

/// A shape in its collider's frame, before the collider's scale.
struct ShapeDesc {
  ShapeType type = ShapeType::Box;
  Vec3 center;                         // m, offset of the shape in the collider's frame (scaled too)
  Vec3 halfExtents{0.5f, 0.5f, 0.5f};  // m, Box. [Limit: > 0]
  float radius = 0.5f;                 // m, Sphere and Capsule. [Limit: > 0]
  float height = 2.0f;                 // m, Capsule: total length along Y, caps included. [Limit: >= 2*radius, clamped]
  std::vector<Vec3> vertices;          // m, Mesh, in the collider's frame
  std::vector<uint32_t> indices;       // Mesh: three per triangle. [Limit: each < vertices.size()]

  static ShapeDesc Box(Vec3 halfExtents, Vec3 center = {});
  static ShapeDesc Sphere(float radius, Vec3 center = {});
  static ShapeDesc Capsule(float radius, float height, Vec3 center = {});
  static ShapeDesc Mesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices);
};

//-----------------------------------------------------------------------------
// [SECTION] Colliders
//-----------------------------------------------------------------------------

/// Fill and pass to PhysicsWorld::CreateCollider.
struct ColliderDesc {
  ShapeDesc shape;
  Vec3 position;                     // m: world position, or position in the body's frame when `body` is set
  Quat rotation = Quat::Identity();  // world rotation, or rotation in the body's frame when `body` is set
  Vec3 scale{1, 1, 1};               // world scale of the collider's object, applied to the shape (see notes)
  int layer = 0;                     // [Limit: 0..31]
  bool isVolume = false;            // reports overlaps, never pushes anything
  bool enabled = true;               // false: created out of the world
  BodyId body;                       // owning rigid body, or null for a static collider
  void* user = nullptr;              // reported in hits and contacts (the Collider component)
};

//-----------------------------------------------------------------------------
// [SECTION] Bodies
//-----------------------------------------------------------------------------

enum class BodyType : uint8_t {
  Dynamic,    // moved by the simulation: gravity, forces, contacts
  Kinematic,  // moved only by SetBodyPose; pushes dynamic bodies, ignores gravity and forces
};

/// Fill and pass to PhysicsWorld::CreateBody. Colliders are attached afterwards (ColliderDesc::body).
struct BodyDesc {
  BodyType type = BodyType::Dynamic;
  Vec3 position;                     // m, the body's frame (its object's position)
  Quat rotation = Quat::Identity();
  float mass = 1.0f;                 // kg. [Limit: > 0]
  bool affectedByGravity = true;
  float linearDamping = 0.0f;        // fraction of linear speed lost per second. [Limit: 0..1]
  float angularDamping = 0.05f;      // fraction of angular speed lost per second. [Limit: 0..1]
  Vec3 velocity;                     // m/s, initial (dynamic only)
  bool enabled = true;               // false: created out of the world
  void* user = nullptr;              // reported as RayHit::bodyUser and in contacts (the PhysicsBody component)
};

enum class PushMode : uint8_t {
  StepForce,         // velocity change = force * fixed step / mass (one step's worth, applied at once)
  StepAcceleration,  // velocity change = force * fixed step
  Impulse,           // velocity change = force / mass
  SpeedChange,       // velocity change = force
};

//-----------------------------------------------------------------------------
// [SECTION] Queries
//-----------------------------------------------------------------------------

enum class TriggerQuery : uint8_t { UseGlobal, Hit, Ignore };

struct RayHit {
  ColliderId collider;
  void* colliderUser = nullptr;  // the hit collider's user
  void* bodyUser = nullptr;      // user of the body the collider belongs to; null when it has none
  Vec3 point;                    // m, world
  Vec3 normal;                   // unit, world, facing the ray's origin side
  float distance = 0;            // m, from the origin along the ray
};

//-----------------------------------------------------------------------------
// [SECTION] Contacts
//-----------------------------------------------------------------------------

enum class ContactType : uint8_t { TriggerEnter, TriggerExit, CollisionEnter, CollisionExit };

/// One contact report of the latest Step. Handles may be stale by the time the report is read
/// (a listener destroyed something); check with IsValid when it matters.
struct ContactEvent {
  ContactType type = ContactType::TriggerEnter;
  ColliderId a, b;
  void* userA = nullptr;      // collider users
  void* userB = nullptr;
  void* bodyUserA = nullptr;  // users of the owning bodies; null for colliders without a body
  void* bodyUserB = nullptr;
  Vec3 point;                 // m, world; mean contact point (CollisionEnter only)
  Vec3 normal;                // unit, world, from b towards a (CollisionEnter only)
};

//-----------------------------------------------------------------------------
// [SECTION] Character mover
//-----------------------------------------------------------------------------

/// An upright capsule moved by sweeps (see notes). It is also a collider in the world (a
/// kinematic one, without a body user), so it enters triggers, is hit by rays and pushes bodies.
struct CharacterDesc {
  Vec3 position;                  // m, reference point (the mover's object position)
  Vec3 center;                    // m, capsule centre relative to `position`
  float radius = 0.5f;            // m. [Limit: > 0]
  float height = 2.0f;            // m, total, caps included. [Limit: >= 2*radius, clamped]
  float stepOffset = 0.3f;        // m, highest ledge climbed without jumping. [Limit: >= 0]
  float slopeLimit = 45.0f;       // degrees, steepest walkable ground
  float skinWidth = 0.02f;        // m, gap kept to surfaces. [Limit: > 0]
  float gravity = 9.81f;          // m/s², downward pull while airborne
  uint32_t collideWith = kAllLayers;  // layers that block the capsule (triggers never do)
  int layer = 0;                  // layer of the capsule collider. [Limit: 0..31]
  bool enabled = true;
  void* user = nullptr;           // user of the capsule collider (the mover component)
};

/// Which sides touched something during the last move.
enum CharacterHit : uint8_t { kHitNone = 0, kHitSides = 1, kHitAbove = 2, kHitBelow = 4 };

struct CharacterMove {
  Vec3 position;          // m, the new reference point
  bool grounded = false;  // standing on walkable ground after the move
  uint8_t hits = kHitNone;
};

//-----------------------------------------------------------------------------
// [SECTION] World
//-----------------------------------------------------------------------------

struct WorldDesc {
  Vec3 gravity{0, -9.81f, 0};      // m/s²
  float fixedStep = 0.02f;         // s, the step PushMode::StepForce and Acceleration assume
  bool queriesHitTriggers = true;  // ray casts report trigger colliders
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(const WorldDesc& desc = {});
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // --- world ---
  void Step(float dt);                                  // one simulation step of exactly dt seconds, then contact reports
  const std::vector<ContactEvent>& Contacts() const;    // reports of the latest Step, in a stable order
  void SetGravity(Vec3 gravity);                        // m/s²
  Vec3 Gravity() const;
  void SetFixedStep(float seconds);                     // used by PushMode::StepForce / Acceleration
  float FixedStep() const;
  void SetQueriesHitTriggers(bool hit);                 // the global trigger setting of ray casts
  bool QueriesHitTriggers() const;

  // --- colliders ---
  ColliderId CreateCollider(const ColliderDesc& desc);  // null id (and an error line) on bad input
  void DestroyCollider(ColliderId id);                  // silent: no exit reports, pairs dropped
  bool IsValid(ColliderId id) const;
  /// Takes a collider out of the world or puts it back (at its current pose). Taking it out never
  /// reports an exit. keepPairs: remember its current overlaps, so that coming back inside the
  /// same volume reports no second enter (and coming back elsewhere reports the exit then).
  void SetColliderEnabled(ColliderId id, bool enabled, bool keepPairs = true);
  bool IsColliderEnabled(ColliderId id) const;
  bool IsColliderInWorld(ColliderId id) const;          // enabled, and its body (if any) enabled
  void SetColliderPose(ColliderId id, Vec3 position, Quat rotation);  // teleport; body frame if attached
  Pose ColliderWorldPose(ColliderId id) const;
  void SetColliderShape(ColliderId id, const ShapeDesc& shape, Vec3 scale);  // resize / rescale
  void SetColliderLayer(ColliderId id, int layer);
  int ColliderLayer(ColliderId id) const;
  void SetColliderTrigger(ColliderId id, bool isVolume);  // drops the collider's pairs silently
  bool IsColliderTrigger(ColliderId id) const;
  /// Moves the collider to another body (or to none: static), at the given pose (body frame or world).
  void SetColliderBody(ColliderId id, BodyId body, Vec3 position, Quat rotation);
  BodyId ColliderBody(ColliderId id) const;
  void* ColliderUser(ColliderId id) const;

  // --- bodies ---
  BodyId CreateBody(const BodyDesc& desc);              // null id (and an error line) on bad input
  /// Destroys the body; its colliders stay, as static colliders at their current world pose.
  void DestroyBody(BodyId id);
  bool IsValid(BodyId id) const;
  void SetBodyEnabled(BodyId id, bool enabled, bool keepPairs = true);  // the body and all its colliders
  bool IsBodyEnabled(BodyId id) const;
  /// Moves the body's frame. teleport=false (kinematic only): the move counts as motion over the
  /// next step, so bodies in the way are pushed with that speed. Dynamic bodies keep their velocity.
  void SetBodyPose(BodyId id, Vec3 position, Quat rotation, bool teleport = true);
  Pose BodyPose(BodyId id) const;                       // read dynamic bodies after Step
  /// The dynamic bodies the last Step moved (awake in it), in slot order; one that slept all
  /// through it is where it was before. Valid until the next Step.
  const std::vector<BodyId>& BodiesMovedInLastStep() const;
  void SetBodyKinematic(BodyId id, bool kinematic);     // switching either way zeroes the velocity
  bool IsBodyKinematic(BodyId id) const;
  void SetBodyUseGravity(BodyId id, bool affectedByGravity);
  bool BodyUsesGravity(BodyId id) const;
  void SetBodyMass(BodyId id, float mass);              // kg. [Limit: > 0]
  float BodyMass(BodyId id) const;
  Vec3 BodyVelocity(BodyId id) const;                   // m/s, zero for kinematic bodies
  void SetBodyVelocity(BodyId id, Vec3 velocity);       // dynamic only
  Vec3 BodyAngularVelocity(BodyId id) const;            // rad/s
  void SetBodyAngularVelocity(BodyId id, Vec3 radiansPerSecond);
  void AddForce(BodyId id, Vec3 force, PushMode mode = PushMode::StepForce);  // dynamic only; wakes it
  bool IsBodySleeping(BodyId id) const;
  void WakeBody(BodyId id);
  void* BodyUser(BodyId id) const;

  // --- queries ---
  /// Nearest hit along the ray, or none. maxDistance may be kInfinity. The direction need not be
  /// unit length; a zero direction hits nothing. A ray starting inside a box, sphere or capsule ignores it.
  std::optional<RayHit> CastRay(Vec3 origin, Vec3 direction, float maxDistance,
                                uint32_t layerMask = kRayDefault,
                                TriggerQuery triggers = TriggerQuery::UseGlobal) const;
  /// Every collider along the ray (nearest hit of each), sorted by distance.
  std::vector<RayHit> CastRayAll(Vec3 origin, Vec3 direction, float maxDistance,
                                 uint32_t layerMask = kRayDefault,
                                 TriggerQuery triggers = TriggerQuery::UseGlobal) const;

  // --- character mover ---
  CharacterId CreateCharacter(const CharacterDesc& desc);
  void DestroyCharacter(CharacterId id);
  bool IsValid(CharacterId id) const;
  /// Moves by `displacement` (m: the walk of this update; +Y lifts) plus the fall under gravity
  /// over `dt` seconds, sliding along walls and stepping onto ledges up to stepOffset. A disabled
  /// character does not move.
  CharacterMove MoveCharacter(CharacterId id, Vec3 displacement, float dt);
  void SetCharacterPosition(CharacterId id, Vec3 position);  // teleport; clears the fall speed
  Vec3 CharacterPosition(CharacterId id) const;
  void SetCharacterHeight(CharacterId id, float height);     // m; keeps the feet where they are
  float CharacterHeight(CharacterId id) const;
  float CharacterRadius(CharacterId id) const;
  Vec3 CharacterCenter(CharacterId id) const;                // m, capsule centre relative to position
  bool IsCharacterGrounded(CharacterId id) const;
  float CharacterVerticalSpeed(CharacterId id) const;        // m/s, negative while falling
  ColliderId CharacterCollider(CharacterId id) const;        // its capsule: enable switch, identity in hits

  // --- diagnostics ---
  int ColliderCount() const;  // live colliders (characters included)
  int BodyCount() const;      // live bodies (characters' internal bodies not counted)

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace dh::phys

// ---------------------------------------------------------------------------------------------
// Notes
//
// Stepping. Step(dt) runs exactly one Bullet step of dt (no substeps, no interpolation); poses
// and velocities read afterwards are the state at the end of that step. Contacts() then holds
// that step's reports until the next Step. Queries between steps see every body where the last
// step or the last SetBodyPose / SetColliderPose put it.
//
// Scale. Box: half extents and centre times |scale| per axis. Sphere: radius times the largest
// |scale| component. Capsule: radius times max(|x|, |z|), height times |y|. Mesh: each vertex
// times |scale|. Negative scale components count as positive. Changing a shape or scale later:
// SetColliderShape.
//
// Static and attached colliders. A collider without a body is static: it never moves unless
// SetColliderPose teleports it; moving, disabling or destroying it wakes the bodies resting on
// it. A collider attached to a body moves with it; its pose is given in the body's frame. The
// solid colliders of a body are its shape (several form a compound whose centre of mass is
// their volume-weighted centre); attached triggers follow the body. A mesh attached to a body
// is used as its convex hull (grown by a 1 cm collision margin).
//
// Hit object rule. RayHit::bodyUser is the user of the body the collider belongs to, null for a
// static collider; the caller reports bodyUser's object when set, else colliderUser's object.
// A character's capsule has no body user. ContactEvent carries the same two users per side.
//
// Ray casts. One bit of the layer mask per collider layer; kRayDefault leaves out
// layer 2. Triggers are reported when the global setting says so (TriggerQuery::UseGlobal) or
// when the query asks. Boxes, spheres and capsules are tested exactly; a ray starting inside one
// does not hit it. Triangle meshes are hit from both sides, with the normal facing the ray.
//
// Contacts. After each Step the world compares the touching collider pairs with those of the
// step before and reports the differences:
//   - TriggerEnter / TriggerExit: one of the two is a trigger, and at least one of them belongs
//     to a body (dynamic or kinematic; a character counts).
//   - CollisionEnter / CollisionExit: both solid, at least one on a dynamic body. Pairs of
//     kinematic and static colliders never collide.
// A pair starts when the shapes touch or overlap and ends only when Bullet drops every contact
// point of it (they separate beyond its contact margin), so resting, sliding and rolling
// contacts do not flicker. Pairs of sleeping bodies stay as they are; a trigger attached to a
// dynamic body sleeps with it, so its pairs with static and sleeping things stay as they are too
// (not re-tested each step), while anything awake (a character, a moving body) is still tested
// against it. Two colliders of the same
// body never pair. Events come exits first (in pair order), then enters (in Bullet's order).
//
// Leaving the world. SetColliderEnabled(false), SetBodyEnabled(false) and DestroyCollider never
// report an exit. With keepPairs=true (the default) the pairs of what was taken out are frozen:
// while either side is out they are neither checked nor reported; once both are back they are
// checked after the next Step like any other pair (still touching: nothing; apart: one exit).
// So deactivating something inside a volume and activating it there again reports nothing.
// With keepPairs=false, and always on destruction, the pairs are forgotten: coming back inside
// a volume is a new enter. DestroyBody keeps the colliders as static ones; their pairs that no
// longer qualify are forgotten.
//
// Kinematic switch. SetBodyKinematic keeps the pose and the contact pairs; the velocity becomes
// zero. Gravity and forces act only on dynamic bodies. A kinematic body moved with
// teleport=false carries the speed of that move into the next step and pushes bodies with it.
//
// Character mover. Own convex sweeps of the capsule (Bullet's convexSweepTest), which keep the
// capsule skinWidth away from what it touches, in this order per move:
//   1. push out of anything solid the capsule overlaps (a door that swung into it, a height
//      change under a low ceiling);
//   2. slide horizontally along what it hits, up to four bends. Surfaces steeper than
//      slopeLimit, or touched higher than stepOffset above the capsule's bottom, are walls;
//   3. if that was blocked while grounded: the same slide lifted by stepOffset, kept when it got
//      further and landed higher on walkable ground no higher than stepOffset (a ledge);
//   4. vertically: rise by a positive displacement.y, or fall by the gravity speed, snapping
//      down onto walkable ground within stepOffset when it was grounded (stairs are walked
//      down, not fallen down).
// Grounded = it ended on walkable ground (an edge under the rounded bottom counts when the face
// beyond it is walkable). Ledges up to about stepOffset are climbed; Bullet rounds box edges by
// 4 cm, which lets ledges a few centimetres higher through. Standing, the capsule rests
// skinWidth above the floor. SetCharacterHeight moves the capsule centre so its bottom stays
// put. The capsule belongs to the character: DestroyCollider, SetColliderShape, SetColliderPose,
// SetColliderTrigger and SetColliderBody refuse it with an error line (use the character calls);
// SetColliderEnabled and SetColliderLayer work on it as on any collider.
// ---------------------------------------------------------------------------------------------
