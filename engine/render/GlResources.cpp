// The renderer's resources on the GPU: meshes and textures, uploaded on first use and again
// after a change, let go of when no longer drawn; the plain white texture; setting up and
// tearing down.
#include <epoxy/gl.h>

#include "engine/render/GlRenderer.h"
#include "engine/render/GlRendererState.h"
#include "engine/render/MipChain.h"
#include "engine/render/RenderClasses.h"

namespace dh::render {

// Keeps the GPU copies of meshes and textures in step with their CPU originals. `MeshFor` and
// `TextureId` look an entry up by the object's address, upload when it is new or differs, and hand
// back the GL names to draw with. `MeshFor` also stamps the entry with the current frame, and
// `Prune` reads that stamp to find stale meshes, while textures go by whether their owner still
// exists. All of it, the destructor included, makes GL calls and so needs the context current.
GlRenderer::GlRenderer() = default;

GlRenderer::~GlRenderer() {
  RemoveRendererGoneListener(&GlRenderer::RendererGone, this);
  for (auto& b : batches_) DeleteVertices(b->vao, b->vbo, b->ibo);
  for (auto& [k, m] : meshes_) DeleteVertices(m.vao, m.vbo, m.ibo);
  for (auto& [k, t] : textures_) glDeleteTextures(1, &t.id);
  if (white_) glDeleteTextures(1, &white_);
  // A slot whose build failed stays in the map with id 0 and has nothing to delete.
  for (const auto& [key, p] : programs_)
    if (p->id) glDeleteProgram(p->id);
}

// On failure it returns before the white texture and the listener exist. Calling it again does not
// retry the build, since `ProgramFor` remembers a failed slot.
bool GlRenderer::Init() {
  // The programs are built as surfaces need them; the plainest ones must build now.
  if (!ProgramFor(0) || !ProgramFor(1)) return false;
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  // The default minifying filter expects mip levels; with level 0 alone the texture would be
  // incomplete and not sample as white.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  AddRendererGoneListener(&GlRenderer::RendererGone, this);
  return true;
}

void UploadVertices(GLuint vao, GLuint vbo, GLuint ibo, const std::vector<Mesh::Vertex>& vertices,
                    const std::vector<uint32_t>& indices) {
  // The vertex array comes first because it records the index buffer binding and the attribute
  // pointers set below.
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Mesh::Vertex)), vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(), GL_STATIC_DRAW);
  constexpr auto stride = GLsizei(sizeof(Mesh::Vertex));
  // Locations 0, 1 and 2 match the `layout(location)` inputs of the vertex shader. Each pointer
  // call captures the buffer bound to GL_ARRAY_BUFFER at that moment.
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Mesh::Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Mesh::Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Mesh::Vertex, uv)));
  // Unbound so that a later index buffer binding cannot alter this vertex array.
  glBindVertexArray(0);
}

// The reference is good only until `Prune` erases the entry.
GlRenderer::GpuMesh& GlRenderer::MeshFor(const std::shared_ptr<const Mesh>& mesh) {
  GpuMesh& g = meshes_[mesh.get()];
  g.lastUsed = frame_;
  if (g.vao && g.mesh == mesh) return g;
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ibo);
  }
  g.mesh = mesh;
  g.count = int(mesh->indices.size());
  UploadVertices(g.vao, g.vbo, g.ibo, mesh->vertices, mesh->indices);
  return g;
}

namespace {

// Fills the bound texture with `texture`'s pixels, with a mip chain when it is drawn smooth.
void UploadPixels(const Texture& texture) {
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture.width(), texture.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               texture.pixels().data());
  GLint wrap = texture.wrapMode == Texture::Wrap::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  if (texture.smooth) {
    std::vector<MipLevel> chain = BuildMipChain(texture.width(), texture.height(), texture.pixels());
    // Level 0 is the full picture, so `chain[0]` becomes level 1; a chain of two fills levels 1
    // and 2, and the maximum level is then 2.
    for (size_t i = 0; i < chain.size(); ++i)
      glTexImage2D(GL_TEXTURE_2D, GLint(i + 1), GL_RGBA8, chain[i].width, chain[i].height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   chain[i].rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(chain.size()));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  } else {
    // A texture that was smooth before may still have smaller levels under the same id; these
    // settings keep them from being sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
}

}  // namespace

unsigned GlRenderer::TextureId(const std::shared_ptr<Texture>& texture) {
  // White times `uColor` leaves the material's plain colour.
  if (!texture) return white_;
  GpuTexture& g = textures_[texture.get()];
  // The entry does not keep its texture alive, so a new texture may turn up at a dead one's
  // address; comparing the owner tells them apart.
  bool same = !g.texture.expired() && g.texture.lock() == texture;
  if (g.id && same && g.version == texture->version() && g.smooth == texture->smooth && g.wrap == texture->wrapMode)
    return g.id;
  if (!g.id) glGenTextures(1, &g.id);
  g.texture = texture;
  g.version = texture->version();
  g.smooth = texture->smooth;
  g.wrap = texture->wrapMode;
  // The upload leaves this texture bound, which a `Bound` kept across the call would not notice.
  glBindTexture(GL_TEXTURE_2D, g.id);
  UploadPixels(*texture);
  return g.id;
}

// Lets go of meshes not drawn for a while and of textures nobody holds any more.
void GlRenderer::Prune() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    // At frame 1000 a mesh last used in frame 399 goes (601) and one from frame 400 stays (600).
    if (frame_ - it->second.lastUsed > 600) {
      DeleteVertices(it->second.vao, it->second.vbo, it->second.ibo);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = textures_.begin(); it != textures_.end();) {
    if (it->second.texture.expired()) {
      glDeleteTextures(1, &it->second.id);
      it = textures_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace dh::render
