#pragma once
// A puzzle gate: opens when used with the item of its kind in hand, or on any use as a lever.
// The link to an escape route's exit manager comes with the escape routes.
#include "Scripts/Interactable.h"
#include "Scripts/Item.h"
#include "platform/Events.h"

namespace dh {

class Lock : public Interactable {
 private:
  bool IsLever = false;

 public:
  bool IsUnLocked = false;  // true once open; never set back
  Item::ItemType UnlockerItem = Item::ItemType::BoatKey;
  SceneHook OnUnlock;

  bool isLever() const { return IsLever; }  // read by the scene checker
  void CanInteract() override;  // the icon, no text
  void Interact() override;
  /// Opens without an item (picking up the helicopter manual does this).
  void helicopterManualUnlock();

  void OnFirstFrame() override;  // a lock opened by the manual registers with the game manager

  static void Describe(ClassBuilder<Lock>& c);

 private:
  void unlock(Item* item);
  void Open();  // the steps every opening shares: flag, collider, hook
};

}  // namespace dh
