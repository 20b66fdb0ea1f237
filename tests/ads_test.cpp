// Interstitial and rewarded adverts: the desktop house-advert service on its own, then the ad
// controller's interval, availability and frequency rules on top of it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "Scripts/AdsController.h"
#include "Scripts/MenuManager.h"
#include "Scripts/UIManager.h"
#include "Scripts/Variables.h"
#include "engine/services/InternetProbe.h"
#include "platform/Ads.h"
#include "platform/Clock.h"
#include "platform/Probe.h"
#include "support/LocalHttpServer.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::Sim;

namespace {

// Real time goes on while the time scale is 0, so advert lengths and the controller's interval can
// be checked on it whether the game runs, is slowed down or is frozen.
double Now() { return Clock::RealTime(); }

/// Runs 60 Hz frames until `done` holds (at most `limit` s of real time); the real time then.
double RunUntil(Sim& sim, const std::function<bool()>& done, double limit = 60) {
  // The deadline turns a condition that fails to come true into a failed expectation in the caller
  // instead of an endless loop; the default 60 s is about 3600 frames. The condition is looked at
  // between frames, so the returned time can lie up to one frame after the moment it became due,
  // which is why callers allow a tolerance of 1/60 s.
  double end = Now() + limit;
  while (!done() && Now() < end) sim.Frame();
  return Now();
}

// ---------------------------------------------------------------------------------------------
// The service
// ---------------------------------------------------------------------------------------------

class AdServiceTest : public ::testing::Test {
 protected:
  // An empty scene is enough, because the service needs no component of its own. Each test gets a
  // fresh fixture and with it a fresh Sim, so settings, counters and a showing advert do not leak
  // from one test to the next.
  void SetUp() override { ASSERT_TRUE(sim.Load(R"({"objects": []})")) << sim.lastError(); }
  Sim sim;
};

TEST_F(AdServiceTest, NothingIsLoadedBeforeInitializeNorWhileTheNetworkHasNone) {
  EXPECT_FALSE(Ads::IsInterstitialAvailable());
  EXPECT_FALSE(Ads::IsRewardedVideoAvailable());
  Ads::Initialize();
  EXPECT_TRUE(Ads::IsInterstitialAvailable());
  EXPECT_TRUE(Ads::IsRewardedVideoAvailable());

  // Configure takes a whole Settings value, so the tests change a copy of the current one; the
  // fields they leave alone keep their values.
  Ads::Settings none = Ads::GetSettings();
  none.interstitialAvailable = false;
  Ads::Configure(none);
  EXPECT_FALSE(Ads::IsInterstitialAvailable());
  EXPECT_TRUE(Ads::IsRewardedVideoAvailable()) << "each kind has its own availability";

  // A request with nothing loaded is refused, and its callback still arrives, at the frame's end.
  int closed = 0;
  Ads::ShowInterstitial([&] { ++closed; });
  EXPECT_EQ(closed, 0) << "never inside the call that asked";
  EXPECT_EQ(Ads::Current().kind, Ads::Kind::None);
  sim.Frame();
  EXPECT_EQ(closed, 1);
  sim.Frames(3);
  EXPECT_EQ(closed, 1) << "once";
  EXPECT_EQ(Ads::GetCounters().refused, 1);
  EXPECT_EQ(Ads::GetCounters().interstitialsShown, 0);
}

TEST_F(AdServiceTest, AnInterstitialClosesItselfOnRealTimeAlsoWhileTheGameIsFrozen) {
  Ads::Initialize();
  // With the time scale at 0, anything counted on game time would stand still, so the close
  // further down can come from real time alone.
  Clock::SetScale(0);
  int closed = 0;
  double shownAt = Now();
  Ads::ShowInterstitial([&] { ++closed; });
  Ads::Showing showing = Ads::Current();
  EXPECT_EQ(showing.kind, Ads::Kind::Interstitial);
  EXPECT_DOUBLE_EQ(showing.endsAt - showing.startedAt, Ads::GetSettings().interstitialSeconds);
  EXPECT_FALSE(Ads::IsInterstitialAvailable()) << "nothing is available while an advert shows";
  EXPECT_FALSE(Ads::IsRewardedVideoAvailable());

  double closedAt = RunUntil(sim, [&] { return closed > 0; });
  EXPECT_EQ(closed, 1);
  // The settings are untouched here, so 3.0 is the default interstitial length. The end can fall
  // between two frames and is then noticed on the next one, at most 1/60 s late; the 1e-9 absorbs
  // rounding in the summed frame times.
  EXPECT_NEAR(closedAt - shownAt, 3.0, 1.0 / 60 + 1e-9);
  EXPECT_EQ(Clock::Scale(), 0) << "the service itself never touches the time scale";
  EXPECT_EQ(Ads::Current().kind, Ads::Kind::None);
  EXPECT_TRUE(Ads::IsInterstitialAvailable()) << "the house advert is there again";
}

TEST_F(AdServiceTest, TheCloseControlClosesAtTheEndOfThatFrame) {
  Ads::Initialize();
  int closed = 0;
  Ads::ShowInterstitial([&] { ++closed; });
  sim.Frames(10);
  // Both calls fall in the same frame on purpose: the close is noted and delivered at the frame's
  // end, and the skip that follows must neither cancel it nor cause a second callback.
  Ads::CloseInterstitial();
  Ads::SkipRewardedVideo();  // not a rewarded video: nothing to skip
  EXPECT_EQ(closed, 0);
  sim.Frame();
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(Ads::GetCounters().interstitialsClosed, 1);
  Ads::CloseInterstitial();  // nothing shows any more
  sim.Frame();
  EXPECT_EQ(closed, 1);
}

TEST_F(AdServiceTest, ARewardedVideoCompletesAfterItsDurationUnlessSkipped) {
  Ads::Settings s = Ads::GetSettings();
  // Two seconds leaves room for the skip test below, which runs one second and is then still well
  // inside the video.
  s.rewardedSeconds = 2;
  Ads::Configure(s);
  Ads::Initialize();

  // Completed.
  int calls = 0;
  bool watched = false;
  double began = Now();
  // The callback both counts and records its argument, so a video reported twice would show up as
  // well as one reported with the wrong result.
  Ads::ShowRewardedVideo([&](bool w) { ++calls, watched = w; });
  EXPECT_EQ(Ads::Current().kind, Ads::Kind::Rewarded);
  double ended = RunUntil(sim, [&] { return calls > 0; });
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(watched);
  EXPECT_NEAR(ended - began, 2.0, 1.0 / 60 + 1e-9);

  // Skipped half-way.
  calls = 0;
  Ads::ShowRewardedVideo([&](bool w) { ++calls, watched = w; });
  sim.RunFor(1);
  Ads::CloseInterstitial();  // not an interstitial: the video goes on
  sim.Frame();
  EXPECT_EQ(calls, 0);
  Ads::SkipRewardedVideo();
  sim.Frame();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(watched);

  // Requested while another advert shows: refused, not watched.
  Ads::ShowInterstitial(nullptr);
  calls = 0;
  // Set to true beforehand, so that the false expected below can come only from the callback and
  // not from the skipped video before it.
  watched = true;
  Ads::ShowRewardedVideo([&](bool w) { ++calls, watched = w; });
  sim.Frame();
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(watched);
  EXPECT_EQ(Ads::Current().kind, Ads::Kind::Interstitial) << "the advert already showing goes on";

  // Three rewarded requests were made: one watched, one skipped, one refused. The refused one was
  // never shown, so rewardedShown is 2, yet it counts under refused and also as not watched, which
  // brings rewardedSkipped to 2 although a single video was skipped.
  Ads::Counters n = Ads::GetCounters();
  EXPECT_EQ(n.rewardedShown, 2);
  EXPECT_EQ(n.rewardedWatched, 1);
  EXPECT_EQ(n.rewardedSkipped, 2);
  EXPECT_EQ(n.refused, 1);
}

TEST_F(AdServiceTest, DurationsThatAreNotDurationsAreLoggedAndTakenAsZero) {
  Ads::Settings s = Ads::GetSettings();
  s.interstitialSeconds = -1;
  // NaN compares false with everything, so a plain check for values below zero would let it
  // through; it needs a case of its own beside the -1 above.
  s.rewardedSeconds = std::numeric_limits<float>::quiet_NaN();
  Ads::Configure(s);
  EXPECT_EQ(sim.log().Count("interstitialSeconds", true), 1);
  EXPECT_EQ(sim.log().Count("rewardedSeconds", true), 1);
  EXPECT_EQ(Ads::GetSettings().interstitialSeconds, 0);
  EXPECT_EQ(Ads::GetSettings().rewardedSeconds, 0);
  Ads::Initialize();
  int closed = 0;
  Ads::ShowInterstitial([&] { ++closed; });
  sim.Frame();
  EXPECT_EQ(closed, 1) << "a zero-length advert closes at the end of its first frame";
}

TEST(AdServiceLifetime, AnAdvertShowingWhenTheEngineEndsIsDroppedAndTheNextEngineStartsFresh) {
  // Declared outside the inner block because the callbacks capture it by reference and the first
  // Sim ends before the test does; it has to outlive both engines.
  int closed = 0;
  {
    Sim sim;
    ASSERT_TRUE(sim.Load(R"({"objects": []})"));
    Ads::Settings s = Ads::GetSettings();
    // Far longer than the single frame run below, so the advert is certain to be still showing
    // when the Sim is destroyed.
    s.interstitialSeconds = 30;
    Ads::Configure(s);
    Ads::Initialize();
    Ads::ShowInterstitial([&] { ++closed; });
    sim.Frame();
  }
  EXPECT_FALSE(Ads::IsInterstitialAvailable()) << "no service runs now";
  Ads::ShowInterstitial([&] { ++closed; });  // logged and dropped
  Sim sim;
  ASSERT_TRUE(sim.Load(R"({"objects": []})"));
  // A second of frames gives a callback left over from the first engine, or from the call made
  // between the two, ample time to arrive; closed staying 0 shows that both were dropped.
  sim.RunFor(1);
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(Ads::Current().kind, Ads::Kind::None);
  EXPECT_EQ(Ads::GetSettings().interstitialSeconds, Ads::Settings{}.interstitialSeconds);
  EXPECT_FALSE(Ads::IsInterstitialAvailable()) << "nothing loaded until the new run initialises";
}

/// A probe of `server` answering `status`, delivered.
void ProbeAnswering(Sim& sim, test::LocalHttpServer& server, int status) {
  // The order matters: the reply is in place before the probe is pointed at the server, and the
  // probe starts last. Waiting collects the answer outside the frame loop, and the one frame after
  // it hands the result to the game. The last call puts the probe's settings back to their
  // defaults, so later probes no longer go to the test server.
  server.SetReply({status});
  Internet::ConfigureProbe({server.url(), 2});
  Internet::Probe(nullptr);
  ASSERT_TRUE(probe::WaitForAnswers(10));
  sim.Frame();
  Internet::ConfigureProbe({});
}

TEST_F(AdServiceTest, WithoutAConnectionNothingIsAvailableAndRequestsAreAnsweredEmptyUntilItComesBack) {
  test::LocalHttpServer server;
  Ads::Initialize();
  ProbeAnswering(sim, server, 503);
  // A failed ASSERT inside ProbeAnswering leaves just that helper, so the test confirms the
  // offline state itself before building on it.
  ASSERT_TRUE(Internet::Offline());
  EXPECT_FALSE(Ads::IsInterstitialAvailable());
  EXPECT_FALSE(Ads::IsRewardedVideoAvailable());

  int closed = 0, watched = 0, notWatched = 0;
  Ads::ShowInterstitial([&] { ++closed; });
  // The conditional picks one of the two counters and increments it, so a wrong result and a
  // doubled callback can be told apart.
  Ads::ShowRewardedVideo([&](bool w) { ++(w ? watched : notWatched); });
  EXPECT_EQ(Ads::Current().kind, Ads::Kind::None);
  sim.Frame();
  EXPECT_EQ(closed, 1) << "answered as closed, at the end of the frame";
  EXPECT_EQ(notWatched, 1);
  EXPECT_EQ(watched, 0);
  EXPECT_EQ(Ads::GetCounters().interstitialsShown + Ads::GetCounters().rewardedShown, 0);
  EXPECT_EQ(sim.log().Count("with no internet connection"), 2) << "the log says why";

  ProbeAnswering(sim, server, 200);
  EXPECT_TRUE(Ads::IsInterstitialAvailable()) << "no restart, no new initialise";
  EXPECT_TRUE(Ads::IsRewardedVideoAvailable());
}

// ---------------------------------------------------------------------------------------------
// The controller
// ---------------------------------------------------------------------------------------------

class AdsControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The controller's statics live for the whole process: back to their start values.
    AdsController::AdsIntervalTime = 30;
    // Minus one interval: even a call at real time 0 is then a full 30 s after the last advert, so
    // the first request of a run is not held back.
    AdsController::TimeWhenLastAdsShown = -30;
    // An advert is due when this counter modulo the frequency is 0. Starting from 1, a frequency
    // of 1 shows at the first opportunity (1 modulo 1) and a frequency of 3 at the third.
    AdsController::Adsincrement = 1;
  }
  // Called by each test rather than from SetUp, because the frequency has to be in the scene data
  // before the controller is created.
  void Load(int frequency = 1) {
    ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Ads", "components": [{"type": "AdsController", "AdsFrequency": )" +
                         std::to_string(frequency) + "}]}]}"))
        << sim.lastError();
    sim.Frame();  // OnFirstFrame: the service initialises
    ads = AdsController::Instance();
    ASSERT_NE(ads, nullptr);
  }
  /// One opportunity, then long enough for a granted request to reach the service.
  void Opportunity() {
    ads->ShowInterstitialAds();
    // The controller waits 0.2 s before it asks the service; with a frame of rounding that is
    // about 0.217 s, so 0.25 s covers it.
    sim.RunFor(0.25f);
  }
  // The count runs on for the life of the Sim and is not reset by loading another scene, so tests
  // that load several compare it with an earlier reading.
  int Shown() const { return Ads::GetCounters().interstitialsShown; }
  void CloseAdvert() {
    Ads::CloseInterstitial();
    // The close is delivered at the end of this frame, and that is when the controller sets
    // TimeWhenLastAdsShown. Without the frame the interval would still count from the request.
    sim.Frame();
  }

  Sim sim;
  AdsController* ads = nullptr;
};

TEST_F(AdsControllerTest, TheFirstCallAfterStartShowsAnInterstitialAfterTwoTenthsOfRealTime) {
  Load();
  EXPECT_EQ(Ads::GetCounters().initializeCalls, 1) << "the controller initialises the service at start";
  // The log line and the counter change inside the call, while the service is asked 0.2 s later;
  // the checks before and after RunUntil keep the two moments apart.
  double asked = Now();
  ads->ShowInterstitialAds();
  EXPECT_EQ(sim.log().Count("ready to show"), 1);
  EXPECT_EQ(AdsController::Adsincrement, 2);
  EXPECT_EQ(Shown(), 0);
  double shown = RunUntil(sim, [&] { return Shown() > 0; });
  EXPECT_NEAR(shown - asked, 0.2, 1.0 / 60 + 1e-9);
  EXPECT_FLOAT_EQ(AdsController::TimeWhenLastAdsShown, static_cast<float>(shown)) << "the request time";

  // The close sets the time again.
  sim.RunFor(1);
  CloseAdvert();
  EXPECT_FLOAT_EQ(AdsController::TimeWhenLastAdsShown, static_cast<float>(Now()));
}

TEST_F(AdsControllerTest, InsideTheIntervalNothingShowsAndTheCounterStays) {
  Load();
  Opportunity();
  ASSERT_EQ(Shown(), 1);
  CloseAdvert();
  double closedAt = Now();
  // Calls within 30 s of the close: nothing, and the counter does not move.
  for (float wait : {0.0f, 10.0f, 19.0f}) {  // 29.75 s in all, with the opportunities
    // Counted from the close, the three calls come at 0 s, 10.25 s and 29.5 s, since each
    // Opportunity itself runs 0.25 s. The last one probes just below the 30 s limit.
    sim.RunFor(wait);
    Opportunity();
    EXPECT_EQ(Shown(), 1);
    EXPECT_EQ(AdsController::Adsincrement, 2);
  }
  EXPECT_LT(Now() - closedAt, 30);
  EXPECT_EQ(Ads::GetCounters().initializeCalls, 1) << "inside the interval the service is not asked anything";
  // Past the interval, counted from the close.
  RunUntil(sim, [&] { return Now() - closedAt > 30.05; });
  Opportunity();
  EXPECT_EQ(Shown(), 2);
  EXPECT_EQ(AdsController::Adsincrement, 3);
}

TEST_F(AdsControllerTest, FrequencyThreeShowsOnTheThirdAllowedOpportunity) {
  Load(3);
  // Skipped opportunities leave the last time alone, so the next call is an opportunity again.
  Opportunity();
  Opportunity();
  EXPECT_EQ(Shown(), 0);
  EXPECT_EQ(AdsController::Adsincrement, 3);
  EXPECT_FLOAT_EQ(AdsController::TimeWhenLastAdsShown, -30);
  Opportunity();
  EXPECT_EQ(Shown(), 1) << "3 modulo 3 is 0";
  EXPECT_EQ(AdsController::Adsincrement, 4);
  EXPECT_EQ(sim.log().Count("ready to show"), 1);
}

TEST_F(AdsControllerTest, WithNoInterstitialLoadedTheServiceIsAskedToInitialiseAndTheCounterStays) {
  Load(2);
  Ads::Settings s = Ads::GetSettings();
  s.interstitialAvailable = false;
  Ads::Configure(s);
  Opportunity();
  Opportunity();
  EXPECT_EQ(Shown(), 0);
  EXPECT_EQ(AdsController::Adsincrement, 1) << "no opportunity was counted";
  // One call from the controller's start and one from each of the two opportunities that found
  // nothing loaded.
  EXPECT_EQ(Ads::GetCounters().initializeCalls, 3);
  // Once the network has one again, the next call tries afresh.
  s.interstitialAvailable = true;
  Ads::Configure(s);
  Opportunity();
  EXPECT_EQ(AdsController::Adsincrement, 2);
  EXPECT_EQ(Shown(), 0) << "1 modulo 2 is not 0";
  Opportunity();
  EXPECT_EQ(Shown(), 1);
}

TEST_F(AdsControllerTest, ClosingAnAdvertLeavesTheTimeScaleAsTheGameHadItSoPanelsStayFrozen) {
  struct Case {
    const char* what;
    std::function<void(UIManager*, AdsController*)> before;  // the break that asks for the advert
    std::function<void(UIManager*)> whileShowing;            // what the game does meanwhile
    float expected;                                          // the time scale after the close
  };
  const Case cases[] = {
      {"the pause path", [](UIManager* ui, AdsController*) { ui->PauseGame(); }, nullptr, 0},
      {"the game-over path", [](UIManager* ui, AdsController*) { ui->OnGameOver(); }, nullptr, 0},
      {"a running game at half speed",
       [](UIManager*, AdsController* ads) {
         Clock::SetScale(0.5f);
         ads->ShowInterstitialAds();
       },
       nullptr, 0.5f},
      {"a game over while the advert shows", [](UIManager*, AdsController* ads) { ads->ShowInterstitialAds(); },
       [](UIManager* ui) { ui->OnGameOver(); }, 0},
      {"a pause and resume while the advert shows",
       [](UIManager* ui, AdsController*) { ui->PauseGame(); },
       [](UIManager* ui) { ui->UnPauseGame(); }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one Sim, and the close of the previous case has just restarted the interval.
    // Setting the statics back makes the next request allowed at once.
    SetUp();
    ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "UIManager", "components": [{"type": "UIManager"}]},
                                         {"name": "Ads", "components": [{"type": "AdsController"}]}]})"))
        << sim.lastError();
    sim.Frame();
    UIManager* ui = UIManager::Instance();
    ads = AdsController::Instance();
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(ads, nullptr);
    // Earlier cases have already raised the counter, so this case looks for one more than it finds
    // here.
    int shownBefore = Shown();
    c.before(ui, ads);
    // The pause and game-over cases have set the time scale to 0 by now; the advert still comes up
    // because the controller's delay runs on real time.
    RunUntil(sim, [&] { return Shown() > shownBefore; });
    ASSERT_EQ(Shown(), shownBefore + 1);
    if (c.whileShowing) c.whileShowing(ui);
    sim.Frames(10);
    CloseAdvert();
    EXPECT_EQ(Ads::Current().kind, Ads::Kind::None);
    EXPECT_FLOAT_EQ(Clock::Scale(), c.expected);
    EXPECT_FLOAT_EQ(AdsController::TimeWhenLastAdsShown, static_cast<float>(Now())) << "the interval counts from the close";
    // The pause and game-over cases end with the scale at 0, which would carry over into the next
    // case.
    Clock::SetScale(1);
  }
}

TEST_F(AdsControllerTest, AnAdvertAllowedJustBeforeASceneLoadShowsOverTheNextScene) {
  // The menu's play button asks for an advert and loads the game in the same frame.
  ASSERT_TRUE(sim.OpenScene("MainMenu")) << sim.lastError();
  sim.Frame();
  std::vector<MenuManager*> menus = FindAll<MenuManager>();
  ASSERT_EQ(menus.size(), 1u);
  // This one call both requests the advert and loads the scene. A single frame later the advert is
  // already up, so the request does not sit out its 0.2 s when its scene goes away.
  menus[0]->GoToGameScene();
  sim.Frame();
  EXPECT_EQ(Scenes::Current(), "GameScene");
  EXPECT_EQ(Ads::Current().kind, Ads::Kind::Interstitial) << "up as the game scene opens";
  EXPECT_EQ(Shown(), 1);
  EXPECT_EQ(AdsController::Adsincrement, 2);
  EXPECT_EQ(sim.log().Count("ready to show"), 1);
  CloseAdvert();
  sim.RunFor(1);
  EXPECT_EQ(Shown(), 1) << "asked for once";

  // Back to the menu from the game, once the interval has passed.
  AdsController::TimeWhenLastAdsShown = static_cast<float>(Now()) - AdsController::AdsIntervalTime - 1;
  UIManager* ui = UIManager::Instance();
  ASSERT_NE(ui, nullptr);
  ui->GoToMainMenu();
  sim.Frame();
  EXPECT_EQ(Scenes::Current(), "MainMenu");
  EXPECT_EQ(Ads::Current().kind, Ads::Kind::Interstitial) << "up over the menu";
  EXPECT_EQ(Shown(), 2);
  EXPECT_FLOAT_EQ(AdsController::TimeWhenLastAdsShown, static_cast<float>(Now())) << "the interval counts from this request";

  // The interval rule holds across the load: at once, the new menu's play button shows nothing.
  CloseAdvert();
  // The menu is looked up again because the first menu scene, and the pointer taken from it, went
  // with the earlier load.
  FindAll<MenuManager>()[0]->GoToGameScene();
  sim.Frame();
  EXPECT_EQ(Ads::Current().kind, Ads::Kind::None);
  EXPECT_EQ(Shown(), 2);
}

TEST_F(AdsControllerTest, OfflineAnOpportunityShowsNothingAndCountsNothingAndTheNextOnlineOneShows) {
  test::LocalHttpServer server;
  Load();
  ProbeAnswering(sim, server, 503);
  Opportunity();
  EXPECT_EQ(Shown(), 0) << "the interval had passed, but there is no advert without the internet";
  EXPECT_EQ(AdsController::Adsincrement, 1);
  // Since neither the counter nor the time has moved, the first opportunity after the connection
  // returns is allowed at once, without another 30 s wait.
  EXPECT_FLOAT_EQ(AdsController::TimeWhenLastAdsShown, -30);
  ProbeAnswering(sim, server, 200);
  Opportunity();
  EXPECT_EQ(Shown(), 1);
}

TEST_F(AdsControllerTest, AFrequencyBelowOneIsLoggedOnceAndUsedAsOne) {
  Load(0);
  Opportunity();
  EXPECT_EQ(Shown(), 1);
  CloseAdvert();
  AdsController::TimeWhenLastAdsShown = -30;  // the interval has passed again
  // A second bad value on the same controller: it is again used as 1, but the log count below
  // stays at one line. Used as it stands, the 0 loaded above would be a modulo by zero.
  ads->AdsFrequency = -4;
  Opportunity();
  EXPECT_EQ(Shown(), 2);
  EXPECT_EQ(sim.log().Count("AdsFrequency", true), 1);
}

TEST_F(AdsControllerTest, TheRequestDiesWithTheControllersObjectAndItsRegistrationReadsAsAbsent) {
  Load();
  ads->ShowInterstitialAds();
  // One frame is about 0.017 s, so the request is still waiting when the object is removed.
  sim.Frame();
  RemoveAtFrameEnd(ads->sceneObject());
  sim.Frame();
  EXPECT_EQ(AdsController::Instance(), nullptr);
  sim.RunFor(1);
  EXPECT_EQ(Shown(), 0) << "destroyed within the 0.2 s: the advert is not requested";
}

TEST_F(AdsControllerTest, ARequestStoppedBySwitchingTheControllerOffStaysStoppedThroughALaterSceneLoad) {
  Load();
  ads->ShowInterstitialAds();
  // Switching the object off ends the waiting request at once. The load further down must not
  // revive it, unlike the request in the menu test, which is still waiting when its scene goes.
  ads->sceneObject()->SetActivated(false);
  sim.RunFor(1);
  EXPECT_EQ(Shown(), 0);
  Scenes::Load("NavTest");
  sim.Frame();
  ASSERT_EQ(Scenes::Current(), "NavTest");
  sim.RunFor(1);
  EXPECT_EQ(Shown(), 0) << "only a request still waiting when its scene goes is carried over";
}

TEST_F(AdsControllerTest, ALaterControllerReplacesAnEarlierOne) {
  Load();
  SceneObject* second = CreateObject("SecondAds");
  auto* later = second->Add<AdsController>();
  // Checked without running a frame: adding the component is enough to make it the registered
  // instance.
  EXPECT_EQ(AdsController::Instance(), later);
}

TEST_F(AdsControllerTest, ARewardedVideoFromTheControllerPlaysButGrantsNothing) {
  Variables::Money = 250;
  Load();
  ads->ShowRewardedVideo();
  // Rewarded videos have no 0.2 s delay: the video shows within the call, before any frame runs.
  EXPECT_EQ(Ads::GetCounters().rewardedShown, 1);
  RunUntil(sim, [&] { return Ads::GetCounters().rewardedWatched > 0; });
  EXPECT_EQ(Variables::Money, 250);

  // Nothing available: the service is asked to initialise and nothing plays.
  Ads::Settings s = Ads::GetSettings();
  s.rewardedAvailable = false;
  Ads::Configure(s);
  // Compared with a reading taken just before, because the controller's start has already made a
  // call.
  int before = Ads::GetCounters().initializeCalls;
  ads->ShowRewardedVideo();
  EXPECT_EQ(Ads::GetCounters().initializeCalls, before + 1);
  EXPECT_EQ(Ads::GetCounters().rewardedShown, 1);
}

}  // namespace
