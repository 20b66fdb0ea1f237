// Queries: ray casts. The broadphase is walked along the ray and each collider met is tested
// exactly: boxes, spheres and capsules by their own formulas, other shapes by Bullet's ray test.
//
// [SECTION] Ray length        clipping to the bounds of the world
// [SECTION] Primitive tests   exact ray tests against box, sphere and capsule
// [SECTION] Broadphase walk   the candidates along the ray
// [SECTION] Query calls       the public ray casts
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "engine/physics/PhysicsWorldImpl.h"

namespace dh::phys {

//-----------------------------------------------------------------------------
// [SECTION] Ray length
//-----------------------------------------------------------------------------

// Length to cast along the unit direction: maxDistance, cut where the ray leaves the bounds of
// everything in the world. Negative when the ray misses those bounds.
float PhysicsWorld::Impl::ClipRay(const btVector3& from, const btVector3& dir, float maxDistance) const {
  float length = std::isfinite(maxDistance) ? std::min(maxDistance, kMaxRayDistance) : kMaxRayDistance;
  btVector3 mn, mx;
  broadphase.getBroadphaseAabb(mn, mx);
  btVector3 pad(1, 1, 1);
  mn -= pad;
  mx += pad;
  float t0 = 0, t1 = length;
  for (int axis = 0; axis < 3; ++axis) {
    float o = from[axis], d = dir[axis];
    if (std::fabs(d) < 1e-12f) {
      if (o < mn[axis] || o > mx[axis]) return -1;
      continue;
    }
    float inv = 1.0f / d;
    float ta = (mn[axis] - o) * inv, tb = (mx[axis] - o) * inv;
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return -1;
  }
  return t1;
}

//-----------------------------------------------------------------------------
// [SECTION] Primitive tests
//-----------------------------------------------------------------------------

namespace {

// Exact ray tests against the primitive shapes, in the shape's frame. A ray starting inside a
// shape does not hit it. `t` is the distance along the unit direction d, within [0, tmax].
bool RayBox(const btVector3& o, const btVector3& d, const btVector3& h, float tmax, float& t, btVector3& n) {
  if (std::fabs(o.x()) < h.x() && std::fabs(o.y()) < h.y() && std::fabs(o.z()) < h.z()) return false;
  float t0 = 0, t1 = tmax;
  int axis = -1;
  for (int i = 0; i < 3; ++i) {
    if (std::fabs(d[i]) < 1e-12f) {
      if (o[i] < -h[i] || o[i] > h[i]) return false;
      continue;
    }
    float inv = 1.0f / d[i];
    float ta = (-h[i] - o[i]) * inv, tb = (h[i] - o[i]) * inv;
    if (ta > tb) std::swap(ta, tb);
    if (ta > t0) {
      t0 = ta;
      axis = i;
    }
    t1 = std::min(t1, tb);
    if (t0 > t1) return false;
  }
  if (axis < 0) return false;  // touching at the origin
  t = t0;
  n.setValue(0, 0, 0);
  n[axis] = d[axis] > 0 ? -1.0f : 1.0f;
  return true;
}

// Sphere of radius r at c.
bool RaySphere(const btVector3& o, const btVector3& d, const btVector3& c, float r, float tmax, float& t,
               btVector3& n) {
  btVector3 m = o - c;
  float cc = m.length2() - r * r;
  if (cc < 0) return false;  // inside
  float b = m.dot(d);
  if (b > 0) return false;   // outside and pointing away
  float disc = b * b - cc;
  if (disc < 0) return false;
  float hit = -b - std::sqrt(disc);
  if (hit < 0 || hit > tmax) return false;
  t = hit;
  n = (m + d * hit) / r;
  return true;
}

// Capsule along Y: segment from -half to +half, radius r.
bool RayCapsule(const btVector3& o, const btVector3& d, float half, float r, float tmax, float& t, btVector3& n) {
  // Inside: distance from the origin to the segment below r.
  float cy = std::clamp(o.y(), -half, half);
  if ((o - btVector3(0, cy, 0)).length2() < r * r) return false;
  float best = tmax + 1;
  btVector3 bestN;
  // Side: the infinite cylinder x² + z² = r², kept where |y| <= half.
  float a = d.x() * d.x() + d.z() * d.z();
  if (a > 1e-12f) {
    float b = o.x() * d.x() + o.z() * d.z();
    float c = o.x() * o.x() + o.z() * o.z() - r * r;
    float disc = b * b - a * c;
    if (disc >= 0) {
      float hit = (-b - std::sqrt(disc)) / a;
      if (hit >= 0 && hit <= tmax) {
        float y = o.y() + d.y() * hit;
        if (y >= -half && y <= half) {
          best = hit;
          bestN = btVector3(o.x() + d.x() * hit, 0, o.z() + d.z() * hit) / r;
        }
      }
    }
  }
  for (float end : {-half, half}) {
    float hit;
    btVector3 nn;
    if (RaySphere(o, d, btVector3(0, end, 0), r, tmax, hit, nn) && hit < best) {
      best = hit;
      bestN = nn;
    }
  }
  if (best > tmax) return false;
  t = best;
  n = bestN;
  return true;
}

//-----------------------------------------------------------------------------
// [SECTION] Broadphase walk
//-----------------------------------------------------------------------------

// Bullet's own ray test for the other shapes (triangle meshes, hulls).
struct SingleShapeRay : btCollisionWorld::RayResultCallback {
  float fraction = 1;
  btVector3 normal{0, 0, 0};
  bool found = false;
  SingleShapeRay() { m_flags = btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest; }
  btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
    if (r.m_hitFraction >= fraction) return m_closestHitFraction;
    fraction = r.m_hitFraction;
    normal = normalInWorldSpace ? r.m_hitNormalLocal : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    found = true;
    m_closestHitFraction = fraction;
    m_collisionObject = r.m_collisionObject;
    return fraction;
  }
};

// Walks the broadphase along the ray and tests each candidate collider's shape exactly.
struct RayQuery : btBroadphaseRayCallback {
  const PhysicsWorld::Impl& impl;
  btVector3 from, dir;
  float length;
  uint32_t mask;
  bool hitTriggers;
  bool all;
  int excludeBody;
  struct Hit {
    int collider;
    float distance;
    btVector3 normal;
  };
  std::vector<Hit> hits;  // all: every collider hit; closest: the nearest only

  RayQuery(const PhysicsWorld::Impl& i, const btVector3& f, const btVector3& d, float len, uint32_t m, bool t, bool a,
           int ex)
      : impl(i), from(f), dir(d), length(len), mask(m), hitTriggers(t), all(a), excludeBody(ex) {
    for (int k = 0; k < 3; ++k) {
      m_rayDirectionInverse[k] = d[k] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / d[k];
      m_signs[k] = m_rayDirectionInverse[k] < 0;
    }
    m_lambda_max = len;
  }

  float Limit() const { return !all && !hits.empty() ? hits.front().distance : length; }

  void Offer(int ci, float distance, const btVector3& normal) {
    if (all) {
      hits.push_back({ci, distance, normal});
    } else if (hits.empty() || distance < hits.front().distance) {
      hits.assign(1, {ci, distance, normal});
    }
  }

  void TestShape(int ci, btCollisionObject* obj, const btTransform& shapeWorld) {
    const ColliderSlot& c = impl.colliders[ci];
    if (!((mask >> c.layer) & 1u) || (c.isVolume && !hitTriggers)) return;
    const btCollisionShape* shape = c.btShape.get();
    float limit = Limit();
    float t = 0;
    btVector3 n;
    bool hit = false;
    int type = shape->getShapeType();
    if (type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE) {
      btTransform inv = shapeWorld.inverse();
      btVector3 o = inv * from;
      btVector3 d = inv.getBasis() * dir;
      if (type == BOX_SHAPE_PROXYTYPE) {
        hit = RayBox(o, d, static_cast<const btBoxShape*>(shape)->getHalfExtentsWithMargin(), limit, t, n);
      } else if (type == SPHERE_SHAPE_PROXYTYPE) {
        hit = RaySphere(o, d, btVector3(0, 0, 0), static_cast<const btSphereShape*>(shape)->getRadius(), limit, t, n);
      } else {
        auto* cap = static_cast<const btCapsuleShape*>(shape);
        hit = RayCapsule(o, d, cap->getHalfHeight(), cap->getRadius(), limit, t, n);
      }
      if (hit) n = shapeWorld.getBasis() * n;
    } else {
      SingleShapeRay single;
      btTransform a(btQuaternion::getIdentity(), from), b(btQuaternion::getIdentity(), from + dir * limit);
      btCollisionWorld::rayTestSingle(a, b, obj, shape, shapeWorld, single);
      if (single.found) {
        hit = true;
        t = single.fraction * limit;
        n = single.normal;
      }
    }
    if (hit) Offer(ci, t, n);
  }

  bool process(const btBroadphaseProxy* proxy) override {
    auto* obj = static_cast<btCollisionObject*>(proxy->m_clientObject);
    if (!impl.ObjectMayMatch(obj, mask, hitTriggers, excludeBody)) return true;
    int kind = obj->getUserIndex2();
    if (kind == kKindCollider) {
      TestShape(obj->getUserIndex(), obj, obj->getWorldTransform());
    } else if (kind == kKindBody) {
      const BodySlot& b = impl.bodies[obj->getUserIndex()];
      if (b.single >= 0) {
        TestShape(b.single, obj, obj->getWorldTransform());
      } else if (b.compound) {
        for (int k = 0; k < b.compound->getNumChildShapes(); ++k)
          TestShape(b.compound->getChildShape(k)->getUserIndex(), obj,
                    obj->getWorldTransform() * b.compound->getChildTransform(k));
      }
    }
    return true;
  }
};

}  // namespace

void PhysicsWorld::Impl::CastRay(Vec3 origin, Vec3 direction, float maxDistance, uint32_t mask,
                                 TriggerQuery triggers, bool all, int excludeBody, std::vector<RayHit>& out) const {
  out.clear();
  float dirLength = direction.Length();
  if (!(dirLength > 1e-12f) || !Finite(origin) || !Finite(direction) || !(maxDistance > 0)) return;
  btVector3 from = ToBt(origin);
  btVector3 dir = ToBt(direction / dirLength);
  float length = ClipRay(from, dir, maxDistance);
  if (!(length > 0)) return;
  bool hitTriggers = triggers == TriggerQuery::UseGlobal ? queriesHitTriggers : triggers == TriggerQuery::Hit;
  RayQuery query(*this, from, dir, length, mask, hitTriggers, all, excludeBody);
  const_cast<btDbvtBroadphase&>(broadphase).rayTest(from, from + dir * length, query);
  if (query.hits.empty()) return;
  // Nearest first; one hit per collider (a mesh can be crossed several times).
  std::sort(query.hits.begin(), query.hits.end(), [](const auto& x, const auto& y) {
    return x.distance != y.distance ? x.distance < y.distance : x.collider < y.collider;
  });
  std::vector<int> seen;
  for (const auto& h : query.hits) {
    if (std::find(seen.begin(), seen.end(), h.collider) != seen.end()) continue;
    seen.push_back(h.collider);
    RayHit hit;
    hit.collider = IdOfCollider(h.collider);
    hit.colliderUser = colliders[h.collider].user;
    int b = colliders[h.collider].body;
    hit.bodyUser = b >= 0 ? bodies[b].user : nullptr;
    hit.distance = h.distance;
    hit.point = FromBt(from + dir * h.distance);
    btVector3 n = h.normal;
    if (n.length2() > 1e-12f) n.normalize();
    hit.normal = FromBt(n);
    out.push_back(hit);
    if (!all) break;
  }
}

//-----------------------------------------------------------------------------
// [SECTION] Query calls
//-----------------------------------------------------------------------------

std::optional<RayHit> PhysicsWorld::CastRay(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                            TriggerQuery triggers) const {
  std::vector<RayHit> out;
  impl_->CastRay(origin, direction, maxDistance, layerMask, triggers, false, -1, out);
  if (out.empty()) return std::nullopt;
  return out.front();
}

std::vector<RayHit> PhysicsWorld::CastRayAll(Vec3 origin, Vec3 direction, float maxDistance, uint32_t layerMask,
                                             TriggerQuery triggers) const {
  std::vector<RayHit> out;
  impl_->CastRay(origin, direction, maxDistance, layerMask, triggers, true, -1, out);
  return out;
}

}  // namespace dh::phys
