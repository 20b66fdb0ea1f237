// [SECTION] index
//   the level    things by type and path, the ways, items
//   things       flags, names, places, colliders
//   the view     the player's camera, rays, the navigation mesh
//   the hands    the input layer
#include "wiring/LiveSenses.h"

#include "engine/core/World.h"
#include "engine/nav/NavigationSystem.h"
#include "platform/Character.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Registry.h"
#include "platform/Render.h"
#include "platform/Scene.h"
#include "platform/UI.h"

namespace dh {

using bot::Thing;

namespace {

Collider* FirstCollider(const SceneObject* o) {
  for (auto& c : o->components())
    if (auto* col = dynamic_cast<Collider*>(c.get())) return col;
  return nullptr;
}

}  // namespace

// =============================================================================================
// [SECTION] the level
// =============================================================================================

double LiveSenses::Now() const { return Clock::GameTime(); }

std::vector<Thing> LiveSenses::ThingsWith(const std::string& type, bool hiddenToo) const {
  std::vector<Thing> out;
  const ClassInfo* cls = Registry::Find(type);
  if (!cls) return out;
  for (SceneObject* o : detail::AllLiveObjects(hiddenToo)) {
    if (!hiddenToo && !o->activeInTree()) continue;
    for (auto& c : o->components())
      if (cls->isInstance(c.get())) {
        out.push_back(o);
        break;
      }
  }
  return out;
}

bool LiveSenses::Is(Thing o, const std::string& type) const {
  const ClassInfo* cls = Registry::Find(type);
  if (!o || !cls) return false;
  for (auto& c : o->components())
    if (cls->isInstance(c.get())) return true;
  return false;
}

Thing LiveSenses::Find(const std::string& path) const {
  for (SceneObject* o : detail::AllLiveObjects(true))
    if (o->path() == path) return o;
  return nullptr;
}

std::vector<bot::Way> LiveSenses::Ways() const {
  std::vector<bot::Way> out;
  for (SceneObject* o : detail::AllLiveObjects(true))
    for (auto& c : o->components())
      if (auto* l = dynamic_cast<NavLink*>(c.get()); l && l->end)
        out.push_back({o, l->end->sceneObject(), o->transform()->position(), l->end->position(), l->bothWays});
  return out;
}

// The layout of its last item component (an object holds one).
int LiveSenses::ItemLayout(Thing o) const {
  const ClassInfo* cls = rules_.collectables.empty() ? nullptr : Registry::Find(rules_.collectables[0].type);
  int layout = -1;
  if (cls)
    for (auto& c : o->components())
      if (cls->isInstance(c.get())) layout = rules_.collectables[0].layout(c.get());
  return layout;
}

// An item of this kind lying where the player can see it (one thrown away lies elsewhere now).
Thing LiveSenses::ItemOfKind(int kind) const {
  const ClassInfo* cls = Registry::Find(rules_.collectables.empty() ? "" : rules_.collectables[0].type);
  if (!cls) return nullptr;
  for (SceneObject* o : detail::AllLiveObjects(false))
    if (o->activeInTree())
      for (auto& c : o->components())
        if (cls->isInstance(c.get()) && rules_.collectables[0].kind(c.get()) == kind) return o;
  return nullptr;
}

// =============================================================================================
// [SECTION] things
// =============================================================================================

bool LiveSenses::Shown(Thing t) const { return t->activeInTree(); }
bool LiveSenses::ShownOwn(Thing t) const { return t->activeOwn(); }
std::string LiveSenses::Name(Thing t) const { return t->name; }
std::string LiveSenses::Path(Thing t) const { return t->path(); }
std::string LiveSenses::Label(Thing t) const {
  auto* label = t->Get<Text>();
  return label ? label->text : "";
}
Thing LiveSenses::Parent(Thing t) const {
  Transform* p = t->transform()->parent();
  return p ? p->sceneObject() : nullptr;
}
std::vector<Thing> LiveSenses::Children(Thing t) const {
  std::vector<Thing> out;
  for (Transform* child : t->transform()->children()) out.push_back(child->sceneObject());
  return out;
}
bool LiveSenses::IsBelow(Thing o, Thing ancestor) const {
  for (Transform* t = o ? o->transform() : nullptr; t; t = t->parent())
    if (t->sceneObject() == ancestor) return true;
  return false;
}
Vec3 LiveSenses::Position(Thing t) const { return t->transform()->position(); }
Quat LiveSenses::Rotation(Thing t) const { return t->transform()->rotation(); }
Quat LiveSenses::LocalRotation(Thing t) const { return t->transform()->localRotation(); }
Vec3 LiveSenses::Scale(Thing t) const { return t->transform()->worldScale(); }
Vec3 LiveSenses::Forward(Thing t) const { return t->transform()->forward(); }

Vec3 LiveSenses::Middle(Thing o) const {
  Transform* t = o->transform();
  if (Collider* c = FirstCollider(o)) {
    Vec3 s = t->worldScale();
    return t->position() + t->rotation() * Vec3{c->center.x * s.x, c->center.y * s.y, c->center.z * s.z};
  }
  return t->position();
}

bool LiveSenses::Spent(Thing o) const {
  Collider* c = FirstCollider(o);
  return c && !c->enabled();
}

// =============================================================================================
// [SECTION] the view
// =============================================================================================

bool LiveSenses::TakeView(Thing player) {
  player_ = player;
  camera_ = player->FindBelow<CameraController>();
  if (Camera* cam = player->FindBelow<Camera>()) eye_ = cam->sceneObject();
  return camera_ != nullptr;
}

Vec3 LiveSenses::Eye() const { return eye_ ? eye_->transform()->position() : player_->transform()->position(); }
Vec3 LiveSenses::ViewForward() const { return eye_ ? eye_->transform()->forward() : camera_->transform()->forward(); }
float LiveSenses::Yaw() const { return camera_->horizontal(); }
float LiveSenses::Pitch() const { return camera_->vertical(); }
float LiveSenses::LookRate() const { return camera_->lookRate * CameraController::LookSensitivity(); }
bool LiveSenses::LookInverted() const { return CameraController::InvertLook(); }

Thing LiveSenses::RayHit(Vec3 from, Vec3 direction, float length, int mask) const {
  dh::RayHit hit;
  return CastRay(from, direction, hit, length, mask) ? hit.sceneObject : nullptr;
}

std::vector<bot::RayThing> LiveSenses::RayAll(Vec3 from, Vec3 direction, float length) const {
  std::vector<bot::RayThing> out;
  for (const dh::RayHit& h : CastRayAll(from, direction, length)) {
    bot::RayThing r;
    r.thing = h.sceneObject;
    r.solid = h.collider && !h.collider->isVolume;
    r.fixed = h.collider && h.collider->navigationStatic;
    if (h.collider) r.at = h.collider->transform()->position();
    out.push_back(r);
  }
  return out;
}

bool LiveSenses::HasMesh() const { return NavigationSystem::Current() != nullptr; }

check::PathStatus LiveSenses::FindPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const {
  auto* nav = NavigationSystem::Current();
  if (!nav) return check::PathStatus::Invalid;
  switch (nav->world().FindPath(from, to, corners)) {
    case nav::PathStatus::Complete:
      return check::PathStatus::Complete;
    case nav::PathStatus::Partial:
      return check::PathStatus::Partial;
    default:
      return check::PathStatus::Invalid;
  }
}

// =============================================================================================
// [SECTION] the hands
// =============================================================================================

void LiveHands::SetJoystick(Vec2 axes) { Controls::SetJoystick(axes); }
void LiveHands::AddLook(Vec2 delta) { Controls::AddLook(delta); }
void LiveHands::Press(int key) { Keys::Press(key); }
void LiveHands::EndRun() { App::Quit(); }

}  // namespace dh
