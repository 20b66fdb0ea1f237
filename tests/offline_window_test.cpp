// The main menu without the internet, in a window under a private Xvfb, at the two window sizes
// the menu is laid out for: the no-connection panel draws its "Play offline" button beside Retry,
// covers the play button until it is pressed, and the menu behind it then shows its video offer
// greyed with a legible "needs a connection" notice; in the house, a coin bag's panel shows its
// video button the same way while the plain claim stays live.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "NetworkCheck.h"
#include "Scripts/AdsController.h"
#include "Scripts/Coin.h"
#include "Scripts/CoinManager.h"
#include "Scripts/Variables.h"
#include "engine/core/TestAccess.h"
#include "engine/services/InternetProbe.h"
#include "engine/ui/screen/WidgetScreen.h"
#include "engine/window/Window.h"
#include "platform/Ads.h"
#include "platform/Probe.h"
#include "platform/Render.h"
#include "platform/Stores.h"
#include "platform/UI.h"
#include "support/LocalHttpServer.h"
#include "support/Sim.h"
#include "support/Xvfb.h"

namespace dh {
namespace {

test::Xvfb* g_server = nullptr;

struct Size {
  int width, height;
};

struct Shot {
  int width = 0, height = 0;
  std::vector<uint8_t> px;  // RGBA, top row first
  /// Pixels of `r` for which `pick(r, g, b)` holds.
  int Count(const Rect& r, const std::function<bool(int, int, int)>& pick) const {
    int n = 0;
    for (int y = int(r.y); y < int(r.y + r.height); ++y)
      for (int x = int(r.x); x < int(r.x + r.width); ++x) {
        if (x < 0 || y < 0 || x >= width || y >= height) continue;
        const uint8_t* p = &px[(size_t(y) * size_t(width) + size_t(x)) * 4];
        n += pick(p[0], p[1], p[2]);
      }
    return n;
  }
};

class OfflineMenuWindow : public ::testing::TestWithParam<Size> {
 protected:
  static void SetUpTestSuite() {
    if (!g_server) g_server = new test::Xvfb();
  }
  static void TearDownTestSuite() {
    delete g_server;
    g_server = nullptr;
  }
  void SetUp() override {
    if (!g_server->running()) GTEST_SKIP() << g_server->why();
    NetworkCheck::NetworkCheckTime = 60;
    NetworkCheck::RetryTime = 10;
    NetworkCheck::PlayingOffline = false;
    AdsController::TimeWhenLastAdsShown = -30;
    Internet::ConfigureProbe({failing.url(), 2});
    sim = std::make_unique<test::Sim>();  // after the aim: the harness keeps it
    Preferences::Remove("Money");  // a first launch: the menu reads 100
    Variables::Money = 100;        // the house reads what the menu left
    WindowOptions o;
    o.width = GetParam().width;
    o.height = GetParam().height;
    o.vsync = false;
    std::string error;
    ASSERT_TRUE(window.Open(o, error)) << error;
  }
  void TearDown() override {
    sim.reset();
    Internet::ConfigureProbe({});
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      window.PumpEvents();
      sim->Frame();
      window.Render();
      window.Present();
    }
  }
  Shot Grab() {
    window.PumpEvents();
    sim->Frame();
    window.Render();
    Shot s;
    EXPECT_TRUE(window.ReadPixels(s.px, s.width, s.height));
    window.Present();
    return s;
  }
  /// With DREADHOUSE_SCREENSHOTS=DIR, keeps the 1280x720 frame as DIR/NAME.png (docs/screenshots).
  void Keep(const Shot& s, const std::string& name) {
    const char* dir = std::getenv("DREADHOUSE_SCREENSHOTS");
    if (!dir || !*dir || GetParam().width != 1280) return;
    Texture t;
    ASSERT_TRUE(t.SetRgba(s.width, s.height, s.px));
    auto png = t.EncodePng();
    std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  }
  static SceneObject* At(const std::string& path) {
    SceneObject* o = TestAccess::ObjectAt(path);
    EXPECT_NE(o, nullptr) << path;
    return o;
  }
  /// Where `path` was drawn in the last frame, checked to lie wholly inside the window.
  Rect Drawn(const std::string& path) {
    Rect r;
    EXPECT_TRUE(window.widgets().PixelRectOf(At(path), r)) << path << " was not drawn";
    EXPECT_TRUE(r.x >= 0 && r.y >= 0 && r.x + r.width <= GetParam().width && r.y + r.height <= GetParam().height)
        << path << " is cut off by the window's edge";
    return r;
  }
  /// The drawn height of the letters of the label at `path`, in window pixels.
  float LetterPixels(const std::string& path) {
    return float(At(path)->Get<Text>()->fontSize) * WidgetRoot::ScaleFor(float(GetParam().width), float(GetParam().height));
  }
  void PointerClick(const Rect& r) {
    int x = int(r.x + r.width / 2), y = int(r.y + r.height / 2);
    window.SimulateMouseMotion(x, y, 0, 0);
    window.SimulateMouseButton(x, y, true);
    Frames(1);
    window.SimulateMouseButton(x, y, false);
    Frames(1);
  }
  SceneObject* Under(const Rect& r) { return window.widgets().WidgetAt({r.x + r.width / 2, r.y + r.height / 2}); }

  test::LocalHttpServer failing{{503}};
  std::unique_ptr<test::Sim> sim;
  Window window;
};

constexpr const char* kPanel = "ConnectivityCanvas/NoConnectionPanel";
constexpr const char* kPlayOffline = "ConnectivityCanvas/NoConnectionPanel/Box/PlayOfflineBtn";
constexpr const char* kPlay = "Canvas/Column/PlayBtn";
constexpr const char* kWatch = "Canvas/Coins/WatchVideoPanel/WatchVideoBtn";

bool White(int r, int g, int b) { return r > 200 && g > 200 && b > 200; }

TEST_P(OfflineMenuWindow, PlayOfflineIsDrawnAndClickableAndUncoversThePlayButtonAndTheOffersNotice) {
  ASSERT_TRUE(sim->OpenScene("MainMenu")) << sim->lastError();
  Frames(2);
  ASSERT_TRUE(probe::WaitForAnswers(10));
  Frames(3);
  ASSERT_TRUE(TestAccess::ActiveAt(kPanel)) << "the probe failed: the panel is up";

  Shot panel = Grab();
  Keep(panel, "MainMenu-no-connection");
  Rect offline = Drawn(kPlayOffline), retry = Drawn("ConnectivityCanvas/NoConnectionPanel/Box/RetryBtn");
  EXPECT_TRUE(offline.x >= retry.x + retry.width || retry.x >= offline.x + offline.width) << "side by side, apart";
  // Its green face and its white caption are on the screen.
  EXPECT_GT(panel.Count(offline, [](int r, int g, int b) { return g > r + 12 && g > b + 12 && g < 120; }),
            int(offline.width * offline.height / 3));
  EXPECT_GT(panel.Count(offline, White), 60) << "the caption is drawn";
  EXPECT_EQ(At(std::string(kPlayOffline) + "/Label")->Get<Text>()->text, "Play offline");
  EXPECT_GE(LetterPixels(std::string(kPlayOffline) + "/Label"), 16);

  // The play button is out of reach behind the panel: a press there stays in the menu.
  Rect play = Drawn(kPlay);
  EXPECT_NE(Under(play), At(kPlay));
  PointerClick(play);
  Frames(5);
  EXPECT_EQ(Scenes::Current(), "MainMenu");

  // A press on "Play offline" sends the panel away.
  EXPECT_EQ(Under(offline), At(kPlayOffline));
  PointerClick(offline);
  EXPECT_FALSE(TestAccess::ActiveAt(kPanel));
  Frames(3);

  // The menu behind it: the video offer greyed, with its notice legible.
  Shot menu = Grab();
  Keep(menu, "MainMenu-offline");
  EXPECT_FALSE(TestAccess::ActiveAt(kPanel));
  ASSERT_TRUE(TestAccess::ActiveAt(std::string(kWatch) + "/Offline"));
  Rect watch = Drawn(kWatch);
  EXPECT_GT(menu.Count(watch, [](int r, int g, int b) { return r > 180 && g > 120 && b > 100 && r > b + 30; }), 40)
      << "the notice's letters are drawn";
  EXPECT_GE(LetterPixels(std::string(kWatch) + "/Offline"), 11.5f);
  PointerClick(watch);
  Frames(30);
  EXPECT_EQ(Ads::GetCounters().rewardedShown, 0) << "the greyed offer takes no press";
  EXPECT_EQ(Variables::Money, 100);

  // And the play button is within reach now.
  EXPECT_EQ(Under(play), At(kPlay));
  PointerClick(play);
  for (int i = 0; i < 60 && Scenes::Current() != "GameScene"; ++i) Frames(1);
  EXPECT_EQ(Scenes::Current(), "GameScene");
}

TEST_P(OfflineMenuWindow, ACoinBagsVideoButtonShowsItsNoticeInsideItAndTheClaimStaysLive) {
  ASSERT_TRUE(sim->OpenScene("CoreTest")) << sim->lastError();
  Internet::Probe(nullptr);  // what the menu found before the game began
  Frames(2);
  ASSERT_TRUE(probe::WaitForAnswers(10));
  Frames(2);
  ASSERT_TRUE(Internet::Offline());
  std::vector<CoinManager*> managers = FindAll<CoinManager>();
  ASSERT_EQ(managers.size(), 1u);
  Coin* bag = nullptr;
  for (auto& ref : managers[0]->coins)
    if (ref && ref->sceneObject()->activeInTree()) bag = ref.get();
  ASSERT_NE(bag, nullptr);
  bag->RequireAd = false;
  bag->Interact();
  ASSERT_TRUE(probe::WaitForAnswers(10));  // the bag asks again: still down
  Frames(3);

  Shot shot = Grab();
  Keep(shot, "CoreTest-coin-panel-offline");
  const std::string button = "CoinCanvas/CoinPanel/DoubleClaimBtn";
  ASSERT_TRUE(TestAccess::ActiveAt(button + "/Offline"));
  Rect face = Drawn(button), claim = Drawn("CoinCanvas/CoinPanel/ClaimBtn");
  EXPECT_GT(shot.Count(face, [](int r, int g, int b) { return r > 180 && g > 120 && b > 100 && r > b + 30; }), 60)
      << "the notice's letters are drawn on the button";
  EXPECT_GE(LetterPixels(button + "/Offline"), 13);
  EXPECT_EQ(Under(face), At(button)) << "nothing covers it: it is greyed, not hidden";
  PointerClick(face);
  Frames(5);
  EXPECT_EQ(Ads::GetCounters().rewardedShown, 0);
  EXPECT_EQ(Variables::Money, 100);
  PointerClick(claim);
  EXPECT_GT(Variables::Money, 100) << "the plain claim pays offline";
}

INSTANTIATE_TEST_SUITE_P(AtBothMenuSizes, OfflineMenuWindow, ::testing::Values(Size{1280, 720}, Size{800, 600}),
                         [](const ::testing::TestParamInfo<Size>& i) {
                           return std::to_string(i.param.width) + "x" + std::to_string(i.param.height);
                         });

}  // namespace
}  // namespace dh
