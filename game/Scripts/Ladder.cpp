/*
 * Moves the player by ladder, with inside_ linking the parts: the volume callbacks set it and
 * switch the button, and OnFrame reads it before answering the key. The move itself is left to
 * Teleport.
 */
#include "Scripts/Ladder.h"

#include "Scripts/GameManager.h"
#include "Scripts/Player.h"
#include "Scripts/Teleport.h"
#include "platform/Controls.h"

namespace dh {

namespace {
// Does nothing when the game manager or the button is absent.
void ShowLadderButton(bool on) {
  if (GameManager* gm = GameManager::Instance())
    if (gm->LadderBtn) gm->LadderBtn->SetActivated(on);
}
}  // namespace

void Ladder::DoTeleportation() { Teleport::MovePlayer(Target.get(), Xrotation, Yrotation, "ladder '" + sceneObject()->path() + "'"); }

void Ladder::OnFrame() {
  // Key L is shared by every ladder: only the one the player stands at answers.
  if (Keys::Pressed(Keys::L) && inside_) DoTeleportation();
}

void Ladder::OnVolumeEnter(Collider& other) {
  // Only the player's collider may change inside_; an item or enemy leaving would otherwise
  // disable the key.
  if (!other.sceneObject()->Get<Player>()) return;
  inside_ = true;
  ShowLadderButton(true);
}

void Ladder::OnVolumeExit(Collider& other) {
  if (!other.sceneObject()->Get<Player>()) return;
  inside_ = false;
  ShowLadderButton(false);
}

void Ladder::Describe(ClassBuilder<Ladder>& c) {
  c.Field("Target", &Ladder::Target)
      .Field("Xrotation", &Ladder::Xrotation)
      .Field("Yrotation", &Ladder::Yrotation)
      .Method("DoTeleportation", &Ladder::DoTeleportation);
}

}  // namespace dh
