// Navigation world on Recast (baking), Detour (mesh and queries) and DetourCrowd (agents).
//
// Index of this file
//   [SECTION] Constants, conversions, small helpers
//   [SECTION] Impl: the mesh, the crowd, doors and agent slots
//   [SECTION] Baking
//   [SECTION] Doors
//   [SECTION] Agents
//   [SECTION] Step
//   [SECTION] Queries

#include "engine/nav/NavWorld.h"

#include <DetourCommon.h>
#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/Log.h"

namespace dh::nav {
namespace {

//-----------------------------------------------------------------------------------------------
// [SECTION] Constants, conversions, small helpers
//-----------------------------------------------------------------------------------------------

static_assert(sizeof(Vec3) == 3 * sizeof(float), "Vec3 is handed to Recast as float triples");

// Polygon areas and flags of the baked mesh.
constexpr unsigned char kAreaGround = RC_WALKABLE_AREA;
constexpr unsigned char kAreaDoor = 1;
constexpr unsigned short kFlagWalk = 0x01;  // every polygon
constexpr unsigned short kFlagDoor = 0x02;  // a door's polygon
constexpr unsigned short kFlagShut = 0x04;  // a door's polygon while the door is not passable

constexpr int kMaxPathPolys = 256;      // longest corridor / query path, polygons
constexpr int kQueryNodes = 4096;       // search nodes of the world's own query object
constexpr int kMaxGridCells = 2048;     // per side of the bake grid
constexpr float kMaxStep = 0.05f;       // s; longer Step(dt) calls are split
constexpr int kMaxSubsteps = 10;

const float* F(const Vec3& v) { return &v.x; }
Vec3 V(const float* f) { return {f[0], f[1], f[2]}; }

bool Finite(float f) { return std::isfinite(f); }
bool Finite(Vec3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

float Horizontal(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

void LogBakeError(const std::string& what) { Log::Error("navigation bake failed: " + what); }

// Forwards Recast's own complaints to the engine log.
class BuildContext : public rcContext {
 public:
  BuildContext() : rcContext(true) { enableTimer(false); }

 protected:
  void doLog(const rcLogCategory category, const char* msg, const int len) override {
    const std::string line(msg, len);
    if (category == RC_LOG_ERROR) Log::Error("navigation (Recast): " + line);
    // Warnings flag mesh trouble (a contour it could not triangulate...); buffer growth is not.
    else if (category == RC_LOG_WARNING && line.find("Expanding") == std::string::npos)
      Log::Info("navigation (Recast): " + line);
  }
};

// Owning wrappers for the Recast build products.
struct HeightfieldDel { void operator()(rcHeightfield* p) const { rcFreeHeightField(p); } };
struct CompactDel { void operator()(rcCompactHeightfield* p) const { rcFreeCompactHeightfield(p); } };
struct ContourDel { void operator()(rcContourSet* p) const { rcFreeContourSet(p); } };
struct PolyMeshDel { void operator()(rcPolyMesh* p) const { rcFreePolyMesh(p); } };
struct DetailDel { void operator()(rcPolyMeshDetail* p) const { rcFreePolyMeshDetail(p); } };
struct NavMeshDel { void operator()(dtNavMesh* p) const { dtFreeNavMesh(p); } };
struct QueryDel { void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); } };
struct CrowdDel { void operator()(dtCrowd* p) const { dtFreeCrowd(p); } };

using NavMeshPtr = std::unique_ptr<dtNavMesh, NavMeshDel>;
using QueryPtr = std::unique_ptr<dtNavMeshQuery, QueryDel>;
using CrowdPtr = std::unique_ptr<dtCrowd, CrowdDel>;

// Finds the polygon a point stands on: like Detour's nearest-polygon search, but a point up to
// `lift` metres above a floor counts as standing on it, so an eye-height point snaps to the floor
// under it and not to the floor above.
class SnapQuery : public dtPolyQuery {
 public:
  SnapQuery(const dtNavMeshQuery& q, Vec3 p, float lift) : q_(q), p_(p), lift_(lift) {}

  void process(const dtMeshTile*, dtPoly**, dtPolyRef* refs, int count) override {
    for (int i = 0; i < count; ++i) {
      float c[3];
      bool over = false;
      if (dtStatusFailed(q_.closestPointOnPoly(refs[i], F(p_), c, &over))) continue;
      const float dy = p_.y - c[1];
      const float vertical = dy >= 0 ? std::max(0.0f, dy - lift_) : -dy;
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
  dtPolyRef best_ = 0;
  float bestD_ = FLT_MAX;
  Vec3 bestPoint_;
};

// Sums a straight path (Detour's corner list) into a length and, optionally, a polyline.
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
    if (out && (i > 0 || Distance(c, from) > 1e-4f)) out->push_back(c);
    prev = c;
  }
  return length;
}

bool InFlight(unsigned char state) {
  return state == DT_CROWDAGENT_TARGET_REQUESTING ||
         state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

AgentParams Sanitized(AgentParams a, float maxRadius) {
  const AgentParams d;
  auto pick = [](float v, float fallback, float lo, float hi) {
    return Finite(v) ? std::clamp(v, lo, hi) : fallback;
  };
  a.radius = pick(a.radius, std::min(d.radius, maxRadius), 0.01f, maxRadius);
  a.height = pick(a.height, d.height, 0.01f, 1000.0f);
  a.speed = pick(a.speed, d.speed, 0.0f, 1000.0f);
  a.acceleration = pick(a.acceleration, d.acceleration, 0.01f, 10000.0f);
  a.stopDistance = pick(a.stopDistance, d.stopDistance, 0.0f, 1000.0f);
  return a;
}

dtCrowdAgentParams CrowdParams(const AgentParams& a) {
  dtCrowdAgentParams p;
  std::memset(&p, 0, sizeof p);
  p.radius = a.radius;
  p.height = a.height;
  p.maxAcceleration = a.acceleration;
  p.maxSpeed = a.speed;
  p.collisionQueryRange = a.radius * 12.0f;
  p.pathOptimizationRange = a.radius * 30.0f;
  p.separationWeight = 2.0f;
  // Avoidance and separation are switched per step, see Impl::Steer.
  p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  return p;
}

void SetupFilter(dtQueryFilter& f) {
  f.setIncludeFlags(kFlagWalk);
  f.setExcludeFlags(kFlagShut);
}

// A door box widened to at least one cell each way, as a footprint and a height range.
struct DoorFootprint {
  float corners[4 * 3];
  float hmin, hmax;
};

Vec3 DoorHalf(const DoorVolume& d, float cell) {
  return {std::max(std::abs(d.halfExtents.x), cell), std::abs(d.halfExtents.y),
          std::max(std::abs(d.halfExtents.z), cell)};
}

DoorFootprint Footprint(const DoorVolume& d, float cell, float climb) {
  const Vec3 h = DoorHalf(d, cell);
  const Quat r = Quat::FromAxisAngle(d.yawDegrees, Vec3::Up());
  const Vec3 local[4] = {{-h.x, 0, -h.z}, {h.x, 0, -h.z}, {h.x, 0, h.z}, {-h.x, 0, h.z}};
  DoorFootprint f;
  for (int i = 0; i < 4; ++i) {
    Vec3 w = d.center + r * local[i];
    f.corners[3 * i] = w.x;
    f.corners[3 * i + 1] = w.y;
    f.corners[3 * i + 2] = w.z;
  }
  f.hmin = d.center.y - h.y - climb;
  f.hmax = d.center.y + h.y;
  return f;
}

// How far `p` lies outside the door box (0 inside), horizontally in the door's frame.
float OutsideDoor(const DoorVolume& d, float cell, Vec3 p) {
  const Vec3 h = DoorHalf(d, cell);
  const Vec3 local = Quat::FromAxisAngle(-d.yawDegrees, Vec3::Up()) * (p - d.center);
  const float ox = std::max(0.0f, std::abs(local.x) - h.x);
  const float oz = std::max(0.0f, std::abs(local.z) - h.z);
  const float oy = std::max(0.0f, std::abs(local.y) - h.y - 1.0f);
  return std::sqrt(ox * ox + oy * oy + oz * oz);
}

struct TileGrid;   // see Baking
struct BakeInput;

}  // namespace

//-----------------------------------------------------------------------------------------------
// [SECTION] Impl: the mesh, the crowd, doors and agent slots
//-----------------------------------------------------------------------------------------------

struct NavWorld::Impl {
  struct Door {
    DoorVolume volume;
    bool passable = true;
    std::vector<dtPolyRef> polys;  // of the current mesh
  };

  struct Agent {
    uint32_t generation = 1;
    bool used = false;
    int crowd = -1;  // index in the dtCrowd
    AgentParams params;
    bool stopped = false;
    bool hasTarget = false;  // a destination was accepted and not reset
    bool pending = false;    // requested, not planned by a Step yet
    bool deferred = false;   // a newer destination waits for the plan in flight
    Vec3 requested;          // destination as given
    Vec3 target;             // destination snapped onto the mesh
    dtPolyRef targetRef = 0;
    Vec3 position;           // last known, to put the agent back after a re-bake
    mutable bool distanceValid = false;
    mutable float distance = 0;
    Vec3 before;           // where the current step found it (see Unstick)
    float blockedFor = 0;  // s the agent has wanted to walk but stood, with another agent close
    float rightOfWay = 0;  // s left in which it walks on as if alone (see Notes: standoffs)
  };

  CrowdSettings crowdSettings;
  BakeSettings settings;
  NavMeshPtr mesh;
  QueryPtr query;
  CrowdPtr crowd;
  dtQueryFilter filter;
  int polyCount = 0;
  std::vector<Door> doors;
  std::vector<Agent> agents;

  Agent* Find(AgentId id) {
    if (id.slot >= agents.size()) return nullptr;
    Agent& a = agents[id.slot];
    return a.used && a.generation == id.generation ? &a : nullptr;
  }
  const Agent* Find(AgentId id) const { return const_cast<Impl*>(this)->Find(id); }

  dtCrowdAgent* CrowdAgent(const Agent& a) const {
    return crowd && a.crowd >= 0 ? crowd->getEditableAgent(a.crowd) : nullptr;
  }

  bool Snap(Vec3 p, dtPolyRef* ref, Vec3* point) const {
    if (!query || !Finite(p)) return false;
    SnapQuery sq(*query, p, settings.agentHeight);
    query->queryPolygons(F(p), F(crowdSettings.snapHalfExtents), &filter, &sq);
    if (!sq.Best()) return false;
    *ref = sq.Best();
    *point = sq.BestPoint();
    return true;
  }

  // A polygon inside several door boxes (planks nailed across a door) is shut while any of
  // them is.
  void ApplyDoorFlags(const Door& d) {
    if (!mesh) return;
    for (dtPolyRef ref : d.polys) {
      bool shut = !d.passable;
      for (const Door& other : doors)
        if (!shut && &other != &d && !other.passable && std::find(other.polys.begin(), other.polys.end(), ref) != other.polys.end())
          shut = true;
      mesh->setPolyFlags(ref, kFlagWalk | kFlagDoor | (shut ? kFlagShut : 0));
    }
  }

  // Asks the crowd for a path to `target`. `replan` forces a fresh plan (doors changed);
  // otherwise a destination that moved only a little is slid along the mesh in place, and a
  // request made while a plan is in flight waits for it, so a destination set every frame still
  // gets planned.
  bool Request(Agent& a, Vec3 target, bool replan) {
    dtCrowdAgent* ca = CrowdAgent(a);
    if (!ca || ca->state == DT_CROWDAGENT_STATE_INVALID) return false;
    dtPolyRef ref = 0;
    Vec3 point;
    if (!Snap(target, &ref, &point)) return false;
    a.requested = target;
    a.target = point;
    a.targetRef = ref;
    a.hasTarget = true;
    a.pending = true;
    a.distanceValid = false;
    if (!replan) {
      if (ca->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
          ca->targetState == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH) {
        a.deferred = true;
        return true;
      }
      if (SlideTarget(a, *ca)) return true;
    }
    a.deferred = false;
    return crowd->requestMoveTarget(a.crowd, ref, F(point));
  }

  // Moves the end of a complete, settled path to the new destination when it is a short walk
  // over the mesh from the old one (a chased target creeping along).
  bool SlideTarget(Agent& a, dtCrowdAgent& ca) {
    if (ca.targetState != DT_CROWDAGENT_TARGET_VALID) return false;
    if (ca.corridor.getLastPoly() != ca.targetRef) return false;  // partial path
    if (Horizontal(V(ca.corridor.getTarget()), a.target) > 1.0f) return false;
    if (!ca.corridor.moveTargetPosition(F(a.target), query.get(), &filter)) return false;
    const Vec3 reached = V(ca.corridor.getTarget());
    if (ca.corridor.getLastPoly() != a.targetRef || Horizontal(reached, a.target) > 0.01f) {
      // Could not slide all the way; the full request that follows replaces this corridor.
      return false;
    }
    ca.targetRef = a.targetRef;
    dtVcopy(ca.targetPos, F(a.target));
    a.deferred = false;
    return true;
  }

  float Remaining(const Agent& a) const {
    if (!a.hasTarget) return 0.0f;
    if (a.pending) return kInfinity;
    const dtCrowdAgent* ca = CrowdAgent(a);
    if (!ca || ca->targetState == DT_CROWDAGENT_TARGET_NONE ||
        ca->targetState == DT_CROWDAGENT_TARGET_FAILED)
      return kInfinity;
    if (!a.distanceValid) {
      a.distance = StraightPath(*query, V(ca->corridor.getPos()), V(ca->corridor.getTarget()),
                                ca->corridor.getPath(), ca->corridor.getPathCount(), nullptr);
      a.distanceValid = true;
    }
    return a.distance;
  }

  // Sets the crowd agent's top speed and steering for the coming step.
  //  - Speed: full, or a braking curve that brings the agent to rest `stopDistance` before
  //    the path end, or 0 when it should stand.
  //  - Avoidance: the crowd's velocity sampling also steers clear of walls, which slows agents to
  //    a crawl along corridors and round corners, and near the path end it (and the separation
  //    push) wins over the last few centimetres, leaving agents short of their goal. Agents
  //    follow the mesh anyway, so both are on only while another agent is close and the end of
  //    the path is not.
  void Steer(const Agent& a, dtCrowdAgent& ca) const {
    constexpr unsigned char kAvoidFlags = DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
    const AgentParams& p = a.params;
    ca.params.updateFlags = CrowdParams(p).updateFlags;
    // With the right of way the agent sees no neighbours: it neither steers round nor is pushed
    // by the others, while they still give way to it.
    ca.params.collisionQueryRange = a.rightOfWay > 0 ? 0.0f : CrowdParams(p).collisionQueryRange;
    const bool mayAvoid = p.avoidOthers && ca.nneis > 0 && a.rightOfWay <= 0;
    if (a.stopped || ca.targetState == DT_CROWDAGENT_TARGET_NONE ||
        ca.targetState == DT_CROWDAGENT_TARGET_FAILED) {
      ca.params.maxSpeed = 0.0f;
      return;
    }
    if (InFlight(ca.targetState) || a.pending) {
      ca.params.maxSpeed = p.speed;
      if (mayAvoid) ca.params.updateFlags |= kAvoidFlags;
      return;
    }
    const float speedNow = std::sqrt(dtVlenSqr(ca.vel));
    const float brakeDistance = (speedNow * speedNow + p.speed * p.speed) / (2 * p.acceleration);
    // Cheap lower bound from the crowd's corner list; the exact length only near the end.
    const bool endInCorners =
        ca.ncorners > 0 && (ca.cornerFlags[ca.ncorners - 1] & DT_STRAIGHTPATH_END);
    float bound = 0;
    Vec3 prev = V(ca.npos);
    for (int i = 0; i < ca.ncorners; ++i) {
      const Vec3 c = V(ca.cornerVerts + 3 * i);
      bound += Distance(prev, c);
      prev = c;
    }
    const float farEnough = p.stopDistance + brakeDistance + 1.0f;
    const float length = !endInCorners && bound > farEnough ? bound : Remaining(a);
    if (mayAvoid && length > farEnough) ca.params.updateFlags |= kAvoidFlags;
    const float left = length - p.stopDistance;
    ca.params.maxSpeed = left > 0.0f ? std::min(p.speed, std::sqrt(2.0f * p.acceleration * left))
                                     : 0.0f;
  }

  // Two agents that meet where there is no room to pass (a doorway, a narrow corridor, a stair)
  // stop in front of each other: the crowd's avoidance finds no safe velocity for either. Once
  // an agent that wants to walk has stood for kStandoffTime with another agent close, the one
  // of the two with the lower slot gets the right of way for kRightOfWayTime: it walks on as
  // if alone, and the other, still avoiding and pushed by the crowd's collision pass, backs
  // off and steps aside. In a dead end the two overlap for a moment and pass.
  static constexpr float kStandoffTime = 0.6f;
  static constexpr float kRightOfWayTime = 4.0f;

  void ResolveStandoffs(float h) {
    for (size_t i = 0; i < agents.size(); ++i) {
      Agent& a = agents[i];
      if (!a.used) continue;
      const dtCrowdAgent* ca = CrowdAgent(a);
      if (a.rightOfWay > 0) a.rightOfWay = std::max(0.0f, a.rightOfWay - h);
      // Steer left the top speed it wants in the crowd's params: near the path end (braking, or
      // waiting at a shut door) it is low, and standing there is no standoff.
      const bool wantsToWalk = ca && !a.stopped && ca->targetState == DT_CROWDAGENT_TARGET_VALID &&
                               a.params.speed > 0 && ca->ncorners > 0 &&
                               ca->params.maxSpeed > 0.5f * a.params.speed;
      const float speed = ca ? std::sqrt(dtVlenSqr(ca->vel)) : 0.0f;
      if (!wantsToWalk || speed > 0.15f * a.params.speed || ca->nneis == 0) {
        a.blockedFor = 0;
        continue;
      }
      a.blockedFor += h;
      if (a.blockedFor < kStandoffTime) continue;
      // The nearest neighbour is the other side of the standoff.
      const dtCrowdAgent* other = crowd->getAgent(ca->neis[0].idx);
      Agent* b = nullptr;
      for (Agent& cand : agents)
        if (cand.used && cand.crowd == ca->neis[0].idx) b = &cand;
      if (!other || !b) continue;
      if (a.rightOfWay > 0 || b->rightOfWay > 0) continue;  // already being resolved
      Agent& first = (&a - agents.data()) < (b - agents.data()) ? a : *b;
      first.rightOfWay = kRightOfWayTime;
      a.blockedFor = b->blockedFor = 0;
    }
  }
  // An agent standing exactly on a corner of the mesh's outline whose path runs on along the
  // outline's edge (round a door jamb, hugging the wall) gets no step at all from the surface
  // walk: the line it should follow lies on the boundary, and the crowd clamps every move back to
  // where it stands, for good, while its velocity still says it walks. When an agent that was
  // given a real velocity moved less than a tenth of it, it is slid a few centimetres into the
  // next polygon of its path (towards that polygon's centre), off the outline, and walks on from
  // there in the next step.
  void Unstick(const Agent& a, dtCrowdAgent& ca, float h) const {
    if (a.stopped || ca.state != DT_CROWDAGENT_STATE_WALKING || ca.targetState != DT_CROWDAGENT_TARGET_VALID) return;
    const float speed = std::sqrt(dtVlenSqr(ca.vel));
    if (speed < 0.1f * a.params.speed || speed < 0.05f) return;
    if (Horizontal(a.before, V(ca.npos)) > 0.1f * speed * h) return;
    // Held by another agent it touches is a standoff, not this (see ResolveStandoffs).
    for (int i = 0; i < ca.nneis; ++i)
      if (const dtCrowdAgent* other = crowd->getAgent(ca.neis[i].idx)) {
        const float reach = ca.params.radius + other->params.radius + 0.1f;
        if (ca.neis[i].dist < reach * reach) return;
      }
    const int n = ca.corridor.getPathCount();
    if (n < 2) return;
    const dtPolyRef next = ca.corridor.getPath()[1];
    const dtMeshTile* tile = nullptr;
    const dtPoly* poly = nullptr;
    if (dtStatusFailed(mesh->getTileAndPolyByRef(next, &tile, &poly)) || poly->vertCount == 0) return;
    Vec3 centre{};
    for (int i = 0; i < poly->vertCount; ++i) centre = centre + V(&tile->verts[poly->verts[i] * 3]);
    centre = centre * (1.0f / static_cast<float>(poly->vertCount));
    const Vec3 here = V(ca.npos);
    const Vec3 d{centre.x - here.x, 0, centre.z - here.z};
    const float len = std::hypot(d.x, d.z);
    if (len < 1e-4f) return;
    const float nudge = std::min(0.05f, 0.5f * len);
    const Vec3 to = here + d * (nudge / len);
    if (!ca.corridor.movePosition(F(to), query.get(), &filter)) return;
    dtVcopy(ca.npos, ca.corridor.getPos());
  }

  // The phases of a bake that work on the world.
  bool BuildTile(BuildContext& ctx, const TileGrid& g, const BakeInput& in, const BakeSettings& s, int tx, int tz,
                 dtNavMesh& into, int& polyCount);
  void AssignDoorPolygons(float cellSize);
  void ReseatAgents();

  bool PutInCrowd(Agent& a, Vec3 position) {
    dtPolyRef ref = 0;
    Vec3 point;
    if (!Snap(position, &ref, &point)) return false;
    const dtCrowdAgentParams cp = CrowdParams(a.params);
    const int idx = crowd->addAgent(F(point), &cp);
    if (idx < 0) return false;
    a.crowd = idx;
    a.position = point;
    a.distanceValid = false;
    return true;
  }
};

//-----------------------------------------------------------------------------------------------
// [SECTION] Baking
//-----------------------------------------------------------------------------------------------

NavWorld::NavWorld(const CrowdSettings& crowd) : impl_(std::make_unique<Impl>()) {
  CrowdSettings c = crowd;
  c.maxAgents = std::max(1, c.maxAgents);
  if (!(c.maxAgentRadius > 0)) c.maxAgentRadius = CrowdSettings{}.maxAgentRadius;
  c.snapHalfExtents = {std::max(0.01f, std::abs(c.snapHalfExtents.x)),
                       std::max(0.01f, std::abs(c.snapHalfExtents.y)),
                       std::max(0.01f, std::abs(c.snapHalfExtents.z))};
  impl_->crowdSettings = c;
  SetupFilter(impl_->filter);
}

NavWorld::~NavWorld() = default;

namespace {

// The grid the bake works on: the Recast configuration shared by every tile, the bounds and
// the tiles.
struct TileGrid {
  rcConfig base;
  float bmin[3], bmax[3];
  int tilesX = 0, tilesZ = 0;
  float tileWorld = 0;  // m, side of a tile
  float border = 0;     // m, the margin each tile reads beyond its own square
  int maxPolysPerTile = 0;
};

// The triangles of a bake, whether each is walkable, and which tiles each overlaps.
struct BakeInput {
  std::span<const Vec3> vertices;
  std::span<const int32_t> indices;
  std::vector<unsigned char> areas;              // per triangle
  std::vector<std::vector<int32_t>> tileTris;    // per tile, the triangles it reads
};

// Refuses (with a log line) geometry and settings the bake cannot use.
bool CheckBakeInput(std::span<const Vec3> vertices, std::span<const int32_t> indices, const BakeSettings& s) {
  if (vertices.empty() || indices.empty()) {
    LogBakeError("no triangles given (" + std::to_string(vertices.size()) + " vertices, " +
                 std::to_string(indices.size()) + " indices)");
    return false;
  }
  if (indices.size() % 3 != 0) {
    LogBakeError("index count " + std::to_string(indices.size()) + " is not a multiple of 3");
    return false;
  }
  if (vertices.size() > static_cast<size_t>(INT32_MAX) || indices.size() / 3 > INT32_MAX) {
    LogBakeError("too many vertices or triangles");
    return false;
  }
  for (size_t i = 0; i < indices.size(); ++i) {
    if (indices[i] < 0 || static_cast<size_t>(indices[i]) >= vertices.size()) {
      LogBakeError("index " + std::to_string(i) + " = " + std::to_string(indices[i]) +
                   " is outside the " + std::to_string(vertices.size()) + " vertices");
      return false;
    }
  }
  for (size_t i = 0; i < vertices.size(); ++i) {
    if (!Finite(vertices[i])) {
      LogBakeError("vertex " + std::to_string(i) + " is not a finite number");
      return false;
    }
  }
  const bool settingsOk = Finite(s.agentRadius) && s.agentRadius >= 0 && Finite(s.agentHeight) &&
                          s.agentHeight > 0 && Finite(s.maxClimb) && s.maxClimb >= 0 &&
                          Finite(s.maxSlope) && s.maxSlope >= 0 && s.maxSlope < 90 &&
                          Finite(s.cellSize) && s.cellSize > 0 && Finite(s.cellHeight) &&
                          s.cellHeight > 0 && s.minIslandArea >= 0 && s.mergeArea >= 0 &&
                          s.maxEdgeLength >= 0 && s.maxEdgeError >= 0 &&
                          s.detailSampleDistance >= 0 && s.detailMaxError >= 0 &&
                          Finite(s.tileSize) && s.tileSize > 0;
  if (!settingsOk) {
    LogBakeError("bake settings out of range (radius, height, climb >= 0, slope 0..90, cell and tile sizes > 0)");
    return false;
  }
  return true;
}

// The Recast configuration, in cells, shared by every tile, and the tile grid over the bounds.
bool PlanTiles(std::span<const Vec3> vertices, const BakeSettings& s, TileGrid& g) {
  rcConfig& base = g.base;
  std::memset(&base, 0, sizeof base);
  base.cs = s.cellSize;
  base.ch = s.cellHeight;
  base.walkableSlopeAngle = s.maxSlope;
  base.walkableHeight = std::max(3, static_cast<int>(std::ceil(s.agentHeight / base.ch)));
  base.walkableClimb = static_cast<int>(std::floor(s.maxClimb / base.ch));
  base.walkableRadius = static_cast<int>(std::ceil(s.agentRadius / base.cs));
  base.maxEdgeLen = static_cast<int>(s.maxEdgeLength / base.cs);
  base.maxSimplificationError = s.maxEdgeError;
  base.minRegionArea = static_cast<int>(s.minIslandArea / (base.cs * base.cs));
  base.mergeRegionArea = static_cast<int>(s.mergeArea / (base.cs * base.cs));
  base.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
  base.detailSampleDist = s.detailSampleDistance < 0.9f * base.cs ? 0.0f : s.detailSampleDistance;
  base.detailSampleMaxError = s.detailMaxError;
  base.tileSize = std::max(8, static_cast<int>(std::lround(s.tileSize / base.cs)));
  base.borderSize = base.walkableRadius + 3;
  base.width = base.height = base.tileSize + 2 * base.borderSize;

  rcCalcBounds(F(vertices[0]), static_cast<int>(vertices.size()), g.bmin, g.bmax);
  g.bmax[1] += s.agentHeight;  // headroom above the highest surface
  int gridW = 0, gridH = 0;
  rcCalcGridSize(g.bmin, g.bmax, base.cs, &gridW, &gridH);
  if (gridW > kMaxGridCells || gridH > kMaxGridCells) {
    LogBakeError("the geometry spans " + std::to_string(gridW) + " x " + std::to_string(gridH) +
                 " cells; at most " + std::to_string(kMaxGridCells) + " per side (raise cellSize)");
    return false;
  }
  if (gridW < 1 || gridH < 1) {
    LogBakeError("the geometry has no horizontal extent");
    return false;
  }
  g.tilesX = (gridW + base.tileSize - 1) / base.tileSize;
  g.tilesZ = (gridH + base.tileSize - 1) / base.tileSize;
  g.tileWorld = base.tileSize * base.cs;
  g.border = base.borderSize * base.cs;
  return true;
}

// Walkable = gentle enough slope, whichever way the triangle winds. Buckets the triangles by
// the tiles (with their borders) they overlap.
void BucketTriangles(const BakeSettings& s, const TileGrid& g, BakeInput& in) {
  const int ntris = static_cast<int>(in.indices.size() / 3);
  in.areas.assign(ntris, RC_NULL_AREA);
  in.tileTris.assign(static_cast<size_t>(g.tilesX) * g.tilesZ, {});
  const float walkableCos = std::cos(s.maxSlope * kDegToRad);
  for (int t = 0; t < ntris; ++t) {
    const Vec3 a = in.vertices[in.indices[3 * t]], b = in.vertices[in.indices[3 * t + 1]],
               c = in.vertices[in.indices[3 * t + 2]];
    const Vec3 n = Cross(b - a, c - a);
    const float len = n.Length();
    if (len > 1e-12f && std::abs(n.y) / len > walkableCos) in.areas[t] = kAreaGround;
    const float x0 = std::min({a.x, b.x, c.x}) - g.border - g.bmin[0];
    const float x1 = std::max({a.x, b.x, c.x}) + g.border - g.bmin[0];
    const float z0 = std::min({a.z, b.z, c.z}) - g.border - g.bmin[2];
    const float z1 = std::max({a.z, b.z, c.z}) + g.border - g.bmin[2];
    const int tx0 = std::max(0, static_cast<int>(std::floor(x0 / g.tileWorld)));
    const int tx1 = std::min(g.tilesX - 1, static_cast<int>(std::floor(x1 / g.tileWorld)));
    const int tz0 = std::max(0, static_cast<int>(std::floor(z0 / g.tileWorld)));
    const int tz1 = std::min(g.tilesZ - 1, static_cast<int>(std::floor(z1 / g.tileWorld)));
    for (int tz = tz0; tz <= tz1; ++tz)
      for (int tx = tx0; tx <= tx1; ++tx) in.tileTris[static_cast<size_t>(tz) * g.tilesX + tx].push_back(t);
  }
}

// The Detour mesh: one tile slot per grid square.
NavMeshPtr CreateTiledMesh(TileGrid& g) {
  const int tileBits = static_cast<int>(dtIlog2(dtNextPow2(static_cast<unsigned>(g.tilesX * g.tilesZ))));
  if (tileBits > 14) {
    LogBakeError("too many tiles (" + std::to_string(g.tilesX * g.tilesZ) + "; raise tileSize)");
    return nullptr;
  }
  g.maxPolysPerTile = 1 << (22 - tileBits);
  dtNavMeshParams meshParams;
  std::memset(&meshParams, 0, sizeof meshParams);
  rcVcopy(meshParams.orig, g.bmin);
  meshParams.tileWidth = meshParams.tileHeight = g.tileWorld;
  meshParams.maxTiles = g.tilesX * g.tilesZ;
  meshParams.maxPolys = g.maxPolysPerTile;
  NavMeshPtr mesh(dtAllocNavMesh());
  if (!mesh || dtStatusFailed(mesh->init(&meshParams))) {
    LogBakeError("Detour could not set up a " + std::to_string(g.tilesX) + " x " +
                 std::to_string(g.tilesZ) + " tile mesh");
    return nullptr;
  }
  return mesh;
}

// Path queries and the crowd on a new mesh.
bool CreateQueryAndCrowd(dtNavMesh& mesh, const CrowdSettings& settings, QueryPtr& query, CrowdPtr& crowd) {
  query.reset(dtAllocNavMeshQuery());
  crowd.reset(dtAllocCrowd());
  if (!query || dtStatusFailed(query->init(&mesh, kQueryNodes)) || !crowd ||
      !crowd->init(settings.maxAgents, settings.maxAgentRadius, &mesh)) {
    LogBakeError("could not set up path queries and the crowd");
    return false;
  }
  SetupFilter(*crowd->getEditableFilter(0));
  dtObstacleAvoidanceParams avoid;
  std::memcpy(&avoid, crowd->getObstacleAvoidanceParams(0), sizeof avoid);
  avoid.velBias = 0.5f;
  avoid.adaptiveDivs = 5;
  avoid.adaptiveRings = 2;
  avoid.adaptiveDepth = 2;
  crowd->setObstacleAvoidanceParams(0, &avoid);
  return true;
}

}  // namespace

bool NavWorld::Bake(std::span<const Vec3> vertices, std::span<const int32_t> indices,
                    const BakeSettings& s) {
  Impl& w = *impl_;
  if (!CheckBakeInput(vertices, indices, s)) return false;
  TileGrid grid;
  if (!PlanTiles(vertices, s, grid)) return false;
  BakeInput in{vertices, indices, {}, {}};
  BucketTriangles(s, grid, in);
  NavMeshPtr mesh = CreateTiledMesh(grid);
  if (!mesh) return false;

  BuildContext ctx;
  int polyCount = 0;
  for (int tz = 0; tz < grid.tilesZ; ++tz)
    for (int tx = 0; tx < grid.tilesX; ++tx)
      if (!w.BuildTile(ctx, grid, in, s, tx, tz, *mesh, polyCount)) return false;
  if (polyCount == 0) {
    LogBakeError("no walkable surface in " + std::to_string(indices.size() / 3) +
                 " triangles (floors too steep, too small for the agent radius, or too low)");
    return false;
  }

  QueryPtr query;
  CrowdPtr crowd;
  if (!CreateQueryAndCrowd(*mesh, w.crowdSettings, query, crowd)) return false;

  // Commit: swap in the new mesh, hand door polygons to their doors, re-seat the agents.
  w.crowd.reset();  // the old crowd refers to the old mesh
  w.query = std::move(query);
  w.mesh = std::move(mesh);
  w.crowd = std::move(crowd);
  w.settings = s;
  w.polyCount = polyCount;
  w.AssignDoorPolygons(grid.base.cs);
  w.ReseatAgents();
  return true;
}

// Voxelises one tile's triangles and builds its polygons into `into`; a tile with nothing
// walkable adds nothing. False (after a log line) when a step fails.
bool NavWorld::Impl::BuildTile(BuildContext& ctx, const TileGrid& g, const BakeInput& in, const BakeSettings& s,
                               int tx, int tz, dtNavMesh& into, int& polyCount) {
  const std::vector<int32_t>& list = in.tileTris[static_cast<size_t>(tz) * g.tilesX + tx];
  if (list.empty()) return true;
  const std::string where = "tile (" + std::to_string(tx) + ", " + std::to_string(tz) + "): ";
  rcConfig cfg = g.base;
  cfg.bmin[0] = g.bmin[0] + tx * g.tileWorld - g.border;
  cfg.bmin[1] = g.bmin[1];
  cfg.bmin[2] = g.bmin[2] + tz * g.tileWorld - g.border;
  cfg.bmax[0] = g.bmin[0] + (tx + 1) * g.tileWorld + g.border;
  cfg.bmax[1] = g.bmax[1];
  cfg.bmax[2] = g.bmin[2] + (tz + 1) * g.tileWorld + g.border;

  // Voxelise the tile's triangles.
  std::unique_ptr<rcHeightfield, HeightfieldDel> solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                     cfg.cs, cfg.ch)) {
    LogBakeError(where + "out of memory for the height field");
    return false;
  }
  std::vector<int32_t> tris;
  std::vector<unsigned char> triAreas;
  for (int32_t t : list) {
    tris.insert(tris.end(), {in.indices[3 * t], in.indices[3 * t + 1], in.indices[3 * t + 2]});
    triAreas.push_back(in.areas[t]);
  }
  if (!rcRasterizeTriangles(&ctx, F(in.vertices[0]), static_cast<int>(in.vertices.size()), tris.data(),
                            triAreas.data(), static_cast<int>(list.size()), *solid, cfg.walkableClimb)) {
    LogBakeError(where + "could not rasterise the triangles");
    return false;
  }
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

  // Open spaces, shrunk by the agent radius; door boxes become door area.
  std::unique_ptr<rcCompactHeightfield, CompactDel> chf(rcAllocCompactHeightfield());
  if (!chf ||
      !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
    LogBakeError(where + "could not build the compact height field");
    return false;
  }
  solid.reset();
  if (chf->spanCount == 0) return true;
  if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
    LogBakeError(where + "could not shrink the walkable area by the agent radius");
    return false;
  }
  for (const Door& d : doors) {
    const DoorFootprint f = Footprint(d.volume, cfg.cs, s.maxClimb);
    rcMarkConvexPolyArea(&ctx, f.corners, 4, f.hmin, f.hmax, kAreaDoor, *chf);
  }

  // Regions, contours, polygons, detail heights.
  if (!rcBuildDistanceField(&ctx, *chf) ||
      !rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) {
    LogBakeError(where + "could not partition the walkable area into regions");
    return false;
  }
  std::unique_ptr<rcContourSet, ContourDel> cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
    LogBakeError(where + "could not trace the region contours");
    return false;
  }
  if (cset->nconts == 0) return true;
  std::unique_ptr<rcPolyMesh, PolyMeshDel> pmesh(rcAllocPolyMesh());
  if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
    LogBakeError(where + "could not build the polygon mesh");
    return false;
  }
  if (pmesh->npolys == 0) return true;
  if (pmesh->nverts >= 0xffff || pmesh->npolys > g.maxPolysPerTile) {
    LogBakeError(where + "too many polygons for one tile (" + std::to_string(pmesh->npolys) +
                 "; lower tileSize)");
    return false;
  }
  std::unique_ptr<rcPolyMeshDetail, DetailDel> dmesh(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                       cfg.detailSampleMaxError, *dmesh)) {
    LogBakeError(where + "could not build the detail mesh");
    return false;
  }
  for (int i = 0; i < pmesh->npolys; ++i)
    pmesh->flags[i] = pmesh->areas[i] == kAreaDoor ? (kFlagWalk | kFlagDoor) : kFlagWalk;

  // Pack the tile for Detour.
  dtNavMeshCreateParams params;
  std::memset(&params, 0, sizeof params);
  params.verts = pmesh->verts;
  params.vertCount = pmesh->nverts;
  params.polys = pmesh->polys;
  params.polyAreas = pmesh->areas;
  params.polyFlags = pmesh->flags;
  params.polyCount = pmesh->npolys;
  params.nvp = pmesh->nvp;
  params.detailMeshes = dmesh->meshes;
  params.detailVerts = dmesh->verts;
  params.detailVertsCount = dmesh->nverts;
  params.detailTris = dmesh->tris;
  params.detailTriCount = dmesh->ntris;
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.maxClimb;
  params.tileX = tx;
  params.tileY = tz;
  params.tileLayer = 0;
  rcVcopy(params.bmin, pmesh->bmin);
  rcVcopy(params.bmax, pmesh->bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  // Voxel tops lie up to one cell height above the real floor; lower the tile by half a
  // cell so agents stand on the floor give or take cellHeight / 2.
  params.bmin[1] -= 0.5f * cfg.ch;
  params.bmax[1] -= 0.5f * cfg.ch;
  for (int i = 0; i < dmesh->nverts; ++i) dmesh->verts[3 * i + 1] -= 0.5f * cfg.ch;
  unsigned char* data = nullptr;
  int dataSize = 0;
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
    LogBakeError(where + "Detour could not pack the polygons");
    return false;
  }
  if (dtStatusFailed(into.addTile(data, dataSize, DT_TILE_FREE_DATA, 0, nullptr))) {
    dtFree(data);
    LogBakeError(where + "Detour could not take the tile");
    return false;
  }
  polyCount += pmesh->npolys;
  return true;
}

// Each door polygon of the new mesh goes to the door whose box it lies in (or nearest).
void NavWorld::Impl::AssignDoorPolygons(float cellSize) {
  for (Door& d : doors) d.polys.clear();
  const dtNavMesh& constMesh = *mesh;
  for (int t = 0; t < constMesh.getMaxTiles() && !doors.empty(); ++t) {
    const dtMeshTile* tile = constMesh.getTile(t);
    if (!tile || !tile->header) continue;
    const dtPolyRef tileBase = constMesh.getPolyRefBase(tile);
    for (int i = 0; i < tile->header->polyCount; ++i) {
      const dtPoly& poly = tile->polys[i];
      if (poly.getArea() != kAreaDoor) continue;
      Vec3 centre;
      for (int j = 0; j < poly.vertCount; ++j) centre += V(tile->verts + 3 * poly.verts[j]);
      centre = centre / static_cast<float>(poly.vertCount);
      // Every door whose box holds the polygon's centre, else the nearest.
      size_t best = 0;
      float bestOut = FLT_MAX;
      bool inside = false;
      for (size_t k = 0; k < doors.size(); ++k) {
        const float out = OutsideDoor(doors[k].volume, cellSize, centre);
        if (out <= 0) {
          doors[k].polys.push_back(tileBase | static_cast<dtPolyRef>(i));
          inside = true;
        }
        if (out < bestOut) {
          bestOut = out;
          best = k;
        }
      }
      if (!inside) doors[best].polys.push_back(tileBase | static_cast<dtPolyRef>(i));
    }
  }
  for (const Door& d : doors) ApplyDoorFlags(d);
}

// Puts the agents back on the new mesh, with their destinations planned afresh; an agent with
// no mesh under it any more is removed.
void NavWorld::Impl::ReseatAgents() {
  for (size_t i = 0; i < agents.size(); ++i) {
    Agent& a = agents[i];
    if (!a.used) continue;
    a.crowd = -1;
    a.pending = a.deferred = false;
    if (!PutInCrowd(a, a.position)) {
      Log::Error("navigation bake: agent at (" + std::to_string(a.position.x) + ", " +
                 std::to_string(a.position.y) + ", " + std::to_string(a.position.z) +
                 ") has no mesh under it any more and was removed");
      a.used = false;
      ++a.generation;
      continue;
    }
    if (a.hasTarget && !Request(a, a.requested, true)) a.hasTarget = false;
  }
}

bool NavWorld::IsBaked() const { return impl_->mesh != nullptr; }
const BakeSettings& NavWorld::Settings() const { return impl_->settings; }
int NavWorld::PolygonCount() const { return impl_->polyCount; }

//-----------------------------------------------------------------------------------------------
// [SECTION] Doors
//-----------------------------------------------------------------------------------------------

int NavWorld::AddDoor(const DoorVolume& volume, bool passable) {
  impl_->doors.push_back({volume, passable, {}});
  return static_cast<int>(impl_->doors.size()) - 1;
}

bool NavWorld::SetDoorPassable(int door, bool passable) {
  Impl& w = *impl_;
  if (door < 0 || door >= static_cast<int>(w.doors.size())) return false;
  Impl::Door& d = w.doors[door];
  if (d.passable == passable) return true;
  d.passable = passable;
  w.ApplyDoorFlags(d);
  if (d.polys.empty()) return true;
  for (Impl::Agent& a : w.agents)
    if (a.used && a.hasTarget) w.Request(a, a.requested, true);
  return true;
}

bool NavWorld::IsDoorPassable(int door) const {
  return door >= 0 && door < static_cast<int>(impl_->doors.size()) && impl_->doors[door].passable;
}

int NavWorld::DoorCount() const { return static_cast<int>(impl_->doors.size()); }

int NavWorld::DoorPolygonCount(int door) const {
  if (door < 0 || door >= static_cast<int>(impl_->doors.size())) return 0;
  return static_cast<int>(impl_->doors[door].polys.size());
}

//-----------------------------------------------------------------------------------------------
// [SECTION] Agents
//-----------------------------------------------------------------------------------------------

AgentId NavWorld::AddAgent(Vec3 position, const AgentParams& params) {
  Impl& w = *impl_;
  if (!w.crowd) {
    Log::Error("navigation: cannot add an agent before the navigation mesh is baked");
    return {};
  }
  size_t slot = 0;
  while (slot < w.agents.size() && w.agents[slot].used) ++slot;
  if (slot == w.agents.size()) w.agents.emplace_back();
  Impl::Agent& a = w.agents[slot];
  const uint32_t generation = a.generation;
  a = Impl::Agent{};
  a.generation = generation;
  a.params = Sanitized(params, w.crowdSettings.maxAgentRadius);
  if (!w.PutInCrowd(a, position)) {
    Log::Error("navigation: no room for an agent at (" + std::to_string(position.x) + ", " +
               std::to_string(position.y) + ", " + std::to_string(position.z) +
               "): no mesh near it, or the crowd is full");
    return {};
  }
  a.used = true;
  return {static_cast<uint32_t>(slot), a.generation};
}

bool NavWorld::RemoveAgent(AgentId id) {
  Impl::Agent* a = impl_->Find(id);
  if (!a) return false;
  if (impl_->crowd && a->crowd >= 0) impl_->crowd->removeAgent(a->crowd);
  a->used = false;
  a->crowd = -1;
  ++a->generation;
  return true;
}

bool NavWorld::IsValid(AgentId id) const { return impl_->Find(id) != nullptr; }

int NavWorld::AgentCount() const {
  return static_cast<int>(std::count_if(impl_->agents.begin(), impl_->agents.end(),
                                        [](const Impl::Agent& a) { return a.used; }));
}

int NavWorld::MaxAgents() const { return impl_->crowdSettings.maxAgents; }

bool NavWorld::SetParams(AgentId id, const AgentParams& params) {
  Impl::Agent* a = impl_->Find(id);
  if (!a) return false;
  a->params = Sanitized(params, impl_->crowdSettings.maxAgentRadius);
  const dtCrowdAgentParams cp = CrowdParams(a->params);
  impl_->crowd->updateAgentParameters(a->crowd, &cp);
  return true;
}

AgentParams NavWorld::Params(AgentId id) const {
  const Impl::Agent* a = impl_->Find(id);
  return a ? a->params : AgentParams{};
}

bool NavWorld::SetSpeed(AgentId id, float speed) {
  Impl::Agent* a = impl_->Find(id);
  if (!a) return false;
  a->params.speed = Finite(speed) ? std::clamp(speed, 0.0f, 1000.0f) : a->params.speed;
  return true;
}

float NavWorld::Speed(AgentId id) const {
  const Impl::Agent* a = impl_->Find(id);
  return a ? a->params.speed : 0.0f;
}

bool NavWorld::SetStoppingDistance(AgentId id, float metres) {
  Impl::Agent* a = impl_->Find(id);
  if (!a) return false;
  if (Finite(metres)) a->params.stopDistance = std::clamp(metres, 0.0f, 1000.0f);
  return true;
}

bool NavWorld::SetDestination(AgentId id, Vec3 target) {
  Impl::Agent* a = impl_->Find(id);
  return a && impl_->Request(*a, target, false);
}

void NavWorld::ClearPath(AgentId id) {
  Impl::Agent* a = impl_->Find(id);
  if (!a) return;
  impl_->crowd->resetMoveTarget(a->crowd);
  a->hasTarget = a->pending = a->deferred = false;
  a->distanceValid = false;
}

bool NavWorld::Planning(AgentId id) const {
  const Impl::Agent* a = impl_->Find(id);
  return a && a->pending;
}

PathStatus NavWorld::GetPathStatus(AgentId id) const {
  const Impl::Agent* a = impl_->Find(id);
  if (!a || !a->hasTarget) return PathStatus::None;
  if (a->pending) return PathStatus::Pending;
  const dtCrowdAgent* ca = impl_->CrowdAgent(*a);
  if (!ca || ca->targetState == DT_CROWDAGENT_TARGET_NONE ||
      ca->targetState == DT_CROWDAGENT_TARGET_FAILED)
    return PathStatus::Invalid;
  return ca->corridor.getLastPoly() == ca->targetRef ? PathStatus::Complete : PathStatus::Partial;
}

bool NavWorld::HasPath(AgentId id) const {
  const PathStatus s = GetPathStatus(id);
  return s == PathStatus::Complete || s == PathStatus::Partial;
}

float NavWorld::DistanceLeft(AgentId id) const {
  const Impl::Agent* a = impl_->Find(id);
  return a ? impl_->Remaining(*a) : kInfinity;
}

Vec3 NavWorld::Destination(AgentId id) const {
  const Impl::Agent* a = impl_->Find(id);
  return a && a->hasTarget ? a->target : Vec3{};
}

std::vector<Vec3> NavWorld::PathCorners(AgentId id) const {
  std::vector<Vec3> out;
  if (!HasPath(id)) return out;
  const dtCrowdAgent* ca = impl_->CrowdAgent(*impl_->Find(id));
  StraightPath(*impl_->query, V(ca->corridor.getPos()), V(ca->corridor.getTarget()),
               ca->corridor.getPath(), ca->corridor.getPathCount(), &out);
  return out;
}

bool NavWorld::SetStopped(AgentId id, bool stopped) {
  Impl::Agent* a = impl_->Find(id);
  if (!a) return false;
  a->stopped = stopped;
  return true;
}

bool NavWorld::IsStopped(AgentId id) const {
  const Impl::Agent* a = impl_->Find(id);
  return a && a->stopped;
}

bool NavWorld::Warp(AgentId id, Vec3 position) {
  Impl& w = *impl_;
  Impl::Agent* a = w.Find(id);
  if (!a) return false;
  dtPolyRef ref = 0;
  Vec3 point;
  if (!w.Snap(position, &ref, &point)) return false;
  // The crowd has no teleport: take the agent out and put it in again where it should be.
  w.crowd->removeAgent(a->crowd);
  a->crowd = -1;
  a->hasTarget = a->pending = a->deferred = false;
  if (!w.PutInCrowd(*a, point)) {  // the slot just freed is there for it
    Log::Error("navigation: an agent could not be put back after a warp and was removed");
    a->used = false;
    ++a->generation;
    return false;
  }
  return true;
}

Vec3 NavWorld::Position(AgentId id) const {
  const Impl::Agent* a = impl_->Find(id);
  if (!a) return {};
  const dtCrowdAgent* ca = impl_->CrowdAgent(*a);
  return ca ? V(ca->npos) : a->position;
}

Vec3 NavWorld::Velocity(AgentId id) const {
  const Impl::Agent* a = impl_->Find(id);
  const dtCrowdAgent* ca = a ? impl_->CrowdAgent(*a) : nullptr;
  return ca ? V(ca->vel) : Vec3{};
}

Vec3 NavWorld::DesiredVelocity(AgentId id) const {
  const Impl::Agent* a = impl_->Find(id);
  const dtCrowdAgent* ca = a ? impl_->CrowdAgent(*a) : nullptr;
  return ca ? V(ca->nvel) : Vec3{};
}

//-----------------------------------------------------------------------------------------------
// [SECTION] Step
//-----------------------------------------------------------------------------------------------

void NavWorld::Step(float dt) {
  Impl& w = *impl_;
  if (!w.crowd || !(dt > 0) || !Finite(dt)) return;
  const int steps = std::min(kMaxSubsteps, static_cast<int>(std::ceil(dt / kMaxStep)));
  const float h = dt / static_cast<float>(steps);
  for (int step = 0; step < steps; ++step) {
    for (Impl::Agent& a : w.agents) {
      if (!a.used) continue;
      w.Steer(a, *w.CrowdAgent(a));
    }
    for (Impl::Agent& a : w.agents)
      if (a.used) a.before = V(w.CrowdAgent(a)->npos);
    w.crowd->update(h, nullptr);
    w.ResolveStandoffs(h);
    for (Impl::Agent& a : w.agents)
      if (a.used) w.Unstick(a, *w.CrowdAgent(a), h);
    for (Impl::Agent& a : w.agents) {
      if (!a.used) continue;
      dtCrowdAgent* ca = w.CrowdAgent(a);
      a.position = V(ca->npos);
      a.distanceValid = false;
      if (a.deferred) {
        if (!InFlight(ca->targetState)) {
          a.deferred = false;
          w.Request(a, a.requested, false);  // stays pending until the next update
        }
        continue;
      }
      if (a.pending && !InFlight(ca->targetState)) a.pending = false;
    }
  }
}

//-----------------------------------------------------------------------------------------------
// [SECTION] Queries
//-----------------------------------------------------------------------------------------------

std::optional<Vec3> NavWorld::NearestPoint(Vec3 point) const {
  dtPolyRef ref = 0;
  Vec3 p;
  if (!impl_->Snap(point, &ref, &p)) return std::nullopt;
  return p;
}

bool NavWorld::CastRay(Vec3 from, Vec3 to, Vec3* stop) const {
  const Impl& w = *impl_;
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
  if (t == FLT_MAX) {
    if (stop) *stop = to;
    return true;
  }
  if (stop) *stop = Lerp(start, to, t);
  return false;
}

PathStatus NavWorld::FindPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const {
  const Impl& w = *impl_;
  corners.clear();
  dtPolyRef startRef = 0, endRef = 0;
  Vec3 start, end;
  if (!w.Snap(from, &startRef, &start) || !w.Snap(to, &endRef, &end)) return PathStatus::Invalid;
  dtPolyRef path[kMaxPathPolys];
  int n = 0;
  const dtStatus st =
      w.query->findPath(startRef, endRef, F(start), F(end), &w.filter, path, &n, kMaxPathPolys);
  if (dtStatusFailed(st) || n == 0) return PathStatus::Invalid;
  const bool partial = path[n - 1] != endRef;
  if (partial) {
    float c[3];
    if (dtStatusFailed(w.query->closestPointOnPoly(path[n - 1], F(end), c, nullptr)))
      return PathStatus::Invalid;
    end = V(c);
  }
  if (!Finite(StraightPath(*w.query, start, end, path, n, &corners))) return PathStatus::Invalid;
  return partial ? PathStatus::Partial : PathStatus::Complete;
}

float PathLength(std::span<const Vec3> corners) {
  float length = 0;
  for (size_t i = 1; i < corners.size(); ++i) length += Distance(corners[i - 1], corners[i]);
  return length;
}

}  // namespace dh::nav
