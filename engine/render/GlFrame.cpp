// A frame of the renderer: the camera and the clear, the lights of the frame, what is in view
// (culled against the view volume, with its program, lamps, texture and mesh resolved), the
// order it is drawn in, and the passes: opaque surfaces in groups, then transparent ones far to
// near. Drawing a surface is GlDraw.cpp; merged static surfaces are GlStaticMerge.cpp.
//
// [SECTION] index
//   passes     the frame as a whole, its opening, where a world point lands
//   lights     the suns and the lamps of the frame, the lamps of a surface
//   surfaces   what is in view, and the order it is drawn in
#include <epoxy/gl.h>

#include <algorithm>

#include "engine/render/GlRenderer.h"
#include "engine/render/GlRendererState.h"
#include "engine/render/RenderClasses.h"

namespace dh::render {

// ---------------------------------------------------------------------------------------------
// [SECTION] passes
// ---------------------------------------------------------------------------------------------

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
  f.gamma = 1.0f / ViewBrightness();
  Color clear = camera ? (f.fog ? f.fogColor : camera->backgroundColor) : Color{0, 0, 0, 1};
  glDepthMask(GL_TRUE);
  glClearColor(ShownLevel(clear.r), ShownLevel(clear.g), ShownLevel(clear.b), 1);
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

// ---------------------------------------------------------------------------------------------
// [SECTION] lights
// ---------------------------------------------------------------------------------------------

namespace {

// A point or spot light as the shaders take it.
Lamp LampOf(const Light& l, Vec3 pos, Vec3 fwd, float r, float g, float b) {
  float range = std::max(l.range, 1e-3f);
  Lamp p{{pos.x, pos.y, pos.z, 1.0f / (range * range)}, {r, g, b, 0}, {fwd.x, fwd.y, fwd.z, 0}, {0, 1}, pos, range};
  if (l.lightType == LightType::Spot) {
    float cosOuter = std::cos(std::clamp(l.spotAngle, 1.0f, 179.0f) * 0.5f * kDegToRad);
    float cosInner = cosOuter + (1 - cosOuter) * 0.2f;  // soft edge over the outer fifth of the cone
    p.cone[0] = 1.0f / (cosInner - cosOuter);
    p.cone[1] = -cosOuter * p.cone[0];
  }
  return p;
}

}  // namespace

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
    f.lamps.push_back(LampOf(l, pos, fwd, r, g, b));
  }
  stats_.lights = int(f.suns.size() + f.lamps.size());
  for (size_t i = 0; i < f.suns.size(); ++i) {
    std::copy_n(f.suns[i].direction, 3, f.sunDirection + i * 3);
    std::copy_n(f.suns[i].color, 3, f.sunColor + i * 3);
  }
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

// ---------------------------------------------------------------------------------------------
// [SECTION] surfaces
// ---------------------------------------------------------------------------------------------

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
  // Each renderer on its own: culled, or a surface of the frame (unless its merged buffer draws it).
  for (const MeshView* r : Renderers()) {
    if (DrawnMerged(r)) continue;
    std::shared_ptr<const Mesh> mesh = r->drawnMesh();
    if (!mesh || mesh->indices.empty()) continue;
    NoteMergeable(r);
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
    int order = f.MaterialOrder(mat);
    const GpuMesh& gpu = MeshFor(mesh);
    Surface s{mat, program, TextureId(mat->mainTexture), gpu.vao, gpu.count, order, lamps.lights, lamps.pixelLights,
              lamps.order, pl, Dot(pl.center - f.eye, f.forward), 0};
    (mat->transparent ? f.blended : f.opaque).push_back(s);
  }
  GatherBatches(f, frustum);
  // Static renderers that showed outside any merged buffer (as a scene opens, or a group of them
  // switched on later) are merged for the next frames; a few stragglers are drawn on their own.
  if (mergeable_.size() >= size_t(kMergeAtLeast)) MergeStatic(mergeable_);
  mergeable_.clear();
  SortSurfaces(f);
}

// Opaque surfaces by program, then nearer groups (of a program and texture) first, so that what
// they hide fails the depth test before any shading; transparent ones far to near.
void GlRenderer::SortSurfaces(Frame& f) {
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

}  // namespace dh::render
