/*
 * Carries values both ways between the settings store and the panel's widgets. OnCreate sets the
 * sliders' ranges and then subscribes to the widgets; OnActivated has ShowValues copy the stored
 * values in. A player's change goes from the widget's changed event to a settings setter, and for
 * sliders on to ShowValues, so the labels follow the drag. The setters that ShowValues uses are
 * the quiet ones, which keeps that path from looping.
 */
#include "engine/ui/settings/SettingsPanel.h"

#include <cmath>
#include <cstdio>

#include "engine/render/RenderClasses.h"
#include "engine/ui/settings/PlayerSettings.h"
#include "engine/ui/settings/QuitAction.h"

namespace dh {

namespace {

// The format must take exactly one double. Text beyond 31 characters is cut off, not written past
// the buffer.
std::string Format(const char* format, float v) {
  char text[32];
  std::snprintf(text, sizeof text, format, double(v));
  return text;
}

void Label(const Ref<Text>& label, const std::string& text) {
  if (Text* t = label.get()) t->SetText(text);
}

// Rounds before printing, so halves go up: 0.125 gives 12.5, then 13 and "13%", where "%.0f" alone
// could print 12.
std::string Percent(float v) { return Format("%.0f%%", std::round(v * 100)); }

}  // namespace

void SettingsPanel::OnCreate() {
  // A list already given by the scene is kept. The choice reaches SetTouchControls as a number, so
  // the order of the entries matters.
  if (Dropdown* d = touchControls.get(); d && d->options().empty()) d->SetOptions({"Automatic", "Always", "Never"});
  if (Slider* s = sensitivity.get()) {
    s->SetMinValue(settings::kMinSensitivity);
    s->SetMaxValue(settings::kMaxSensitivity);
  }
  if (Slider* s = fieldOfView.get()) {
    s->SetMinValue(settings::kMinFieldOfView);
    s->SetMaxValue(settings::kMaxFieldOfView);
    // The label prints no decimals, so whole degrees keep the label and the stored value the same.
    s->SetIntegersOnly(true);
  }
  if (Slider* s = brightness.get()) {
    s->SetMinValue(render::kMinBrightness);
    s->SetMaxValue(render::kMaxBrightness);
  }
  for (const Ref<Slider>* volume : {&masterVolume, &musicVolume, &effectsVolume})
    if (Slider* s = volume->get()) {
      s->SetMinValue(0);
      s->SetMaxValue(1);
    }
  // Comes last, so that on the first run nothing the range setters do to a slider can reach the
  // store.
  Subscribe();
}

void SettingsPanel::OnActivated() { ShowValues(); }

void SettingsPanel::ShowValues() {
  settings::ReadSensitivity();  // the game's pause slider stores it too
  const settings::Values& v = settings::Current();
  // A notifying setter would run the slider's handler, which calls ShowValues again.
  if (Slider* s = sensitivity.get()) s->SetValueQuietly(v.sensitivity);
  if (Toggle* t = invertLook.get()) t->SetIsOnQuietly(v.invertLook);
  if (Slider* s = fieldOfView.get()) s->SetValueQuietly(v.fieldOfView);
  if (Slider* s = masterVolume.get()) s->SetValueQuietly(v.masterVolume);
  if (Slider* s = musicVolume.get()) s->SetValueQuietly(v.musicVolume);
  if (Slider* s = effectsVolume.get()) s->SetValueQuietly(v.effectsVolume);
  if (Toggle* t = fullscreen.get()) t->SetIsOnQuietly(v.fullscreen);
  if (Toggle* t = vsync.get()) t->SetIsOnQuietly(v.vsync);
  if (Dropdown* d = touchControls.get()) {
    d->SetValueQuietly(v.touchControls);
    d->RefreshCaption();
  }
  if (Toggle* t = captions.get()) t->SetIsOnQuietly(v.captions);
  if (Slider* s = brightness.get()) s->SetValueQuietly(v.brightness);
  if (Image* mark = brightnessMark.get()) {
    // ShownLevel is given only the mark's level, so the brightness must be stored before this
    // runs; the slider's handler calls its setter first for that reason.
    float shown = render::ShownLevel(kBrightnessMarkLevel);
    mark->color = {shown, shown, shown, 1};
  }
  Label(sensitivityValue, Format("%.1f", v.sensitivity));
  // The two escaped bytes are the degree sign in UTF-8: 75 shows as "75°".
  Label(fieldOfViewValue, Format("%.0f\xC2\xB0", v.fieldOfView));
  Label(masterVolumeValue, Percent(v.masterVolume));
  Label(musicVolumeValue, Percent(v.musicVolume));
  Label(effectsVolumeValue, Percent(v.effectsVolume));
  Label(brightnessValue, Percent(v.brightness));
}

void SettingsPanel::Subscribe() {
  // A second pass would add every handler again, and each change would then be stored twice.
  if (subscribed_) return;
  subscribed_ = true;
  auto slider = [this](const Ref<Slider>& s, void (*set)(float)) {
    // The value is stored first and then read back, so the labels show what the store holds. The
    // setter's pointer is captured by copy because the handler outlives this call.
    if (Slider* w = s.get()) w->changed.Subscribe([this, set](float v) { set(v); ShowValues(); }, this);
  };
  auto toggle = [this](const Ref<Toggle>& t, void (*set)(bool)) {
    // Toggles have no value label, so nothing needs to be shown again.
    if (Toggle* w = t.get()) w->changed.Subscribe([set](bool on) { set(on); }, this);
  };
  slider(sensitivity, settings::SetSensitivity);
  slider(fieldOfView, settings::SetFieldOfView);
  slider(masterVolume, settings::SetMasterVolume);
  slider(musicVolume, settings::SetMusicVolume);
  slider(effectsVolume, settings::SetEffectsVolume);
  slider(brightness, settings::SetBrightness);
  toggle(invertLook, settings::SetInvertLook);
  toggle(fullscreen, settings::SetFullscreen);
  toggle(vsync, settings::SetVsync);
  toggle(captions, settings::SetCaptions);
  if (Dropdown* d = touchControls.get()) d->changed.Subscribe([](int32_t mode) { settings::SetTouchControls(mode); }, this);
}

void SettingsPanel::Describe(ClassBuilder<SettingsPanel>& c) {
  // These strings are the names the fields are described under, so renaming a member need not
  // change them.
  c.Field("sensitivity", &SettingsPanel::sensitivity)
      .Field("invertLook", &SettingsPanel::invertLook)
      .Field("fieldOfView", &SettingsPanel::fieldOfView)
      .Field("masterVolume", &SettingsPanel::masterVolume)
      .Field("musicVolume", &SettingsPanel::musicVolume)
      .Field("effectsVolume", &SettingsPanel::effectsVolume)
      .Field("fullscreen", &SettingsPanel::fullscreen)
      .Field("vsync", &SettingsPanel::vsync)
      .Field("touchControls", &SettingsPanel::touchControls)
      .Field("captions", &SettingsPanel::captions)
      .Field("sensitivityValue", &SettingsPanel::sensitivityValue)
      .Field("fieldOfViewValue", &SettingsPanel::fieldOfViewValue)
      .Field("masterVolumeValue", &SettingsPanel::masterVolumeValue)
      .Field("musicVolumeValue", &SettingsPanel::musicVolumeValue)
      .Field("effectsVolumeValue", &SettingsPanel::effectsVolumeValue)
      .Field("brightness", &SettingsPanel::brightness)
      .Field("brightnessMark", &SettingsPanel::brightnessMark)
      .Field("brightnessValue", &SettingsPanel::brightnessValue);
}

void RegisterSettingsClasses() {
  static bool done = false;
  if (done) return;
  done = true;
  Registry::Register<SettingsPanel>("SettingsPanel");
  Registry::Register<QuitAction>("QuitAction");
}

}  // namespace dh
