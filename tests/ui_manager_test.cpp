// The play flow on the headless engine, with the game's real UI part (scenes/parts/CoreUI.json)
// and a small house around it: the capture timeline, the last day and game over, the extra
// day, pause, the look sensitivity, the win and the adverts requested at the breaks.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Scripts/AdsController.h"
#include "Scripts/FadeScreen.h"
#include "Scripts/GameManager.h"
#include "Scripts/Player.h"
#include "Scripts/UIManager.h"
#include "Scripts/Variables.h"
#include "engine/audio/AudioLog.h"
#include "engine/core/TestAccess.h"
#include "platform/Ads.h"
#include "platform/Audio.h"
#include "platform/Character.h"
#include "platform/TouchControls.h"
#include "platform/Physics.h"
#include "platform/Stores.h"
#include "platform/Clock.h"
#include "platform/UI.h"
#include "support/Sim.h"
#include "support/StoreFile.h"

using namespace dh;
using dh::test::Sim;
using dh::test::RawSql;

namespace {

constexpr float kFps = 64;  // 1/64 s is exact in binary: delays land on a known frame
constexpr double kFrame = 1.0 / kFps;

// The house around the UI part: a floor, the player, the game manager with its music.
const char* kHouse = R"({"include": ["parts/CoreUI.json"], "objects": [
  {"name": "Floor", "tag": "Ground", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [20, 1, 20]}]},
  {"name": "Player", "components": [{"type": "CharacterMover"}, {"type": "Player"}]},
  {"name": "Music", "components": [{"type": "AudioSource", "loop": true, "playOnActivate": false}]},
  {"name": "GameManager", "components": [
    {"type": "GameManager", "player": {"ref": "Player"}, "TouchControlsPanel": {"ref": "Canvas/TouchControls"},
     "AmbientMusicAS": {"ref": "Music"}, "InteractionImage": {"ref": "Canvas/HUD/InteractionImage"},
     "DescriptionText": {"ref": "Canvas/HUD/DescriptionText"}},
    {"type": "AudioSource", "playOnActivate": false}]}
]})";

SceneObject* Obj(std::string_view path) { return TestAccess::ObjectAt(path); }
bool Active(std::string_view path) { return TestAccess::ActiveAt(path); }


// The Sim is a member, so each test gets a new one. The pointers are filled by Load and belong to
// the scene it loaded; a second Load in the same test replaces them.
class UIManagerTest : public ::testing::Test {
 protected:
  // Preferences and the static members outlive a single test, so they are put back here. A last
  // advert at -30 s with an interval of 30 s means an advert is due from time 0, which lets the
  // first day make its request.
  void SetUp() override {
    Preferences::Remove("Sensitivity");
    Preferences::Remove("Money");
    Variables::Money = 0;
    UIManager::Sensitivity = 1;
    AdsController::AdsIntervalTime = 30;
    AdsController::TimeWhenLastAdsShown = -30;
    AdsController::Adsincrement = 1;
  }

  /// Loads the house; `before` runs after the creation step and before the first frame.
  void Load(const std::function<void()>& before = {}) {
    ASSERT_TRUE(sim.Load(kHouse, "House.json")) << sim.lastError();
    ui = UIManager::Instance();
    ASSERT_NE(ui, nullptr);
    fader = Obj("Canvas/FadeScreen")->Get<FadeScreen>();
    fadeImage = Obj("Canvas/FadeScreen")->Get<Image>();
    slider = Obj("SettingsPanel/Panel/Window/SensitivityRow/SensitivitySlider")->Get<Slider>();
    body = Obj("Player")->Get<Collider>();
    title = Obj("Canvas/DayCounterPanel/DayCounterText")->Get<Text>();
    ASSERT_TRUE(fader && fadeImage && slider && body && title);
    // The scene above gives Music no clip, so one of 120 s is put in before the first frame;
    // without it the checks on the music would have no clip to play.
    Obj("Music")->Get<AudioSource>()->clip = AudioClip::Create("Ambient", 120);
    // ui is already set at this point, so a test can change DayCounter here and have the first
    // title card show that day.
    if (before) before();
    sim.Frame();
  }

  /// The first day up and running: its fade-in done and its music on.
  void PlayFirstDay() { sim.RunFor(10); }

  /// A capture as an enemy makes it: the controls go, then the blow calls ShowBloodFX(0.1).
  void Capture() {
    Obj("Canvas/TouchControls")->SetActivated(false);
    ui->ShowBloodFX(0.1f);
  }

  /// Runs frames for `seconds` of game time, noting the game time at which each watched
  /// condition first holds.
  struct Watch {
    std::string name;
    std::function<bool()> holds;
  };
  // Conditions are checked after each frame, so a recorded time is that of the frame that brought
  // the change. Once a watch has held, its condition is not called again, and one that does not
  // hold in the time given has no entry. Watches run in list order within a frame, so a later one
  // may use state that an earlier one set.
  std::map<std::string, double> Record(const std::vector<Watch>& watches, double seconds) {
    std::map<std::string, double> first;
    double end = Clock::GameTime() + seconds;
    // The end is measured in game time, so the time scale must not stay at 0 while this runs. The
    // 1e-9 keeps a rounding error in the sum from adding a frame.
    while (Clock::GameTime() < end - 1e-9) {
      sim.Frame();
      for (const Watch& w : watches)
        if (!first.count(w.name) && w.holds()) first[w.name] = Clock::GameTime();
    }
    return first;
  }

  // The count includes the first day's request, so tests that run past that day compare with a
  // count taken beforehand.
  int Requests() { return sim.log().Count("ready to show"); }

  Sim sim{kFps};
  UIManager* ui = nullptr;
  FadeScreen* fader = nullptr;
  Image* fadeImage = nullptr;
  Slider* slider = nullptr;
  Collider* body = nullptr;
  Text* title = nullptr;
};

// The first day runs in steps from the title card: 3.0 s to the fade-in and the controls, 3.1 s to
// the advert request, 3.2 s to the title going away.
TEST_F(UIManagerTest, TheFirstDayShowsItsTitleThenFadesInWithTheControlsAndAnAdvertRequest) {
  Load();
  EXPECT_EQ(title->text, "Day 1");
  EXPECT_TRUE(Active("Canvas/DayCounterPanel"));
  EXPECT_FALSE(Active("Canvas/TouchControls"));
  EXPECT_EQ(fadeImage->color.a, 0) << "the title card shows over a clear fader";
  EXPECT_EQ(Clock::Scale(), 1);
  EXPECT_FALSE(Active("Canvas/ExtraDayPanel")) << "not the last day";

  double t0 = Clock::GameTime();
  auto at = Record({{"fade-in", [&] { return fader->fade && fader->EndValue == 0; }},
                    {"controls", [&] { return Active("Canvas/TouchControls"); }},
                    {"title gone", [&] { return !Active("Canvas/DayCounterPanel"); }},
                    {"advert request", [&] { return Requests() > 0; }}},
                   6);
  // Four entries prove that each watch held; operator[] below would otherwise add a missing one as
  // 0 and compare that.
  ASSERT_EQ(at.size(), 4u);
  EXPECT_NEAR(at["fade-in"] - t0, 3.0, kFrame);
  // Exact equality is meant here: both must be seen in the same frame.
  EXPECT_EQ(at["controls"], at["fade-in"]);
  EXPECT_NEAR(at["title gone"] - at["fade-in"], 0.2, kFrame);
  EXPECT_NEAR(at["advert request"] - at["fade-in"], 0.1, kFrame);
}

// The delays add up from the capture: 0.1 s to the fade-out, 2 s more to the day decision (2.1), 2
// s to the title card (4.1), 3 s to the fade-in and the controls (7.1). The advert request follows
// at 7.2, the title goes at 7.3, and the music starts 5 s after the title card, at 9.1.
TEST_F(UIManagerTest, ACaptureRunsItsWholeTimelineIntoTheNextDay) {
  Load();
  PlayFirstDay();
  AdsController::AdsIntervalTime = 0;  // the first day's advert must not hold back the next one
  int respawns = 0;
  ui->OnRespawn.Subscribe([&] { ++respawns; });
  // Drops the first day's music, so the last Music entry checked at the end has to come from after
  // this point.
  AudioLog::Clear();

  double t0 = Clock::GameTime();
  Capture();
  // At the capture itself.
  EXPECT_FALSE(body->enabled()) << "nothing touches or sees the player any more";
  EXPECT_TRUE(Active("Canvas/BloodFx"));
  EXPECT_FALSE(Obj("Music")->Get<AudioSource>()->isPlaying());
  int requestsBefore = Requests();

  // A latch: right after the capture the day panel is still hidden from day 1, so "title gone" and
  // "fade-in" must wait until the Day 2 card has been seen. The card's watch stands before them in
  // the list, so the latch is set by the time they are checked in a frame.
  bool titleShown = false;
  // The fader is clear before the fade-out as well, so "fader cleared" also asks for day 2. The 11
  // s leave room after the last event, the music at 9.1 s.
  auto at = Record(
      {{"fade-out", [&] { return fader->fade && fader->EndValue == 1; }},
       {"day decision", [&] { return ui->DayCounter == 2; }},
       {"respawn", [&] { return respawns > 0; }},
       {"blood gone", [&] { return !Active("Canvas/BloodFx"); }},
       {"body back", [&] { return body->enabled(); }},
       {"title card", [&] { return titleShown = titleShown || (Active("Canvas/DayCounterPanel") && title->text == "Day 2"); }},
       {"fader cleared", [&] { return ui->DayCounter == 2 && !fader->fade && fadeImage->color.a == 0; }},
       {"fade-in", [&] { return titleShown && fader->fade && fader->EndValue == 0; }},
       {"controls", [&] { return Active("Canvas/TouchControls"); }},
       {"title gone", [&] { return titleShown && !Active("Canvas/DayCounterPanel"); }},
       {"advert request", [&] { return Requests() > requestsBefore; }},
       {"advert shown", [&] { return Ads::Current().kind == Ads::Kind::Interstitial; }},
       {"music", [&] { return Obj("Music")->Get<AudioSource>()->isPlaying(); }}},
      11);

  struct Expected {
    const char* event;
    double at;  // s after the capture call
  };
  for (Expected e : {Expected{"fade-out", 0.1}, Expected{"day decision", 2.1}, Expected{"respawn", 2.1},
                     Expected{"blood gone", 2.1}, Expected{"body back", 2.1}, Expected{"title card", 4.1},
                     Expected{"fader cleared", 4.1}, Expected{"fade-in", 7.1}, Expected{"controls", 7.1},
                     Expected{"title gone", 7.3}, Expected{"advert request", 7.2}, Expected{"advert shown", 7.4},
                     Expected{"music", 9.1}}) {
    SCOPED_TRACE(e.event);
    ASSERT_TRUE(at.count(e.event)) << "never happened";
    // Each delay ends in the first frame at or after it: never early, at most a frame late per step.
    EXPECT_GE(at[e.event] - t0, e.at - 1e-6);
    // Five frames are 5/64 s, about 0.078 s, so the music due at 9.1 s must start before about
    // 9.178 s. That is less than the 0.1 s between the request, the title's end and the advert, so
    // their windows do not overlap and their order is checked as well.
    EXPECT_LT(at[e.event] - t0, e.at + 5 * kFrame);
  }
  EXPECT_EQ(respawns, 1);
  EXPECT_EQ(ui->DayCounter, 2);
  auto plays = AudioLog::Of("Music");
  ASSERT_FALSE(plays.empty());
  EXPECT_NEAR(plays.back().start - t0, 9.1, 2 * kFrame) << "the music starts 5 s after the title card";
}

// The second blow lands 1 s into the first capture, before the day decision at 2.1 s. If it
// scheduled its own, the counter would reach 3 and the player would respawn twice.
TEST_F(UIManagerTest, ASecondCaptureDuringTheFirstDoesNotScheduleASecondDayDecision) {
  Load();
  PlayFirstDay();
  int respawns = 0;
  ui->OnRespawn.Subscribe([&] { ++respawns; });
  Capture();
  sim.RunFor(1);
  Capture();  // a second blow, or a hazard, while the first capture runs
  EXPECT_EQ(sim.log().Count("capture is already in progress"), 1);
  // With the 1 s above this is 10 s after the first capture, past the last step of its timeline at
  // 9.1 s.
  sim.RunFor(9);
  EXPECT_EQ(ui->DayCounter, 2);
  EXPECT_EQ(respawns, 1);
  EXPECT_EQ(title->text, "Day 2");
  // Once the day is decided, the next capture is a capture of its own.
  Capture();
  sim.RunFor(3);
  EXPECT_EQ(ui->DayCounter, 3);
  EXPECT_EQ(respawns, 2);
}

// Four captures of 10 s each take the counter from 1 to 5; the fifth gets no new day, because day
// 5 is the last one.
TEST_F(UIManagerTest, ACaptureOnDayFiveOfFiveEndsTheGame) {
  Load();
  PlayFirstDay();
  for (int day = 1; day < 5; ++day) {
    Capture();
    sim.RunFor(10);
    ASSERT_EQ(ui->DayCounter, day + 1);
  }
  EXPECT_EQ(title->text, "Day 5, Last Day");
  int respawns = 0;
  ui->OnRespawn.Subscribe([&] { ++respawns; });
  AdsController::TimeWhenLastAdsShown = -1000;  // the game-over advert is due
  int requestsBefore = Requests();

  Capture();
  // Just past the day decision at 2.1 s, which here ends the game instead of starting day 6.
  sim.RunFor(2.2f);
  EXPECT_TRUE(Active("Canvas/GameOverPanel"));
  EXPECT_FALSE(Active("Canvas/BloodFx")) << "no blood overlay on the game-over panel";
  EXPECT_FALSE(fader->fade);
  EXPECT_EQ(fadeImage->color.a, 0) << "the game-over panel shows over a clear fader";
  EXPECT_EQ(Clock::Scale(), 0);
  EXPECT_EQ(Requests(), requestsBefore + 1) << "an interstitial is requested at game over";
  EXPECT_EQ(ui->DayCounter, 5) << "no day 6";
  EXPECT_EQ(respawns, 0);

  // The game stands still (the game-over advert is kept up here: its close would set the time
  // scale back to 1, as every advert's close does) and no new day comes.
  Ads::Settings s = Ads::GetSettings();
  s.interstitialSeconds = 1000;
  Ads::Configure(s);
  sim.RunFor(5);
  EXPECT_EQ(Clock::Scale(), 0);
  EXPECT_EQ(ui->DayCounter, 5);
  EXPECT_FALSE(Active("Canvas/DayCounterPanel"));

  // The panel's menu button: time back to 1 and the main menu.
  ASSERT_TRUE(UI::Click(Obj("Canvas/GameOverPanel/MenuBtn")));
  EXPECT_EQ(Clock::Scale(), 1);
  sim.Frame();
  EXPECT_EQ(Scenes::Current(), "MainMenu");
}

// 99 and 100 are the two sides of the price. Accepting takes 100 from the balance, leaving 0, and
// raises MaxDays from 5 to 6, so the capture on day 5 leads to day 6 and not to game over.
TEST_F(UIManagerTest, TheExtraDayIsOfferedFromABalanceOf100OnTheLastDayAndStoredAtOnce) {
  struct Case {
    int balance;
    bool offered;
  };
  for (Case c : {Case{99, false}, Case{100, true}}) {
    SCOPED_TRACE("balance " + std::to_string(c.balance));
    Variables::Money = c.balance;
    Load([&] { ui->DayCounter = 5; });  // the scene starts on its last day
    EXPECT_EQ(title->text, "Day 5, Last Day");
    EXPECT_EQ(Active("Canvas/ExtraDayPanel"), c.offered);
    EXPECT_EQ(Active("Canvas/NotificationIcon"), c.offered);
    if (!c.offered) {
      // Coins that bring the balance to 100 show the offer at once (the coin panel asks).
      Variables::Money = 100;
      ui->ShowExtraDayPanel();
      EXPECT_TRUE(Active("Canvas/ExtraDayPanel"));
      EXPECT_TRUE(Active("Canvas/NotificationIcon"));
    }
    ASSERT_TRUE(UI::Click(Obj("Canvas/ExtraDayPanel/AcceptBtn")));
    EXPECT_EQ(Variables::Money, 0);
    Stores::Close();  // what is on disk, not what a cache holds
    // The default of -1 tells a missing entry from a stored 0.
    EXPECT_EQ(Preferences::GetInt("Money", -1), 0) << "the new balance is stored at once";
    EXPECT_EQ(ui->MaxDays, 6);
    EXPECT_FALSE(Active("Canvas/ExtraDayPanel"));
    EXPECT_FALSE(Active("Canvas/NotificationIcon"));
    EXPECT_EQ(title->text, "Day 5, Last Day") << "the title keeps its wording after a purchase";

    // The 8 s take the day past its title card; the 5 s after the capture take in the decision at
    // 2.1 s and the new title at 4.1 s.
    sim.RunFor(8);
    Capture();
    sim.RunFor(5);
    EXPECT_EQ(ui->DayCounter, 6);
    EXPECT_FALSE(Active("Canvas/GameOverPanel"));
    EXPECT_EQ(title->text, "Day 6, Last Day");
    EXPECT_FALSE(Active("Canvas/ExtraDayPanel")) << "a balance of 0 offers nothing";
  }
}

// A balance of 5000 would pay for the offer, so the day alone decides. Both ways to it are tried,
// the one at the start of the day and a direct call.
TEST_F(UIManagerTest, TheOfferIsNeverShownOnADayOtherThanTheLast) {
  Variables::Money = 5000;
  Load([&] { ui->DayCounter = 4; });
  EXPECT_EQ(title->text, "Day 4");
  EXPECT_FALSE(Active("Canvas/ExtraDayPanel"));
  ui->ShowExtraDayPanel();
  EXPECT_FALSE(Active("Canvas/ExtraDayPanel"));
  EXPECT_FALSE(Active("Canvas/NotificationIcon"));
}

// The capture has run 1 s when the pause comes, so 1.1 s of game time remain to the day decision.
// Six real seconds of pause must not use them up: the decision still comes 2.1 s of game time
// after the capture.
TEST_F(UIManagerTest, PausingHoldsTheCaptureSequenceWhereItIsUntilTheGameResumes) {
  Load();
  PlayFirstDay();
  AdsController::TimeWhenLastAdsShown = static_cast<float>(Clock::RealTime());  // no advert now
  double t0 = Clock::GameTime();
  Capture();
  sim.RunFor(1);
  ASSERT_TRUE(UI::Click(Obj("Canvas/PauseBtn")));
  EXPECT_EQ(Clock::Scale(), 0);
  EXPECT_TRUE(Active("Canvas/PausePanel"));
  double realPaused = Clock::RealTime();
  float heldAlpha = fadeImage->color.a;
  sim.RunFor(6);  // six real seconds of pause
  EXPECT_GE(Clock::RealTime() - realPaused, 6 - 1e-6);
  EXPECT_EQ(ui->DayCounter, 1) << "the day decision waits";
  EXPECT_EQ(fadeImage->color.a, heldAlpha);
  EXPECT_TRUE(Active("Canvas/BloodFx"));
  ASSERT_TRUE(UI::Click(Obj("Canvas/PausePanel/ResumeBtn")));
  EXPECT_EQ(Clock::Scale(), 1);
  EXPECT_FALSE(Active("Canvas/PausePanel"));
  auto at = Record({{"day decision", [&] { return ui->DayCounter == 2; }}}, 2);
  ASSERT_TRUE(at.count("day decision"));
  EXPECT_NEAR(at["day decision"] - t0, 2.1, 2 * kFrame) << "game time stood still while paused";
}

TEST_F(UIManagerTest, AnAdvertRequestedOnPauseClosesWithTheGameStillPausedBehindThePausePanel) {
  Load();
  PlayFirstDay();
  AdsController::TimeWhenLastAdsShown = -1000;
  int requests = Requests();
  int closed = Ads::GetCounters().interstitialsClosed;  // the first day's advert
  ASSERT_TRUE(UI::Click(Obj("Canvas/PauseBtn")));
  EXPECT_EQ(Requests(), requests + 1);
  EXPECT_EQ(Clock::Scale(), 0);
  // Real time is measured because game time stands still. The advert comes up 0.2 s after the
  // request and stays for interstitialSeconds, and closing it must leave the scale at 0 for the
  // pause panel.
  double realStart = Clock::RealTime();
  while (Ads::GetCounters().interstitialsClosed == closed && Clock::RealTime() - realStart < 10) sim.Frame();
  EXPECT_NEAR(Clock::RealTime() - realStart, 0.2 + Ads::GetSettings().interstitialSeconds, 2 * kFrame);
  EXPECT_EQ(Clock::Scale(), 0) << "the game does not run on behind the pause panel";
  EXPECT_TRUE(Active("Canvas/PausePanel"));
  ASSERT_TRUE(UI::Click(Obj("Canvas/PausePanel/ResumeBtn")));
  EXPECT_EQ(Clock::Scale(), 1) << "the resume button starts it again";
}

TEST_F(UIManagerTest, WithoutAnAdsControllerTheBreaksSkipTheirRequest) {
  Load();
  // Removal happens at the end of a frame, so one frame has to run before Instance() can read as
  // null.
  RemoveAtFrameEnd(Obj("AdsController"));
  sim.Frame();
  EXPECT_EQ(AdsController::Instance(), nullptr) << "the registration reads as absent once its object is gone";
  ui->PauseGame();
  EXPECT_EQ(Clock::Scale(), 0);
  EXPECT_EQ(sim.log().Count("no AdsController"), 1);
  ui->UnPauseGame();
  EXPECT_EQ(Clock::Scale(), 1);
  // The first day's own request would come at about 3.1 s and two frames have run, so 0 means that
  // pausing made none.
  EXPECT_EQ(Requests(), 0);
}

TEST_F(UIManagerTest, TheSensitivityIsTakenStoredAndAppliedAsTheSliderMoves) {
  Preferences::SetFloat("Sensitivity", 2.5f);
  Load();
  EXPECT_FLOAT_EQ(UIManager::Sensitivity, 2.5f);
  EXPECT_FLOAT_EQ(slider->value(), 2.5f);
  EXPECT_FLOAT_EQ(CameraController::LookSensitivity(), 2.5f) << "the look rate follows the game's sensitivity";

  ASSERT_TRUE(UI::Click(Obj("Canvas/PauseBtn")));
  ASSERT_TRUE(UI::Click(Obj("Canvas/PausePanel/SettingsBtn")));  // the slider is on the settings panel
  // Drag takes a position from 0 to 1 along the slider. With the range 0.1 to 10, 2.5 lies at
  // about 0.242, and 0.2 more gives about 4.48.
  slider->Drag(slider->fraction() + 0.2f);
  float moved = slider->value();
  EXPECT_GT(moved, 2.5f);
  EXPECT_FLOAT_EQ(UIManager::Sensitivity, moved) << "taken at once, while the game is still paused";
  EXPECT_FLOAT_EQ(Preferences::GetFloat("Sensitivity"), moved) << "stored at once: closing the game now keeps it";
  EXPECT_FLOAT_EQ(CameraController::LookSensitivity(), moved);
  ASSERT_TRUE(UI::Click(Obj("Canvas/PausePanel/ResumeBtn")));
  EXPECT_FLOAT_EQ(UIManager::Sensitivity, moved);
  EXPECT_FLOAT_EQ(Preferences::GetFloat("Sensitivity"), moved);
  EXPECT_FLOAT_EQ(CameraController::LookSensitivity(), moved);

  // The value is set from code this time and the scene is left right after, so it must be stored
  // by the time GoToMainMenu returns.
  slider->SetValue(0.5f);
  ui->GoToMainMenu();
  EXPECT_FLOAT_EQ(Preferences::GetFloat("Sensitivity"), 0.5f);
  EXPECT_FLOAT_EQ(CameraController::LookSensitivity(), 0.5f);
}

TEST_F(UIManagerTest, AStoredSensitivityIsLimitedByTheSliderAndAnUnreadableOneReadsAsOne) {
  struct Case {
    const char* label;
    std::function<void()> store;
    float expected;
  };
  // RawSql writes rows past the typed setters. SQLite reads 9e999 as infinity; 1e300 is finite as
  // a double but beyond the largest float, about 3.4e38. The last case stores an integer under the
  // name, which must not be read as a float 4.
  const std::vector<Case> cases = {
      {"above the range", [] { Preferences::SetFloat("Sensitivity", 25); }, 10},
      {"below the range", [] { Preferences::SetFloat("Sensitivity", 0.01f); }, 0.1f},
      {"absent", [] { Preferences::Remove("Sensitivity"); }, 1},
      {"infinite", [] { RawSql("INSERT OR REPLACE INTO preferences (name, kind, value) VALUES ('Sensitivity', 'float', 9e999)"); }, 1},
      {"not a number", [] { RawSql("INSERT OR REPLACE INTO preferences (name, kind, value) VALUES ('Sensitivity', 'float', NULL)"); }, 1},
      {"beyond a float", [] { RawSql("INSERT OR REPLACE INTO preferences (name, kind, value) VALUES ('Sensitivity', 'float', 1e300)"); }, 1},
      {"text", [] { RawSql("INSERT OR REPLACE INTO preferences (name, kind, value) VALUES ('Sensitivity', 'float', 'fast')"); }, 1},
      {"an integer entry", [] { Preferences::Remove("Sensitivity"); Preferences::SetInt("Sensitivity", 4); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    c.store();
    Load();
    EXPECT_FLOAT_EQ(UIManager::Sensitivity, c.expected);
    EXPECT_TRUE(std::isfinite(CameraController::LookSensitivity()));
    // Closing the stores makes the next read come from disk; -1 would show that nothing was
    // written back.
    Stores::Close();
    EXPECT_FLOAT_EQ(Preferences::GetFloat("Sensitivity", -1), c.expected) << "stored back at once";
  }
}

// The wait is 2 s of game time: 1 s, then 3 s at scale 0 that add nothing, then 0.9 s make 1.9,
// still in the house; 0.2 s more make 2.1 and the menu is there.
TEST_F(UIManagerTest, TheWinShowsItsPanelAndTheMenuFollowsTwoSecondsOfGameTimeLater) {
  Load();
  PlayFirstDay();
  AdsController::TimeWhenLastAdsShown = static_cast<float>(Clock::RealTime());
  ui->OnGameWin();
  EXPECT_EQ(sim.log().Count("Congratulations"), 1);
  EXPECT_TRUE(Active("Canvas/GameWinPanel"));
  sim.RunFor(1);
  Clock::SetScale(0);  // a pause on the win panel holds the way back too
  sim.RunFor(3);
  EXPECT_EQ(Scenes::Current(), "House");
  Clock::SetScale(1);
  sim.RunFor(0.9f);
  EXPECT_EQ(Scenes::Current(), "House");
  sim.RunFor(0.2f);
  EXPECT_EQ(Scenes::Current(), "MainMenu");
  EXPECT_EQ(Clock::Scale(), 1);
}

TEST_F(UIManagerTest, EscapeDoesNothingWhileTheGameOverOrTheWinPanelIsUp) {
  struct Case {
    const char* what;
    std::function<void(UIManager*)> end;
    const char* panel;
    float scale;  // the time scale the end leaves
  };
  for (const Case& c : {Case{"game over", [](UIManager* u) { u->OnGameOver(); }, "Canvas/GameOverPanel", 0},
                        Case{"win", [](UIManager* u) { u->OnGameWin(); }, "Canvas/GameWinPanel", 1}}) {
    Load();
    PlayFirstDay();
    // Escape is shown to open and close the pause panel first, so its silence after the end is due
    // to the end.
    sim.PressKey(Keys::Escape);  // in play, Escape pauses
    sim.Frame();
    ASSERT_TRUE(Active("Canvas/PausePanel")) << c.what;
    sim.PressKey(Keys::Escape);
    sim.Frame();
    ASSERT_FALSE(Active("Canvas/PausePanel")) << c.what;
    c.end(ui);
    sim.PressKey(Keys::Escape);
    sim.Frame();
    EXPECT_TRUE(Active(c.panel)) << c.what;
    EXPECT_FALSE(Active("Canvas/PausePanel")) << c.what << ": no pause panel over it";
    EXPECT_EQ(Clock::Scale(), c.scale) << c.what;
  }
}

TEST(PlayFlowScenes, TheUIPartRunsItsDaysWithoutAGameManagerOrAPlayer) {
  Sim sim(kFps);
  ASSERT_TRUE(sim.Load(R"({"include": ["parts/CoreUI.json"]})", "UIOnly.json")) << sim.lastError();
  sim.RunFor(4);
  UIManager* ui = UIManager::Instance();
  ASSERT_NE(ui, nullptr);
  ui->ShowBloodFX(0.1f);
  // 8 s after the capture the title of day 2 has gone as well, which is due at 7.3 s.
  sim.RunFor(8);
  EXPECT_EQ(ui->DayCounter, 2);
  EXPECT_EQ(UIManager::Instance()->fadeScreen->EndValue, 0) << "day 2 has faded in";
  EXPECT_FALSE(Active("Canvas/TouchControls")) << "the controls are the game manager's to show";
  EXPECT_FALSE(Active("Canvas/DayCounterPanel"));
  EXPECT_EQ(sim.log().Count("", true), 0) << "no error on the way";
}

TEST(PlayFlowScenes, ACaptureInTheCoreSceneBringsTheWalkedAwayPlayerBackForTheNextDay) {
  Sim sim(kFps);
  ASSERT_TRUE(sim.OpenScene("CoreTest")) << sim.lastError();
  sim.RunFor(8);
  ASSERT_TRUE(Active("Canvas/TouchControls"));
  SceneObject* player = Obj("PlayerSpawn/Player");
  ASSERT_NE(player, nullptr);
  Vec3 start = player->transform()->position();
  Controls::SetJoystick({0, 1});
  sim.RunFor(1);
  Controls::SetJoystick({0, 0});
  sim.Frame();
  ASSERT_GT(Distance(player->transform()->position(), start), 0.5f) << "the player walked away";

  UIManager* ui = UIManager::Instance();
  ui->ShowBloodFX(0.1f);
  EXPECT_FALSE(player->Get<CharacterMover>()->enabled());
  sim.RunFor(2.2f);
  EXPECT_EQ(ui->DayCounter, 2);
  EXPECT_TRUE(player->Get<CharacterMover>()->enabled());
  EXPECT_LT(Distance(player->transform()->position(), start), 0.1f) << "back at the start of the day";
  // 2.2 s and 5.1 s make 7.3 s since the capture, past the controls' return at 7.1 s.
  sim.RunFor(5.1f);
  EXPECT_TRUE(Active("Canvas/TouchControls"));
  EXPECT_EQ(sim.log().Count("", true), 0);
}

TEST(PlayFlowScenes, TheHudShowsTheDayBesideTheCoinsAndTheNextOneAfterACapture) {
  Sim sim(kFps);
  ASSERT_TRUE(sim.OpenScene("CoreTest")) << sim.lastError();
  sim.Frame();
  Text* day = Obj("CoinCanvas/DayCounter/Value")->Get<Text>();
  ASSERT_NE(day, nullptr);
  EXPECT_EQ(day->text, "Day 1");
  sim.RunFor(8);
  ASSERT_TRUE(Active("CoinCanvas/DayCounter")) << "shown all day, not only on the title card";
  EXPECT_TRUE(Active("CoinCanvas/CoinCounter"));
  EXPECT_EQ(day->text, "Day 1");
  UIManager::Instance()->ShowBloodFX(0.1f);
  // 2.0 s is just before the decision at 2.1 s; the 0.2 s below go just past it.
  sim.RunFor(2.0f);
  EXPECT_EQ(day->text, "Day 1") << "the day is decided 2.1 s after the capture";
  sim.RunFor(0.2f);
  EXPECT_EQ(day->text, "Day 2");
  sim.RunFor(6);
  EXPECT_EQ(day->text, "Day 2");
  UIManager::Instance()->ShowBloodFX(0.1f);
  sim.RunFor(2.2f);
  EXPECT_EQ(day->text, "Day 3");

  // Where no play-through runs (the coins' part alone), the label stays empty.
  ASSERT_TRUE(sim.Load(R"({"include": ["parts/CoinUI.json"]})", "CoinsOnly.json")) << sim.lastError();
  sim.Frame();
  EXPECT_EQ(Obj("CoinCanvas/DayCounter/Value")->Get<Text>()->text, "");
  EXPECT_EQ(sim.log().Count("", true), 0);
}

TEST(PlayFlowScenes, TheMenuStartsTheGameSceneAgainWithFreshManagers) {
  Sim sim(kFps);
  ASSERT_TRUE(sim.OpenScene("MainMenu")) << sim.lastError();
  sim.Frame();
  ASSERT_TRUE(UI::Click(Obj("Canvas/Column/PlayBtn")));
  sim.Frame();
  ASSERT_EQ(Scenes::Current(), "GameScene") << "the play button loads the game at once";
  UIManager* first = UIManager::Instance();
  ASSERT_NE(first, nullptr);
  sim.RunFor(1);
  first->GoToMainMenu();
  sim.Frame();
  ASSERT_EQ(Scenes::Current(), "MainMenu");
  // The pointer in first belongs to the scene that has gone, so from here on the manager is looked
  // up again through Instance().
  EXPECT_EQ(UIManager::Instance(), nullptr) << "the old registration went with its scene";
  ASSERT_TRUE(UI::Click(Obj("Canvas/Column/PlayBtn")));
  sim.Frame();
  ASSERT_EQ(Scenes::Current(), "GameScene");
  ASSERT_NE(UIManager::Instance(), nullptr);
  EXPECT_EQ(UIManager::Instance()->DayCounter, 1) << "every load starts again at day 1";
  EXPECT_EQ(Obj("UIManager")->Get<UIManager>(), UIManager::Instance());
}

}  // namespace
