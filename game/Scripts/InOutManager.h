#pragma once
// The volume beside a vehicle where the player gets in and out. The player's body entering it
// registers it with the game manager, leaving clears the registration.
#include <memory>

#include "platform/Events.h"
#include "platform/TouchControls.h"
#include "platform/Script.h"
#include "platform/Physics.h"

namespace dh {

class InOutManager : public Script {
 public:
  Ref<SceneObject> CameraControl;  // the vehicle's camera, shown while the player is inside
  SceneHook OnGettingIn;
  SceneHook OnGettingOut;
  std::shared_ptr<Sprite> SpriteIn;   // get-in button icon for this vehicle
  std::shared_ptr<Sprite> SpriteOut;  // get-out button icon for this vehicle

  void OnVolumeEnter(Collider& other) override;
  void OnVolumeExit(Collider& other) override;

  static void Describe(ClassBuilder<InOutManager>& c);
};

}  // namespace dh
