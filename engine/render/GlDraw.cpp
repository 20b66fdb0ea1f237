// Drawing the surfaces of a frame: each draw changes only the program, uniforms, texture,
// vertex array and winding that differ from what the last one left bound, and counts what it
// changed in the renderer's stats.
#include <epoxy/gl.h>

#include <algorithm>

#include "engine/render/GlRenderer.h"
#include "engine/render/GlRendererState.h"

namespace dh::render {

// Sends an array uniform and counts it.
void GlRenderer::Send(void (*upload)(GLint, GLsizei, const GLfloat*), int location, int count, const float* values) {
  upload(location, count, values);
  ++stats_.uniformUploads;
}

// Sends an integer uniform and counts it.
void GlRenderer::SendInt(int location, int value) {
  glUniform1i(location, value);
  ++stats_.uniformUploads;
}

// Draws one surface, changing only the program, uniforms, texture, vertex array and winding
// that differ from what is bound.
void GlRenderer::Draw(const Frame& f, const Surface& s, Bound& bound) {
  Program& u = *s.program;
  if (bound.program != &u) {
    bound.program = &u;
    glUseProgram(u.id);
    ++stats_.programBinds;
    if (u.frame != frame_) {
      u.frame = frame_;
      u.lampOrder = 0;  // the orders name this frame's lamps
      UploadShared(f, u);
    }
  }
  if (s.lights > 0 && s.lampOrder != u.lampOrder) UploadLamps(f, s, u);
  const float vertexLamps = float(s.lights - s.programKey);
  if (u.vertexLamps_.Take(&vertexLamps)) SendInt(u.vertexLamps, s.lights - s.programKey);
  // Material values are compared, not materials: two materials alike share their uploads.
  const Material& m = *s.material;
  const float color[4] = {m.color.r, m.color.g, m.color.b, m.transparent ? m.color.a : 1.0f};
  const float emission[3] = {m.emission.r, m.emission.g, m.emission.b};
  const float uv[4] = {m.mainTextureScale.x, m.mainTextureScale.y, m.mainTextureOffset.x, m.mainTextureOffset.y};
  if (u.color_.Take(color)) Send(glUniform4fv, u.color, 1, color);
  if (u.emission_.Take(emission)) Send(glUniform3fv, u.emission, 1, emission);
  if (u.uvTransform_.Take(uv)) Send(glUniform4fv, u.uvTransform, 1, uv);
  if (s.texture != bound.texture) {
    bound.texture = s.texture;
    glBindTexture(GL_TEXTURE_2D, s.texture);
    ++stats_.textureBinds;
  }
  if (s.vao != bound.vao) {
    bound.vao = s.vao;
    glBindVertexArray(s.vao);
    ++stats_.meshBinds;
  }
  if (s.place.mirrored == bound.clockwise) {  // a mirroring transform turns the winding around
    bound.clockwise = !s.place.mirrored;
    glFrontFace(bound.clockwise ? GL_CW : GL_CCW);
  }
  glUniformMatrix4fv(u.model, 1, GL_FALSE, s.place.model.m);
  glUniformMatrix3fv(u.normalMatrix, 1, GL_FALSE, s.place.normal);
  stats_.uniformUploads += 2;
  DrawElements(f, s);
}

// The surface's lamps, in its order (see Surface::lampOrder), where they differ from what the
// program holds.
void GlRenderer::UploadLamps(const Frame& f, const Surface& s, Program& u) {
  u.lampOrder = s.lampOrder;
  float pos[kMaxLights * 4], col[kMaxLights * 4], spot[kMaxLights * 4], cone[kMaxLights * 2];
  int n = 0;
  for (int k = 0; k < s.lights; ++k) {
    const Lamp& l = f.lamps[size_t((s.lampOrder >> (4 * k)) & 0xF) - 1];
    std::copy_n(l.position, 4, pos + n * 4);
    std::copy_n(l.color, 4, col + n * 4);
    std::copy_n(l.spot, 4, spot + n * 4);
    std::copy_n(l.cone, 2, cone + n * 2);
    ++n;
  }
  if (u.lightPosition_.Take(pos, size_t(n) * 4)) Send(glUniform4fv, u.lightPosition, n, pos);
  if (u.lightColor_.Take(col, size_t(n) * 4)) Send(glUniform4fv, u.lightColor, n, col);
  if (u.lightSpot_.Take(spot, size_t(n) * 4)) Send(glUniform4fv, u.lightSpot, n, spot);
  if (u.lightCone_.Take(cone, size_t(n) * 2)) Send(glUniform2fv, u.lightCone, n, cone);
}

// The draw call: a mesh's indices, or a merged buffer's index ranges.
void GlRenderer::DrawElements(const Frame& f, const Surface& s) {
  if (s.ranges == 0) {
    glDrawElements(GL_TRIANGLES, GLsizei(s.count), GL_UNSIGNED_INT, nullptr);
  } else {
    if (s.ranges == 1)
      glDrawElements(GL_TRIANGLES, f.rangeCounts[size_t(s.firstRange)], GL_UNSIGNED_INT, f.rangeOffsets[size_t(s.firstRange)]);
    else
      glMultiDrawElements(GL_TRIANGLES, &f.rangeCounts[size_t(s.firstRange)], GL_UNSIGNED_INT,
                          &f.rangeOffsets[size_t(s.firstRange)], GLsizei(s.ranges));
    ++stats_.merged;
    stats_.mergedParts += s.parts;
  }
  ++stats_.drawn;
}

// What every surface a program draws this frame shares, where it changed since the program
// last drew.
void GlRenderer::UploadShared(const Frame& f, Program& u) {
  const float eye[3] = {f.eye.x, f.eye.y, f.eye.z};
  const float ambient[3] = {f.ambient.r, f.ambient.g, f.ambient.b};
  const float fogColor[3] = {f.fogColor.r, f.fogColor.g, f.fogColor.b};
  const float fog = f.fog ? 1.0f : 0.0f, unit = 0;
  if (u.viewProjection_.Take(f.viewProjection.m)) {
    glUniformMatrix4fv(u.viewProjection, 1, GL_FALSE, f.viewProjection.m);
    ++stats_.uniformUploads;
  }
  if (u.cameraPosition_.Take(eye)) Send(glUniform3fv, u.cameraPosition, 1, eye);
  if (u.ambient_.Take(ambient)) Send(glUniform3fv, u.ambient, 1, ambient);
  if (u.fog_.Take(&fog)) SendInt(u.fog, f.fog ? 1 : 0);
  if (u.fogColor_.Take(fogColor)) Send(glUniform3fv, u.fogColor, 1, fogColor);
  if (u.fogDensity_.Take(&f.fogDensity)) Send(glUniform1fv, u.fogDensity, 1, &f.fogDensity);
  if (u.texture_.Take(&unit)) SendInt(u.texture, 0);
  if (u.gamma_.Take(&f.gamma)) Send(glUniform1fv, u.gamma, 1, &f.gamma);
  const auto suns = GLsizei(f.suns.size());
  const float sunCount = float(suns);
  if (u.suns_.Take(&sunCount)) SendInt(u.suns, suns);
  if (suns > 0 && u.sunDirection_.Take(f.sunDirection, size_t(suns) * 3))
    Send(glUniform3fv, u.sunDirection, suns, f.sunDirection);
  if (suns > 0 && u.sunColor_.Take(f.sunColor, size_t(suns) * 3)) Send(glUniform3fv, u.sunColor, suns, f.sunColor);
}

}  // namespace dh::render
