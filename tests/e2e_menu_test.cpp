// End to end on the real MainMenu: as two runs of the program sharing one data folder (the first
// buys a skin, changes the settings and plays; the second start reads every choice back), and a
// player without the internet who plays offline until the connection comes back.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "NetworkCheck.h"
#include "Scripts/AdsController.h"
#include "Scripts/CoinManager.h"
#include "Scripts/UIManager.h"
#include "Scripts/Variables.h"
#include "engine/core/TestAccess.h"
#include "engine/services/InternetProbe.h"
#include "platform/Ads.h"
#include "platform/Probe.h"
#include "platform/Stores.h"
#include "platform/UI.h"
#include "support/Command.h"
#include "support/LocalHttpServer.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::Sim;

namespace {

using ProgramRun = test::CommandResult;

/// The program on the menu, headless, with its internet probe aimed at `probeUrl`.
ProgramRun Headless(const std::string& script, const std::string& data, float seconds, const std::string& probeUrl) {
  return test::RunCommand(test::ProgramLine("--headless --scene MainMenu --script '" + Sim::RepoRoot() + "/tests/scripts/" +
                                            script + "' --seconds " + std::to_string(seconds) + " --data-dir '" + data +
                                            "' --probe-url '" + probeUrl + "'"));
}

TEST(EndToEndMenu, ChoicesMadeInTheMenuAreThereAtTheNextStart) {
  test::TempDir data;
  test::LocalHttpServer online;  // the connection is up: the videos can be watched
  ProgramRun first = Headless("menu_choices.txt", data.path(), 40, online.url());
  ASSERT_EQ(first.code, 0) << first.output;
  EXPECT_NE(first.output.find("menu: balance 100, level 1, dark mode off, music on"), std::string::npos) << first.output;
  EXPECT_NE(first.output.find("scene 'GameScene' loaded"), std::string::npos) << "the play button starts the game";
  EXPECT_LT(first.output.find("scene 'GameScene' loaded"), first.output.find("script: in the game"));
  EXPECT_NE(first.output.find("play settings: level 2, dark mode on, music off"), std::string::npos)
      << "the play-through starts with the menu's choices";
  EXPECT_EQ(first.output.find("nothing to click on"), std::string::npos) << first.output;

  // What the store holds now (read as the game reads it).
  DataFolder::Set(data.path());
  EXPECT_EQ(Preferences::GetInt("Money", -1), 100 + 2 * 500 - 750);
  EXPECT_EQ(Preferences::GetInt("Difficulty", -1), 2);
  EXPECT_EQ(Preferences::GetInt("IsDarkMode", -1), 1) << "level 2 forces dark mode on";
  EXPECT_EQ(Preferences::GetInt("IsMusic", -1), 0);
  EXPECT_EQ(SaveFile::LoadBoolList("Kettor"), (std::vector<bool>{true, true, false, false}));
  EXPECT_EQ(SaveFile::LoadInt("kettorSelectedIndex", -1), 1);
  EXPECT_EQ(SaveFile::LoadBoolList("Zorva"), (std::vector<bool>{true, false, false, false}));
  Stores::Close();
  DataFolder::Set("");

  ProgramRun second = Headless("menu_reopen.txt", data.path(), 5, online.url());
  ASSERT_EQ(second.code, 0) << second.output;
  EXPECT_NE(second.output.find("menu: balance 350, level 2, dark mode on, music off"), std::string::npos) << second.output;
  EXPECT_NE(second.output.find("SkinManager: the stored skins are worn: Zorva 0, Kettor 1"), std::string::npos)
      << "Kettor wears the bought skin from the start";
  EXPECT_NE(second.output.find("SkinManager: selected skins: Zorva 0, Kettor 1"), std::string::npos) << second.output;
}

// ---- offline ----

/// The menu and the house in this process, the probe aimed at a local server that fails until
/// the test brings it back.
class OfflineMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    NetworkCheck::NetworkCheckTime = 60;
    NetworkCheck::RetryTime = 10;
    NetworkCheck::PlayingOffline = false;
    AdsController::AdsIntervalTime = 30;
    AdsController::TimeWhenLastAdsShown = -30;
    AdsController::Adsincrement = 1;
    Internet::ConfigureProbe({server.url(), 2});
    sim = std::make_unique<Sim>();  // after the aim: the harness leaves an aimed probe as it is
    Preferences::Remove("Money");   // a first launch: 100 coins
    Ads::Settings quick = Ads::GetSettings();
    quick.rewardedSeconds = 0.25f;
    quick.interstitialSeconds = 0.25f;
    Ads::Configure(quick);
  }
  void TearDown() override {
    sim.reset();
    Internet::ConfigureProbe({});
  }

  static SceneObject* At(const std::string& path) {
    SceneObject* o = TestAccess::ObjectAt(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  static bool Shown(const std::string& path) { return TestAccess::ActiveAt(path); }
  /// What a player finds on a button: shown, live, and whether its notice is up.
  static std::string LookOf(const std::string& path) {
    SceneObject* b = At(path);
    if (!b || !b->activeInTree()) return "hidden";
    std::string look = b->Get<Button>()->IsInteractable() ? "live" : "greyed";
    if (Shown(path + "/Offline")) look += ", " + At(path + "/Offline")->Get<Text>()->plainText();
    return look;
  }
  /// Lets the probes out answer and the game see it.
  void Answers() {
    ASSERT_TRUE(probe::WaitForAnswers(10));
    sim->Frames(2);
  }
  void Click(const std::string& path) { EXPECT_TRUE(UI::Click(At(path))) << path; }
  void RunUntilScene(const char* name) {
    for (int i = 0; i < 120 && Scenes::Current() != name; ++i) sim->Frame();
    ASSERT_EQ(Scenes::Current(), name);
  }

  test::LocalHttpServer server{{503}};
  std::unique_ptr<Sim> sim;
};

constexpr const char* kPanel = "ConnectivityCanvas/NoConnectionPanel";
constexpr const char* kWatch = "Canvas/Coins/WatchVideoPanel/WatchVideoBtn";

TEST_F(OfflineMenu, APlayerWithoutTheInternetPlaysOfflineAndGetsTheOffersBackWithTheConnection) {
  ASSERT_TRUE(sim->OpenScene("MainMenu")) << sim->lastError();
  sim->Frame();
  Answers();
  ASSERT_TRUE(Shown(kPanel)) << "the first probe failed";
  EXPECT_EQ(At(std::string(kPanel) + "/Box/PlayOfflineBtn/Label")->Get<Text>()->text, "Play offline");

  // Retry only hides it until the next failing probe (0.1 s later once the remote timings are in).
  sim->RunFor(0.5f);
  Click(std::string(kPanel) + "/Box/RetryBtn");
  EXPECT_FALSE(Shown(kPanel));
  sim->RunFor(0.2f);
  Answers();
  EXPECT_TRUE(Shown(kPanel)) << "back with the next failed probe";

  // Play offline: gone, and it stays gone through later failed probes.
  Click(std::string(kPanel) + "/Box/PlayOfflineBtn");
  EXPECT_FALSE(Shown(kPanel));
  const int probes = Internet::GetProbeCounters().requested;
  sim->RunFor(NetworkCheck::NetworkCheckTime + 1);
  Answers();
  EXPECT_GT(Internet::GetProbeCounters().requested, probes) << "the probes go on";
  EXPECT_TRUE(Internet::Offline());
  EXPECT_FALSE(Shown(kPanel));

  // The menu's video offer says it needs a connection and gives nothing.
  EXPECT_EQ(LookOf(kWatch), "greyed, Watch a video  +500\nneeds a connection");
  EXPECT_FALSE(UI::Click(At(kWatch)));
  sim->RunFor(1);
  EXPECT_EQ(Variables::Money, 100);
  EXPECT_EQ(Ads::GetCounters().rewardedShown, 0);

  // Play is within reach and starts the game, with no advert in front of it.
  Click("Canvas/Column/PlayBtn");
  RunUntilScene("GameScene");
  sim->RunFor(8);  // the first day's title card and fade-in, which ask for an advert
  EXPECT_EQ(Ads::GetCounters().interstitialsShown, 0);
  EXPECT_EQ(Ads::Current().kind, Ads::Kind::None);

  // A coin bag in the house: its video says it needs a connection; the plain claim pays.
  std::vector<CoinManager*> managers = FindAll<CoinManager>();
  ASSERT_EQ(managers.size(), 1u);
  CoinManager* coins = managers[0];
  Coin* bag = nullptr;
  for (auto& ref : coins->coins)
    if (ref && ref->sceneObject()->activeInTree() && !ref->RequireAd) bag = ref.get();
  ASSERT_NE(bag, nullptr);
  bag->Interact();
  Answers();  // the bag asks the probe again: still down
  EXPECT_EQ(LookOf("CoinCanvas/CoinPanel/DoubleClaimBtn"), "greyed, Watch ad: double\nneeds a connection");
  EXPECT_FALSE(UI::Click(At("CoinCanvas/CoinPanel/DoubleClaimBtn")));
  const int32_t bagAmount = coins->Amount;  // the manager goes with the house
  Click("CoinCanvas/CoinPanel/ClaimBtn");
  EXPECT_EQ(Variables::Money, 100 + bagAmount);
  Click("CoinCanvas/CoinPanel/CloseBtn");

  // The connection comes back; the way to the menu asks for no advert, and the menu finds it.
  server.SetReply({200});
  UIManager::Instance()->GoToMainMenu();
  RunUntilScene("MainMenu");
  sim->Frame();  // the menu's first frame probes at once
  Answers();
  EXPECT_FALSE(Internet::Offline());
  EXPECT_FALSE(Shown(kPanel));
  EXPECT_EQ(Ads::GetCounters().interstitialsShown, 0);
  EXPECT_EQ(LookOf(kWatch), "live") << "without a restart";
  Click(kWatch);
  sim->RunFor(1);
  EXPECT_EQ(Variables::Money, 100 + bagAmount + 500);
  EXPECT_EQ(Preferences::GetInt("Money", -1), Variables::Money);

  // And the play button's advert shows again (once the interval the remote timings set has passed).
  AdsController::TimeWhenLastAdsShown = -1000;
  Click("Canvas/Column/PlayBtn");
  RunUntilScene("GameScene");
  sim->Frames(5);
  EXPECT_EQ(Ads::GetCounters().interstitialsShown, 1);
}

}  // namespace
