#include "engine/window/ImGuiHost.h"

#include <SDL.h>
#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>
#include <backends/imgui_impl_sdl.h>

namespace dh::window {

bool ImGuiHost::Start(SDL_Window* window, void* glContext, const std::function<void()>& loadFonts, std::string& error) {
  IMGUI_CHECKVERSION();
  context_ = ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
  if (loadFonts) loadFonts();
  sdlBackend_ = ImGui_ImplSDL2_InitForOpenGL(window, glContext);
  glBackend_ = ImGui_ImplOpenGL3_Init("#version 330 core");
  if (!sdlBackend_ || !glBackend_) {
    error = "Dear ImGui's SDL2 / OpenGL3 backends cannot start";
    return false;
  }
  return true;
}

void ImGuiHost::Stop() {
  if (glBackend_) ImGui_ImplOpenGL3_Shutdown();
  if (sdlBackend_) ImGui_ImplSDL2_Shutdown();
  if (context_) ImGui::DestroyContext(context_);
  glBackend_ = sdlBackend_ = false;
  context_ = nullptr;
}

ImDrawList* ImGuiHost::BeginFrame() {
  ImGui::SetCurrentContext(context_);
  ImGui_ImplOpenGL3_NewFrame();  // (on the first frame it uploads the font atlas)
  ImGui_ImplSDL2_NewFrame();
  ImGui::GetIO().Fonts->ClearTexData();  // the atlas's pixels are on the GPU: no copy kept here
  ImGui::NewFrame();
  return ImGui::GetBackgroundDrawList();
}

void ImGuiHost::EndFrame() {
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void ImGuiHost::DropFrame() { ImGui::EndFrame(); }

void ImGuiHost::RebuildFontTexture() {
  ImGui_ImplOpenGL3_DestroyFontsTexture();
  ImGui_ImplOpenGL3_CreateFontsTexture();
  ImGui::GetIO().Fonts->ClearTexData();
}

}  // namespace dh::window
