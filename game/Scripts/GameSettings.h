#pragma once
// Applies the player's settings when a play-through starts: dark mode (the global fog), the
// music, and the difficulty (level 0 empties the house of enemies, level 2 makes them faster by
// speedFactor); the game scene's music toggle switches the music during play.

#include "platform/Registry.h"
#include "platform/Script.h"
#include "platform/UI.h"

namespace dh {

class EnemyAI;

class GameSettings : public Script {
 public:
  float speedFactor = 1.5f;  // enemy speed multiplier at level 2
  Ref<Toggle> MusicToggle;

  /// How one enemy is made faster: multiplies its walking and running speeds by the factor.

  void OnMusicToggleClicked(bool value);

  void OnCreate() override;
  void OnFirstFrame() override;
  void OnFrame() override;

  static void Describe(ClassBuilder<GameSettings>& c);
};

}  // namespace dh
