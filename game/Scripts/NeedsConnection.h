#pragma once
// An online offer's button (a video for coins, a game of the catalogue) while the game plays
// without the internet: greyed out and deaf to clicks, with its usual label swapped for a short
// notice ("needs a connection"). It follows what the internet probe last found, so the button
// comes back by itself when a probe finds the connection again.
//
// It sits on the button's object and owns that button's interactable flag.
#include "platform/Registry.h"
#include "platform/Script.h"
#include "platform/UI.h"

namespace dh {

class NeedsConnection : public Script {
 public:
  Ref<SceneObject> OnlineLabel;   // shown while there is a connection (optional)
  Ref<SceneObject> OfflineLabel;  // shown while there is none: the notice

  void OnCreate() override;
  void OnActivated() override;
  void OnFrame() override;

  static void Describe(ClassBuilder<NeedsConnection>& c);

 private:
  Ref<Button> button_;  // the button on the same object
  int applied_ = -1;    // the state last shown: -1 none yet, 0 online, 1 offline

  void Apply();
};

}  // namespace dh
