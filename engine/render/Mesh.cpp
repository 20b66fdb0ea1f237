// Meshes: the primitive shapes, and triangle meshes read from OBJ files with tinyobjloader.
#include <tiny_obj_loader.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include "engine/render/RenderClasses.h"
#include "platform/Log.h"
#include "platform/Render.h"

namespace dh {

namespace {

using V = Mesh::Vertex;

void AddVertex(Mesh& m, Vec3 p, Vec3 n, Vec2 uv) { m.vertices.push_back({p, n, uv}); }

// One rectangle facing `n` (outward), `u` its up direction, of half sizes hw x hh around c.
void AddQuad(Mesh& m, Vec3 c, Vec3 n, Vec3 u, float hw, float hh) {
  Vec3 r = Cross(n, u);  // the viewer's right, looking at the face from outside
  auto base = uint32_t(m.vertices.size());
  AddVertex(m, c - r * hw - u * hh, n, {0, 0});
  AddVertex(m, c - r * hw + u * hh, n, {0, 1});
  AddVertex(m, c + r * hw + u * hh, n, {1, 1});
  AddVertex(m, c + r * hw - u * hh, n, {1, 0});
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// A grid of (rings + 1) x (segments + 1) vertices given by `at(ring fraction, segment fraction)`.
template <class F>
void AddGrid(Mesh& m, int rings, int segments, F&& at) {
  auto base = uint32_t(m.vertices.size());
  for (int i = 0; i <= rings; ++i)
    for (int j = 0; j <= segments; ++j) {
      float v = float(i) / float(rings), u = float(j) / float(segments);
      auto [p, n] = at(v, u);
      AddVertex(m, p, n, {u, v});
    }
  auto row = uint32_t(segments + 1);
  for (uint32_t i = 0; i < uint32_t(rings); ++i)
    for (uint32_t j = 0; j < uint32_t(segments); ++j) {
      uint32_t a = base + i * row + j, b = a + 1, c = a + row, d = c + 1;
      m.indices.insert(m.indices.end(), {a, c, d, a, d, b});
    }
}

// Makes every triangle wind clockwise seen from the side its vertex normals face.
void FixWinding(Mesh& m) {
  for (size_t t = 0; t + 2 < m.indices.size(); t += 3) {
    const V &a = m.vertices[m.indices[t]], &b = m.vertices[m.indices[t + 1]], &c = m.vertices[m.indices[t + 2]];
    Vec3 face = Cross(b.position - a.position, c.position - a.position);
    if (Dot(face, a.normal + b.normal + c.normal) < 0) std::swap(m.indices[t + 1], m.indices[t + 2]);
  }
}

constexpr int kSegments = 24;

// A ring-by-ring surface of revolution about Y: `profile(f)` gives (radius, height, normal
// radius part, normal height part) along the profile from bottom (f = 0) to top (f = 1).
template <class F>
void AddRevolution(Mesh& m, int rings, F&& profile) {
  AddGrid(m, rings, kSegments, [&](float v, float u) {
    auto [r, y, nr, ny] = profile(v);
    float a = u * 2 * kPi;
    float s = std::sin(a), c = std::cos(a);
    return std::pair{Vec3{r * s, y, r * c}, Vec3{nr * s, ny, nr * c}.Normalized()};
  });
}

// A flat disc at height y facing up (up = true) or down.
void AddDisc(Mesh& m, float radius, float y, bool up) {
  auto center = uint32_t(m.vertices.size());
  Vec3 n{0, up ? 1.0f : -1.0f, 0};
  AddVertex(m, {0, y, 0}, n, {0.5f, 0.5f});
  for (int j = 0; j <= kSegments; ++j) {
    float a = float(j) / kSegments * 2 * kPi;
    float s = std::sin(a), c = std::cos(a);
    AddVertex(m, {radius * s, y, radius * c}, n, {0.5f + 0.5f * s, 0.5f + 0.5f * c});
  }
  for (uint32_t j = 0; j < uint32_t(kSegments); ++j) m.indices.insert(m.indices.end(), {center, center + 1 + j, center + 2 + j});
}

std::shared_ptr<Mesh> Build(PrimitiveType type) {
  auto m = std::make_shared<Mesh>();
  switch (type) {
    case PrimitiveType::Box:
      AddQuad(*m, {0, 0, -0.5f}, {0, 0, -1}, {0, 1, 0}, 0.5f, 0.5f);
      AddQuad(*m, {0, 0, 0.5f}, {0, 0, 1}, {0, 1, 0}, 0.5f, 0.5f);
      AddQuad(*m, {-0.5f, 0, 0}, {-1, 0, 0}, {0, 1, 0}, 0.5f, 0.5f);
      AddQuad(*m, {0.5f, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0.5f, 0.5f);
      AddQuad(*m, {0, 0.5f, 0}, {0, 1, 0}, {0, 0, 1}, 0.5f, 0.5f);
      AddQuad(*m, {0, -0.5f, 0}, {0, -1, 0}, {0, 0, -1}, 0.5f, 0.5f);
      break;
    case PrimitiveType::Plane:
      AddQuad(*m, {0, 0, 0}, {0, 1, 0}, {0, 0, 1}, 5, 5);
      break;
    case PrimitiveType::Quad:
      AddQuad(*m, {0, 0, 0}, {0, 0, -1}, {0, 1, 0}, 0.5f, 0.5f);
      break;
    case PrimitiveType::Cylinder:
      AddRevolution(*m, 1, [](float f) { return std::tuple{0.5f, -1 + 2 * f, 1.0f, 0.0f}; });
      AddDisc(*m, 0.5f, 1, true);
      AddDisc(*m, 0.5f, -1, false);
      break;
    case PrimitiveType::Sphere:
      AddRevolution(*m, 16, [](float f) {
        float lat = (f - 0.5f) * kPi;
        return std::tuple{0.5f * std::cos(lat), 0.5f * std::sin(lat), std::cos(lat), std::sin(lat)};
      });
      break;
    case PrimitiveType::Capsule:
      // Lower cap, side, upper cap: hemispheres of radius 0.5 centred 0.5 m from the middle.
      AddRevolution(*m, 8, [](float f) {
        float lat = (f - 1) * kPi / 2;
        return std::tuple{0.5f * std::cos(lat), -0.5f + 0.5f * std::sin(lat), std::cos(lat), std::sin(lat)};
      });
      AddRevolution(*m, 1, [](float f) { return std::tuple{0.5f, -0.5f + f, 1.0f, 0.0f}; });
      AddRevolution(*m, 8, [](float f) {
        float lat = f * kPi / 2;
        return std::tuple{0.5f * std::cos(lat), 0.5f + 0.5f * std::sin(lat), std::cos(lat), std::sin(lat)};
      });
      break;
  }
  FixWinding(*m);
  m->RecalculateBounds();
  m->name = std::array{"Box", "Plane", "Quad", "Cylinder", "Sphere", "Capsule"}[size_t(type)];
  return m;
}

// Reads an OBJ file; a file that cannot be read is logged and gives an empty mesh.
std::shared_ptr<Mesh> LoadObj(const std::string& fullPath) {
  auto m = std::make_shared<Mesh>();
  tinyobj::ObjReaderConfig config;
  config.triangulate = true;
  config.vertex_color = false;
  config.mtl_search_path = "";  // the renderer's material is what is drawn; .mtl files are not read
  tinyobj::ObjReader reader;
  if (!reader.ParseFromFile(fullPath, config)) {
    std::string why = reader.Error();
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
    Log::Error("mesh '" + fullPath + "': " + (why.empty() ? std::string("cannot be read") : why) + "; nothing is drawn");
    return m;
  }
  const auto& at = reader.GetAttrib();
  const size_t positions = at.vertices.size() / 3;
  for (const auto& shape : reader.GetShapes())
    for (const auto& idx : shape.mesh.indices)
      if (idx.vertex_index < 0 || size_t(idx.vertex_index) >= positions) {
        Log::Error("mesh '" + fullPath + "': a face uses vertex " + std::to_string(idx.vertex_index + 1) + " of " +
                   std::to_string(positions) + "; nothing is drawn");
        return m;
      }
  // One vertex per distinct (position, normal, uv) triple.
  std::map<std::tuple<int, int, int>, uint32_t> seen;
  bool missingNormals = false;
  for (const auto& shape : reader.GetShapes()) {
    for (const auto& idx : shape.mesh.indices) {
      auto key = std::tuple{idx.vertex_index, idx.normal_index, idx.texcoord_index};
      auto [it, fresh] = seen.try_emplace(key, uint32_t(m->vertices.size()));
      if (fresh) {
        V v;
        const float* p = &at.vertices[size_t(3 * idx.vertex_index)];
        v.position = {-p[0], p[1], p[2]};  // mirrored into the left-handed frame
        if (idx.normal_index >= 0 && size_t(3 * idx.normal_index + 2) < at.normals.size()) {
          const float* n = &at.normals[size_t(3 * idx.normal_index)];
          v.normal = Vec3{-n[0], n[1], n[2]}.Normalized();
        } else {
          missingNormals = true;
        }
        if (idx.texcoord_index >= 0 && size_t(2 * idx.texcoord_index + 1) < at.texcoords.size()) {
          const float* t = &at.texcoords[size_t(2 * idx.texcoord_index)];
          v.uv = {t[0], t[1]};
        }
        m->vertices.push_back(v);
      }
      m->indices.push_back(it->second);
    }
  }
  // Mirroring turned the file's counter-clockwise fronts into clockwise ones seen from behind.
  for (size_t t = 0; t + 2 < m->indices.size(); t += 3) std::swap(m->indices[t + 1], m->indices[t + 2]);
  if (missingNormals) {
    // Face normals, summed into each vertex without one.
    std::vector<Vec3> sum(m->vertices.size());
    for (size_t t = 0; t + 2 < m->indices.size(); t += 3) {
      uint32_t a = m->indices[t], b = m->indices[t + 1], c = m->indices[t + 2];
      Vec3 n = Cross(m->vertices[b].position - m->vertices[a].position, m->vertices[c].position - m->vertices[a].position);
      sum[a] += n, sum[b] += n, sum[c] += n;
    }
    for (size_t i = 0; i < m->vertices.size(); ++i)
      if (m->vertices[i].normal.SqrLength() == 0) m->vertices[i].normal = sum[i].Normalized();
  }
  if (m->indices.empty()) Log::Error("mesh '" + fullPath + "': the file has no faces; nothing is drawn");
  m->RecalculateBounds();
  return m;
}

}  // namespace

void Mesh::RecalculateBounds() {
  if (vertices.empty()) {
    boundsMin = boundsMax = {};
    return;
  }
  boundsMin = boundsMax = vertices[0].position;
  for (const V& v : vertices) {
    boundsMin = {std::min(boundsMin.x, v.position.x), std::min(boundsMin.y, v.position.y), std::min(boundsMin.z, v.position.z)};
    boundsMax = {std::max(boundsMax.x, v.position.x), std::max(boundsMax.y, v.position.y), std::max(boundsMax.z, v.position.z)};
  }
}

std::shared_ptr<const Mesh> Mesh::Primitive(PrimitiveType type) {
  static std::array<std::shared_ptr<const Mesh>, 6> cache;
  auto i = size_t(type);
  if (i >= cache.size()) i = 0;
  if (!cache[i]) cache[i] = Build(PrimitiveType(i));
  return cache[i];
}

bool FieldTraits<PrimitiveType>::Read(const JsonValue& v, PrimitiveType& out, LoadContext&) {
  static constexpr std::array kNames{"Box", "Plane", "Quad", "Cylinder", "Sphere", "Capsule"};
  if (v.isInteger()) {
    int64_t i = v.asInteger();
    if (i < 0 || i >= int64_t(kNames.size())) return false;
    out = PrimitiveType(i);
    return true;
  }
  if (!v.isString()) return false;
  std::string s = v.asString();
  for (size_t i = 0; i < kNames.size(); ++i)
    if (s == kNames[i]) {
      out = PrimitiveType(i);
      return true;
    }
  return false;
}

namespace render {
void RegisterMeshLoader() { Registry::RegisterAsset<Mesh>(LoadObj); }
}  // namespace render

}  // namespace dh
