// [SECTION] index
//   the level    things by type and path (never an enemy; items in view), the ways
//   things       flags, names, places, colliders
//   the view     the player's camera
//   rays         from the eyes and the feet only; the layout's parts between two places
//   the way      the navigation mesh
//   sight        what the camera shows: its field of view, the view distance, a clear line
//   hearing      the sounds that reached the listener, as the captions put them, and how loud
//   the hands    the input layer
#include "wiring/LiveSenses.h"

#include "bot/BotMath.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/audio/AudioLog.h"
#include "engine/audio/Captions.h"
#include "engine/core/World.h"
#include "engine/nav/NavigationSystem.h"
#include "wiring/EngineStage.h"
#include "platform/Character.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Navigation.h"
#include "platform/Audio.h"
#include "platform/Log.h"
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

constexpr float kAspect = 16.0f / 9.0f;  // the screen's width over its height

// `o` or the object under it at `path` (its names joined by '/', from `o`'s down). The objects
// at a path are those whose names, root first, are its parts: walking down the matching names
// in the children's order finds the first of them that a walk of the whole scene would find.
SceneObject* At(SceneObject* o, std::string_view path) {
  const std::string& name = o->name;
  if (path.size() < name.size() || path.compare(0, name.size(), name) != 0) return nullptr;
  if (path.size() == name.size()) return o;
  if (path[name.size()] != '/') return nullptr;
  std::string_view rest = path.substr(name.size() + 1);
  for (Transform* c : o->transform()->children())
    if (SceneObject* found = At(c->sceneObject(), rest)) return found;
  return nullptr;
}

// The first object of the scene (hidden ones too) whose path is `path`.
SceneObject* ObjectAt(std::string_view path) {
  detail::WorldImpl* w = detail::WorldOrNull();
  if (!w) return nullptr;
  for (SceneObject* r : w->roots)
    if (SceneObject* found = r ? At(r, path) : nullptr) return found;
  return nullptr;
}

}  // namespace

// Whether one of `o`'s components is of class `cls`. A component's class follows from its type
// alone: the test is made once for each type of component and each class, and remembered in an
// open table (a type and a class, then whether the type is of the class).
bool LiveSenses::HasA(const SceneObject* o, const ClassInfo* cls) const {
  for (auto& c : o->components()) {
    const std::type_info* type = &typeid(*c);
    KindOf* k = KindSlot(kinds_, type, cls);
    if (!k->type) {
      *k = {type, cls, cls->isInstance(c.get())};
      bool is = k->is;
      if (++kindsKnown_ * 2 > kinds_.size()) {  // half full: twice the room
        std::vector<KindOf> old(kinds_.size() * 2);
        old.swap(kinds_);
        for (const KindOf& known : old)
          if (known.type) *KindSlot(kinds_, known.type, known.cls) = known;
      }
      if (is) return true;
      continue;
    }
    if (k->is) return true;
  }
  return false;
}

// The slot of a type and a class: where they are, else the empty one where they go.
LiveSenses::KindOf* LiveSenses::KindSlot(std::vector<KindOf>& table, const std::type_info* type, const ClassInfo* cls) {
  size_t mask = table.size() - 1;
  size_t at = (std::hash<const void*>()(type) * 31 + std::hash<const void*>()(cls)) & mask;
  while (table[at].type && (table[at].type != type || table[at].cls != cls)) at = (at + 1) & mask;
  return &table[at];
}

// The collectables' classes, looked up once all of them are registered.
const std::vector<const ClassInfo*>& LiveSenses::ItemClasses() const {
  if (itemClassesFound_) return itemClasses_;
  itemClasses_.clear();
  bool all = true;
  for (const check::Collectable& c : rules_.check.collectables)
    if (const ClassInfo* cls = Registry::Find(c.type)) itemClasses_.push_back(cls);
    else all = false;
  itemClassesFound_ = all;
  return itemClasses_;
}

bool LiveSenses::IsItem(const SceneObject* o) const {
  for (const ClassInfo* cls : ItemClasses())
    if (HasA(o, cls)) return true;
  return false;
}

bool LiveSenses::OfFigure(const SceneObject* o) const {
  for (SceneObject* e : enemies_)
    if (o && const_cast<SceneObject*>(o)->transform()->IsBelow(e->transform())) return true;
  return false;
}

// =============================================================================================
// [SECTION] the level
// =============================================================================================

double LiveSenses::Now() const { return Clock::GameTime(); }

std::vector<Thing> LiveSenses::ThingsWith(const std::string& type, bool hiddenToo) const {
  struct Walk {
    const LiveSenses* senses;
    const ClassInfo* cls;
    bool hiddenToo;
    std::vector<Thing> out;
  } walk{this, Registry::Find(type), hiddenToo, {}};
  if (!walk.cls) return walk.out;
  // Of a kind first (few are), then not of a figure, then (an item) in view.
  detail::ForEachLiveObject(hiddenToo, [](SceneObject* o, void* context) {
    auto& w = *static_cast<Walk*>(context);
    if (!w.senses->HasA(o, w.cls) || w.senses->OfFigure(o)) return;
    if (!w.hiddenToo && w.senses->IsItem(o) && !w.senses->Shown(o)) return;
    w.out.push_back(o);
  }, &walk);
  return walk.out;
}

bool LiveSenses::Is(Thing o, const std::string& type) const {
  const ClassInfo* cls = Registry::Find(type);
  return o && cls && HasA(o, cls);
}

Thing LiveSenses::Find(const std::string& path) const {
  SceneObject* o = ObjectAt(path);
  return o && !OfFigure(o) ? o : nullptr;
}

std::vector<bot::Way> LiveSenses::Ways() const {
  std::vector<bot::Way> out;
  for (SceneObject* o : detail::AllLiveObjects(true))
    for (auto& c : o->components())
      if (auto* l = dynamic_cast<NavLink*>(c.get()); l && l->end)
        out.push_back({o, l->end->sceneObject(), o->transform()->position(), l->end->position(), l->bothWays});
  return out;
}

// =============================================================================================
// [SECTION] things
// =============================================================================================

// An item is seen, not known: shown while the camera shows it.
bool LiveSenses::Shown(Thing t) const {
  if (!t->activeInTree()) return false;
  return !IsItem(t) || InView(Middle(t), t, ViewDistance());
}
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
  for (Transform* child : t->transform()->children())
    if (!OfFigure(child->sceneObject())) out.push_back(child->sceneObject());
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
  if (Camera* cam = player->FindBelow<Camera>()) {
    eye_ = cam->sceneObject();
    fieldOfView_ = cam->fieldOfView;
  }
  enemies_.clear();
  if (const ClassInfo* cls = rules_.enemyType.empty() ? nullptr : Registry::Find(rules_.enemyType))
    for (SceneObject* o : detail::AllLiveObjects(true))
      for (auto& c : o->components())
        if (cls->isInstance(c.get())) {
          enemies_.push_back(o);
          break;
        }
  return camera_ != nullptr;
}

Vec3 LiveSenses::Eye() const { return eye_ ? eye_->transform()->position() : player_->transform()->position(); }
Vec3 LiveSenses::ViewForward() const { return eye_ ? eye_->transform()->forward() : camera_->transform()->forward(); }
float LiveSenses::Yaw() const { return camera_->horizontal(); }
float LiveSenses::Pitch() const { return camera_->vertical(); }
float LiveSenses::LookRate() const { return camera_->lookRate * CameraController::LookSensitivity(); }
bool LiveSenses::LookInverted() const { return CameraController::InvertLook(); }
float LiveSenses::FieldOfView() const {
  return 2 * std::atan(std::tan(fieldOfView_ * 0.5f * kPi / 180) * kAspect) * 180 / kPi;
}

// =============================================================================================
// [SECTION] rays
// =============================================================================================

// A ray's hits as the bot is told of them: an enemy's body only as "a figure".
std::vector<bot::RayThing> LiveSenses::Told(const std::vector<dh::RayHit>& hits) const {
  std::vector<bot::RayThing> out;
  for (const dh::RayHit& h : hits) {
    bot::RayThing r;
    r.figure = OfFigure(h.sceneObject) || (h.collider && OfFigure(h.collider->sceneObject()));
    r.thing = r.figure ? nullptr : h.sceneObject;
    r.solid = h.collider && !h.collider->isVolume;
    r.fixed = h.collider && h.collider->navigationStatic;
    if (h.collider && !r.figure) r.at = h.collider->transform()->position();
    out.push_back(r);
  }
  return out;
}

Thing LiveSenses::RayHit(float length, int mask) const {
  if (!camera_) return nullptr;
  dh::RayHit hit;
  if (!CastRay(Eye(), ViewForward(), hit, std::min(length, ViewDistance()), mask)) return nullptr;
  return OfFigure(hit.sceneObject) ? nullptr : hit.sceneObject;
}

std::vector<bot::RayThing> LiveSenses::RayToward(Vec3 point) const {
  if (!OnScreen(point, ViewDistance())) return {};
  Vec3 eye = Eye(), d = point - eye;
  float dist = d.Length();
  if (dist < 1e-3f) return {};
  return Told(CastRayAll(eye, d * (1 / dist), dist));
}

// From the feet (the player's object stands kEyeHeight above them), along the floor.
std::vector<bot::RayThing> LiveSenses::RayAhead(Vec3 direction, float length, float height) const {
  if (!player_) return {};
  Vec3 flat{direction.x, 0, direction.z};
  float across = flat.Length();
  if (across < 1e-4f) return {};
  if (std::fabs(across - 1) > 1e-4f) flat = flat * (1 / across);
  Vec3 feet = player_->transform()->position() - Vec3{0, bot::kEyeHeight, 0};
  return Told(CastRayAll(feet + Vec3{0, std::clamp(height, 0.0f, bot::kEyeHeight), 0}, flat, std::clamp(length, 0.0f, bot::kBodyReach)));
}

// The layout's solid parts between two places: what a player who knows the house would count
// on to stand between them (never a figure, the player's own body, or an item).
bool LiveSenses::Blocked(Vec3 from, Vec3 to) const {
  Vec3 d = to - from;
  float dist = d.Length();
  if (dist < 1e-3f) return false;
  for (const bot::RayThing& h : Told(CastRayAll(from, d * (1 / dist), dist)))
    if (h.solid && !h.figure && !IsBelow(h.thing, player_) && !(h.thing && IsItem(h.thing))) return true;
  return false;
}

// =============================================================================================
// [SECTION] the way
// =============================================================================================

bool LiveSenses::HasMesh() const { return NavigationSystem::Current() != nullptr; }

check::PathStatus LiveSenses::FindPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const {
  auto* nav = NavigationSystem::Current();
  if (!nav) return check::PathStatus::Invalid;
  return ToCheckStatus(nav->world().FindPath(from, to, corners));
}

// =============================================================================================
// [SECTION] sight
// =============================================================================================

// `point` on the screen (inside the field of view), within `within` m of the eyes, and nothing
// solid between (but the player's own body and `target`'s).
// `point` on the screen: inside the field of view, within `within` m of the eyes.
bool LiveSenses::OnScreen(Vec3 point, float within) const {
  if (!eye_) return false;
  Vec3 d = point - Eye();
  float dist = d.Length();
  if (dist > within) return false;
  if (dist > 0.3f) {
    Vec3 local = eye_->transform()->rotation().Inverse() * d;
    if (local.z <= 0) return false;
    float across = std::atan2(std::fabs(local.x), local.z) * 180 / kPi, up = std::atan2(std::fabs(local.y), local.z) * 180 / kPi;
    if (across > FieldOfView() * 0.5f || up > fieldOfView_ * 0.5f) return false;
  }
  return true;
}

bool LiveSenses::InView(Vec3 point, const SceneObject* target, float within) const {
  if (!OnScreen(point, within)) return false;
  Vec3 eye = Eye(), d = point - eye;
  float dist = d.Length();
  for (const dh::RayHit& h : CastRayAll(eye, d * (1 / std::max(dist, 1e-3f)), dist)) {
    if (!h.collider || h.collider->isVolume) continue;
    const SceneObject* o = h.sceneObject;
    if (o && o->transform()->IsBelow(player_->transform())) continue;
    if (target && o && const_cast<SceneObject*>(o)->transform()->IsBelow(const_cast<SceneObject*>(target)->transform())) return true;
    if (target && h.collider->sceneObject()->transform()->IsBelow(const_cast<SceneObject*>(target)->transform())) return true;
    return h.distance >= dist - 0.25f;  // something solid in front of it
  }
  return true;
}

std::vector<bot::Sighting> LiveSenses::EnemiesInView() const {
  std::vector<bot::Sighting> out;
  for (SceneObject* e : enemies_) {
    if (!e->activeInTree()) continue;
    Vec3 feet = e->transform()->position();
    // The head, else the chest (or, knocked down, the body on the floor): either showing is enough.
    bool seen = false;
    for (float up : {1.6f, 1.0f, 0.3f})
      if (!seen && InView(feet + Vec3{0, up, 0}, e, ViewDistance())) seen = true;
    if (!seen) continue;
    Vec3 f = e->transform()->forward();
    f.y = 0;
    float l = f.Length();
    bool down = figures_.down && figures_.down(e);
    out.push_back({e->name, feet, l > 1e-4f ? f * (1 / l) : Vec3{0, 0, 1}, (feet + Vec3{0, 1.3f, 0} - Eye()).Length(), down});
  }
  return out;
}

// =============================================================================================
// [SECTION] hearing
// =============================================================================================

// The captions' table (assets/Captions.json): which clips a player is told of, in what words,
// within what distance.
void LiveSenses::ReadCaptions() {
  if (captionsRead_) return;
  captionsRead_ = true;
  std::filesystem::path path = std::filesystem::path(App::RootPath()) / "assets" / "Captions.json";
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  JsonValue doc = JsonValue::Parse(text.str());
  if (!doc.isObject()) {
    Log::Error("bot: " + path.string() + " is not a table of captions; the bot hears nothing");
    return;
  }
  for (const std::string& clip : doc.memberNames()) {
    JsonValue v = doc.member(clip);
    if (!v.isObject() || !v.member("text").isString()) continue;
    captions_[std::filesystem::path(clip).stem().string()] = {v.member("text").asString(), float(v.member("within").asNumber())};
  }
}

// The plays the sound device was given since the last call, each heard where the listener (the
// player's camera) was: the clip, its caption's words and direction, and the loudness after the
// fall-off. A spatial sound beyond its source's reach is not heard, nor one that began before the
// newest sound already taken (a play stamped with a physics step's earlier time).
std::vector<bot::Sound> LiveSenses::Sounds() {
  std::vector<bot::Sound> out;
  if (!eye_) return out;
  ReadCaptions();
  Vec3 ear = Eye();
  Quat facing = eye_->transform()->rotation();
  for (const AudioLog::Entry& e : AudioLog::EntriesAfter(playsHeard_)) {
    if (e.start < heardUpTo_) continue;
    heardUpTo_ = e.start;
    if (e.muted) continue;
    auto caption = captions_.find(e.clip);
    SceneObject* source = ObjectAt(e.source);
    if (!source) continue;
    AudioSource* device = source->Get<AudioSource>();
    Vec3 at = source->transform()->position();
    float dist = (at - ear).Length(), loud = e.volume;
    if (device && device->spatial) loud *= std::clamp(std::max(device->minDistance, 0.1f) / std::max(dist, 0.1f), 0.0f, 1.0f);
    if (device && device->spatial && dist > device->maxDistance) continue;  // out of earshot
    std::string words;
    if (caption != captions_.end() && (caption->second.within <= 0 || dist <= caption->second.within)) words = caption->second.words;
    out.push_back({e.clip, words, captions::Direction(ear, facing, at), Yaw(), loud, e.start});
  }
  return out;
}

// =============================================================================================
// [SECTION] the hands
// =============================================================================================

void LiveHands::SetJoystick(Vec2 axes) { Controls::SetJoystick(axes); }
void LiveHands::AddLook(Vec2 delta) { Controls::AddLook(delta); }
void LiveHands::Press(int key) { Keys::Press(key); }
void LiveHands::EndRun() { App::Quit(); }

}  // namespace dh
