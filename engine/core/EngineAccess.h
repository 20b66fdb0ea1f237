#pragma once
// What the engine keeps of scene objects, components and transforms, out of the game's sight.
//
// What the frame walks and removals read for every component stays in the component itself, as
// plain private fields only the engine writes (platform/Scene.h): its lifecycle marks (the bits
// of ComponentMark below), its places in the three frame lists, a transform's place in the list
// of touched transforms, and an object's marks (live, template, pending removal, survives loads).
// The rest lives in ComponentState, in a table indexed by the handle's slot (platform/Handle.h):
// the handle its engine system gave the component and its scheduled work. The table is made of
// fixed chunks, so a reference into it stays good while other components are made.
//
// SceneObject::EngineAccess (declared in platform/Scene.h, the engine's one way in) reaches
// the private fields: owners, enabled flags, marks, parents, children and the component lists.
// Engine code only; `detail::EngineAccess` names it for short.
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

/// The bits of a component's marks.
enum ComponentMark : uint8_t {
  kCreated = 1 << 0,         // OnCreate has run
  kFirstFrameDone = 1 << 1,  // OnFirstFrame has run
  kActivatedSeen = 1 << 2,   // OnActivated ran and OnDeactivated has not yet
  kNoFrameStep = 1 << 3,     // the base OnFrame ran: the class has no per-frame step of its own
  kNoFixedStep = 1 << 4,     // the same for OnFixedStep
  kNoLateStep = 1 << 5,      // the same for OnLateFrame
};

/// The engine's frame lists, each keeping a component's place in it.
enum FrameList : uint8_t { kFrameSteps = 0, kFixedSteps = 1, kLateSteps = 2 };

/// What the engine keeps per component beyond its marks and list places.
struct ComponentState {
  /// What the engine system serving this component calls it (a collider's or body's handle in
  /// the physics world, a navigation agent's or obstacle's slot); 0 when it has none.
  uint64_t systemHandle = 0;
  /// Made by the component's first Schedule or StartSequence.
  std::unique_ptr<ScheduledWork> scheduled;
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

}  // namespace dh::detail

namespace dh {

struct SceneObject::EngineAccess {
  // ---- components ----
  static detail::ComponentState& State(const Component& c) { return *c.engineState_; }
  /// Makes the component's record fresh (its slot in the table) and points the component at it.
  static void MakeState(Component& c) { c.engineState_ = &detail::ComponentStates().Reset(c.handle().index); }
  static bool Has(const Component& c, detail::ComponentMark m) { return (c.engineMarks_ & m) != 0; }
  static void Mark(Component& c, detail::ComponentMark m, bool on) {
    c.engineMarks_ = static_cast<uint8_t>(on ? c.engineMarks_ | m : c.engineMarks_ & ~m);
  }
  /// The component's place in frame list `l`, -1 when it is not in it.
  static int32_t& ListSlot(Component& c, detail::FrameList l) { return c.engineListSlots_[l]; }
  static int32_t ListSlot(const Component& c, detail::FrameList l) { return c.engineListSlots_[l]; }
  static void SetOwner(Component& c, SceneObject* go, const ClassInfo* cls) {
    c.sceneObject_ = go;
    c.classInfo_ = cls;
  }
  static void SetEnabledFlag(Component& c, bool on) { c.enabled_ = on; }
  static bool Destroying(const Component& c) { return c.destroying_; }
  static void MarkDestroying(Component& c) { c.destroying_ = true; }

  // ---- scene objects ----
  static std::vector<std::unique_ptr<Component>>& Components(SceneObject& go) { return go.components_; }
  static bool InWorld(const SceneObject& go) { return go.engineMarks_ & kInWorldMark; }
  static void SetInWorld(SceneObject& go, bool on) {
    go.engineMarks_ = static_cast<uint8_t>(on ? go.engineMarks_ | kInWorldMark : go.engineMarks_ & ~kInWorldMark);
  }
  static void SetActiveOwn(SceneObject& go, bool on) { go.activeOwn_ = on; }
  static void SetActiveInTree(SceneObject& go, bool on) { go.activeInTree_ = on; }
  static void MarkTemplate(SceneObject& go) { go.engineMarks_ |= kTemplateMark; }
  static void MarkPendingDestroy(SceneObject& go) { go.engineMarks_ |= kPendingDestroyMark; }
  static void MarkKeptAcrossLoads(SceneObject& go) { go.engineMarks_ |= kKeptAcrossLoadsMark; }

  // ---- transforms ----
  static void LinkParent(Transform& t, Transform* parent) { t.parent_ = parent; }
  static std::vector<Transform*>& Children(Transform& t) { return t.children_; }
  static void Touch(Transform& t) { t.Touch(); }
  /// The transforms touched (moved, turned, scaled, re-parented) since the last ClearTouched,
  /// each once, in the order of their first touch; a destroyed one reads as null.
  static const std::vector<Transform*>& Touched();
  static bool IsTouched(const Transform& t) { return t.touchedSlot_ >= 0; }
  /// Empties the list (its transforms count as untouched again).
  static void ClearTouched();
};

namespace detail {
using EngineAccess = SceneObject::EngineAccess;
}  // namespace detail

}  // namespace dh
