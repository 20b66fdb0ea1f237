// The main menu's controller on the headless engine: the start-up from the store, the widgets
// polled every frame, the difficulty descriptions, dark mode forced and locked on level 2 and
// given back after, the music, play and quit.
#include <gtest/gtest.h>

#include <string>

#include "Scripts/AdsController.h"
#include "Scripts/MenuManager.h"
#include "Scripts/Variables.h"
#include "engine/audio/AudioLog.h"
#include "platform/Audio.h"
#include "platform/Render.h"
#include "platform/Stores.h"
#include "platform/UI.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::Sim;
using dh::test::TempDir;

namespace {

// Runs MenuManager in a scene that holds just the widgets and sounds it refers to. At start-up,
// values go from Preferences into Variables and on to the widgets; later, a changed widget is
// noticed on the next frame and goes the other way, with fog, mute and a click sound as side
// effects. Since the menu polls, a change to a widget must be followed by a frame before its
// result is checked. Variables and Preferences are reached statically, so the fixture resets the
// first and points the second at a fresh folder.
const char* kMenu = R"({"objects": [
  {"name": "Music", "components": [{"type": "AudioSource", "loop": true, "playOnActivate": false}]},
  {"name": "Click", "components": [{"type": "AudioSource", "clip": "Sounds/Click.wav", "playOnActivate": false}]},
  {"name": "Difficulty", "components": [{"type": "Dropdown", "options": ["Easy", "Normal", "Hard"], "value": 1}]},
  {"name": "Description", "components": [{"type": "Text", "text": "Choose how dangerous the house is"}]},
  {"name": "DarkMode", "components": [{"type": "Toggle", "isOn": false}]},
  {"name": "MusicToggle", "components": [{"type": "Toggle", "isOn": true}]},
  {"name": "Menu", "components": [{"type": "MenuManager", "DifficultyOption": {"ref": "Difficulty"},
     "Description": {"ref": "Description"}, "DarkModeToggle": {"ref": "DarkMode"}, "MusicToggle": {"ref": "MusicToggle"},
     "AmbientMusicAS": {"ref": "Music"}, "BtnClickAS": {"ref": "Click"}}]}]})";

class MenuTest : public ::testing::Test {
 protected:
  // The data folder is set before anything loads, so that stored values come from this test's own
  // folder. Variables are static and would otherwise carry over from the test before.
  void SetUp() override {
    DataFolder::Set(dir.path());
    // The static store as a fresh start of the application holds it.
    Variables::IsDarkMode = Variables::TempDarkModeValue = Variables::IsMusicOn = false;
    Variables::difficulty = Variables::Money = 0;
  }
  // Runs before the fixture's members are destroyed, so the stores are closed while `dir` still
  // exists.
  void TearDown() override { Stores::Close(); }

  // Looks the widgets up anew each time, as a second Load replaces the scene they belong to. The
  // first frame lets start-up finish, and clearing the log after it makes Clicks count only what
  // the test does next.
  void Load() {
    ASSERT_TRUE(sim.Load(kMenu)) << sim.lastError();
    dropdown = FindObject("Difficulty")->Get<Dropdown>();
    dark = FindObject("DarkMode")->Get<Toggle>();
    music = FindObject("MusicToggle")->Get<Toggle>();
    description = FindObject("Description")->Get<Text>();
    sim.Frame();
    AudioLog::Clear();
  }
  size_t Clicks() { return AudioLog::Of("Click").size(); }

  Sim sim;
  TempDir dir;
  Dropdown* dropdown = nullptr;
  Toggle* dark = nullptr;
  Toggle* music = nullptr;
  Text* description = nullptr;
};

// SetUp has zeroed the static values and nothing is stored, so the balance of 100, level 1 and
// music on can only be start-up defaults.
TEST_F(MenuTest, AFirstLaunchShowsLevel1DarkModeOffMusicOnAndABalanceOf100) {
  Load();
  EXPECT_EQ(Variables::Money, 100);
  EXPECT_EQ(Variables::difficulty, 1);
  EXPECT_FALSE(Variables::IsDarkMode);
  EXPECT_TRUE(Variables::IsMusicOn);
  EXPECT_EQ(dropdown->value(), 1);
  EXPECT_FALSE(dark->isOn());
  EXPECT_TRUE(dark->interactable);
  EXPECT_TRUE(music->isOn());
  EXPECT_FALSE(FindObject("Music")->Get<AudioSource>()->mute);
  EXPECT_FALSE(Atmosphere::fog());
  sim.Frames(3);
  EXPECT_EQ(description->text, "Choose how dangerous the house is") << "the description keeps its scene text";
  EXPECT_EQ(Clicks(), 0u);
  EXPECT_FALSE(Preferences::Has("Difficulty")) << "start-up writes nothing";
}

// The level is handled before dark mode within one frame: choosing 2 turns the toggle on, and the
// same frame then notices that change, stores it and clicks again.
TEST_F(MenuTest, Level2InOneFrameLocksDarkModeOnStoresBothAndClicksTwice) {
  Load();
  dropdown->Choose(2);
  sim.Frame();
  EXPECT_EQ(description->text, "* Zorva and kettor move faster than you \n* Darker Mode is ON");
  EXPECT_TRUE(dark->isOn());
  EXPECT_FALSE(dark->interactable);
  EXPECT_TRUE(Variables::IsDarkMode);
  EXPECT_EQ(Preferences::GetInt("IsDarkMode", -1), 1);
  EXPECT_EQ(Preferences::GetInt("Difficulty", -1), 2);
  EXPECT_TRUE(Atmosphere::fog());
  EXPECT_EQ(Clicks(), 2u) << "one for the level, one for dark mode";
  dark->Click();
  sim.Frame();
  EXPECT_TRUE(dark->isOn()) << "the locked toggle ignores the player";
}

TEST_F(MenuTest, BackToLevel1GivesThePlayersDarkModeBackAndUnlocksIt) {
  Load();
  dropdown->Choose(2);
  sim.Frame();
  dropdown->Choose(1);
  sim.Frame();
  EXPECT_EQ(description->text, "* Zorva and kettor move at normal speed");
  EXPECT_FALSE(dark->isOn());
  EXPECT_TRUE(dark->interactable);
  EXPECT_EQ(Preferences::GetInt("IsDarkMode", -1), 0) << "rewritten, as the restore changed it";
  EXPECT_FALSE(Atmosphere::fog());

  dark->Click();  // the player's own choice now
  sim.Frame();
  EXPECT_EQ(Preferences::GetInt("IsDarkMode", -1), 1);
  // Level 2 is entered this time with dark mode on by choice. That value is the one remembered, so
  // going on to level 0 brings back on, where the first round brought back off.
  dropdown->Choose(2);
  sim.Frame();
  dropdown->Choose(0);
  sim.Frame();
  EXPECT_EQ(description->text, "* Zorva and kettor are not home \n* Now you can explore the house");
  EXPECT_TRUE(dark->isOn()) << "the choice held at the entry into level 2";
}

// Choosing level 0 restores the remembered dark mode. No entry into level 2 has set that value
// yet, so it is still the false from SetUp and replaces the stored 1.
TEST_F(MenuTest, Level0InAFreshStartSetsDarkModeOffEvenWhenItWasOn) {
  Preferences::SetInt("IsDarkMode", 1);
  Load();
  EXPECT_TRUE(dark->isOn());
  dropdown->Choose(0);
  sim.Frame();
  EXPECT_FALSE(dark->isOn());
  EXPECT_EQ(Preferences::GetInt("IsDarkMode", -1), 0);
}

TEST_F(MenuTest, StoredValuesAreShownAtStartUpWithTheStoredLevelsDescription) {
  const std::string level0 = MenuManager::kLevel0Text, level1 = MenuManager::kLevel1Text,
                    level2 = MenuManager::kLevel2Text;
  struct Case {
    int difficulty, darkMode, music;
    int shownLevel;
    bool dark, musicOn;
    std::string description;
  };
  // Each row gives the three stored values, then the level, dark mode, music and text expected on
  // screen. Levels 3, 7 and -1 lie outside 0 to 2: they fall back to 0 and are stored again as 0,
  // while dark mode keeps its stored value.
  const Case cases[] = {
      {0, 1, 1, 0, true, true, level0},
      {1, 0, 0, 1, false, false, level1},
      {2, 0, 1, 2, false, true, level2},  // level 2 stored: its dark mode as stored, the toggle not locked
      {2, 7, 0, 2, true, false, level2},  // any non-zero value reads as on
      {3, 0, 1, 0, false, true, level0},  // just above the last level: back to 0, and described as 0
      {7, 1, 1, 0, true, true, level0},   // the stored dark mode stays as it was
      {-1, 0, 1, 0, false, true, level0},
  };
  // Variables are not reset between rows, so each row also shows that start-up overwrites what the
  // last one left there.
  for (const Case& c : cases) {
    SCOPED_TRACE("stored level " + std::to_string(c.difficulty));
    Preferences::SetInt("Difficulty", c.difficulty);
    Preferences::SetInt("IsDarkMode", c.darkMode);
    Preferences::SetInt("IsMusic", c.music);
    Load();
    EXPECT_EQ(description->text, c.description) << "described from the first frame";
    sim.Frames(2);
    EXPECT_EQ(dropdown->value(), c.shownLevel);
    EXPECT_EQ(Variables::difficulty, c.shownLevel);
    EXPECT_EQ(description->text, c.description);
    EXPECT_EQ(dark->isOn(), c.dark);
    EXPECT_TRUE(dark->interactable);
    EXPECT_EQ(music->isOn(), c.musicOn);
    EXPECT_EQ(FindObject("Music")->Get<AudioSource>()->mute, !c.musicOn);
    EXPECT_EQ(Atmosphere::fog(), c.dark);
    EXPECT_EQ(Preferences::GetInt("IsDarkMode", -9), c.darkMode) << "start-up leaves dark mode as stored";
    EXPECT_EQ(Clicks(), 0u) << "nothing changed, so nothing was handled";
    EXPECT_EQ(Preferences::GetInt("Difficulty", -9), c.shownLevel);
    bool inRange = c.difficulty >= 0 && c.difficulty <= 2;
    EXPECT_EQ(sim.log().Count("is not a level", true), inRange ? 0 : 1);
    // Cleared so that the next row counts only its own warning.
    sim.log().Clear();
  }
}

TEST_F(MenuTest, TheMusicToggleStoresMutesAndClicks) {
  Load();
  music->Click();
  sim.Frame();
  EXPECT_FALSE(Variables::IsMusicOn);
  EXPECT_EQ(Preferences::GetInt("IsMusic", -1), 0);
  EXPECT_TRUE(FindObject("Music")->Get<AudioSource>()->mute);
  EXPECT_EQ(Clicks(), 1u);
  music->Click();
  sim.Frame();
  EXPECT_EQ(Preferences::GetInt("IsMusic", -1), 1);
  EXPECT_FALSE(FindObject("Music")->Get<AudioSource>()->mute);
}

TEST_F(MenuTest, PlayAsksForAnInterstitialAndLoadsTheGameAtOnce) {
  // Puts the last advert far in the past, so that the time since then does not hold back a new
  // one.
  AdsController::TimeWhenLastAdsShown = -1000;
  std::string withAds = kMenu;
  // Inserted just after the first bracket, which opens the objects array; the trailing comma joins
  // it to the objects already there.
  withAds.insert(withAds.find("[") + 1, R"({"name": "Ads", "components": [{"type": "AdsController"}]},)");
  ASSERT_TRUE(sim.Load(withAds)) << sim.lastError();
  sim.Frame();
  FindObject("Menu")->Get<MenuManager>()->GoToGameScene();
  EXPECT_TRUE(sim.log().Contains("ready to show")) << "an interstitial was asked for";
  // The new scene becomes current on the next frame, not inside GoToGameScene.
  sim.Frame();
  EXPECT_EQ(Scenes::Current(), "GameScene") << "the game loads without waiting for the advert";
}

// The plain menu scene has no AdsController, so asking for an advert must not be a condition for
// loading the game.
TEST_F(MenuTest, WithoutAnAdComponentPlayStillStartsTheGame) {
  Load();
  FindObject("Menu")->Get<MenuManager>()->GoToGameScene();
  EXPECT_EQ(Clicks(), 1u);
  sim.Frame();
  EXPECT_EQ(Scenes::Current(), "GameScene");
}

TEST_F(MenuTest, QuitClicksAndEndsTheRun) {
  Load();
  FindObject("Menu")->Get<MenuManager>()->Quit();
  // The click is logged within the Quit call itself, while the end of the run is checked one frame
  // later.
  EXPECT_EQ(Clicks(), 1u);
  sim.Frame();
  EXPECT_TRUE(App::isQuitting());
}

}  // namespace
