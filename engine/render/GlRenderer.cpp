// The OpenGL 3.3 core renderer.
//
// [SECTION] index
//   matrices        view, projection, model and normal matrices
//   shaders         lit, textured, fogged programs, one for each count of lights
//   resources       meshes and textures on the GPU, uploaded on first use
//   frame           camera, lights, culling, opaque surfaces in groups, then transparent ones
//   merged          surfaces of objects that never move, in one buffer per material and region
//
// The world is left-handed (+X right, +Y up, +Z forward); the view matrix mirrors Z into
// OpenGL's right-handed eye space, so the game's clockwise front faces stay clockwise on
// screen (glFrontFace(GL_CW)).
#include "engine/render/GlRenderer.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <string>

#include "engine/render/MipChain.h"
#include "engine/render/RenderClasses.h"
#include "platform/Log.h"

namespace dh::render {

// ---------------------------------------------------------------------------------------------
// [SECTION] matrices
// ---------------------------------------------------------------------------------------------

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int c = 0; c < 4; ++c)
    for (int rr = 0; rr < 4; ++rr) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += m[k * 4 + rr] * o.m[c * 4 + k];
      r.m[c * 4 + rr] = s;
    }
  return r;
}

void Mat4::Apply(Vec3 p, float out[4]) const {
  for (int r = 0; r < 4; ++r) out[r] = m[r] * p.x + m[4 + r] * p.y + m[8 + r] * p.z + m[12 + r];
}

namespace {

Mat4 View(Vec3 p, Quat q) {
  Vec3 r = q * Vec3::Right(), u = q * Vec3::Up(), f = q * Vec3::Forward();
  Mat4 v;
  v.m[0] = r.x, v.m[4] = r.y, v.m[8] = r.z, v.m[12] = -Dot(r, p);
  v.m[1] = u.x, v.m[5] = u.y, v.m[9] = u.z, v.m[13] = -Dot(u, p);
  v.m[2] = -f.x, v.m[6] = -f.y, v.m[10] = -f.z, v.m[14] = Dot(f, p);
  v.m[3] = 0, v.m[7] = 0, v.m[11] = 0, v.m[15] = 1;
  return v;
}

Mat4 Perspective(float fovYDegrees, float aspect, float zNear, float zFar) {
  float f = 1.0f / std::tan(std::clamp(fovYDegrees, 1.0f, 179.0f) * kDegToRad * 0.5f);
  Mat4 p;
  p.m[0] = f / aspect;
  p.m[5] = f;
  p.m[10] = (zFar + zNear) / (zNear - zFar);
  p.m[11] = -1;
  p.m[14] = 2 * zFar * zNear / (zNear - zFar);
  p.m[15] = 0;
  return p;
}

// Where a renderer draws: the object's world transform (exact through the whole hierarchy)
// times the renderer's own size and centre.
struct Placement {
  Mat4 model;
  float normal[9];  // inverse transpose of the linear part, column-major
  bool mirrored = false;
  Vec3 center;      // world centre of the mesh's bounds
  float radius = 0; // m, a sphere around the mesh's bounds
};

Placement Place(const MeshView& r, const Mesh& mesh) {
  Transform* t = r.transform();
  Vec3 o = t->PointToWorld(r.center);
  Vec3 c0 = (t->PointToWorld(r.center + Vec3{1, 0, 0}) - o) * r.size.x;
  Vec3 c1 = (t->PointToWorld(r.center + Vec3{0, 1, 0}) - o) * r.size.y;
  Vec3 c2 = (t->PointToWorld(r.center + Vec3{0, 0, 1}) - o) * r.size.z;
  Placement p;
  float* m = p.model.m;
  m[0] = c0.x, m[1] = c0.y, m[2] = c0.z, m[3] = 0;
  m[4] = c1.x, m[5] = c1.y, m[6] = c1.z, m[7] = 0;
  m[8] = c2.x, m[9] = c2.y, m[10] = c2.z, m[11] = 0;
  m[12] = o.x, m[13] = o.y, m[14] = o.z, m[15] = 1;
  Vec3 n0 = Cross(c1, c2), n1 = Cross(c2, c0), n2 = Cross(c0, c1);
  float det = Dot(c0, n0);
  p.mirrored = det < 0;
  float inv = std::abs(det) > 1e-20f ? 1.0f / det : 0.0f;
  const Vec3 cols[3] = {n0 * inv, n1 * inv, n2 * inv};
  for (int i = 0; i < 3; ++i) p.normal[i * 3] = cols[i].x, p.normal[i * 3 + 1] = cols[i].y, p.normal[i * 3 + 2] = cols[i].z;
  Vec3 bc = (mesh.boundsMin + mesh.boundsMax) * 0.5f, h = (mesh.boundsMax - mesh.boundsMin) * 0.5f;
  p.center = o + c0 * bc.x + c1 * bc.y + c2 * bc.z;
  p.radius = c0.Length() * h.x + c1.Length() * h.y + c2.Length() * h.z;
  return p;
}

// Marked by the scene's author as never moving: its object or one above it is static.
bool MarkedStatic(const MeshView& r) {
  for (const Transform* t = r.transform(); t; t = t->parent())
    if (t->sceneObject()->fixedInPlace) return true;
  return false;
}

}  // namespace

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

namespace {

// Fills a vertex array's two buffers and describes the vertex layout (position, normal, uv).
void UploadVertices(GLuint vao, GLuint vbo, GLuint ibo, const std::vector<Mesh::Vertex>& vertices,
                    const std::vector<uint32_t>& indices) {
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(Mesh::Vertex)), vertices.data(), GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(), GL_STATIC_DRAW);
  constexpr auto stride = GLsizei(sizeof(Mesh::Vertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Mesh::Vertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Mesh::Vertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(Mesh::Vertex, uv)));
  glBindVertexArray(0);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] shaders
// ---------------------------------------------------------------------------------------------

constexpr int kMaxLights = 8;        // lights on one surface
constexpr int kMaxDirectional = 4;   // of which directional
constexpr int kPixelLamps = 2;       // point and spot lights on one surface always lit per pixel
constexpr int kMergeAtLeast = 8;     // static renderers outside any merged buffer that are merged together
constexpr float kVertexLit = 0.35f;  // further ones per vertex when the surface's radius is below this share of their distance

// A directional light lights a flat face evenly, so it is summed per vertex. Of the point and
// spot lights, the ones that light the surface most are lit per pixel; beyond those, a light far
// from a surface small against that distance (whose light changes little across it) per vertex.
// The surface's lamps are uploaded in that order: uLight*[0 .. LIGHTS) per pixel, then the
// uVertexLamps per-vertex ones.
//
// A program is compiled for each number of lamps lit per pixel (LIGHTS), so that the pixel
// loop has a fixed length; the vertex shader loops over the directional and per-vertex lights
// up to counts given as uniforms. Every program built costs the software renderer close to a
// megabyte, and a vertex loop of variable length costs next to nothing, so one program serves
// every count of suns and of per-vertex lamps.
const char* kLamps = R"(
// A point light is a spot light whose cone never ends.
uniform vec4 uLightPosition[MAX_LAMPS];  // xyz position, w 1 / range^2
uniform vec4 uLightColor[MAX_LAMPS];     // rgb colour x intensity
uniform vec4 uLightSpot[MAX_LAMPS];      // xyz forward; w unused
uniform vec2 uLightCone[MAX_LAMPS];      // the cone's edge: clamp(cos * x + y, 0, 1), smoothed
vec3 Lamp(int i, vec3 world, vec3 n) {
  vec3 d = uLightPosition[i].xyz - world;
  float d2 = max(dot(d, d), 1e-8);
  vec3 l = d * inversesqrt(d2);
  float x2 = d2 * uLightPosition[i].w;
  float window = clamp(1.0 - x2, 0.0, 1.0);
  float cone = clamp(dot(-l, uLightSpot[i].xyz) * uLightCone[i].x + uLightCone[i].y, 0.0, 1.0);
  float att = window * window * cone * cone * (3.0 - 2.0 * cone) / (1.0 + 8.0 * x2);
  return uLightColor[i].rgb * (max(dot(n, l), 0.0) * att);
}
)";

const char* kVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
uniform mat4 uModel;
uniform mat3 uNormalMatrix;
uniform mat4 uViewProjection;
uniform vec4 uUVTransform;  // scale xy, offset zw
uniform vec3 uAmbient;
uniform int uSuns;                      // directional lights, at most MAX_SUNS
uniform vec3 uSunDirection[MAX_SUNS];  // toward the light
uniform vec3 uSunColor[MAX_SUNS];      // colour x intensity
uniform int uVertexLamps;               // lamps lit per vertex, after the LIGHTS per pixel
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUV;
out vec3 vLight;  // ambient and directional light
void main() {
  vec4 world = uModel * vec4(aPosition, 1.0);
  vWorld = world.xyz;
  vNormal = uNormalMatrix * aNormal;
  vec2 uv = aUV * uUVTransform.xy + uUVTransform.zw;
  vUV = vec2(uv.x, 1.0 - uv.y);  // texture rows are stored from the top
  vLight = uAmbient;
  vec3 n = normalize(vNormal);
  for (int i = 0; i < uSuns; ++i) vLight += uSunColor[i] * max(dot(n, uSunDirection[i]), 0.0);
  for (int i = LIGHTS; i < LIGHTS + uVertexLamps; ++i) vLight += Lamp(i, vWorld, n);
  gl_Position = uViewProjection * world;
}
)";

const char* kFragment = R"(
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUV;
in vec3 vLight;
uniform sampler2D uTexture;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform vec3 uCameraPosition;
uniform int uFog;
uniform vec3 uFogColor;
uniform float uFogDensity;
out vec4 fragColor;
void main() {
  vec4 base = texture(uTexture, vUV) * uColor;
  vec3 light = vLight;
#if LIGHTS > 0
  vec3 n = normalize(vNormal);
  for (int i = 0; i < LIGHTS; ++i) light += Lamp(i, vWorld, n);
#endif
  vec3 color = base.rgb * light;
  if (uFog == 1) {
    float fd = uFogDensity * length(vWorld - uCameraPosition);
    color = mix(uFogColor, color, exp(-fd * fd));
  }
  fragColor = vec4(color + uEmission, base.a);
}
)";

unsigned Compile(GLenum kind, const char* source, std::string& log) {
  unsigned s = glCreateShader(kind);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  int ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetShaderInfoLog(s, sizeof buf, nullptr, buf);
    log = buf;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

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

}  // namespace

// One program (for one number of directional and of other lights) and where its uniforms are.
struct GlRenderer::Program {
  unsigned id = 0;
  long frame = -1;  // the last frame it drew in
  uint32_t lampOrder = 0;  // the lamps of that frame it holds (as Surface::lampOrder)
  // The values its uniforms hold, so that only changed ones are sent (NaN: not sent yet).
  Held<16> viewProjection_;
  Held<3> cameraPosition_, ambient_, fogColor_, emission_;
  Held<1> fog_, fogDensity_, texture_, suns_, vertexLamps_;
  Held<kMaxDirectional * 3> sunDirection_, sunColor_;
  Held<kMaxLights * 4> lightPosition_, lightColor_, lightSpot_;
  Held<kMaxLights * 2> lightCone_;
  Held<4> color_, uvTransform_;
  int model, normalMatrix, viewProjection, uvTransform, texture, color, emission, ambient, cameraPosition, fog,
      fogColor, fogDensity, sunDirection, sunColor, lightPosition, lightColor, lightSpot, lightCone, suns, vertexLamps;
};

// A merged buffer of surfaces of objects that never move, and its members (see "merged").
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

namespace {
constexpr float kCell = 24.0f;        // m, the side of a merged buffer's region
constexpr float kCellHeight = 12.0f;  // m, a house high
}  // namespace

Mat4 ViewProjection(const Camera& camera, float aspect) {
  Transform* t = camera.transform();
  float zNear = std::max(camera.nearPlane, 1e-3f);
  float zFar = std::max(camera.farPlane, zNear * 2);
  return Perspective(camera.fieldOfView, aspect, zNear, zFar) * View(t->position(), t->rotation());
}

// ---------------------------------------------------------------------------------------------
// [SECTION] resources
// ---------------------------------------------------------------------------------------------

GlRenderer::GlRenderer() = default;

GlRenderer::~GlRenderer() {
  RemoveRendererGoneListener(&GlRenderer::RendererGone, this);
  for (auto& b : batches_) {
    glDeleteVertexArrays(1, &b->vao);
    glDeleteBuffers(1, &b->vbo);
    glDeleteBuffers(1, &b->ibo);
  }
  for (auto& [k, m] : meshes_) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
  }
  for (auto& [k, t] : textures_) glDeleteTextures(1, &t.id);
  if (white_) glDeleteTextures(1, &white_);
  for (const auto& [key, p] : programs_)
    if (p->id) glDeleteProgram(p->id);
}

GlRenderer::Program* GlRenderer::ProgramFor(int pixel) {
  auto& slot = programs_[pixel];
  if (slot) return slot->id ? slot.get() : nullptr;
  slot = std::make_unique<Program>();
  std::string defines = "#version 330 core\n#define MAX_LAMPS " + std::to_string(kMaxLights) + "\n#define MAX_SUNS " +
                        std::to_string(kMaxDirectional) + "\n#define LIGHTS " + std::to_string(pixel) + "\n" + kLamps;
  std::string vsText = defines + kVertex, fsText = defines + kFragment, log;
  unsigned vs = Compile(GL_VERTEX_SHADER, vsText.c_str(), log);
  unsigned fs = vs ? Compile(GL_FRAGMENT_SHADER, fsText.c_str(), log) : 0;
  if (!vs || !fs) {
    Log::Error("renderer: a shader does not compile: " + log);
    if (vs) glDeleteShader(vs);
    return nullptr;
  }
  Program& p = *slot;
  unsigned id = glCreateProgram();
  glAttachShader(id, vs);
  glAttachShader(id, fs);
  glLinkProgram(id);
  glDeleteShader(vs);
  glDeleteShader(fs);
  int ok = 0;
  glGetProgramiv(id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char buf[2048];
    glGetProgramInfoLog(id, sizeof buf, nullptr, buf);
    Log::Error(std::string("renderer: the shaders do not link: ") + buf);
    glDeleteProgram(id);
    return nullptr;
  }
  p.id = id;
  auto at = [&](const char* n) { return glGetUniformLocation(id, n); };
  p.model = at("uModel"), p.normalMatrix = at("uNormalMatrix"), p.viewProjection = at("uViewProjection");
  p.uvTransform = at("uUVTransform"), p.texture = at("uTexture"), p.color = at("uColor"), p.emission = at("uEmission");
  p.ambient = at("uAmbient"), p.cameraPosition = at("uCameraPosition"), p.fog = at("uFog"), p.fogColor = at("uFogColor");
  p.fogDensity = at("uFogDensity"), p.sunDirection = at("uSunDirection"), p.sunColor = at("uSunColor");
  p.lightPosition = at("uLightPosition"), p.lightColor = at("uLightColor"), p.lightSpot = at("uLightSpot");
  p.lightCone = at("uLightCone"), p.suns = at("uSuns"), p.vertexLamps = at("uVertexLamps");
  return &p;
}

bool GlRenderer::Init() {
  // The programs are built as surfaces need them; the plainest ones must build now.
  if (!ProgramFor(0) || !ProgramFor(1)) return false;
  const uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &white_);
  glBindTexture(GL_TEXTURE_2D, white_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  AddRendererGoneListener(&GlRenderer::RendererGone, this);
  return true;
}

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

unsigned GlRenderer::TextureId(const std::shared_ptr<Texture>& texture) {
  if (!texture) return white_;
  GpuTexture& g = textures_[texture.get()];
  bool same = !g.texture.expired() && g.texture.lock() == texture;
  if (g.id && same && g.version == texture->version() && g.smooth == texture->smooth && g.wrap == texture->wrapMode)
    return g.id;
  if (!g.id) glGenTextures(1, &g.id);
  g.texture = texture;
  g.version = texture->version();
  g.smooth = texture->smooth;
  g.wrap = texture->wrapMode;
  glBindTexture(GL_TEXTURE_2D, g.id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
               texture->pixels().data());
  GLint wrap = texture->wrapMode == Texture::Wrap::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  if (texture->smooth) {
    std::vector<MipLevel> chain = BuildMipChain(texture->width(), texture->height(), texture->pixels());
    for (size_t i = 0; i < chain.size(); ++i)
      glTexImage2D(GL_TEXTURE_2D, GLint(i + 1), GL_RGBA8, chain[i].width, chain[i].height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   chain[i].rgba.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, GLint(chain.size()));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  } else {
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  }
  return g.id;
}

// Lets go of meshes not drawn for a while and of textures nobody holds any more.
void GlRenderer::Prune() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (frame_ - it->second.lastUsed > 600) {
      glDeleteVertexArrays(1, &it->second.vao);
      glDeleteBuffers(1, &it->second.vbo);
      glDeleteBuffers(1, &it->second.ibo);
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

// ---------------------------------------------------------------------------------------------
// [SECTION] frame
// ---------------------------------------------------------------------------------------------

bool GlRenderer::WorldToPixel(Vec3 world, Vec2& pixel) const {
  if (!haveCamera_ || lastWidth_ <= 0 || lastHeight_ <= 0) return false;
  float c[4];
  lastViewProj_.Apply(world, c);
  if (c[3] <= 1e-6f) return false;
  float x = c[0] / c[3], y = c[1] / c[3];
  pixel = {(x * 0.5f + 0.5f) * float(lastWidth_), (0.5f - y * 0.5f) * float(lastHeight_)};
  return true;
}

void GlRenderer::SetShownSize(int width, int height) {
  lastWidth_ = width;
  lastHeight_ = height;
}

namespace {

// A directional light, and a point or spot light, as the shaders take them.
struct Sun {
  float direction[3], color[3];
};
struct Lamp {
  float position[4], color[4], spot[4], cone[2];
  Vec3 where;   // world position
  float reach;  // m
};

}  // namespace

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
};

// The OpenGL state as the last draw left it, so that a draw changes only what differs.
struct GlRenderer::Bound {
  const Program* program = nullptr;
  unsigned texture = ~0u;
  unsigned vao = ~0u;
  bool clockwise = true;
};

// Sends an array uniform and counts it.
void GlRenderer::Send(void (*upload)(GLint, GLsizei, const GLfloat*), int location, int count, const float* values) {
  upload(location, count, values);
  ++stats_.uniformUploads;
}

void GlRenderer::RenderScene(int width, int height) {
  ++frame_;
  stats_ = {};
  if (!work_) work_ = std::make_unique<Frame>();
  Frame& f = *work_;
  if (!BeginFrame(width, height, f)) return;
  GatherLights(f);
  GatherSurfaces(f);
  Bound bound;
  for (const Surface& s : f.opaque) Draw(f, s, bound);
  if (!f.blended.empty()) {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const Surface& s : f.blended) Draw(f, s, bound);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glBindVertexArray(0);
  glFrontFace(GL_CW);
  glUseProgram(0);
  if (frame_ % 300 == 0) Prune();
}

// Clears to the background and sets the state every surface shares; false without a camera.
bool GlRenderer::BeginFrame(int width, int height, Frame& f) {
  lastWidth_ = width;
  lastHeight_ = height;
  glViewport(0, 0, width, height);
  Camera* camera = Camera::Shown();
  haveCamera_ = camera != nullptr && width > 0 && height > 0;
  f.fog = Atmosphere::fog();
  f.fogColor = Atmosphere::fogColor();
  Color clear = camera ? (f.fog ? f.fogColor : camera->backgroundColor) : Color{0, 0, 0, 1};
  glDepthMask(GL_TRUE);
  glClearColor(clear.r, clear.g, clear.b, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  if (!haveCamera_) return false;

  f.viewProjection = ViewProjection(*camera, float(width) / float(height));
  lastViewProj_ = f.viewProjection;
  f.eye = camera->transform()->position();
  f.forward = camera->transform()->forward();
  f.ambient = Atmosphere::ambientLight();
  f.fogDensity = Atmosphere::fogDensity();

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  glDisable(GL_BLEND);
  glActiveTexture(GL_TEXTURE0);
  return true;
}

// Lights: directional ones first, then the point and spot lights that reach nearest the eye.
void GlRenderer::GatherLights(Frame& f) {
  struct Lit {
    const Light* light;
    float score;
  };
  std::vector<Lit> lit;
  for (const Light* l : Lights()) {
    if (l->intensity <= 0) continue;
    float score = l->lightType == LightType::Directional
                      ? 1e9f
                      : l->intensity * l->range / (1.0f + Distance(l->transform()->position(), f.eye));
    lit.push_back({l, score});
  }
  std::sort(lit.begin(), lit.end(), [](const Lit& a, const Lit& b) { return a.score > b.score; });
  f.suns.clear();
  f.lamps.clear();
  for (const Lit& entry : lit) {
    const Light& l = *entry.light;
    Vec3 pos = l.transform()->position(), fwd = l.transform()->forward();
    float r = l.color.r * l.intensity, g = l.color.g * l.intensity, b = l.color.b * l.intensity;
    if (l.lightType == LightType::Directional) {
      if (f.suns.size() < size_t(kMaxDirectional)) f.suns.push_back({{-fwd.x, -fwd.y, -fwd.z}, {r, g, b}});
      continue;
    }
    if (f.lamps.size() + f.suns.size() >= size_t(kMaxLights)) continue;
    float range = std::max(l.range, 1e-3f);
    Lamp p{{pos.x, pos.y, pos.z, 1.0f / (range * range)}, {r, g, b, 0}, {fwd.x, fwd.y, fwd.z, 0}, {0, 1}, pos, range};
    if (l.lightType == LightType::Spot) {
      float cosOuter = std::cos(std::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f * kDegToRad);
      float cosInner = cosOuter + (1 - cosOuter) * 0.2f;  // soft edge over the outer fifth of the cone
      p.cone[0] = 1.0f / (cosInner - cosOuter);
      p.cone[1] = -cosOuter * p.cone[0];
    }
    f.lamps.push_back(p);
  }
  stats_.lights = int(f.suns.size() + f.lamps.size());
  for (size_t i = 0; i < f.suns.size(); ++i) {
    std::copy_n(f.suns[i].direction, 3, f.sunDirection + i * 3);
    std::copy_n(f.suns[i].color, 3, f.sunColor + i * 3);
  }
}

// What is in view, with its program, lights, texture and mesh resolved. Opaque surfaces are
// grouped by program, texture, material and mesh, so that state changes only between groups
// (within a group near to far, so hidden surfaces fail the depth test before any shading);
// transparent ones go far to near.
void GlRenderer::GatherSurfaces(Frame& f) {
  static const Material kPlain = [] {
    Material m;
    m.color = {0.8f, 0.8f, 0.8f, 1};
    return m;
  }();
  const Frustum frustum(f.viewProjection);
  f.opaque.clear();
  f.blended.clear();
  f.materialOrder.clear();
  mergeable_.clear();
  for (const MeshView* r : Renderers()) {
    if (!merged_.empty()) {
      auto it = merged_.find(r);
      if (it != merged_.end()) {
        Member& m = it->second.first->members[size_t(it->second.second)];
        if (!m.out && StillInPlace(*it->second.first, m, *r)) {
          m.seen = frame_;
          continue;
        }
      }
    }
    std::shared_ptr<const Mesh> mesh = r->drawnMesh();
    if (!mesh || mesh->indices.empty()) continue;
    if (merged_.empty() || !merged_.contains(r)) {
      const std::shared_ptr<Material>& m = r->drawnMaterial();
      if (m && !m->transparent && MarkedStatic(*r)) mergeable_.push_back(r);
    }
    Placement pl = Place(*r, *mesh);
    if (!frustum.Sees(pl.center, pl.radius)) {
      ++stats_.culled;
      continue;
    }
    const LampPick lamps = PickLamps(f, pl.center, pl.radius);
    Program* program = ProgramFor(lamps.pixelLights);
    if (!program) continue;
    const std::shared_ptr<Material>& drawn = r->drawnMaterial();
    const Material* mat = drawn ? drawn.get() : &kPlain;
    int order = f.materialOrder.emplace(mat, int(f.materialOrder.size())).first->second;
    const GpuMesh& gpu = MeshFor(mesh);
    Surface s{mat, program, TextureId(mat->mainTexture), gpu.vao, gpu.count, order, lamps.lights, lamps.pixelLights,
              lamps.order, pl, Dot(pl.center - f.eye, f.forward), 0};
    (mat->transparent ? f.blended : f.opaque).push_back(s);
  }
  f.rangeCounts.clear();
  f.rangeOffsets.clear();
  for (size_t i = 0; i < batches_.size();) {
    StaticBatch& b = *batches_[i];
    if (b.alive == 0) {  // every member destroyed: the scene it belonged to is gone
      glDeleteVertexArrays(1, &b.vao);
      glDeleteBuffers(1, &b.vbo);
      glDeleteBuffers(1, &b.ibo);
      batches_.erase(batches_.begin() + std::ptrdiff_t(i));
      continue;
    }
    stats_.mergedKept += b.live;
    if (b.live > 0) {
      if (frustum.Sees(b.center, b.radius)) GatherMerged(f, frustum, b);
      else ++stats_.culled;
    }
    ++i;
  }
  // Static renderers that showed outside any merged buffer (as a scene opens, or a group of them
  // switched on later) are merged for the next frames; a few stragglers are drawn on their own.
  if (mergeable_.size() >= size_t(kMergeAtLeast)) MergeStatic(mergeable_);
  mergeable_.clear();
  // Nearer groups first, so that what they hide fails the depth test before any shading.
  auto key = [](const Surface& x) { return (uint64_t(uint32_t(x.programKey)) << 32) | x.texture; };
  f.groupDepth.clear();
  for (const Surface& x : f.opaque) {
    auto [it, fresh] = f.groupDepth.emplace(key(x), x.depth);
    if (!fresh) it->second = std::min(it->second, x.depth);
  }
  for (Surface& x : f.opaque) x.groupDepth = f.groupDepth[key(x)];
  std::sort(f.opaque.begin(), f.opaque.end(), [](const Surface& a, const Surface& b) {
    if (a.programKey != b.programKey) return a.programKey < b.programKey;
    if (a.groupDepth != b.groupDepth) return a.groupDepth < b.groupDepth;
    if (a.texture != b.texture) return a.texture < b.texture;
    if (a.materialOrder != b.materialOrder) return a.materialOrder < b.materialOrder;
    if (a.vao != b.vao) return a.vao < b.vao;
    if (a.lampOrder != b.lampOrder) return a.lampOrder < b.lampOrder;
    if (a.place.mirrored != b.place.mirrored) return b.place.mirrored;
    return a.depth < b.depth;
  });
  std::sort(f.blended.begin(), f.blended.end(), [](const Surface& a, const Surface& b) { return a.depth > b.depth; });
}

// Only the point and spot lights that reach a surface (a sphere), the ones lighting it most first
// (by their light where the surface comes nearest).
GlRenderer::LampPick GlRenderer::PickLamps(const Frame& f, Vec3 center, float radius) const {
  struct Reach {
    float light;
    int index;
    bool perPixel;
  } reach[kMaxLights];
  int lights = 0;
  for (size_t i = 0; i < f.lamps.size(); ++i) {
    const Lamp& l = f.lamps[i];
    float d = Distance(l.where, center);
    if (d > l.reach + radius) continue;
    float x = std::max(0.0f, d - radius) / l.reach, x2 = x * x, w = std::max(0.0f, 1 - x2);
    reach[lights++] = {(l.color[0] + l.color[1] + l.color[2]) * w * w / (1 + 8 * x2), int(i), radius >= kVertexLit * d};
  }
  std::stable_sort(reach, reach + lights, [](const Reach& a, const Reach& b) { return a.light > b.light; });
  for (int k = 0; k < std::min(lights, kPixelLamps); ++k) reach[k].perPixel = true;
  std::stable_partition(reach, reach + lights, [](const Reach& r) { return r.perPixel; });
  LampPick pick;
  pick.lights = lights;
  while (pick.pixelLights < lights && reach[pick.pixelLights].perPixel) ++pick.pixelLights;
  for (int k = 0; k < lights; ++k) pick.order |= uint32_t(reach[k].index + 1) << (4 * k);
  return pick;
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
  if (s.lights > 0 && s.lampOrder != u.lampOrder) {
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
  const float vertexLamps = float(s.lights - s.programKey);
  if (u.vertexLamps_.Take(&vertexLamps)) {
    glUniform1i(u.vertexLamps, s.lights - s.programKey);
    ++stats_.uniformUploads;
  }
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
  if (u.fog_.Take(&fog)) {
    glUniform1i(u.fog, f.fog ? 1 : 0);
    ++stats_.uniformUploads;
  }
  if (u.fogColor_.Take(fogColor)) Send(glUniform3fv, u.fogColor, 1, fogColor);
  if (u.fogDensity_.Take(&f.fogDensity)) Send(glUniform1fv, u.fogDensity, 1, &f.fogDensity);
  if (u.texture_.Take(&unit)) {
    glUniform1i(u.texture, 0);
    ++stats_.uniformUploads;
  }
  const auto suns = GLsizei(f.suns.size());
  const float sunCount = float(suns);
  if (u.suns_.Take(&sunCount)) {
    glUniform1i(u.suns, suns);
    ++stats_.uniformUploads;
  }
  if (suns > 0 && u.sunDirection_.Take(f.sunDirection, size_t(suns) * 3))
    Send(glUniform3fv, u.sunDirection, suns, f.sunDirection);
  if (suns > 0 && u.sunColor_.Take(f.sunColor, size_t(suns) * 3)) Send(glUniform3fv, u.sunColor, suns, f.sunColor);
}

// ---------------------------------------------------------------------------------------------
// [SECTION] merged
// ---------------------------------------------------------------------------------------------
//
// A software renderer spends a good part of its frame setting up each draw, whatever it draws.
// The surfaces of objects the scene marks static (walls, floors, furniture) are therefore put,
// as a scene opens, into one vertex buffer per material and region (a cell of kCell metres),
// already in world space. Each frame, a buffer in view is drawn with one call for each set of
// lamps its members have (each member picks its lamps as it would on its own, so the lighting is
// the same), over the index ranges of the members that are switched on. A member whose object
// moves, or whose mesh, material or size changes, is drawn on its own from then on.

bool GlRenderer::IsMerged(const MeshView* renderer) const {
  auto it = merged_.find(renderer);
  return it != merged_.end() && !it->second.first->members[size_t(it->second.second)].out;
}

void GlRenderer::RendererGone(const MeshView* r, void* self) {
  auto& me = *static_cast<GlRenderer*>(self);
  auto it = me.merged_.find(r);
  if (it == me.merged_.end()) return;
  StaticBatch& b = *it->second.first;
  Member& m = b.members[size_t(it->second.second)];
  if (!m.out) --b.live;
  m.out = true;
  m.renderer = nullptr;
  --b.alive;
  me.merged_.erase(it);
}

namespace {
// Whether two materials draw alike but for their tiling (what a merged buffer holds per member).
bool SameLook(const Material& a, const Material& b) {
  return a.color == b.color && a.emission == b.emission && a.mainTexture == b.mainTexture && a.transparent == b.transparent;
}
bool Same(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }
}  // namespace

// A member that moved is drawn on its own from then on; one whose look, mesh or size changed
// leaves its buffer and may be merged again, as it now is.
bool GlRenderer::StillInPlace(StaticBatch& batch, Member& m, const MeshView& r) {
  bool moved = r.transform()->worldVersion() != m.version;
  const std::shared_ptr<Material>& mat = r.drawnMaterial();
  bool changed = r.size != m.size || r.center != m.center || r.drawnMesh() != m.mesh || mat != m.material ||
                 !SameLook(*mat, *batch.material) || !Same(mat->mainTextureScale, m.uvScale) || !Same(mat->mainTextureOffset, m.uvOffset);
  if (!moved && !changed) return true;
  m.out = true;
  --batch.live;
  if (moved) {
    Log::Error("renderer: '" + r.sceneObject()->path() + "' is marked static but moved; it is drawn on its own from now on");
  } else {
    m.renderer = nullptr;
    --batch.alive;
    merged_.erase(&r);
  }
  return false;
}

void GlRenderer::MergeStatic(const std::vector<const MeshView*>& renderers) {
  // Members by material and region; in a buffer, those lit by the same lamps side by side, so
  // that their index ranges join into one.
  struct Candidate {
    const MeshView* r;
    std::shared_ptr<const Mesh> mesh;
    Placement place;
    std::vector<const Light*> lamps;
  };
  using Look = std::tuple<const Texture*, float, float, float, float, float, float, float>;
  std::map<std::tuple<Look, int, int, int>, std::vector<Candidate>> groups;
  for (const MeshView* r : renderers) {
    std::shared_ptr<const Mesh> mesh = r->drawnMesh();
    Candidate c{r, mesh, Place(*r, *mesh), {}};
    for (const Light* l : Lights())
      if (l->lightType != LightType::Directional && Distance(l->transform()->position(), c.place.center) <= l->range + c.place.radius)
        c.lamps.push_back(l);
    std::sort(c.lamps.begin(), c.lamps.end());
    Vec3 p = c.place.center;
    const Material& m = *r->drawnMaterial();
    Look look{m.mainTexture.get(), m.color.r, m.color.g, m.color.b, m.color.a, m.emission.r, m.emission.g, m.emission.b};
    auto key = std::make_tuple(look, int(std::floor(p.x / kCell)), int(std::floor((p.y + 0.5f) / kCellHeight)), int(std::floor(p.z / kCell)));
    groups[key].push_back(std::move(c));
  }
  int made = 0, surfaces = 0;
  for (auto& [key, list] : groups) {
    std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) { return a.lamps < b.lamps; });
    auto batch = std::make_unique<StaticBatch>();
    const Material& first = *list.front().r->drawnMaterial();
    batch->material = Material::Create();
    batch->material->color = first.color;
    batch->material->emission = first.emission;
    batch->material->mainTexture = first.mainTexture;
    std::vector<Mesh::Vertex> vertices;
    std::vector<uint32_t> indices;
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (const Candidate& c : list) {
      const Mesh& mesh = *c.mesh;
      const float* m = c.place.model.m;
      const float* n = c.place.normal;
      const Material& look = *c.r->drawnMaterial();
      const Vec2 uvScale = look.mainTextureScale, uvOffset = look.mainTextureOffset;
      auto base = uint32_t(vertices.size());
      for (const Mesh::Vertex& v : mesh.vertices) {
        Vec3 p = v.position, q = v.normal;
        Mesh::Vertex w = v;
        w.position = {m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                      m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]};
        w.normal = {n[0] * q.x + n[3] * q.y + n[6] * q.z, n[1] * q.x + n[4] * q.y + n[7] * q.z, n[2] * q.x + n[5] * q.y + n[8] * q.z};
        w.uv = {v.uv.x * uvScale.x + uvOffset.x, v.uv.y * uvScale.y + uvOffset.y};
        vertices.push_back(w);
      }
      int first = int(indices.size());
      for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        // A mirroring transform turns the winding around: put it back, so one winding serves all.
        indices.push_back(base + mesh.indices[i]);
        indices.push_back(base + mesh.indices[c.place.mirrored ? i + 2 : i + 1]);
        indices.push_back(base + mesh.indices[c.place.mirrored ? i + 1 : i + 2]);
      }
      lo = {std::min(lo.x, c.place.center.x - c.place.radius), std::min(lo.y, c.place.center.y - c.place.radius),
            std::min(lo.z, c.place.center.z - c.place.radius)};
      hi = {std::max(hi.x, c.place.center.x + c.place.radius), std::max(hi.y, c.place.center.y + c.place.radius),
            std::max(hi.z, c.place.center.z + c.place.radius)};
      Member member{c.r, c.mesh, c.r->drawnMaterial(), uvScale, uvOffset, c.r->transform()->worldVersion(), c.r->size, c.r->center,
                    c.place.center, c.place.radius, first, int(indices.size()) - first};
      merged_[c.r] = {batch.get(), int(batch->members.size())};
      batch->members.push_back(std::move(member));
    }
    batch->center = (lo + hi) * 0.5f;
    batch->radius = (hi - lo).Length() * 0.5f;
    batch->live = batch->alive = int(batch->members.size());
    glGenVertexArrays(1, &batch->vao);
    glGenBuffers(1, &batch->vbo);
    glGenBuffers(1, &batch->ibo);
    UploadVertices(batch->vao, batch->vbo, batch->ibo, vertices, indices);
    surfaces += int(list.size());
    ++made;
    batches_.push_back(std::move(batch));
  }
  Log::Info("renderer: " + std::to_string(surfaces) + " surfaces of static objects merged into " + std::to_string(made) + " buffers");
}

// A merged buffer in view: one surface for each set of lamps among its members that show.
void GlRenderer::GatherMerged(Frame& f, const Frustum& frustum, StaticBatch& b) {
  f.groups.clear();
  f.groupRanges.clear();
  for (size_t i = 0; i < b.members.size(); ++i) {
    const Member& m = b.members[i];
    if (m.out || m.seen != frame_) continue;
    if (!frustum.Sees(m.where, m.radius)) continue;
    LampPick lamps = PickLamps(f, m.where, m.radius);
    // The lamps in a fixed order (by index, within those lit per pixel and those per vertex), so
    // that members lit by the same lamps share a draw whichever of them lights each most.
    int index[kMaxLights];
    for (int k = 0; k < lamps.lights; ++k) index[k] = int((lamps.order >> (4 * k)) & 0xF);
    std::sort(index, index + lamps.pixelLights);
    std::sort(index + lamps.pixelLights, index + lamps.lights);
    lamps.order = 0;
    for (int k = 0; k < lamps.lights; ++k) lamps.order |= uint32_t(index[k]) << (4 * k);
    size_t g = 0;
    while (g < f.groups.size() && !(f.groups[g].lamps.order == lamps.order && f.groups[g].lamps.pixelLights == lamps.pixelLights)) ++g;
    const float depth = Dot(m.where - f.eye, f.forward);
    if (g == f.groups.size()) f.groups.push_back({lamps, depth, 0, 0});
    f.groups[g].depth = std::min(f.groups[g].depth, depth);
    ++f.groups[g].parts;
    f.groupRanges.emplace_back(int(g), int(i));
  }
  if (f.groups.empty()) return;
  const Material* mat = b.material.get();
  const int order = f.materialOrder.emplace(mat, int(f.materialOrder.size())).first->second;
  const unsigned texture = TextureId(mat->mainTexture);
  Placement place;  // already in world space
  place.normal[0] = place.normal[4] = place.normal[8] = 1;
  place.normal[1] = place.normal[2] = place.normal[3] = place.normal[5] = place.normal[6] = place.normal[7] = 0;
  place.center = b.center;
  place.radius = b.radius;
  for (size_t g = 0; g < f.groups.size(); ++g) {
    Frame::Group& group = f.groups[g];
    Program* program = ProgramFor(group.lamps.pixelLights);
    if (!program) continue;
    group.firstRange = int(f.rangeCounts.size());
    int end = -1;  // where the last range ends, to join the next one to it
    for (const auto& [gi, mi] : f.groupRanges) {
      if (size_t(gi) != g) continue;
      const Member& m = b.members[size_t(mi)];
      if (m.first == end && f.rangeCounts.size() > size_t(group.firstRange)) {
        f.rangeCounts.back() += m.count;
      } else {
        f.rangeCounts.push_back(m.count);
        f.rangeOffsets.push_back(reinterpret_cast<const void*>(size_t(m.first) * sizeof(uint32_t)));
      }
      end = m.first + m.count;
    }
    Surface s{mat, program, texture, b.vao, 0, order, group.lamps.lights, group.lamps.pixelLights, group.lamps.order, place,
              group.depth, 0, group.firstRange, int(f.rangeCounts.size()) - group.firstRange, group.parts};
    f.opaque.push_back(s);
  }
}

}  // namespace dh::render
