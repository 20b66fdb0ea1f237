// The more-games list in a window, under a private Xvfb: the icons downloaded from a web server
// on 127.0.0.1 are drawn in their entries, and a click on an entry opens its game's address.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Scripts/AdsController.h"
#include "engine/core/TestAccess.h"
#include "engine/services/HttpClient.h"
#include "engine/services/RemoteConfigService.h"
#include "engine/services/UrlOpener.h"
#include "engine/ui/screen/WidgetScreen.h"
#include "engine/window/Window.h"
#include "platform/Ads.h"
#include "platform/Files.h"
#include "platform/Json.h"
#include "platform/Render.h"
#include "platform/UI.h"
#include "RemoteConfig/MoreGames/Scripts/GamePrefab.h"
#include "support/Sim.h"
#include "support/TestWebServer.h"
#include "support/Xvfb.h"

namespace dh {
namespace {

using test::WebRoute;

// One X server shared by the whole suite: SetUpTestSuite starts it, TearDownTestSuite deletes it
// and nulls the pointer, so a repeated suite run starts a new one.
test::Xvfb* g_server = nullptr;

struct Shade {
  float r, g, b;
};
// Indexed by game number. Each colour is strongest in a different channel, so icons swapped
// between entries fail the pixel comparison.
const Shade kIcons[] = {{0.9f, 0.1f, 0.1f}, {0.1f, 0.8f, 0.1f}, {0.1f, 0.2f, 0.9f}};

// SetUp publishes three icons and a config that lists their addresses, then points the remote
// config at it. The test drives the scene through Frames and Grab, and addresses the game opens
// land in `opened` instead of a browser.
class MoreGamesWindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!g_server) g_server = new test::Xvfb();
  }
  static void TearDownTestSuite() {
    delete g_server;
    g_server = nullptr;
  }
  void SetUp() override {
    // The skip returns from SetUp at once, but TearDown still runs, so it must cope with nothing
    // having been configured.
    if (!g_server->running()) GTEST_SKIP() << g_server->why();
    // Icons and config left on disk by an earlier run must go, or the test could pass without
    // downloading anything. The space after the slash is part of the file name.
    for (int i = 0; i < 3; ++i) std::filesystem::remove(Files::PersistentDataPath() + "/ Icon" + std::to_string(i) + ".jpg");
    std::filesystem::remove(remoteconfig::CacheFilePath());
    // The callback captures this fixture, so TearDown has to replace it before the fixture is
    // destroyed.
    urls::SetOpenerForTests([this](const std::string& a) { opened.push_back(a); });
    Ads::Settings ads = Ads::GetSettings();
    ads.interstitialAvailable = false;
    Ads::Configure(ads);

    JsonValue items = JsonValue::Array();
    const char* names[] = {"Cellar of Whispers", "Night Shift", "The Lighthouse"};
    for (int i = 0; i < 3; ++i) {
      std::string icon = "/icons/" + std::to_string(i) + ".png";
      // A single flat colour lets the test sample just the centre pixel of the drawn icon.
      auto t = Texture::Create(64, 64, {kIcons[i].r, kIcons[i].g, kIcons[i].b, 1});
      auto png = t->EncodePng();
      WebRoute route;
      route.body.assign(png.begin(), png.end());
      web.Serve(icon, route);
      items.Push(JsonValue::Object()
                     .Set("GameName", JsonValue::Of(std::string(names[i])))
                     .Set("GameUrl", JsonValue::Of("https://example.org/games/" + std::to_string(i)))
                     .Set("GameIconUrl", JsonValue::Of(web.url(icon))));
    }
    JsonValue keys = JsonValue::Object();
    // JsonText is a string that itself holds JSON: the inner object is dumped first, then escaped
    // by the outer Dump.
    keys.Set("IsShowMoreGames", JsonValue::Of(true)).Set("JsonText", JsonValue::Of(JsonValue::Object().Set("Items", items).Dump()));
    web.Serve("/config.json", WebRoute::Json(keys.Dump()));
    remoteconfig::Configure({web.url("/config.json"), 5});
  }
  void TearDown() override {
    remoteconfig::Configure({});
    urls::SetOpenerForTests({});
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      http::WaitForIdle(10);
      // Events are pumped before the simulation step, so simulated input queued before the call is
      // there for this frame.
      window.PumpEvents();
      sim.Frame();
      window.Render();
      window.Present();
    }
  }
  std::vector<uint8_t> Grab(int& w, int& h) {
    window.PumpEvents();
    sim.Frame();
    window.Render();
    std::vector<uint8_t> px;
    // Pixels are read between Render and Present, because the back buffer's contents are not
    // dependable after a swap.
    EXPECT_TRUE(window.ReadPixels(px, w, h));
    window.Present();
    return px;
  }
  // Returns the first match, or null if there is none. It has to find inactive objects too, since
  // the test looks up the panel after closing it.
  static SceneObject* Find(const std::string& name) {
    for (SceneObject* g : TestAccess::LiveObjects(true))
      if (g->name == name) return g;
    return nullptr;
  }

  test::TestWebServer web;
  test::Sim sim;
  Window window;
  std::vector<std::string> opened;
};

TEST_F(MoreGamesWindowTest, TheListShowsEachDownloadedIconInItsEntryAndAClickOpensThatGame) {
  WindowOptions o;
  o.width = 1280;
  o.height = 720;
  o.vsync = false;
  std::string error;
  ASSERT_TRUE(window.Open(o, error)) << error;
  ASSERT_TRUE(sim.OpenScene("MoreGamesTest")) << sim.lastError();
  Frames(90);
  SceneObject* list = Find("Entries");
  ASSERT_NE(list, nullptr);
  std::vector<GamePrefab*> entries;
  for (Transform* t : list->transform()->children()) entries.push_back(t->sceneObject()->Get<GamePrefab>());
  ASSERT_EQ(entries.size(), 3u);

  int w = 0, h = 0;
  std::vector<uint8_t> px = Grab(w, h);
  ASSERT_EQ(size_t(w) * size_t(h) * 4, px.size());
  if (const char* dir = std::getenv("DREADHOUSE_SCREENSHOTS"); dir && *dir) {
    Texture shot;
    ASSERT_TRUE(shot.SetRgba(w, h, px));
    auto png = shot.EncodePng();
    std::ofstream(std::string(dir) + "/MoreGames-test-icons.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  }
  for (GamePrefab* e : entries) {
    SCOPED_TRACE(e->GameUrl);
    Rect r;
    ASSERT_TRUE(window.widgets().PixelRectOf(e->IconImage->sceneObject(), r));
    int x = int(r.x + r.width / 2), y = int(r.y + r.height / 2);
    // Four bytes per pixel, row by row: at width 1280, pixel (100, 50) starts at (50 * 1280 + 100)
    // * 4 = 256400.
    const uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
    // The entry's own index picks the colour, not its position in the loop.
    const Shade& want = kIcons[e->index];
    // For 0.9 the target is 229.5, so 218 to 241 passes, which leaves room for rounding and
    // filtering.
    EXPECT_NEAR(p[0], want.r * 255, 12);
    EXPECT_NEAR(p[1], want.g * 255, 12);
    EXPECT_NEAR(p[2], want.b * 255, 12);
  }

  // A click on the third entry (its title, away from the icon) opens the third game.
  Rect r;
  ASSERT_TRUE(window.widgets().PixelRectOf(entries[2]->Title->sceneObject(), r));
  int x = int(r.x + r.width / 2), y = int(r.y + r.height / 2);
  window.SimulateMouseMotion(x, y, 0, 0);
  window.SimulateMouseButton(x, y, true);
  // A frame between press and release lets the UI see them as two separate changes.
  Frames(1);
  window.SimulateMouseButton(x, y, false);
  Frames(1);
  // Comparing the whole vector also catches an address opened twice.
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/games/2"}));

  // The close button hides the list, and the "More games" button brings it back, every time,
  // for a quick click as for a slow one.
  auto click = [&](const char* name, int hold) {
    Rect b;
    // A failed ASSERT leaves only this lambda, and the loop below carries on with its next check.
    ASSERT_TRUE(window.widgets().PixelRectOf(Find(name), b)) << name << " is not drawn";
    int bx = int(b.x + b.width / 2), by = int(b.y + b.height / 2);
    window.SimulateMouseMotion(bx, by, 0, 0);
    window.SimulateMouseButton(bx, by, true);
    Frames(hold);
    window.SimulateMouseButton(bx, by, false);
    Frames(1);
  };
  for (int hold : {1, 1, 6, 1}) {
    click("CloseBtn", hold);
    EXPECT_FALSE(Find("MoreGamesPanel")->activeInTree());
    ASSERT_TRUE(Find("MoreGamesBtn")->activeInTree()) << "the list has entries: the button shows";
    click("MoreGamesBtn", hold);
    EXPECT_TRUE(Find("MoreGamesPanel")->activeInTree()) << "opened again (held " << hold << " frames)";
  }
  // Still the one address from the title click above.
  EXPECT_EQ(opened.size(), 1u) << "no entry was pressed on the way";
}

}  // namespace
}  // namespace dh
