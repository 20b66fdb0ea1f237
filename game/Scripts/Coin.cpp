#include "Scripts/Coin.h"

#include "Scripts/CoinManager.h"
#include "Scripts/GameManager.h"
#include "platform/Log.h"

namespace dh {

void Coin::Describe(ClassBuilder<Coin>& c) {
  c.Field("combination", &Coin::combination).Field("RequireAd", &Coin::RequireAd);
}

void Coin::CanInteract() {
  if (GameManager* gm = GameManager::Instance()) {
    if (gm->InteractionImage) gm->InteractionImage->SetActivated(true);
    gm->ShowDescriptiontext("A bag of Coins");
  }
}

void Coin::Interact() {
  // A bag that has paid is out of the world; a stale aim at it opens nothing.
  if (paid_) return;
  if (CoinManager* manager = Manager.get()) {
    manager->ShowCoinGettingUI(this);
  } else {
    Log::Error("Coin '" + sceneObject()->path() + "': no CoinManager runs this bag; it cannot be opened");
  }
  if (GameManager* gm = GameManager::Instance())
    if (gm->audioSource && gm->ItemPickup) gm->audioSource->PlayClipOnce(gm->ItemPickup);
}

}  // namespace dh
