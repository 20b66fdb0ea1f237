/*
 * Fires a scene-wired hook when the player interacts, and switches on the game manager's
 * interaction icon while this can be used, if both exist.
 */
#include "Scripts/SimpleInteractable.h"

#include "Scripts/GameManager.h"

namespace dh {

void SimpleInteractable::Interact() { OnInteract.Fire(); }

void SimpleInteractable::CanInteract() {
  if (GameManager* gm = GameManager::Instance())
    if (gm->InteractionImage) gm->InteractionImage->SetActivated(true);
}

void SimpleInteractable::Describe(ClassBuilder<SimpleInteractable>& c) { c.Field("OnInteract", &SimpleInteractable::OnInteract).Field("Hint", &SimpleInteractable::Hint); }

}  // namespace dh
