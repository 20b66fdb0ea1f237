#pragma once
// The OpenGL 3.3 core renderer: draws the view of the camera that shows (Camera::main) with
// every enabled MeshView in view, up to 8 lights, the ambient light and the fog of
// Atmosphere.
// Needs a current OpenGL context (see Window.h); not for headless runs.
//
// Its parts, one concern a file, share GlRendererState.h: GlMatrices.cpp (view, projection,
// placement), GlShaders.cpp (the programs), GlResources.cpp (meshes and textures on the GPU),
// GlFrame.cpp (a frame: lights, what is in view, its order, the passes), GlDraw.cpp (a
// surface's draw) and GlStaticMerge.cpp (static surfaces merged into buffers).
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/Render.h"

namespace dh::render {

/// Column-major 4x4 matrix.
struct Mat4 {
  float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  Mat4 operator*(const Mat4& o) const;
  /// The point p (w = 1) transformed, before the division by w.
  void Apply(Vec3 p, float out[4]) const;
};

/// The view and projection of `camera` for a viewport of aspect `aspect` (width / height), in
/// OpenGL clip space.
Mat4 ViewProjection(const Camera& camera, float aspect);

class GlRenderer {
 public:
  struct Stats {
    int drawn = 0;    // renderers drawn in the last frame
    int culled = 0;   // renderers outside the view
    int lights = 0;   // lights used
    // State changes while drawing the frame's surfaces.
    int programBinds = 0;    // programs switched to
    int textureBinds = 0;    // textures bound
    int meshBinds = 0;       // vertex arrays bound
    int uniformUploads = 0;  // uniform values (or arrays of them) sent
    // Surfaces of objects that never move, merged into one buffer per material and region.
    int merged = 0;       // of `drawn`, draws of merged surfaces
    int mergedParts = 0;  // renderers those draws stood for
    int mergedKept = 0;   // renderers held in merged buffers (drawn or not)
  };

  GlRenderer();
  ~GlRenderer();  // the context that Init ran in must still be current
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  /// Builds the shaders; false (after a log line) when the context cannot run them.
  bool Init();
  /// Draws the scene into the bound frame buffer of `width` x `height` pixels: opaque surfaces
  /// grouped by program, texture, material and mesh, then transparent ones far to near. Without
  /// a camera it clears to black.
  void RenderScene(int width, int height);
  /// The OpenGL texture of `texture`, uploaded on first use and again after each change.
  unsigned TextureId(const std::shared_ptr<Texture>& texture);
  /// Where a world point lands in the last drawn frame, in pixels from the top left; false
  /// when it is behind the camera or there was no camera.
  bool WorldToPixel(Vec3 world, Vec2& pixel) const;
  /// The size the last frame is shown at when it was drawn smaller and stretched over the
  /// window (the render scale); WorldToPixel answers in those pixels.
  void SetShownSize(int width, int height);
  const Stats& stats() const { return stats_; }
  /// True while `renderer` is drawn as part of a merged buffer (its object is marked static,
  /// it was switched on when the buffers were built, and it has not moved since).
  bool IsMerged(const MeshView* renderer) const;

 private:
  struct GpuMesh {
    unsigned vao = 0, vbo = 0, ibo = 0;
    int count = 0;
    std::shared_ptr<const Mesh> mesh;  // kept while drawn
    long lastUsed = 0;
  };
  struct GpuTexture {
    unsigned id = 0;
    uint64_t version = 0;
    std::weak_ptr<Texture> texture;
    bool smooth = true;
    Texture::Wrap wrap = Texture::Wrap::Repeat;
  };
  GpuMesh& MeshFor(const std::shared_ptr<const Mesh>& mesh);
  void Prune();

  // Merged surfaces of objects that never move: one buffer per material and region, built from
  // the static renderers that show as a scene opens.
  struct StaticBatch;
  struct Member;
  struct Frustum;
  struct Frame;
  void MergeStatic(const std::vector<const MeshView*>& renderers);
  bool DrawnMerged(const MeshView* r);
  void NoteMergeable(const MeshView* r);
  void GatherBatches(Frame& f, const Frustum& frustum);
  void GatherMerged(Frame& f, const Frustum& frustum, StaticBatch& batch);
  void GroupByLamps(Frame& f, const Frustum& frustum, const StaticBatch& batch);
  bool StillInPlace(StaticBatch& batch, Member& m, const MeshView& r);
  static void RendererGone(const MeshView* r, void* self);
  std::vector<std::unique_ptr<StaticBatch>> batches_;
  std::unordered_map<const MeshView*, std::pair<StaticBatch*, int>> merged_;  // member of which batch
  std::vector<const MeshView*> mergeable_;  // this frame's static renderers outside any batch

  struct Program;
  /// The program for that many point and spot lights lit per pixel (the directional and the
  /// per-vertex ones are counted in uniforms), built on first use; null when it does not build.
  Program* ProgramFor(int pixel);

  // The phases of a frame.
  struct Surface;
  struct Bound;
  bool BeginFrame(int width, int height, Frame& f);
  void GatherLights(Frame& f);
  void GatherSurfaces(Frame& f);
  static void SortSurfaces(Frame& f);
  void Draw(const Frame& f, const Surface& s, Bound& bound);
  void UploadLamps(const Frame& f, const Surface& s, Program& p);
  void DrawElements(const Frame& f, const Surface& s);
  struct LampPick;
  LampPick PickLamps(const Frame& f, Vec3 center, float radius) const;
  void UploadShared(const Frame& f, Program& p);
  void Send(void (*upload)(int, int, const float*), int location, int count, const float* values);
  void SendInt(int location, int value);
  std::unique_ptr<Frame> work_;  // the frame being drawn; its lists keep their room
  std::unordered_map<int, std::unique_ptr<Program>> programs_;
  unsigned white_ = 0;
  std::unordered_map<const Mesh*, GpuMesh> meshes_;
  std::unordered_map<const Texture*, GpuTexture> textures_;
  Stats stats_;
  Mat4 lastViewProj_;
  int lastWidth_ = 0, lastHeight_ = 0;  // shown size of the last frame
  bool haveCamera_ = false;
  long frame_ = 0;
};

}  // namespace dh::render
