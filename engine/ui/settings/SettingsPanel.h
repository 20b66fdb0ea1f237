#pragma once
// The settings panel's component: it binds the panel's widgets to the player's settings
// (engine/ui/settings/PlayerSettings.h). Each time the panel shows, its widgets take the values in
// effect (without notifying anyone); each change the player makes is stored and applied at once.
// Every widget is optional, so a scene may offer only some settings. Scene data: the panel part
// scenes/parts/SettingsPanel.json, which any scene may include.
#include <cstdint>
#include <string>

#include "platform/Registry.h"
#include "platform/UI.h"

namespace dh {

/// The shade of the brightness picture's mark, as the 3D view shades it (before the brightness).
constexpr float kBrightnessMarkLevel = 0.045f;

class SettingsPanel final : public Component {
 public:
  Ref<Slider> sensitivity;     // 0.1 .. 10
  Ref<Toggle> invertLook;
  Ref<Slider> fieldOfView;     // degrees, 50 .. 100
  Ref<Slider> masterVolume;    // 0 .. 1 each
  Ref<Slider> musicVolume;
  Ref<Slider> effectsVolume;
  Ref<Toggle> fullscreen;
  Ref<Toggle> vsync;
  Ref<Dropdown> touchControls;  // Automatic, Always, Never
  Ref<Toggle> captions;
  Ref<Slider> brightness;       // 0.5 .. 2, the 3D view's gamma
  // The picture beside the brightness slider: a mark a shade above black on black, shown as the
  // 3D view would show that shade, so the player sets the brightness where it is barely visible.
  Ref<Image> brightnessMark;
  // Labels that show a slider's value as it moves ("1.5", "75°", "80%").
  Ref<Text> sensitivityValue;
  Ref<Text> fieldOfViewValue;
  Ref<Text> masterVolumeValue;
  Ref<Text> musicVolumeValue;
  Ref<Text> effectsVolumeValue;
  Ref<Text> brightnessValue;

  void OnCreate() override;
  void OnActivated() override;
  static void Describe(ClassBuilder<SettingsPanel>& c);

 private:
  void ShowValues();
  void Subscribe();
  bool subscribed_ = false;
};

/// Registers SettingsPanel and QuitAction (once; safe to call again).
void RegisterSettingsClasses();

}  // namespace dh
