/*
 * Lets a route's engine be started from inside its volume: the volume callbacks switch the
 * presence flag and the on-screen start button together, and the frame step reads that flag when K
 * is pressed. Starting also needs the cleared flag, which ExitClear sets and nothing here resets,
 * and a held item of the matching type.
 */
#include "Scripts/EngineTrigger.h"

#include "Scripts/GameManager.h"
#include "Scripts/Player.h"
#include "platform/Controls.h"
#include "platform/Log.h"

namespace dh {

namespace {
void ShowStartButton(bool on) {
  if (GameManager* gm = GameManager::Instance())
    if (gm->StartEngineBtn) gm->StartEngineBtn->SetActivated(on);
}
}  // namespace

void EngineTrigger::SimulateEnterTrigger() {
  isthistrigger = true;
  ShowStartButton(true);
}

void EngineTrigger::SimulateExitTrigger() {
  isthistrigger = false;
  ShowStartButton(false);
}

void EngineTrigger::ExitClear() {
  CanEscape = true;
  Log::Info("engine at '" + sceneObject()->path() + "' is armed: its route is clear");
}

void EngineTrigger::OnVolumeEnter(Collider& other) {
  // Only an object that itself carries a Player counts, so an enemy or a thrown item crossing the
  // volume changes nothing.
  if (other.sceneObject()->Get<Player>()) SimulateEnterTrigger();
}

void EngineTrigger::OnVolumeExit(Collider& other) {
  if (other.sceneObject()->Get<Player>()) SimulateExitTrigger();
}

void EngineTrigger::OnFrame() {
  // A K press outside the volume ends here, so it shows no message either.
  if (!Keys::Pressed(Keys::K) || !isthistrigger) return;
  GameManager* gm = GameManager::Instance();
  if (!gm) return;
  Item* item = gm->CurrentItem.get();
  if (item && CanEscape && item->itemtype == Key) {
    Log::Info("engine started at '" + sceneObject()->path() + "' with '" + item->sceneObject()->name + "'");
    // No state changes here, so a later K press that passes the same test fires the hook again.
    OnCanEscape.Fire();
  } else {
    Log::Info("the engine at '" + sceneObject()->path() + "' does not start");
    gm->ShowDescriptiontext(Message);
  }
}

void EngineTrigger::Describe(ClassBuilder<EngineTrigger>& c) {
  c.Field("Message", &EngineTrigger::Message)
      .Field("Key", &EngineTrigger::Key)
      .Field("OnCanEscape", &EngineTrigger::OnCanEscape)
      .Method("SimulateEnterTrigger", &EngineTrigger::SimulateEnterTrigger)
      .Method("SimulateExitTrigger", &EngineTrigger::SimulateExitTrigger)
      .Method("ExitClear", &EngineTrigger::ExitClear);
}

}  // namespace dh
