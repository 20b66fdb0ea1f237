#pragma once
// What the engine keeps of scene objects, components and transforms, out of the game's sight.
//
// ComponentState and ObjectState live in tables indexed by the handle's slot (platform/Handle.h),
// so the platform headers carry none of it: a component's lifecycle flags, its places in the
// frame lists, the handle its engine system gave it and its scheduled work; an object's
// template, pending-removal and survives-loads marks. The tables are made of fixed chunks, so a
// reference into them stays good while other objects are made.
//
// SceneObject::EngineAccess (declared in platform/Scene.h, the engine's one way in) reaches
// the private fields the headers read inline: owners, enabled flags, parents, children and the
// component lists. Engine code only; `detail::EngineAccess` names it for short.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Scene.h"

namespace dh::detail {

/// A component's pending scheduled methods and running sequences (most components have none).
struct ScheduledWork {
  std::vector<uint32_t> invokes;   // scheduler slots of pending scheduled methods
  std::vector<uint64_t> routines;  // ids of running sequences
};

/// What the engine keeps per component.
struct ComponentState {
  int frameSlot = -1, fixedSlot = -1, lateSlot = -1;  // places in the frame lists, -1 when out
  bool hasFrameStep = true, hasFixedStep = true, hasLateStep = true;  // false once the base step ran
  bool created = false;         // OnCreate has run
  bool firstFrameDone = false;  // OnFirstFrame has run
  bool activatedSeen = false;   // OnActivated ran and OnDeactivated has not yet
  /// Transforms: place in the list of touched transforms, -1 when not in it.
  int32_t touchedSlot = -1;
  /// What the engine system serving this component calls it (a collider's or body's handle in
  /// the physics world, a navigation agent's or obstacle's slot); 0 when it has none.
  uint64_t systemHandle = 0;
  /// Made by the component's first Schedule or StartSequence.
  std::unique_ptr<ScheduledWork> scheduled;
};

/// What the engine keeps per scene object.
struct ObjectState {
  bool inWorld = false;         // part of the live scene (not a template, not yet attached)
  bool isTemplate = false;      // a template: never live, only copied
  bool pendingDestroy = false;  // removed at the end of this frame
  bool keptAcrossLoads = false; // survives scene loads
};

/// A table indexed by handle slot, in chunks that never move.
template <class T>
class SlotTable {
 public:
  T& at(uint32_t slot) { return (*chunks_[slot >> kShift])[slot & kMask]; }
  /// Makes the entry of `slot` fresh (growing the table as needed).
  T& Reset(uint32_t slot) {
    while ((slot >> kShift) >= chunks_.size()) chunks_.push_back(std::make_unique<Chunk>());
    T& e = at(slot);
    e = T{};
    return e;
  }

 private:
  static constexpr uint32_t kShift = 10, kMask = (1u << kShift) - 1;
  using Chunk = std::array<T, 1u << kShift>;
  std::vector<std::unique_ptr<Chunk>> chunks_;
};

SlotTable<ComponentState>& ComponentStates();
SlotTable<ObjectState>& ObjectStates();

/// Set by a base OnFrame/OnFixedStep/OnLateFrame: the frame walks then look whether the
/// component they just called has no step of its own, and drop it from their list.
inline bool g_baseStepRan = false;

}  // namespace dh::detail

namespace dh {

struct SceneObject::EngineAccess {
  // ---- components ----
  static detail::ComponentState& State(const Component& c) { return *c.engineState_; }
  /// Makes the component's record fresh (its slot in the table) and points the component at it.
  static void MakeState(Component& c) { c.engineState_ = &detail::ComponentStates().Reset(c.handle().index); }
  static void SetOwner(Component& c, SceneObject* go, const ClassInfo* cls) {
    c.sceneObject_ = go;
    c.classInfo_ = cls;
  }
  static void SetEnabledFlag(Component& c, bool on) { c.enabled_ = on; }
  static bool Destroying(const Component& c) { return c.destroying_; }
  static void MarkDestroying(Component& c) { c.destroying_ = true; }

  // ---- scene objects ----
  static detail::ObjectState& State(const SceneObject& go) { return detail::ObjectStates().at(go.handle().index); }
  static std::vector<std::unique_ptr<Component>>& Components(SceneObject& go) { return go.components_; }
  static bool InWorld(const SceneObject& go) { return State(go).inWorld; }
  static void SetInWorld(SceneObject& go, bool on) { State(go).inWorld = on; }
  static void SetActiveOwn(SceneObject& go, bool on) { go.activeOwn_ = on; }
  static void SetActiveInTree(SceneObject& go, bool on) { go.activeInTree_ = on; }
  static void MarkTemplate(SceneObject& go) { State(go).isTemplate = true; }
  static void MarkPendingDestroy(SceneObject& go) { State(go).pendingDestroy = true; }
  static void MarkKeptAcrossLoads(SceneObject& go) { State(go).keptAcrossLoads = true; }

  // ---- transforms ----
  static void LinkParent(Transform& t, Transform* parent) { t.parent_ = parent; }
  static std::vector<Transform*>& Children(Transform& t) { return t.children_; }
  static void Touch(Transform& t) { t.Touch(); }
  /// The transforms touched (moved, turned, scaled, re-parented) since the last ClearTouched,
  /// each once, in the order of their first touch; a destroyed one reads as null.
  static const std::vector<Transform*>& Touched();
  static bool IsTouched(const Transform& t) { return State(t).touchedSlot >= 0; }
  /// Empties the list (its transforms count as untouched again).
  static void ClearTouched();
};

namespace detail {
using EngineAccess = SceneObject::EngineAccess;
}  // namespace detail

}  // namespace dh
