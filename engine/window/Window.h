#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context, the scene drawn by the
// renderer, the widgets drawn over it with Dear ImGui, and the window's events fed into the
// input layer and the widgets.
//
// Input:
//   keys             held and let go in the input layer (Keys::SetHeld): letters and digits
//                    by their lower-case ASCII code, Escape 27, the arrows as Keys::Up...
//   F11              full screen on and off
//   mouse            turns the view (relative mode, Controls::AddLook) while the pointer is
//                    captured; otherwise it acts on the widgets
//   Tab              lets the pointer go to click the on-screen controls; a click on the view
//                    (on no widget) captures it again
//   fingers          act on the widgets (several at once: the joystick and a button); a finger
//                    on no widget turns the view as it drags
// The pointer is never captured while the game is paused (time scale 0), while a panel needs it
// (WidgetScreen::PanelWantsPointer), in a scene with no enabled CameraController to look with,
// or while the window is not focused.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
  /// player has asked to close the window.
  bool PumpEvents();
  /// Draws the scene and the widgets into the back buffer.
  void Render();
  /// Shows the back buffer.
  void Present();

  /// The frame last drawn by Render (before Present), RGBA with the top row first.
  bool ReadPixels(std::vector<uint8_t>& rgba, int& width, int& height) const;
  /// Writes the frame last drawn as a PNG file; false with `error`.
  bool SaveScreenshot(const std::string& path, std::string& error) const;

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

  // Synthetic input, queued as the system would queue it and read by the next PumpEvents
  // (tests, demonstrations). Pixels from the top left of the window.
  void SimulateMouseButton(int x, int y, bool down);
  void SimulateMouseMotion(int x, int y, int dx, int dy);
  void SimulateFinger(int64_t finger, float x, float y, bool down);  // x, y: fractions of the window
  void SimulateKey(int key, bool down);  // a code of the input layer (ASCII, Keys::Up...)

  render::GlRenderer& renderer();
  ui::WidgetScreen& widgets();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dh
