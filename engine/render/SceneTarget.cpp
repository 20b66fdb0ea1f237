/*
 * Draws the scene at one size and shows it at another through a framebuffer object that is made on
 * the first Bind and kept while the size stays the same. A frame calls Bind, draws, then calls
 * Present, which relies on that Bind having succeeded. Once the driver has refused a target, Bind
 * keeps returning false without trying again.
 */
#include "engine/render/SceneTarget.h"

#include <epoxy/gl.h>

#include "platform/Log.h"

namespace dh::render {

SceneTarget::~SceneTarget() { Release(); }

void SceneTarget::Release() {
  // The tests for zero mean that an object which made nothing calls no OpenGL here. failed_ is
  // left alone, so a refusal outlives the release.
  if (fbo_) glDeleteFramebuffers(1, &fbo_);
  if (color_) glDeleteTextures(1, &color_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  fbo_ = color_ = depth_ = 0;
  width_ = height_ = 0;
}

bool SceneTarget::Bind(int width, int height) {
  if (failed_ || width <= 0 || height <= 0) return false;
  if (!fbo_ || width != width_ || height != height_) {
    Release();
    glGenFramebuffers(1, &fbo_);
    glGenTextures(1, &color_);
    glGenRenderbuffers(1, &depth_);
    glBindTexture(GL_TEXTURE_2D, color_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter expects mipmaps, and this texture has only level 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      Log::Error("renderer: no offscreen target for the render scale; the view is drawn at full scale");
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      Release();
      failed_ = true;
      return false;
    }
    width_ = width;
    height_ = height;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
  return true;
}

void SceneTarget::Present(int width, int height) {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  // Only colour is copied: OpenGL does not allow linear filtering in a blit that includes depth. A
  // 960 x 540 target shown in a 1920 x 1080 window is doubled each way.
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, width, height);
}

}  // namespace dh::render
