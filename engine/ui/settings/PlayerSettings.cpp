/*
 * Holds the settings in effect in one shared copy, g_values, and passes each value on to the
 * camera, audio, captions, touch or render code that uses it. Load fills the copy from the
 * preference store first and applies it afterwards; a setter changes the copy, then the store,
 * then the engine, so both receive the limited value. Volumes and display flags go out as groups
 * read from the copy, which must therefore be updated before they are sent. Field of view is
 * written into Camera objects, so it is applied again at scene load.
 */
#include "engine/ui/settings/PlayerSettings.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/Captions.h"
#include "engine/core/World.h"
#include "engine/render/RenderClasses.h"
#include "engine/ui/TouchMode.h"
#include "platform/Character.h"
#include "platform/Log.h"
#include "platform/Render.h"
#include "platform/Stores.h"

namespace dh::settings {

namespace {

// These strings are the stored keys: renaming one makes settings already saved under it read as
// defaults.
constexpr const char* kSensitivity = "Sensitivity";
constexpr const char* kInvertLook = "InvertLook";
constexpr const char* kFieldOfView = "FieldOfView";
constexpr const char* kMasterVolume = "MasterVolume";
constexpr const char* kMusicVolume = "MusicVolume";
constexpr const char* kEffectsVolume = "EffectsVolume";
constexpr const char* kFullscreen = "Fullscreen";
constexpr const char* kVsync = "Vsync";
constexpr const char* kTouchControls = "TouchControls";
constexpr const char* kCaptions = "Captions";
constexpr const char* kBrightness = "Brightness";

Values g_values;
// Empty until SetDisplayHandler installs one; calling an empty std::function throws, hence the
// test in ApplyDisplay.
std::function<void(bool, bool)> g_display;

// The finite test comes first because std::clamp lets NaN through. With limits 50 and 100 and
// fallback 60, 250 gives 100, while NaN or infinity gives 60.
float Limit(float v, float lo, float hi, float fallback) { return std::isfinite(v) ? std::clamp(v, lo, hi) : fallback; }

void ApplyMix() { audio::SetMix({g_values.masterVolume, g_values.musicVolume, g_values.effectsVolume}); }
void ApplyDisplay() {
  if (g_display) g_display(g_values.fullscreen, g_values.vsync);
}

}  // namespace

const Values& Current() { return g_values; }

// Nothing is applied until every field is read, since ApplyMix and ApplyDisplay send several
// fields at once and would otherwise pass on old ones.
void Load() {
  Values d;
  g_values.sensitivity = Limit(Preferences::GetFloat(kSensitivity, d.sensitivity), kMinSensitivity, kMaxSensitivity, d.sensitivity);
  g_values.invertLook = Preferences::GetInt(kInvertLook, 0) != 0;
  g_values.fieldOfView = Limit(Preferences::GetFloat(kFieldOfView, d.fieldOfView), kMinFieldOfView, kMaxFieldOfView, d.fieldOfView);
  g_values.masterVolume = Limit(Preferences::GetFloat(kMasterVolume, 1), 0, 1, 1);
  g_values.musicVolume = Limit(Preferences::GetFloat(kMusicVolume, 1), 0, 1, 1);
  g_values.effectsVolume = Limit(Preferences::GetFloat(kEffectsVolume, 1), 0, 1, 1);
  g_values.fullscreen = Preferences::GetInt(kFullscreen, 0) != 0;
  g_values.vsync = Preferences::GetInt(kVsync, 1) != 0;
  // Limited before the cast to the enum below, so a stored 7 becomes 2.
  g_values.touchControls = std::clamp(Preferences::GetInt(kTouchControls, 0), 0, 2);
  g_values.captions = Preferences::GetInt(kCaptions, 0) != 0;
  g_values.brightness = Limit(Preferences::GetFloat(kBrightness, d.brightness), render::kMinBrightness, render::kMaxBrightness,
                              d.brightness);

  CameraController::SetLookSensitivity(g_values.sensitivity);
  CameraController::SetInvertLook(g_values.invertLook);
  ApplyMix();
  ui::SetTouchControlsMode(ui::TouchControlsMode(g_values.touchControls));
  captions::SetOn(g_values.captions);
  render::SetViewBrightness(g_values.brightness);
  ApplyDisplay();
  ApplyFieldOfView();
}

// Refreshes only the copy in g_values; it neither writes the store nor calls the camera
// controllers. A missing key gives the default, not the value held before.
void ReadSensitivity() {
  float d = Values().sensitivity;
  g_values.sensitivity = Limit(Preferences::GetFloat(kSensitivity, d), kMinSensitivity, kMaxSensitivity, d);
}

// Here the fallback is the current value, so NaN leaves the setting as it was, whereas Load falls
// back to the default. The other float setters do the same.
void SetSensitivity(float v) {
  g_values.sensitivity = Limit(v, kMinSensitivity, kMaxSensitivity, g_values.sensitivity);
  Preferences::SetFloat(kSensitivity, g_values.sensitivity);
  CameraController::SetLookSensitivity(g_values.sensitivity);
}

void SetInvertLook(bool on) {
  g_values.invertLook = on;
  Preferences::SetInt(kInvertLook, on ? 1 : 0);
  CameraController::SetInvertLook(on);
}

void SetFieldOfView(float degrees) {
  g_values.fieldOfView = Limit(degrees, kMinFieldOfView, kMaxFieldOfView, g_values.fieldOfView);
  Preferences::SetFloat(kFieldOfView, g_values.fieldOfView);
  ApplyFieldOfView();
}

void SetMasterVolume(float v) {
  g_values.masterVolume = Limit(v, 0, 1, g_values.masterVolume);
  Preferences::SetFloat(kMasterVolume, g_values.masterVolume);
  ApplyMix();
}

void SetMusicVolume(float v) {
  g_values.musicVolume = Limit(v, 0, 1, g_values.musicVolume);
  Preferences::SetFloat(kMusicVolume, g_values.musicVolume);
  ApplyMix();
}

void SetEffectsVolume(float v) {
  g_values.effectsVolume = Limit(v, 0, 1, g_values.effectsVolume);
  Preferences::SetFloat(kEffectsVolume, g_values.effectsVolume);
  ApplyMix();
}

void SetFullscreen(bool on) {
  g_values.fullscreen = on;
  Preferences::SetInt(kFullscreen, on ? 1 : 0);
  ApplyDisplay();
}

void SetVsync(bool on) {
  g_values.vsync = on;
  Preferences::SetInt(kVsync, on ? 1 : 0);
  ApplyDisplay();
}

void SetTouchControls(int32_t mode) {
  g_values.touchControls = std::clamp(mode, 0, 2);
  Preferences::SetInt(kTouchControls, g_values.touchControls);
  ui::SetTouchControlsMode(ui::TouchControlsMode(g_values.touchControls));
}

void SetCaptions(bool on) {
  g_values.captions = on;
  Preferences::SetInt(kCaptions, on ? 1 : 0);
  captions::SetOn(on);
}

void SetBrightness(float v) {
  g_values.brightness = Limit(v, render::kMinBrightness, render::kMaxBrightness, g_values.brightness);
  Preferences::SetFloat(kBrightness, g_values.brightness);
  render::SetViewBrightness(g_values.brightness);
}

// Installing a handler does not call it; it first hears the values at the next Load, SetFullscreen
// or SetVsync.
void SetDisplayHandler(std::function<void(bool, bool)> handler) { g_display = std::move(handler); }

// Without a world there are no cameras to change; the value stays in g_values until SceneLoaded
// applies it. Cameras outside a CameraController's hierarchy keep their own angle.
void ApplyFieldOfView() {
  if (!detail::WorldOrNull()) return;
  for (CameraController* look : FindAll<CameraController>(true))
    for (Camera* camera : look->FindAllBelow<Camera>(true)) camera->fieldOfView = g_values.fieldOfView;
}

void SettingsSystem::SceneLoaded() { ApplyFieldOfView(); }

}  // namespace dh::settings
