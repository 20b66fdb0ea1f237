// The game in a window, under a private Xvfb: what the frame buffer shows, and what clicks do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sys/wait.h>

#include "engine/core/InputState.h"
#include "engine/render/GlRenderer.h"
#include "engine/window/Window.h"
#include "engine/ui/screen/WidgetScreen.h"
#include "Scripts/Coin.h"
#include "Scripts/CoinManager.h"
#include "Scripts/UIManager.h"
#include "Scripts/Variables.h"
#include "platform/Ads.h"
#include "platform/Probe.h"
#include "platform/Character.h"
#include "platform/TouchControls.h"
#include "platform/Render.h"
#include "platform/Clock.h"
#include "platform/Stores.h"
#include "platform/UI.h"
#include "support/LocalHttpServer.h"
#include "support/Sim.h"
#include "support/Xvfb.h"

namespace dh {
namespace {

// Records the frames in which a key went down.
class KeyProbe : public Component {
 public:
  int32_t key = Keys::E;
  int downs = 0;
  void OnFrame() override { downs += Keys::Pressed(key) ? 1 : 0; }
  static void Describe(ClassBuilder<KeyProbe>& c) { c.Field("key", &KeyProbe::key); }
};

// Counts the calls of its method Count (a button's listener).
class ClickCounter : public Component {
 public:
  int clicks = 0;
  void Count() { ++clicks; }
  static void Describe(ClassBuilder<ClickCounter>& c) { c.Method("Count", &ClickCounter::Count); }
};

struct Rgb {
  int r = 0, g = 0, b = 0;
  int max() const { return std::max({r, g, b}); }
};

struct Frame {
  std::vector<uint8_t> px;
  int width = 0, height = 0;
  Rgb at(int x, int y) const {
    x = std::clamp(x, 0, width - 1);
    y = std::clamp(y, 0, height - 1);
    const uint8_t* p = &px[(size_t(y) * size_t(width) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
  }
  Rgb at(Vec2 p) const { return at(int(p.x), int(p.y)); }
  // Pixels in [x0, x1) x [y0, y1) that pass `pred`.
  template <class F> int Count(int x0, int y0, int x1, int y1, F&& pred) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(width, x1); ++x) n += pred(at(x, y)) ? 1 : 0;
    return n;
  }
};

test::Xvfb* g_server = nullptr;

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!g_server) g_server = new test::Xvfb();  // one X server for the suite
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
    if (!g_server->running()) GTEST_SKIP() << g_server->why();
  }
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
    EXPECT_TRUE(window.ReadPixels(f.px, f.width, f.height));
    window.Present();
    return f;
  }
  Vec2 CenterOf(const char* name) {
    Rect r;
    SceneObject* go = FindObject(name);
    EXPECT_TRUE(go && window.widgets().PixelRectOf(go, r)) << name << " was not drawn";
    return {r.x + r.width / 2, r.y + r.height / 2};
  }
  void Click(Vec2 at) {
    window.SimulateMouseMotion(int(at.x), int(at.y), 0, 0);
    window.SimulateMouseButton(int(at.x), int(at.y), true);
    Frames(1);
    window.SimulateMouseButton(int(at.x), int(at.y), false);
    Frames(1);
  }

  test::Sim sim;
  Window window;
};

// ---- the scene ----

bool LooksLikeFloor(Rgb c) { return c.r > 20 && c.b < c.r * 0.6 && c.g < c.r * 0.85; }    // the boards
bool LooksLikeWall(Rgb c) { return c.r > 40 && c.b > c.r * 0.6; }                          // the wallpaper
bool LooksLikeBackground(Rgb c) { return c.max() < 30; }
bool LooksLikeWater(Rgb c) { return c.b > c.r + 15 && c.b > c.g; }                          // the pond, east

// At full scale, and drawn at half the window's size and stretched over it (WorldToPixel still
// answering in the window's pixels).
class ScaledWindowTest : public WindowTest, public ::testing::WithParamInterface<float> {};
INSTANTIATE_TEST_SUITE_P(RenderScale, ScaledWindowTest, ::testing::Values(1.0f, 0.5f));

TEST_P(ScaledWindowTest, TheEngineTestSceneShowsItsFloorWallsAndBackgroundWhereTheyAre) {
  Open();
  window.SetRenderScale(GetParam());
  ASSERT_TRUE(sim.OpenScene("NavTest")) << sim.lastError();
  Frames(2);
  Frame f = Grab();
  std::set<int> colours;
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
    ASSERT_TRUE(p.x >= 3 && p.y >= 3 && p.x < f.width - 3 && p.y < f.height - 3) << c.what << " is out of view";
    // Most of a small patch around the point (the boards have dark seams).
    int hits = f.Count(int(p.x) - 3, int(p.y) - 3, int(p.x) + 4, int(p.y) + 4, c.looks);
    Rgb got = f.at(p);
    EXPECT_GE(hits, 30) << c.what << " at pixel (" << p.x << ", " << p.y << ") is " << got.r << "," << got.g << "," << got.b;
  }
  EXPECT_GT(renderer.stats().drawn, 15);
  EXPECT_EQ(renderer.stats().lights, 4);
}

TEST_F(WindowTest, FogDarkensDistantSurfacesMuchMoreThanNearOnes) {
  Open();
  ASSERT_TRUE(sim.Load(R"({"settings": {"ambientLight": [0.3, 0.3, 0.3]}, "objects": [
    {"name": "Road", "position": [0, -0.05, 200], "components": [
       {"type": "MeshRenderer", "size": [40, 0.1, 400], "material": {"color": [0.9, 0.9, 0.9]}}]},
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

// ---- widgets ----

TEST_F(WindowTest, TheFontAtlasHoldsOnlyTheSizesTheLabelsUseAndALabelShowsOnItsFirstFrame) {
  Open();
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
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
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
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
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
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
    {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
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
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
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

  Click({button.x - 200, button.y});  // beside the button: the view, no key
  EXPECT_EQ(probe->downs, 1);
  window.SimulateFinger(7, button.x / 1280, button.y / 720, true);  // a finger works as well
  Frames(2);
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
  window.SimulateMouseButton(int(pause.x) - 300, int(pause.y) + 300, false);
  Frames(1);
  EXPECT_EQ(counter->clicks, 1);

  FindObject("Canvas")->transform()->Find("Cover")->sceneObject()->SetActivated(true);
  Frames(1);
  EXPECT_TRUE(window.widgets().PanelWantsPointer());
  Click(pause);
  EXPECT_EQ(counter->clicks, 1) << "the panel in front takes the press";
}

TEST_F(WindowTest, EscapeReachesThePauseButtonThroughItsShortcut) {
  Open();
  std::string scene = kControls;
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
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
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

// ---- the game's test scene ----

// CoreTest with its adverts switched off (they would cover the screen at the first break).
class CoreTestWindow : public WindowTest {
 protected:
  void LoadCoreTest() {
    Ads::Settings ads = Ads::GetSettings();
    ads.interstitialAvailable = false;
    ads.rewardedAvailable = false;
    Ads::Configure(ads);
    ASSERT_TRUE(sim.OpenScene("CoreTest")) << sim.lastError();
  }
  void Run(float seconds) {
    for (int i = 0; i < int(seconds * 60); ++i) sim.Frame();
  }
  SceneObject* Widget(const char* path) {
    Transform* t = FindObject("Canvas")->transform()->Find(path);
    return t ? t->sceneObject() : nullptr;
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
  std::vector<bool> m;
  for (int y = f.height / 4; y < f.height * 3 / 4; ++y)
    for (int x = f.width / 5; x < f.width * 4 / 5; ++x) m.push_back(f.at(x, y).max() > 128);
  return m;
}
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
    std::string scene = R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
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
  EXPECT_EQ(start.Count(0, start.height / 2, start.width, start.height, white), 0);

  // The key lies 1.2 m ahead on the floor; the eye is 1.4 m up.
  FindAll<CameraController>().at(0)->SetLookAngles(47, 0);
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
  FindAll<CameraController>().at(0)->SetLookAngles(15, 20);
  Run(0.2f);
  Frame holding = Grab();
  SceneObject* inHand = FindObject("PlayerSpawn")->transform()->Find("Player/CameraControl/CamPos/Hand/PadlockKey")->sceneObject();
  ASSERT_TRUE(inHand->activeInTree()) << "the key is in the hand";
  Vec2 hand;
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
  Run(0.6f);
  Frame fading = Grab();
  Keep(fading, "CoreTest-capture-fade");
  auto* fader = Widget("FadeScreen")->Get<Image>();
  EXPECT_GT(fader->color.a, 0.2f);
  EXPECT_LT(fader->color.a, 0.8f);
  Run(2.8f);  // the day is decided; the fader is almost opaque until the next title card
  Frame covered = Grab();
  EXPECT_EQ(ui->DayCounter, 2);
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

TEST_F(CoreTestWindow, TheMouseTurnsTheViewWhileCapturedAndIsFreeWhilePausedOrAfterTab) {
  Open();
  LoadCoreTest();
  Run(6);
  Grab();
  ASSERT_TRUE(window.pointerCaptured()) << "in play the mouse looks";
  auto* look = FindAll<CameraController>().at(0);
  float before = look->horizontal();
  window.SimulateMouseMotion(640, 360, 100, 0);
  Frames(2);
  EXPECT_NEAR(look->horizontal() - before, 100 * look->lookRate * CameraController::LookSensitivity(), 0.01);

  window.SimulateKey('\t', true);  // Tab lets the pointer go
  window.SimulateKey('\t', false);
  Frames(1);
  EXPECT_FALSE(window.pointerCaptured());
  before = look->horizontal();
  window.SimulateMouseMotion(700, 360, 60, 0);
  Frames(2);
  EXPECT_EQ(look->horizontal(), before) << "a free pointer does not turn the view";
  window.SimulateMouseButton(640, 200, true);  // a click on the view takes it back
  window.SimulateMouseButton(640, 200, false);
  Frames(1);
  EXPECT_TRUE(window.pointerCaptured());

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

// ---- the program ----

struct ProgramRun {
  int code = -1;
  std::string output;
};

// The program of this build: DREADHOUSE_BIN/dreadhouse, else the one beside tests/.
std::string Program() {
  if (const char* bin = std::getenv("DREADHOUSE_BIN"); bin && *bin) return std::string(bin) + "/dreadhouse";
  std::error_code ec;
  auto beside = std::filesystem::read_symlink("/proc/self/exe", ec).parent_path().parent_path() / "dreadhouse";
  return !ec && std::filesystem::exists(beside) ? beside.string() : "build/dreadhouse";
}

// Runs the program with `args`; `env` goes before it (e.g. "env -u DISPLAY").
ProgramRun RunGame(const std::string& args, const std::string& env = "") {
  std::string cmd = env + " '" + Program() + "' " + args + " 2>&1";
  ProgramRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST_F(WindowTest, TheProgramWritesTheScreenshotOfItsLastFrame) {
  test::TempDir out;
  std::string file = out.path() + "/navtest.png";
  ProgramRun r = RunGame("--scene NavTest --frames 5 --screenshot '" + file + "' --data-dir '" + out.path() + "'");
  ASSERT_EQ(r.code, 0) << r.output;
  std::ifstream in(file, std::ios::binary);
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

TEST_F(WindowTest, TheProgramTimesFramesAndPrintsPercentiles) {
  test::TempDir data;
  ProgramRun r = RunGame("--scene NavTest --bench-frames 20 --data-dir '" + data.path() + "'");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("over 20 frames at 1280x720 (NavTest, after "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("p50 "), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("p99 "), std::string::npos) << r.output;
}

TEST_F(WindowTest, TheProgramTakesARenderScaleOrAutoAndRefusesAnythingElse) {
  test::TempDir data;
  ProgramRun r = RunGame("--scene NavTest --bench-frames 40 --render-scale auto --data-dir '" + data.path() + "'");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("render scale auto"), std::string::npos) << r.output;
  r = RunGame("--scene NavTest --bench-frames 5 --render-scale 0.5 --data-dir '" + data.path() + "'");
  ASSERT_EQ(r.code, 0) << r.output;
  EXPECT_NE(r.output.find("render scale fixed, 0.500"), std::string::npos) << r.output;
  for (const char* bad : {"0", "1.5", "-1", "half", "0.5x"}) {
    r = RunGame(std::string("--scene NavTest --frames 1 --render-scale ") + bad + " --data-dir '" + data.path() + "'");
    EXPECT_EQ(r.code, 2) << bad << ": " << r.output;
    EXPECT_NE(r.output.find("render scale must be 'auto' or a number in (0, 1]"), std::string::npos) << r.output;
  }
}

TEST(WindowProgram, WithoutADisplayItSaysSoInOneLineAndSuggestsHeadless) {
  ProgramRun r = RunGame("--scene NavTest", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER");
  EXPECT_EQ(r.code, 2);
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
}


// ---- the main menu, its shops and the coin panel ----

class MainMenuWindow : public CoreTestWindow {
 protected:
  test::LocalHttpServer online_;  // the connection is up: no connectivity panel over the menu
  void LoadMenu() {
    Internet::ConfigureProbe({online_.url(), 1});
    Preferences::Remove("Money");  // a first launch
    Ads::Settings ads = Ads::GetSettings();
    ads.interstitialAvailable = false;
    Ads::Configure(ads);
    ASSERT_TRUE(sim.OpenScene("MainMenu")) << sim.lastError();
  }
  Vec2 PixelOf(const char* object) {
    Vec2 p;
    EXPECT_TRUE(window.renderer().WorldToPixel(FindObject("Stage")->transform()->Find(object)->position(), p)) << object;
    return p;
  }
  // The mean colour of a 9x9 patch around `p`.
  static Rgb Patch(const Frame& f, Vec2 p) {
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
  EXPECT_EQ(Widget("Coins/CoinCounter/Value")->Get<Text>()->text, "100");
  EXPECT_EQ(Widget("Column/DifficultyDropdown/Caption")->Get<Text>()->text, "Normal");
  EXPECT_TRUE(Widget("Coins/WatchVideoPanel")->activeInTree()) << "a video is available: the offer shows";
  Vec2 zorva = PixelOf("Zorva/Body"), kettor = PixelOf("Kettor/Body");
  EXPECT_GT(zorva.x, 460) << "the figures stand beside the menu column";
  EXPECT_GT(kettor.x, zorva.x);
}

TEST_F(MainMenuWindow, TheSkinShopPreviewsTheShownSkinOnTheFigure) {
  Open();
  LoadMenu();
  Run(0.5f);
  Frame first = Grab();  // the view is placed once a frame is drawn
  Vec2 body = PixelOf("Zorva/Body");
  Rgb before = Patch(first, body);
  ASSERT_TRUE(UI::Click(Widget("Column/SkinsBtn")));
  Run(0.2f);
  ASSERT_TRUE(Widget("SkinShop")->activeInTree());
  ASSERT_TRUE(UI::Click(Widget("SkinShop/Controls/SkinNextBtn")));  // Bloodmoon, 1,500 coins
  Run(0.2f);
  Frame shop = Grab();
  Keep(shop, "MainMenu-skin-shop");
  Rgb after = Patch(shop, body);
  EXPECT_GT(after.r, after.g * 2) << "the red skin is on Zorva: " << after.r << "," << after.g << "," << after.b;
  EXPECT_LT(before.r, before.g * 2) << "the grey skin before";
  EXPECT_TRUE(Widget("SkinShop/Controls/SkinBuyBtn")->activeInTree());
  EXPECT_EQ(Widget("SkinShop/Controls/SkinBuyBtn/PriceLabel")->Get<Text>()->text, "1,500");
  ASSERT_TRUE(UI::Click(Widget("SkinShop/Controls/SkinDoneBtn")));
  Run(0.2f);
  EXPECT_FALSE(Widget("SkinShop")->activeInTree());
  Rgb closed = Patch(Grab(), body);
  EXPECT_LT(closed.r, closed.g * 2) << "closing puts the live (selected) skin back on";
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
  EXPECT_LT(std::abs(restored.r - before.r) + std::abs(restored.g - before.g) + std::abs(restored.b - before.b), 12);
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
  for (auto& ref : FindAll<CoinManager>().at(0)->coins)
    if (ref && ref->sceneObject()->activeInTree() && ref->sceneObject()->name.back() == 'A') bag = ref.get();
  ASSERT_NE(bag, nullptr) << "every layout has a bag by the spawn point";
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
    {"name": "Red1", "position": [-3, 0, 6], "components": [{"type": "MeshRenderer", "material": {"color": [0.9, 0.1, 0.1]}}]},
    {"name": "Green1", "position": [-1.5, 0, 7], "components": [{"type": "MeshRenderer", "material": {"color": [0.1, 0.9, 0.1]}}]},
    {"name": "Red2", "position": [0, 0, 8], "components": [{"type": "MeshRenderer", "material": {"color": [0.9, 0.1, 0.1]}}]},
    {"name": "Green2", "position": [1.5, 0, 9], "components": [{"type": "MeshRenderer", "material": {"color": [0.1, 0.9, 0.1]}}]},
    {"name": "LitRed", "position": [3.5, 0, 6], "components": [{"type": "MeshRenderer", "material": {"color": [0.9, 0.1, 0.1]}}]},
    {"name": "Pane", "position": [0, 0, 5], "components": [{"type": "MeshRenderer", "size": [0.4, 0.4, 0.05],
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
  FindObject("Green2")->Get<MeshRenderer>()->material->color = {0.1f, 0.1f, 0.9f, 1};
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


}  // namespace
}  // namespace dh
