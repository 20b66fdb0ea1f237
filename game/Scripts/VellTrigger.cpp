#include "Scripts/VellTrigger.h"

#include "Scripts/Player.h"

namespace dh {

void VellTrigger::OnVolumeEnter(Collider& other) {
  if (other.gameObject()->GetComponent<Player>()) OnEnter.Invoke();
}

void VellTrigger::OnVolumeExit(Collider& other) {
  if (other.gameObject()->GetComponent<Player>()) OnExit.Invoke();
}

void VellTrigger::Describe(ClassBuilder<VellTrigger>& c) {
  c.Field("OnEnter", &VellTrigger::OnEnter).Field("OnExit", &VellTrigger::OnExit);
}

}  // namespace dh
