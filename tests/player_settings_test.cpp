// The player's settings: the settings panel's widgets store each change at once and apply it
// at once, and the next start reads every one back and applies it again.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/audio/AudioBackend.h"
#include "engine/core/TestAccess.h"
#include "engine/render/RenderClasses.h"
#include "engine/ui/settings/PlayerSettings.h"
#include "engine/ui/settings/SettingsPanel.h"
#include "engine/ui/TouchMode.h"
#include "platform/Character.h"
#include "platform/Render.h"
#include "platform/Stores.h"
#include "platform/UI.h"
#include "support/Sim.h"

namespace dh {
namespace {

// The settings panel over a first-person look with its camera.
const char* kScene = R"({"include": ["parts/SettingsPanel.json"], "objects": [
  {"name": "Player", "components": [{"type": "CameraController"}], "children": [
    {"name": "Eyes", "components": [{"type": "Camera", "fieldOfView": 60}]}]},
  {"name": "Elsewhere", "components": [{"type": "Camera", "fieldOfView": 40}]}
]})";

// Finds an object by its full path, the first match in list order, and returns null when there is
// none. The tests dereference the result at once, so a path given here has to match the scene's
// names exactly.
SceneObject* Obj(const std::string& path) {
  for (SceneObject* g : TestAccess::LiveObjects(true))
    if (g->path() == path) return g;
  return nullptr;
}

// A stored float, or a stored integer (an integer does not read as a float).
float Stored(const char* key) {
  // NaN marks "no float under this key", since no expected value here is NaN; a default such as 0
  // could be taken for a stored 0. A key that is absent in both forms ends up as -99, which no
  // case expects either.
  float f = Preferences::GetFloat(key, std::nanf(""));
  return std::isnan(f) ? float(Preferences::GetInt(key, -99)) : f;
}

// Row("VsyncRow", "VsyncToggle") gives "SettingsPanel/Panel/Window/VsyncRow/VsyncToggle". The
// widget part may itself be a path, as in "Picture/Mark".
std::string Row(const std::string& row, const std::string& widget) { return "SettingsPanel/Panel/Window/" + row + "/" + widget; }

// Settings, audio mix, look options and touch mode are reached through global functions and
// outlive a test, so each test starts from a Load and ends by putting the defaults back.
class PlayerSettingsTest : public ::testing::Test {
 protected:
  // The handler is installed before Load, so that display settings applied while loading can reach
  // the two flags below.
  void SetUp() override {
    settings::SetDisplayHandler([this](bool fs, bool vs) {
      fullscreen = fs;
      vsync = vs;
    });
    settings::Load();  // defaults: nothing stored in the fresh data folder
    Open();
  }
  void TearDown() override {
    // The handler holds this fixture's address. It has to go before the Load below and before the
    // fixture is destroyed, or a later call would write into a dead object.
    settings::SetDisplayHandler(nullptr);
    Stores::Close();
    settings::Load();  // back to the defaults for the next test
  }
  // Loads the scene, opens the panel and runs one frame, after which the tests read the widgets. A
  // failed load ends only this helper: in SetUp it also makes gtest skip the test body, but a
  // caller of Restart carries on.
  void Open() {
    ASSERT_TRUE(sim.Load(kScene, "Settings.json")) << sim.lastError();
    Obj("SettingsPanel/Panel")->SetActivated(true);
    sim.Frame();
  }
  // A restart: the store is opened afresh, the settings are read and the scene loads again.
  void Restart() {
    Stores::Close();
    settings::Load();
    Open();
  }
  // Looked up on every call, because Restart loads the scene again and a pointer kept from before
  // would belong to the old one.
  Camera* eyes() { return Obj("Player/Eyes")->Get<Camera>(); }

  // The two flags hold what the display handler was last told. They start with the same values as
  // the default toggles: full screen off, vsync on.
  test::Sim sim;
  bool fullscreen = false, vsync = true;
};

TEST_F(PlayerSettingsTest, TheFirstStartHasTheDefaultsInEffectAndOnThePanel) {
  EXPECT_FLOAT_EQ(CameraController::LookSensitivity(), 1);
  EXPECT_FALSE(CameraController::InvertLook());
  EXPECT_FLOAT_EQ(eyes()->fieldOfView, 60);
  EXPECT_FLOAT_EQ(Obj("Elsewhere")->Get<Camera>()->fieldOfView, 40) << "only the first-person look's camera follows";
  EXPECT_FLOAT_EQ(audio::Mix().master, 1);
  EXPECT_EQ(ui::GetTouchControlsMode(), ui::TouchControlsMode::Auto);
  EXPECT_FALSE(settings::Current().captions);
  EXPECT_FALSE(Obj(Row("FullscreenRow", "FullscreenToggle"))->Get<Toggle>()->isOn());
  EXPECT_TRUE(Obj(Row("VsyncRow", "VsyncToggle"))->Get<Toggle>()->isOn());
  EXPECT_EQ(Obj(Row("TouchControlsRow", "TouchControlsDropdown"))->Get<Dropdown>()->selectedText(), "Automatic");
  EXPECT_EQ(Obj("SettingsPanel/Panel/Window/MasterVolumeRow/Value")->Get<Text>()->text, "100%");
}

// Runs in two passes over one table: first each change is made and checked, then a single restart
// follows and all settings are checked together. A setting that overwrote another's key would
// therefore show up in the second pass.
TEST_F(PlayerSettingsTest, EachSettingIsStoredAtOnceAppliedAtOnceAndAgainAtTheNextStart) {
  // The actions and checks are functions, not widget pointers, because they must find their
  // objects anew in the scene loaded by the restart.
  struct Case {
    const char* what;
    std::function<void()> change;      // what the player does on the panel
    const char* key;
    float stored;                      // in the preference store right after
    std::function<bool()> applied;     // in effect (checked at once and after the restart)
    std::function<bool()> shown;       // the panel shows it after the restart
  };
  // Drag takes a position along the track, so the value is turned into a fraction of the slider's
  // range: on a slider from 0 to 10, the value 4 would be 0.4. The inner function captures copies
  // of the names, as the strings passed in are gone once the table is built.
  auto slide = [](const std::string& row, const std::string& name, float value) {
    return [=] {
      Slider* s = Obj(Row(row, name))->Get<Slider>();
      s->Drag((value - s->minValue()) / (s->maxValue() - s->minValue()));
    };
  };
  // A click flips the toggle, so the stored result depends on the default: full screen goes from
  // off to 1, vsync from on to 0.
  auto click = [](const std::string& row, const std::string& name) { return [=] { UI::Click(Obj(Row(row, name))); }; };
  // The tolerance absorbs the rounding from turning the value into a fraction and back.
  auto sliderAt = [](const std::string& row, const std::string& name, float v) {
    return [=] { return std::abs(Obj(Row(row, name))->Get<Slider>()->value() - v) < 1e-4f; };
  };
  auto toggleIs = [](const std::string& row, const std::string& name, bool on) {
    return [=] { return Obj(Row(row, name))->Get<Toggle>()->isOn() == on; };
  };
  // Each value differs from its default, so that neither the store check nor the check after the
  // restart can pass on an untouched setting.
  const Case cases[] = {
      {"sensitivity", slide("SensitivityRow", "SensitivitySlider", 4), "Sensitivity", 4,
       [] { return std::abs(CameraController::LookSensitivity() - 4) < 1e-4f; }, sliderAt("SensitivityRow", "SensitivitySlider", 4)},
      {"invert look", click("InvertLookRow", "InvertLookToggle"), "InvertLook", 1, [] { return CameraController::InvertLook(); },
       toggleIs("InvertLookRow", "InvertLookToggle", true)},
      {"field of view", slide("FieldOfViewRow", "FieldOfViewSlider", 85), "FieldOfView", 85,
       [this] { return eyes()->fieldOfView == 85; }, sliderAt("FieldOfViewRow", "FieldOfViewSlider", 85)},
      {"master volume", slide("MasterVolumeRow", "MasterVolumeSlider", 0.5f), "MasterVolume", 0.5f,
       [] { return audio::Mix().master == 0.5f; }, sliderAt("MasterVolumeRow", "MasterVolumeSlider", 0.5f)},
      {"music volume", slide("MusicVolumeRow", "MusicVolumeSlider", 0.25f), "MusicVolume", 0.25f,
       [] { return audio::Mix().music == 0.25f; }, sliderAt("MusicVolumeRow", "MusicVolumeSlider", 0.25f)},
      {"effects volume", slide("EffectsVolumeRow", "EffectsVolumeSlider", 0.75f), "EffectsVolume", 0.75f,
       [] { return audio::Mix().effects == 0.75f; }, sliderAt("EffectsVolumeRow", "EffectsVolumeSlider", 0.75f)},
      {"full screen", click("FullscreenRow", "FullscreenToggle"), "Fullscreen", 1, [this] { return fullscreen; },
       toggleIs("FullscreenRow", "FullscreenToggle", true)},
      {"vsync", click("VsyncRow", "VsyncToggle"), "Vsync", 0, [this] { return !vsync; }, toggleIs("VsyncRow", "VsyncToggle", false)},
      {"touch controls", [] { Obj(Row("TouchControlsRow", "TouchControlsDropdown"))->Get<Dropdown>()->Choose(2); }, "TouchControls", 2,
       [] { return ui::GetTouchControlsMode() == ui::TouchControlsMode::Never; },
       [] { return Obj(Row("TouchControlsRow", "TouchControlsDropdown"))->Get<Dropdown>()->selectedText() == "Never"; }},
      {"captions", click("CaptionsRow", "CaptionsToggle"), "Captions", 1, [] { return settings::Current().captions; },
       toggleIs("CaptionsRow", "CaptionsToggle", true)},
      {"brightness", slide("BrightnessRow", "BrightnessSlider", 1.5f), "Brightness", 1.5f,
       [] { return std::abs(render::ViewBrightness() - 1.5f) < 1e-4f; }, sliderAt("BrightnessRow", "BrightnessSlider", 1.5f)},
  };
  for (const Case& c : cases) {
    c.change();
    // Checked first and fatally: for an absent key Stored would only report -99, which says less
    // about the cause.
    ASSERT_TRUE(Preferences::Has(c.key)) << c.what;
    EXPECT_NEAR(Stored(c.key), c.stored, 1e-4) << c.what;
    EXPECT_TRUE(c.applied()) << c.what << ", at once";
  }
  // The next start: the defaults are in effect until the store is read.
  settings::SetDisplayHandler(nullptr);
  // The engine's values are put back directly, past the settings, so the stored ones stay as they
  // are and the checks after the restart depend on Load applying them. Field of view needs no such
  // step, because the scene is loaded again with its camera at 60.
  CameraController::SetLookSensitivity(1);
  CameraController::SetInvertLook(false);
  audio::SetMix({});
  ui::SetTouchControlsMode(ui::TouchControlsMode::Auto);
  render::SetViewBrightness(1);
  fullscreen = false;
  vsync = true;
  // Attached again before Restart, so that the loaded display settings reach the flags just reset.
  settings::SetDisplayHandler([this](bool fs, bool vs) {
    fullscreen = fs;
    vsync = vs;
  });
  Restart();
  for (const Case& c : cases) {
    EXPECT_TRUE(c.applied()) << c.what << ", after the restart";
    EXPECT_TRUE(c.shown()) << c.what << ", on the panel after the restart";
  }
  // The two escaped bytes are the degree sign in UTF-8.
  EXPECT_EQ(Obj("SettingsPanel/Panel/Window/FieldOfViewRow/Value")->Get<Text>()->text, "85\xC2\xB0");
}

// Writes to the store directly, as the sliders could not produce these values, and lets Restart
// read them.
TEST_F(PlayerSettingsTest, StoredValuesOutOfRangeAreLimitedAndUnreadableOnesReadAsDefaults) {
  Preferences::SetFloat("Sensitivity", 50);
  Preferences::SetFloat("FieldOfView", 10);
  Preferences::SetFloat("MasterVolume", 3);
  Preferences::SetInt("MusicVolume", 7);  // of the wrong type
  Preferences::SetInt("TouchControls", 9);
  Preferences::SetFloat("Brightness", 9);
  Restart();
  // Both ends are covered: 50 comes down to the upper limit 10, and the field of view of 10 goes
  // up to the lower limit 50.
  EXPECT_FLOAT_EQ(settings::Current().sensitivity, 10);
  EXPECT_FLOAT_EQ(settings::Current().fieldOfView, 50);
  EXPECT_FLOAT_EQ(audio::Mix().master, 1);
  EXPECT_FLOAT_EQ(audio::Mix().music, 1);
  // 9 is past the last mode and is limited to Never, the mode that the dropdown's entry 2 selects.
  EXPECT_EQ(ui::GetTouchControlsMode(), ui::TouchControlsMode::Never);
  EXPECT_FLOAT_EQ(render::ViewBrightness(), render::kMaxBrightness);
}

// The picture beside the slider: its mark is a shade above black at the default, as the view
// shows that shade, and the brighter the setting the plainer it stands out from its black.
TEST_F(PlayerSettingsTest, TheBrightnessPictureShowsItsMarkAsTheViewWouldAtEachSetting) {
  auto mark = [] { return Obj(Row("BrightnessRow", "Picture/Mark"))->Get<Image>()->color.r; };
  auto slide = [](float value) {
    Slider* s = Obj(Row("BrightnessRow", "BrightnessSlider"))->Get<Slider>();
    s->Drag((value - s->minValue()) / (s->maxValue() - s->minValue()));
  };
  settings::SetBrightness(1);  // whatever an earlier test left stored
  // The brightness was set without the slider, so the panel is closed and opened again to be
  // checked as it appears when opened with that setting.
  Obj("SettingsPanel/Panel")->SetActivated(false);
  Obj("SettingsPanel/Panel")->SetActivated(true);
  EXPECT_EQ(Obj(Row("BrightnessRow", "Value"))->Get<Text>()->text, "100%");
  EXPECT_NEAR(mark(), kBrightnessMarkLevel, 1e-4) << "at the default the view shows a shade as it is lit";
  EXPECT_FLOAT_EQ(Obj(Row("BrightnessRow", "Picture"))->Get<Image>()->color.r, 0) << "on black";
  slide(2);
  float bright = mark();
  // The expected curve is the level to the power of 1 / setting: unchanged at 1, a square root at
  // 2 and a square at 0.5. A level below 1 thus rises with the setting.
  EXPECT_NEAR(bright, std::sqrt(kBrightnessMarkLevel), 1e-3);
  EXPECT_EQ(Obj(Row("BrightnessRow", "Value"))->Get<Text>()->text, "200%");
  slide(0.5f);
  EXPECT_LT(mark(), kBrightnessMarkLevel * kBrightnessMarkLevel * 1.01f) << "sunk toward black";
  // Relies on the slider still being at 0.5 from above: 0.25 squared is 0.0625.
  EXPECT_NEAR(render::ShownLevel(0.25f), 0.0625f, 1e-4) << "the view's curve is the mark's";
}

}  // namespace
}  // namespace dh
