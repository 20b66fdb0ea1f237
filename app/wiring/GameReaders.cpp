// The tools' readers of the game's classes: add one here when a class that opens, holds or must
// be reached lands (and name its type in the scene's rules file).
#include "wiring/GameReaders.h"

#include "Scripts/Bullet.h"
#include "Scripts/Coin.h"
#include "Scripts/EngineTrigger.h"
#include "Scripts/EnemyAI.h"
#include "Scripts/ExitManager.h"
#include "Scripts/HidingPlace.h"
#include "Scripts/Item.h"
#include "Scripts/Lock.h"
#include "Scripts/MultiLock.h"
#include "Scripts/UIManager.h"

namespace dh {

namespace {

using Hooks = std::vector<const SceneHook*>;

void AddGates(check::Readers& r) {
  // A lock: its unlocker item (none for a lever); opens through OnUnlock.
  r.gates["Lock"] = {[](const Component* c) {
                       auto* l = static_cast<const Lock*>(c);
                       return l->isLever() ? std::vector<int>{} : std::vector<int>{int(l->UnlockerItem)};
                     },
                     [](const Component* c) { return Hooks{&static_cast<const Lock*>(c)->OnUnlock}; },
                     [](const Component* c) { return static_cast<const Lock*>(c)->IsUnLocked; }};
  // A multi-part lock: needs every entry of itemTypes; opens through OnAllUnlocked.
  r.gates["MultiLock"] = {[](const Component* c) {
                            std::vector<int> kinds;
                            for (Item::ItemType t : static_cast<const MultiLock*>(c)->itemTypes) kinds.push_back(int(t));
                            return kinds;
                          },
                          [](const Component* c) { return Hooks{&static_cast<const MultiLock*>(c)->OnAllUnlocked}; },
                          nullptr};
  // An escape route: clear (OnAllLocksUnlocked) once the locks below it are open, so it needs
  // their items (it gathers them before the first frame; the checker reads the scene unrun).
  r.gates["ExitManager"] = {[](const Component* c) {
                              std::vector<int> kinds;
                              for (const Lock* l : const_cast<Component*>(c)->FindAllBelow<Lock>(true))
                                if (!l->isLever()) kinds.push_back(int(l->UnlockerItem));
                              return kinds;
                            },
                            [](const Component* c) { return Hooks{&static_cast<const ExitManager*>(c)->OnAllLocksUnlocked}; },
                            nullptr};
  // An engine: started (OnCanEscape) with its key in the hand.
  r.gates["EngineTrigger"] = {[](const Component* c) { return std::vector<int>{int(static_cast<const EngineTrigger*>(c)->Key)}; },
                              [](const Component* c) { return Hooks{&static_cast<const EngineTrigger*>(c)->OnCanEscape}; },
                              nullptr};
}

}  // namespace

check::Readers GameReaders() {
  check::Readers r;
  r.kindName = [](int k) { return std::string(Item::TypeName(static_cast<Item::ItemType>(k))); };
  AddGates(r);
  // What the player picks up: items of a kind, ammunition of no kind; each in one layout.
  r.kinds["Item"] = [](const Component* c) { return int(static_cast<const Item*>(c)->itemtype); };
  r.layouts["Item"] = [](const Component* c) { return int(static_cast<const Item*>(c)->combination); };
  r.kinds["Bullet"] = [](const Component*) { return -1; };
  r.layouts["Bullet"] = [](const Component* c) { return int(static_cast<const Bullet*>(c)->combination); };
  // Coin bags, each in one of the coin layouts.
  r.layouts["Coin"] = [](const Component* c) { return int(static_cast<const Coin*>(c)->combination); };
  return r;
}

HidingReaders GameHidingReaders() {
  HidingReaders h;
  h.front = [](const SceneObject* o) -> std::optional<Vec3> {
    auto* place = const_cast<SceneObject*>(o)->Get<HidingPlace>();
    if (!place || !place->OutSpot) return std::nullopt;
    return place->OutSpot->position();
  };
  h.inside = [] { return HidingPlace::Occupied() != nullptr; };
  return h;
}

FigureReaders GameFigureReaders() {
  FigureReaders f;
  f.down = [](const SceneObject* o) {
    auto* enemy = const_cast<SceneObject*>(o)->Get<EnemyAI>();
    return enemy && enemy->currentstate == EnemyAI::State::Chocked;
  };
  return f;
}

// Decided once the win panel or the game-over panel is up (the game shows one of them at the
// end of a play-through, and logs its words as it does).
GameVerdict ReadGameVerdict() {
  GameVerdict v;
  UIManager* ui = UIManager::Instance();
  if (!ui) return v;
  auto up = [](const Ref<SceneObject>& panel) { return panel && panel->activeInTree(); };
  if (up(ui->gamewinpanel)) v.over = v.won = true;
  else if (up(ui->gameoverpanel)) v.over = true;
  v.day = ui->DayCounter;
  return v;
}

}  // namespace dh
