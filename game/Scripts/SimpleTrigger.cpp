#include "Scripts/SimpleTrigger.h"

#include "Scripts/Bullet.h"
#include "platform/Log.h"

namespace dh {

void SimpleTrigger::OnVolumeEnter(Collider& other) {
  // Only a projectile's own collider counts, not one of its parents'.
  if (!other.sceneObject()->Get<Bullet>()) return;
  Log::Info("'" + other.sceneObject()->name + "' hit the shootable button '" + sceneObject()->path() + "'");
  OnButtonHit.Fire();
}

void SimpleTrigger::Describe(ClassBuilder<SimpleTrigger>& c) { c.Field("OnButtonHit", &SimpleTrigger::OnButtonHit); }

}  // namespace dh
