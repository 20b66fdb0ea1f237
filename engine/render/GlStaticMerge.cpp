// The static merge: surfaces of objects that never move, batched into one buffer per material
// and region.
//
// A software renderer spends a good part of its frame setting up each draw, whatever it draws.
// The surfaces of objects the scene marks static (walls, floors, furniture) are therefore put,
// as a scene opens, into one vertex buffer per material and region (a cell of kCell metres),
// already in world space. Each frame, a buffer in view is drawn with one call for each set of
// lamps its members have (each member picks its lamps as it would on its own, so the lighting is
// the same), over the index ranges of the members that are switched on. A member whose object
// moves, or whose mesh, material or size changes, is drawn on its own from then on.
//
// [SECTION] index
//   members    which renderers are merged, and which leave their buffer
//   building   grouping static renderers and building their buffers
//   drawing    the merged buffers in view as surfaces of the frame
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "engine/render/GlRenderer.h"
#include "engine/render/GlRendererState.h"
#include "engine/render/RenderClasses.h"
#include "platform/Log.h"

namespace dh::render {
namespace {

constexpr float kCell = 24.0f;        // m, the side of a merged buffer's region
constexpr float kCellHeight = 12.0f;  // m, a house high

// Whether two materials draw alike but for their tiling (what a merged buffer holds per member).
bool SameLook(const Material& a, const Material& b) {
  return a.color == b.color && a.emission == b.emission && a.mainTexture == b.mainTexture && a.transparent == b.transparent;
}
bool Same(Vec2 a, Vec2 b) { return a.x == b.x && a.y == b.y; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] members
// ---------------------------------------------------------------------------------------------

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

// ---------------------------------------------------------------------------------------------
// [SECTION] building
// ---------------------------------------------------------------------------------------------

namespace {

// A static renderer on its way into a buffer, and the point and spot lights that reach it.
struct Candidate {
  const MeshView* r;
  std::shared_ptr<const Mesh> mesh;
  Placement place;
  std::vector<const Light*> lamps;
};

// The renderers by look (texture, colour, emission) and region; in a group, those lit by the
// same lamps side by side, so that their index ranges join into one.
using Look = std::tuple<const Texture*, float, float, float, float, float, float, float>;
using Groups = std::map<std::tuple<Look, int, int, int>, std::vector<Candidate>>;

Groups GroupForMerging(const std::vector<const MeshView*>& renderers) {
  Groups groups;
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
  for (auto& [key, list] : groups)
    std::stable_sort(list.begin(), list.end(), [](const Candidate& a, const Candidate& b) { return a.lamps < b.lamps; });
  return groups;
}

// Appends the candidate's mesh in world space, with its tiling in the texture coordinates and
// its winding put back where its transform mirrors; returns where its indices start.
int AppendInWorld(const Candidate& c, std::vector<Mesh::Vertex>& vertices, std::vector<uint32_t>& indices) {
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
  return first;
}

// The box around the spheres of a buffer's members.
struct Box {
  Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
  void Add(Vec3 c, float r) {
    lo = {std::min(lo.x, c.x - r), std::min(lo.y, c.y - r), std::min(lo.z, c.z - r)};
    hi = {std::max(hi.x, c.x + r), std::max(hi.y, c.y + r), std::max(hi.z, c.z + r)};
  }
};

}  // namespace

void GlRenderer::MergeStatic(const std::vector<const MeshView*>& renderers) {
  int made = 0, surfaces = 0;
  for (auto& [key, list] : GroupForMerging(renderers)) {
    auto batch = std::make_unique<StaticBatch>();
    const Material& first = *list.front().r->drawnMaterial();
    batch->material = Material::Create();
    batch->material->color = first.color;
    batch->material->emission = first.emission;
    batch->material->mainTexture = first.mainTexture;
    std::vector<Mesh::Vertex> vertices;
    std::vector<uint32_t> indices;
    Box box;
    for (const Candidate& c : list) {
      const int start = AppendInWorld(c, vertices, indices);
      box.Add(c.place.center, c.place.radius);
      const Material& look = *c.r->drawnMaterial();
      Member member{c.r, c.mesh, c.r->drawnMaterial(), look.mainTextureScale, look.mainTextureOffset,
                    c.r->transform()->worldVersion(), c.r->size, c.r->center, c.place.center, c.place.radius, start,
                    int(indices.size()) - start};
      merged_[c.r] = {batch.get(), int(batch->members.size())};
      batch->members.push_back(std::move(member));
    }
    batch->center = (box.lo + box.hi) * 0.5f;
    batch->radius = (box.hi - box.lo).Length() * 0.5f;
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

// ---------------------------------------------------------------------------------------------
// [SECTION] drawing
// ---------------------------------------------------------------------------------------------

// Every merged buffer: let go of when all its members are destroyed, else culled or gathered.
void GlRenderer::GatherBatches(Frame& f, const Frustum& frustum) {
  f.rangeCounts.clear();
  f.rangeOffsets.clear();
  for (size_t i = 0; i < batches_.size();) {
    StaticBatch& b = *batches_[i];
    if (b.alive == 0) {  // every member destroyed: the scene it belonged to is gone
      DeleteVertices(b.vao, b.vbo, b.ibo);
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
}

// A merged buffer in view: one surface for each set of lamps among its members that show.
void GlRenderer::GatherMerged(Frame& f, const Frustum& frustum, StaticBatch& b) {
  GroupByLamps(f, frustum, b);
  if (f.groups.empty()) return;
  const Material* mat = b.material.get();
  const int order = f.MaterialOrder(mat);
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

// The buffer's members in view this frame, in groups of those lit by the same lamps.
void GlRenderer::GroupByLamps(Frame& f, const Frustum& frustum, const StaticBatch& b) {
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
}

}  // namespace dh::render
