#pragma once
// The controller of the main menu: loads the stored settings and the coin balance into
// Variables when the menu starts, mirrors them into the difficulty dropdown and the dark-mode and
// music toggles, polls those widgets every frame and stores each change, describes the chosen
// difficulty (a level stored on an earlier visit from the start; level 2 forces dark mode on and
// locks its toggle, leaving it gives the player's own choice back), and starts the game or
// quits. When it starts it also has the shops of the scene put the stored skin and mod
// selections on their live materials.
#include <cstdint>

#include "platform/Audio.h"
#include "platform/Registry.h"
#include "platform/Script.h"
#include "platform/UI.h"

namespace dh {

class MenuManager : public Script {
 public:
  Ref<Dropdown> DifficultyOption;  // levels 0, 1 and 2 in that order
  Ref<Text> Description;           // describes the chosen level
  Ref<Toggle> DarkModeToggle;
  Ref<Toggle> MusicToggle;
  Ref<AudioSource> AmbientMusicAS;
  Ref<AudioSource> BtnClickAS;     // the click every handler plays

  static constexpr const char* kLevel0Text = "* Zorva and kettor are not home \n* Now you can explore the house";
  static constexpr const char* kLevel1Text = "* Zorva and kettor move at normal speed";
  static constexpr const char* kLevel2Text = "* Zorva and kettor move faster than you \n* Darker Mode is ON";
  /// The description of `level`; a value outside 0 to 2 reads as level 0.
  static const char* LevelText(int32_t level);

  void OnDifficultyChanged();
  void OnDarkModeToggled(bool value);
  void OnMusicToggleClicked(bool value);
  /// The play button: the click, an interstitial opportunity, then "GameScene" at once.
  void GoToGameScene();
  /// The quit button: the click, then the application ends.
  void Quit();

  void OnFirstFrame() override;
  void OnFrame() override;

  static void Describe(ClassBuilder<MenuManager>& c);

 private:
  void Click();
  void DescribeLevel(int32_t level);
};

}  // namespace dh
