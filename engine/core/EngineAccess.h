#pragma once
// The engine's way in to scene objects, components and transforms: the bookkeeping the platform
// headers keep out of the game's sight. ComponentState is what the engine keeps per component
// (the header only holds a pointer to it); EngineAccess reaches it and the private fields the
// headers read inline (flags, parents, children, the component list). Engine code only.
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "platform/Scene.h"

namespace dh::detail {

/// A component's pending scheduled methods and running sequences (most components have none).
struct ScheduledWork {
  std::vector<uint32_t> invokes;   // scheduler slots of pending scheduled methods
  std::vector<uint64_t> routines;  // ids of running sequences
};

/// Built inside each Component (its engine state room, see platform/Scene.h): keep it within
/// that room's 40 bytes; the frame walks read it for every component.
struct ComponentState {
  int updateIdx = -1, fixedIdx = -1, lateIdx = -1;  // places in the dispatch lists
  bool wantsUpdate = true, wantsFixed = true, wantsLate = true;
  bool awoken = false;         // OnCreate has run
  bool started = false;        // OnFirstFrame has run
  bool enabledCalled = false;  // OnActivated ran and OnDeactivated has not yet
  /// What the engine system serving this component calls it (a collider's or body's handle in
  /// the physics world, a navigation agent's or obstacle's slot); 0 when it has none.
  uint64_t systemHandle = 0;
  /// Made by the component's first Schedule or StartSequence.
  std::unique_ptr<ScheduledWork> scheduled;
};

struct EngineAccess {
  // ---- components ----
  static ComponentState& State(const Component& c) {
    return *std::launder(reinterpret_cast<ComponentState*>(c.engineState_));
  }
  static void MakeState(Component& c) {
    static_assert(sizeof(ComponentState) <= Component::kEngineStateSize, "ComponentState outgrew its room in Component");
    static_assert(alignof(ComponentState) <= 8, "ComponentState needs more alignment than its room has");
    new (c.engineState_) ComponentState();
  }
  static void EndState(Component& c) { State(c).~ComponentState(); }
  static void SetOwner(Component& c, SceneObject* go, const ClassInfo* cls) {
    c.sceneObject_ = go;
    c.classInfo_ = cls;
  }
  static void SetEnabledFlag(Component& c, bool on) { c.enabled_ = on; }
  static bool Destroying(const Component& c) { return c.destroying_; }
  static void MarkDestroying(Component& c) { c.destroying_ = true; }

  // ---- scene objects ----
  static std::vector<std::unique_ptr<Component>>& Components(SceneObject& go) { return go.components_; }
  static bool InWorld(const SceneObject& go) { return go.inWorld_; }
  static void SetInWorld(SceneObject& go, bool on) { go.inWorld_ = on; }
  static void SetActiveOwn(SceneObject& go, bool on) { go.activeOwn_ = on; }
  static void SetActiveInTree(SceneObject& go, bool on) { go.activeInTree_ = on; }
  static void MarkTemplate(SceneObject& go) { go.isTemplate_ = true; }
  static void MarkPendingDestroy(SceneObject& go) { go.pendingDestroy_ = true; }
  static void MarkKeptAcrossLoads(SceneObject& go) { go.keepAcrossLoads_ = true; }

  // ---- transforms ----
  static void LinkParent(Transform& t, Transform* parent) { t.parent_ = parent; }
  static std::vector<Transform*>& Children(Transform& t) { return t.children_; }
  static void Touch(Transform& t) { t.Touch(); }
  /// The transforms touched (moved, turned, scaled, re-parented) since the last TakeTouched,
  /// each once, in the order of their first touch; a destroyed one reads as null.
  static const std::vector<Transform*>& Touched() { return Transform::touched_; }
  static bool IsTouched(const Transform& t) { return t.touchedAt_ >= 0; }
  /// Empties the list (its transforms count as untouched again).
  static void ClearTouched() {
    for (Transform* t : Transform::touched_)
      if (t) t->touchedAt_ = -1;
    Transform::touched_.clear();
    Transform::touchedHoles_ = 0;
  }
};

}  // namespace dh::detail
