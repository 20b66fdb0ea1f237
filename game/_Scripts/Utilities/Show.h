#pragma once
// Switching an optional scene object on or off: a reference the scene left empty is skipped.
#include <type_traits>

#include "platform/Scene.h"

namespace dh {

inline void Show(const Ref<SceneObject>& object, bool on) {
  if (object) object->SetActivated(on);
}

/// The object a component (a button, a label) sits on.
template <class T, class = std::enable_if_t<std::is_base_of_v<Component, T>>>
inline void Show(const Ref<T>& component, bool on) {
  if (T* c = component.get()) c->sceneObject()->SetActivated(on);
}

}  // namespace dh
