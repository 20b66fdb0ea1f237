#pragma once
// The hub of the game scene: the on-screen action buttons and heads-up widgets, the player, the
// item in the hand and its hand model, the vehicle the player stands at, the helicopter lock,
// the music and effects, the enemies and the noise they hear. Reached as GameManager::Instance().
//
// Keys read every frame: Q drop, F shoot (the held item has ammunition), I get in, O get out
// (a vehicle volume is registered).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "_Scripts/Utilities/StaticInstance.h"
#include "platform/Audio.h"
#include "platform/Events.h"
#include "platform/TouchControls.h"
#include "platform/Math.h"
#include "platform/Routine.h"
#include "platform/UI.h"

namespace dh {

class Player;
class Item;
class InOutManager;
class Lock;
class EnemyAI;

class GameManager : public Singleton<GameManager> {
 public:
  Ref<SceneObject> InteractionImage;   // shown while an interactable is targeted
  Ref<Text> DescriptionText;          // the message line
  Ref<Player> player;
  Ref<SceneObject> CrouchBtn;
  Ref<SceneObject> DropBtn;
  Ref<SceneObject> ShootBtn;
  Ref<SceneObject> StartEngineBtn;
  Ref<SceneObject> GetInBtn;
  Ref<SceneObject> GetOutBtn;
  Ref<SceneObject> LadderBtn;
  Ref<SceneObject> HelicopterIcon;
  Ref<Item> CurrentItem;                   // the item in the hand
  Ref<InOutManager> CurrentInOutManager;   // the vehicle volume the player stands in
  Ref<Lock> HelicopterLock;                // the lock the helicopter manual opens
  Ref<SceneObject> TouchControlsPanel;
  Ref<AudioSource> audioSource;            // own source for one-shot effects (taken at start)
  Ref<AudioSource> AmbientMusicAS;
  std::shared_ptr<AudioClip> ItemPickup;
  std::shared_ptr<AudioClip> ShotgunSFX;
  std::shared_ptr<AudioClip> StunGunSFX;
  std::vector<Ref<EnemyAI>> enemies;
  Event<Vec3> OnSoundTrigger;              // the noise event: a world position
  int32_t ItemIndex = 0;                   // live item layout of this play-through: 0, 1 or 2

  void PlayAmbientMusic();
  /// Sets the neutral picture of the picture switcher on CrouchBtn (or below it).
  void SetTheCrouchIcon(std::shared_ptr<Sprite> sprite);
  void SetTheInOutManager(InOutManager* inoutmanager);
  void ClearTheInOutManager();
  /// Shows a message for 5 seconds; a newer one restarts the 5 seconds.
  void ShowDescriptiontext(const std::string& text);
  void DropItem();
  void HoldItem(Item* item);
  /// Shows or hides the muzzle child of the item's hand model, if it is the held item.
  void GetItemChildActive(Item* item, bool Activated);
  Item* GetCurrentItem() const;
  /// Consumes the held item: the hand empties and the world item stays hidden.
  void GetRideOfItem(Item* item);

  // Run by name (scheduled) or by scene hooks.
  void cleartext();
  void GetIn();
  void GetOut();

  void ShootBullet(Item* item);
  void clearHand();
  /// The hand model named like the item (shown, with the world item hidden), or null.
  SceneObject* GetHandItem(Item* item);

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

  static void Describe(ClassBuilder<GameManager>& c);

 private:
  Routine StartPlaying();
  Routine TakeItem(Ref<Item> item);
};

}  // namespace dh
