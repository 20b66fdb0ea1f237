// The game in a window, under a private Xvfb: what the frame buffer shows, and what clicks do.
//
// [SECTION] index
//   the scene; widgets; the game's test scene; a desktop player's screen (key hints, captions,
//   the settings); the program; the main menu, its shops and the coin panel; hiding places; the
//   security room's monitor; the boathouse ramp; surfaces of objects that never move, merged
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>
#include <sqlite3.h>

#include "engine/core/InputState.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/RenderClasses.h"
#include "engine/window/Window.h"
#include "engine/ui/screen/WidgetScreen.h"
#include "Scripts/Coin.h"
#include "Scripts/CoinManager.h"
#include "Scripts/EnemyAI.h"
#include "Scripts/GameManager.h"
#include "Scripts/HidingPlace.h"
#include "Scripts/Item.h"
#include "Scripts/SimpleTrigger.h"
#include "Scripts/Player.h"
#include "Scripts/UIManager.h"
#include "Scripts/Variables.h"
#include "platform/Ads.h"
#include "platform/Navigation.h"
#include "platform/Probe.h"
#include "platform/Character.h"
#include "platform/TouchControls.h"
#include "platform/Render.h"
#include "platform/Clock.h"
#include "platform/Stores.h"
#include "platform/Text.h"
#include "platform/UI.h"
#include "support/Command.h"
#include "support/LocalHttpServer.h"
#include "support/Sim.h"
#include "platform/Stores.h"
#include "engine/audio/AudioBackend.h"
#include "engine/audio/Captions.h"
#include "engine/audio/mixer/MixerBackend.h"
#include "engine/ui/settings/PlayerSettings.h"
#include "engine/ui/TouchMode.h"
#include "engine/window/Gamepad.h"
#include "support/Xvfb.h"

namespace dh {
namespace {

// Records the frames in which a key went down.
class KeyProbe : public Component {
 public:
  int32_t key = Keys::E;
  int downs = 0;
  // Adds one for a frame in which the key went down, so a key that is held for several frames
  // still counts once. The touch button test relies on this to tell one press from a repeated one.
  void OnFrame() override { downs += Keys::Pressed(key) ? 1 : 0; }
  static void Describe(ClassBuilder<KeyProbe>& c) { c.Field("key", &KeyProbe::key); }
};

// Counts the calls of its method Count (a button's listener).
class ClickCounter : public Component {
 public:
  int clicks = 0;
  void Count() { ++clicks; }
  // "Count" is the name that the scenes give as "method" in a button's "clicked" list, so it has
  // to match the JSON in kControls.
  static void Describe(ClassBuilder<ClickCounter>& c) { c.Method("Count", &ClickCounter::Count); }
};

// The channels are ints, not bytes, so that differences can go below zero and sums over many
// pixels do not wrap. max() serves as the brightness measure in these tests.
struct Rgb {
  int r = 0, g = 0, b = 0;
  int max() const { return std::max({r, g, b}); }
};

struct Frame {
  // Four bytes to a pixel, red, green, blue and alpha, row after row from the top of the window.
  // The accessors below drop the alpha.
  std::vector<uint8_t> px;
  int width = 0, height = 0;
  // Coordinates outside the frame are moved to its nearest edge pixel, so patches near a border
  // can be read without a check. The frame must have at least one pixel.
  Rgb at(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    // In a frame 1280 wide, pixel (2, 1) starts at byte (1 * 1280 + 2) * 4 = 5128. The factors are
    // widened to size_t before they are multiplied.
    const uint8_t* p = &px[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
  }
  Rgb at(Vec2 p) const { return at(int(p.x), int(p.y)); }
  // Pixels in [x0, x1) x [y0, y1) that pass `pred`.
  template <class F> int Count(int x0, int y0, int x1, int y1, F&& pred) const {
    // The box is cut to the frame first, so it may reach past the edges without counting border
    // pixels twice, which at() alone would do by clamping. An empty or reversed box gives 0.
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x1); ++x) n += pred(at(x, y)) ? 1 : 0;
    return n;
  }
};

// One X server at a time, shared by the tests of a suite. Starting one for each test would be
// slow, and the pointer is reset to null at the end so that the next suite starts its own.
test::Xvfb* g_server = nullptr;

// Joins a headless Sim with a real Window on that X server. A test loads a scene, feeds simulated
// input to the window, runs frames, and then reads pixels or game state. The derived fixtures
// inherit the suite set-up, so it runs once for each of those suites.
class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!g_server) g_server = new test::Xvfb();  // one X server for the suite
    // The static flag lives as long as the process, while the set-up runs again for each suite
    // derived from this class. Without the flag the two component types would be registered a
    // second time.
    static bool registered = false;
    if (!registered) {
      Registry::Register<KeyProbe>("KeyProbe");
      Registry::Register<ClickCounter>("ClickCounter");
      registered = true;
    }
  }
  static void TearDownTestSuite() {
    delete g_server;  // stops the X server
    g_server = nullptr;
  }
  void SetUp() override {
    // Where no X server can be started the tests are skipped with the reason, not failed.
    // GTEST_SKIP leaves SetUp, and the test's body does not run.
    if (!g_server->running()) GTEST_SKIP() << g_server->why();
    // These tests press the on-screen touch controls with the mouse: they show whatever the
    // last input was (the key hints in their place have tests of their own).
    ui::SetTouchControlsMode(ui::TouchControlsMode::Always);
  }
  void TearDown() override {
    // The control mode and the kind of the last input are kept outside the fixture and outlive it.
    // Both are put back here, or a test that ended on a touch would change what the next one sees.
    ui::SetTouchControlsMode(ui::TouchControlsMode::Auto);
    ui::NoteInputFromTouch(false);
  }
  // Without vsync the frames do not wait for the display, so a test runs as fast as it can draw.
  // An ASSERT in a helper ends the helper alone; the calling test goes on unless it checks for the
  // failure.
  void Open(int width = 1280, int height = 720) {
    WindowOptions o;
    o.width = width;
    o.height = height;
    o.vsync = false;
    std::string error;
    ASSERT_TRUE(window.Open(o, error)) << error;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      // Events are pumped first, so input simulated before the call reaches the game in the same
      // round. The order of game step, drawing and presenting is the one Grab uses too.
      window.PumpEvents();
      sim.Frame();
      window.Render();
      window.Present();
    }
  }
  // Draws one more frame and reads it back (before it is shown).
  Frame Grab() {
    window.PumpEvents();
    sim.Frame();
    window.Render();
    Frame f;
    // The read has to come before Present: after a buffer swap the contents of the back buffer are
    // undefined, so the pixels could be those of another frame or none.
    EXPECT_TRUE(window.ReadPixels(f.px, f.width, f.height));
    window.Present();
    return f;
  }
  // The rectangle comes from what the widget layer drew, so at least one frame must have run since
  // the scene was loaded. The result is in window pixels with y downward, ready for the simulated
  // mouse.
  Vec2 CenterOf(const char* name) {
    Rect r;
    SceneObject* go = FindObject(name);
    EXPECT_TRUE(go && window.widgets().PixelRectOf(go, r)) << name << " was not drawn";
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  // Press and release fall in separate frames, as a real click usually does, so the game sees the
  // button held for one frame. The motion comes first to bring the pointer over the target.
  void Click(Vec2 at) {
    window.SimulateMouseMotion(int(at.x), int(at.y), 0, 0);
    window.SimulateMouseButton(int(at.x), int(at.y), true);
    Frames(1);
    window.SimulateMouseButton(int(at.x), int(at.y), false);
    Frames(1);
  }

  // Members are destroyed in reverse order, so the window goes before the Sim. Swapping the two
  // lines would let the window outlive the game state that it draws.
  test::Sim sim;
  Window window;
};

// [SECTION] the scene

bool LooksLikeFloor(Rgb c) { return c.r > 20 && c.b < c.r * 0.6 && c.g < c.r * 0.85; }    // the boards
// Floor and wall are told apart by blue against red: below 0.6 of the red is floor, above it is
// wall. A pixel can therefore not pass as both, however bright the light on it is.
bool LooksLikeWall(Rgb c) { return c.r > 40 && c.b > c.r * 0.6; }                          // the wallpaper
bool LooksLikeBackground(Rgb c) { return c.max() < 30; }
bool LooksLikeWater(Rgb c) { return c.b > c.r + 15 && c.b > c.g; }                          // the pond, east

// At full scale, and drawn at half the window's size and stretched over it (WorldToPixel still
// answering in the window's pixels).
class ScaledWindowTest : public WindowTest, public ::testing::WithParamInterface<float> {};
INSTANTIATE_TEST_SUITE_P(RenderScale, ScaledWindowTest, ::testing::Values(1.0f, 0.5f),
                         [](const ::testing::TestParamInfo<float>& info) {  // 0.5 -> Scale50
                           return "Scale" + std::to_string(int(std::lround(info.param * 100)));
                         });

TEST_P(ScaledWindowTest, TheEngineTestSceneShowsItsFloorWallsAndBackgroundWhereTheyAre) {
  Open();
  window.SetRenderScale(GetParam());
  ASSERT_TRUE(sim.OpenScene("NavTest")) << sim.lastError();
  Frames(2);
  Frame f = Grab();
  std::set<int> colours;
  // Packs the top five bits of each channel into one number: red in bits 0 to 4, green in 5 to 9,
  // blue in 10 to 14. Shades that differ in just the lowest three bits can then share a number,
  // and a nearly flat picture cannot reach 200.
  for (size_t i = 0; i < f.px.size(); i += 4) colours.insert(f.px[i] >> 3 | (f.px[i + 1] >> 3) << 5 | (f.px[i + 2] >> 3) << 10);
  EXPECT_GT(colours.size(), 200u) << "the frame is (nearly) one colour";

  const auto& renderer = window.renderer();
  struct Case {
    Vec3 world;
    bool (*looks)(Rgb);
    const char* what;
  };
  for (Case c : {Case{{-4, 0, 0}, LooksLikeFloor, "room A's floor"}, Case{{5, 0, 1}, LooksLikeFloor, "room B's floor"},
                 Case{{8, 0, -1.5f}, LooksLikeFloor, "room B's floor by the step"},
                 Case{{5, 1.8f, 3.95f}, LooksLikeWall, "the north wall"},
                 Case{{6, 0.5f, 3}, LooksLikeWater, "the pond in room B"},
                 Case{{0, 0, -5.5f}, LooksLikeBackground, "the ground south of the house"},
                 Case{{0, 0, 10}, LooksLikeBackground, "the ground beyond the north wall"}}) {
    Vec2 p;
    ASSERT_TRUE(renderer.WorldToPixel(c.world, p)) << c.what;
    // The patch counted next reaches 3 pixels to each side of the point. This makes sure that it
    // lies inside the frame, so that Count does not cut it and the limit below keeps its meaning.
    ASSERT_TRUE(p.x >= 3 && p.y >= 3 && p.x < f.width - 3 && p.y < f.height - 3) << c.what << " is out of view";
    // Most of a small patch around the point (the boards have dark seams).
    int hits = f.Count(int(p.x) - 3, int(p.y) - 3, int(p.x) + 4, int(p.y) + 4, c.looks);
    Rgb got = f.at(p);
    // The patch is 7 by 7, that is 49 pixels, and 30 of them must have the expected look. About
    // two fifths may be seams, edges or texture detail.
    EXPECT_GE(hits, 30) << c.what << " at pixel (" << p.x << ", " << p.y << ") is " << got.r << "," << got.g << "," << got.b;
  }
  EXPECT_GT(renderer.stats().drawn, 15);
  EXPECT_EQ(renderer.stats().lights, 4);
}

TEST_F(WindowTest, FogDarkensDistantSurfacesMuchMoreThanNearOnes) {
  Open();
  ASSERT_TRUE(sim.Load(R"({"settings": {"ambientLight": [0.3, 0.3, 0.3]}, "objects": [
    {"name": "Road", "position": [0, -0.05, 200], "components": [
       {"type": "MeshView", "size": [40, 0.1, 400], "material": {"color": [0.9, 0.9, 0.9]}}]},
    {"name": "Sun", "rotation": [90, 0, 0], "components": [{"type": "Light", "lightType": "Directional", "intensity": 0.8}]},
    {"name": "Eye", "position": [0, 1.5, 0], "rotation": [8, 0, 0], "components": [{"type": "Camera", "farPlane": 500}]}]})"))
      << sim.lastError();
  Frame clear = Grab();
  Vec2 nearPx, farPx;
  ASSERT_TRUE(window.renderer().WorldToPixel({0, 0, 3}, nearPx));
  ASSERT_TRUE(window.renderer().WorldToPixel({0, 0, 120}, farPx));
  Atmosphere::SetFogColor({0, 0, 0, 1});
  Atmosphere::SetFogDensity(0.02f);
  Atmosphere::SetFog(true);
  Frame fogged = Grab();
  int nearClear = clear.at(nearPx).max(), farClear = clear.at(farPx).max();
  int nearFog = fogged.at(nearPx).max(), farFog = fogged.at(farPx).max();
  ASSERT_GT(farClear, 100) << "the far road must be lit without fog";
  EXPECT_LT(farFog, farClear * 0.25) << "far: " << farClear << " -> " << farFog;
  EXPECT_GT(nearFog, nearClear * 0.9) << "near: " << nearClear << " -> " << nearFog;
  EXPECT_TRUE(LooksLikeBackground(fogged.at(640, 5))) << "the sky takes the fog colour";
}

TEST_F(WindowTest, AHigherBrightnessShowsTheSameViewBrighterAndLeavesTheWidgetsAsTheyAre) {
  Open();
  ASSERT_TRUE(sim.Load(R"({"settings": {"ambientLight": [0.08, 0.08, 0.08]}, "objects": [
    {"name": "Wall", "position": [0, 0, 6], "components": [
       {"type": "MeshView", "size": [40, 20, 0.2], "material": {"color": [0.5, 0.5, 0.5]}}]},
    {"name": "Eye", "position": [0, 0, 0], "components": [{"type": "Camera", "backgroundColor": [0.1, 0.1, 0.1]}]},
    {"name": "Canvas", "components": [{"type": "WidgetRoot"}], "children": [
      {"name": "Swatch", "components": [
        {"type": "LayoutRect", "anchorLow": [0, 0], "anchorHigh": [0, 0], "pivot": [0, 0], "placement": [0, 0],
         "sizeExtra": [100, 100]},
        {"type": "Image", "color": [0.2, 0.2, 0.2, 1]}]}]}]})"))
      << sim.lastError();
  struct Shot {
    float brightness;
    int wall, swatch;
  };
  std::vector<Shot> shots;
  for (float b : {1.0f, 2.0f, 0.5f}) {
    render::SetViewBrightness(b);
    Frame f = Grab();
    shots.push_back({b, f.at(640, 300).g, f.at(20, 700).g});
  }
  render::SetViewBrightness(1);
  const Shot& plain = shots[0];
  ASSERT_GT(plain.wall, 5);
  ASSERT_LT(plain.wall, 40) << "a dim wall";
  // 0.04 shaded (0.5 x 0.08) is shown at 0.04^(1/2) = 0.2 at twice the brightness, 0.0016 at half.
  EXPECT_NEAR(shots[1].wall, 51, 4) << "brighter";
  EXPECT_LE(shots[2].wall, 2) << "darker";
  for (const Shot& s : shots) EXPECT_NEAR(s.swatch, 51, 2) << "the widget at brightness " << s.brightness;
}

// [SECTION] widgets

TEST_F(WindowTest, ThePlayerIsToldOnceWhenSettingsCannotBeSaved) {
  Open();
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Nothing"}]})")) << sim.lastError();
  auto notice = [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; };  // the notice's light text
  Frame before = Grab();
  EXPECT_EQ(before.Count(0, 0, before.width, before.height, notice), 0);

  // Another program's database where the store should be: it is left alone, so nothing the
  // player changes can be kept.
  Stores::Close();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(Stores::FilePath().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE highscores (player, score)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  Preferences::SetInt("Money", 5);
  Frame f = Grab();
  EXPECT_GT(f.Count(0, f.height - 40, f.width, f.height, notice), 200) << "no line along the bottom";
  EXPECT_EQ(f.Count(0, 0, f.width, f.height - 40, notice), 0);
  EXPECT_EQ(window.widgets().notice().rfind("Settings can't be saved", 0), 0u) << window.widgets().notice();
  EXPECT_EQ(Stores::TakeNotice(), "");  // the window has taken it: once per start

  Stores::Close();
  std::filesystem::remove(Stores::FilePath());
}

TEST_F(WindowTest, TheFontAtlasHoldsOnlyTheSizesTheLabelsUseAndALabelShowsOnItsFirstFrame) {
  Open();
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "WidgetRoot"}], "children": [
    {"name": "Label", "components": [
      {"type": "LayoutRect", "sizeExtra": [800, 120]},
      {"type": "Text", "text": "BIG", "fontSize": 72, "alignment": "MiddleCenter", "color": [1, 1, 1, 1]}]}]}]})"))
      << sim.lastError();
  Frame first = Grab();
  int lit = first.Count(0, 0, first.width, first.height, [](Rgb c) { return c.max() > 200; });
  EXPECT_GT(lit, 800) << "the label is missing from its first frame";
  EXPECT_FALSE(window.widgets().fontsMissing());
  EXPECT_EQ(window.widgets().fontsInAtlas(), 1) << "only the large regular size";
  Frame second = Grab();
  EXPECT_EQ(first.px, second.px) << "the first frame was drawn with a stand-in font";
  FindObject("Label")->Get<Text>()->text = "<b>BOLD</b> and plain";
  Grab();
  EXPECT_EQ(window.widgets().fontsInAtlas(), 2) << "and the large bold one";
}

TEST_F(WindowTest, ALabelShowsItsRichTextRunsInsideItsRectangleOnly) {
  Open();
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "WidgetRoot"}], "children": [
    {"name": "Label", "components": [
      {"type": "LayoutRect", "sizeExtra": [800, 120]},
      {"type": "Text", "text": "<color=#ff0000>RED</color> <b>WHITE</b>", "fontSize": 72, "alignment": "MiddleCenter",
       "color": [1, 1, 1, 1]}]}]}]})"))
      << sim.lastError();
  Frames(1);
  Frame f = Grab();
  Rect r;
  ASSERT_TRUE(window.widgets().PixelRectOf(FindObject("Label"), r));
  EXPECT_NEAR(r.x, 240, 0.5);
  EXPECT_NEAR(r.y, 300, 0.5);
  int x0 = int(r.x), y0 = int(r.y), x1 = int(r.x + r.width), y1 = int(r.y + r.height);
  auto red = [](Rgb c) { return c.r > 150 && c.g < 60 && c.b < 60; };
  auto white = [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; };
  int reds = f.Count(x0, y0, x1, y1, red), whites = f.Count(x0, y0, x1, y1, white);
  EXPECT_GT(reds, 300);
  EXPECT_GT(whites, 600);
  int lit = f.Count(0, 0, f.width, f.height, [](Rgb c) { return c.max() > 40; });
  EXPECT_EQ(lit, f.Count(x0, y0, x1, y1, [](Rgb c) { return c.max() > 40; })) << "text outside its rectangle";
  // The red run comes first: every red pixel lies left of the middle of the white word.
  int redRight = 0, whiteLeft = f.width;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      if (red(f.at(x, y))) redRight = std::max(redRight, x);
      if (white(f.at(x, y))) whiteLeft = std::min(whiteLeft, x);
    }
  EXPECT_LT(redRight, whiteLeft);
}

TEST_F(WindowTest, WidgetsScaleWithTheWindowFromTheReferenceCanvas) {
  Open(640, 360);
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "WidgetRoot"}], "children": [
    {"name": "Corner", "components": [
      {"type": "LayoutRect", "anchorLow": [1, 0], "anchorHigh": [1, 0], "pivot": [1, 0], "placement": [-20, 20],
       "sizeExtra": [200, 100]},
      {"type": "Image", "color": [0, 1, 0, 1]}]}]}]})"))
      << sim.lastError();
  Frames(1);
  Frame f = Grab();
  ASSERT_EQ(f.width, 640);
  Rect r;
  ASSERT_TRUE(window.widgets().PixelRectOf(FindObject("Corner"), r));
  EXPECT_NEAR(r.x, 640 - 10 - 100, 0.5);  // half of every reference length, from the lower right
  EXPECT_NEAR(r.y, 360 - 10 - 50, 0.5);
  EXPECT_NEAR(r.width, 100, 0.5);
  int green = f.Count(0, 0, f.width, f.height, [](Rgb c) { return c.g > 200 && c.r < 40; });
  EXPECT_NEAR(green, 100 * 50, 200);
}

TEST_F(WindowTest, AnImageIsBlendedByItsAlpha) {
  Open();
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "Eye", "components": [{"type": "Camera", "backgroundColor": [0, 0, 1]}]},
    {"name": "Canvas", "components": [{"type": "WidgetRoot"}], "children": [
      {"name": "Fader", "components": [
        {"type": "LayoutRect", "anchorLow": [0, 0], "anchorHigh": [1, 1], "sizeExtra": [0, 0]},
        {"type": "Image", "color": [1, 0, 0, 0], "catchesClicks": false}]}]}]})"))
      << sim.lastError();
  Image* fader = FindObject("Fader")->Get<Image>();
  for (float alpha : {0.0f, 0.25f, 0.5f, 1.0f}) {
    fader->color.a = alpha;
    Frame f = Grab();
    Rgb c = f.at(100, 100);
    EXPECT_NEAR(c.r, 255 * alpha, 3) << "alpha " << alpha;
    EXPECT_NEAR(c.b, 255 * (1 - alpha), 3) << "alpha " << alpha;
    EXPECT_EQ(c.g, 0);
  }
}

constexpr const char* kControls = R"({"objects": [
  {"name": "Probe", "components": [{"type": "KeyProbe", "key": 101}, {"type": "ClickCounter"}]},
  {"name": "Canvas", "components": [{"type": "WidgetRoot"}], "children": [
    {"name": "InteractBtn", "components": [
      {"type": "LayoutRect", "anchorLow": [1, 0], "anchorHigh": [1, 0], "placement": [-140, 330], "sizeExtra": [110, 110]},
      {"type": "Image", "color": [1, 1, 1, 0.6]},
      {"type": "TouchButton", "key": 101},
      {"type": "PictureSwitcher", "neutral": "Textures/ButtonRound.png", "pressed": "Textures/ButtonRoundPressed.png"}]},
    {"name": "PauseBtn", "components": [
      {"type": "LayoutRect", "anchorLow": [1, 1], "anchorHigh": [1, 1], "placement": [-60, -60], "sizeExtra": [80, 80]},
      {"type": "Image", "color": [0.3, 0.3, 0.3, 1]},
      {"type": "Button", "clicked": [{"target": "Probe", "component": "ClickCounter", "method": "Count"}]}],
     "children": [{"name": "Label", "components": [
      {"type": "LayoutRect", "anchorLow": [0, 0], "anchorHigh": [1, 1], "sizeExtra": [0, 0]},
      {"type": "Text", "text": "II", "fontSize": 40, "alignment": "MiddleCenter"}]}]},
    {"name": "Cover", "active": false, "components": [
      {"type": "LayoutRect", "anchorLow": [0, 0], "anchorHigh": [1, 1], "sizeExtra": [0, 0]},
      {"type": "Image", "color": [0, 0, 0, 0.5]}]}]}]})";

TEST_F(WindowTest, PressingAnOnScreenTouchButtonEmitsItsKeyOnceAndShowsItsPressedPicture) {
  Open();
  ASSERT_TRUE(sim.Load(kControls)) << sim.lastError();
  Frames(1);
  auto* probe = FindObject("Probe")->Get<KeyProbe>();
  Vec2 button = CenterOf("InteractBtn");
  Rgb neutral = Grab().at(button);
  EXPECT_GT(neutral.r, 120) << "the neutral picture is light";

  window.SimulateMouseMotion(int(button.x), int(button.y), 0, 0);
  window.SimulateMouseButton(int(button.x), int(button.y), true);
  Frame held = Grab();  // the press is read, the key lands in the next frame
  Frames(3);            // held down: no more presses
  EXPECT_EQ(probe->downs, 1);
  Rgb pressed = held.at(button);
  EXPECT_GT(pressed.r, pressed.g + 30) << "the pressed picture is red";
  window.SimulateMouseButton(int(button.x), int(button.y), false);
  Frames(2);
  EXPECT_EQ(probe->downs, 1);

  // The button is 110 wide, so 200 pixels from its centre is well outside it, and the count must
  // not move.
  Click({button.x - 200, button.y});  // beside the button: the view, no key
  EXPECT_EQ(probe->downs, 1);
  window.SimulateFinger(7, button.x / 1280, button.y / 720, true);  // a finger works as well
  Frames(2);
  // Finger positions are fractions of the window, hence the divisions by 1280 and 720. The id 7
  // ties the release to the touch that began with it; the pair is one more key press.
  window.SimulateFinger(7, button.x / 1280, button.y / 720, false);
  Frames(1);
  EXPECT_EQ(probe->downs, 2);
}

TEST_F(WindowTest, AButtonClicksWhenLetGoOverItAndNotThroughAPanelInFront) {
  Open();
  ASSERT_TRUE(sim.Load(kControls)) << sim.lastError();
  Frames(1);
  auto* counter = FindObject("Probe")->Get<ClickCounter>();
  Vec2 pause = CenterOf("PauseBtn");
  Click(pause);  // on its label, which passes the press to the button
  EXPECT_EQ(counter->clicks, 1);

  window.SimulateMouseButton(int(pause.x), int(pause.y), true);  // pressed on it, let go elsewhere
  Frames(1);
  // The press began on the button, but the release is 300 pixels to the side and 300 below. A
  // click needs both on the same button, so the player can still change their mind.
  window.SimulateMouseButton(int(pause.x) - 300, int(pause.y) + 300, false);
  Frames(1);
  EXPECT_EQ(counter->clicks, 1);

  // Cover spans the whole canvas and catches clicks, so the same spot that worked above must now
  // give nothing to the button behind it.
  FindObject("Canvas")->transform()->Find("Cover")->sceneObject()->SetActivated(true);
  Frames(1);
  EXPECT_TRUE(window.widgets().PanelWantsPointer());
  Click(pause);
  EXPECT_EQ(counter->clicks, 1) << "the panel in front takes the press";
}

TEST_F(WindowTest, EscapeReachesThePauseButtonThroughItsShortcut) {
  Open();
  std::string scene = kControls;
  // The text found is exactly 24 characters long, so the replacement puts ClickCounter back and
  // adds the shortcut after it. If the wording in kControls changed, find would give npos and
  // replace would throw out_of_range.
  scene.replace(scene.find(R"({"type": "ClickCounter"})"), 24,
                R"({"type": "ClickCounter"}, {"type": "KeyShortcut", "key": 27, "target": {"ref": "Canvas/PauseBtn"}})");
  ASSERT_TRUE(sim.Load(scene)) << sim.lastError();
  Frames(1);
  window.SimulateKey(Keys::Escape, true);
  Frames(2);
  window.SimulateKey(Keys::Escape, false);
  Frames(1);
  EXPECT_EQ(FindObject("Probe")->Get<ClickCounter>()->clicks, 1);
}

TEST_F(WindowTest, ASliderADropdownAndTheJoystickFollowThePointer) {
  Open();
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "WidgetRoot"}], "children": [
    {"name": "Volume", "components": [
      {"type": "LayoutRect", "placement": [0, 200], "sizeExtra": [600, 40]},
      {"type": "Slider", "minValue": 0, "maxValue": 10, "value": 5}]},
    {"name": "Level", "components": [
      {"type": "LayoutRect", "placement": [0, 60], "sizeExtra": [300, 60]},
      {"type": "Dropdown", "options": ["Easy", "Normal", "Hard"], "value": 1, "caption": {"ref": "Canvas/Level/Caption"}}],
     "children": [{"name": "Caption", "components": [
      {"type": "LayoutRect", "anchorLow": [0, 0], "anchorHigh": [1, 1], "sizeExtra": [0, 0]},
      {"type": "Text", "text": "", "fontSize": 28, "alignment": "MiddleCenter", "color": [1, 1, 1, 1]}]}]},
    {"name": "Stick", "components": [
      {"type": "LayoutRect", "anchorLow": [0, 0], "anchorHigh": [0, 0], "placement": [180, 180], "sizeExtra": [260, 260]},
      {"type": "Joystick"}]}]}]})"))
      << sim.lastError();
  Frames(1);
  auto rectOf = [&](const char* path) {
    Rect r;
    EXPECT_TRUE(window.widgets().PixelRectOf(FindObject("Canvas")->transform()->Find(path)->sceneObject(), r)) << path;
    return r;
  };
  // The slider's handle follows a drag along its track (inset by the handle's radius).
  auto* slider = FindObject("Canvas")->transform()->Find("Volume")->sceneObject()->Get<Slider>();
  Rect track = rectOf("Volume");
  float pad = track.height * 0.45f, y = track.y + track.height / 2;
  window.SimulateMouseMotion(int(track.x + pad), int(y), 0, 0);
  window.SimulateMouseButton(int(track.x + pad), int(y), true);
  Frames(1);
  EXPECT_NEAR(slider->value(), 0, 0.1);
  float at = track.x + pad + (track.width - 2 * pad) * 0.75f;
  window.SimulateMouseMotion(int(at), int(y) + 40, int(at - track.x), 40);  // straying off the track is fine
  Frames(1);
  window.SimulateMouseButton(int(at), int(y) + 40, false);
  Frames(1);
  EXPECT_NEAR(slider->value(), 7.5, 0.1);

  // The dropdown opens its list below itself; a press on an option chooses it and closes it.
  auto* level = FindObject("Canvas")->transform()->Find("Level")->sceneObject()->Get<Dropdown>();
  auto* caption = FindObject("Canvas")->transform()->Find("Level/Caption")->sceneObject()->Get<Text>();
  EXPECT_EQ(caption->text, "Normal");
  Rect box = rectOf("Level");
  Click({box.x + box.width / 2, box.y + box.height / 2});
  EXPECT_TRUE(window.widgets().PanelWantsPointer()) << "an open list needs the pointer";
  Click({box.x + box.width / 2, box.y + box.height * 3.5f});  // the third option
  EXPECT_EQ(level->value(), 2);
  EXPECT_EQ(caption->text, "Hard");
  EXPECT_FALSE(window.widgets().PanelWantsPointer());

  // The joystick walks while it is held, and rests when let go.
  Rect stick = rectOf("Stick");
  Vec2 c{stick.x + stick.width / 2, stick.y + stick.height / 2};
  window.SimulateMouseMotion(int(c.x + stick.width / 4), int(c.y), 0, 0);
  window.SimulateMouseButton(int(c.x + stick.width / 4), int(c.y), true);
  Frames(2);
  EXPECT_NEAR(Controls::MoveAxes().x, 0.5, 0.02);
  EXPECT_NEAR(Controls::MoveAxes().y, 0, 0.02);
  window.SimulateMouseMotion(int(c.x), int(c.y - stick.height), 0, int(-stick.height));  // far up: full forward
  Frames(2);
  EXPECT_NEAR(Controls::MoveAxes().y, 1, 0.02);
  window.SimulateMouseButton(int(c.x), int(c.y - stick.height), false);
  Frames(2);
  EXPECT_EQ(Controls::MoveAxes().x, 0);
  EXPECT_EQ(Controls::MoveAxes().y, 0);
}

// An open list hides whatever lies under it: its options look the same over a white box as over
// the dark background beside it.
TEST_F(WindowTest, ADropdownsOpenListIsOpaqueOverTheWidgetsAndTheSceneBelowIt) {
  Open();
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "WidgetRoot"}], "children": [
    {"name": "White", "components": [
      {"type": "LayoutRect", "placement": [-150, 0], "sizeExtra": [200, 400]},
      {"type": "Image", "color": [1, 1, 1, 1]}]},
    {"name": "Level", "components": [
      {"type": "LayoutRect", "placement": [0, 200], "sizeExtra": [400, 60]},
      {"type": "Dropdown", "options": ["Easy", "Normal", "Hard"], "value": 0}]}]}]})"))
      << sim.lastError();
  Frames(1);
  Rect box;
  ASSERT_TRUE(window.widgets().PixelRectOf(FindObject("Canvas")->transform()->Find("Level")->sceneObject(), box));
  Click({box.x + box.width - 20, box.y + box.height / 2});
  window.SimulateMouseMotion(0, int(box.y), 0, 0);  // off the list: no option is lit by the pointer
  Frame f = Grab();
  // Option 2 ("Hard", not chosen, not under the pointer) lies two rows below the box; its left
  // part is over the white box, its right part over the window's dark background.
  int y = int(box.y + box.height * 2.5f);
  Rgb overWhite = f.at(int(box.x + box.width * 0.3f), y), overDark = f.at(int(box.x + box.width * 0.9f), y);
  Rgb white = f.at(int(box.x + 20), int(box.y + box.height * 6));  // the white box below the list
  EXPECT_GT(white.r, 240) << "the white box is there, under the list";
  EXPECT_LE(std::abs(overWhite.r - overDark.r) + std::abs(overWhite.g - overDark.g) + std::abs(overWhite.b - overDark.b), 1)
      << "over white " << overWhite.r << "," << overWhite.g << "," << overWhite.b << " against " << overDark.r << ","
      << overDark.g << "," << overDark.b;
}

// [SECTION] the game's test scene

// CoreTest with its adverts switched off (they would cover the screen at the first break).
class CoreTestWindow : public WindowTest {
 protected:
  void LoadCoreTest() { OpenWithoutAds("CoreTest"); }
  // Opens the scene with no advert that could cover the view.
  void OpenWithoutAds(const char* scene) {
    Ads::Settings ads = Ads::GetSettings();
    ads.interstitialAvailable = false;
    ads.rewardedAvailable = false;
    Ads::Configure(ads);
    ASSERT_TRUE(sim.OpenScene(scene)) << sim.lastError();
  }
  void Run(float seconds) {
    for (int i = 0; i < int(seconds * 60); ++i) sim.Frame();
  }
  SceneObject* Widget(const char* path) {
    Transform* t = FindObject("Canvas")->transform()->Find(path);
    return t ? t->sceneObject() : nullptr;
  }
  // Steers the pointer with a gamepad's left stick until it lies in `target`.
  void SteerPadPointerInto(const Rect& target) {
    Vec2 at = window.pointerPosition();
    for (int i = 0; i < 300 && !target.Contains(at); ++i) {
      Vec2 to{target.center().x - at.x, target.center().y - at.y};
      float len = std::max(1.0f, std::sqrt(to.x * to.x + to.y * to.y));
      window.SimulateGamepadAxis(window::kLeftX, to.x / len * 0.7f);
      window.SimulateGamepadAxis(window::kLeftY, to.y / len * 0.7f);
      Frames(1);
      at = window.pointerPosition();
    }
    window.SimulateGamepadAxis(window::kLeftX, 0);
    window.SimulateGamepadAxis(window::kLeftY, 0);
    Frames(1);
  }
  // With DREADHOUSE_SCREENSHOTS=DIR, keeps the frame as DIR/NAME.png (for docs/screenshots).
  static void Keep(const Frame& f, const std::string& name) {
    const char* dir = std::getenv("DREADHOUSE_SCREENSHOTS");
    if (!dir || !*dir) return;
    Texture t;
    ASSERT_TRUE(t.SetRgba(f.width, f.height, f.px));
    auto png = t.EncodePng();
    std::ofstream(std::string(dir) + "/" + name + ".png", std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                                               std::streamsize(png.size()));
  }
  // Lit pixels (brighter than `level`) of the middle of the frame, away from the pause button.
  static int Lit(const Frame& f, int level = 40) {
    return f.Count(f.width / 8, f.height / 5, f.width * 7 / 8, f.height, [level](Rgb c) { return c.max() > level; });
  }
};

// The bright pixels of the middle of a frame, where the title card's text sits.
std::vector<bool> TextMask(const Frame& f) {
  // Covers the middle half of the height and three fifths of the width, one entry per pixel, row
  // by row. Masks of two frames of the same size have the same length, and the same index means
  // the same pixel.
  std::vector<bool> m;
  for (int y = f.height / 4; y < f.height * 3 / 4; ++y)
    for (int x = f.width / 5; x < f.width * 4 / 5; ++x) m.push_back(f.at(x, y).max() > 128);
  return m;
}
// Pixels lit in both masks divided by pixels lit in either: 1 for the same shape, 0 for nothing in
// common or two empty masks. Both must have the same length, because a's size is used to index b.
double Overlap(const std::vector<bool>& a, const std::vector<bool>& b) {
  size_t both = 0, either = 0;
  for (size_t i = 0; i < a.size(); ++i) both += a[i] && b[i], either += a[i] || b[i];
  return either ? double(both) / double(either) : 0;
}

TEST_F(CoreTestWindow, TheTitleCardReadsDayOne) {
  Open();
  LoadCoreTest();
  Run(1);
  Frame card = Grab();
  Text* label = Widget("DayCounterPanel/DayCounterText")->Get<Text>();
  ASSERT_TRUE(Widget("DayCounterPanel")->activeInTree()) << "the title card shows at the start";
  EXPECT_EQ(label->plainText(), "Day 1");
  Keep(card, "CoreTest-title-card");
  // What "Day 1" and "Day 2" look like in the card's font, size and place (the card's scene
  // goes when the first reference loads: keep what is needed of it).
  const std::string style = R"(, "fontSize": )" + std::to_string(label->fontSize) + R"(, "fontStyle": )" +
                            std::to_string(int(label->fontStyle)) + R"(, "alignment": )" + std::to_string(int(label->alignment));
  label = nullptr;
  auto reference = [&](const char* words) {
    std::string scene = R"({"objects": [{"name": "Canvas", "components": [{"type": "WidgetRoot"}], "children": [
      {"name": "Card", "components": [
        {"type": "LayoutRect", "anchorLow": [0, 0], "anchorHigh": [1, 1], "sizeExtra": [0, 0]},
        {"type": "Image", "color": [0, 0, 0, 1]}],
       "children": [{"name": "Words", "components": [
        {"type": "LayoutRect", "anchorLow": [0, 0], "anchorHigh": [1, 1], "sizeExtra": [0, 0]},
        {"type": "Text", "text": ")" + std::string(words) + "\"" + style + R"(, "color": [1, 1, 1, 1]}]}]}]}]})";
    EXPECT_TRUE(sim.Load(scene)) << sim.lastError();
    return TextMask(Grab());
  };
  std::vector<bool> shown = TextMask(card);
  ASSERT_GT(std::count(shown.begin(), shown.end(), true), 200) << "no text on the card";
  double day1 = Overlap(shown, reference("Day 1")), day2 = Overlap(shown, reference("Day 2"));
  EXPECT_GT(day1, 0.9);
  EXPECT_LT(day2, day1 - 0.1) << "Day 1 " << day1 << ", Day 2 " << day2;
}

TEST_F(CoreTestWindow, TheMessageLineAppearsWhenThePlayerLooksAtAnItemAndTheItemGoesToTheHand) {
  Open();
  LoadCoreTest();
  Run(5);  // the title card and the fade-in are over
  Frame start = Grab();
  Keep(start, "CoreTest-start");
  ASSERT_GT(Lit(start), start.width * start.height / 6) << "the room is in view";
  SceneObject* message = Widget("HUD/DescriptionText");
  ASSERT_TRUE(message);
  EXPECT_FALSE(message->activeInTree());
  auto white = [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; };
  // The lower half has no white pixels at the start, so white found later in the message's
  // rectangle must be its text and not a bright patch of the room.
  EXPECT_EQ(start.Count(0, start.height / 2, start.width, start.height, white), 0);

  // The key lies 1.2 m ahead on the floor; the eye is 1.4 m up.
  FindAll<CameraController>().at(0)->SetLookAngles(47, 0);
  // From an eye 1.4 m up, a point 1.2 m ahead on the floor is about 49 degrees down. 47 degrees
  // meets the floor at about 1.3 m, near enough for the key to be found. The short run lets the
  // search for items catch up.
  Run(0.2f);
  Frame looking = Grab();
  ASSERT_TRUE(message->activeInTree()) << "looking at the key shows its name";
  EXPECT_EQ(message->Get<Text>()->plainText(), "Padlock Key");
  Rect line;
  ASSERT_TRUE(window.widgets().PixelRectOf(message, line));
  int x0 = int(line.x), y0 = int(line.y), x1 = int(line.x + line.width), y1 = int(line.y + line.height);
  EXPECT_GT(looking.Count(x0, y0, x1, y1, white), 30) << "the message line's text is drawn";
  EXPECT_EQ(start.Count(x0, y0, x1, y1, white), 0);
  Keep(looking, "CoreTest-looking-at-the-key");

  sim.PressKey(Keys::E);
  Run(0.5f);
  // Raises the view from the floor and turns it aside, so that the picture shows the hand's item
  // against the room and not the place where the key lay.
  FindAll<CameraController>().at(0)->SetLookAngles(15, 20);
  Run(0.2f);
  Frame holding = Grab();
  SceneObject* inHand = FindObject("PlayerSpawn")->transform()->Find("Player/CameraControl/CamPos/Hand/PadlockKey")->sceneObject();
  ASSERT_TRUE(inHand->activeInTree()) << "the key is in the hand";
  Vec2 hand;
  // Projects the held key's position to a pixel, so the colour is read where the item should be
  // drawn. Brass has clearly more red than blue, which grey or bluish surroundings would not.
  ASSERT_TRUE(window.renderer().WorldToPixel(inHand->transform()->position(), hand));
  Rgb brass = holding.at(hand);
  EXPECT_GT(brass.r, brass.b + 30) << "the brass key shows where the hand is: " << brass.r << "," << brass.g << "," << brass.b;
  Keep(holding, "CoreTest-item-in-hand");
}

TEST_F(CoreTestWindow, TheFaderCoversTheScreenDuringACaptureAndClearsAfterTheFadeIn) {
  Open();
  LoadCoreTest();
  Run(5);
  Frame before = Grab();
  int lit = Lit(before);
  ASSERT_GT(lit, before.width * before.height / 6);
  auto* ui = FindAll<UIManager>().at(0);
  ui->ShowBloodFX(0.1f);  // the blood overlay at once, the fade-out 0.1 s later
  // Taken about half a second into the fade, when the alpha must be somewhere in between. A fader
  // that jumped straight to black or had not started would fall outside 0.2 to 0.8.
  Run(0.6f);
  Frame fading = Grab();
  Keep(fading, "CoreTest-capture-fade");
  auto* fader = Widget("FadeScreen")->Get<Image>();
  EXPECT_GT(fader->color.a, 0.2f);
  EXPECT_LT(fader->color.a, 0.8f);
  Run(2.8f);  // the day is decided; the fader is almost opaque until the next title card
  Frame covered = Grab();
  EXPECT_EQ(ui->DayCounter, 2);
  // Uses a much lower brightness limit than before, 12 instead of 40, and allows one pixel in 200,
  // which is 4,608 at this size. Even a dim picture behind the fader would fail.
  EXPECT_LT(Lit(covered, 12), covered.width * covered.height / 200) << "the fader covers the screen";
  Run(1.6f);
  EXPECT_EQ(Widget("DayCounterPanel/DayCounterText")->Get<Text>()->plainText(), "Day 2");
  EXPECT_TRUE(Widget("DayCounterPanel")->activeInTree());
  Run(7);  // the fade-in is over
  Frame after = Grab();
  EXPECT_GT(Lit(after), lit / 2) << "the fader has cleared";
  EXPECT_LT(fader->color.a, 0.02f);
  EXPECT_FALSE(Widget("DayCounterPanel")->activeInTree());
}

TEST(GamepadMath, TheDeadZoneReadsZeroAtRestAndTheRestIsScaledBackToFull) {
  struct Case { Vec2 in; float length; };
  // The zone works on the stick's length, not on each axis: (0.1, 0.1) is 0.14 long and reads 0.
  // Outside a radius of 0.2 the rest is stretched, so 0.6 gives (0.6 - 0.2) / 0.8 = 0.5, and the
  // corner (1, 1) is cut back to 1.
  for (Case c : {Case{{0.1f, 0.1f}, 0}, Case{{0.2f, 0}, 0}, Case{{1, 0}, 1}, Case{{0, -1}, 1}, Case{{0.6f, 0}, 0.5f}, Case{{1, 1}, 1}}) {
    Vec2 v = window::DeadZone(c.in);
    EXPECT_NEAR(std::sqrt(v.x * v.x + v.y * v.y), c.length, 1e-4) << c.in.x << "," << c.in.y;
  }
  EXPECT_EQ(window::KeyForButton(window::kA), Keys::E);
  EXPECT_EQ(window::KeyForButton(window::kStart), Keys::Escape);
  EXPECT_EQ(window::KeyForButton(window::kRightShoulder), Keys::K);
}

TEST_F(CoreTestWindow, AGamepadPluggedInWalksLooksAndTakesWithAAndCanBeUnplugged) {
  Open();
  LoadCoreTest();
  Run(5);
  ASSERT_TRUE(window.SimulateGamepadAttach()) << "SDL's virtual game controller";
  Frames(2);
  ASSERT_EQ(window.gamepadsConnected(), 1) << "plugged in while the game runs";
  EXPECT_EQ(window.widgets().notice(), "Gamepad connected") << "the player is told";
  EXPECT_TRUE(sim.log().Contains("gamepad:")) << "its arrival is logged";

  // The right stick looks down at the key on the floor (up to 47 degrees), the stick let go.
  auto* look = FindAll<CameraController>().at(0);
  float horizontal = look->horizontal();
  // A stick reports its position, not a movement, so the view goes on turning for as long as the
  // axis stays at 1. It is set to 0 again before the view is aimed at the key by hand.
  window.SimulateGamepadAxis(window::kRightX, 1);
  Frames(3);
  window.SimulateGamepadAxis(window::kRightX, 0);
  Frames(1);
  EXPECT_GT(look->horizontal(), horizontal + 1) << "the right stick turns the view";
  look->SetLookAngles(47, 0);
  Frames(2);
  ASSERT_TRUE(Widget("TouchControls/InteractBtn")->activeInTree()) << "the key is in sight";
  window.SimulateGamepadButton(window::kA, true);
  Frames(2);
  window.SimulateGamepadButton(window::kA, false);
  Frames(30);
  SceneObject* inHand = FindObject("PlayerSpawn")->transform()->Find("Player/CameraControl/CamPos/Hand/PadlockKey")->sceneObject();
  EXPECT_TRUE(inHand->activeInTree()) << "A pressed E: the key is in the hand";

  // The left stick walks forward.
  Transform* body = FindObject("PlayerSpawn")->transform()->Find("Player");
  look->SetLookAngles(0, 0);
  Vec3 from = body->position();
  // The controller's y axis is negative when pushed away, while MoveAxes has forward as positive,
  // so -1 here must come out as +1 there.
  window.SimulateGamepadAxis(window::kLeftY, -1);  // pushed away from the player
  Frames(30);
  EXPECT_NEAR(Controls::MoveAxes().y, 1, 0.02);
  EXPECT_GT((body->position() - from).Length(), 0.2f) << "the player walked";

  // The stick is still fully forward when the controller disappears, and no event will ever bring
  // it back to the middle. Its last position has to be dropped on removal, or the player would
  // walk on without end.
  window.SimulateGamepadDetach();  // pulled out mid-walk: the walk stops
  Frames(3);
  EXPECT_EQ(window.gamepadsConnected(), 0);
  EXPECT_EQ(Controls::MoveAxes().y, 0);
  ASSERT_TRUE(window.SimulateGamepadAttach());
  Frames(2);
  EXPECT_EQ(window.gamepadsConnected(), 1) << "and plugged in again";
  window.SimulateGamepadDetach();
  Frames(2);
}

TEST_F(WindowTest, AnAdvertThatOpensUnderThePointerIgnoresPressesForHalfASecond) {
  Open();
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "WidgetRoot"}]}]})")) << sim.lastError();
  Ads::Initialize();
  Frames(2);
  int finished = 0;
  bool watched = true;
  Ads::ShowRewardedVideo([&](bool w) {
    ++finished;
    watched = w;
  });
  Frames(1);
  ASSERT_EQ(Ads::Current().kind, Ads::Kind::Rewarded);
  // The Skip button's place: the lower right of the canvas (1280x720 here).
  int x = 1280 - 150, y = 720 - 75;
  auto click = [&] {
    window.SimulateMouseButton(x, y, true);
    window.SimulateMouseButton(x, y, false);
    Frames(1);
  };
  click();  // a click meant for what was under the pointer a moment ago
  EXPECT_EQ(Ads::Current().kind, Ads::Kind::Rewarded) << "the advert's first half second takes no press";
  EXPECT_EQ(finished, 0);
  Frames(30);  // half a second of real time later
  click();
  Frames(1);
  EXPECT_EQ(finished, 1) << "now Skip skips";
  EXPECT_FALSE(watched);
}

TEST_F(CoreTestWindow, AGamepadAloneWorksThePausePanelWithTheStickAsPointerAndA) {
  Open();
  LoadCoreTest();
  Run(5);
  ASSERT_TRUE(window.SimulateGamepadAttach());
  Frames(2);
  window.SimulateGamepadButton(window::kStart, true);  // Start pauses
  Frames(2);
  window.SimulateGamepadButton(window::kStart, false);
  Frames(2);
  ASSERT_TRUE(Widget("PausePanel")->activeInTree());
  ASSERT_FALSE(window.pointerCaptured()) << "the pointer is free on the pause panel";
  Rect resume;
  ASSERT_TRUE(window.widgets().PixelRectOf(Widget("PausePanel/ResumeBtn"), resume));
  SteerPadPointerInto(resume);  // onto Resume with the left stick
  ASSERT_TRUE(resume.Contains(window.pointerPosition())) << "the stick moved the pointer onto Resume";
  window.SimulateGamepadButton(window::kA, true);
  Frames(1);
  window.SimulateGamepadButton(window::kA, false);
  Frames(2);
  EXPECT_FALSE(Widget("PausePanel")->activeInTree()) << "A clicked Resume";
  EXPECT_EQ(Clock::Scale(), 1);
  window.SimulateGamepadDetach();
  Frames(1);
}

// A press and its release that arrive between the same two frames (a fast click, a touchpad's
// tap, a quick key) count like a long one: on the extra day's offer over play, from the first
// frame it shows, and on the pause panel, with the mouse, a finger, the gamepad's A and a key.
TEST_F(CoreTestWindow, APressAndItsReleaseWithinOneFrameCountForMouseFingerGamepadAndKeys) {
  Open();
  LoadCoreTest();
  Run(6);
  Frames(2);
  ASSERT_TRUE(window.pointerCaptured()) << "in play the mouse looks";
  auto* ui = FindAll<UIManager>().at(0);
  Variables::Money = 300;
  ui->DayCounter = ui->MaxDays;
  const int days = ui->MaxDays;
  ui->ShowExtraDayPanel();
  Frames(1);  // the offer's first frame on screen
  ASSERT_TRUE(Widget("ExtraDayPanel")->activeInTree());
  Rect accept;
  ASSERT_TRUE(window.widgets().PixelRectOf(Widget("ExtraDayPanel/AcceptBtn"), accept));
  Vec2 at = accept.center();
  window.SimulateMouseMotion(int(at.x), int(at.y), 0, 0);
  window.SimulateMouseButton(int(at.x), int(at.y), true);
  window.SimulateMouseButton(int(at.x), int(at.y), false);
  Frames(1);
  EXPECT_EQ(ui->MaxDays, days + 1) << "the fast click on Accept bought the day";
  EXPECT_EQ(Variables::Money, 200);
  EXPECT_FALSE(Widget("ExtraDayPanel")->activeInTree());
  Frames(1);
  EXPECT_TRUE(window.pointerCaptured()) << "with the offer gone the mouse looks again";

  window.SimulateKey(Keys::Escape, true);  // a quick Escape pauses
  window.SimulateKey(Keys::Escape, false);
  Frames(2);
  ASSERT_TRUE(Widget("PausePanel")->activeInTree()) << "a key let go within its frame was pressed";

  Rect settings;
  ASSERT_TRUE(window.widgets().PixelRectOf(Widget("PausePanel/SettingsBtn"), settings));
  window.SimulateFinger(7, settings.center().x / 1280.0f, settings.center().y / 720.0f, true);  // a tap
  window.SimulateFinger(7, settings.center().x / 1280.0f, settings.center().y / 720.0f, false);
  Frames(1);
  SceneObject* panel = FindObject("SettingsPanel")->transform()->Find("Panel")->sceneObject();
  EXPECT_TRUE(panel->activeInTree()) << "the tap on Settings opened the settings";
  window.SimulateKey(Keys::Escape, true);
  window.SimulateKey(Keys::Escape, false);
  Frames(2);
  ASSERT_FALSE(panel->activeInTree());
  ui::NoteInputFromTouch(false);

  ASSERT_TRUE(window.SimulateGamepadAttach());
  Frames(2);
  Rect resume;
  ASSERT_TRUE(window.widgets().PixelRectOf(Widget("PausePanel/ResumeBtn"), resume));
  SteerPadPointerInto(resume);
  ASSERT_TRUE(resume.Contains(window.pointerPosition()));
  window.SimulateGamepadButtonEvent(window::kA, true);  // A down and up between two frames
  window.SimulateGamepadButtonEvent(window::kA, false);
  Frames(2);
  EXPECT_FALSE(Widget("PausePanel")->activeInTree()) << "the quick A clicked Resume";
  EXPECT_EQ(Clock::Scale(), 1);
  window.SimulateGamepadDetach();
  Frames(1);
}

// [SECTION] a desktop player's screen: key hints in place of the touch controls, captions, the settings

// The key hint drawn for a touch button's object in the last frame ("" when there is none).
std::string HintFor(const ui::WidgetScreen& screen, const SceneObject* button, Rect* where = nullptr) {
  // The hints are those of the last drawn frame, so a test must draw after a change before it
  // asks. The rectangle is filled in on a match alone and otherwise keeps its old contents.
  for (const auto& h : screen.keyHints())
    if (h.object.get() == button) {
      if (where) *where = h.pixels;
      return h.text;
    }
  return "";
}

TEST_F(CoreTestWindow, KeyHintsShowWhereTheGameShowsAButtonAndGoWhereItHidesIt) {
  // Overrides the Always mode that SetUp chose for the other tests. TearDown sets Auto for
  // whatever runs next.
  ui::SetTouchControlsMode(ui::TouchControlsMode::Auto);  // a desktop that has not been touched
  Open();
  LoadCoreTest();
  Run(5);  // the controls show after the fade-in
  Frame start = Grab();
  SceneObject* crouch = Widget("TouchControls/CrouchBtn");
  SceneObject* interact = Widget("TouchControls/InteractBtn");
  SceneObject* drop = Widget("TouchControls/DropBtn");
  ASSERT_TRUE(crouch->activeInTree());
  Rect hint, button;
  EXPECT_EQ(HintFor(window.widgets(), crouch, &hint), "C  Crouch");
  ASSERT_TRUE(window.widgets().PixelRectOf(crouch, button));
  // Compares centres, not whole rectangles: a hint with its words need not have the size of the
  // round button that it stands for.
  EXPECT_NEAR(hint.center().x, button.center().x, 1) << "the hint sits where the button would be";
  EXPECT_NEAR(hint.center().y, button.center().y, 1);
  auto cap = [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; };
  EXPECT_GT(start.Count(int(hint.x), int(hint.y), int(hint.x + hint.width), int(hint.y + hint.height), cap), 100)
      << "the key cap and its words are drawn";
  EXPECT_FALSE(interact->activeInTree());
  EXPECT_EQ(HintFor(window.widgets(), interact), "") << "no hint for a button the game hides";

  FindAll<CameraController>().at(0)->SetLookAngles(47, 0);  // the key lies ahead on the floor
  Run(0.2f);
  Frame looking = Grab();
  ASSERT_TRUE(interact->activeInTree()) << "the game shows the interact button";
  EXPECT_EQ(HintFor(window.widgets(), interact), "E  Take");
  Keep(looking, "CoreTest-key-hints");

  sim.PressKey(Keys::E);
  Run(0.5f);
  FindAll<CameraController>().at(0)->SetLookAngles(0, 90);  // away from everything
  Run(0.2f);
  // The picture is thrown away. The call is needed because Run does not draw, and without a new
  // frame the list of hints would still be the old one.
  Grab();
  EXPECT_EQ(HintFor(window.widgets(), interact), "") << "looking away hides it again";
  ASSERT_TRUE(drop->activeInTree()) << "an item in hand shows the drop button";
  EXPECT_EQ(HintFor(window.widgets(), drop), "Q  Drop");
}

// In the house, as a keyboard player sees it: E's hint names what E does to what the crosshair
// holds (a door, a wardrobe, an item, a bed), hidden it reads Get out and C's hint is gone, and while
// crouching C reads Stand up beside an amber crouch mark.
TEST_F(CoreTestWindow, TheHouseKeyHintsNameWhatEDoesAndCrouchingShowsItsMark) {
  ui::SetTouchControlsMode(ui::TouchControlsMode::Never);
  Open();
  ASSERT_NO_FATAL_FAILURE(OpenWithoutAds("GameScene"));
  for (EnemyAI* e : FindAll<EnemyAI>()) e->sceneObject()->SetActivated(false);
  Run(5);
  GameManager* gm = GameManager::Instance();
  Player* player = gm->player.get();
  auto* look = player->CameraControl->Get<CameraController>();
  SceneObject* interact = player->InteractBtn.get();
  SceneObject* crouch = gm->CrouchBtn.get();
  auto lookFrom = [&](Vec3 eye, Vec3 at) {
    player->transform()->SetPosition(eye - (player->CameraControl->position() - player->transform()->position()));
    Vec3 to = at - eye;
    look->SetLookAngles(-std::atan2(to.y, std::hypot(to.x, to.z)) * kRadToDeg, std::atan2(to.x, to.z) * kRadToDeg);
    Run(0.2f);
  };
  auto capDrawn = [](const Frame& f, const Rect& r) {
    return f.Count(int(r.x), int(r.y), int(r.x + r.width), int(r.y + r.height), [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; });
  };
  Transform* house = FindObject("House")->transform();
  Rect where;

  Vec3 door = house->Find("Upper/Corridor/BedroomDoor/Leaf")->position();
  lookFrom({-7.5f, 4.4f, -3.3f}, {-7.5f, 4.1f, door.z});
  Frame atDoor = Grab();
  EXPECT_EQ(HintFor(window.widgets(), interact, &where), "E  Open") << "the bedroom door, shut";
  EXPECT_GT(capDrawn(atDoor, where), 100);
  Keep(atDoor, "House-hint-door");

  HidingPlace* wardrobe = house->Find("Upper/PlayerBedroom/Wardrobe/Door")->Get<HidingPlace>();
  lookFrom(wardrobe->OutSpot->position(), wardrobe->HidingSpot->position() + Vec3{0, -0.3f, 0});
  Frame atWardrobe = Grab();
  EXPECT_EQ(HintFor(window.widgets(), interact), "E  Hide");
  EXPECT_EQ(HintFor(window.widgets(), crouch), "C  Crouch");
  Keep(atWardrobe, "House-hint-wardrobe");
  sim.PressKey(Keys::E);
  Run(0.3f);
  ASSERT_TRUE(wardrobe->PlayerInside());
  Frame hidden = Grab();
  EXPECT_EQ(HintFor(window.widgets(), interact), "E  Get out");
  EXPECT_EQ(HintFor(window.widgets(), crouch), "") << "no crouching while hidden";
  Keep(hidden, "House-hint-hidden");
  sim.PressKey(Keys::E);
  Run(1.5f);
  ASSERT_FALSE(wardrobe->PlayerInside());

  // An item lying on the upper floor, looked at from wherever the ray reaches it first.
  Item* item = nullptr;
  for (Item* i : FindAll<Item>()) {
    Vec3 p = i->transform()->position();
    if (item || !i->sceneObject()->activeInTree() || p.y < 3 || p.y > 3.5f || std::fabs(p.x) > 9.5f || std::fabs(p.z) > 6.5f) continue;
    for (Vec3 side : {Vec3{0, 0, 0.8f}, Vec3{0, 0, -0.8f}, Vec3{0.8f, 0, 0}, Vec3{-0.8f, 0, 0}}) {
      lookFrom(Vec3{p.x, 4.4f, p.z} + side, p);
      if (player->CanInteract && player->CurrentInteractableInsight.get() == i) {
        item = i;
        break;
      }
    }
  }
  ASSERT_TRUE(item) << "an item on the upper floor in view";
  Frame atItem = Grab();
  EXPECT_EQ(HintFor(window.widgets(), interact), "E  Take") << item->sceneObject()->path();
  Keep(atItem, "House-hint-item");

  HidingPlace* bed = house->Find("Upper/MasterBedroom/Bed")->Get<HidingPlace>();
  for (Item* i : FindAll<Item>())  // an item the layout left beside the bed would be in the way
    if ((i->transform()->position() - bed->OutSpot->position()).Length() < 2.5f) i->sceneObject()->SetActivated(false);
  lookFrom(bed->OutSpot->position(), bed->HidingSpot->position());
  Grab();
  EXPECT_EQ(HintFor(window.widgets(), interact), "E  Hide") << "the master bed";
  sim.PressKey(Keys::E);
  Run(0.3f);
  ASSERT_TRUE(bed->PlayerInside());
  Frame underBed = Grab();
  EXPECT_EQ(HintFor(window.widgets(), interact), "E  Get out");
  EXPECT_EQ(HintFor(window.widgets(), crouch), "");
  Keep(underBed, "House-under-the-bed");
  sim.PressKey(Keys::E);
  Run(1.5f);
  ASSERT_FALSE(bed->PlayerInside());

  lookFrom({-7.5f, 4.4f, -2.5f}, {-7.5f, 4.4f, 0});
  sim.PressKey(Keys::C);
  Run(1);
  ASSERT_TRUE(player->IsCrouching);
  Frame crouching = Grab();
  EXPECT_EQ(HintFor(window.widgets(), crouch, &where), "C  Stand up");
  int amber = crouching.Count(int(where.x), int(where.y), int(where.x + where.width), int(where.y + where.height),
                              [](Rgb c) { return c.r > 200 && c.g > 120 && c.g < 210 && c.b < 90; });
  EXPECT_GT(amber, 200) << "the crouch mark and the amber rim";
  Keep(crouching, "House-hint-crouching");
}

TEST_F(CoreTestWindow, ATouchSwitchesToTheTouchControlsAndAKeyPressBackToTheHints) {
  ui::SetTouchControlsMode(ui::TouchControlsMode::Auto);
  Open();
  LoadCoreTest();
  Run(5);
  Grab();
  SceneObject* crouch = Widget("TouchControls/CrouchBtn");
  ASSERT_EQ(HintFor(window.widgets(), crouch), "C  Crouch");
  Rect button;
  ASSERT_TRUE(window.widgets().PixelRectOf(crouch, button));

  // A finger on the crouch button: the touch controls show at once and take that very touch.
  Vec2 at = button.center();
  window.SimulateFinger(3, at.x / 1280, at.y / 720, true);
  Frames(1);
  EXPECT_TRUE(ui::TouchControlsShown());
  EXPECT_TRUE(Keys::Held(Keys::C) || Keys::Pressed(Keys::C) || FindAll<Player>().at(0)->IsCrouching) << "the touch crouched";
  window.SimulateFinger(3, at.x / 1280, at.y / 720, false);
  Frame touched = Grab();
  ASSERT_TRUE(FindAll<Player>().at(0)->IsCrouching);
  EXPECT_TRUE(window.widgets().keyHints().empty());
  EXPECT_GT(touched.Count(int(button.x), int(button.y), int(button.x + button.width), int(button.y + button.height),
                          [](Rgb c) { return c.r > 170 && c.g > 170 && c.b > 170; }),
            150)
      << "the button's picture (a light figure) is drawn";

  window.SimulateKey('w', true);
  window.SimulateKey('w', false);
  Frames(1);
  Grab();
  EXPECT_FALSE(ui::TouchControlsShown());
  EXPECT_EQ(HintFor(window.widgets(), crouch), "C  Stand up") << "a key press brings the hints back (the touch crouched)";

  ui::SetTouchControlsMode(ui::TouchControlsMode::Always);  // the setting wins over the last input
  Grab();
  EXPECT_TRUE(window.widgets().keyHints().empty());
  ui::SetTouchControlsMode(ui::TouchControlsMode::Never);
  window.SimulateFinger(4, 0.5f, 0.5f, true);
  window.SimulateFinger(4, 0.5f, 0.5f, false);
  Frames(1);
  Grab();
  EXPECT_EQ(HintFor(window.widgets(), crouch), "C  Stand up") << "never: a touch changes nothing";
}

TEST_F(CoreTestWindow, ACaptionShowsAtTheBottomForAnItemThatLands) {
  ui::SetTouchControlsMode(ui::TouchControlsMode::Auto);  // a keyboard player's screen
  Open();
  LoadCoreTest();
  captions::SetOn(true);
  Run(4);
  auto* look = FindAll<CameraController>().at(0);
  look->SetLookAngles(47, 0);
  Run(0.2f);
  // Takes the key from the floor so that there is something to drop. The view is then raised to 20
  // degrees, and Q lets the key fall in front of the player, which is why the caption says
  // "ahead".
  sim.PressKey(Keys::E);
  Run(0.5f);
  look->SetLookAngles(20, 0);
  Run(0.2f);
  sim.PressKey(Keys::Q);
  Run(1.2f);
  Frame shown = Grab();
  // Switched off before the checks, because an ASSERT that fails would leave the test at once and
  // the captions would stay on for the tests after it.
  captions::SetOn(false);
  ASSERT_EQ(window.widgets().captionsShown().size(), 1u);
  EXPECT_EQ(window.widgets().captionsShown()[0], "[something falls \xE2\x80\x94 ahead]");
  // Light words on a dark band above the message line's place.
  int y = 720 - 210;
  // Counts in a band 400 wide and 28 high around y = 510. The filter leaves blue open, so slightly
  // yellow letters count as light too.
  EXPECT_GT(shown.Count(440, y - 14, 840, y + 14, [](Rgb c) { return c.r > 200 && c.g > 200; }), 150) << "the caption's words";
  Keep(shown, "CoreTest-caption");
}

// With the setting on, a chase, a door and a falling picture frame are captioned in a window
// that plays through the SDL2_mixer device (the dummy driver: a device that keeps time): each
// caption's words, and its line drawn light on its dark band at the bottom of the frame.
TEST_F(CoreTestWindow, ACaseOfCaptionsForAChaseADoorAndAFallingFrameEachReadAndDrawn) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  std::unique_ptr<audio::MixerBackend> device = audio::MixerBackend::Open();
  ASSERT_TRUE(device) << "SDL's dummy audio driver should always open";
  audio::SetBackend(std::move(device));
  struct Restore {
    ~Restore() {
      settings::SetCaptions(false);
      audio::SetBackend(nullptr);
      audio::MixerBackend::ReleaseAfterFailedOpen();
    }
  } restore;
  ui::SetTouchControlsMode(ui::TouchControlsMode::Never);
  Open();
  ASSERT_NO_FATAL_FAILURE(OpenWithoutAds("WorldTest"));
  EnemyAI* kettor = FindObject("Enemies")->transform()->Find("KettorSpawn/Kettor")->sceneObject()->Get<EnemyAI>();
  for (EnemyAI* e : FindAll<EnemyAI>()) e->sceneObject()->SetActivated(false);
  settings::SetCaptions(true);  // as the settings panel's toggle does
  Run(5);
  Player* player = GameManager::Instance()->player.get();
  auto* look = player->CameraControl->Get<CameraController>();
  const Vec3 eyeOffset = player->CameraControl->position() - player->transform()->position();
  auto standAt = [&](Vec3 eye, float pitch, float yaw) {
    player->transform()->SetPosition(eye - eyeOffset);
    look->SetLookAngles(pitch, yaw);
  };
  // The newest caption sits on the bottom line; its words are light pixels across the middle.
  auto captionDrawn = [](const Frame& f) {
    int y = f.height - 210;
    return f.Count(f.width / 2 - 200, y - 14, f.width / 2 + 200, y + 14, [](Rgb c) { return c.r > 200 && c.g > 200; });
  };
  auto newest = [&]() { return window.widgets().captionsShown().empty() ? std::string() : window.widgets().captionsShown().back(); };
  struct Case {
    const char* what;
    std::function<void()> cause;
    float wait;  // s until the sound
    const char* caption;
    const char* keep;
  };
  const Case cases[] = {
      {"a door opened", [&] {
         standAt({5, 1.4f, 10.2f}, 10, 0);  // before the east door, facing it
         Run(0.2f);
         ASSERT_TRUE(player->CanInteract);
         sim.PressKey(Keys::E);
       }, 0.3f, "[a door creaks \xE2\x80\x94 ahead]", "WorldTest-caption-door"},
      {"a picture frame brushed off its wall", [&] {
         standAt({14.4f, 1.4f, 4}, 0, 90);  // into the frame's volume on the east wall
         Run(0.1f);
         standAt({11.5f, 1.4f, 4}, 20, 90);  // back, watching it fall
       }, 1.5f, "[something falls \xE2\x80\x94 ahead]", "WorldTest-caption-frame"},
      {"an enemy that sees the player", [&] {
         standAt({2, 1.4f, 0}, 0, 0);
         kettor->sceneObject()->SetActivated(true);
         kettor->transform()->SetPosition({2, 0, 7});
         kettor->transform()->SetRotation(Quat::FromAxisAngle(180, Vec3::Up()));
         if (auto* agent = kettor->Get<NavAgent>()) agent->Warp({2, 0, 7});
       }, 0.5f, "[Kettor roars: you are being chased \xE2\x80\x94 ahead]", "WorldTest-caption-chase"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Run(float(captions::kSeconds) + 0.2f);  // the last case's captions are gone
    Frame before = Grab();
    ASSERT_TRUE(window.widgets().captionsShown().empty());
    c.cause();
    Run(c.wait);
    Frame shown = Grab();
    const auto& lines = window.widgets().captionsShown();
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.caption), lines.end()) << "shown: " << (lines.empty() ? "none" : lines.back());
    if (newest() == c.caption) {
      EXPECT_GT(captionDrawn(shown), 150) << "the caption's words on the bottom line";
      EXPECT_GT(captionDrawn(shown), captionDrawn(before) + 100) << "drawn now, not before";
    }
    Keep(shown, c.keep);
  }
  kettor->sceneObject()->SetActivated(false);
}

TEST_F(CoreTestWindow, AButtonUnderThePointerGetsALightRimAndAPressedOneADarkerFace) {
  Open();
  LoadCoreTest();
  Run(5);
  ASSERT_TRUE(UI::Click(Widget("PauseBtn")));
  Frame before = Grab();
  Rect b;
  ASSERT_TRUE(window.widgets().PixelRectOf(Widget("PausePanel/ResumeBtn"), b));
  // The strip is two pixels high along the top edge and stops 10 short of each end, which leaves
  // the corners out. Comparing it with the frame before the hover keeps the check independent of
  // the button's own colour.
  auto rim = [&](const Frame& f) {  // light pixels along the button's top edge
    return f.Count(int(b.x + 10), int(b.y), int(b.x + b.width - 10), int(b.y + 2), [](Rgb c) { return c.max() > 180; });
  };
  // A single point near the left end at mid height, away from the middle of the button where a
  // centred label would sit.
  auto face = [&](const Frame& f) { return f.at(int(b.x + 20), int(b.center().y)).max(); };
  window.SimulateMouseMotion(int(b.center().x), int(b.center().y), 0, 0);
  Frame hovered = Grab();
  EXPECT_GT(rim(hovered), rim(before) + 100) << "hover lights the rim";
  window.SimulateMouseButton(int(b.center().x), int(b.center().y), true);
  Frame pressed = Grab();
  EXPECT_LT(face(pressed), face(hovered)) << "a press darkens the face";
  window.SimulateMouseButton(int(b.center().x), int(b.center().y), false);
  Frames(1);
  EXPECT_FALSE(Widget("PausePanel")->activeInTree()) << "and the release clicks: Resume";
}

TEST_F(CoreTestWindow, TheSettingsPanelOpensFromThePauseMenuAndAClickOnItIsStored) {
  Open();
  LoadCoreTest();
  Run(5);
  ASSERT_TRUE(UI::Click(Widget("PauseBtn")));
  Frames(1);
  Rect settingsButton;
  Grab();
  ASSERT_TRUE(window.widgets().PixelRectOf(Widget("PausePanel/SettingsBtn"), settingsButton));
  Vec2 at = settingsButton.center();
  window.SimulateMouseButton(int(at.x), int(at.y), true);
  window.SimulateMouseButton(int(at.x), int(at.y), false);
  Frames(1);
  // Looks up the inner "Panel" below "SettingsPanel", because that is the object checked as opened
  // here and as closed by Escape below.
  SceneObject* panel = FindObject("SettingsPanel")->transform()->Find("Panel")->sceneObject();
  ASSERT_TRUE(panel && panel->activeInTree()) << "the Settings button opens the panel";
  Frame shown = Grab();
  Keep(shown, "SettingsPanel");
  Rect toggle;
  SceneObject* invert = FindObject("InvertLookToggle");
  ASSERT_TRUE(window.widgets().PixelRectOf(invert, toggle));
  window.SimulateMouseButton(int(toggle.x + 10), int(toggle.center().y), true);
  window.SimulateMouseButton(int(toggle.x + 10), int(toggle.center().y), false);
  Frames(1);
  // One click has three effects to check: the toggle's own state, the stored preference, and the
  // camera's setting in use. Each could fail while the others work.
  EXPECT_TRUE(invert->Get<Toggle>()->isOn());
  EXPECT_EQ(Preferences::GetInt("InvertLook"), 1) << "stored at once";
  EXPECT_TRUE(CameraController::InvertLook()) << "applied at once";
  // The inversion is a static setting of CameraController and would outlive this test, turning the
  // view the wrong way in later ones.
  CameraController::SetInvertLook(false);
  window.SimulateKey(Keys::Escape, true);
  window.SimulateKey(Keys::Escape, false);
  Frames(1);
  EXPECT_FALSE(panel->activeInTree()) << "Escape closes the settings first";
  EXPECT_TRUE(Widget("PausePanel")->activeInTree()) << "and leaves the pause panel up";
}

TEST_F(CoreTestWindow, TheMouseTurnsTheViewWhileCapturedAndIsFreeWhilePausedOrAfterTab) {
  Open();
  LoadCoreTest();
  Run(6);
  // Run does not touch the window, so a frame has to be drawn and its events pumped before the
  // window can be expected to hold the pointer.
  Grab();
  ASSERT_TRUE(window.pointerCaptured()) << "in play the mouse looks";
  auto* look = FindAll<CameraController>().at(0);
  float before = look->horizontal();
  window.SimulateMouseMotion(640, 360, 100, 0);
  Frames(2);
  // The last two arguments of the motion are the distance moved, 100 to the right, and the view
  // turns by that times the two rates. The position 640, 360 plays no part while the pointer is
  // captured.
  EXPECT_NEAR(look->horizontal() - before, 100 * look->lookRate * CameraController::LookSensitivity(), 0.01);

  window.SimulateKey('\t', true);  // Tab lets the pointer go
  window.SimulateKey('\t', false);
  Frames(1);
  EXPECT_FALSE(window.pointerCaptured());
  before = look->horizontal();
  window.SimulateMouseMotion(700, 360, 60, 0);
  Frames(2);
  // Compared for exact equality: with the pointer free, the motion must not reach the view at all,
  // so there is no rounding to allow for.
  EXPECT_EQ(look->horizontal(), before) << "a free pointer does not turn the view";
  // This click is meant for the window and takes the pointer back. It lands high on the view,
  // where it should not meet a touch control.
  window.SimulateMouseButton(640, 200, true);  // a click on the view takes it back
  window.SimulateMouseButton(640, 200, false);
  Frames(1);
  EXPECT_TRUE(window.pointerCaptured());

  // A clock scale of 0 is what the window must take as paused, with no pause panel involved.
  // Setting it back to 1 captures the pointer again without a click.
  Clock::SetScale(0);  // paused
  Frames(1);
  EXPECT_FALSE(window.pointerCaptured());
  Clock::SetScale(1);
  Frames(1);
  EXPECT_TRUE(window.pointerCaptured());

  window.SimulateKey(Keys::F11, true);  // F11: full screen and back
  window.SimulateKey(Keys::F11, false);
  Frames(1);
  EXPECT_TRUE(window.fullscreen());
  window.SimulateKey(Keys::F11, true);
  window.SimulateKey(Keys::F11, false);
  Frames(1);
  EXPECT_FALSE(window.fullscreen());
}

// [SECTION] the program

using ProgramRun = test::CommandResult;

// The program of this build: DREADHOUSE_BIN/dreadhouse, else the one beside tests/.
std::string Program() {
  // An empty variable counts as unset. Otherwise the path of the running test gives the place:
  // build/tests/window_test leads two levels up to build/dreadhouse. If the link cannot be read or
  // the file is missing, the relative path is left, which needs the project's root as working
  // directory.
  if (const char* bin = std::getenv("DREADHOUSE_BIN"); bin && *bin) return std::string(bin) + "/dreadhouse";
  std::error_code ec;
  auto beside = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "dreadhouse";
  return !ec && std::filesystem::exists(beside) ? beside.string() : "build/dreadhouse";
}

// Runs the program with `args`; `env` goes before it (e.g. "env -u DISPLAY").
ProgramRun RunGame(const std::string& args, const std::string& env = "") {
  // The line goes to a shell. The program's path is quoted here, while args is pasted in as it is,
  // so callers put their own quotes around paths that may contain spaces.
  return test::RunCommand(env + " '" + Program() + "' " + args);
}

TEST_F(WindowTest, TheProgramWritesTheScreenshotOfItsLastFrame) {
  test::TempDir out;
  std::string file = out.path() + "/navtest.png";
  ProgramRun r = RunGame("--scene NavTest --frames 5 --screenshot '" + file + "' --data-dir '" + out.path() + "'");
  ASSERT_EQ(r.code, 0) << r.output;
  std::ifstream in(file, std::ios::binary);
  // The inner parentheses keep the compiler from reading this line as a function declaration. A
  // file that does not exist gives an empty vector, which the decoding check below then reports.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  Texture shot;
  ASSERT_TRUE(shot.Decode(bytes)) << "not a PNG";
  EXPECT_EQ(shot.width(), 1280);
  EXPECT_EQ(shot.height(), 720);
  std::set<uint32_t> colours;
  for (size_t i = 0; i < shot.pixels().size(); i += 4)
    colours.insert(uint32_t(shot.pixels()[i]) << 16 | uint32_t(shot.pixels()[i + 1]) << 8 | shot.pixels()[i + 2]);
  EXPECT_GT(colours.size(), 200u);
}

TEST_F(WindowTest, TheStoredFullScreenSettingOpensTheWindowFullScreen) {
  test::TempDir out;
  std::string file = out.path() + "/full.png";
  Preferences::SetInt("Fullscreen", 1);
  // Closes the store before the program starts on the same data directory, so that the setting is
  // in the file and two processes do not hold it open together.
  Stores::Close();
  ProgramRun r = RunGame("--scene NavTest --width 640 --height 360 --frames 5 --screenshot '" + file + "' --data-dir '" +
                         sim.dataDir() + "'");
  ASSERT_EQ(r.code, 0) << r.output;
  std::ifstream in(file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  Texture shot;
  ASSERT_TRUE(shot.Decode(bytes)) << "not a PNG";
  // The screen of the private X server is 1280 by 720. The requested size is chosen smaller on
  // purpose, so a picture of full size can only mean that the stored setting took effect.
  EXPECT_EQ(shot.width(), 1280) << "the whole 1280x720 screen, not the 640x360 asked for";
  EXPECT_EQ(shot.height(), 720);
}

TEST_F(WindowTest, TheProgramTimesFramesAndPrintsPercentiles) {
  test::TempDir data;
  ProgramRun r = RunGame("--scene NavTest --bench-frames 20 --data-dir '" + data.path() + "'");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("over 20 frames at 1280x720 (NavTest, after "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("p50 "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("p99 "), std::string::npos) << r.output;
}

// The lines of a run's log that tell what happened in the game (not how it was run).
std::vector<std::string> GameLines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    bool aboutTheRun = false;
    // A line is dropped when one of these phrases stands anywhere in it. They differ between a
    // windowed and a headless run of the same game, so leaving one out would make the replay test
    // fail over how it was run.
    for (const char* how : {"window:", "sound:", "ALSA", "recording:", "run ended", "scripted inputs", "random: seed", "screenshot", "loading screen", "first frame shown"})
      aboutTheRun = aboutTheRun || line.find(how) != std::string::npos;
    // rfind with position 0 matches at the start alone, so this keeps the log lines, which begin
    // with a bracket, and drops other output such as blank or continued lines.
    if (!aboutTheRun && line.rfind("[", 0) == 0) lines.push_back(line);
  }
  return lines;
}

TEST_F(WindowTest, AScriptedWindowSessionRecordedAndReplayedHeadlessEndsTheSame) {
  // The two runs get separate data directories, so the replay cannot profit from settings or
  // progress that the first run saved.
  test::TempDir out, played, replayed;
  std::string script = out.path() + "/play.txt", recording = out.path() + "/recording.txt";
  // Take the key, look about, walk, crouch, pause and resume with the pointer's widgets, move a
  // setting, and end with the key in hand.
  std::ofstream(script) << "at 4 look 47 0\nat 4.5 key e\nat 5.5 turn 300 -200\nat 6 move 0.3 1 for 1.5\n"
                           "at 7.2 hold c for 0.5\nat 8 key escape\nat 8.2 click SettingsBtn\n"
                           "at 8.4 set MasterVolumeSlider 0.5\nat 8.6 key escape\nat 8.8 key escape\n"
                           "at 9 move -1 0 for 0.5\nat 9.6 turn -40 30\n";
  // 660 frames are 11 seconds at 60 a second, enough for the last step of the script at 9.6. The
  // fixed seed makes chance the same in both runs; the replay has to find it in the recording.
  ProgramRun window = RunGame("--scene CoreTest --frames 660 --no-vsync --width 320 --height 180 --seed 7 --script '" + script + "' --record '" + recording +
                              "' --data-dir '" + played.path() + "'");
  ASSERT_EQ(window.code, 0) << window.output;
  std::ifstream in(recording);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("seed 7\nscene CoreTest\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" hold c for "), std::string::npos) << text;
  // The script gave just the slider's name, and the recording holds the full path. The replay can
  // then find the same widget without searching.
  EXPECT_NE(text.find(" set SettingsPanel/Panel/Window/MasterVolumeRow/MasterVolumeSlider 0.5\n"), std::string::npos) << text;
  // The recorded quit is what ends the replay at the right moment, since its command line gives no
  // number of frames.
  EXPECT_NE(text.find(" quit\n"), std::string::npos) << text;

  // Anyone replays it headless: no scene, seed or length given.
  ProgramRun replay = RunGame("--headless --script '" + recording + "' --data-dir '" + replayed.path() + "'");
  ASSERT_EQ(replay.code, 0) << replay.output;
  // Cuts out the text from "end state: " to the end of its line. A missing line gives an empty
  // string, and the ASSERT on the first run keeps two missing lines from counting as equal.
  auto endOf = [](const std::string& output) {
    size_t at = output.find("end state: ");
    return at == std::string::npos ? std::string() : output.substr(at, output.find('\n', at) - at);
  };
  ASSERT_FALSE(endOf(window.output).empty()) << window.output;
  EXPECT_EQ(endOf(replay.output), endOf(window.output)) << "the same player position, held item, day and scene";
  EXPECT_EQ(GameLines(replay.output), GameLines(window.output)) << "the same log lines on the way";
  EXPECT_NE(replay.output.find("random: seed 7"), std::string::npos);
}

// A play through two captures, the last day's card, an advert and the extra-day offer, from the
// main menu (whose probe asks the network in a window, never headless): recorded in a window,
// then replayed headless and in a window, all three end the same. The house is the small world
// scene with three days, so the offer comes after the second capture.
TEST_F(WindowTest, APlayThroughCapturesAdvertsAndTheExtraDayReplaysToTheSameEndHeadlessAndInAWindow) {
  namespace fs = std::filesystem;
  test::TempDir out, played, replayed, rewatched;
  const fs::path root = out.path() + "/root", repo = test::Sim::RepoRoot();
  fs::create_directories(root);
  fs::copy(repo / "scenes", root / "scenes", fs::copy_options::recursive);
  fs::create_directory_symlink(repo / "assets", root / "assets");
  fs::copy_file(root / "scenes/WorldTest.json", root / "scenes/GameScene.json", fs::copy_options::overwrite_existing);
  std::string ui;
  {
    std::ifstream in(root / "scenes/parts/CoreUI.json");
    ui.assign(std::istreambuf_iterator<char>(in), {});
  }
  size_t days = ui.find("\"MaxDays\": 5");
  ASSERT_NE(days, std::string::npos);
  ui.replace(days, 12, "\"MaxDays\": 3");
  std::ofstream(root / "scenes/parts/CoreUI.json") << ui;
  std::string script = out.path() + "/play.txt", recording = out.path() + "/recording.txt";
  // Kettor hears the thrown wrench and catches the player; on day 2 the player walks into him
  // again; on day 3 the offer shows under an advert, which is closed before the offer is taken.
  std::ofstream(script) << "at 1 choose DifficultyDropdown 1\nat 1.5 click PlayBtn\nat 4 look 47 0\nat 4.5 key e\n"
                           "at 5 look 0 0\nat 5.1 move 0 1 for 2.2\nat 7.8 key q\nat 34 move 0 1 for 4\n"
                           "at 48.5 click Advert\nat 49.5 click Canvas/ExtraDayPanel/AcceptBtn\n"
                           "at 50 move 0.5 1 for 1.5\nat 52 turn 120 -30\nat 56 quit\n";
  const std::string common = " --root '" + root.string() + "' --no-vsync --width 320 --height 180";
  test::LocalHttpServer online;  // the menu's probe finds the connection: the adverts show
  ProgramRun window = RunGame("--seed 5 --script '" + script + "' --record '" + recording + "' --data-dir '" + played.path() +
                              "' --probe-url " + online.url() + common);
  ASSERT_EQ(window.code, 0) << window.output;
  std::ifstream in(recording);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(text.find("probes recorded\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" probe 1 working\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" click Advert\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" set Canvas/Column/DifficultyDropdown 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find(" click Canvas/ExtraDayPanel/AcceptBtn\n"), std::string::npos) << text;
  for (const char* seen : {"capture: the player is caught on day 2", "day 3 begins", "ads: house interstitial closed by its close control"})
    EXPECT_NE(window.output.find(seen), std::string::npos) << seen << "\n" << window.output;
  EXPECT_EQ(window.output.find("[E]"), std::string::npos) << window.output;

  ProgramRun headless = RunGame("--headless --script '" + recording + "' --root '" + root.string() + "' --data-dir '" + replayed.path() + "'");
  ProgramRun again = RunGame("--script '" + recording + "' --data-dir '" + rewatched.path() + "'" + common);
  ASSERT_EQ(headless.code, 0) << headless.output;
  ASSERT_EQ(again.code, 0) << again.output;
  auto endOf = [](const std::string& output) {
    size_t at = output.find("end state: ");
    return at == std::string::npos ? std::string() : output.substr(at, output.find('\n', at) - at);
  };
  ASSERT_FALSE(endOf(window.output).empty()) << window.output;
  EXPECT_EQ(endOf(headless.output), endOf(window.output)) << headless.output;
  EXPECT_EQ(endOf(again.output), endOf(window.output)) << again.output;
  for (const ProgramRun* replay : {&headless, &again}) {
    EXPECT_NE(replay->output.find("internet probe 1: working (recorded)"), std::string::npos) << replay->output;
    EXPECT_NE(replay->output.find("ads: house interstitial closed by its close control"), std::string::npos) << replay->output;
    EXPECT_EQ(replay->output.find("[E]"), std::string::npos) << replay->output;
  }
}

// The window taken away under a running game: destroyed by another program, its connection to
// the display cut, or the display server ended. The game ends by itself with its own exit code
// and a line saying why, and the setting changed just before is in the store.
TEST_F(WindowTest, AWindowLostUnderTheGameEndsItCleanlyWithItsOwnExitCode) {
  if (test::RunCommand("command -v xdotool").code != 0) GTEST_SKIP() << "xdotool is not installed";
  struct Loss {
    const char* name;
    const char* action;  // the shell's way of taking the window away ($XVFB: the server's pid)
    const char* logged;
  };
  const Loss losses[] = {
      {"the window destroyed", "xdotool search --name 'Dread House' windowclose", "window: the window was destroyed; the game ends"},
      {"the client cut off", "xdotool search --name 'Dread House' windowkill",
       "window: the connection to the display was lost; the game ends"},
      {"the server ended", "kill $XVFB", "window: the connection to the display was lost; the game ends"},
  };
  test::TempDir out;
  std::string script = out.path() + "/settings.txt";
  std::ofstream(script) << "at 0.5 key escape\nat 0.8 click SettingsBtn\nat 1 set MasterVolumeSlider 0.25\nat 1.1 log volume set\n";
  for (const Loss& loss : losses) {
    SCOPED_TRACE(loss.name);
    test::Xvfb own;  // a server of the case's own, so that ending it leaves the suite's
    ASSERT_TRUE(own.running()) << own.why();
    Preferences::SetFloat("MasterVolume", 1);
    Stores::Close();
    // A log of the case's own: the wait below must not find the line in the last case's log
    // before this run has opened (and emptied) the file.
    std::string log = out.path() + "/game-" + std::to_string(&loss - losses) + ".log";
    ProgramRun r = test::RunCommand(
        "XVFB=" + std::to_string(own.pid()) + "; '" + Program() + "' --scene CoreTest --seed 3 --script '" + script +
        "' --data-dir '" + sim.dataDir() + "' > '" + log + "' 2>&1 & game=$!; " +
        "for i in $(seq 600); do grep -q 'script: volume set' '" + log + "' && break; sleep 0.05; done; " + loss.action +
        " > /dev/null 2>&1; wait $game; echo \"exit $?\"; cat '" + log + "'");
    EXPECT_NE(r.output.find("script: volume set"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("exit 3\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find(loss.logged), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("terminate called"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("end state: "), std::string::npos) << "the run wound down: " << r.output;
    EXPECT_FLOAT_EQ(Preferences::GetFloat("MasterVolume", 1), 0.25f) << "the setting changed just before is stored";
  }
  setenv("DISPLAY", g_server->display().c_str(), 1);  // the suite's server again
}

TEST_F(WindowTest, F12SavesAScreenshotInThePicturesFolderAndSaysWhere) {
  test::TempDir pictures;
  // The folder does not exist yet and has a space in its name, so both the creation of the
  // directory and the handling of such a path are tried.
  std::string folder = pictures.path() + "/My Pictures";
  setenv("XDG_PICTURES_DIR", folder.c_str(), 1);
  Open();
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Eyes", "components": [{"type": "Camera"}]}]})")) << sim.lastError();
  window.SimulateKey(Keys::F12, true);
  window.SimulateKey(Keys::F12, false);
  Frames(2);
  // The variable belongs to the whole process and would send later screenshots, or those of child
  // programs, to a directory that is about to be deleted.
  unsetenv("XDG_PICTURES_DIR");
  std::string shot = window.lastScreenshot();
  ASSERT_FALSE(shot.empty());
  EXPECT_EQ(std::filesystem::path(shot).parent_path().string(), folder) << "the folder is made when missing";
  // Checks the beginning of the file name and nothing more, because the rest may differ from one
  // run to the next.
  EXPECT_EQ(std::filesystem::path(shot).filename().string().rfind("dreadhouse-", 0), 0u) << shot;
  std::ifstream in(shot, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  Texture png;
  ASSERT_TRUE(png.Decode(bytes));
  EXPECT_EQ(png.width(), 1280);
  EXPECT_EQ(window.widgets().notice(), "Screenshot saved to " + shot) << "a message line says where";
  EXPECT_TRUE(sim.log().Contains("screenshot saved to " + shot));
}

TEST_F(WindowTest, ASceneThatTakesLongToLoadShowsTheLoadingScreenAndAQuickOneDoesNot) {
  test::TempDir root, data;
  std::filesystem::create_directories(root.path() + "/scenes");
  std::string objects;
  for (int i = 0; i < 4000; ++i)
    objects += std::string(i ? "," : "") + R"({"name": "Crate)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i % 60) +
               ", 0, " + std::to_string(i / 60) + R"(], "components": [{"type": "BoxCollider"}, {"type": "MeshView", "primitive": "Box"}]})";
  std::ofstream(root.path() + "/scenes/Warehouse.json") << R"({"objects": [{"name": "Eyes", "components": [{"type": "Camera"}]},)" << objects
                                                         << "]}";
  std::ofstream(root.path() + "/scenes/Closet.json") << R"({"objects": [{"name": "Eyes", "components": [{"type": "Camera"}]}]})";
  std::string common = " --frames 2 --no-vsync --width 320 --height 180 --root '" + root.path() + "' --data-dir '" + data.path() + "'";
  ProgramRun slow = RunGame("--scene Warehouse" + common);
  ASSERT_EQ(slow.code, 0) << slow.output;
  EXPECT_NE(slow.output.find("loading screen shown"), std::string::npos) << slow.output;
  ProgramRun quick = RunGame("--scene Closet" + common);
  ASSERT_EQ(quick.code, 0) << quick.output;
  EXPECT_EQ(quick.output.find("loading screen"), std::string::npos) << quick.output;
}

TEST_F(WindowTest, TheProgramTakesARenderScaleOrAutoAndRefusesAnythingElse) {
  test::TempDir data;
  ProgramRun r = RunGame("--scene NavTest --bench-frames 40 --render-scale auto --data-dir '" + data.path() + "'");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("render scale auto"), std::string::npos) << r.output;
  r = RunGame("--scene NavTest --bench-frames 5 --render-scale 0.5 --data-dir '" + data.path() + "'");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("render scale fixed, 0.500"), std::string::npos) << r.output;
  // One case for each way to be wrong: the excluded lower end, above the upper end, negative, not
  // a number, and a number followed by a stray letter, which a lenient parser would read as 0.5.
  for (const char* bad : {"0", "1.5", "-1", "half", "0.5x"}) {
    r = RunGame(std::string("--scene NavTest --frames 1 --render-scale ") + bad + " --data-dir '" + data.path() + "'");
    EXPECT_EQ(r.code, 2) << bad << ": " << r.output;
    EXPECT_NE(r.output.find("render scale must be 'auto' or a number in (0, 1]"), std::string::npos) << r.output;
  }
}

TEST(WindowProgram, WithoutADisplayItSaysSoInOneLineAndSuggestsHeadless) {
  // Uses no fixture, since it needs no X server. All three variables are removed, because with any
  // one of them left the window library might still find a display or a driver.
  ProgramRun r = RunGame("--scene NavTest", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
}


// [SECTION] the main menu, its shops and the coin panel

class MainMenuWindow : public CoreTestWindow {
 protected:
  // A member, so the local server runs before LoadMenu is called and for as long as the test does.
  // The connection check is pointed at it, which keeps the tests independent of a real network.
  test::LocalHttpServer online_;  // the connection is up: no connectivity panel over the menu
  void LoadMenu() {
    Internet::ConfigureProbe({online_.url(), 1});
    Preferences::Remove("Money");  // a first launch
    Ads::Settings ads = Ads::GetSettings();
    // Only the interstitial advert is switched off. The rewarded video stays as it was, because
    // the menu shows its offer just when one is available, and a test looks for that.
    ads.interstitialAvailable = false;
    Ads::Configure(ads);
    ASSERT_TRUE(sim.OpenScene("MainMenu")) << sim.lastError();
  }
  // Where a point of a menu figure is drawn: its part `object` (a path below the figures),
  // or the point halfway from that part to `toward`.
  Vec2 PixelOf(const char* object, const char* toward = nullptr) {
    Transform* figures = FindObject("MenuFigures")->transform();
    Vec3 at = figures->Find(object)->position();
    // The midpoint lies on the body between two joints, where there is surface to look at; a joint
    // itself may be hidden or on an edge.
    if (toward) at = (at + figures->Find(toward)->position()) * 0.5f;
    Vec2 p;
    EXPECT_TRUE(window.renderer().WorldToPixel(at, p)) << object;
    return p;
  }
  // The chest (between the hips and the neck) and the thigh of a figure.
  Vec2 ChestOf(const std::string& who) { return PixelOf((who + "/Body/Torso").c_str(), (who + "/Body/Torso/Head").c_str()); }
  Vec2 ThighOf(const std::string& who) {
    return PixelOf((who + "/Body/LeftLeg").c_str(), (who + "/Body/LeftLeg/LeftShin").c_str());
  }
  // The mean colour of a 9x9 patch around `p`.
  static Rgb Patch(const Frame& f, Vec2 p) {
    // Sums 81 samples in ints, at most 81 * 255 = 20,655 a channel, and divides once at the end.
    // Averaging evens out the grain of the textures, and at() clamps near an edge, so the number
    // of samples stays 81.
    Rgb sum;
    for (int dy = -4; dy <= 4; ++dy)
      for (int dx = -4; dx <= 4; ++dx) {
        Rgb c = f.at(int(p.x) + dx, int(p.y) + dy);
        sum.r += c.r, sum.g += c.g, sum.b += c.b;
      }
    return {sum.r / 81, sum.g / 81, sum.b / 81};
  }
};

TEST_F(MainMenuWindow, TheFrontScreenShowsTheTitleTheSettingsAndTheBalance) {
  Open();
  LoadMenu();
  Run(1);
  Frame menu = Grab();
  Keep(menu, "MainMenu");
  Rect title;
  ASSERT_TRUE(window.widgets().PixelRectOf(Widget("Column/Title"), title));
  auto red = [](Rgb c) { return c.r > 150 && c.g < 60 && c.b < 60; };
  EXPECT_GT(menu.Count(int(title.x), int(title.y), int(title.x + title.width), int(title.y + title.height), red), 500);
  // LoadMenu removed the stored money, so 100 is the balance that a first launch starts with.
  EXPECT_EQ(Widget("Coins/CoinCounter/Value")->Get<Text>()->text, "100");
  EXPECT_EQ(Widget("Column/DifficultyDropdown/Caption")->Get<Text>()->text, "Normal");
  EXPECT_TRUE(Widget("Coins/WatchVideoPanel")->activeInTree()) << "a video is available: the offer shows";
  Vec2 zorva = ChestOf("Zorva"), kettor = ChestOf("Kettor");
  EXPECT_GT(zorva.x, 460) << "the figures stand beside the menu column";
  EXPECT_GT(kettor.x, zorva.x);
}

TEST_F(MainMenuWindow, TheSkinShopPreviewsTheShownSkinOnTheFigure) {
  Open();
  LoadMenu();
  Run(0.5f);
  Frame first = Grab();  // the view is placed once a frame is drawn
  // The chest wears the shop's first renderer; the thigh follows it (the whole figure is dressed).
  Vec2 body = ChestOf("Zorva"), thigh = ThighOf("Zorva");
  Rgb before = Patch(first, body), thighBefore = Patch(first, thigh);
  ASSERT_TRUE(UI::Click(Widget("Column/SkinsBtn")));
  Run(0.2f);
  ASSERT_TRUE(Widget("SkinShop")->activeInTree());
  ASSERT_TRUE(UI::Click(Widget("SkinShop/Controls/SkinNextBtn")));  // Bloodmoon, 1,500 coins
  Run(0.2f);
  Frame shop = Grab();
  Keep(shop, "MainMenu-skin-shop");
  Rgb after = Patch(shop, body);
  Rgb thighAfter = Patch(shop, thigh);
  EXPECT_GT(after.r, after.g * 2) << "the red skin is on Zorva: " << after.r << "," << after.g << "," << after.b;
  EXPECT_GT(thighAfter.r, thighAfter.g * 2) << "and on her legs: " << thighAfter.r << "," << thighAfter.g << "," << thighAfter.b;
  EXPECT_LT(before.r, before.g * 2) << "the grey skin before";
  EXPECT_LT(thighBefore.r, thighBefore.g * 2) << "the grey skin before, on the legs too";
  EXPECT_TRUE(Widget("SkinShop/Controls/SkinBuyBtn")->activeInTree());
  EXPECT_EQ(Widget("SkinShop/Controls/SkinBuyBtn/PriceLabel")->Get<Text>()->text, "1,500");
  // On Kettor's tab Zorva is in her own skin again; back on hers, the red one is shown again.
  Click(CenterOf("KettorTab"));
  Rgb onKettorsTab = Patch(Grab(), body);
  EXPECT_LT(onKettorsTab.r, onKettorsTab.g * 2) << "the unbought skin is off Zorva: " << onKettorsTab.r << ","
                                                << onKettorsTab.g << "," << onKettorsTab.b;
  Click(CenterOf("ZorvaTab"));
  Rgb backOnHers = Patch(Grab(), body);
  EXPECT_GT(backOnHers.r, backOnHers.g * 2) << "her browsing place is kept";
  ASSERT_TRUE(UI::Click(Widget("SkinShop/Controls/SkinDoneBtn")));
  Run(0.2f);
  EXPECT_FALSE(Widget("SkinShop")->activeInTree());
  Frame done = Grab();
  Rgb closed = Patch(done, body), thighClosed = Patch(done, thigh);
  EXPECT_LT(closed.r, closed.g * 2) << "closing puts the live (selected) skin back on";
  EXPECT_LT(thighClosed.r, thighClosed.g * 2) << "on the whole figure";
}

TEST_F(MainMenuWindow, TheModsShopRetexturesTheRoomAtOnceAndDoneRestoresIt) {
  Open();
  LoadMenu();
  Run(0.5f);
  Vec2 floor{745, 470};  // the boards between the figures
  Rgb before = Patch(Grab(), floor);
  EXPECT_GT(before.r, before.b + 15) << "brown boards: " << before.r << "," << before.g << "," << before.b;
  ASSERT_TRUE(UI::Click(Widget("Column/ModsBtn")));
  Run(0.2f);
  ASSERT_TRUE(UI::Click(Widget("ModsShop/Controls/ModsNextBtn")));  // the haunted house, 300 coins
  Run(0.2f);
  Frame shop = Grab();
  Keep(shop, "MainMenu-mods-shop");
  Rgb haunted = Patch(shop, floor);
  EXPECT_GE(haunted.b, haunted.r) << "the haunted floor at once: " << haunted.r << "," << haunted.g << "," << haunted.b;
  EXPECT_EQ(Widget("ModsShop/Controls/ModsBuyBtn/PriceLabel")->Get<Text>()->text, "300");
  ASSERT_TRUE(UI::Click(Widget("ModsShop/Controls/ModsDoneBtn")));
  Run(0.2f);
  EXPECT_FALSE(Widget("ModsShop")->activeInTree());
  Rgb restored = Patch(Grab(), floor);
  // Adds up the differences of the three channels and allows less than 12 in total, so small
  // changes of light pass while a floor left in the other texture does not.
  EXPECT_LT(std::abs(restored.r - before.r) + std::abs(restored.g - before.g) + std::abs(restored.b - before.b), 12);
}

// Every price the shops show lies inside its Buy button, up to the largest a price can be.
TEST_F(MainMenuWindow, EveryPriceFitsItsBuyButton) {
  Open();
  LoadMenu();
  Run(0.3f);
  auto priceGlyph = [](Rgb c) { return c.r > 200 && c.g > 170 && c.b > 90; };  // the price's light gold
  std::vector<std::string> checked;
  auto check = [&](const char* shop, const char* button) {
    SceneObject* buy = Widget((std::string(shop) + "/Controls/" + button).c_str());
    if (!buy->activeInTree()) return;  // owned: no price
    Frame f = Grab();
    Rect b;
    ASSERT_TRUE(window.widgets().PixelRectOf(buy, b));
    std::string price = buy->transform()->Find("PriceLabel")->sceneObject()->Get<Text>()->text;
    checked.push_back(price);
    int x0 = int(b.x), x1 = int(b.x + b.width), y0 = int(b.y), y1 = int(b.y + b.height);
    int inside = f.Count(x0 + int(b.width / 2), y0, x1, y1, priceGlyph);
    int beyond = f.Count(x1 + 1, y0, x1 + 40, y1, priceGlyph);
    EXPECT_GT(inside, 40) << price << " is drawn on the button";
    EXPECT_EQ(beyond, 0) << price << " runs past the button's right edge";
  };
  auto browse = [&](const char* shop, const char* next, const char* button) {
    check(shop, button);
    for (SceneObject* n = Widget((std::string(shop) + "/Controls/" + next).c_str()); n->activeInTree();) {
      ASSERT_TRUE(UI::Click(n));
      Run(0.05f);
      check(shop, button);
    }
  };
  ASSERT_TRUE(UI::Click(Widget("Column/SkinsBtn")));
  Run(0.1f);
  browse("SkinShop", "SkinNextBtn", "SkinBuyBtn");
  Click(CenterOf("KettorTab"));
  browse("SkinShop", "SkinNextBtn", "SkinBuyBtn");
  // The largest price a name can carry.
  Widget("SkinShop/Controls/SkinBuyBtn/PriceLabel")->Get<Text>()->SetText(Strings::GroupDigits(2147483647));
  check("SkinShop", "SkinBuyBtn");
  ASSERT_TRUE(UI::Click(Widget("Column/ModsBtn")));
  Run(0.1f);
  browse("ModsShop", "ModsNextBtn", "ModsBuyBtn");
  EXPECT_EQ(checked, (std::vector<std::string>{"1,500", "1,000", "2,500", "750", "1,000", "3,000", "2,147,483,647", "300", "800"}));
}

// The line that says where a screenshot went leaves the title and the balance as they were, and
// reads on its own strip along the bottom edge, at the reference size and in a small window.
class ScreenshotNotice : public MainMenuWindow, public ::testing::WithParamInterface<std::pair<int, int>> {};
INSTANTIATE_TEST_SUITE_P(WindowSizes, ScreenshotNotice, ::testing::Values(std::pair{1280, 720}, std::pair{800, 600}),
                         [](const auto& info) { return std::to_string(info.param.first) + "x" + std::to_string(info.param.second); });

TEST_P(ScreenshotNotice, CoversNeitherTheTitleNorTheCoinsAndReadsAlongTheBottom) {
  test::TempDir pictures;
  setenv("XDG_PICTURES_DIR", pictures.path().c_str(), 1);
  Open(GetParam().first, GetParam().second);
  LoadMenu();
  Run(0.5f);
  Frame before = Grab();
  window.SimulateKey(Keys::F12, true);
  window.SimulateKey(Keys::F12, false);
  Frames(2);
  Frame after = Grab();
  unsetenv("XDG_PICTURES_DIR");
  ASSERT_EQ(window.widgets().notice().rfind("Screenshot saved to ", 0), 0u) << window.widgets().notice();
  if (after.width == 800) Keep(after, "MainMenu-screenshot-notice");
  auto changed = [&](const char* path) {
    Rect r;
    EXPECT_TRUE(window.widgets().PixelRectOf(Widget(path), r)) << path;
    int n = 0;
    for (int y = int(r.y); y < int(r.y + r.height); ++y)
      for (int x = int(r.x); x < int(r.x + r.width); ++x) {
        Rgb a = before.at(x, y), b = after.at(x, y);
        n += std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)}) > 40 ? 1 : 0;
      }
    return n;
  };
  EXPECT_EQ(changed("Column/Title"), 0) << "the title is not covered";
  EXPECT_EQ(changed("Coins/CoinCounter"), 0) << "nor the balance";
  EXPECT_EQ(changed("Coins/WatchVideoPanel"), 0) << "nor the video offer";
  // The strip along the bottom: light letters on dark, as tall as a small label at least.
  int h = after.height, rows = 0;
  auto lit = [](Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; };
  for (int y = h - 40; y < h; ++y) rows += after.Count(0, y, after.width, y + 1, lit) > 0 ? 1 : 0;
  EXPECT_GE(rows, 9) << "the letters' height in rows of the bottom strip";
  EXPECT_EQ(before.Count(0, h - 40, before.width, h, lit), 0) << "nothing that light there before";
}

// The menu column fills the window's height whatever its shape, 4:3 as well as 16:9: the title
// near the top, the last row of buttons near the bottom, no two widgets on top of each other,
// and the shops inside the window.
class MenuWindowShapes : public MainMenuWindow, public ::testing::WithParamInterface<std::pair<int, int>> {};
INSTANTIATE_TEST_SUITE_P(WindowSizes, MenuWindowShapes,
                         ::testing::Values(std::pair{800, 600}, std::pair{1024, 768}, std::pair{1280, 720}, std::pair{1920, 1080}),
                         [](const auto& info) { return std::to_string(info.param.first) + "x" + std::to_string(info.param.second); });

TEST_P(MenuWindowShapes, TheMenuColumnFillsTheHeightAndTheShopsStayInside) {
  const auto [w, h] = GetParam();
  Open(w, h);
  LoadMenu();
  Run(0.3f);
  Frame menu = Grab();
  if (w == 800) Keep(menu, "MainMenu-800x600");  // the 4:3 layout (16:9 is MainMenu.png)
  std::vector<std::pair<std::string, Rect>> widgets;
  for (Transform* t : Widget("Column")->transform()->children()) {
    Rect r;
    ASSERT_TRUE(window.widgets().PixelRectOf(t->sceneObject(), r)) << t->sceneObject()->name;
    widgets.emplace_back(t->sceneObject()->name, r);
  }
  float top = float(h), bottom = 0;
  for (const auto& [name, r] : widgets) {
    top = std::min(top, r.y);
    bottom = std::max(bottom, r.y + r.height);
  }
  EXPECT_LT(top, 0.12f * float(h)) << "the title is near the top";
  EXPECT_GT(bottom, 0.88f * float(h)) << "the last row is near the bottom, not " << bottom << " of " << h;
  EXPECT_LT(bottom, float(h)) << "and inside the window";
  for (size_t i = 0; i < widgets.size(); ++i)
    for (size_t j = i + 1; j < widgets.size(); ++j) {
      const Rect &a = widgets[i].second, &b = widgets[j].second;
      bool apart = a.x + a.width <= b.x || b.x + b.width <= a.x || a.y + a.height <= b.y || b.y + b.height <= a.y;
      EXPECT_TRUE(apart) << widgets[i].first << " and " << widgets[j].first << " overlap";
    }
  for (const char* shop : {"Column/SkinsBtn", "Column/ModsBtn"}) {
    ASSERT_TRUE(UI::Click(Widget(shop)));
    Frames(2);
    Rect panel, column;
    SceneObject* open = Widget(std::string(shop) == "Column/SkinsBtn" ? "SkinShop" : "ModsShop");
    ASSERT_TRUE(window.widgets().PixelRectOf(open, panel));
    ASSERT_TRUE(window.widgets().PixelRectOf(Widget("Column"), column));
    EXPECT_GE(panel.x, column.x + column.width) << shop << ": the shop lies beside the column";
    EXPECT_LE(panel.x + panel.width, float(w));
    EXPECT_LE(panel.y + panel.height, float(h));
  }
}

TEST_F(CoreTestWindow, TheCoinPanelShowsOverTheFrozenGameAndCountsDownAfterTheClaim) {
  Open();
  Variables::difficulty = 1;
  Ads::Settings ads = Ads::GetSettings();
  ads.interstitialAvailable = false;
  Ads::Configure(ads);
  ASSERT_TRUE(sim.OpenScene("CoreTest")) << sim.lastError();
  Run(5);
  Coin* bag = nullptr;
  // Picks a coin whose object is active and whose name ends in A. Entries may be null and are
  // skipped; the name must not be empty for back() to be valid. If several fit, the last one is
  // used.
  for (auto& ref : FindAll<CoinManager>().at(0)->coins)
    if (ref && ref->sceneObject()->activeInTree() && ref->sceneObject()->name.back() == 'A') bag = ref.get();
  ASSERT_NE(bag, nullptr) << "every layout has a bag by the spawn point";
  // Lets the claim go through without a video, so the test reaches the countdown directly.
  bag->RequireAd = false;
  FindAll<CameraController>().at(0)->SetLookAngles(46.8f, -59);
  Run(0.3f);
  Frame looking = Grab();
  Keep(looking, "CoreTest-looking-at-a-coin-bag");
  EXPECT_EQ(FindObject("Canvas")->transform()->Find("HUD/DescriptionText")->sceneObject()->Get<Text>()->text, "A bag of Coins");
  sim.PressKey(Keys::E);
  Run(0.3f);
  SceneObject* panel = FindObject("CoinCanvas")->transform()->Find("CoinPanel")->sceneObject();
  ASSERT_TRUE(panel->activeInTree());
  EXPECT_EQ(Clock::Scale(), 0.0f);
  Frame open = Grab();
  Keep(open, "CoreTest-coin-panel");
  Rect r;
  ASSERT_TRUE(window.widgets().PixelRectOf(panel->transform()->Find("Description")->sceneObject(), r));
  auto bright = [](Rgb c) { return c.r > 200 && c.g > 180; };
  EXPECT_GT(open.Count(int(r.x), int(r.y), int(r.x + r.width), int(r.y + r.height), bright), 200) << "the offer is written";
  ASSERT_TRUE(UI::Click(panel->transform()->Find("ClaimBtn")->sceneObject()));
  Run(1.2f);
  Keep(Grab(), "CoreTest-coin-countdown");
  // 1.2 seconds after the claim one whole second has gone and the text says 2. After 2.2 more, 3.4
  // in all, the panel must be closed and the clock running again. The text is compared letter by
  // letter, with its spaces and line breaks.
  EXPECT_EQ(panel->transform()->Find("Description")->sceneObject()->Get<Text>()->text,
            "Reward Claimed \n \n CLosing in 2 seconds\n");
  Run(2.2f);
  EXPECT_FALSE(panel->activeInTree());
  EXPECT_EQ(Clock::Scale(), 1.0f);
}

// Boxes of two alternating colours at interleaved depths, one of them lit by a lamp that reaches
// it alone, and a blue pane before the middle one: each box keeps its own colour and light while
// the frame binds the one mesh and the one (white) texture once and switches program only
// between surfaces with and without the lamp.
TEST_F(WindowTest, OpaqueSurfacesAreDrawnInGroupsAndEachKeepsItsOwnLook) {
  Open();
  ASSERT_TRUE(sim.Load(R"({"settings": {"ambientLight": [0.2, 0.2, 0.2]}, "objects": [
    {"name": "Eye", "components": [{"type": "Camera"}]},
    {"name": "Sun", "components": [{"type": "Light", "lightType": "Directional", "intensity": 0.6}]},
    {"name": "Lamp", "position": [3.5, 0, 4.5], "components": [
       {"type": "Light", "lightType": "Point", "range": 2, "intensity": 3}]},
    {"name": "Red1", "position": [-3, 0, 6], "components": [{"type": "MeshView", "material": {"color": [0.9, 0.1, 0.1]}}]},
    {"name": "Green1", "position": [-1.5, 0, 7], "components": [{"type": "MeshView", "material": {"color": [0.1, 0.9, 0.1]}}]},
    {"name": "Red2", "position": [0, 0, 8], "components": [{"type": "MeshView", "material": {"color": [0.9, 0.1, 0.1]}}]},
    {"name": "Green2", "position": [1.5, 0, 9], "components": [{"type": "MeshView", "material": {"color": [0.1, 0.9, 0.1]}}]},
    {"name": "LitRed", "position": [3.5, 0, 6], "components": [{"type": "MeshView", "material": {"color": [0.9, 0.1, 0.1]}}]},
    {"name": "Pane", "position": [0, 0, 5], "components": [{"type": "MeshView", "size": [0.4, 0.4, 0.05],
       "material": {"color": [0.1, 0.1, 0.9, 0.5], "transparent": true}}]}]})"))
      << sim.lastError();
  auto pixelOf = [&](const char* name) {
    Vec3 p = FindObject(name)->transform()->position();
    Vec2 px;
    EXPECT_TRUE(window.renderer().WorldToPixel({p.x, p.y + 0.4f, p.z - 0.5f}, px)) << name;  // above the pane
    return px;
  };
  Frame f = Grab();
  const auto& stats = window.renderer().stats();
  EXPECT_EQ(stats.drawn, 6);
  EXPECT_EQ(stats.meshBinds, 1);
  EXPECT_EQ(stats.textureBinds, 1);
  EXPECT_EQ(stats.programBinds, 3) << "unlit boxes, the lamp's box, then the pane";
  for (const char* red : {"Red1", "Red2", "LitRed"}) {
    Rgb c = f.at(pixelOf(red));
    EXPECT_TRUE(c.r > 60 && c.r > 3 * c.g && c.r > 3 * c.b) << red << " is " << c.r << "," << c.g << "," << c.b;
  }
  for (const char* green : {"Green1", "Green2"}) {
    Rgb c = f.at(pixelOf(green));
    EXPECT_TRUE(c.g > 60 && c.g > 3 * c.r && c.g > 3 * c.b) << green << " is " << c.r << "," << c.g << "," << c.b;
  }
  EXPECT_GT(f.at(pixelOf("LitRed")).r, f.at(pixelOf("Red1")).r + 30) << "the lamp lights its box";
  Vec2 pane;
  ASSERT_TRUE(window.renderer().WorldToPixel({0, 0, 4.97f}, pane));
  Rgb behind = f.at(pane);
  EXPECT_TRUE(behind.b > 40 && behind.r > 30 && behind.g < behind.r) << "the pane blends over the red box: "
                                                                        << behind.r << "," << behind.g << "," << behind.b;

  // A material changed between frames shows its new colour; the other boxes keep theirs.
  FindObject("Green2")->Get<MeshView>()->material->color = {0.1f, 0.1f, 0.9f, 1};
  Frame g = Grab();
  Rgb now = g.at(pixelOf("Green2")), other = g.at(pixelOf("Green1"));
  EXPECT_TRUE(now.b > 60 && now.b > 3 * now.g) << "Green2 is " << now.r << "," << now.g << "," << now.b;
  EXPECT_TRUE(other.g > 60 && other.g > 3 * other.b) << "Green1 is " << other.r << "," << other.g << "," << other.b;

  // So does a lamp turned down: the box it lights dims to nearly the unlit one's shade.
  int litBefore = g.at(pixelOf("LitRed")).r;
  FindObject("Lamp")->Get<Light>()->intensity = 0.05f;
  Frame h = Grab();
  EXPECT_LT(h.at(pixelOf("LitRed")).r, litBefore - 30);
  EXPECT_LE(h.at(pixelOf("LitRed")).r, h.at(pixelOf("Red1")).r + 10);
}


TEST(WindowProgram, ADisplayThatNamesNoServerIsAnErrorLikeNoDisplay) {
  // An X server keeps a socket under this directory named after its display number. Counting up
  // from 99 finds a number without one, so the program cannot happen to reach a real server.
  int n = 99;  // the usual test display, unless an X server is on it here
  while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) ++n;
  std::string display = ":" + std::to_string(n);
  ProgramRun r = RunGame("--scene NavTest --frames 3", "env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=" + display);
  EXPECT_EQ(r.code, 2) << r.output;
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  EXPECT_NE(r.output.find("'" + display + "' cannot be opened"), std::string::npos) << r.output;
}


// [SECTION] hiding places

// The view from inside the wardrobe (its shut door) and from under the bed (the room across the
// floor, under the bed's rail), with the walking control gone.
TEST_F(CoreTestWindow, FromInsideTheWardrobeTheShutDoorFillsTheViewAndFromUnderTheBedTheRoomShows) {
  Open();
  ASSERT_NO_FATAL_FAILURE(OpenWithoutAds("WorldTest"));
  Run(5);  // the title card and the fade-in are over
  Player* player = GameManager::Instance()->player.get();
  auto* camera = player->CameraControl->Get<CameraController>();
  for (const char* which : {"Wardrobe/Door", "Bed/Frame"}) {
    auto* place = FindObject("HidingPlaces")->transform()->Find(which)->sceneObject()->Get<HidingPlace>();
    ASSERT_TRUE(place);
    Vec3 out = place->OutSpot->position(), back = -place->OutSpot->forward();
    Vec3 to = place->HidingSpot->position() - out;
    player->transform()->SetPosition(out);
    camera->SetLookAngles(-std::atan2(to.y, std::hypot(to.x, to.z)) * kRadToDeg, std::atan2(back.x, back.z) * kRadToDeg);
    Run(0.2f);
    Frame outside = Grab();
    Rect stickRect;
    ASSERT_TRUE(window.widgets().PixelRectOf(player->JoystickBtn.get(), stickRect));
    Vec2 stick{stickRect.x + stickRect.width / 2, stickRect.y + stickRect.height / 2};
    ASSERT_TRUE(player->CanInteract) << which;
    Keys::Press(Keys::E);
    Run(0.2f);
    ASSERT_TRUE(place->PlayerInside()) << which;
    Frame inside = Grab();
    std::string name = std::string(which) == "Bed/Frame" ? "WorldTest-under-the-bed" : "WorldTest-inside-the-wardrobe";
    Keep(inside, name);
    // Inside, the joystick is gone (no walking); in the wardrobe the shut door fills the screen
    // from edge to edge, and the lit wall beside it is out of view.
    EXPECT_GT(outside.at(stick).max(), 150) << which;
    EXPECT_FALSE(player->JoystickBtn->activeInTree());
    EXPECT_LT(inside.at(stick).max(), 80) << which;
    auto litAtTheSides = [](const Frame& f) {
      auto bright = [](Rgb c) { return c.max() > 45; };
      return f.Count(0, f.height / 8, f.width / 10, f.height / 2, bright) +
             f.Count(f.width * 9 / 10, f.height / 8, f.width, f.height / 2, bright);
    };
    if (place->DoorAnimator) {
      EXPECT_LT(litAtTheSides(inside), litAtTheSides(outside) / 4 + 50) << which;
    } else {
      // From the floor past the bed's edge: the hall's wallpaper across the middle of the view,
      // the bed's rail dark along the top.
      int wall = inside.Count(0, inside.height / 4, inside.width, inside.height * 3 / 5, LooksLikeWall);
      EXPECT_GT(wall, inside.width * inside.height / 20) << "the room shows from under the bed";
      int rail = inside.Count(0, 0, inside.width, inside.height / 12, [](Rgb c) { return c.max() > 8 && c.b < c.r; });
      EXPECT_GT(rail, inside.width * inside.height / 12 / 2) << "the bed's rail above the view";
    }
    int differ = 0;
    for (int y = 0; y < inside.height; y += 8)
      for (int x = 0; x < inside.width; x += 8) differ += inside.at(x, y).max() != outside.at(x, y).max();
    EXPECT_GT(differ, inside.width * inside.height / 64 / 2) << "the view moved into the " << which;
    Keys::Press(Keys::E);
    Run(1.5f);
    ASSERT_FALSE(place->PlayerInside());
  }
}


// [SECTION] the security room's monitor

// E at the monitor shows the boathouse camera's picture under the overlay (its name, a red REC,
// the way back); E again brings the player's own view back, as it was.
TEST_F(CoreTestWindow, TheSecurityMonitorShowsTheBoathouseCameraUnderItsOverlayAndEBringsTheViewBack) {
  Open();
  ASSERT_NO_FATAL_FAILURE(OpenWithoutAds("GameScene"));
  Run(5);  // the title card and the fade-in are over
  Player* player = GameManager::Instance()->player.get();
  Transform* monitor = FindObject("House")->transform()->Find("Basement/SecurityRoom/Monitor");
  ASSERT_NE(monitor, nullptr);
  player->transform()->SetPosition({2.5f, -1.6f, 3.3f});
  Vec3 d = monitor->position() - Vec3{2.5f, -1.6f, 3.3f};
  // The yaw of 0 looks along +z, toward the monitor, and the pitch is worked out from the
  // difference in height. The ASSERT on CanInteract below is the check that the aim was right.
  player->CameraControl->Get<CameraController>()->SetLookAngles(-std::atan2(d.y, std::hypot(d.x, d.z)) * kRadToDeg, 0);
  Run(0.3f);
  ASSERT_TRUE(player->CanInteract) << "the ray finds the monitor";
  Frame before = Grab();
  Keys::Press(Keys::E);
  Run(0.3f);
  Frame watching = Grab();
  Keep(watching, "House-camera-monitor");
  Rect rec;
  SceneObject* recText = FindObject("MonitorCanvas")->transform()->Find("MonitorPanel/Rec")->sceneObject();
  ASSERT_TRUE(window.widgets().PixelRectOf(recText, rec)) << "the overlay is drawn";
  auto red = [](Rgb c) { return c.r > 150 && c.g < 90 && c.b < 90; };
  // The rectangle was measured while the overlay was up and is used for the frames before and
  // after as well. All three counts therefore look at the same spot on the screen.
  auto redIn = [&](const Frame& f) { return f.Count(int(rec.x), int(rec.y), int(rec.x + rec.width), int(rec.y + rec.height), red); };
  EXPECT_GT(redIn(watching), 40) << "REC in red, top right";
  EXPECT_EQ(redIn(before), 0);
  int differ = 0;
  for (int y = 0; y < watching.height; y += 8)
    for (int x = 0; x < watching.width; x += 8) differ += watching.at(x, y).max() != before.at(x, y).max();
  EXPECT_GT(differ, watching.width * watching.height / 64 / 2) << "another picture: the boathouse's";

  Keys::Press(Keys::E);
  Run(0.3f);
  Frame after = Grab();
  EXPECT_EQ(redIn(after), 0) << "the overlay is gone";
  int same = 0, all = 0;
  for (int y = 0; y < after.height; y += 8)
    for (int x = 0; x < after.width; x += 8, ++all) same += std::abs(int(after.at(x, y).max()) - int(before.at(x, y).max())) <= 12;
  EXPECT_GT(same, all * 9 / 10) << "the player's own view as before";
}

// [SECTION] the boathouse ramp

// Seen from the west dock, the switch high on the east wall glows red; hit, it turns green and the
// ramp hoisted under the roof swings down onto the east dock.
TEST_F(CoreTestWindow, TheBoathouseSwitchHitTurnsGreenAndTheRampComesDownIntoView) {
  Open();
  ASSERT_NO_FATAL_FAILURE(OpenWithoutAds("GameScene"));
  Run(5);
  FindObject("ViewPoints")->transform()->Find("Boathouse")->sceneObject()->SetActivated(true);
  Run(0.2f);
  Frame up = Grab();
  auto red = [](Rgb c) { return c.r > 170 && c.g < 80 && c.b < 80; };
  auto green = [](Rgb c) { return c.g > 150 && c.r < 100 && c.b < 140; };
  // Leaves out the top eighth of the frame, so that widgets up there cannot be taken for one of
  // the lamps.
  auto count = [](const Frame& f, auto pred) { return f.Count(0, f.height / 8, f.width, f.height, pred); };
  EXPECT_GT(count(up, red), 3) << "the switch's red lamp";
  EXPECT_EQ(count(up, green), 0);
  // Fires the trigger's event directly, so the test covers what follows a hit and needs no aimed
  // shot.
  FindObject("Lake")->transform()->Find("Boathouse/RampSwitch/Target")->sceneObject()->Get<SimpleTrigger>()->OnButtonHit.Fire();
  Run(3);
  Widget("TouchControls")->SetActivated(false);  // the picture is of the boathouse
  Frame down = Grab();
  Keep(down, "House-Boathouse-ramp-down");
  EXPECT_EQ(count(down, red), 0);
  EXPECT_GT(count(down, green), 3) << "its green lamp";
  int differ = 0;
  for (int y = 0; y < down.height; y += 8)
    for (int x = 0; x < down.width; x += 8) differ += std::abs(int(down.at(x, y).max()) - int(up.at(x, y).max())) > 12;
  EXPECT_GT(differ, 150) << "the ramp swung through the view";
}

// [SECTION] surfaces of objects that never move, merged

// A room of a dozen pieces under an object marked static (or not): floor tiles of one material,
// wall pieces each with a material of its own that differs only in its tiling, turned, one
// mirrored, some of them lit by a lamp that reaches only the east end, and one loose red box
// that is not part of the room.
std::string StaticRoom(bool marked) {
  std::string room = R"({"settings": {"ambientLight": [0.25, 0.25, 0.25]}, "objects": [
    {"name": "Eye", "position": [0, 0.5, 0], "rotation": [8, 0, 0], "components": [{"type": "Camera"}]},
    {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light", "lightType": "Directional", "intensity": 0.5}]},
    {"name": "Lamp", "position": [2.6, 0.5, 6.5], "components": [{"type": "Light", "lightType": "Point", "range": 2.5, "intensity": 3}]},
    {"name": "Loose", "position": [-0.5, -0.4, 5], "components": [{"type": "MeshView", "size": [0.4, 0.4, 0.4],
       "material": {"color": [0.9, 0.1, 0.1]}}]},
    {"name": "Room", "static": STATIC, "children": [)";
  for (int i = 0; i < 6; ++i) {
    char piece[512];
    std::snprintf(piece, sizeof piece,
                  R"({"name": "Tile%d", "position": [%g, -1.2, %g], "components": [{"type": "MeshView", "size": [1.9, 0.2, 1.9], "material": "Materials/Floor.json"}]},)",
                  i, -2.0 + 2.0 * (i % 3), 5.0 + 2.0 * (i / 3));
    room += piece;
  }
  for (int i = 0; i < 6; ++i) {
    char piece[512];
    std::snprintf(piece, sizeof piece,
                  R"({"name": "Wall%d", "position": [%g, 0, 8.5], "rotation": [0, %d, 0], "scale": [%d, 1, 1], "components": [{"type": "MeshView", "size": [0.7, 1.6, 0.2],
                    "material": {"color": [0.9, 0.88, 0.85, 1], "mainTexture": "Textures/Wallpaper.png", "mainTextureScale": [%d, 1.5], "mainTextureOffset": [0.%d, 0]}}]}%s)",
                  i, -2.5 + 1.0 * i, i * 12, i == 4 ? -1 : 1, 1 + i % 3, i, i < 5 ? "," : "");
    room += piece;
  }
  room += "]}]}";
  return std::regex_replace(room, std::regex("STATIC"), marked ? "true" : "false");
}

// Pixels whose colour differs by more than `tolerance` in a channel.
int Differing(const Frame& a, const Frame& b, int tolerance) {
  int n = 0;
  // Compares byte by byte and skips each fourth one, the alpha. A pixel that is off in all three
  // channels adds 3, so the number is a count of channels, and 0 means that no pixel differs.
  // Callers check that the sizes agree.
  for (size_t i = 0; i < a.px.size() && i < b.px.size(); ++i)
    if ((i % 4) != 3 && std::abs(int(a.px[i]) - int(b.px[i])) > tolerance) ++n;
  return n;
}

TEST_F(WindowTest, AStaticRoomDrawnMergedShowsTheSamePixelsAsItsPiecesDrawnOneByOne) {
  Open();
  ASSERT_TRUE(sim.Load(StaticRoom(false))) << sim.lastError();
  Frames(2);
  Frame separate = Grab();
  EXPECT_EQ(window.renderer().stats().drawn, 13);
  EXPECT_EQ(window.renderer().stats().merged, 0);

  ASSERT_TRUE(sim.Load(StaticRoom(true))) << sim.lastError();
  Frames(2);  // merged after the first frame shows them
  Frame merged = Grab();
  const auto& stats = window.renderer().stats();
  EXPECT_EQ(stats.mergedParts, 12) << "every piece of the room, in merged buffers";
  EXPECT_EQ(stats.drawn - stats.merged, 1) << "only the loose box on its own";
  EXPECT_LE(stats.merged, 6) << "one draw per material, region and set of lamps, not per piece";
  EXPECT_TRUE(window.renderer().IsMerged(FindObject("Wall4")->Get<MeshView>())) << "the mirrored piece too";
  ASSERT_EQ(merged.width, separate.width);
  const int lit = merged.Count(0, 0, merged.width, merged.height, [](Rgb c) { return c.max() > 20; });
  EXPECT_GT(lit, merged.width * merged.height / 8) << "the room fills much of the view";
  EXPECT_EQ(Differing(separate, merged, 2), 0) << "the same pixels, give or take rounding";
}

TEST_F(WindowTest, AStaticPieceThatMovesLeavesItsMergedBufferAndShowsWhereItIs) {
  Open();
  ASSERT_TRUE(sim.Load(StaticRoom(true))) << sim.lastError();
  Frames(2);
  SceneObject* moved = FindObject("Wall1");
  SceneObject* hidden = FindObject("Wall3");
  ASSERT_TRUE(moved && hidden);
  const Vec3 was = moved->transform()->position(), now = was + Vec3{0, 1.2f, -1.5f};
  Vec2 wasPx, hiddenPx;
  ASSERT_TRUE(window.renderer().WorldToPixel(was, wasPx));
  ASSERT_TRUE(window.renderer().WorldToPixel(hidden->transform()->position(), hiddenPx));
  Frame before = Grab();
  EXPECT_GT(before.at(wasPx).max(), 40) << "the wall piece shows where it stands";
  EXPECT_TRUE(window.renderer().IsMerged(moved->Get<MeshView>()));

  LogCapture log;
  moved->transform()->SetPosition(now);
  hidden->SetActivated(false);
  Frame after = Grab();
  EXPECT_FALSE(window.renderer().IsMerged(moved->Get<MeshView>()));
  EXPECT_EQ(log.Count("'Room/Wall1' is marked static but moved"), 1);
  Vec2 nowPx;
  ASSERT_TRUE(window.renderer().WorldToPixel(now, nowPx));
  EXPECT_GT(after.at(nowPx).max(), 40) << "drawn at its new place";
  EXPECT_LT(after.at(wasPx).max(), 20) << "and no longer at the old one";
  EXPECT_LT(after.at(hiddenPx).max(), 20) << "a piece switched off is not drawn with its buffer";
  EXPECT_EQ(window.renderer().stats().mergedParts, 10);

  // It stays out (told once), and a piece destroyed is forgotten by its buffer.
  RemoveAtFrameEnd(FindObject("Wall5"));
  Frames(3);
  EXPECT_EQ(log.Count("marked static but moved"), 1);
  EXPECT_EQ(window.renderer().stats().mergedParts, 9);
  EXPECT_EQ(window.renderer().stats().mergedKept, 10) << "Wall1 out, Wall5 gone; Wall3 off but kept";
  hidden->SetActivated(true);
  Frame back = Grab();
  EXPECT_GT(back.at(hiddenPx).max(), 40) << "switched on again, drawn with its buffer";
  EXPECT_EQ(window.renderer().stats().mergedParts, 10);

  // A piece whose own material changes leaves its buffer and shows its new look, untold.
  MeshView* recoloured = FindObject("Wall0")->Get<MeshView>();
  recoloured->material->color = {0.1f, 0.1f, 0.9f, 1};
  Vec2 recolouredPx;
  ASSERT_TRUE(window.renderer().WorldToPixel(recoloured->transform()->position(), recolouredPx));
  Frame blue = Grab();
  EXPECT_FALSE(window.renderer().IsMerged(recoloured));
  Rgb c = blue.at(recolouredPx);
  EXPECT_TRUE(c.b > 40 && c.b > 2 * c.r) << "Wall0 is " << c.r << "," << c.g << "," << c.b;
  EXPECT_EQ(window.renderer().stats().mergedParts, 9);
  EXPECT_EQ(log.Count("marked static but moved"), 1);
}

}  // namespace
}  // namespace dh
