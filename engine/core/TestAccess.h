#pragma once
// What the tests may look at inside the engine: the live objects of the scene, and whether a
// component has had its creation step or sits in the per-frame list. For tests only; game code
// never sees this (nor any engine header).
#include <vector>

#include "engine/core/EngineAccess.h"
#include "engine/core/World.h"

namespace dh {

struct TestAccess {
  /// Every live object, roots in order, each parent before its children (only the active ones
  /// unless includeInactive).
  static std::vector<SceneObject*> LiveObjects(bool includeInactive) { return detail::AllLiveObjects(includeInactive); }
  /// True once the component's OnCreate has run.
  static bool HasWoken(const Component* c) { return detail::EngineAccess::State(*c).awoken; }
  /// True while the component is in the list of OnFrame calls.
  static bool InFrameList(const Component* c) { return detail::EngineAccess::State(*c).updateIdx >= 0; }
};

}  // namespace dh
