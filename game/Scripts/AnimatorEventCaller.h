#pragma once
// Lets animation events fire scene hooks chosen by number.
#include <cstdint>
#include <vector>

#include "platform/Events.h"
#include "platform/Script.h"
#include "platform/Registry.h"

namespace dh {

class AnimatorEventCaller : public Script {
 public:
  std::vector<SceneHook> AnimationEvents;

  /// Fires the hook at `index`; an index outside the list fires nothing.
  void InvokeEvent(int32_t index);

  static void Describe(ClassBuilder<AnimatorEventCaller>& c);
};

}  // namespace dh
