#include "engine/window/ImGuiHost.h"

#include <SDL.h>
#include <epoxy/gl.h>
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
  if (fontTexture_) glDeleteTextures(1, &fontTexture_);
  fontTexture_ = 0;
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

// One byte a texel (the glyphs' coverage, read as white with that alpha) rather than the four
// of the OpenGL backend's own upload, and no four-byte copy made on the way.
void ImGuiHost::RebuildFontTexture() {
  ImGui_ImplOpenGL3_DestroyFontsTexture();  // the backend's own (of ImGui's small font), if any
  ImGuiIO& io = ImGui::GetIO();
  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  io.Fonts->GetTexDataAsAlpha8(&pixels, &width, &height);
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  if (!fontTexture_) glGenTextures(1, &fontTexture_);
  glBindTexture(GL_TEXTURE_2D, fontTexture_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  const GLint swizzle[4] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
  glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
  glBindTexture(GL_TEXTURE_2D, GLuint(bound));
  io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(intptr_t(fontTexture_)));
  io.Fonts->ClearTexData();
  // The glyphs are baked: the font files read for them (one whole copy for each size) go too.
  // The next bake reads the files again (LoadFonts clears the atlas and adds every font anew).
  io.Fonts->ClearInputData();
}

}  // namespace dh::window
