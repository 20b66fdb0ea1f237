/*
 * Relays physics volume callbacks to scene hooks, dropping colliders whose object has no Player.
 */
#include "Scripts/VellTrigger.h"

#include "Scripts/Player.h"

namespace dh {

void VellTrigger::OnVolumeEnter(Collider& other) {
  // No occupancy is remembered, so each qualifying callback fires the hook again.
  if (other.sceneObject()->Get<Player>()) OnEnter.Fire();
}

void VellTrigger::OnVolumeExit(Collider& other) {
  if (other.sceneObject()->Get<Player>()) OnExit.Fire();
}

void VellTrigger::Describe(ClassBuilder<VellTrigger>& c) {
  c.Field("OnEnter", &VellTrigger::OnEnter).Field("OnExit", &VellTrigger::OnExit);
}

}  // namespace dh
