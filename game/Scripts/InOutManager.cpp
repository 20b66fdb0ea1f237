/*
 * Tells the game manager which get-in volume the player is at: entry registers this object and
 * exit clears the registration.
 */
#include "Scripts/InOutManager.h"

#include "Scripts/GameManager.h"
#include "Scripts/Player.h"

namespace dh {

void InOutManager::OnVolumeEnter(Collider& other) {
  // Other bodies crossing the volume must not touch the registration, so both handlers look for a
  // Player first.
  if (!other.sceneObject()->Get<Player>()) return;
  if (GameManager* gm = GameManager::Instance()) gm->SetTheInOutManager(this);
}

void InOutManager::OnVolumeExit(Collider& other) {
  if (!other.sceneObject()->Get<Player>()) return;
  if (GameManager* gm = GameManager::Instance()) gm->ClearTheInOutManager();
}

void InOutManager::Describe(ClassBuilder<InOutManager>& c) {
  c.Field("CameraControl", &InOutManager::CameraControl)
      .Field("OnGettingIn", &InOutManager::OnGettingIn)
      .Field("OnGettingOut", &InOutManager::OnGettingOut)
      .Field("SpriteIn", &InOutManager::SpriteIn)
      .Field("SpriteOut", &InOutManager::SpriteOut);
}

}  // namespace dh
