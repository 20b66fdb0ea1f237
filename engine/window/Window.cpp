// The desktop window on SDL2 and OpenGL 3.3 core (libepoxy); the keys are translated in
// KeyTranslation.cpp and the widgets' Dear ImGui frame is run by ImGuiHost.cpp.
//
// [SECTION] index
//   state                       what the window keeps: SDL handles, renderer, scale, input
//   drivers' allocations        what the display's libraries keep is not counted as a leak of ours
//   keys                        F11, F12, Tab and the keys of the input layer
//   opening and closing         the display, the window and its context
//   events                      SDL's events into the input layer and the widgets
//   drawing and presenting      the 3D view (at the render scale), the widgets, the loading screen
//   read-back and screenshots   the frame buffer as pixels and as a PNG
//   options                     vsync, render scale, full screen, sizes
//   simulated input             mouse, fingers, keys and a virtual gamepad for tests
//   what the window reads back  the pointer, the renderer and the widgets
#include "engine/window/Window.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "engine/core/InputState.h"
#include "engine/core/World.h"
#include "engine/render/GlRenderer.h"
#include "engine/ui/TouchMode.h"
#include "engine/render/SceneTarget.h"
#include "engine/ui/screen/WidgetScreen.h"
#include "engine/window/DisplayLoss.h"
#include "engine/window/Gamepad.h"
#include "engine/window/ImGuiHost.h"
#include "engine/window/KeyTranslation.h"
#include "engine/window/RenderScale.h"
#include "platform/Character.h"
#include "platform/Controls.h"
#include "platform/Log.h"
#include "platform/Clock.h"
#include "platform/Stores.h"

namespace dh {

// ---------------------------------------------------------------------------------------------
// [SECTION] state
// ---------------------------------------------------------------------------------------------

namespace {

// Whether a camera controller runs (the pointer is captured only for one to look with).
bool LookControllerPresent() {
  for (CameraController* c : FindAll<CameraController>())
    if (c->isRunning()) return true;
  return false;
}

}  // namespace

struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  window::ImGuiHost imgui;
  bool sdlStarted = false;
  std::unique_ptr<render::GlRenderer> renderer;
  std::unique_ptr<render::SceneTarget> target;  // the 3D view below full scale
  window::RenderScale scale;
  bool vsync = true;
  std::chrono::steady_clock::time_point renderBegan;  // of the frame being drawn
  std::unique_ptr<ui::WidgetScreen> widgets;
  std::set<int> held;      // keys this window holds down in the input layer
  bool focused = true;
  bool userFreed = false;  // Tab let the pointer go
  bool captured = false;
  bool closing = false;
  bool lostLogged = false; // the window or its display went away (DisplayLoss.h)
  long frames = 0;         // presented so far
  std::function<void(bool)> onFullscreen;  // F11
  window::Gamepads pads;
  int padsShown = 0;              // gamepads the player was last told of
  bool screenshotWanted = false;  // F12
  static constexpr long kSettleFrames = 8;  // frames the drivers take to settle at a new size
  long settleUntil = kSettleFrames;
  int drawnWidth = 0, drawnHeight = 0;
  std::string lastScreenshot;
  Uint64 lastPump = 0;     // ms, SDL's clock at the last PumpEvents
  struct Virtual {
    SDL_Joystick* joystick = nullptr;
    int device = -1;
  } virtualPad;            // SimulateGamepad...

  void Capture(bool on) {
    if (on == captured) return;
    captured = on;
    SDL_SetRelativeMouseMode(on ? SDL_TRUE : SDL_FALSE);
  }
  // The pointer is captured for looking unless something needs it free: settled before the
  // window's events are read (a press on a panel shown in the last frame reaches it), after Tab,
  // and after the events.
  void UpdateCapture() {
    bool paused = detail::WorldOrNull() && Clock::Scale() == 0;
    bool free = userFreed || !focused || paused || widgets->PanelWantsPointer() || !LookControllerPresent();
    Capture(!free);
  }
  void ReleaseKeys() {
    for (int k : held) Keys::SetHeld(k, false);
    held.clear();
  }
  void Key(const SDL_KeyboardEvent& e, bool down);
  // While the pointer is free, a gamepad's left stick moves it and A clicks where it is.
  void PadPointer(float seconds) {
    int downs = pads.TakeClicksDown(), ups = pads.TakeClicksUp();
    if (captured || !focused || pads.connected() == 0) return;
    int w = 0, h = 0, mx = 0, my = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetMouseState(&mx, &my);
    Vec2 stick = pads.PointerStick();
    if (stick.x != 0 || stick.y != 0) {
      constexpr float kSpeed = 900;  // px a second at full deflection
      mx = std::clamp(int(std::lround(float(mx) + stick.x * kSpeed * seconds)), 0, std::max(0, w - 1));
      my = std::clamp(int(std::lround(float(my) + stick.y * kSpeed * seconds)), 0, std::max(0, h - 1));
      SDL_WarpMouseInWindow(window, mx, my);
      widgets->PointerMove(ui::WidgetScreen::kMouse, {float(mx), float(my)}, {0, 0}, false);
    }
    for (int i = 0; i < downs; ++i) widgets->PointerDown(ui::WidgetScreen::kMouse, {float(mx), float(my)}, false);
    for (int i = 0; i < ups; ++i) widgets->PointerUp(ui::WidgetScreen::kMouse, {float(mx), float(my)});
  }
  Vec2 FingerPixel(float x, float y) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    return {x * float(w), y * float(h)};
  }
};

// ---------------------------------------------------------------------------------------------
// [SECTION] drivers' allocations
// ---------------------------------------------------------------------------------------------

namespace {

// The display's libraries (dbus, the X client, Mesa) keep allocations of their own for the life
// of the process and unload before a leak checker could name them; what they allocate while
// the window opens and closes is not counted as a leak of ours.
struct ForeignAllocations {
#if defined(__SANITIZE_ADDRESS__)
  ForeignAllocations() { __lsan_disable(); }
  ~ForeignAllocations() { __lsan_enable(); }
#else
  ~ForeignAllocations() {}  // (a scope guard, whatever the build)
#endif
};

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// libepoxy keeps a little of what it allocates on the first OpenGL calls for the life of the
// process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libepoxy.so\nleak:libdbus-1.so\n"; }
#endif

// ---------------------------------------------------------------------------------------------
// [SECTION] keys
// ---------------------------------------------------------------------------------------------

void Window::Impl::Key(const SDL_KeyboardEvent& e, bool down) {
  if (down && e.repeat) return;
  if (e.keysym.sym == SDLK_F11) {
    if (down) {
      bool on = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
      SDL_SetWindowFullscreen(window, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
      if (onFullscreen) onFullscreen(!on);
    }
    return;
  }
  if (e.keysym.sym == SDLK_F12) {
    if (down) screenshotWanted = true;  // taken once the next frame is drawn
    return;
  }
  if (e.keysym.sym == SDLK_TAB) {
    if (down) userFreed = !userFreed;
    UpdateCapture();
    return;
  }
  int code = window::KeyCode(e.keysym.sym);
  if (!code) return;
  if (down) {
    held.insert(code);
    Keys::SetHeld(code, true);
  } else if (held.erase(code)) {
    Keys::SetHeld(code, false);
  }
}

// ---------------------------------------------------------------------------------------------
// [SECTION] opening and closing
// ---------------------------------------------------------------------------------------------

namespace {

// The display the environment names, for messages: "the display ':0'".
std::string DisplayName() {
  for (const char* name : {"WAYLAND_DISPLAY", "DISPLAY"})
    if (const char* v = std::getenv(name); v && *v) return std::string("the display '") + v + "'";
  return "the display";
}

}  // namespace

bool Window::DisplayAvailable(std::string& why) {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (set("DISPLAY") || set("WAYLAND_DISPLAY") || set("SDL_VIDEODRIVER")) return true;
  why = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
  return false;
}

Window::Window() : impl_(std::make_unique<Impl>()) {}

Window::~Window() {
  ForeignAllocations foreign;
  Impl& d = *impl_;
  if (d.context) SDL_GL_MakeCurrent(d.window, d.context);
  d.widgets.reset();
  d.imgui.Stop();
  if (d.virtualPad.joystick) SDL_JoystickClose(d.virtualPad.joystick);
  if (d.virtualPad.device >= 0) SDL_JoystickDetachVirtual(d.virtualPad.device);
  d.pads.Stop();
  d.renderer.reset();  // its GL objects go while the context is current
  d.target.reset();
  d.ReleaseKeys();
  // With the display gone, closing SDL's connections to it would only meet the loss again (and
  // the X library's exit): the window, its context and the connections go with the process.
  if (window::DisplayLost()) return;
  if (d.captured) SDL_SetRelativeMouseMode(SDL_FALSE);
  if (d.context) SDL_GL_DeleteContext(d.context);
  if (d.window) SDL_DestroyWindow(d.window);
  if (d.sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
  if (d.sdlStarted && SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();  // also lets go of dbus
}

bool Window::Open(const WindowOptions& o, std::string& error) {
  ForeignAllocations foreign;
  Impl& d = *impl_;
  if (!DisplayAvailable(error)) return false;
  // Unless the environment picks a video driver, an X display is opened with SDL's X11 driver
  // and nothing else: SDL would otherwise fall back to its offscreen driver when DISPLAY names
  // no server, and an invisible game would run until killed.
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  bool driverAsked = asked && *asked;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!driverAsked && !(wayland && *wayland)) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = DisplayName() + " cannot be opened (" + SDL_GetError() + ")";
    return false;
  }
  d.sdlStarted = true;
  d.pads.Start();
  std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  if (!driverAsked && (driver == "offscreen" || driver == "dummy")) {
    error = DisplayName() + " cannot be opened (no display server answers)";
    return false;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  flags |= o.hidden ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
  if (o.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  d.window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height, flags);
  if (!d.window) {
    error = std::string("the window cannot be created: ") + SDL_GetError();
    return false;
  }
  window::ForgetDisplayLoss();
  window::WatchDisplay(d.window);
  d.context = SDL_GL_CreateContext(d.window);
  if (!d.context) {
    error = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
    return false;
  }
  SDL_GL_MakeCurrent(d.window, d.context);
  if (epoxy_gl_version() < 33) {
    error = "the OpenGL context is older than 3.3";
    return false;
  }
  SetVsync(o.vsync);
  d.scale = window::RenderScale(o.renderScale);
  Log::Info(std::string("window: ") + std::to_string(o.width) + "x" + std::to_string(o.height) + ", OpenGL " +
            reinterpret_cast<const char*>(glGetString(GL_VERSION)) + " on " + reinterpret_cast<const char*>(glGetString(GL_RENDERER)));

  d.renderer = std::make_unique<render::GlRenderer>();
  if (!d.renderer->Init()) {
    error = "the renderer cannot start (see the log)";
    return false;
  }
  render::GlRenderer* r = d.renderer.get();
  d.widgets = std::make_unique<ui::WidgetScreen>(
      [r](const std::shared_ptr<Texture>& t) { return reinterpret_cast<void*>(uintptr_t(r->TextureId(t))); });
  d.widgets->SetViewPressHandler([&d] { d.userFreed = false; });

  return d.imgui.Start(d.window, d.context, [&d] { d.widgets->LoadFonts(); }, error);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] events
// ---------------------------------------------------------------------------------------------

bool Window::PumpEvents() {
  Impl& d = *impl_;
  using ui::WidgetScreen;
  d.UpdateCapture();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    if (d.pads.Handle(e)) continue;
    switch (e.type) {
      case SDL_QUIT:
        d.closing = true;
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
          d.focused = false;
          d.widgets->CancelPointers();
          d.ReleaseKeys();
          d.pads.Release();
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
          d.focused = true;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        if (e.type == SDL_KEYDOWN) ui::NoteInputFromTouch(false);
        d.Key(e.key, e.type == SDL_KEYDOWN);
        break;
      case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // fingers arrive as finger events
        if (d.captured) Controls::AddLook({float(e.motion.xrel), float(e.motion.yrel)});
        else d.widgets->PointerMove(WidgetScreen::kMouse, {float(e.motion.x), float(e.motion.y)},
                                    {float(e.motion.xrel), float(e.motion.yrel)}, false);
        break;
      case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        ui::NoteInputFromTouch(false);
        if (e.button.button != SDL_BUTTON_LEFT || d.captured) break;
        d.widgets->PointerDown(WidgetScreen::kMouse, {float(e.button.x), float(e.button.y)}, false);
        break;
      case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
        d.widgets->PointerUp(WidgetScreen::kMouse, {float(e.button.x), float(e.button.y)});
        break;
      case SDL_FINGERDOWN:
        ui::NoteInputFromTouch(true);  // the touch controls show from this press on (unless set never)
        d.widgets->PointerDown(int64_t(e.tfinger.fingerId), d.FingerPixel(e.tfinger.x, e.tfinger.y), true);
        break;
      case SDL_FINGERMOTION: {
        Vec2 delta = d.FingerPixel(e.tfinger.dx, e.tfinger.dy);
        d.widgets->PointerMove(int64_t(e.tfinger.fingerId), d.FingerPixel(e.tfinger.x, e.tfinger.y), delta, true);
        break;
      }
      case SDL_FINGERUP:
        d.widgets->PointerUp(int64_t(e.tfinger.fingerId), d.FingerPixel(e.tfinger.x, e.tfinger.y));
        break;
      default:
        break;
    }
  }
  if (int pads = d.pads.connected(); pads != d.padsShown) {  // plugged in or out: say so
    d.widgets->ShowNotice(pads > d.padsShown ? "Gamepad connected" : "Gamepad disconnected");
    d.padsShown = pads;
  }
  Uint64 now = SDL_GetTicks64();
  float seconds = d.lastPump ? float(now - d.lastPump) / 1000.0f : 0.0f;
  if (d.focused) d.pads.Update(seconds);
  d.lastPump = now;
  d.PadPointer(std::min(seconds, 0.1f));
  d.UpdateCapture();
  if (std::string why; !d.lostLogged && window::DisplayLost(&why)) {
    d.lostLogged = true;
    Log::Error("window: " + why + "; the game ends");
  }
  return !d.closing && !d.lostLogged;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] drawing and presenting
// ---------------------------------------------------------------------------------------------

void Window::Render() {
  Impl& d = *impl_;
  // The drivers set themselves up lazily over the first frames, and again for a new size (a
  // switch to full screen).
  std::optional<ForeignAllocations> firstFrame;
  d.renderBegan = std::chrono::steady_clock::now();
  int w = 0, h = 0, ww = 0, wh = 0;
  SDL_GL_GetDrawableSize(d.window, &w, &h);
  if (w != d.drawnWidth || h != d.drawnHeight) d.settleUntil = d.frames + Impl::kSettleFrames;
  d.drawnWidth = w;
  d.drawnHeight = h;
  if (d.frames < d.settleUntil) firstFrame.emplace();
  SDL_GetWindowSize(d.window, &ww, &wh);
  // The widgets are laid out first: when one covers the whole window, the scene is not drawn.
  // A line for the player from the engine (the store cannot save), shown for a while.
  if (std::string n = Stores::TakeNotice(); !n.empty()) d.widgets->ShowNotice(n);
  d.widgets->Draw(d.imgui.BeginFrame(), float(ww), float(wh));
  if (d.widgets->fontsMissing()) {  // a label size not baked yet: into the atlas, and draw again
    d.imgui.DropFrame();
    d.widgets->LoadFonts();
    d.imgui.RebuildFontTexture();
    d.widgets->Draw(d.imgui.BeginFrame(), float(ww), float(wh));
  }
  if (d.widgets->coversScreen()) {
    glViewport(0, 0, w, h);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
  } else {
    float s = d.scale.scale();
    int sw = std::max(1, int(std::lround(float(w) * s))), sh = std::max(1, int(std::lround(float(h) * s)));
    if (s < 1.0f && (sw < w || sh < h)) {
      if (!d.target) d.target = std::make_unique<render::SceneTarget>();
      if (d.target->Bind(sw, sh)) {
        d.renderer->RenderScene(sw, sh);
        d.renderer->SetShownSize(w, h);
        d.target->Present(w, h);
      } else {
        d.renderer->RenderScene(w, h);
      }
    } else {
      d.renderer->RenderScene(w, h);
    }
  }
  d.imgui.EndFrame();
  if (d.screenshotWanted) {
    d.screenshotWanted = false;
    std::string path = window::NewScreenshotPath(), error;
    if (!path.empty() && SaveScreenshot(path, error)) {
      d.lastScreenshot = path;
      Log::Info("screenshot saved to " + path);
      d.widgets->ShowNotice("Screenshot saved to " + path);
    } else {
      if (error.empty()) error = "no folder for pictures";
      Log::Error("screenshot: " + error);
      d.widgets->ShowNotice("The screenshot could not be saved: " + error);
    }
  }
  if (d.scale.automatic() && d.vsync) {
    // Presenting waits for the display: the time is taken once the pixels are done instead.
    glFinish();
    d.scale.Record(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - d.renderBegan).count());
  }
}

const std::string& Window::lastScreenshot() const { return impl_->lastScreenshot; }

void Window::Present() {
  Impl& d = *impl_;
  std::optional<ForeignAllocations> firstFrame;
  if (d.frames < d.settleUntil) firstFrame.emplace();
  SDL_GL_SwapWindow(d.window);
  ++d.frames;
  // Without vsync, drawing and presenting the frame (where a software renderer does most of
  // its work) is what the render scale keeps in budget.
  if (d.scale.automatic() && !d.vsync)
    d.scale.Record(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - d.renderBegan).count());
}

void Window::DrawLoading(float fraction, const std::string& step) {
  ForeignAllocations foreign;  // the drivers set up what the first frames use lazily
  Impl& d = *impl_;
  SDL_PumpEvents();  // the desktop sees a window that answers
  int w = 0, h = 0, ww = 0, wh = 0;
  SDL_GL_GetDrawableSize(d.window, &w, &h);
  SDL_GetWindowSize(d.window, &ww, &wh);
  glViewport(0, 0, w, h);
  glClearColor(0.02f, 0.02f, 0.03f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  d.widgets->DrawLoading(d.imgui.BeginFrame(), float(ww), float(wh), fraction, step);
  d.imgui.EndFrame();
  SDL_GL_SwapWindow(d.window);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] read-back and screenshots
// ---------------------------------------------------------------------------------------------

bool Window::ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const {
  ForeignAllocations foreign;  // the drivers' read-back buffers are theirs
  SDL_GL_GetDrawableSize(impl_->window, &width, &height);
  if (width <= 0 || height <= 0) return false;
  std::vector<uint8_t> raw(size_t(width) * size_t(height) * 4);
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, raw.data());
  rgba.resize(raw.size());
  size_t row = size_t(width) * 4;
  for (int y = 0; y < height; ++y)  // OpenGL's rows start at the bottom
    std::copy_n(raw.begin() + std::ptrdiff_t(size_t(height - 1 - y) * row), row, rgba.begin() + std::ptrdiff_t(size_t(y) * row));
  for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;  // the window is opaque
  return true;
}

bool Window::SaveScreenshot(const std::string& path, std::string& error) const {
  std::vector<uint8_t> px;
  int w = 0, h = 0;
  if (!ReadPixels(px, w, h)) {
    error = "the window has no pixels to save";
    return false;
  }
  if (!stbi_write_png(path.c_str(), w, h, 4, px.data(), w * 4)) {
    error = "cannot write '" + path + "'";
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] options
// ---------------------------------------------------------------------------------------------

void Window::SetVsync(bool on) {
  impl_->vsync = on;
  if (!on) {
    SDL_GL_SetSwapInterval(0);
    return;
  }
  if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);  // adaptive when the driver has it
}

void Window::SetRenderScale(float scale) { impl_->scale = window::RenderScale(scale); }
float Window::renderScale() const { return impl_->scale.scale(); }
bool Window::renderScaleAuto() const { return impl_->scale.automatic(); }

void Window::SetFullscreenHandler(std::function<void(bool)> handler) { impl_->onFullscreen = std::move(handler); }
void Window::SetFullscreen(bool on) {
  ForeignAllocations foreign;  // new buffers of the drivers' own
  SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
}
bool Window::fullscreen() const { return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0; }

int Window::pixelWidth() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return w;
}
int Window::pixelHeight() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(impl_->window, &w, &h);
  return h;
}
bool Window::pointerCaptured() const { return impl_->captured; }
bool Window::lost() const { return window::DisplayLost(); }

// ---------------------------------------------------------------------------------------------
// [SECTION] simulated input
// ---------------------------------------------------------------------------------------------

void Window::SimulateMouseButton(int x, int y, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = SDL_GetWindowID(impl_->window);
  e.button.button = SDL_BUTTON_LEFT;
  e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.button.clicks = 1;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

void Window::SimulateMouseMotion(int x, int y, int dx, int dy) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(impl_->window);
  e.motion.x = x;
  e.motion.y = y;
  e.motion.xrel = dx;
  e.motion.yrel = dy;
  SDL_PushEvent(&e);
}

void Window::SimulateFinger(int64_t finger, float x, float y, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_FINGERDOWN : SDL_FINGERUP;
  e.tfinger.touchId = 1;
  e.tfinger.fingerId = finger;
  e.tfinger.x = x;
  e.tfinger.y = y;
  e.tfinger.pressure = down ? 1.0f : 0.0f;
  SDL_PushEvent(&e);
}

void Window::SimulateKey(int key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = SDL_GetWindowID(impl_->window);
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_Keycode sym = window::SdlKey(key);
  e.key.keysym.sym = sym;
  e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  SDL_PushEvent(&e);
}
bool Window::SimulateGamepadAttach() {
  Impl& d = *impl_;
  if (d.virtualPad.device >= 0) return true;
  d.virtualPad.device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, window::kPadAxes, window::kDpadRight + 1, 0);
  if (d.virtualPad.device < 0) return false;
  d.virtualPad.joystick = SDL_JoystickOpen(d.virtualPad.device);
  return d.virtualPad.joystick != nullptr;
}

void Window::SimulateGamepadAxis(int axis, float value) {
  if (SDL_Joystick* j = impl_->virtualPad.joystick)
    SDL_JoystickSetVirtualAxis(j, axis, Sint16(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767)));
}

void Window::SimulateGamepadButton(int button, bool down) {
  if (SDL_Joystick* j = impl_->virtualPad.joystick) SDL_JoystickSetVirtualButton(j, button, down ? SDL_PRESSED : SDL_RELEASED);
}

void Window::SimulateGamepadButtonEvent(int button, bool down) {
  SDL_Joystick* j = impl_->virtualPad.joystick;
  if (!j) return;
  SDL_Event e{};
  e.type = down ? SDL_CONTROLLERBUTTONDOWN : SDL_CONTROLLERBUTTONUP;
  e.cbutton.which = SDL_JoystickInstanceID(j);
  e.cbutton.button = Uint8(button);
  e.cbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
  SDL_PushEvent(&e);
}

void Window::SimulateGamepadDetach() {
  Impl& d = *impl_;
  if (d.virtualPad.joystick) SDL_JoystickClose(d.virtualPad.joystick);
  if (d.virtualPad.device >= 0) SDL_JoystickDetachVirtual(d.virtualPad.device);
  d.virtualPad = {};
}

// ---------------------------------------------------------------------------------------------
// [SECTION] what the window reads back
// ---------------------------------------------------------------------------------------------

Vec2 Window::pointerPosition() const {
  int x = 0, y = 0;
  SDL_GetMouseState(&x, &y);
  return {float(x), float(y)};
}

int Window::gamepadsConnected() const { return impl_->pads.connected(); }
render::GlRenderer& Window::renderer() { return *impl_->renderer; }
ui::WidgetScreen& Window::widgets() { return *impl_->widgets; }

}  // namespace dh
