#pragma once
// What the parts of the OpenGL renderer share: the limits of its lighting, where a renderer
// draws, the programs and their uniforms, the merged buffers of static surfaces and the frame
// being drawn. Only the renderer's own files include it: GlMatrices.cpp, GlShaders.cpp,
// GlResources.cpp, GlFrame.cpp, GlDraw.cpp and GlStaticMerge.cpp.
//
// [SECTION] index
//   limits       lights on a surface, per pixel and per vertex, merging
//   placement    model and normal matrices, bounds, the view volume
//   programs     what a program's uniforms hold and where they are
//   merged       merged buffers and their members, the frame's checks of them
//   frame        lights, surfaces and the bound state of the frame being drawn
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/render/GlRenderer.h"

namespace dh::render {

// ---------------------------------------------------------------------------------------------
// [SECTION] limits
// ---------------------------------------------------------------------------------------------

constexpr int kMaxLights = 8;        // lights on one surface
constexpr int kMaxDirectional = 4;   // of which directional
constexpr int kPixelLamps = 2;       // point and spot lights on one surface always lit per pixel
constexpr int kMergeAtLeast = 8;     // static renderers outside any merged buffer that are merged together
constexpr float kVertexLit = 0.35f;  // further ones per vertex when the surface's radius is below this share of their distance

// ---------------------------------------------------------------------------------------------
// [SECTION] placement
// ---------------------------------------------------------------------------------------------

// Where a renderer draws: the object's world transform (exact through the whole hierarchy)
// times the renderer's own size and centre.
struct Placement {
  Mat4 model;
  float normal[9];  // inverse transpose of the linear part, column-major
  bool mirrored = false;
  Vec3 center;      // world centre of the mesh's bounds
  float radius = 0; // m, a sphere around the mesh's bounds
};

Placement Place(const MeshView& r, const Mesh& mesh);  // GlMatrices.cpp

// The six planes of the view volume (a, b, c, d with a*x + b*y + c*z + d >= 0 inside).
struct GlRenderer::Frustum {
  float plane[6][4];
  explicit Frustum(const Mat4& vp) {
    const float* m = vp.m;
    auto row = [&](int r, int k) { return m[k * 4 + r]; };
    for (int i = 0; i < 3; ++i)
      for (int s = 0; s < 2; ++s) {
        float* pl = plane[i * 2 + s];
        float sign = s == 0 ? 1.0f : -1.0f;
        for (int k = 0; k < 4; ++k) pl[k] = row(3, k) + sign * row(i, k);
        float len = std::sqrt(pl[0] * pl[0] + pl[1] * pl[1] + pl[2] * pl[2]);
        if (len > 0)
          for (int k = 0; k < 4; ++k) pl[k] /= len;
      }
  }
  bool Sees(Vec3 c, float r) const {
    for (const auto& pl : plane)
      if (pl[0] * c.x + pl[1] * c.y + pl[2] * c.z + pl[3] < -r) return false;
    return true;
  }
};

// Fills a vertex array's two buffers and describes the vertex layout (position, normal, uv)
// (GlResources.cpp).
void UploadVertices(GLuint vao, GLuint vbo, GLuint ibo, const std::vector<Mesh::Vertex>& vertices,
                    const std::vector<uint32_t>& indices);
// Lets go of a vertex array and its two buffers.
inline void DeleteVertices(GLuint& vao, GLuint& vbo, GLuint& ibo) {
  glDeleteVertexArrays(1, &vao);
  glDeleteBuffers(1, &vbo);
  glDeleteBuffers(1, &ibo);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] programs
// ---------------------------------------------------------------------------------------------

// What a program's uniform holds: `Take` keeps a new value and says whether it differs.
template <size_t N>
struct Held {
  std::array<float, N> v;
  Held() { v.fill(std::numeric_limits<float>::quiet_NaN()); }
  bool Take(const float* value, size_t n = N) {
    if (std::equal(value, value + n, v.begin())) return false;
    std::copy_n(value, n, v.begin());
    return true;
  }
};

// One program (for one number of lamps lit per pixel) and where its uniforms are.
struct GlRenderer::Program {
  unsigned id = 0;
  long frame = -1;  // the last frame it drew in
  uint32_t lampOrder = 0;  // the lamps of that frame it holds (as Surface::lampOrder)
  // The values its uniforms hold, so that only changed ones are sent (NaN: not sent yet).
  Held<16> viewProjection_;
  Held<3> cameraPosition_, ambient_, fogColor_, emission_;
  Held<1> fog_, fogDensity_, texture_, suns_, vertexLamps_, gamma_;
  Held<kMaxDirectional * 3> sunDirection_, sunColor_;
  Held<kMaxLights * 4> lightPosition_, lightColor_, lightSpot_;
  Held<kMaxLights * 2> lightCone_;
  Held<4> color_, uvTransform_;
  int model, normalMatrix, viewProjection, uvTransform, texture, color, emission, ambient, cameraPosition, fog,
      fogColor, fogDensity, sunDirection, sunColor, lightPosition, lightColor, lightSpot, lightCone, suns, vertexLamps, gamma;
  void FindUniforms();  // GlShaders.cpp
};

// ---------------------------------------------------------------------------------------------
// [SECTION] merged
// ---------------------------------------------------------------------------------------------

// A merged buffer of surfaces of objects that never move, and its members (see GlStaticMerge.cpp).
struct GlRenderer::Member {
  const MeshView* renderer;  // null once destroyed or changed
  std::shared_ptr<const Mesh> mesh;
  std::shared_ptr<Material> material;  // its own, with the values it was merged with:
  Vec2 uvScale, uvOffset;              // the tiling, put into the buffer's texture coordinates
  uint64_t version;  // the transform's worldVersion when merged
  Vec3 size, center; // the renderer's own when merged
  Vec3 where;        // world bounds: a sphere
  float radius;
  int first, count;  // its indices in the buffer
  long seen = -1;    // the last frame it showed in
  bool out = false;  // drawn on its own (moved or changed), or destroyed
};

struct GlRenderer::StaticBatch {
  // The look its members share: their materials' colour, texture and emission, with the
  // tiling of each already in the buffer.
  std::shared_ptr<Material> material;
  unsigned vao = 0, vbo = 0, ibo = 0;
  Vec3 center;
  float radius = 0;
  std::vector<Member> members;
  int live = 0;   // members still merged
  int alive = 0;  // members not destroyed
};

// Marked by the scene's author as never moving: its object or one above it is static.
inline bool MarkedStatic(const MeshView& r) {
  for (const Transform* t = r.transform(); t; t = t->parent())
    if (t->sceneObject()->fixedInPlace) return true;
  return false;
}

// The two checks the frame makes of every renderer, here so that they inline into its loop:
// True when `r` is drawn by its merged buffer this frame (it is marked as showing).
inline bool GlRenderer::DrawnMerged(const MeshView* r) {
  if (merged_.empty()) return false;
  auto it = merged_.find(r);
  if (it == merged_.end()) return false;
  Member& m = it->second.first->members[size_t(it->second.second)];
  if (m.out || !StillInPlace(*it->second.first, m, *r)) return false;
  m.seen = frame_;
  return true;
}

// A static, opaque renderer outside any merged buffer waits this frame to be merged.
inline void GlRenderer::NoteMergeable(const MeshView* r) {
  if (!merged_.empty() && merged_.contains(r)) return;
  const std::shared_ptr<Material>& m = r->drawnMaterial();
  if (m && !m->transparent && MarkedStatic(*r)) mergeable_.push_back(r);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] frame
// ---------------------------------------------------------------------------------------------

// A directional light, and a point or spot light, as the shaders take them.
struct Sun {
  float direction[3], color[3];
};
struct Lamp {
  float position[4], color[4], spot[4], cone[2];
  Vec3 where;   // world position
  float reach;  // m
};

// One surface in view, with everything its draw needs already resolved.
struct GlRenderer::Surface {
  const Material* material;
  Program* program;
  unsigned texture;    // OpenGL ids
  unsigned vao;
  int count;           // indices
  int materialOrder;   // the material's place among the frame's materials, for grouping
  int lights;          // point and spot lights reaching it
  int programKey;      // lit per pixel (the program)
  uint32_t lampOrder;  // which of the frame's lamps those are, the one lighting it most first:
                       // 4 bits each (index + 1), the first in the lowest

  Placement place;
  float depth;         // along the view direction
  float groupDepth;    // the nearest depth among the surfaces of its program and texture
  // A merged buffer's draw: index ranges [firstRange, firstRange + ranges) of the frame's
  // lists, standing for `parts` renderers. ranges == 0: `count` indices from the start.
  int firstRange = 0, ranges = 0, parts = 0;
};

// The lamps picked for a surface: `lights` reach it, the first `pixelLights` lit per pixel,
// their indices in the frame's lamps in `order` (as Surface::lampOrder).
struct GlRenderer::LampPick {
  int lights = 0, pixelLights = 0;
  uint32_t order = 0;
};

struct GlRenderer::Frame {
  Mat4 viewProjection;
  Vec3 eye, forward;
  Color ambient, fogColor;
  bool fog = false;
  float fogDensity = 0;
  float gamma = 1;  // 1 / the view's brightness
  std::vector<Sun> suns;
  std::vector<Lamp> lamps;
  float sunDirection[kMaxDirectional * 3], sunColor[kMaxDirectional * 3];
  std::vector<Surface> opaque, blended;
  std::unordered_map<const Material*, int> materialOrder;
  std::unordered_map<uint64_t, float> groupDepth;  // by program and texture
  std::vector<GLsizei> rangeCounts;         // the merged draws' index ranges
  std::vector<const void*> rangeOffsets;
  struct Group {                            // a merged buffer's members that share their lamps
    LampPick lamps;
    float depth;
    int parts, firstRange;
  };
  std::vector<Group> groups;
  std::vector<std::pair<int, int>> groupRanges;  // (group, member) while a batch is gathered

  // The material's place among the frame's materials (the order they were first met in).
  int MaterialOrder(const Material* m) { return materialOrder.emplace(m, int(materialOrder.size())).first->second; }
};

// The OpenGL state as the last draw left it, so that a draw changes only what differs.
struct GlRenderer::Bound {
  const Program* program = nullptr;
  unsigned texture = ~0u;
  unsigned vao = ~0u;
  bool clockwise = true;
};

}  // namespace dh::render
