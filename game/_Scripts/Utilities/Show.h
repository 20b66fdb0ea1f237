#pragma once
// Switching an optional scene object on or off: a reference the scene left empty is skipped.
#include "platform/Scene.h"

namespace dh {

inline void Show(const Ref<SceneObject>& object, bool on) {
  if (object) object->SetActivated(on);
}

}  // namespace dh
