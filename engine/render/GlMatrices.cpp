// The renderer's matrices: 4x4 products, the view and projection of a camera, and where a
// renderer draws (its model and normal matrices and the sphere around it).
//
// The world is left-handed (+X right, +Y up, +Z forward); the view matrix mirrors Z into
// OpenGL's right-handed eye space, so the game's clockwise front faces stay clockwise on
// screen (glFrontFace(GL_CW)).
#include <algorithm>
#include <cmath>

#include "engine/render/GlRenderer.h"
#include "engine/render/GlRendererState.h"

namespace dh::render {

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

}  // namespace

Mat4 ViewProjection(const Camera& camera, float aspect) {
  Transform* t = camera.transform();
  float zNear = std::max(camera.nearPlane, 1e-3f);
  float zFar = std::max(camera.farPlane, zNear * 2);
  return Perspective(camera.fieldOfView, aspect, zNear, zFar) * View(t->position(), t->rotation());
}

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

}  // namespace dh::render
