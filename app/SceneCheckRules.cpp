// The scene checker's table of the game: add a row here when a class that opens, holds or must
// be reached lands.
#include "SceneCheckRules.h"

#include "Scripts/Bullet.h"
#include "Scripts/Coin.h"
#include "Scripts/EngineTrigger.h"
#include "Scripts/ExitManager.h"
#include "Scripts/GameManager.h"
#include "Scripts/HidingPlace.h"
#include "Scripts/Item.h"
#include "Scripts/Lock.h"
#include "Scripts/MultiLock.h"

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
                     [](const Component* c) { return static_cast<const Lock*>(c)->IsUnLocked; }, true});
  // A multi-part lock: needs every entry of itemTypes; opens through OnAllUnlocked.
  r.gates.push_back({"MultiLock",
                     [](const Component* c) {
                       std::vector<int> kinds;
                       for (Item::ItemType t : static_cast<const MultiLock*>(c)->itemTypes) kinds.push_back(int(t));
                       return kinds;
                     },
                     [](const Component* c) { return std::vector<const SceneHook*>{&static_cast<const MultiLock*>(c)->OnAllUnlocked}; },
                     nullptr, true});
  // An escape route: clear (OnAllLocksUnlocked) once the locks below it are open, so it needs
  // their items (it gathers them before the first frame; the checker reads the scene unrun).
  r.gates.push_back({"ExitManager",
                     [](const Component* c) {
                       std::vector<int> kinds;
                       for (const Lock* l : const_cast<Component*>(c)->FindAllBelow<Lock>(true))
                         if (!l->isLever()) kinds.push_back(int(l->UnlockerItem));
                       return kinds;
                     },
                     [](const Component* c) { return std::vector<const SceneHook*>{&static_cast<const ExitManager*>(c)->OnAllLocksUnlocked}; },
                     nullptr, false});
  // An engine: running (OnCanEscape) with its key in the hand.
  r.gates.push_back({"EngineTrigger",
                     [](const Component* c) { return std::vector<int>{int(static_cast<const EngineTrigger*>(c)->Key)}; },
                     [](const Component* c) { return std::vector<const SceneHook*>{&static_cast<const EngineTrigger*>(c)->OnCanEscape}; },
                     nullptr, false});

  // What the player picks up: items of a kind, ammunition of no kind; each in one layout.
  r.collectables.push_back({"Item", [](const Component* c) { return int(static_cast<const Item*>(c)->itemtype); },
                            [](const Component* c) { return int(static_cast<const Item*>(c)->combination); }});
  r.collectables.push_back({"Bullet", [](const Component*) { return -1; },
                            [](const Component* c) { return int(static_cast<const Bullet*>(c)->combination); }});

  // Places every layout must reach: the engine volumes of both routes.
  r.targets.push_back({"EngineTrigger"});

  // Coin bags: three in each of the four coin layouts, wherever a CoinManager draws one.
  r.layoutSets.push_back({"Coin", [](const Component* c) { return int(static_cast<const Coin*>(c)->combination); }, 4, 3,
                          "coin bags", "CoinManager"});

  // Hook methods that open the doorway of their target (besides switching it off).
  r.openingMethods = {{"Door", "OpenDoor"}, {"Door", "UnlockDoor"}, {"Door", "OpenAndDeactivate"}};

  // For plans: taking the manual opens the helicopter's lock (GameManager::HoldItem); a
  // vehicle is boarded at its InOutManager's volume.
  r.opensWhenTaken = {int(Item::ItemType::HelicopterManual)};
  r.boardType = "InOutManager";
  return r;
}

BotRules GameBotRules() {
  BotRules b;
  b.check = GameCheckRules();
  b.routes = {{"boat", "Lake/Boathouse/Boat"}, {"helicopter", "Garage/Terrace/Helicopter"}};
  b.doorType = "Door";
  b.enemyType = "EnemyAI";
  b.trapType = "PictureFrame";
  b.ladderType = "Ladder";
  b.hidingType = "HidingPlace";
  b.hidingFront = [](const SceneObject* o) -> std::optional<Vec3> {
    auto* place = const_cast<SceneObject*>(o)->Get<HidingPlace>();
    if (!place || !place->OutSpot) return std::nullopt;
    return place->OutSpot->position();
  };
  b.hiding = [] { return HidingPlace::Occupied() != nullptr; };
  b.handPath = "PlayerSpawn/Player/CameraControl/CamPos/Hand";
  b.winPanel = "Canvas/GameWinPanel";
  b.lostPanel = "Canvas/GameOverPanel";
  b.dayPanel = "Canvas/DayCounterPanel";
  b.dayText = "Canvas/DayCounterPanel/DayCounterText";
  b.interactMask = (1 << 8) | (1 << 9);  // the player's layerMask in the game scene
  b.rayLength = 2;
  return b;
}

void ChooseItemLayout(int layout) {
  if (GameManager* gm = GameManager::Instance()) gm->ItemIndex = layout;
}

}  // namespace dh
