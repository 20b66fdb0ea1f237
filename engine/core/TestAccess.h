#pragma once
// What the tests may look at inside the engine: the live objects of the scene, and whether a
// component has had its creation step or sits in the per-frame list. For tests only; game code
// never sees this (nor any engine header).
#include <string_view>
#include <vector>

#include "engine/core/EngineAccess.h"
#include "engine/core/World.h"

namespace dh {

struct TestAccess {
  /// Every live object, roots in order, each parent before its children (only the active ones
  /// unless includeInactive).
  static std::vector<SceneObject*> LiveObjects(bool includeInactive) { return detail::AllLiveObjects(includeInactive); }
  /// True once the component's OnCreate has run.
  static bool CreationStepRan(const Component* c) { return detail::EngineAccess::Has(*c, detail::kCreated); }
  /// The live object at `path` from a root ("Canvas/Panel/Button"), active or not; null when none.
  static SceneObject* ObjectAt(std::string_view path) {
    for (SceneObject* g : detail::AllLiveObjects(true))
      if (g->path() == path) return g;
    return nullptr;
  }
  /// True when the object at `path` is there and active in the tree.
  static bool ActiveAt(std::string_view path) {
    SceneObject* g = ObjectAt(path);
    return g && g->activeInTree();
  }
  /// True while the component is in the list of OnFrame calls.
  static bool InFrameList(const Component* c) { return detail::EngineAccess::ListSlot(*c, detail::kFrameSteps) >= 0; }
};

}  // namespace dh
