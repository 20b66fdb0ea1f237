#include "Scripts/Interactable.h"

namespace dh {

void Interactable::Describe(ClassBuilder<Interactable>& c) {
  // Virtual: a hook calling these reaches the concrete class's action.
  c.Method("Interact", &Interactable::Interact).Method("CanInteract", &Interactable::CanInteract);
}

}  // namespace dh
