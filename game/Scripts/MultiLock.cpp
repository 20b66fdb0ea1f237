/*
 * Fills the slots of a lock with the item the player holds and fires an event once all are filled.
 * Interact compares the held item's type with every slot and hands each match to unlock, which
 * marks the slot, shows its part and checks for completion.
 */
#include "Scripts/MultiLock.h"

#include "Scripts/GameManager.h"
#include "platform/Log.h"
#include "platform/Physics.h"

namespace dh {

void MultiLock::OnFirstFrame() {
  Unlocks.clear();
  Unlocks.assign(itemTypes.size(), false);
}

void MultiLock::CanInteract() {
  if (GameManager* gm = GameManager::Instance())
    if (gm->InteractionImage) gm->InteractionImage->SetActivated(true);
}

// A slot that is already filled still counts as a match, as it does in Interact.
std::string MultiLock::ActionWord() const {
  GameManager* gm = GameManager::Instance();
  if (Item* item = gm ? gm->CurrentItem.get() : nullptr)
    for (Item::ItemType type : itemTypes)
      if (type == item->itemtype) return "Put in";
  return "Try";
}

void MultiLock::Interact() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  bool matched = false;
  if (Item* item = gm->CurrentItem.get()) {
    // Every slot of the held type takes it, filled or not.
    for (size_t i = 0; i < itemTypes.size(); ++i)
      if (itemTypes[i] == item->itemtype) {
        matched = true;
        unlock(item, i);
      }
  }
  // Also reached with empty hands, since `matched` then stays false.
  if (!matched) gm->ShowDescriptiontext("Something is missing here!");
}

void MultiLock::unlock(Item* item, size_t index) {
  // Covers a list not yet sized by OnFirstFrame; resize keeps the slots already filled.
  if (index >= Unlocks.size()) Unlocks.resize(itemTypes.size(), false);
  Unlocks[index] = true;
  Log::Info("placed '" + item->sceneObject()->name + "' in slot " + std::to_string(index) + " of '" + sceneObject()->path() + "'");
  if (index < ObjectToActivate.size() && ObjectToActivate[index]) {
    ObjectToActivate[index]->SetActivated(true);
  } else {
    Log::Error("MultiLock on '" + sceneObject()->path() + "': slot " + std::to_string(index) +
               " has no ObjectToActivate entry; its part is not shown");
  }
  bool all = CheckIfAllUnlocked();
  if (item->UnlockOnlyOnce)
    if (GameManager* gm = GameManager::Instance()) gm->GetRideOfItem(item);
  if (all) {
    // With the collider left on, another matching item would find every slot filled and fire
    // OnAllUnlocked again.
    if (auto* col = Get<Collider>()) col->set_enabled(false);
    Log::Info("unlocked '" + sceneObject()->path() + "': every part is in");
    OnAllUnlocked.Fire();
  }
}

// True for an empty list, so the answer means little before Unlocks has been sized.
bool MultiLock::CheckIfAllUnlocked() const {
  for (bool b : Unlocks)
    if (!b) return false;
  return true;
}

void MultiLock::Describe(ClassBuilder<MultiLock>& c) {
  c.Field("itemTypes", &MultiLock::itemTypes)
      .Field("ObjectToActivate", &MultiLock::ObjectToActivate)
      .Field("OnAllUnlocked", &MultiLock::OnAllUnlocked);
}

}  // namespace dh
