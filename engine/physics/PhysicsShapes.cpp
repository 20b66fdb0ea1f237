// Shapes: the ShapeDesc makers, and Bullet shapes built from a ShapeDesc and its collider's
// scale (see the notes on scale in PhysicsWorld.h).
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/PhysicsWorldImpl.h"
#include "platform/Log.h"

namespace dh::phys {

namespace {
// Turns a shape description and a scale into a Bullet collision shape with an estimated volume, in
// two stages. The makers only record sizes; nothing is checked until BuildShape picks a builder by
// type. The builders bake the scale into the geometry and fill a BuiltShape on the side, which
// moves into the collider slot only after success. A mesh becomes a convex hull for a body and a
// triangle mesh otherwise.
ShapeDesc ShapeOfType(ShapeType type, Vec3 center) {
  ShapeDesc s;
  s.type = type;
  s.center = center;
  return s;
}
}  // namespace

ShapeDesc ShapeDesc::Box(Vec3 halfExtents, Vec3 center) {
  ShapeDesc s = ShapeOfType(ShapeType::Box, center);
  s.halfExtents = halfExtents;
  return s;
}
ShapeDesc ShapeDesc::Sphere(float radius, Vec3 center) {
  ShapeDesc s = ShapeOfType(ShapeType::Sphere, center);
  s.radius = radius;
  return s;
}
ShapeDesc ShapeDesc::Capsule(float radius, float height, Vec3 center) {
  ShapeDesc s = ShapeOfType(ShapeType::Capsule, center);
  s.radius = radius;
  s.height = height;
  return s;
}
ShapeDesc ShapeDesc::Mesh(std::vector<Vec3> vertices, std::vector<uint32_t> indices) {
  ShapeDesc s = ShapeOfType(ShapeType::Mesh, {});
  s.vertices = std::move(vertices);
  s.indices = std::move(indices);
  return s;
}

namespace {

// A Bullet shape built from a ShapeDesc, not yet given to its collider.
struct BuiltShape {
  std::unique_ptr<btCollisionShape> shape;
  // The mesh interface holds raw pointers into both vectors, so they must live as long as it does
  // and never reallocate once it exists.
  std::vector<float> vertices;  // a triangle mesh's, which `mesh` points into
  std::vector<int> indices;
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  float volume = 0;  // m³, estimate
};

// Returns false in every case, so a check can log and reject in one return statement.
bool Fail(const char* what, const std::string& why) {
  Log::Error(std::string("physics: ") + what + ": " + why);
  return false;
}

// `s` is the collider's scale, every component made positive.
bool BuildBox(const ShapeDesc& shape, Vec3 s, const char* what, BuiltShape& out) {
  Vec3 h = Scale(shape.halfExtents, s);
  // Written as !(x > 0) so that NaN is rejected too; Finite then catches infinity.
  if (!(h.x > 0 && h.y > 0 && h.z > 0) || !Finite(h)) return Fail(what, "box half extents must be positive");
  out.shape = std::make_unique<btBoxShape>(ToBt(h));
  out.volume = 8 * h.x * h.y * h.z;
  return true;
}

bool BuildSphere(const ShapeDesc& shape, Vec3 s, const char* what, BuiltShape& out) {
  // A sphere cannot stretch, so the largest axis wins: radius 0.5 at scale (1, 2, 3) gives 1.5.
  float r = shape.radius * std::max({s.x, s.y, s.z});
  if (!(r > 0) || !std::isfinite(r)) return Fail(what, "sphere radius must be positive");
  out.shape = std::make_unique<btSphereShape>(r);
  out.volume = 4.18879f * r * r * r;
  return true;
}

bool BuildCapsule(const ShapeDesc& shape, Vec3 s, const char* what, BuiltShape& out) {
  float r = shape.radius * std::max(s.x, s.z);
  float h = shape.height * s.y;
  if (!(r > 0) || !std::isfinite(r) || !std::isfinite(h)) return Fail(what, "capsule radius must be positive");
  // Bullet wants the length between the cap centres, while height includes the caps. Radius 0.5
  // and height 2 give 1; height 0.8 clamps to 0, which leaves a sphere.
  float cylinder = std::max(0.0f, h - 2 * r);
  out.shape = std::make_unique<btCapsuleShape>(r, cylinder);
  out.volume = kPi * r * r * cylinder + 4.18879f * r * r * r;
  return true;
}

bool MeshIsSound(const ShapeDesc& shape, const char* what) {
  const auto& v = shape.vertices;
  const auto& ix = shape.indices;
  if (v.empty() || ix.size() < 3 || ix.size() % 3 != 0)
    return Fail(what, "a mesh needs vertices and a multiple of three indices (at least one triangle)");
  // Bullet later reads the vertices through raw pointers, so an index out of range has to be
  // stopped here.
  for (uint32_t i : ix)
    if (i >= v.size())
      return Fail(what, "mesh index " + std::to_string(i) + " is past the last of " + std::to_string(v.size()) +
                            " vertices");
  for (const Vec3& p : v)
    if (!Finite(p)) return Fail(what, "mesh vertex is not a finite number");
  return true;
}

// A body can only carry convex shapes: the hull of the vertices.
void BuildHull(const ShapeDesc& shape, Vec3 s, BuiltShape& out) {
  const auto& v = shape.vertices;
  auto hull = std::make_unique<btConvexHullShape>();
  // Passing false puts off the bounds update for each point; the recalcLocalAabb call after the
  // loop does it once.
  for (const Vec3& p : v) hull->addPoint(ToBt(Scale(p, s)), false);
  hull->recalcLocalAabb();
  if (v.size() > 8) hull->optimizeConvexHull();
  hull->setMargin(kHullMargin);
  btVector3 mn, mx;
  hull->getAabb(btTransform::getIdentity(), mn, mx);
  btVector3 e = mx - mn;
  // The volume of the bounding box, margin included, not of the hull itself, so it overestimates
  // anything that isn't box-shaped.
  out.volume = std::max(1e-6f, e.x() * e.y() * e.z());
  out.shape = std::move(hull);
}

void BuildTriangleMesh(const ShapeDesc& shape, Vec3 s, BuiltShape& out) {
  const auto& v = shape.vertices;
  out.vertices.reserve(v.size() * 3);
  for (const Vec3& p : v) {
    Vec3 q = Scale(p, s);
    out.vertices.insert(out.vertices.end(), {q.x, q.y, q.z});
  }
  out.indices.assign(shape.indices.begin(), shape.indices.end());
  // Bullet keeps these pointers and copies nothing, so both vectors must be completely filled
  // first. The strides are in bytes.
  out.mesh = std::make_unique<btTriangleIndexVertexArray>(int(out.indices.size() / 3), out.indices.data(),
                                                          int(3 * sizeof(int)), int(v.size()), out.vertices.data(),
                                                          int(3 * sizeof(float)));
  // The constructor builds its tree from the vertex data at once; true selects quantized bounds.
  out.shape = std::make_unique<btBvhTriangleMeshShape>(out.mesh.get(), true);
  // A fixed value, not a measurement: this path serves colliders built without forBody, and the
  // volume only weighs a body's centre of mass.
  out.volume = 1;
}

}  // namespace

// On false the slot is unchanged and the reason is logged under the name in what.
bool PhysicsWorld::Impl::BuildShape(ColliderSlot& c, const ShapeDesc& shape, Vec3 scale, bool forBody,
                                    const char* what) {
  Vec3 s = Abs(scale);
  if (!Finite(s) || !Finite(shape.center)) return Fail(what, "scale or centre is not a finite number");
  BuiltShape built;
  bool ok = true;
  switch (shape.type) {
    case ShapeType::Box: ok = BuildBox(shape, s, what, built); break;
    case ShapeType::Sphere: ok = BuildSphere(shape, s, what, built); break;
    case ShapeType::Capsule: ok = BuildCapsule(shape, s, what, built); break;
    case ShapeType::Mesh:
      ok = MeshIsSound(shape, what);
      if (ok && forBody) BuildHull(shape, s, built);
      else if (ok) BuildTriangleMesh(shape, s, built);
      break;
  }
  if (!ok) return false;
  // Commit (the old shape goes only now, so a failed rebuild leaves the collider as it was).
  c.btShape = std::move(built.shape);
  // Moving a vector hands over its buffer, so the pointers inside the mesh interface stay valid.
  // For other shapes these are empty, which clears what a former mesh left.
  c.meshVertices = std::move(built.vertices);
  c.meshIndices = std::move(built.indices);
  c.meshInterface = std::move(built.mesh);
  // Uses the positive scale: centre x 1 at scale x -2 lands at +2, not mirrored.
  c.centerOffset = ToBt(Scale(shape.center, s));
  c.volume = std::max(built.volume, 1e-9f);
  c.shape = shape;
  // The signed scale and the unscaled shape are kept, not the baked sizes.
  c.scale = scale;
  return true;
}

}  // namespace dh::phys
