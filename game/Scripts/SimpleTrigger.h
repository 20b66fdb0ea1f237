#pragma once
// A shootable button: a projectile entering its trigger volume fires OnButtonHit.
#include "platform/Events.h"
#include "platform/Script.h"
#include "platform/Physics.h"

namespace dh {

class SimpleTrigger : public Script {
 public:
  SceneHook OnButtonHit;

  void OnVolumeEnter(Collider& other) override;

  static void Describe(ClassBuilder<SimpleTrigger>& c);
};

}  // namespace dh
