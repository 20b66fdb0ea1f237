#pragma once
// The volume where a route's engine can be started: K with the route's key item in hand, once
// the route is cleared (ExitClear), fires the escape hook.
#include <string>

#include "Scripts/Item.h"
#include "platform/Events.h"
#include "platform/Physics.h"
#include "platform/Registry.h"
#include "platform/Script.h"

namespace dh {

class EngineTrigger : public Script {
 public:
  bool isthistrigger = false;  // the player is in the volume (or it was armed by a hook)
  bool CanEscape = false;      // the route is cleared; set by ExitClear
  std::string Message;         // shown when the engine cannot start
  Item::ItemType Key = Item::ItemType::BoatKey;
  SceneHook OnCanEscape;

  void SimulateEnterTrigger();
  void SimulateExitTrigger();
  void ExitClear();

  void OnFrame() override;
  void OnVolumeEnter(Collider& other) override;
  void OnVolumeExit(Collider& other) override;

  static void Describe(ClassBuilder<EngineTrigger>& c);
};

}  // namespace dh
