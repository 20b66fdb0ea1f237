#pragma once
// The player's settings of the desktop game, kept in the preference store beside the game's own
// keys ("Sensitivity" is the game's look sensitivity, shared with the pause panel's slider):
//
//   key              type   default  range
//   "Sensitivity"    float  1        0.1 .. 10   look sensitivity (the camera controllers)
//   "InvertLook"     int    0        0 / 1       moving up looks down
//   "FieldOfView"    float  60       50 .. 100   degrees, vertical, of the player's camera
//   "MasterVolume"   float  1        0 .. 1      every sound
//   "MusicVolume"    float  1        0 .. 1      the music (looping flat sources)
//   "EffectsVolume"  float  1        0 .. 1      every other sound
//   "Fullscreen"     int    0        0 / 1       the window fills the screen
//   "Vsync"          int    1        0 / 1       frames wait for the display
//   "TouchControls"  int    0        0 auto, 1 always, 2 never
//   "Captions"       int    0        0 / 1       a line for the sounds that matter
//   "Brightness"     float  1        0.5 .. 2    the 3D view's gamma (render::SetViewBrightness)
//
// Each setter limits the value, stores it at once (a closed or killed game keeps it) and
// applies it at once. Load() reads them all and applies them; a stored value out of range or
// unreadable is limited or reads as its default.
#include <cstdint>
#include <functional>

#include "engine/core/Engine.h"

namespace dh::settings {

struct Values {
  float sensitivity = 1;
  bool invertLook = false;
  float fieldOfView = 60;
  float masterVolume = 1, musicVolume = 1, effectsVolume = 1;
  bool fullscreen = false;
  bool vsync = true;
  int32_t touchControls = 0;  // ui::TouchControlsMode
  bool captions = false;
  float brightness = 1;
};

constexpr float kMinSensitivity = 0.1f, kMaxSensitivity = 10;
constexpr float kMinFieldOfView = 50, kMaxFieldOfView = 100;

/// The values in effect.
const Values& Current();
/// Reads every setting from the preference store and applies it.
void Load();

/// Takes the stored "Sensitivity" again (the game stores it too, from its own slider).
void ReadSensitivity();
void SetSensitivity(float v);
void SetInvertLook(bool on);
void SetFieldOfView(float degrees);
void SetMasterVolume(float v);
void SetMusicVolume(float v);
void SetEffectsVolume(float v);
void SetFullscreen(bool on);
void SetVsync(bool on);
void SetTouchControls(int32_t mode);
void SetCaptions(bool on);
void SetBrightness(float v);

/// Where full screen and vsync go (the window installs it while it is open; none headless).
void SetDisplayHandler(std::function<void(bool fullscreen, bool vsync)> handler);

/// Gives the player's field of view to the cameras of the first-person look (the Cameras on and
/// below each CameraController) when a scene loads and whenever the setting changes.
class SettingsSystem final : public EngineSystem {
 public:
  void SceneLoaded() override;
};

/// The cameras of the first-person look take the field of view now.
void ApplyFieldOfView();

}  // namespace dh::settings
