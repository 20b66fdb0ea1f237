/*
 * Plays the octopus's capture in two steps: PlayerGot hides the touch controls, shows the blood
 * effect and schedules DeactivateCamera, which then switches the camera below this object off and
 * the player's body on.
 */
#include "Scripts/OctopusDeath.h"

#include "Scripts/GameManager.h"
#include "Scripts/Player.h"
#include "Scripts/UIManager.h"
#include "platform/Log.h"
#include "platform/Render.h"

namespace dh {

void OctopusDeath::PlayerGot() {
  Log::Info("the octopus at '" + sceneObject()->path() + "' seized the player");
  GameManager* gm = GameManager::Instance();
  if (gm && gm->TouchControlsPanel) gm->TouchControlsPanel->SetActivated(false);
  if (UIManager* ui = UIManager::Instance()) ui->ShowBloodFX(0.1f);
  Schedule("DeactivateCamera", 2);
}

void OctopusDeath::DeactivateCamera() {
  if (Camera* cam = FindBelow<Camera>()) cam->sceneObject()->SetActivated(false);
  // Does not depend on a camera having been found, so the player comes back either way.
  if (GameManager* gm = GameManager::Instance())
    if (gm->player) gm->player->sceneObject()->SetActivated(true);
}

void OctopusDeath::Describe(ClassBuilder<OctopusDeath>& c) {
  c.Method("PlayerGot", &OctopusDeath::PlayerGot).Method("DeactivateCamera", &OctopusDeath::DeactivateCamera);
}

}  // namespace dh
