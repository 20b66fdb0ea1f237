#pragma once
// An interactable whose action is wired in the scene.
#include "Scripts/Interactable.h"
#include "platform/Events.h"

namespace dh {

class SimpleInteractable : public Interactable {
 public:
  SceneHook OnInteract;
  std::string Hint = "Use";  // what the interact key does here, for its hint ("Try" at a shut door)

  void Interact() override;     // fires OnInteract
  void CanInteract() override;  // shows the interaction icon
  std::string ActionWord() const override { return Hint; }

  static void Describe(ClassBuilder<SimpleInteractable>& c);
};

}  // namespace dh
