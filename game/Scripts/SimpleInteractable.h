#pragma once
// An interactable whose action is wired in the scene.
#include "Scripts/Interactable.h"
#include "platform/Events.h"

namespace dh {

class SimpleInteractable : public Interactable {
 public:
  SceneHook OnInteract;

  void Interact() override;     // fires OnInteract
  void CanInteract() override;  // shows the interaction icon

  static void Describe(ClassBuilder<SimpleInteractable>& c);
};

}  // namespace dh
