#pragma once
// [SECTION] index
//   Component     base of everything attached to a scene object; lifecycle steps
//   Transform     position, rotation, scale, parent and children
//   SceneObject   name, tag, layer, active flags, components
//   World         free functions: Spawn, RemoveAtFrameEnd, finding, scenes, quitting
//
// The lifecycle a component can rely on (the engine calls these, never the game):
//   OnCreate       creation step: once, when its object is first active in the tree (scene load,
//                  activation or Spawn); every OnCreate of a loaded scene runs before any
//                  OnFirstFrame
//   OnActivated    right after OnCreate, and whenever it becomes active and enabled again
//   OnFirstFrame   first-frame step: once, at the start of the first frame in which it is
//                  active and enabled
//   OnFixedStep    each fixed step (0.02 s of game time), then physics, then contact reports
//   OnFrame        per-frame step; OnLateFrame after every OnFrame
//   OnDeactivated  when it stops being active and enabled (also before OnDestroyed)
//   OnDestroyed    at the end of the frame of RemoveAtFrameEnd(), or when its scene unloads
//   OnQuit         when the application quits, on every component that has been created
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

#include "platform/Handle.h"
#include "platform/Layers.h"
#include "platform/Math.h"

namespace dh {

class SceneObject;
class Transform;
class ClassInfo;
class Collider;
struct ContactInfo;
namespace detail {
struct ComponentState;  // engine/core/EngineAccess.h
}  // namespace detail

// ---------------------------------------------------------------------------------------------
// [SECTION] Component
// ---------------------------------------------------------------------------------------------

class Component : public Object {
 public:
  ~Component() override;

  SceneObject* sceneObject() const { return sceneObject_; }
  Transform* transform() const;
  const std::string& name() const;
  /// The registered class of this component (null for classes never registered).
  const ClassInfo* classInfo() const { return classInfo_; }

  /// Enabled flag of the component itself; lifecycle runs only while it and its object are on.
  bool enabled() const { return enabled_; }
  void set_enabled(bool on);
  bool isRunning() const;

  template <class T> T* Get() const;
  template <class T> T* FindBelow(bool includeInactive = false) const;
  template <class T> std::vector<T*> FindAllBelow(bool includeInactive = false) const;
  bool HasTag(std::string_view tag) const;

  // Lifecycle, called by the engine. Per-frame work is opt-in: a component that does not
  // override OnFrame/OnFixedStep/OnLateFrame is dropped from those lists after one call.
  virtual void OnCreate() {}
  virtual void OnActivated() {}
  virtual void OnFirstFrame() {}
  virtual void OnFrame();
  virtual void OnFixedStep();
  virtual void OnLateFrame();
  virtual void OnDeactivated() {}
  virtual void OnDestroyed() {}
  virtual void OnQuit() {}
  // Contact callbacks (filled by the physics engine).
  virtual void OnVolumeEnter(Collider& /*other*/) {}
  virtual void OnVolumeExit(Collider& /*other*/) {}
  virtual void OnContact(const ContactInfo& /*collision*/) {}

 protected:
  Component();

 private:
  friend class SceneObject;
  SceneObject* sceneObject_ = nullptr;
  const ClassInfo* classInfo_ = nullptr;
  bool enabled_ = true;
  bool destroying_ = false;
  // What every frame walk and removal reads, kept in the component itself: lifecycle marks and
  // places in the engine's three frame lists (-1 when out). Only the engine reads or writes
  // them (engine/core/EngineAccess.h says what each bit means).
  std::uint8_t engineMarks_ = 0;
  std::int32_t engineListSlots_[3] = {-1, -1, -1};
  detail::ComponentState* engineState_ = nullptr;  // the rest of the engine's record (opaque here)
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Transform
// ---------------------------------------------------------------------------------------------

/// Every object has exactly one, as its first component. Positions in metres, angles in degrees.
class Transform final : public Component {
 public:
  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  void SetLocalPosition(Vec3 p);
  void SetLocalRotation(Quat q);
  void SetLocalScale(Vec3 s);
  Vec3 localAngles() const { return localRotation_.ToEuler(); }

  Vec3 position() const;
  Quat rotation() const;
  Vec3 worldScale() const;
  void SetPosition(Vec3 p);
  void SetRotation(Quat q);
  Vec3 angles() const { return rotation().ToEuler(); }
  void SetPose(Vec3 p, Quat q);

  Vec3 forward() const { return rotation() * Vec3::Forward(); }
  Vec3 right() const { return rotation() * Vec3::Right(); }
  Vec3 up() const { return rotation() * Vec3::Up(); }

  Vec3 PointToWorld(Vec3 local) const;
  Vec3 PointToLocal(Vec3 world) const;
  void Face(Vec3 worldTarget);

  Transform* parent() const { return parent_; }
  /// Re-parents; with keepWorldPlace the world pose is kept, otherwise the local pose.
  void Reparent(Transform* newParent, bool keepWorldPlace = true);
  int numChildren() const { return static_cast<int>(children_.size()); }
  Transform* Child(int index) const { return children_.at(static_cast<size_t>(index)); }
  const std::vector<Transform*>& children() const { return children_; }
  /// Direct or indirect child named `path` ("A/B/C" walks down by names).
  Transform* Find(std::string_view path) const;
  bool IsBelow(const Transform* ancestor) const;
  Transform* root();

  /// Grows whenever this transform or any ancestor moves, turns, scales or is re-parented.
  uint64_t worldVersion() const;

  ~Transform() override;

 private:
  friend class SceneObject;
  // Counts a change; the first since the engine last looked enters this transform in its list
  // of touched transforms.
  void Touch() {
    ++version_;
    if (touchedSlot_ < 0) EnterTouched();
  }
  void EnterTouched();
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  uint64_t version_ = 1;
  std::int32_t touchedSlot_ = -1;  // place in the engine's list of touched transforms, -1 when out
};

// ---------------------------------------------------------------------------------------------
// [SECTION] SceneObject
// ---------------------------------------------------------------------------------------------

class SceneObject final : public Object {
 public:
  explicit SceneObject(std::string name = "SceneObject");
  ~SceneObject() override;

  std::string name;
  std::string tag;  // "" when the scene gives none
  int layer = Layers::kDefault;  // [Limit: 0..31]
  /// Marked by the scene's author: this object and everything below it never move, turn or
  /// scale while the scene runs (the renderer merges such surfaces; one that moves anyway is
  /// drawn on its own again).
  bool fixedInPlace = false;

  Transform* transform() const { return transform_; }
  bool activeOwn() const { return activeOwn_; }
  bool activeInTree() const { return activeInTree_; }
  /// Switches the object on or off; lifecycle calls run at once for the whole subtree.
  void SetActivated(bool on);
  bool HasTag(std::string_view t) const { return tag == t; }
  /// True for template objects (never live in the scene; only copied).
  bool isTemplate() const { return engineMarks_ & kTemplateMark; }
  /// True between RemoveAtFrameEnd() and the end of the frame.
  bool pendingDestroy() const { return engineMarks_ & kPendingDestroyMark; }
  /// True when marked to survive scene loads.
  bool persistent() const { return engineMarks_ & kKeptAcrossLoadsMark; }

  /// Adds a new component of type T (which must be registered to be found by name).
  template <class T> T* Add();
  Component* Add(const ClassInfo& cls);

  template <class T> T* Get() const;
  template <class T> std::vector<T*> GetAll() const;
  /// Looks on this object, then its descendants depth-first in child order.
  template <class T> T* FindBelow(bool includeInactive = false) const;
  template <class T> std::vector<T*> FindAllBelow(bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  /// Path of names from the root ("House/Kitchen/Door").
  std::string path() const;

  /// The engine's one way in to what it keeps of objects, components and transforms. Only
  /// declared here; the engine defines it (engine/core/EngineAccess.h) and game code never uses it.
  struct EngineAccess;

 private:
  friend class Component;
  friend class Transform;
  Component* Attach(std::unique_ptr<Component> c, const ClassInfo* cls);
  template <class T, class F> bool WalkDepthFirst(bool includeInactive, F&& f) const;

  std::vector<std::unique_ptr<Component>> components_;
  Transform* transform_ = nullptr;
  bool activeOwn_ = true;
  bool activeInTree_ = false;
  // Marks only the engine sets.
  enum : std::uint8_t {
    kInWorldMark = 1,          // part of the live scene (not a template, not yet attached)
    kTemplateMark = 2,         // a template: never live, only copied
    kPendingDestroyMark = 4,   // removed at the end of this frame
    kKeptAcrossLoadsMark = 8,  // survives scene loads
  };
  std::uint8_t engineMarks_ = 0;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] World: creating, copying, removing, scenes, quitting
// ---------------------------------------------------------------------------------------------

/// Creates a new, empty, active object at the root of the current scene.
SceneObject* CreateObject(std::string name);
/// Copies `original` (and its subtree, with every registered field; references inside the
/// subtree are remapped to the copy). The copy is placed at the root (or under `parent`),
/// keeps the original's activeOwn, and wakes at once if it is active.
SceneObject* Spawn(const SceneObject* original, Transform* parent = nullptr);
SceneObject* Spawn(const SceneObject* original, Vec3 position, Quat rotation, Transform* parent = nullptr);
/// Removes the object (with its subtree) or the component from the scene at the end of this
/// frame: its OnDeactivated and OnDestroyed run then, and every Ref to it reads as absent after.
void RemoveAtFrameEnd(SceneObject* object);
void RemoveAtFrameEnd(Component* component);
/// Marks a root object to survive scene loads.
void KeepAcrossSceneLoads(SceneObject* object);
/// First live, active object with that name / tag (null when none).
SceneObject* FindObject(std::string_view name);
SceneObject* FindTagged(std::string_view tag);
/// Every live component of type T in the scene (active objects only unless includeInactive).
template <class T> std::vector<T*> FindAll(bool includeInactive = false);

namespace Scenes {
/// Replaces the current scene by scenes/<name>.json at the end of this frame. Objects marked with
/// KeepAcrossSceneLoads stay. A scene that fails to load is logged and the current one stays.
void Load(std::string_view name);
/// Name of the current scene ("" before the first load).
const std::string& Current();
/// True while the current scene is being taken down to make way for the next one loaded
/// (during its objects' OnDeactivated and OnDestroyed); false for a plain RemoveAtFrameEnd().
bool Unloading();
}  // namespace Scenes

namespace App {
/// Ends the run at the end of this frame, after every component's OnQuit.
void Quit();
bool isQuitting();
/// Folder of scenes/ and assets/.
const std::string& RootPath();
}  // namespace App

namespace ResourceFolder {
/// Files of assets/Resources/<folder>, as paths relative to assets/, sorted by file name.
std::vector<std::string> Files(std::string_view folder);
}  // namespace ResourceFolder

// ---------------------------------------------------------------------------------------------
// Template definitions
// ---------------------------------------------------------------------------------------------

namespace detail {
/// FindAll's walk: calls visit(object, context) for every live object of the scene (active ones
/// only unless includeInactive), roots in order, each parent before its children.
void ForEachLiveObject(bool includeInactive, void (*visit)(SceneObject*, void*), void* context);
}  // namespace detail
/// Registered class of a C++ type (null when it was never registered).
const ClassInfo* ClassInfoOf(const std::type_info& type);

inline const std::string& Component::name() const { return sceneObject_->name; }
inline Transform* Component::transform() const { return sceneObject_->transform(); }
inline bool Component::HasTag(std::string_view tag) const { return sceneObject_->HasTag(tag); }
template <class T> T* Component::Get() const { return sceneObject_->Get<T>(); }
template <class T> T* Component::FindBelow(bool inc) const { return sceneObject_->FindBelow<T>(inc); }
template <class T> std::vector<T*> Component::FindAllBelow(bool inc) const { return sceneObject_->FindAllBelow<T>(inc); }

template <class T> T* SceneObject::Add() {
  return static_cast<T*>(Attach(std::make_unique<T>(), ClassInfoOf(typeid(T))));
}

template <class T> T* SceneObject::Get() const {
  for (const auto& c : components_)
    if (!c->destroying_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

template <class T> std::vector<T*> SceneObject::GetAll() const {
  std::vector<T*> out;
  for (const auto& c : components_)
    if (!c->destroying_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  return out;
}

template <class T, class F> bool SceneObject::WalkDepthFirst(bool includeInactive, F&& f) const {
  if (!includeInactive && !activeInTree_) return true;
  for (const auto& c : components_)
    if (!c->destroying_)
      if (auto* t = dynamic_cast<T*>(c.get()))
        if (!f(t)) return false;
  for (Transform* child : transform_->children())
    if (!child->sceneObject()->WalkDepthFirst<T>(includeInactive, f)) return false;
  return true;
}

template <class T> T* SceneObject::FindBelow(bool includeInactive) const {
  T* found = nullptr;
  WalkDepthFirst<T>(includeInactive, [&](T* t) {
    found = t;
    return false;  // the first hit in depth-first order
  });
  return found;
}

template <class T> std::vector<T*> SceneObject::FindAllBelow(bool includeInactive) const {
  std::vector<T*> out;
  WalkDepthFirst<T>(includeInactive, [&](T* t) {
    out.push_back(t);
    return true;
  });
  return out;
}

template <class T> std::vector<T*> FindAll(bool includeInactive) {
  std::vector<T*> out;
  detail::ForEachLiveObject(includeInactive, [](SceneObject* go, void* found) {
    auto& list = *static_cast<std::vector<T*>*>(found);
    for (T* c : go->GetAll<T>()) list.push_back(c);
  }, &out);
  return out;
}

}  // namespace dh
