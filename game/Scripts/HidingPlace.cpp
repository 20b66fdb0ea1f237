#include "Scripts/HidingPlace.h"

#include <algorithm>
#include <cmath>

#include "Scripts/EnemyAI.h"
#include "Scripts/GameManager.h"
#include "Scripts/Player.h"
#include "Scripts/UIManager.h"
#include "_Scripts/Utilities/Show.h"
#include "platform/Character.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace dh {

namespace {

Ref<HidingPlace> g_occupied;  // reads as absent once its object is gone (a new scene)

Player* ThePlayer() {
  GameManager* gm = GameManager::Instance();
  return gm ? gm->player.get() : nullptr;
}

/// The horizontal look angle that faces along `forward` (degrees; +Z is 0).
float Heading(Vec3 forward) { return std::atan2(forward.x, forward.z) * kRadToDeg; }

}  // namespace

HidingPlace* HidingPlace::Occupied() { return g_occupied.get(); }

void HidingPlace::OnFirstFrame() {
  if (!HidingSpot) Log::Error("HidingPlace on '" + sceneObject()->path() + "' has no HidingSpot: nobody can hide in it");
  if (!OutSpot) Log::Error("HidingPlace on '" + sceneObject()->path() + "' has no OutSpot: the player leaves where they went in");
  // A new day while hidden: the player's body comes back before the day starts at the spawn.
  if (UIManager* ui = UIManager::Instance())
    ui->OnRespawn.Subscribe([this] {
      if (!PlayerInside()) return;
      Leave(false, "a new day");
      if (Player* player = ThePlayer()) player->transform()->SetLocalPosition({0, 0, 0});
    }, this);
}

void HidingPlace::CanInteract() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  Show(gm->InteractionImage, true);
  gm->ShowDescriptiontext(PlayerInside() ? GetOutText : HideText);
}

void HidingPlace::Interact() {
  if (PlayerInside()) GetOut();
  else GetIn();
}

void HidingPlace::GetIn() {
  Player* player = ThePlayer();
  if (!player || !HidingSpot) return;
  if (Occupied()) return;  // already hiding (somewhere else)
  g_occupied = this;
  hiddenAt_ = float(Clock::GameTime());
  told_.clear();
  // Walking stops: the mover (and with it the body's capsule) and the joystick are off.
  if (player->mover) player->mover->set_enabled(false);
  Show(player->JoystickBtn, false);
  // The view goes to the spot: the camera rig (the player's eye, lowered while crouching) on it.
  Vec3 eyeOffset = player->CameraControl ? player->CameraControl->position() - player->transform()->position() : Vec3{};
  player->transform()->SetPosition(HidingSpot->position() - eyeOffset);
  if (player->CameraControl)
    if (auto* camera = player->CameraControl->Get<CameraController>()) camera->SetLookAngles(0, Heading(HidingSpot->forward()));
  SetDoor(false);
  Unschedule("CloseDoor");
  if (GameManager* gm = GameManager::Instance()) gm->ShowDescriptiontext(GetOutText);
  Log::Info("the player hides in '" + sceneObject()->path() + "'");
  TellWitnesses();
}

void HidingPlace::GetOut() {
  if (!PlayerInside()) return;
  Leave(true, "gets out");
}

void HidingPlace::Leave(bool toFront, const std::string& why) {
  Player* player = ThePlayer();
  g_occupied = nullptr;
  hiddenAt_ = -1;
  told_.clear();
  if (!player) return;
  if (toFront && OutSpot) {
    // Open, step out, and the door swings shut behind.
    SetDoor(true);
    Schedule("CloseDoor", 1.0f);
    player->transform()->SetPosition(OutSpot->position());
    if (player->CameraControl)
      if (auto* camera = player->CameraControl->Get<CameraController>()) camera->SetLookAngles(0, Heading(OutSpot->forward()));
  }
  // The capsule comes back where the body now stands.
  if (player->mover) player->mover->set_enabled(true);
  Show(player->JoystickBtn, true);
  Log::Info("the player leaves '" + sceneObject()->path() + "' (" + why + ")");
}

void HidingPlace::OpenBy(EnemyAI* enemy) {
  if (!PlayerInside()) return;
  Log::Info("enemy '" + (enemy ? enemy->sceneObject()->name : std::string("?")) + "' opens '" + sceneObject()->path() + "'");
  Leave(true, "found");
}

void HidingPlace::CloseDoor() { SetDoor(false); }

void HidingPlace::SetDoor(bool open) {
  Animator* a = DoorAnimator.get();
  if (!a || a->GetBool("IsOpen") == open) return;
  a->SetBool("IsOpen", open);
  a->SetBool("Activate", true);
}

void HidingPlace::OnFrame() {
  if (PlayerInside() && float(Clock::GameTime()) - hiddenAt_ <= SeenTime) TellWitnesses();
}

void HidingPlace::OnDeactivated() {
  // Switched off with the player inside: the player must not stay stuck in it.
  if (PlayerInside()) Leave(true, "the hiding place is gone");
}

void HidingPlace::TellWitnesses() {
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  for (const Ref<EnemyAI>& ref : gm->enemies) {
    EnemyAI* e = ref.get();
    if (!e || !e->isRunning()) continue;
    if (std::find(told_.begin(), told_.end(), e) != told_.end()) continue;
    if (e->currentstate != EnemyAI::State::Chase && e->currentstate != EnemyAI::State::ChaseAfterLostSight) continue;
    told_.push_back(e);
    Log::Info("enemy '" + e->sceneObject()->name + "' saw the player hide in '" + sceneObject()->path() + "'");
    e->SawPlayerHide(this);
  }
}

void HidingPlace::Describe(ClassBuilder<HidingPlace>& c) {
  c.Field("HidingSpot", &HidingPlace::HidingSpot)
      .Field("OutSpot", &HidingPlace::OutSpot)
      .Field("DoorAnimator", &HidingPlace::DoorAnimator)
      .Field("SeenTime", &HidingPlace::SeenTime)
      .Field("OpenDistance", &HidingPlace::OpenDistance)
      .Field("HideText", &HidingPlace::HideText)
      .Field("GetOutText", &HidingPlace::GetOutText)
      .Method("GetIn", &HidingPlace::GetIn)
      .Method("GetOut", &HidingPlace::GetOut)
      .Method("CloseDoor", &HidingPlace::CloseDoor);
}

}  // namespace dh
