// The one list of the game's component classes, in the order their bases need.
#include "GameRegistry.h"

#include "platform/Registry.h"

// ---- hub, player, interaction, items (includes) ----
#include "Scripts/Bullet.h"
#include "Scripts/GameManager.h"
#include "Scripts/InOutManager.h"
#include "Scripts/Interactable.h"
#include "Scripts/Item.h"
#include "Scripts/Lock.h"
#include "Scripts/Player.h"
#include "Scripts/SimpleInteractable.h"
#include "Scripts/SimpleTrigger.h"
#include "Scripts/VellTrigger.h"
// ---- end hub, player, interaction, items (includes) ----

// ---- play flow, fader, settings, ads, relays (includes) ----
#include "Scripts/AdsController.h"
#include "Scripts/AnimatorEventCaller.h"
#include "Scripts/AudioEvent.h"
#include "Scripts/FadeScreen.h"
#include "Scripts/MenuManager.h"
#include "Scripts/UIManager.h"
// ---- end play flow, fader, settings, ads, relays (includes) ----

// ---- connectivity (includes) ----
#include "NetworkCheck.h"
#include "Scripts/NeedsConnection.h"
// ---- end connectivity (includes) ----
// ---- coins, main menu, shops, play settings (includes) ----
#include "Scripts/Coin.h"
#include "Scripts/CoinManager.h"
#include "Scripts/CoinScore.h"
#include "Scripts/DayLabel.h"
#include "Scripts/GameSettings.h"
#include "Scripts/GetCoinPanel.h"
#include "Scripts/ModsManager.h"
#include "Scripts/RewardVideoOffer.h"
#include "Scripts/SkinManager.h"
// ---- end coins, main menu, shops, play settings (includes) ----
// ---- enemies, weapons, world interactables, escape routes (includes) ----
#include "Scripts/Door.h"
#include "Scripts/EnemyAI.h"
#include "Scripts/EngineTrigger.h"
#include "Scripts/ExitManager.h"
#include "Scripts/Ladder.h"
#include "Scripts/MultiLock.h"
#include "Scripts/OctopusDeath.h"
#include "Scripts/PictureFrame.h"
#include "Scripts/Teleport.h"
// ---- end enemies, weapons, world interactables, escape routes (includes) ----

// ---- hiding places (includes) ----
#include "Scripts/CameraMonitor.h"
#include "Scripts/HidingPlace.h"
// ---- end hiding places (includes) ----

// ---- remote configuration and more games (includes) ----
#include "MyConfigRemote/MyRemoteConfiguration.h"
#include "MyMoreGamesManager.h"
#include "RemoteConfig/MoreGames/Scripts/GamePrefab.h"
#include "RemoteConfig/MoreGames/Scripts/MoreGamesCatalogue.h"
#include "RemoteConfig/MoreGames/Scripts/MoreGamesManager.h"
// ---- end remote configuration and more games (includes) ----

namespace dh {

void RegisterGameClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  // ---- hub, player, interaction, items ----
  Registry::Register<Interactable>("Interactable");
  Registry::Register<Item, Interactable>("Item");
  Registry::Register<Bullet, Interactable>("Bullet");
  Registry::Register<Lock, Interactable>("Lock");
  Registry::Register<SimpleInteractable, Interactable>("SimpleInteractable");
  Registry::Register<ItemRespawnInWater>("ItemRespawnInWater");
  Registry::Register<SimpleTrigger>("SimpleTrigger");
  Registry::Register<VellTrigger>("VellTrigger");
  Registry::Register<InOutManager>("InOutManager");
  Registry::Register<GameManager>("GameManager");
  Registry::Register<Player>("Player");
  // ---- end hub, player, interaction, items ----

  // ---- play flow, fader, settings, ads, relays ----
  Registry::Register<FadeScreen>("FadeScreen");
  Registry::Register<AdsController>("AdsController");
  Registry::Register<UIManager>("UIManager");
  Registry::Register<AudioEvent>("AudioEvent");
  Registry::Register<AnimatorEventCaller>("AnimatorEventCaller");
  Registry::Register<MenuManager>("MenuManager");
  // ---- end play flow, fader, settings, ads, relays ----

  // ---- connectivity ----
  Registry::Register<NetworkCheck>("NetworkCheck");
  Registry::Register<NeedsConnection>("NeedsConnection");
  // ---- end connectivity ----
  // ---- coins, main menu, shops, play settings ----
  Registry::Register<Coin, Interactable>("Coin");
  Registry::Register<GetCoinPanel>("GetCoinPanel");
  Registry::Register<CoinManager>("CoinManager");
  Registry::Register<CoinScore>("CoinScore");
  Registry::Register<DayLabel>("DayLabel");
  Registry::Register<RewardVideoOffer>("RewardVideoOffer");
  Registry::Register<GameSettings>("GameSettings");
  Registry::Register<SkinManager>("SkinManager");
  Registry::Register<ModsManager>("ModsManager");
  // ---- end coins, main menu, shops, play settings ----
  // ---- enemies, weapons, world interactables, escape routes ----
  Registry::Register<EnemyAI>("EnemyAI");
  Registry::Register<Door, Interactable>("Door");
  Registry::Register<MultiLock, Interactable>("MultiLock");
  Registry::Register<ExitManager>("ExitManager");
  Registry::Register<EngineTrigger>("EngineTrigger");
  Registry::Register<OctopusDeath>("OctopusDeath");
  Registry::Register<PictureFrame>("PictureFrame");
  Registry::Register<Ladder>("Ladder");
  Registry::Register<Teleport>("Teleport");
  // ---- end enemies, weapons, world interactables, escape routes ----

  // ---- hiding places ----
  Registry::Register<HidingPlace, Interactable>("HidingPlace");
  Registry::Register<CameraMonitor, Interactable>("CameraMonitor");
  // ---- end hiding places ----

  // ---- remote configuration and more games ----
  Registry::Register<GamePrefab>("GamePrefab");
  Registry::Register<MoreGamesCatalogue>("MoreGamesCatalogue");
  Registry::Register<MoreGamesManager, MoreGamesCatalogue>("MoreGamesManager");
  Registry::Register<MyMoreGamesManager, MoreGamesCatalogue>("MyMoreGamesManager");
  Registry::Register<MyRemoteConfiguration>("MyRemoteConfiguration");
  // ---- end remote configuration and more games ----
}

}  // namespace dh

namespace dh {

void StartGame() { SkinManager::WearStoredSkinsOnTheFigures(); }

}  // namespace dh
