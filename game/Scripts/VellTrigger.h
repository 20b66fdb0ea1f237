#pragma once
// A presence volume: the player's body entering fires OnEnter, leaving fires OnExit.
#include "platform/Events.h"
#include "platform/Script.h"
#include "platform/Physics.h"

namespace dh {

class VellTrigger : public Script {
 public:
  SceneHook OnEnter;
  SceneHook OnExit;

  void OnVolumeEnter(Collider& other) override;
  void OnVolumeExit(Collider& other) override;

  static void Describe(ClassBuilder<VellTrigger>& c);
};

}  // namespace dh
