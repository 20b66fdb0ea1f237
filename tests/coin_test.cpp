// Coin bags and their rewards on the headless engine, with the game's UI parts: the layout and
// special-bag draw, the rewards by difficulty, the four panel compositions, the real-time closing
// countdown while time stands still, the extra-day offer, the balance label and the menu's
// video offer; without a connection, the video buttons greyed out with their notice.
//
// Index
//  [SECTION] The draw
//  [SECTION] Rewards
//  [SECTION] The panel
//  [SECTION] The menu's video offer
//  [SECTION] Without a connection
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "Scripts/Coin.h"
#include "engine/core/TestAccess.h"
#include "Scripts/CoinManager.h"
#include "Scripts/GetCoinPanel.h"
#include "Scripts/RewardVideoOffer.h"
#include "Scripts/UIManager.h"
#include "Scripts/Variables.h"
#include "engine/services/InternetProbe.h"
#include "platform/Ads.h"
#include "platform/Clock.h"
#include "platform/Probe.h"
#include "platform/Stores.h"
#include "platform/UI.h"
#include "support/LocalHttpServer.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::Sim;

namespace {

SceneObject* Obj(std::string_view path) { return TestAccess::ObjectAt(path); }
bool Active(std::string_view path) { return TestAccess::ActiveAt(path); }

// Tests append "/" and a child's name to this path to reach the panel's buttons.
constexpr const char* kPanel = "CoinCanvas/CoinPanel";

/// The house: the UI parts, a player, the hub and one bag per layout (or the given bags).
std::string House(const std::string& bags) {
  std::string refs;
  // Each bag's name is picked out of the JSON text to build the manager's list of references. The
  // search needs the exact spacing that Bag() writes, and it would also pick up the name of any
  // object nested inside a bag.
  for (size_t at = bags.find("\"name\": \""); at != std::string::npos; at = bags.find("\"name\": \"", at + 1)) {
    // The searched text is 9 characters long. For a first bag {"name": "Bag0", ...} it is found at
    // 1, the name runs from 10 up to the quote at 14, and the entry becomes {"ref": "Bags/Bag0"}.
    size_t start = at + 9, end = bags.find('"', start);
    refs += std::string(refs.empty() ? "" : ", ") + "{\"ref\": \"Bags/" + bags.substr(start, end - start) + "\"}";
  }
  return R"({"include": ["parts/CoreUI.json", "parts/CoinUI.json"], "objects": [
  {"name": "Player", "components": [{"type": "CharacterMover"}, {"type": "Player"}]},
  {"name": "Music", "components": [{"type": "AudioSource", "loop": true, "playOnActivate": false}]},
  {"name": "GameManager", "components": [
    {"type": "GameManager", "player": {"ref": "Player"}, "TouchControlsPanel": {"ref": "Canvas/TouchControls"},
     "AmbientMusicAS": {"ref": "Music"}, "InteractionImage": {"ref": "Canvas/HUD/InteractionImage"},
     "DescriptionText": {"ref": "Canvas/HUD/DescriptionText"}},
    {"type": "AudioSource", "playOnActivate": false}]},
  {"name": "Bags", "children": [)" + bags + R"(]},
  {"name": "CoinManager", "components": [{"type": "CoinManager", "coins": [)" + refs + R"(],
     "CoinPanelGetter": {"ref": "CoinCanvas/CoinPanel"}}]}
]})";
}

// RequireAd is written only when asked for; otherwise the bag keeps the component's own default
// until the draw or a test changes it.
std::string Bag(const std::string& name, int combination, bool requireAd = false) {
  return R"({"name": ")" + name + R"(", "components": [{"type": "Coin", "combination": )" + std::to_string(combination) +
         (requireAd ? ", \"RequireAd\": true" : "") + "}]}";
}

// One bag for each layout from 0 to 3, so whichever layout is drawn has exactly one bag in the
// world.
const std::string kOneBagPerLayout = Bag("Bag0", 0) + ", " + Bag("Bag1", 1) + ", " + Bag("Bag2", 2) + ", " + Bag("Bag3", 3);

class CoinTest : public ::testing::Test {
 protected:
  // Balance and difficulty are globals that outlive a test, and the stored balance does too, so
  // all three are reset before each one.
  void SetUp() override {
    Variables::Money = 0;
    Variables::difficulty = 1;
    Preferences::Remove("Money");
  }

  /// Loads the house and runs the first frame; the ad service has a quick rewarded video.
  void Load(int difficulty, const std::string& bags = kOneBagPerLayout) {
    // Set ahead of the load, so the scene starts with the difficulty under test.
    Variables::difficulty = difficulty;
    ASSERT_TRUE(sim.Load(House(bags), "House.json")) << sim.lastError();
    sim.Frame();
    // The current settings are read, changed and written back, so only the video's length differs
    // and the other ad settings stay as they were.
    Ads::Settings s = Ads::GetSettings();
    s.rewardedSeconds = 0.25f;
    Ads::Configure(s);
    manager = Obj("CoinManager")->Get<CoinManager>();
    panel = Obj(kPanel)->Get<GetCoinPanel>();
    ASSERT_TRUE(manager && panel);
  }

  /// The bag in the world (the drawn layout's), made ordinary or special.
  Coin* ActiveBag(bool special) {
    Coin* found = nullptr;
    // With one bag per layout there is a single match. If several were active the last would be
    // returned; if none is, the test is marked failed and the result is null.
    for (auto& ref : manager->coins)
      if (ref && ref->sceneObject()->activeInTree()) found = ref.get();
    EXPECT_NE(found, nullptr);
    // This overrides the draw. In a layout of one bag the draw always makes that bag special, so
    // an ordinary bag exists only because the flag is cleared here.
    if (found) found->RequireAd = special;
    return found;
  }

  void SetVideos(bool available) {
    Ads::Settings s = Ads::GetSettings();
    s.rewardedAvailable = available;
    Ads::Configure(s);
  }

  std::string Description() { return panel->DescriptionUI->text; }
  bool Shown(const char* button) { return Active(std::string(kPanel) + "/" + button); }
  /// Plays the rewarded video to its end (real time runs on while time stands still).
  void WatchToTheEnd() {
    // A special bag shows RequiredAdBtn and an ordinary one DoubleClaimBtn, so the visible button
    // tells which to press. The panel must already be open with a video available.
    UI::Click(Obj(std::string(kPanel) + "/" + (Shown("RequiredAdBtn") ? "RequiredAdBtn" : "DoubleClaimBtn")));
    // The loop ends when no ad is playing. Its limit of 30 frames, about 0.47 s at 64 frames a
    // second, leaves room for the 0.25 s video and keeps a stuck one from hanging the test.
    for (int i = 0; i < 30 && Ads::Current().kind != Ads::Kind::None; ++i) sim.Frame();
    sim.Frame();
  }

  Sim sim{64};
  CoinManager* manager = nullptr;
  // Both pointers lead into the loaded scene. Load() sets them again, and after a direct
  // sim.Load() of another scene they must not be used.
  GetCoinPanel* panel = nullptr;
};

// [SECTION] The draw

TEST_F(CoinTest, OneLayoutStaysInTheWorldAndOneOfItsBagsIsSpecial) {
  // The scene is loaded afresh six times to give the draw several chances to differ; the checks
  // hold for any layout it picks.
  for (int run = 0; run < 6; ++run) {
    Load(1);
    int active = 0, special = 0;
    for (auto& ref : manager->coins) {
      ASSERT_TRUE(ref);
      EXPECT_EQ(ref->Manager.get(), manager);
      bool in = ref->sceneObject()->activeInTree();
      EXPECT_EQ(in, ref->combination == manager->index) << ref->sceneObject()->name;
      active += in;
      // The sum counts a bag only if it is both in the world and special, so a flag on a bag of an
      // unused layout does not count.
      special += in && ref->RequireAd;
    }
    EXPECT_GE(manager->index, 0);
    EXPECT_LE(manager->index, 3);
    EXPECT_EQ(active, 1);
    EXPECT_EQ(special, 1);
  }
}

TEST_F(CoinTest, ALayoutWithNoBagInTheWorldDrawsNoSpecialBagAndDoesNotHang) {
  // The drawn index lies between 0 and 3, so layout 9 never matches and the only bag is switched
  // off. A draw that kept trying until it found an active bag would never end here.
  Load(1, Bag("Lost", 9));
  EXPECT_FALSE(Active("Bags/Lost"));
  EXPECT_FALSE(manager->coins[0]->RequireAd);
  EXPECT_TRUE(sim.log().Contains("no bag in the world"));
}

// [SECTION] Rewards

struct RewardCase {
  int difficulty;
  bool special;
  bool video;
  // The coins added by the reward, not the balance that results.
  int expected;
};

TEST_F(CoinTest, RewardsByDifficultyForAClaimAVideoAndASpecialBag) {
  // A plain claim pays 10, 50 or 100 by difficulty, a video pays double, and a special bag's video
  // pays four times the plain amount: at difficulty 1, 50, 100 and 200. A special bag has no row
  // without a video because its panel offers no plain claim.
  const RewardCase cases[] = {
      {0, false, false, 10}, {0, false, true, 20},  {0, true, true, 40},
      {1, false, false, 50}, {1, false, true, 100}, {1, true, true, 200},
      {2, false, false, 100}, {2, false, true, 200}, {2, true, true, 400},
  };
  for (const RewardCase& c : cases) {
    SCOPED_TRACE("difficulty " + std::to_string(c.difficulty) + (c.special ? " special" : "") + (c.video ? " video" : ""));
    // Starting from 7 rather than 0 shows that the reward is added to the balance: a plain claim
    // at difficulty 1 must leave 57, not 50.
    Variables::Money = 7;
    Load(c.difficulty);
    Coin* bag = ActiveBag(c.special);
    bag->Interact();
    EXPECT_TRUE(Active(kPanel));
    EXPECT_EQ(Clock::Scale(), 0.0f) << "the game freezes while the panel is open";
    if (c.video) WatchToTheEnd();
    else UI::Click(Obj(std::string(kPanel) + "/ClaimBtn"));
    EXPECT_EQ(Variables::Money, 7 + c.expected);
    // The fallback of -1 can never equal an expected balance, so a value that was not stored fails
    // the check.
    EXPECT_EQ(Preferences::GetInt("Money", -1), 7 + c.expected) << "the whole balance is stored";
    EXPECT_FALSE(bag->sceneObject()->activeOwn()) << "the bag leaves the world";
    EXPECT_FALSE(Shown("ClaimBtn") || Shown("DoubleClaimBtn") || Shown("RequiredAdBtn"));
    EXPECT_TRUE(Shown("CloseBtn"));
  }
}

TEST_F(CoinTest, ASkippedVideoGrantsNothingAndTheBagCanStillBeClaimed) {
  Load(1);
  Coin* bag = ActiveBag(false);
  bag->Interact();
  UI::Click(Obj(std::string(kPanel) + "/DoubleClaimBtn"));
  // One frame runs so that the video is playing before it is skipped; the two frames after the
  // skip let its result reach the panel.
  sim.Frame();
  Ads::SkipRewardedVideo();
  sim.Frames(2);
  EXPECT_EQ(Variables::Money, 0);
  EXPECT_TRUE(Shown("ClaimBtn") && Shown("DoubleClaimBtn")) << "the panel stays as it was";
  EXPECT_TRUE(bag->sceneObject()->activeOwn());
  UI::Click(Obj(std::string(kPanel) + "/ClaimBtn"));
  EXPECT_EQ(Variables::Money, 50);
}

TEST_F(CoinTest, ClosingBeforeClaimingKeepsTheBagAndReopeningReevaluatesTheVideo) {
  Load(2);
  Coin* bag = ActiveBag(false);
  bag->Interact();
  EXPECT_TRUE(Shown("DoubleClaimBtn"));
  UI::Click(Obj(std::string(kPanel) + "/CloseBtn"));
  EXPECT_FALSE(Active(kPanel));
  EXPECT_EQ(Clock::Scale(), 1.0f);
  EXPECT_TRUE(bag->sceneObject()->activeOwn());
  EXPECT_EQ(Variables::Money, 0);

  // The availability changes while the panel is closed, and the second Interact() has to notice
  // it: the choice of buttons is made at each opening and not kept from the first.
  SetVideos(false);
  bag->Interact();
  EXPECT_TRUE(Shown("ClaimBtn"));
  EXPECT_FALSE(Shown("DoubleClaimBtn"));
  EXPECT_NE(Description().find("no ad available"), std::string::npos);
}

TEST_F(CoinTest, ABagPaysOnceEvenWhenALateVideoCallbackOrAStaleAimArrives) {
  Load(1);
  Coin* bag = ActiveBag(false);
  bag->Interact();
  manager->claim();
  // This stands in for a video reporting completion after the bag was claimed. If every call paid,
  // the balance would reach 50 + 100 + 50 = 200; only the first claim counts.
  manager->CompleteMethod(true);
  manager->claim();
  EXPECT_EQ(Variables::Money, 50);
  bag->Interact();  // the player's aim still rested on it
  EXPECT_FALSE(Shown("ClaimBtn") || Shown("DoubleClaimBtn")) << "the countdown panel stays as it is";
  // The closing countdown begun by the first claim is still running, so interacting again has not
  // reset the panel.
  EXPECT_TRUE(manager->invokeClosing);
}

TEST_F(CoinTest, AVideoWatchedWithNoOpenUnpaidBagPaysNothingAndSaysWhy) {
  struct Case {
    const char* what;
    std::function<void()> before;  // what happens before the video is asked for
    std::function<void()> during;  // what happens while it plays
  };
  const Case cases[] = {
      {"no bag was ever opened (the video asked for by a hook)", [] {}, [] {}},
      {"the panel was closed while the video played", [this] { ActiveBag(false)->Interact(); },
       [] { UI::Click(Obj(std::string(kPanel) + "/CloseBtn")); }},
      {"the bag had paid already",
       [this] {
         ActiveBag(false)->Interact();
         manager->claim();
       },
       [] {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Variables::Money = 7;
    // The stored balance is set to match the one in memory, because a video that pays nothing must
    // leave both at the same value.
    Preferences::SetInt("Money", 7);
    Load(1);
    c.before();
    // Read after the setup step on purpose: in the last case that step claims 50, so the baseline
    // there is 57 and only a payment by the video would change it.
    int32_t before = Variables::Money;
    int watched = Ads::GetCounters().rewardedWatched;
    // The log is emptied so that the single line expected below can only come from this case's
    // video.
    sim.log().Clear();
    // Called directly rather than through a button, since the first case has no open panel and the
    // last has no video button left to press.
    manager->showrewardedvideo();
    sim.Frame();
    ASSERT_EQ(Ads::Current().kind, Ads::Kind::Rewarded);
    c.during();
    for (int i = 0; i < 30 && Ads::Current().kind != Ads::Kind::None; ++i) sim.Frame();
    sim.Frame();
    EXPECT_EQ(Ads::GetCounters().rewardedWatched, watched + 1) << "watched to the end";
    EXPECT_EQ(Variables::Money, before) << "coins for nothing";
    EXPECT_EQ(Preferences::GetInt("Money", -1), before);
    EXPECT_EQ(sim.log().Count("nothing is added"), 1) << "the log says why";
    // In the last case the panel is still open and counting down, so it is closed before the next
    // scene is loaded.
    manager->closePanel();
  }
}

TEST_F(CoinTest, TheBalanceStopsAtTheLargest32BitValue) {
  // The special bag at difficulty 2 pays 400 with only 20 left below the limit, so a plain
  // addition would overflow; the balance must stop at INT_MAX both in memory and in storage.
  Variables::Money = INT_MAX - 20;
  Load(2);
  ActiveBag(true)->Interact();
  WatchToTheEnd();
  EXPECT_EQ(Variables::Money, INT_MAX);
  EXPECT_EQ(Preferences::GetInt("Money", 0), INT_MAX);
}

TEST_F(CoinTest, AVideoThatEndsAfterTheSceneIsGoneDoesNothing) {
  Load(1);
  ActiveBag(false)->Interact();
  UI::Click(Obj(std::string(kPanel) + "/DoubleClaimBtn"));
  sim.Frame();
  // The scene is replaced while the video plays, so its completion arrives when the manager that
  // asked for it no longer exists. The 40 frames that follow outlast the 0.25 s video.
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Elsewhere"}]})"));
  for (int i = 0; i < 40; ++i) sim.Frame();
  EXPECT_EQ(Ads::GetCounters().rewardedWatched, 1);
  EXPECT_EQ(Variables::Money, 0);
  EXPECT_EQ(sim.log().Count("coin bags were gone; nothing is added"), 1);
  // The open panel had frozen the game clock and went away with its scene without being closed, so
  // the test sets the scale back itself.
  Clock::SetScale(1);
}

// [SECTION] The panel

struct PanelCase {
  bool special;
  bool video;
  bool claim, doubleClaim, requiredAd;
  // Compared exactly, so the spelling and the spaces around each line break are part of what is
  // expected.
  std::string text;
};

TEST_F(CoinTest, ThePanelShowsTheFourCompositionsLetterForLetter) {
  const PanelCase cases[] = {
      {false, true, true, true, false, "Get 50 coins \n Or Watch rewarded ad to double"},
      {false, false, true, false, false,
       "Get 50 coins \n you can double it by Watching rewarded ad, but unfortunately there is no ad available now, "
       "\n Please check your connection!"},
      {true, true, false, false, true, "Spacial Coin Bag \n Watch Rewarded Video Ad \n and get 200 Coins"},
      {true, false, false, false, false,
       "Spacial Coin Bag \n Watch Rewarded Video Ad \n and get 200 Coins, but unfortunately there is no ad available "
       "now, \n Please check your connection!"},
  };
  // One load serves all four cases, because each closes the panel without claiming and the bag
  // stays in the world. At difficulty 1 the amounts in the texts are 50 and 200.
  Load(1);
  for (const PanelCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Set before the bag is opened, since the panel picks its buttons and text at that moment.
    SetVideos(c.video);
    ActiveBag(c.special)->Interact();
    EXPECT_EQ(Description(), c.text);
    EXPECT_EQ(Shown("ClaimBtn"), c.claim);
    EXPECT_EQ(Shown("DoubleClaimBtn"), c.doubleClaim);
    EXPECT_EQ(Shown("RequiredAdBtn"), c.requiredAd);
    EXPECT_TRUE(Shown("CloseBtn"));
    manager->closePanel();
  }
}

TEST_F(CoinTest, TheCountdownReads321InRealTimeWhileTimeStandsStillThenThePanelCloses) {
  Load(0);
  ActiveBag(false)->Interact();
  // Both clocks are noted before the claim: real time must advance by three seconds while game
  // time does not move at all.
  double gameTime = Clock::GameTime(), realTime = Clock::RealTime();
  UI::Click(Obj(std::string(kPanel) + "/ClaimBtn"));
  std::vector<std::string> seen;
  // The limit of ten real seconds ends the loop even if the panel never closes.
  while (Active(kPanel) && Clock::RealTime() - realTime < 10) {
    sim.Frame();
    // A text is kept only when it differs from the last one, so many frames of the same countdown
    // number become one entry.
    if (seen.empty() || seen.back() != Description()) seen.push_back(Description());
  }
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], "Reward Claimed \n \n CLosing in 3 seconds\n");
  EXPECT_EQ(seen[1], "Reward Claimed \n \n CLosing in 2 seconds\n");
  EXPECT_EQ(seen[2], "Reward Claimed \n \n CLosing in 1 seconds\n");
  EXPECT_LE(seen.size(), 4u) << "at most one frame of 0 after 1";
  // The tolerance is two and a half frames at 64 a second, about 0.039 s.
  EXPECT_NEAR(Clock::RealTime() - realTime, 3.0, 2.5 / 64);
  EXPECT_DOUBLE_EQ(Clock::GameTime(), gameTime) << "game time stood still throughout";
  EXPECT_EQ(Clock::Scale(), 1.0f);
  EXPECT_FALSE(manager->invokeClosing);
  EXPECT_EQ(manager->waittime, 0.0f);
}

TEST_F(CoinTest, CloseDuringTheCountdownClosesAtOnce) {
  Load(0);
  ActiveBag(false)->Interact();
  manager->claim();
  // Ten frames are about 0.16 s, well inside the three-second countdown, so it is the button that
  // closes the panel and not the timer.
  sim.Frames(10);
  UI::Click(Obj(std::string(kPanel) + "/CloseBtn"));
  EXPECT_FALSE(Active(kPanel));
  EXPECT_FALSE(manager->invokeClosing);
  EXPECT_EQ(Clock::Scale(), 1.0f);
}

TEST_F(CoinTest, ARewardReachingTheExtraDayPriceOnTheLastDayOffersTheExtraDay) {
  // The claim lifts the balance from 60 to 60 + 50 = 110. The test needs the extra day's price to
  // lie above 60 and no higher than 110, so that this reward is the one that reaches it.
  Variables::Money = 60;
  Load(1);
  // Makes the current day the last one, without which the offer would not be due. It is set after
  // the load because the UIManager belongs to the scene.
  UIManager::Instance()->DayCounter = UIManager::Instance()->MaxDays;
  ActiveBag(false)->Interact();
  EXPECT_FALSE(Active("Canvas/ExtraDayPanel"));
  manager->claim();
  EXPECT_EQ(Variables::Money, 110);
  EXPECT_TRUE(Active("Canvas/ExtraDayPanel"));
}

TEST_F(CoinTest, TheBalanceLabelFollowsEveryChangeWithinAFrame) {
  Load(1);
  Text* label = Obj("CoinCanvas/CoinCounter/Value")->Get<Text>();
  sim.Frame();
  EXPECT_EQ(label->text, "0");
  // The balance is written straight to the variable with no manager told, so the label has to look
  // at the value itself.
  Variables::Money = 1234567;
  sim.Frame();
  EXPECT_EQ(label->text, "1234567") << "no grouping";
}

// [SECTION] The menu's video offer

const char* kOffer = R"({"objects": [
  {"name": "Ads", "components": [{"type": "AdsController"}]},
  {"name": "Shop", "components": [{"type": "RewardVideoOffer", "RewardVideoBtn": {"ref": "Shop/Offer/Watch"},
     "WatchVideoPanel": {"ref": "Shop/Offer"}}],
   "children": [{"name": "Offer", "children": [{"name": "Watch", "components": [{"type": "Button"}]}]}]}]})";

TEST_F(CoinTest, TheMenuOfferWaitsForAVideoCheckingEvery10SecondsAndPays500PerCompletedVideo) {
  ASSERT_TRUE(sim.Load(kOffer)) << sim.lastError();
  // Done after the load but before the first frame, so the offer's first check finds no video and
  // the panel starts hidden.
  SetVideos(false);
  sim.Frame();
  Ads::Settings s = Ads::GetSettings();
  s.rewardedSeconds = 0.25f;
  Ads::Configure(s);
  EXPECT_FALSE(Active("Shop/Offer"));
  SetVideos(true);
  sim.RunFor(9.5f);
  EXPECT_FALSE(Active("Shop/Offer")) << "not checked again before 10 s";
  // Together with the 9.5 s above this makes 10.1 s, just past the next check.
  sim.RunFor(0.6f);
  EXPECT_TRUE(Active("Shop/Offer"));

  UI::Click(Obj("Shop/Offer/Watch"));
  sim.Frame();
  Ads::SkipRewardedVideo();
  sim.Frames(2);
  EXPECT_EQ(Variables::Money, 0) << "an incomplete video pays nothing";
  UI::Click(Obj("Shop/Offer/Watch"));
  sim.RunFor(0.5f);
  EXPECT_EQ(Variables::Money, 500);
  EXPECT_EQ(Preferences::GetInt("Money", 0), 500);
  EXPECT_TRUE(Active("Shop/Offer")) << "the offer stays shown";
}

TEST_F(CoinTest, TheMenuOffersVideoWatchedToTheEndAfterTheMenuIsGoneStillPays500) {
  // A nonzero start shows that the 500 is added: 40 + 500 = 540. Unlike a coin bag's video, this
  // one pays even when the object that offered it is gone.
  Variables::Money = 40;
  ASSERT_TRUE(sim.Load(kOffer)) << sim.lastError();
  sim.Frame();
  Ads::Settings s = Ads::GetSettings();
  s.rewardedSeconds = 0.25f;
  Ads::Configure(s);
  ASSERT_TRUE(Active("Shop/Offer"));
  UI::Click(Obj("Shop/Offer/Watch"));
  sim.Frame();
  ASSERT_EQ(Ads::Current().kind, Ads::Kind::Rewarded);
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Elsewhere"}]})"));
  sim.RunFor(0.5f);
  EXPECT_EQ(Ads::GetCounters().rewardedWatched, 1);
  EXPECT_EQ(Variables::Money, 540) << "the reward was earned: the menu need not be there to pay it";
  EXPECT_EQ(Preferences::GetInt("Money", 0), 540);

  // Skipped after the menu is gone: still nothing.
  ASSERT_TRUE(sim.Load(kOffer)) << sim.lastError();
  sim.Frame();
  UI::Click(Obj("Shop/Offer/Watch"));
  sim.Frame();
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Elsewhere"}]})"));
  // The video is cut short with its menu already unloaded, so the balance must stay at the 540
  // earned earlier.
  Ads::SkipRewardedVideo();
  sim.Frames(2);
  EXPECT_EQ(Variables::Money, 540);
  EXPECT_EQ(Preferences::GetInt("Money", 0), 540);
}

// [SECTION] Without a connection

/// The coin bags and the menu's offer with the internet probe aimed at a local server the test
/// switches between up (200) and down (503).
class CoinOfflineTest : public CoinTest {
 protected:
  void SetUp() override {
    CoinTest::SetUp();
    // The probe is aimed at the local server, so each test decides by the reply whether the game
    // counts as online.
    Internet::ConfigureProbe({server.url(), 2});
  }
  // Puts the default probe settings back, because the server is destroyed with the fixture and its
  // address must not be left in use.
  void TearDown() override { Internet::ConfigureProbe({}); }

  /// Probes once and delivers the answer.
  void Probe(int status) {
    // The reply has to be in place before the probe goes out. The answer is then waited for, and
    // one frame lets the game take it in; 503 must leave the game offline and 200 online.
    server.SetReply({status});
    Internet::Probe(nullptr);
    ASSERT_TRUE(probe::WaitForAnswers(10));
    sim.Frame();
    ASSERT_EQ(Internet::Offline(), status >= 400);
  }
  /// Lets the probes out answer and the game see it.
  void Answers() {
    // Sends no probe of its own: it waits for those the game has already sent, then gives the game
    // two frames to react.
    ASSERT_TRUE(probe::WaitForAnswers(10));
    sim.Frames(2);
  }
  /// The button at `path` as the player finds it: shown, live, and which of its labels shows.
  struct Look {
    bool shown, live, usualLabel, notice;
    // The generated comparison covers all four flags, so a single EXPECT_EQ checks the button's
    // whole appearance.
    bool operator==(const Look&) const = default;
  };
  static Look LookOf(const std::string& path) {
    // The path must lead to an object with a Button and with children named Label and Offline.
    SceneObject* b = Obj(path);
    return {b->activeInTree(), b->Get<Button>()->IsInteractable(), Active(path + "/Label"), Active(path + "/Offline")};
  }
  // The values follow the order of the fields: shown, not clickable, usual label hidden, notice
  // visible.
  static constexpr Look kGreyed{true, false, false, true};
  static constexpr Look kLive{true, true, true, false};

  test::LocalHttpServer server;
};

TEST_F(CoinOfflineTest, OfflineTheVideoButtonShowsGreyedWithItsNoticeAndPaysNothingWhileTheClaimStillPays) {
  struct Case {
    bool special;
    const char* button;
    int32_t claimed;  // what the plain claim pays (none on a special bag)
  };
  for (const Case& c : {Case{false, "DoubleClaimBtn", 50}, Case{true, "RequiredAdBtn", 0}}) {
    SCOPED_TRACE(c.button);
    Variables::Money = 0;
    Load(1);
    // The game is made offline before the bag is opened, so the panel is already greyed when it
    // first appears.
    Probe(503);
    Coin* bag = ActiveBag(c.special);
    bag->Interact();
    const std::string button = std::string(kPanel) + "/" + c.button;
    EXPECT_EQ(LookOf(button), kGreyed);
    EXPECT_NE(Obj(button + "/Offline")->Get<Text>()->plainText().find("needs a connection"), std::string::npos);
    EXPECT_NE(Description().find("no ad available now, \n Please check your connection!"), std::string::npos);
    EXPECT_EQ(Shown("ClaimBtn"), !c.special);

    EXPECT_FALSE(UI::Click(Obj(button))) << "a greyed button takes no click";
    manager->showrewardedvideo();  // even asked for directly, there is no video to give
    sim.RunFor(0.5f);
    // The counter covers both the click and the direct call: no video may even start.
    EXPECT_EQ(Ads::GetCounters().rewardedShown, 0);
    EXPECT_EQ(Variables::Money, 0);
    if (!c.special) {
      EXPECT_TRUE(UI::Click(Obj(std::string(kPanel) + "/ClaimBtn")));
      EXPECT_EQ(Variables::Money, c.claimed) << "the plain claim needs no connection";
      EXPECT_FALSE(bag->sceneObject()->activeOwn());
    }
    manager->closePanel();
  }
}

TEST_F(CoinOfflineTest, AnOfflineBagAsksAgainAndAConnectionBackLightsTheVideoUpWhileThePanelIsOpen) {
  Load(1);
  Probe(503);
  // The server is up again, but the game still holds its last answer and stays offline until a new
  // probe returns.
  server.SetReply({200});
  // Noted before opening, so the checks below count only the probes caused by the panel: one while
  // offline, none once online.
  int asked = Internet::GetProbeCounters().requested;
  ActiveBag(false)->Interact();
  const std::string button = std::string(kPanel) + "/DoubleClaimBtn";
  EXPECT_EQ(LookOf(button), kGreyed) << "until the answer comes";
  EXPECT_EQ(Internet::GetProbeCounters().requested, asked + 1) << "opening the panel offline probes again";
  Answers();
  EXPECT_FALSE(Internet::Offline());
  EXPECT_EQ(LookOf(button), kLive);

  // Online, opening the bag again asks nothing.
  manager->closePanel();
  ActiveBag(false)->Interact();
  EXPECT_EQ(Internet::GetProbeCounters().requested, asked + 1);
  WatchToTheEnd();
  EXPECT_EQ(Variables::Money, 100) << "the video pays double again";
}

// The same offer as kOffer, with a NeedsConnection component on the button and the two labels it
// refers to. The offline label starts inactive, which LookOf reads as no notice.
const char* kOfferWithNotice = R"({"objects": [
  {"name": "Ads", "components": [{"type": "AdsController"}]},
  {"name": "Shop", "components": [{"type": "RewardVideoOffer", "RewardVideoBtn": {"ref": "Shop/Offer/Watch"},
     "WatchVideoPanel": {"ref": "Shop/Offer"}}],
   "children": [{"name": "Offer", "children": [{"name": "Watch",
     "components": [{"type": "Button"}, {"type": "NeedsConnection", "OnlineLabel": {"ref": "Shop/Offer/Watch/Label"},
                     "OfflineLabel": {"ref": "Shop/Offer/Watch/Offline"}}],
     "children": [{"name": "Label", "components": [{"type": "Text", "text": "Watch"}]},
                  {"name": "Offline", "active": false, "components": [{"type": "Text", "text": "needs a connection"}]}]}]}]}]})";

TEST_F(CoinOfflineTest, TheMenuOfferOfflineShowsGreyedAndPaysNothingThenComesBackAtOnceWithTheConnection) {
  ASSERT_TRUE(sim.Load(kOfferWithNotice)) << sim.lastError();
  sim.Frame();
  Ads::Settings s = Ads::GetSettings();
  s.rewardedSeconds = 0.25f;
  Ads::Configure(s);
  // The offer has to be visible while online first, because the next step is about one that is
  // already on screen when the connection drops.
  ASSERT_TRUE(Active("Shop/Offer"));
  Probe(503);
  sim.Frame();
  EXPECT_EQ(LookOf("Shop/Offer/Watch"), kGreyed) << "an offer already shown stays, greyed";
  EXPECT_FALSE(UI::Click(Obj("Shop/Offer/Watch")));
  // Skips the button, which takes no click while greyed, to show that the request itself is
  // refused too.
  Obj("Shop")->Get<RewardVideoOffer>()->WatchRewardVideo();
  sim.RunFor(0.5f);
  EXPECT_EQ(Variables::Money, 0);
  EXPECT_EQ(Ads::GetCounters().rewardedShown, 0);

  // Loaded while offline: the offer shows greyed from the start (not hidden as when no video is loaded).
  ASSERT_TRUE(sim.Load(kOfferWithNotice)) << sim.lastError();
  sim.Frames(2);
  // The offline state is not part of the scene, so it survives the reload and applies from the new
  // menu's first frames.
  ASSERT_TRUE(Internet::Offline());
  EXPECT_EQ(LookOf("Shop/Offer/Watch"), kGreyed);

  // The connection comes back: the next frame after the answer, not ten seconds later.
  Probe(200);
  // Only this frame and the one inside Probe() have run since the answer, far short of the
  // ten-second check, so the button must have reacted to the connection itself.
  sim.Frame();
  EXPECT_EQ(LookOf("Shop/Offer/Watch"), kLive);
  EXPECT_TRUE(UI::Click(Obj("Shop/Offer/Watch")));
  sim.RunFor(0.5f);
  EXPECT_EQ(Variables::Money, 500);
}

}  // namespace
