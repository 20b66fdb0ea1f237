#include "Scripts/SimpleTrigger.h"

#include "Scripts/Bullet.h"

namespace dh {

void SimpleTrigger::OnVolumeEnter(Collider& other) {
  // Only a projectile's own collider counts, not one of its parents'.
  if (other.sceneObject()->Get<Bullet>()) OnButtonHit.Fire();
}

void SimpleTrigger::Describe(ClassBuilder<SimpleTrigger>& c) { c.Field("OnButtonHit", &SimpleTrigger::OnButtonHit); }

}  // namespace dh
