#pragma once
// The Dear ImGui host of the window: its context and the shipped SDL2 and OpenGL3 backends
// (Debian's libimgui.a), brought up on the window's OpenGL context and stopped before it goes.
// The widgets draw into the background draw list of each frame.
#include <functional>
#include <string>

struct SDL_Window;
struct ImGuiContext;
struct ImDrawList;

namespace dh::window {

class ImGuiHost {
 public:
  ImGuiHost() = default;
  ~ImGuiHost() { Stop(); }
  ImGuiHost(const ImGuiHost&) = delete;
  ImGuiHost& operator=(const ImGuiHost&) = delete;

  /// Creates the context (no ini or log file, the pointer's shape left alone), lets
  /// `loadFonts` add the fonts, then starts both backends; false with a one-line `error`.
  bool Start(SDL_Window* window, void* glContext, const std::function<void()>& loadFonts, std::string& error);
  /// Shuts the backends down and destroys the context (the OpenGL context must be current).
  void Stop();

  /// Begins a frame; the draw list the widgets draw into, under every ImGui window.
  ImDrawList* BeginFrame();
  /// Draws what the frame collected into the current frame buffer.
  void EndFrame();
  /// Ends the frame without drawing it (the widgets draw it again).
  void DropFrame();
  /// Uploads the font atlas again after its fonts changed (outside a frame); the atlas's
  /// pixels are let go once they are on the GPU.
  void RebuildFontTexture();

 private:
  ImGuiContext* context_ = nullptr;
  unsigned fontTexture_ = 0;  // the label fonts' atlas (the backend uploads only ImGui's own font)
  bool sdlBackend_ = false, glBackend_ = false;
};

}  // namespace dh::window
