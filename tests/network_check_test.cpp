// The connectivity watch: the scene part with the no-connection panel and its NetworkCheck, on
// the real engine and the real probe, against an HTTP server on 127.0.0.1 whose answer the test
// switches between working and failing.
#include <gtest/gtest.h>

#include "NetworkCheck.h"
#include "engine/core/TestAccess.h"
#include "engine/services/InternetProbe.h"
#include "platform/Clock.h"
#include "platform/Probe.h"
#include "platform/UI.h"
#include "support/LocalHttpServer.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::LocalHttpServer;
using dh::test::Sim;

namespace {

class NetworkCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NetworkCheck::NetworkCheckTime = 60;
    NetworkCheck::RetryTime = 10;
    NetworkCheck::PlayingOffline = false;
    Internet::ConfigureProbe({server.url("/online"), 2});
  }
  void TearDown() override { Internet::ConfigureProbe({}); }

  /// The menu's way of holding the panel: the scene part included by a scene.
  void Load() {
    ASSERT_TRUE(sim.Load(R"({"include": ["parts/ConnectivityPanel.json"], "objects": []})")) << sim.lastError();
    panel = FindObjectAnywhere("NoConnectionPanel");
    ASSERT_NE(panel, nullptr);
    check = FindAll<NetworkCheck>().empty() ? nullptr : FindAll<NetworkCheck>()[0];
    ASSERT_NE(check, nullptr);
  }
  static SceneObject* FindObjectAnywhere(const std::string& name) {
    for (SceneObject* g : TestAccess::LiveObjects(true))
      if (g->name == name) return g;
    return nullptr;
  }
  void Offline() { server.SetReply({503}); }
  void Online() { server.SetReply({200}); }
  /// Lets every probe out answer, then runs the frame whose end delivers the answers.
  void Answers() {
    ASSERT_TRUE(probe::WaitForAnswers(10));
    sim.Frame();
  }
  int Probes() const { return Internet::GetProbeCounters().requested; }
  bool Shown() const { return panel->activeOwn(); }
  void Press(const char* button) {
    SceneObject* b = FindObjectAnywhere(button);
    ASSERT_NE(b, nullptr) << button;
    EXPECT_TRUE(UI::Click(b)) << button;
  }
  void PressRetry() { Press("RetryBtn"); }

  LocalHttpServer server;
  Sim sim;
  SceneObject* panel = nullptr;
  NetworkCheck* check = nullptr;
};

TEST_F(NetworkCheckTest, OfflineAtStartThePanelShowsAsSoonAsTheFirstProbeAnswers) {
  Offline();
  Load();
  EXPECT_FALSE(Shown()) << "hidden until a probe says otherwise";
  sim.Frame();
  EXPECT_EQ(Probes(), 1) << "the first probe is asked in the first frame";
  Answers();
  EXPECT_TRUE(Shown());
  EXPECT_EQ(server.requests(), 1);
}

TEST_F(NetworkCheckTest, RetryHidesThePanelAndProbesAgainAfterRetryTimeOfRunningGameTime) {
  Offline();
  Load();
  sim.Frame();
  Answers();
  ASSERT_TRUE(Shown());

  PressRetry();
  EXPECT_FALSE(Shown()) << "the retry button hides the panel at once";
  sim.RunFor(9.9f);
  EXPECT_EQ(Probes(), 1) << "no probe before RetryTime";
  EXPECT_FALSE(Shown());
  sim.RunFor(0.2f);
  EXPECT_EQ(Probes(), 2) << "the retry probe, RetryTime after the press";
  Answers();
  EXPECT_TRUE(Shown()) << "still offline: the panel comes back";

  // A shorter retry (as the remote configuration may set it) probes again almost at once.
  NetworkCheck::RetryTime = 0.1f;
  PressRetry();
  sim.RunFor(0.15f);
  EXPECT_EQ(Probes(), 3);
  Answers();
  EXPECT_TRUE(Shown());
}

TEST_F(NetworkCheckTest, ARestoredConnectionHidesThePanelOnTheNextProbeRetryOrPeriodic) {
  Offline();
  Load();
  sim.Frame();
  Answers();
  ASSERT_TRUE(Shown());

  // Back online without the player doing anything: the next periodic probe hides the panel.
  Online();
  sim.RunFor(59);
  EXPECT_EQ(Probes(), 1);
  EXPECT_TRUE(Shown()) << "nothing has asked yet";
  sim.RunFor(1.1f);
  EXPECT_EQ(Probes(), 2) << "the period runs from the request";
  Answers();
  EXPECT_FALSE(Shown());

  // Offline again, then back through the retry path.
  Offline();
  sim.RunFor(60.5f);
  Answers();
  ASSERT_TRUE(Shown());
  Online();
  PressRetry();
  sim.RunFor(10.1f);
  Answers();
  EXPECT_FALSE(Shown()) << "the retry probe found the connection";
  EXPECT_EQ(Probes(), 4);
}

TEST_F(NetworkCheckTest, AWorkingServerAnnouncingALargeBodyLeavesThePanelHidden) {
  server.SetReply({200, 0, false, size_t{64} << 20});
  Load();
  sim.Frame();
  Answers();
  EXPECT_FALSE(Shown()) << "a working connection is not reported as none";
  Offline();
  sim.RunFor(60.1f);
  EXPECT_EQ(Probes(), 2) << "the next periodic probe";
  Answers();
  EXPECT_TRUE(Shown()) << "the same server failing still shows it";
}

TEST_F(NetworkCheckTest, OnlineProbesRunOnTheirPeriodWithNoEffectAndStandStillWhileTheGameIsPaused) {
  Online();
  Load();
  sim.RunFor(125);
  EXPECT_EQ(Probes(), 3) << "at 0, 60 and 120 s";
  Answers();
  EXPECT_FALSE(Shown());

  Clock::SetScale(0);
  sim.RunFor(200);  // real time: the clock of the game stands still
  EXPECT_EQ(Probes(), 3);
  Clock::SetScale(1);
  sim.RunFor(60);
  EXPECT_EQ(Probes(), 4);
  Answers();
  EXPECT_FALSE(Shown());
}

TEST_F(NetworkCheckTest, AnAnswerAfterTheComponentIsGoneDoesNothingAndTheGameNeverWaitsForIt) {
  server.SetReply({503, 0, /*hold=*/true});
  Load();
  sim.Frame();
  ASSERT_TRUE(server.WaitForRequests(1));
  sim.RunFor(2);  // two seconds of frames while the server sits on the request
  EXPECT_FALSE(Shown());

  RemoveAtFrameEnd(check->sceneObject());
  sim.Frame();
  server.Release();
  Answers();
  EXPECT_FALSE(Shown()) << "the failing answer reached nobody";
  EXPECT_EQ(Internet::GetProbeCounters().answered, 1);
}

TEST_F(NetworkCheckTest, PlayOfflineSendsThePanelAwayForTheRunWhileTheProbesGoOn) {
  Offline();
  Load();
  sim.Frame();
  Answers();
  ASSERT_TRUE(Shown());
  EXPECT_TRUE(Internet::Offline());

  Press("PlayOfflineBtn");
  EXPECT_FALSE(Shown()) << "gone at once";
  EXPECT_TRUE(NetworkCheck::PlayingOffline);
  sim.RunFor(60.1f);
  EXPECT_EQ(Probes(), 2) << "the periodic probe goes on";
  Answers();
  EXPECT_FALSE(Shown()) << "a failing probe no longer brings it back";
  EXPECT_TRUE(Internet::Offline()) << "the answer still counts for the online offers";

  // The connection comes and goes: the answers are kept, the panel stays away.
  Online();
  sim.RunFor(60.1f);
  Answers();
  EXPECT_FALSE(Internet::Offline());
  EXPECT_FALSE(Shown());
  Offline();
  sim.RunFor(60.1f);
  Answers();
  EXPECT_TRUE(Internet::Offline());
  EXPECT_FALSE(Shown());

  // Another scene with the panel (back to the menu) in the same run: still away.
  Load();
  sim.Frame();
  Answers();
  EXPECT_FALSE(Shown());
  EXPECT_EQ(Probes(), 5);
}

}  // namespace
