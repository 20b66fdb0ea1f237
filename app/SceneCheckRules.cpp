// The scene checker's table of the game: add a row here when a class that opens, holds or must
// be reached lands (a multi-part lock, an exit manager, an engine volume, coin bags).
#include "SceneCheckRules.h"

#include "Scripts/Bullet.h"
#include "Scripts/Item.h"
#include "Scripts/Lock.h"

namespace dh {

check::Rules GameCheckRules() {
  check::Rules r;
  r.startType = "Player";
  r.layouts = 3;  // GameManager::ItemIndex draws 0, 1 or 2
  r.kindName = [](int k) { return std::string(Item::TypeName(static_cast<Item::ItemType>(k))); };

  // Gates: what they need, and the hooks that do the opening.
  r.gates.push_back({"Lock",
                     [](const Component* c) {
                       auto* l = static_cast<const Lock*>(c);
                       return l->isLever() ? std::vector<int>{} : std::vector<int>{int(l->UnlockerItem)};
                     },
                     [](const Component* c) { return std::vector<const SceneHook*>{&static_cast<const Lock*>(c)->OnUnlock}; },
                     [](const Component* c) { return static_cast<const Lock*>(c)->IsUnLocked; }});
  // A multi-part lock: needs every entry of itemTypes; opens through OnAllUnlocked.
  // An exit manager: opens (OnAllLocksUnlocked) once its Locks are open: a gate needing their items.

  // What the player picks up: items of a kind, ammunition of no kind; each in one layout.
  r.collectables.push_back({"Item", [](const Component* c) { return int(static_cast<const Item*>(c)->itemtype); },
                            [](const Component* c) { return int(static_cast<const Item*>(c)->combination); }});
  r.collectables.push_back({"Bullet", [](const Component*) { return -1; },
                            [](const Component* c) { return int(static_cast<const Bullet*>(c)->combination); }});

  // Places every layout must reach: the engine volumes of both routes.
  r.targets.push_back({"EngineTrigger"});

  // Coin bags: {"Coin", combination, 4 layouts, 3 bags each} once Coin lands.

  // Hook methods that open the doorway of their target (besides switching it off).
  r.openingMethods = {{"Door", "OpenDoor"}, {"Door", "UnlockDoor"}, {"Door", "OpenAndDeactivate"}};
  return r;
}

}  // namespace dh
