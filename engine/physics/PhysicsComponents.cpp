// [SECTION] index
//   handles        packing world ids into the components' handles
//   PhysicsScene   world upkeep, the fixed step, contact reports
//   components     Collider, the shapes, PhysicsBody, CharacterMover
//   queries        CastRay and the global settings
#include "engine/physics/PhysicsScene.h"

#include <algorithm>
#include <cmath>

#include "engine/core/EngineAccess.h"
#include "platform/Controls.h"
#include "platform/Log.h"
#include "platform/Clock.h"

namespace dh {

// =============================================================================================
// [SECTION] handles
// =============================================================================================
namespace {
// Set by the newest PhysicsScene and cleared when that one is destroyed. The components and
// queries below reach the physics world through it and must cope with null, which means no physics
// is running.
PhysicsScene* g_scene = nullptr;

// The index goes in the low 32 bits and the generation in the high 32: index 5 of generation 2
// packs to 0x0000000200000005. NextGeneration skips 0, so index 0 of generation 1 still gives a
// nonzero handle, distinct from "none".
template <class Id> uint64_t Pack(Id id) { return uint64_t(id.index) | (uint64_t(id.generation) << 32); }
template <class Id> Id Unpack(uint64_t h) { return Id{uint32_t(h & 0xffffffffu), uint32_t(h >> 32)}; }
// A collider's, body's or character's handle in the physics world (0: none).
uint64_t& HandleOf(const Component* c) { return detail::EngineAccess::State(*c).systemHandle; }

// Logs the object's path and returns null when no scene runs, so callers must test the result.
// Activation goes through here; deactivation and destruction test g_scene silently, because they
// can also run after the scene is gone.
PhysicsScene* Scene(const char* what, const Component* c) {
  if (!g_scene) Log::Error(std::string(what) + " on '" + c->sceneObject()->path() + "': no physics scene is running");
  return g_scene;
}
}  // namespace

phys::ColliderId PhysicsScene::ColliderOf(const Collider* c) {
  // A mover's handle holds a character id, not a collider id. Unpacking it as a collider would
  // address an unrelated slot, so its capsule is looked up through the world.
  if (auto* m = dynamic_cast<const CharacterMover*>(c))
    return g_scene ? g_scene->world().CharacterCollider(CharacterOf(m)) : phys::ColliderId{};
  return Unpack<phys::ColliderId>(HandleOf(c));
}
phys::BodyId PhysicsScene::BodyOf(const PhysicsBody* rb) { return Unpack<phys::BodyId>(HandleOf(rb)); }
phys::CharacterId PhysicsScene::CharacterOf(const CharacterMover* m) { return Unpack<phys::CharacterId>(HandleOf(m)); }

// =============================================================================================
// [SECTION] PhysicsScene
// =============================================================================================

PhysicsScene::PhysicsScene() : world_(std::make_unique<phys::PhysicsWorld>()) {
  if (g_scene) Log::Error("a second physics scene was created; the newer one is used");
  g_scene = this;
}

PhysicsScene::~PhysicsScene() {
  // An older scene destroyed after a newer one took over must not clear the newer one's pointer.
  if (g_scene == this) g_scene = nullptr;
}

PhysicsScene* PhysicsScene::Current() { return g_scene; }

// Builds the shape in the collider's own space, without scale; callers pass the world scale
// separately or transform the points themselves. Box sizes are full lengths and get halved: size
// (2, 1, 4) gives half extents (1, 0.5, 2).
phys::ShapeDesc PhysicsScene::ShapeOf(const Collider* c) {
  if (auto* b = dynamic_cast<const BoxCollider*>(c)) return phys::ShapeDesc::Box(b->size * 0.5f, b->center);
  if (auto* s = dynamic_cast<const SphereCollider*>(c)) return phys::ShapeDesc::Sphere(s->radius, s->center);
  if (auto* k = dynamic_cast<const CapsuleCollider*>(c)) return phys::ShapeDesc::Capsule(k->radius, k->height, k->center);
  if (auto* m = dynamic_cast<const MeshCollider*>(c)) {
    std::vector<uint32_t> idx;
    idx.reserve(m->triangles.size());
    // A negative index becomes 0; cast directly, -1 would turn into 4294967295.
    for (int32_t i : m->triangles) idx.push_back(uint32_t(std::max(0, i)));
    return phys::ShapeDesc::Mesh(m->vertices, std::move(idx));
  }
  // A collider of none of the types above gets a cube of side 1 around its center.
  return phys::ShapeDesc::Box({0.5f, 0.5f, 0.5f}, c->center);
}

// Pose of a collider: world pose when static, pose in the body's frame when attached.
// The body is the one the collider was made with (the physics world keeps it), which spares a
// walk up the hierarchy looking for a PhysicsBody every time a figure's collider moves.
void PhysicsScene::PlaceCollider(Collider* c, phys::ColliderId id) {
  Transform* t = c->transform();
  phys::BodyId body = world_->ColliderBody(id);
  auto* rb = body.IsNull() ? nullptr : static_cast<PhysicsBody*>(world_->BodyUser(body));
  // The world reports a null body for static colliders and for character capsules, so those take
  // the world pose in the else branch.
  if (rb) {
    Transform* bt = rb->transform();
    // World offset turned into the body's frame: with the body at (10, 0, 0) turned 180 degrees
    // about Y and the collider at (12, 0, 0), the offset (2, 0, 0) becomes (-2, 0, 0). World scale
    // is not divided out here, since the shape already carries it.
    Quat inv = bt->rotation().Inverse();
    world_->SetColliderPose(id, inv * (t->position() - bt->position()), inv * t->rotation());
  } else {
    world_->SetColliderPose(id, t->position(), t->rotation());
  }
}

// Handles both first activation and switching back on. A collider whose handle is not valid is
// created from the component's current fields; an existing one is brought up to date and enabled
// again.
void PhysicsScene::ColliderEnabled(Collider* c) {
  if (auto* m = dynamic_cast<CharacterMover*>(c)) {
    phys::CharacterId id = EnsureCharacter(m);
    // A character that already existed may have been moved while it was off, so it is placed
    // before its capsule is enabled.
    world_->SetCharacterPosition(id, m->transform()->position());
    world_->SetColliderEnabled(world_->CharacterCollider(id), true);
    return;
  }
  phys::ColliderId id = ColliderOf(c);
  if (!world_->IsValid(id)) {
    PhysicsBody* rb = c->ownerBody();
    phys::ColliderDesc d;
    d.shape = ShapeOf(c);
    d.scale = c->transform()->worldScale();
    d.layer = c->sceneObject()->layer;
    d.isVolume = c->isVolume;
    d.user = c;
    if (rb) {
      // The collider may be activated before its body component, so the body is created here if
      // needed; CreateCollider rejects a body id that is not live.
      d.body = EnsureBody(rb);
      Transform* bt = rb->transform();
      Quat inv = bt->rotation().Inverse();
      d.position = inv * (c->transform()->position() - bt->position());
      d.rotation = inv * c->transform()->rotation();
    } else {
      d.position = c->transform()->position();
      d.rotation = c->transform()->rotation();
    }
    id = world_->CreateCollider(d);
    if (id.IsNull()) {
      Log::Error("collider on '" + c->sceneObject()->path() + "' could not be made (bad shape)");
      // The handle is left unset, so the next activation tries to create the collider again.
      return;
    }
    HandleOf(c) = Pack(id);
    // Colliders without a body are tracked with the transform version they were placed at, and
    // PlaceMovedBelow moves them when it differs. Attached ones are left out because their body
    // carries them.
    if (!rb) staticColliders_[c] = {Ref<Component>(c), c->transform()->worldVersion()};
    return;
  }
  // Back on: where the object now is, with its current layer.
  world_->SetColliderLayer(id, c->sceneObject()->layer);
  // Placed before it is enabled, so it does not enter the world at the spot where it was switched
  // off.
  PlaceCollider(c, id);
  world_->SetColliderEnabled(id, true);
  if (!c->ownerBody()) staticColliders_[c] = {Ref<Component>(c), c->transform()->worldVersion()};
}

void PhysicsScene::ColliderDisabled(Collider* c) {
  if (auto* m = dynamic_cast<CharacterMover*>(c)) {
    // The last argument is keepPairs: switching off through here does not make the world drop the
    // collider's pairs at once, whereas DestroyCollider does drop them.
    world_->SetColliderEnabled(world_->CharacterCollider(CharacterOf(m)), false, true);
    return;
  }
  world_->SetColliderEnabled(ColliderOf(c), false, true);
  // While off it is no longer followed; ColliderEnabled places it afresh and tracks it again.
  staticColliders_.erase(c);
}

void PhysicsScene::ColliderDestroyed(Collider* c) {
  if (auto* m = dynamic_cast<CharacterMover*>(c)) {
    // The world refuses DestroyCollider for a character's capsule, so the whole character is
    // destroyed instead.
    CharacterDestroyed(m);
    return;
  }
  world_->DestroyCollider(ColliderOf(c));
  staticColliders_.erase(c);
  HandleOf(c) = 0;
}

void PhysicsScene::RefreshShape(Collider* c) {
  phys::ColliderId id = ColliderOf(c);
  // Before the first activation there is nothing to refresh: ColliderEnabled will read the fields
  // as they are then.
  if (world_->IsValid(id)) {
    world_->SetColliderShape(id, ShapeOf(c), c->transform()->worldScale());
    world_->SetColliderTrigger(id, c->isVolume);
  }
}

// Returns the existing body or creates it. Both BodyEnabled and the first attached collider to be
// activated call this, in either order, so it must be harmless to repeat.
phys::BodyId PhysicsScene::EnsureBody(PhysicsBody* rb) {
  phys::BodyId id = BodyOf(rb);
  if (world_->IsValid(id)) return id;
  phys::BodyDesc d;
  d.type = rb->kinematic() ? phys::BodyType::Kinematic : phys::BodyType::Dynamic;
  d.position = rb->transform()->position();
  d.rotation = rb->transform()->rotation();
  // A mass of zero or less is replaced by 1, and the damping values below are held within 0 to 1.
  d.mass = rb->mass > 0 ? rb->mass : 1.0f;
  d.affectedByGravity = rb->affectedByGravity;
  d.linearDamping = std::clamp(rb->linearDamping, 0.0f, 1.0f);
  d.angularDamping = std::clamp(rb->angularDamping, 0.0f, 1.0f);
  // When a collider asks for the body before the body component is running, the body starts
  // disabled and BodyEnabled turns it on later.
  d.enabled = rb->isRunning();
  d.user = rb;
  id = world_->CreateBody(d);
  HandleOf(rb) = Pack(id);
  bodies_[rb] = {Ref<Component>(rb), rb->transform()->worldVersion()};
  return id;
}

void PhysicsScene::BodyEnabled(PhysicsBody* rb) {
  phys::BodyId id = EnsureBody(rb);
  // Needed for a body switched back on: SyncFromTransforms skips bodies that are not running, so
  // moves made meanwhile have not reached the world.
  world_->SetBodyPose(id, rb->transform()->position(), rb->transform()->rotation(), true);
  world_->SetBodyEnabled(id, true);
  bodies_[rb] = {Ref<Component>(rb), rb->transform()->worldVersion()};
}

void PhysicsScene::BodyDisabled(PhysicsBody* rb) { world_->SetBodyEnabled(BodyOf(rb), false, true); }

void PhysicsScene::BodyDestroyed(PhysicsBody* rb) {
  world_->DestroyBody(BodyOf(rb));
  bodies_.erase(rb);
  HandleOf(rb) = 0;
}

phys::CharacterId PhysicsScene::EnsureCharacter(CharacterMover* m) {
  phys::CharacterId id = CharacterOf(m);
  if (world_->IsValid(id)) return id;
  phys::CharacterDesc d;
  d.position = m->transform()->position();
  d.radius = m->radius;
  d.height = m->height;
  d.center = m->center;
  d.stepOffset = m->stepOffset;
  d.slopeLimit = m->slopeLimit;
  d.layer = m->sceneObject()->layer;
  d.collideWith = phys::kAllLayers;
  // Converted to Collider* before it becomes a void*, because contact events and ray hits cast the
  // user pointer straight back to Collider*.
  d.user = static_cast<Collider*>(m);
  id = world_->CreateCharacter(d);
  HandleOf(m) = Pack(id);
  return id;
}

void PhysicsScene::CharacterDestroyed(CharacterMover* m) {
  world_->DestroyCharacter(CharacterOf(m));
  HandleOf(m) = 0;
}

// Brings static colliders up to date with their transforms. It runs before each step, each mover's
// frame and each ray cast, so it returns at once when nothing was touched.
void PhysicsScene::SyncStaticColliders() {
  // Only colliders on or below a transform touched since the last look can have moved. A touched
  // transform below another touched one moved with it: each moved subtree is walked once.
  const auto& touched = detail::EngineAccess::Touched();
  if (touched.empty()) return;
  movedTops_.clear();
  for (Transform* t : touched) {
    if (!t) continue;
    bool covered = false;
    // Looks for a touched ancestor. If A, its child B and B's child C are all touched, only A is
    // kept, and walking down from A reaches the other two.
    for (Transform* p = t->parent(); p && !covered; p = p->parent()) covered = detail::EngineAccess::IsTouched(*p);
    if (!covered) movedTops_.push_back(t);
  }
  // Cleared only after the loop, which still needs the touched marks, and also when nothing is
  // tracked, so that the list does not grow.
  detail::EngineAccess::ClearTouched();
  if (staticColliders_.empty() && bodies_.empty()) return;
  for (Transform* top : movedTops_) PlaceMovedBelow(top);
}

// Places the static colliders of a moved subtree whose world pose changed since they were placed,
// and notes its bodies for the next step.
void PhysicsScene::PlaceMovedBelow(Transform* t) {
  for (const auto& comp : t->sceneObject()->components()) {
    if (!HandleOf(comp.get())) continue;  // neither collider nor anything else a system serves
    auto it = staticColliders_.find(comp.get());
    if (it == staticColliders_.end()) {
      auto body = bodies_.find(comp.get());
      // Several syncs can happen between two steps; the flag keeps a body from being listed twice.
      // Bodies are only noted here and get their new pose in SyncFromTransforms.
      if (body != bodies_.end() && !body->second.moved) {
        body->second.moved = true;
        movedBodies_.push_back(comp.get());
      }
      continue;
    }
    auto* c = static_cast<Collider*>(it->second.component.get());
    // The component behind the reference is gone, so its entry is dropped.
    if (!c) {
      staticColliders_.erase(it);
      continue;
    }
    uint64_t v = c->transform()->worldVersion();
    // An equal version means the collider was already placed for this pose, for instance when it
    // was enabled after the move.
    if (v != it->second.version) {
      it->second.version = v;
      PlaceCollider(c, ColliderOf(c));
    }
  }
  for (Transform* child : t->children()) PlaceMovedBelow(child);
}

void PhysicsScene::SyncFromTransforms() {
  // Static colliders follow their objects when moved; kinematic bodies are driven by theirs;
  // a dynamic body moved by code is teleported.
  SyncStaticColliders();  // notes the bodies on moved subtrees too
  for (const Component* key : movedBodies_) {
    // Looked up again by key, since the body may have been destroyed after it was noted; the key
    // itself is not dereferenced.
    auto it = bodies_.find(key);
    if (it == bodies_.end()) continue;
    it->second.moved = false;
    auto* rb = static_cast<PhysicsBody*>(it->second.component.get());
    if (!rb) {
      bodies_.erase(it);
      continue;
    }
    uint64_t v = rb->transform()->worldVersion();
    // After WriteBackBodies the stored version equals the transform's, so a pose that came from
    // the simulation is not sent back as a teleport.
    if (v != it->second.version && rb->isRunning()) {
      it->second.version = v;
      // The last argument asks for a teleport: true for dynamic bodies, false for kinematic ones,
      // which the world moves towards the new pose.
      world_->SetBodyPose(BodyOf(rb), rb->transform()->position(), rb->transform()->rotation(), !rb->kinematic());
    }
  }
  movedBodies_.clear();
}

void PhysicsScene::WriteBackBodies() {
  // Only bodies the step moved: one that slept all through it is where it was written last.
  for (phys::BodyId id : world_->BodiesMovedInLastStep()) {
    // The user pointer was stored as PhysicsBody*, so it goes back to that type first and only
    // then to the Component* used as key.
    auto it = bodies_.find(static_cast<const Component*>(static_cast<PhysicsBody*>(world_->BodyUser(id))));
    if (it == bodies_.end()) continue;
    Tracked& tracked = it->second;
    auto* rb = static_cast<PhysicsBody*>(tracked.component.get());
    // Kinematic bodies take their pose from the transform, so writing theirs back would work
    // against whatever moves them.
    if (!rb || rb->kinematic() || !rb->isRunning()) continue;
    phys::Pose p = world_->BodyPose(BodyOf(rb));
    Transform* t = rb->transform();
    if (p.position == t->position() && p.rotation == t->rotation()) continue;
    t->SetPose(p.position, p.rotation);
    // Records the version this write produced, so the next SyncFromTransforms does not take it for
    // a move by code.
    tracked.version = t->worldVersion();
  }
}

namespace {
// Every object that hears about a contact of collider `c`: its own and its body's.
template <class F> void ForRecipients(Collider* c, void* bodyUser, F&& f) {
  SceneObject* own = c->sceneObject();
  f(own);
  if (auto* rb = static_cast<PhysicsBody*>(bodyUser))
    if (rb->sceneObject() != own) f(rb->sceneObject());
}

template <class F> void EachComponent(SceneObject* go, F&& f) {
  if (!go->activeInTree()) return;
  // By index: a callback may add components.
  for (size_t i = 0; i < go->components().size(); ++i) {
    Component* comp = go->components()[i].get();
    // Skips components not yet created, and those an earlier callback in this loop has destroyed.
    if (detail::EngineAccess::Has(*comp, detail::kCreated) && comp->alive()) f(comp);
  }
}
}  // namespace

void PhysicsScene::DispatchContacts() {
  // Copy: callbacks may create or remove colliders, which changes the world's list.
  std::vector<phys::ContactEvent> events = world_->Contacts();
  for (const auto& e : events) {
    auto* a = static_cast<Collider*>(e.userA);
    auto* b = static_cast<Collider*>(e.userB);
    // Checked for each event, because a callback for an earlier one may have destroyed either
    // collider.
    if (!a || !b || !a->alive() || !b->alive()) continue;
    switch (e.type) {
      case phys::ContactType::TriggerEnter:
        ForRecipients(a, e.bodyUserA, [&](SceneObject* go) { EachComponent(go, [&](Component* c) { c->OnVolumeEnter(*b); }); });
        ForRecipients(b, e.bodyUserB, [&](SceneObject* go) { EachComponent(go, [&](Component* c) { c->OnVolumeEnter(*a); }); });
        break;
      case phys::ContactType::TriggerExit:
        ForRecipients(a, e.bodyUserA, [&](SceneObject* go) { EachComponent(go, [&](Component* c) { c->OnVolumeExit(*b); }); });
        ForRecipients(b, e.bodyUserB, [&](SceneObject* go) { EachComponent(go, [&](Component* c) { c->OnVolumeExit(*a); }); });
        break;
      case phys::ContactType::CollisionEnter: {
        // Each side is told about the other: toA carries B's collider, body and object, and toB
        // carries A's. The contact point is shared.
        ContactInfo toA{b, static_cast<PhysicsBody*>(e.bodyUserB), b->sceneObject(), e.point};
        ContactInfo toB{a, static_cast<PhysicsBody*>(e.bodyUserA), a->sceneObject(), e.point};
        ForRecipients(a, e.bodyUserA, [&](SceneObject* go) { EachComponent(go, [&](Component* c) { c->OnContact(toA); }); });
        ForRecipients(b, e.bodyUserB, [&](SceneObject* go) { EachComponent(go, [&](Component* c) { c->OnContact(toB); }); });
        break;
      }
      // The end of a solid contact is passed on to no component; only volumes report an exit.
      case phys::ContactType::CollisionExit:
        break;
    }
  }
}

// The order matters: moves by code enter the world before the step, results reach the transforms
// after it, and callbacks run last so that they see the new poses.
void PhysicsScene::FixedStep(float dt) {
  SyncFromTransforms();
  world_->Step(dt);
  WriteBackBodies();
  DispatchContacts();
}

// =============================================================================================
// [SECTION] components
// =============================================================================================

PhysicsBody* Collider::ownerBody() const {
  // Starts at the collider's own object, so a body there wins over one further up, and otherwise
  // the nearest ancestor's is used.
  for (Transform* t = transform(); t; t = t->parent())
    if (auto* rb = t->sceneObject()->Get<PhysicsBody>()) return rb;
  return nullptr;
}

// World-space box around the shape. Meshes are measured vertex by vertex; the others by the eight
// corners of their local box, which can be larger than the shape: a sphere of radius 1 turned 45
// degrees about Y reaches about 1.41 along X and Z.
void Collider::WorldBounds(Vec3& mn, Vec3& mx) const {
  phys::ShapeDesc s = PhysicsScene::ShapeOf(this);
  Vec3 half;
  switch (s.type) {
    case phys::ShapeType::Box: half = s.halfExtents; break;
    case phys::ShapeType::Sphere: half = {s.radius, s.radius, s.radius}; break;
    case phys::ShapeType::Capsule: half = {s.radius, s.height * 0.5f, s.radius}; break;
    case phys::ShapeType::Mesh: {
      // Starts inside out so the first vertex sets both corners. A mesh without vertices keeps
      // that inverted, infinite box.
      Vec3 lo{kInfinity, kInfinity, kInfinity}, hi{-kInfinity, -kInfinity, -kInfinity};
      for (Vec3 v : s.vertices) {
        Vec3 w = transform()->PointToWorld(v);
        lo = {std::min(lo.x, w.x), std::min(lo.y, w.y), std::min(lo.z, w.z)};
        hi = {std::max(hi.x, w.x), std::max(hi.y, w.y), std::max(hi.z, w.z)};
      }
      mn = lo;
      mx = hi;
      return;
    }
  }
  mn = {kInfinity, kInfinity, kInfinity};
  mx = {-kInfinity, -kInfinity, -kInfinity};
  for (int i = 0; i < 8; ++i) {
    // Bits 0, 1 and 2 of i choose the sign of x, y and z: i = 5 gives (+x, -y, +z).
    Vec3 corner{(i & 1) ? half.x : -half.x, (i & 2) ? half.y : -half.y, (i & 4) ? half.z : -half.z};
    Vec3 w = transform()->PointToWorld(s.center + corner);
    mn = {std::min(mn.x, w.x), std::min(mn.y, w.y), std::min(mn.z, w.z)};
    mx = {std::max(mx.x, w.x), std::max(mx.y, w.y), std::max(mx.z, w.z)};
  }
}

void Collider::OnActivated() {
  if (auto* s = Scene("collider", this)) s->ColliderEnabled(this);
}
void Collider::OnDeactivated() {
  if (g_scene) g_scene->ColliderDisabled(this);
}
void Collider::OnDestroyed() {
  if (g_scene) g_scene->ColliderDestroyed(this);
}
void Collider::RefreshShape() {
  if (g_scene) g_scene->RefreshShape(this);
}

void Collider::Describe(ClassBuilder<Collider>& c) {
  c.Field("isVolume", &Collider::isVolume).Field("center", &Collider::center).Field("navigationStatic", &Collider::navigationStatic);
}
void BoxCollider::Describe(ClassBuilder<BoxCollider>& c) { c.Field("size", &BoxCollider::size); }
void SphereCollider::Describe(ClassBuilder<SphereCollider>& c) { c.Field("radius", &SphereCollider::radius); }
void CapsuleCollider::Describe(ClassBuilder<CapsuleCollider>& c) {
  c.Field("radius", &CapsuleCollider::radius).Field("height", &CapsuleCollider::height);
}
void MeshCollider::Describe(ClassBuilder<MeshCollider>& c) {
  c.Field("vertices", &MeshCollider::vertices).Field("triangles", &MeshCollider::triangles);
}

// ---- PhysicsBody ----
void PhysicsBody::OnActivated() {
  if (auto* s = Scene("physics body", this)) s->BodyEnabled(this);
}
void PhysicsBody::OnDeactivated() {
  if (g_scene) g_scene->BodyDisabled(this);
}
void PhysicsBody::OnDestroyed() {
  if (g_scene) g_scene->BodyDestroyed(this);
}
void PhysicsBody::SetKinematic(bool k) {
  // Stored even when no body exists yet, because EnsureBody reads it to choose the body type.
  kinematic_ = k;
  if (g_scene && g_scene->world().IsValid(PhysicsScene::BodyOf(this))) g_scene->world().SetBodyKinematic(PhysicsScene::BodyOf(this), k);
}
Vec3 PhysicsBody::velocity() const { return g_scene ? g_scene->world().BodyVelocity(PhysicsScene::BodyOf(this)) : Vec3{}; }
void PhysicsBody::SetVelocity(Vec3 v) {
  if (g_scene) g_scene->world().SetBodyVelocity(PhysicsScene::BodyOf(this), v);
}
void PhysicsBody::AddForce(Vec3 force, PushMode mode) {
  if (!g_scene) return;
  phys::PushMode m = phys::PushMode::StepForce;
  switch (mode) {
    case PushMode::StepForce: m = phys::PushMode::StepForce; break;
    case PushMode::StepAcceleration: m = phys::PushMode::StepAcceleration; break;
    case PushMode::Impulse: m = phys::PushMode::Impulse; break;
    case PushMode::SpeedChange: m = phys::PushMode::SpeedChange; break;
  }
  g_scene->world().AddForce(PhysicsScene::BodyOf(this), force, m);
}
void PhysicsBody::Describe(ClassBuilder<PhysicsBody>& c) {
  c.Field("mass", &PhysicsBody::mass)
      .Field("affectedByGravity", &PhysicsBody::affectedByGravity)
      .Field("linearDamping", &PhysicsBody::linearDamping)
      .Field("angularDamping", &PhysicsBody::angularDamping)
      .Field("kinematic", &PhysicsBody::kinematic_);
}

// ---- CharacterMover ----
void CharacterMover::OnCreate() {
  // Puts the capsule's base at the object's origin: height 1.8 gives a center of (0, 0.9, 0). A
  // center of exactly zero counts as not set.
  if (center == Vec3{}) center = {0, height * 0.5f, 0};
}
void CharacterMover::OnActivated() {
  Collider::OnActivated();
  lastPosition_ = transform()->position();
}
void CharacterMover::OnDeactivated() { Collider::OnDeactivated(); }
void CharacterMover::OnDestroyed() { Collider::OnDestroyed(); }

void CharacterMover::SetHeight(float h) {
  height = h;
  if (g_scene) g_scene->world().SetCharacterHeight(PhysicsScene::CharacterOf(this), h);
}

void CharacterMover::Warp(Vec3 p) {
  transform()->SetPosition(p);
  // Kept in step with the transform so that OnFrame does not take the warp for another move by
  // code.
  lastPosition_ = p;
  if (g_scene) g_scene->world().SetCharacterPosition(PhysicsScene::CharacterOf(this), p);
}

// Moves the character once per frame: takes over moves made by code, updates static colliders,
// turns the input into a displacement and writes the world's answer back to the transform.
void CharacterMover::OnFrame() {
  if (!g_scene) return;
  auto& w = g_scene->world();
  phys::CharacterId id = PhysicsScene::CharacterOf(this);
  if (!w.IsValid(id)) return;
  Vec3 here = transform()->position();
  // Moved by code (respawn, ladder). The round trip through a parent's transform changes the
  // last bits of the position, which must not count: a move by code stops a fall.
  if ((here - lastPosition_).SqrLength() > 1e-8f) w.SetCharacterPosition(id, here);
  g_scene->SyncStaticColliders();  // a door swung since the last step blocks where it now is
  float dt = Clock::FrameTime();
  // With no time passed there is no walking, but a move by code has already been handed over
  // above.
  if (dt <= 0) return;
  Vec2 axes = Controls::MoveAxes();
  float heading = 0;
  // Input is relative to the camera found at or below this object; without one the heading stays 0
  // and the axes are the world's.
  if (auto* cam = FindBelow<CameraController>()) heading = cam->horizontal();
  Vec3 dir = Quat::FromAxisAngle(heading, Vec3::Up()) * Vec3{axes.x, 0, axes.y};
  // Full input on both axes, (1, 1), has squared length 2 and is cut to length 1, so diagonals are
  // no faster; a partial (0.5, 0) keeps its slower pace.
  if (dir.SqrLength() > 1) dir = dir.Normalized();
  phys::CharacterMove mv = w.MoveCharacter(id, dir * (speed * dt), dt);
  grounded_ = mv.grounded;
  transform()->SetPosition(mv.position);
  // Stores the world's answer rather than reading the transform back, so next frame's comparison
  // sees just the rounding unless code moved the object.
  lastPosition_ = mv.position;
}

void CharacterMover::Describe(ClassBuilder<CharacterMover>& c) {
  c.Field("speed", &CharacterMover::speed)
      .Field("radius", &CharacterMover::radius)
      .Field("height", &CharacterMover::height)
      .Field("stepOffset", &CharacterMover::stepOffset)
      .Field("slopeLimit", &CharacterMover::slopeLimit);
}

// =============================================================================================
// [SECTION] queries
// =============================================================================================

namespace {
RayHit ToHit(const phys::RayHit& h) {
  RayHit r;
  r.collider = static_cast<Collider*>(h.colliderUser);
  r.body = static_cast<PhysicsBody*>(h.bodyUser);
  // The body's object takes precedence: a hit on a child collider reports the object that carries
  // the PhysicsBody.
  r.sceneObject = r.body ? r.body->sceneObject() : (r.collider ? r.collider->sceneObject() : nullptr);
  r.point = h.point;
  r.normal = h.normal;
  r.distance = h.distance;
  return r;
}
}  // namespace

bool CastRay(Vec3 origin, Vec3 direction, RayHit& hit, float maxDistance, int32_t layerMask) {
  if (!g_scene) return false;
  // Makes the ray see static colliders where their objects are now. Bodies moved by code since the
  // last step are still hit at their old place.
  g_scene->SyncStaticColliders();
  auto h = g_scene->world().CastRay(origin, direction, maxDistance, uint32_t(layerMask));
  if (!h) return false;
  hit = ToHit(*h);
  // False is also returned for a hit without a collider component, although hit has been
  // overwritten by then; a plain miss leaves it untouched.
  return hit.collider != nullptr;
}

std::vector<RayHit> CastRayAll(Vec3 origin, Vec3 direction, float maxDistance, int32_t layerMask) {
  std::vector<RayHit> out;
  if (!g_scene) return out;
  g_scene->SyncStaticColliders();
  for (auto& h : g_scene->world().CastRayAll(origin, direction, maxDistance, uint32_t(layerMask)))
    if (h.colliderUser) out.push_back(ToHit(h));
  return out;
}

// Without a scene this and PhysicsGravity return fixed defaults, and SetRaysHitVolumes has no
// effect.
bool RaysHitVolumes() { return g_scene ? g_scene->world().QueriesHitTriggers() : true; }
void SetRaysHitVolumes(bool hit) {
  if (g_scene) g_scene->world().SetQueriesHitTriggers(hit);
}
Vec3 PhysicsGravity() { return g_scene ? g_scene->world().Gravity() : Vec3{0, -9.81f, 0}; }

}  // namespace dh

namespace dh {
// Collider is registered ahead of the classes that name it as their base in the second template
// argument.
void RegisterPhysicsClasses() {
  Registry::Register<Collider>("Collider");
  Registry::Register<BoxCollider, Collider>("BoxCollider");
  Registry::Register<SphereCollider, Collider>("SphereCollider");
  Registry::Register<CapsuleCollider, Collider>("CapsuleCollider");
  Registry::Register<MeshCollider, Collider>("MeshCollider");
  Registry::Register<PhysicsBody>("PhysicsBody");
  Registry::Register<CharacterMover, Collider>("CharacterMover");
}
}  // namespace dh
