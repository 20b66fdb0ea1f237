/*
 * Does the move in the static MovePlayer, which takes target, angles and a description of the
 * caller, so other scripts can use it without a Teleport object.
 */
#include "Scripts/Teleport.h"

#include <string>

#include "Scripts/GameManager.h"
#include "Scripts/Player.h"
#include "platform/Character.h"
#include "platform/Log.h"

namespace dh {

void Teleport::MovePlayer(Transform* target, float xrotation, float yrotation, const std::string& by) {
  // Without a manager or a player the call ends silently; a missing target is logged when there is
  // a player to move.
  GameManager* gm = GameManager::Instance();
  Player* player = gm ? gm->player.get() : nullptr;
  if (!player) return;
  if (!target) {
    Log::Error(by + " has no Target; the player stays");
    return;
  }
  player->transform()->SetPosition(target->position());
  // Setting the position does not set the view, so the angles go to the camera controller; a
  // player without one is still moved.
  if (auto* camera = player->FindBelow<CameraController>(true)) camera->SetLookAngles(xrotation, yrotation);
  Log::Info("the player is moved by " + by + " to '" + target->sceneObject()->path() + "'");
}

void Teleport::DoTeleportation() { MovePlayer(Target.get(), Xrotation, Yrotation, "teleport '" + sceneObject()->path() + "'"); }

void Teleport::Describe(ClassBuilder<Teleport>& c) {
  c.Field("Target", &Teleport::Target)
      .Field("Xrotation", &Teleport::Xrotation)
      .Field("Yrotation", &Teleport::Yrotation)
      .Method("DoTeleportation", &Teleport::DoTeleportation);
}

}  // namespace dh
