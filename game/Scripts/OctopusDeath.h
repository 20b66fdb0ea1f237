#pragma once
// The octopus in the water: seizing the player (PlayerGot, called by the scene) ends the day
// as an enemy's capture does; its cut-scene camera goes off and the player comes back 2 s later.
#include "platform/Registry.h"
#include "platform/Script.h"

namespace dh {

class OctopusDeath : public Script {
 public:
  void PlayerGot();
  void DeactivateCamera();

  static void Describe(ClassBuilder<OctopusDeath>& c);
};

}  // namespace dh
