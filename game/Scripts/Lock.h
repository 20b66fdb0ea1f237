#pragma once
// A puzzle gate: opens when used with the item of its kind in hand, or on any use as a lever.
// Opening fires OnUnlock, then asks the escape route's exit manager (if the lock belongs to one)
// to check its locks again.
#include "Scripts/Interactable.h"
#include "Scripts/Item.h"
#include "platform/Events.h"

namespace dh {

class ExitManager;

class Lock : public Interactable {
 private:
  bool IsLever = false;

 public:
  bool IsUnLocked = false;  // true once open; never set back
  Item::ItemType UnlockerItem = Item::ItemType::BoatKey;
  SceneHook OnUnlock;
  Ref<ExitManager> Exitmanager;  // set before the first frame by the route's exit manager

  bool isLever() const { return IsLever; }  // read by the scene checker
  void CanInteract() override;  // the icon, no text
  void Interact() override;
  std::string ActionWord() const override;  // "Pull" a lever, "Unlock" with its item, else "Try"
  /// Opens without an item (picking up the helicopter manual does this).
  void helicopterManualUnlock();

  void OnFirstFrame() override;  // a lock opened by the manual registers with the game manager

  static void Describe(ClassBuilder<Lock>& c);

 private:
  void unlock(Item* item);
  /// Every opening: flag, collider, (item), hook, route check.
  void Open(Item* item);
};

}  // namespace dh
