#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context, the scene drawn by the
// renderer, the widgets drawn over it with Dear ImGui, and the window's events fed into the
// input layer and the widgets.
//
// Input:
//   keys             held and let go in the input layer (Keys::SetHeld): letters and digits
//                    by their lower-case ASCII code, Escape 27, the arrows as Keys::Up...
//   F11              full screen on and off
//   F12              a screenshot into the pictures folder (XDG_PICTURES_DIR), and a notice
//                    saying where
//   mouse            turns the view (relative mode, Controls::AddLook) while the pointer is
//                    captured; otherwise it acts on the widgets
//   Tab              lets the pointer go to click the on-screen controls; a click on the view
//                    (on no widget) captures it again
//   gamepads         walk, look and press the key table's keys (window/Gamepad.h); plugged in
//                    and out at any time
//   fingers          act on the widgets (several at once: the joystick and a button); a finger
//                    on no widget turns the view as it drags
// The pointer is never captured while the game is paused (time scale 0), while a panel needs it
// (WidgetScreen::PanelWantsPointer), in a scene with no enabled CameraController to look with,
// or while the window is not focused.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Math.h"

namespace dh {

namespace render {
class GlRenderer;
}
namespace ui {
class WidgetScreen;
}

struct WindowOptions {
  int width = 1280;    // px, window size (also the size of the frame buffer on ordinary displays)
  int height = 720;    // px
  bool vsync = true;   // wait for the display between frames
  bool fullscreen = false;
  bool hidden = false; // no window on screen (rendering still works)
  float renderScale = 1;  // share of the window the 3D view is drawn at (0: auto; see RenderScale.h)
  std::string title = "Dread House";
};

class Window {
 public:
  /// True when a display can be reached; otherwise `why` says in one sentence what is missing.
  static bool DisplayAvailable(std::string& why);

  Window();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  /// Opens the window and its OpenGL context; false with a one-line `error`.
  bool Open(const WindowOptions& options, std::string& error);
  /// Reads the pending window events into the input layer and the widgets. False once the
  /// player has asked to close the window, or the window is lost (lost()).
  bool PumpEvents();
  /// Draws the scene and the widgets into the back buffer.
  void Render();
  /// Shows the back buffer.
  void Present();
  /// Draws and shows a loading screen at once (a scene loading between frames): the step's
  /// words over a progress bar at `fraction` (0..1). The window's events wait meanwhile.
  void DrawLoading(float fraction, const std::string& step);

  /// The frame last drawn by Render (before Present), RGBA with the top row first.
  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const;
  /// Writes the frame last drawn as a PNG file; false with `error`.
  bool SaveScreenshot(const std::string& path, std::string& error) const;

  /// Called when the player switches full screen with F11 (the new state); without one, F11
  /// switches the window alone.
  void SetFullscreenHandler(std::function<void(bool)> handler);
  /// Where F12 last saved a screenshot ("" before the first).
  const std::string& lastScreenshot() const;
  void SetVsync(bool on);
  /// The render scale: a fixed share of the window in (0, 1], or auto (<= 0).
  void SetRenderScale(float scale);
  /// The scale the 3D view is drawn at now (auto's present choice).
  float renderScale() const;
  bool renderScaleAuto() const;
  void SetFullscreen(bool on);
  bool fullscreen() const;
  /// The frame buffer's size in pixels.
  int pixelWidth() const;
  int pixelHeight() const;
  /// True while the mouse turns the view.
  bool pointerCaptured() const;
  /// True once the window was destroyed under the game or its display went away; PumpEvents
  /// then returns false (after one log line saying which).
  bool lost() const;

  // Synthetic input, queued as the system would queue it and read by the next PumpEvents
  // (tests, demonstrations). Pixels from the top left of the window.
  void SimulateMouseButton(int x, int y, bool down);
  void SimulateMouseMotion(int x, int y, int dx, int dy);
  void SimulateFinger(int64_t finger, float x, float y, bool down);  // x, y: fractions of the window
  void SimulateKey(int key, bool down);  // a code of the input layer (ASCII, Keys::Up...)
  // A gamepad plugged in (SDL's virtual game controller: its events go through SDL's
  // game-controller layer like a real pad's), its axes (-1..1) and buttons (window/Gamepad.h's
  // numbering), and unplugged.
  bool SimulateGamepadAttach();
  void SimulateGamepadAxis(int axis, float value);
  void SimulateGamepadButton(int button, bool down);
  // The pad's button event itself, queued (the virtual pad's state is read once a frame, so a
  // press and release within one frame are given this way).
  void SimulateGamepadButtonEvent(int button, bool down);
  void SimulateGamepadDetach();
  /// Gamepads plugged in now.
  int gamepadsConnected() const;
  /// Where the system's pointer is, in window pixels from the top left.
  Vec2 pointerPosition() const;

  render::GlRenderer& renderer();
  ui::WidgetScreen& widgets();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dh
