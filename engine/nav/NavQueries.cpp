// Point queries on the navigation mesh: the polygon a point stands on, straight paths and their
// lengths, ray casts over the surface and paths planned at once (no agent involved).
#include <DetourNavMeshQuery.h>

#include <algorithm>
#include <cfloat>

#include "engine/nav/NavWorld.h"
#include "engine/nav/NavWorldState.h"

namespace dh::nav {
namespace {

// Finds the polygon a point stands on: like Detour's nearest-polygon search, but a point up to
// `lift` metres above a floor counts as standing on it, so an eye-height point snaps to the floor
// under it and not to the floor above.
class SnapQuery : public dtPolyQuery {
 public:
  SnapQuery(const dtNavMeshQuery& q, Vec3 p, float lift) : q_(q), p_(p), lift_(lift) {}

  // The search may hand over its candidates in several batches, so the best one is kept in members
  // across calls. The strict comparison below means that of two equally near polygons the first
  // one seen wins.
  void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override {
    for (int i = 0; i < count; ++i) {
      float c[3];
      bool over = false;
      if (dtStatusFailed(q_.closestPointOnPoly(refs[i], F(p_), c, &over))) continue;
      const float dy = p_.y - c[1];
      // With a lift of 2 m, a point 1.6 m above one floor and 1.2 m below the next scores 0 for
      // the lower and 1.44 for the upper, so the lower wins. Only height beyond the lift counts.
      const float vertical = dy >= 0 ? std::max(0.0f, dy - lift_) : -dy;
      // A point directly over or under the polygon has no sideways distance, so height alone
      // decides.
      const float dx = over ? 0.0f : p_.x - c[0];
      const float dz = over ? 0.0f : p_.z - c[2];
      const float d = dx * dx + dz * dz + vertical * vertical;
      if (d < bestD_) {
        bestD_ = d;
        best_ = refs[i];
        bestPoint_ = V(c);
      }
    }
  }
  dtPolyRef Best() const { return best_; }
  Vec3 BestPoint() const { return bestPoint_; }

 private:
  const dtNavMeshQuery& q_;
  Vec3 p_;
  float lift_;
  // 0 is Detour's null reference; Snap reads it as "nothing found".
  dtPolyRef best_ = 0;
  float bestD_ = FLT_MAX;
  Vec3 bestPoint_;
};

}  // namespace

// The outputs are written only on success, so callers must check the result before using them.
bool NavWorld::State::Snap(Vec3 p, dtPolyRef* ref, Vec3* point) const {
  if (!query || !Finite(p)) return false;
  SnapQuery sq(*query, p, settings.agentHeight);
  query->queryPolygons(F(p), F(crowdSettings.snapHalfExtents), &filter, &sq);
  if (!sq.Best()) return false;
  *ref = sq.Best();
  *point = sq.BestPoint();
  return true;
}

// Returns infinity on failure, which FindPath tests for and Remaining passes on as the distance.
// Corners are appended to `out`, not replacing what it holds.
float StraightPath(const dtNavMeshQuery& q, Vec3 from, Vec3 to, const dtPolyRef* path, int n,
                   std::vector<Vec3>* out) {
  float corners[kMaxPathPolys * 3];
  int count = 0;
  if (n <= 0 ||
      dtStatusFailed(q.findStraightPath(F(from), F(to), path, n, corners, nullptr, nullptr, &count,
                                        kMaxPathPolys)) ||
      count == 0)
    return kInfinity;
  float length = 0;
  Vec3 prev = from;
  if (out) out->push_back(from);
  for (int i = 0; i < count; ++i) {
    Vec3 c = V(corners + 3 * i);
    length += Distance(prev, c);
    // The first corner normally repeats the start, already pushed above, so it is skipped when
    // within 0.1 mm of it.
    if (out && (i > 0 || Distance(c, from) > 1e-4f)) out->push_back(c);
    prev = c;
  }
  return length;
}

std::optional<Vec3> NavWorld::NearestPoint(Vec3 point) const {
  dtPolyRef ref = 0;
  Vec3 p;
  if (!state_->Snap(point, &ref, &p)) return std::nullopt;
  return p;
}

bool NavWorld::CastRay(Vec3 from, Vec3 to, Vec3* stop) const {
  const State& w = *state_;
  dtPolyRef ref = 0;
  Vec3 start;
  if (!Finite(to) || !w.Snap(from, &ref, &start)) {
    if (stop) *stop = from;
    return false;
  }
  float t = 0;
  float normal[3];
  dtPolyRef visited[kMaxPathPolys];
  int nvisited = 0;
  if (dtStatusFailed(w.query->raycast(ref, F(start), F(to), &w.filter, &t, normal, visited,
                                      &nvisited, kMaxPathPolys))) {
    if (stop) *stop = start;
    return false;
  }
  // Detour leaves t at FLT_MAX when the ray reaches its end without meeting an edge.
  if (t == FLT_MAX) {
    if (stop) *stop = to;
    return true;
  }
  // Here t is the fraction of the way covered: 0.3 on a 10 m ray stops 3 m from the start.
  if (stop) *stop = Lerp(start, to, t);
  return false;
}

PathStatus NavWorld::FindPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const {
  const State& w = *state_;
  corners.clear();
  dtPolyRef startRef = 0, endRef = 0;
  Vec3 start, end;
  if (!w.Snap(from, &startRef, &start) || !w.Snap(to, &endRef, &end)) return PathStatus::Invalid;
  dtPolyRef path[kMaxPathPolys];
  int n = 0;
  const dtStatus st =
      w.query->findPath(startRef, endRef, F(start), F(end), &w.filter, path, &n, kMaxPathPolys);
  if (dtStatusFailed(st) || n == 0) return PathStatus::Invalid;
  // Detour still succeeds when the goal is out of reach or the path buffer fills up; the last
  // polygon then differs from the goal's.
  const bool partial = path[n - 1] != endRef;
  if (partial) {
    float c[3];
    if (dtStatusFailed(w.query->closestPointOnPoly(path[n - 1], F(end), c, nullptr)))
      return PathStatus::Invalid;
    // The corners must end on the last polygon reached, not at the unreachable goal.
    end = V(c);
  }
  if (!Finite(StraightPath(*w.query, start, end, path, n, &corners))) return PathStatus::Invalid;
  return partial ? PathStatus::Partial : PathStatus::Complete;
}

float PathLength(std::span<const Vec3> corners) {
  float length = 0;
  // Starting at 1 makes an empty or one-point polyline measure 0.
  for (size_t i = 1; i < corners.size(); ++i) length += Distance(corners[i - 1], corners[i]);
  return length;
}

}  // namespace dh::nav
