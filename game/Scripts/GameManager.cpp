/*
 * Ties the held item, the vehicle volume and the on-screen buttons together, driven by key presses
 * and by calls from other scripts. A pickup sets CurrentItem at once, and a routine swaps the
 * world object for the hand model 0.2 s later. Dropping, shooting and using up all start from
 * CurrentItem, and hand models are matched to items by object name. Boarding a vehicle deactivates
 * the player but keeps both the held item and the registered vehicle, which getting out relies on.
 */
#include "Scripts/GameManager.h"

#include "Scripts/AdsController.h"
#include "Scripts/EnemyAI.h"
#include "Scripts/InOutManager.h"
#include "Scripts/Item.h"
#include "Scripts/Lock.h"
#include "Scripts/Player.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "_Scripts/Utilities/Show.h"

namespace dh {

namespace {
PictureSwitcher* SwitcherOf(const Ref<SceneObject>& button) {
  return button ? button->FindBelow<PictureSwitcher>(true) : nullptr;
}
}  // namespace

void GameManager::OnCreate() {
  Singleton<GameManager>::OnCreate();
  // A duplicate goes at the end of the frame but still draws, as the first one did.
  Random::Seed(LocalClock::SeedFromNow());
  ItemIndex = Random::Between(0, 3);
}

void GameManager::OnFirstFrame() {
  audioSource = Get<AudioSource>();
  StartSequence(StartPlaying());
}

Routine GameManager::StartPlaying() {
  // Each call of PlayAmbientMusic starts a routine of its own, so the 5 s delay applies there as
  // well as at the start of the scene.
  co_await Wait{5};
  if (AmbientMusicAS) AmbientMusicAS->Play();
}

void GameManager::PlayAmbientMusic() { StartSequence(StartPlaying()); }

void GameManager::OnFrame() {
  // Handled before shooting: once Q has dropped the item, CurrentItem is null and an F pressed in
  // the same frame fires nothing.
  if (Keys::Pressed(Keys::Q) && CurrentItem) DropItem();
  if (Item* item = CurrentItem.get()) {
    if (item->Amo <= 0) {
      Show(ShootBtn, false);
    } else {
      // Set again every frame while an item is held, so the button follows the ammunition count.
      // With an empty hand this block does not run, which is why DropItem hides the button itself.
      Show(ShootBtn, true);
      if (Keys::Pressed(Keys::F)) ShootBullet(item);
    }
  }
  if (Keys::Pressed(Keys::I) && CurrentInOutManager) GetIn();
  if (Keys::Pressed(Keys::O) && CurrentInOutManager) GetOut();
}

void GameManager::SetTheCrouchIcon(std::shared_ptr<Sprite> sprite) {
  if (PictureSwitcher* s = SwitcherOf(CrouchBtn)) s->SetNeutral(std::move(sprite));
}

void GameManager::SetTheInOutManager(InOutManager* inoutmanager) {
  CurrentInOutManager = inoutmanager;
  // Null is accepted: it unregisters the vehicle and leaves the buttons as they are, whereas
  // ClearTheInOutManager also hides the get-in button.
  if (!inoutmanager) return;
  if (PictureSwitcher* s = SwitcherOf(GetInBtn)) s->SetNeutral(inoutmanager->SpriteIn);
  if (PictureSwitcher* s = SwitcherOf(GetOutBtn)) s->SetNeutral(inoutmanager->SpriteOut);
  Show(GetInBtn, true);
}

void GameManager::ClearTheInOutManager() {
  CurrentInOutManager = nullptr;
  Show(GetInBtn, false);
}

void GameManager::GetIn() {
  InOutManager* vehicle = CurrentInOutManager.get();
  if (!vehicle) return;
  Log::Info("boarded the vehicle at '" + vehicle->sceneObject()->path() + "'");
  Show(vehicle->CameraControl, true);
  if (player) player->sceneObject()->SetActivated(false);
  Show(GetInBtn, false);
  Show(GetOutBtn, true);
  vehicle->OnGettingIn.Fire();
  Show(DropBtn, false);  // the item stays held
  if (AdsController* ads = AdsController::Instance()) ads->ShowInterstitialAds();
}

void GameManager::GetOut() {
  InOutManager* vehicle = CurrentInOutManager.get();
  if (!vehicle) return;
  Log::Info("got out of the vehicle at '" + vehicle->sceneObject()->path() + "'");
  Show(vehicle->CameraControl, false);
  if (player) player->sceneObject()->SetActivated(true);
  Show(GetInBtn, true);
  Show(GetOutBtn, false);
  vehicle->OnGettingOut.Fire();
  // GetIn hid this button without dropping the item, so it returns only if something is still
  // held.
  if (CurrentItem) Show(DropBtn, true);
}

void GameManager::ShowDescriptiontext(const std::string& text) {
  // Cancels the clear still pending from the previous message. Without it, a message shown 3 s
  // after another would vanish after 2 s, when the first timer ran out.
  Unschedule("cleartext");
  if (DescriptionText) {
    DescriptionText->SetText(text);
    DescriptionText->sceneObject()->SetActivated(true);
  }
  Schedule("cleartext", 5);
}

void GameManager::cleartext() {
  if (!DescriptionText) return;
  DescriptionText->SetText("");
  DescriptionText->sceneObject()->SetActivated(false);
}

void GameManager::HoldItem(Item* item) {
  if (!item) return;
  // Branches off before the drop below, so picking up the manual leaves the item already in the
  // hand where it is.
  if (item->itemtype == Item::ItemType::HelicopterManual) {
    // Never held: it opens the helicopter lock wherever the player stands.
    Log::Info("picked up '" + item->sceneObject()->name + "' (HelicopterManual): it opens the helicopter lock");
    if (HelicopterLock) HelicopterLock->helicopterManualUnlock();
    item->sceneObject()->SetActivated(false);
    Show(HelicopterIcon, true);
    return;
  }
  // Must come before CurrentItem is overwritten, because DropItem acts on CurrentItem and would
  // otherwise throw the new item.
  if (CurrentItem) DropItem();
  Log::Info("picked up '" + item->sceneObject()->name + "' (" + Item::TypeName(item->itemtype) + ")");
  // Set before the routine starts, since TakeItem compares against it after its wait to learn
  // whether this item is still the held one.
  CurrentItem = item;
  StartSequence(TakeItem(item));
}

Routine GameManager::TakeItem(Ref<Item> item) {
  co_await Wait{0.2f};
  // Dropped, consumed or replaced meanwhile: it never reaches the hand.
  if (!item || CurrentItem.get() != item.get()) co_return;
  SceneObject* model = GetHandItem(item);
  if (!model) co_return;  // logged; the world item stays where it is
  model->SetActivated(true);
  item->sceneObject()->SetActivated(false);
  if (item->Rb) item->Rb->SetKinematic(true);
  Show(DropBtn, true);
}

// Takes the first of the player's Holdeditems whose object name equals the item's name exactly.
// The lookup has side effects: it shows the model and hides the world item, so a caller that wants
// the item back in the world must reactivate it, as DropItem does. Without a match it logs an
// error, returns null and changes neither object.
SceneObject* GameManager::GetHandItem(Item* item) {
  if (!item) return nullptr;
  const std::string& name = item->sceneObject()->name;
  if (Player* p = player.get())
    for (const Ref<SceneObject>& model : p->Holdeditems)
      if (model && model->name == name) {
        model->SetActivated(true);
        item->sceneObject()->SetActivated(false);
        return model;
      }
  Log::Error("The item " + name + "Couldn't be found in player hand, check the names or parent the item to the hand");
  return nullptr;
}

void GameManager::clearHand() {
  // Hides all the models rather than the current one, so it needs no item and also works once
  // CurrentItem is null, as at the end of DropItem.
  if (Player* p = player.get())
    for (const Ref<SceneObject>& model : p->Holdeditems) Show(model, false);
}

void GameManager::DropItem() {
  if (Item* item = CurrentItem.get()) {
    Log::Info("dropped '" + item->sceneObject()->name + "'");
    // Without a hand model the item never left the world: it stays where it lies.
    if (SceneObject* model = GetHandItem(item)) {
      Transform* hand = model->transform();
      // Moved while still inactive (GetHandItem has just hidden it), so that it reappears at the
      // hand and not at the spot where it was picked up.
      item->transform()->SetPosition(hand->position());
      item->transform()->SetRotation(hand->rotation());
      item->sceneObject()->SetActivated(true);
      // The throw follows the direction of the player's CamPos; the hand model's own forward is
      // the fallback when there is no player or no CamPos.
      Vec3 forward = player && player->CamPos ? player->CamPos->forward() : hand->forward();
      item->ThrowItem(forward);
    }
    Show(DropBtn, false);
    Show(ShootBtn, false);
  }
  // Outside the block above, so the hand is emptied even when there was no item to put back.
  CurrentItem = nullptr;
  clearHand();
}

void GameManager::ShootBullet(Item* item) {
  if (!item) return;
  SceneObject* model = GetHandItem(item);
  if (!model) return;  // logged by GetHandItem
  if (model->transform()->numChildren() == 0) {
    Log::Error("The hand model " + model->name + " has no first child to shoot from");
    return;
  }
  // The first child of the hand model marks where the shot leaves from. GetItemChildActive
  // switches this same child, so the order of the model's children matters.
  Transform* muzzle = model->transform()->Child(0);
  item->shoot(muzzle->position(), muzzle->rotation());
  // Any type other than StunGun gets the shotgun clip.
  std::shared_ptr<AudioClip> sfx = item->itemtype == Item::ItemType::StunGun ? StunGunSFX : ShotgunSFX;
  if (audioSource && sfx) audioSource->PlayClipOnce(sfx);
}

void GameManager::GetItemChildActive(Item* item, bool Activated) {
  // The test for the held item must precede the lookup, which would otherwise show the model of an
  // item that is not in the hand and hide its world object.
  if (!item || CurrentItem.get() != item) return;
  SceneObject* model = GetHandItem(item);
  if (!model) return;  // logged by GetHandItem
  if (model->transform()->numChildren() == 0) {
    Log::Error("The hand model " + model->name + " has no first child to show the loaded bullet");
    return;
  }
  model->transform()->Child(0)->sceneObject()->SetActivated(Activated);
}

Item* GameManager::GetCurrentItem() const { return CurrentItem.get(); }

void GameManager::GetRideOfItem(Item* item) {
  // Only the held item can be used up; a call for one already dropped or replaced does nothing.
  if (!item || CurrentItem.get() != item) return;
  Log::Info("used up '" + item->sceneObject()->name + "'");
  clearHand();
  CurrentItem = nullptr;
  Show(DropBtn, false);
}

void GameManager::Describe(ClassBuilder<GameManager>& c) {
  c.Field("InteractionImage", &GameManager::InteractionImage)
      .Field("DescriptionText", &GameManager::DescriptionText)
      .Field("player", &GameManager::player)
      .Field("CrouchBtn", &GameManager::CrouchBtn)
      .Field("DropBtn", &GameManager::DropBtn)
      .Field("ShootBtn", &GameManager::ShootBtn)
      .Field("StartEngineBtn", &GameManager::StartEngineBtn)
      .Field("GetInBtn", &GameManager::GetInBtn)
      .Field("GetOutBtn", &GameManager::GetOutBtn)
      .Field("LadderBtn", &GameManager::LadderBtn)
      .Field("HelicopterIcon", &GameManager::HelicopterIcon)
      .Field("TouchControlsPanel", &GameManager::TouchControlsPanel)
      .Field("AmbientMusicAS", &GameManager::AmbientMusicAS)
      .Field("ItemPickup", &GameManager::ItemPickup)
      .Field("ShotgunSFX", &GameManager::ShotgunSFX)
      .Field("StunGunSFX", &GameManager::StunGunSFX)
      .Field("enemies", &GameManager::enemies)
      .Method("PlayAmbientMusic", &GameManager::PlayAmbientMusic)
      .Method("ShowDescriptiontext", &GameManager::ShowDescriptiontext)
      .Method("cleartext", &GameManager::cleartext)
      .Method("DropItem", &GameManager::DropItem)
      .Method("ClearTheInOutManager", &GameManager::ClearTheInOutManager)
      .Method("GetIn", &GameManager::GetIn)
      .Method("GetOut", &GameManager::GetOut);
}

}  // namespace dh
