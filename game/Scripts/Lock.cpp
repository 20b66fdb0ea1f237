/*
 * Decides whether a use opens the lock, and runs the opening. Levers, a matching held item and the
 * helicopter manual all end in Open(), so each opening has the same effects in the same order.
 */
#include "Scripts/Lock.h"

#include "Scripts/ExitManager.h"
#include "Scripts/GameManager.h"
#include "platform/Log.h"
#include "platform/Physics.h"
#include "platform/Text.h"

namespace dh {

void Lock::OnFirstFrame() {
  // The registration gives the game manager a way to reach this lock, which can then open without
  // an item in hand.
  if (UnlockerItem == Item::ItemType::HelicopterManual)
    if (GameManager* gm = GameManager::Instance()) gm->HelicopterLock = this;
}

void Lock::CanInteract() {
  if (GameManager* gm = GameManager::Instance())
    if (gm->InteractionImage) gm->InteractionImage->SetActivated(true);
}

void Lock::Interact() {
  // A lever is settled before the game manager is looked up, so it works without one and ignores
  // the held item.
  if (IsLever) {
    Open(nullptr);
    return;
  }
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  Item* item = gm->CurrentItem.get();
  if (item && item->itemtype == UnlockerItem) {
    unlock(item);
    return;
  }
  gm->ShowDescriptiontext("I need a " + Strings::PromptText(Item::TypeName(UnlockerItem)));
}

std::string Lock::ActionWord() const {
  if (IsLever) return "Pull";
  GameManager* gm = GameManager::Instance();
  Item* item = gm ? gm->CurrentItem.get() : nullptr;
  // Uses the same test as Interact(), so the hint matches what the key will do.
  return item && item->itemtype == UnlockerItem ? "Unlock" : "Try";
}

void Lock::helicopterManualUnlock() { Open(nullptr); }

void Lock::unlock(Item* item) { Open(item); }

void Lock::Open(Item* item) {
  // Set before the hook and the route check, so both already see this lock as open.
  IsUnLocked = true;
  Log::Info("unlocked '" + sceneObject()->path() + "'" +
            (item ? " with '" + item->sceneObject()->name + "'" : IsLever ? std::string(" (lever)") : std::string()));
  // Out of the interaction ray's reach for good.
  if (auto* col = Get<Collider>()) col->set_enabled(false);
  // The item leaves the hand only after its name has been logged; a lever or the manual passes
  // null and skips this.
  if (item && item->UnlockOnlyOnce)
    if (GameManager* gm = GameManager::Instance()) gm->GetRideOfItem(item);
  OnUnlock.Fire();
  if (ExitManager* route = Exitmanager.get()) route->CanEscape();
}

void Lock::Describe(ClassBuilder<Lock>& c) {
  c.Field("IsLever", &Lock::IsLever)
      .Field("IsUnLocked", &Lock::IsUnLocked)
      .Field("UnlockerItem", &Lock::UnlockerItem)
      .Field("OnUnlock", &Lock::OnUnlock)
      .Method("helicopterManualUnlock", &Lock::helicopterManualUnlock);
}

}  // namespace dh
