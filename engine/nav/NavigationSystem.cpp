// The navigation system of the running engine: bakes the scene's mesh from its static colliders
// (with every NavObstacle carved in as a door), keeps the NavAgent components on the crowd and
// moves their objects each frame. The components themselves are NavigationComponents.cpp.
#include <algorithm>
#include <cmath>

#include "engine/core/EngineAccess.h"
#include "engine/nav/NavigationSystem.h"
#include "engine/physics/PhysicsScene.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Clock.h"

namespace dh {

namespace {
NavigationSystem* g_nav = nullptr;
}  // namespace

// An agent's place in agents_, an obstacle's door in the world; -1 when it has none.
int SlotOf(const Component* c) { return int(detail::EngineAccess::State(*c).systemHandle) - 1; }
void SetSlot(const Component* c, int slot) { detail::EngineAccess::State(*c).systemHandle = uint64_t(slot + 1); }

// Triangles of a collider's shape in world space (spheres and capsules as their boxes).
void AppendNavTriangles(const Collider* c, std::vector<Vec3>& verts, std::vector<int32_t>& idx) {
  phys::ShapeDesc s = PhysicsScene::ShapeOf(c);
  const Transform* t = c->transform();
  if (s.type == phys::ShapeType::Mesh) {
    int32_t base = int32_t(verts.size());
    for (Vec3 v : s.vertices) verts.push_back(t->PointToWorld(v));
    for (uint32_t i : s.indices) idx.push_back(base + int32_t(i));
    return;
  }
  Vec3 h = s.halfExtents;
  if (s.type == phys::ShapeType::Sphere) h = {s.radius, s.radius, s.radius};
  if (s.type == phys::ShapeType::Capsule) h = {s.radius, s.height * 0.5f, s.radius};
  int32_t base = int32_t(verts.size());
  for (int i = 0; i < 8; ++i)
    verts.push_back(t->PointToWorld(s.center + Vec3{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z}));
  static const int kFaces[12][3] = {{0, 1, 3}, {0, 3, 2}, {4, 6, 7}, {4, 7, 5}, {0, 4, 5}, {0, 5, 1},
                                    {2, 3, 7}, {2, 7, 6}, {0, 2, 6}, {0, 6, 4}, {1, 5, 7}, {1, 7, 3}};
  for (auto& f : kFaces)
    for (int k : f) idx.push_back(base + k);
}

nav::DoorVolume NavObstacleVolume(const NavObstacle* o) {
  Transform* t = o->transform();
  Vec3 s = t->worldScale();
  nav::DoorVolume v;
  v.center = t->PointToWorld(o->center);
  v.halfExtents = {std::abs(o->size.x * s.x) * 0.5f, std::abs(o->size.y * s.y) * 0.5f, std::abs(o->size.z * s.z) * 0.5f};
  v.yawDegrees = t->angles().y;
  return v;
}

NavigationSystem::NavigationSystem() : world_(std::make_unique<nav::NavWorld>()) {
  if (g_nav) Log::Error("a second navigation system was created; the newer one is used");
  g_nav = this;
}
NavigationSystem::~NavigationSystem() {
  if (g_nav == this) g_nav = nullptr;
}
NavigationSystem* NavigationSystem::Current() { return g_nav; }

nav::AgentParams NavigationSystem::ParamsOf(const NavAgent* a) const {
  nav::AgentParams p;
  p.radius = std::clamp(a->radius, 0.05f, 1.0f);
  p.height = std::max(0.1f, a->height);
  p.speed = std::max(0.0f, a->speed);
  p.acceleration = std::max(0.1f, a->acceleration);
  p.stopDistance = std::max(0.0f, a->stopDistance);
  return p;
}

bool NavigationSystem::Bake() {
  std::vector<Vec3> verts;
  std::vector<int32_t> idx;
  for (Collider* c : FindAll<Collider>())
    if (c->navigationStatic && c->enabled() && !c->isVolume && !c->ownerBody()) AppendNavTriangles(c, verts, idx);
  if (idx.empty()) return false;  // a scene without walkable geometry has no mesh, and that is fine
  bool ok = world_->Bake(verts, idx, settings_);
  if (ok) Log::Info("navigation mesh baked: " + std::to_string(world_->PolygonCount()) + " polygons");
  return ok;
}

void NavigationSystem::SceneUnloading() {
  // The old scene's agents and doors die with it; the new scene starts on a fresh world.
  for (auto& s : agents_)
    if (auto* a = s.agent.get()) SetSlot(a, -1);
  for (auto& o : obstacles_)
    if (auto* ob = o.get()) SetSlot(ob, -1);
  agents_.clear();
  obstacles_.clear();
  world_ = std::make_unique<nav::NavWorld>();
}

void NavigationSystem::SceneLoaded() {
  if (!Bake()) return;
  // Agents that woke before the mesh existed join now.
  for (auto& s : agents_)
    if (s.id.IsNull())
      if (NavAgent* a = s.agent.get(); a && a->isRunning()) Place(s);
}

void NavigationSystem::Place(AgentSlot& s) {
  NavAgent* a = s.agent.get();
  s.params = ParamsOf(a);
  s.id = world_->AddAgent(a->transform()->position(), s.params);
  if (s.id.IsNull()) return;
  s.stopped = a->halted;
  world_->SetStopped(s.id, s.stopped);
  s.written = a->transform()->position();
}

void NavigationSystem::AgentEnabled(NavAgent* a) {
  if (SlotOf(a) < 0) {
    SetSlot(a, int(agents_.size()));
    agents_.push_back({Ref<NavAgent>(a), {}, {}, false, {}});
  }
  AgentSlot& s = agents_[size_t(SlotOf(a))];
  if (s.id.IsNull() && world_->IsBaked()) Place(s);
}

void NavigationSystem::AgentDisabled(NavAgent* a) {
  int slot = SlotOf(a);
  if (slot < 0 || size_t(slot) >= agents_.size()) return;
  AgentSlot& s = agents_[size_t(slot)];
  world_->RemoveAgent(s.id);
  s.id = {};
}

bool NavigationSystem::WarpAgent(NavAgent* a, Vec3 position) {
  int slot = SlotOf(a);
  if (slot < 0 || size_t(slot) >= agents_.size()) return false;
  AgentSlot& s = agents_[size_t(slot)];
  if (!world_->Warp(s.id, position)) return false;
  s.written = world_->Position(s.id);
  if (a->drivesPosition) a->transform()->SetPosition(s.written);
  return true;
}

nav::AgentId NavigationSystem::IdOf(const NavAgent* a) const {
  int slot = SlotOf(a);
  if (slot < 0 || size_t(slot) >= agents_.size()) return {};
  return agents_[size_t(slot)].id;
}

void NavigationSystem::ObstacleAwake(NavObstacle* o) {
  if (SlotOf(o) < 0) {
    SetSlot(o, world_->AddDoor(NavObstacleVolume(o), true));
    obstacles_.emplace_back(o);
    if (world_->IsBaked()) Bake();  // an obstacle added to a live scene needs its own polygons
  }
}

void NavigationSystem::ObstacleEnabled(NavObstacle* o) {
  ObstacleAwake(o);
  world_->SetDoorPassable(SlotOf(o), false);
}

void NavigationSystem::ObstacleDisabled(NavObstacle* o) {
  if (int door = SlotOf(o); door >= 0) world_->SetDoorPassable(door, true);
}

void NavigationSystem::BeginFrame() {
  float dt = Clock::FrameTime();
  // Follow code changes of the agents' settings and positions first.
  for (auto& s : agents_) {
    NavAgent* a = s.agent.get();
    if (!a || s.id.IsNull()) continue;
    nav::AgentParams p = ParamsOf(a);
    if (p.speed != s.params.speed || p.acceleration != s.params.acceleration || p.radius != s.params.radius ||
        p.height != s.params.height || p.stopDistance != s.params.stopDistance) {
      world_->SetParams(s.id, p);
      s.params = p;
    }
    if (a->halted != s.stopped) {
      world_->SetStopped(s.id, a->halted);
      s.stopped = a->halted;
    }
    Vec3 here = a->transform()->position();
    if (a->drivesPosition && (here - s.written).SqrLength() > 1e-8f) {
      world_->Warp(s.id, here);  // moved by code: a respawn, a teleport
      s.written = here;
    }
  }
  if (dt <= 0) return;
  world_->Step(dt);
  for (auto& s : agents_) {
    NavAgent* a = s.agent.get();
    if (!a || s.id.IsNull()) continue;
    Transform* t = a->transform();
    if (a->drivesPosition) {
      Vec3 p = world_->Position(s.id);
      t->SetPosition(p);
      s.written = p;
    }
    if (a->drivesRotation) {
      Vec3 v = world_->Velocity(s.id);
      v.y = 0;
      if (v.SqrLength() > 1e-4f) {
        Quat want = Quat::Facing(v);
        Quat now = t->rotation();
        float angle = Angle(now, want);
        float step = a->turnSpeed * dt;
        if (angle <= step || angle < 1e-3f) {
          t->SetRotation(want);
        } else {
          // Turn at most `step` degrees toward the motion, about +Y.
          float yawNow = now.ToEuler().y, yawWant = want.ToEuler().y;
          float d = std::fmod(yawWant - yawNow + 540.0f, 360.0f) - 180.0f;
          t->SetRotation(Quat::FromAxisAngle(yawNow + std::clamp(d, -step, step), Vec3::Up()));
        }
      }
    }
  }
}

}  // namespace dh
