#pragma once
// The controller of the main menu. For now it only starts the game (the play button); the
// settings widgets, their polling and the quit button come with the main menu itself.
#include "platform/Audio.h"
#include "platform/Script.h"
#include "platform/Registry.h"

namespace dh {

class MenuManager : public Script {
 public:
  Ref<AudioSource> BtnClickAS;  // the click every handler plays

  /// The play button: the click, an interstitial opportunity, then "GameScene" at once.
  void GoToGameScene();

  static void Describe(ClassBuilder<MenuManager>& c);
};

}  // namespace dh
