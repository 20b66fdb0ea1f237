#pragma once
// A lock of several parts: each slot takes an item of its own type and switches on its visible
// part; the last part in fires OnAllUnlocked.
#include <vector>

#include "Scripts/Interactable.h"
#include "Scripts/Item.h"
#include "platform/Events.h"

namespace dh {

class MultiLock : public Interactable {
 public:
  std::vector<Item::ItemType> itemTypes;          // slot i needs itemTypes[i]
  std::vector<bool> Unlocks;                      // slot i filled; made before the first frame
  std::vector<Ref<SceneObject>> ObjectToActivate; // slot i's visible part
  SceneHook OnAllUnlocked;

  void CanInteract() override;  // the icon, no text
  void Interact() override;
  std::string ActionWord() const override;  // "Put in" with one of its parts in hand, else "Try"
  bool CheckIfAllUnlocked() const;

  void OnFirstFrame() override;

  static void Describe(ClassBuilder<MultiLock>& c);

 private:
  void unlock(Item* item, size_t index);
};

}  // namespace dh
