// The per-step walk of the agents: each step sets every agent's top speed and steering (braking
// by the distance it has left along its path), lets the crowd plan and move them, hands the
// right of way in standoffs, slides agents stuck on the mesh's outline back onto their path, and
// settles the destinations planned in that step.
#include <DetourCommon.h>

#include <algorithm>
#include <cmath>

#include "engine/nav/NavWorld.h"
#include "engine/nav/NavWorldState.h"

namespace dh::nav {
namespace {

constexpr float kMaxStep = 0.05f;  // s; longer Step(dt) calls are split
constexpr int kMaxSubsteps = 10;

// Two agents that meet where there is no room to pass (a doorway, a narrow corridor, a stair)
// stop in front of each other: the crowd's avoidance finds no safe velocity for either. Once
// an agent that wants to walk has stood for kStandoffTime with another agent close, the one
// of the two with the lower slot gets the right of way for kRightOfWayTime: it walks on as
// if alone, and the other, still avoiding and pushed by the crowd's collision pass, backs
// off and steps aside. In a dead end the two overlap for a moment and pass.
constexpr float kStandoffTime = 0.6f;
constexpr float kRightOfWayTime = 4.0f;

bool InFlight(unsigned char state) {
  return state == DT_CROWDAGENT_TARGET_REQUESTING ||
         state == DT_CROWDAGENT_TARGET_WAITING_FOR_QUEUE ||
         state == DT_CROWDAGENT_TARGET_WAITING_FOR_PATH;
}

// m; the crowd's corner list from the agent on, summed: a cheap lower bound of the path left.
float CornerLength(const dtCrowdAgent& ca) {
  float bound = 0;
  Vec3 prev = V(ca.npos);
  for (int i = 0; i < ca.ncorners; ++i) {
    const Vec3 c = V(ca.cornerVerts + 3 * i);
    bound += Distance(prev, c);
    prev = c;
  }
  return bound;
}

// The centre of a polygon of the mesh; false when there is none by that reference.
bool PolygonCentre(const dtNavMesh& mesh, dtPolyRef ref, Vec3& centre) {
  const dtMeshTile* tile = nullptr;
  const dtPoly* poly = nullptr;
  if (dtStatusFailed(mesh.getTileAndPolyByRef(ref, &tile, &poly)) || poly->vertCount == 0) return false;
  centre = {};
  for (int i = 0; i < poly->vertCount; ++i) centre = centre + V(&tile->verts[poly->verts[i] * 3]);
  centre = centre * (1.0f / static_cast<float>(poly->vertCount));
  return true;
}

}  // namespace

void NavWorld::Step(float dt) {
  State& w = *state_;
  if (!w.crowd || !(dt > 0) || !Finite(dt)) return;
  const int steps = std::min(kMaxSubsteps, static_cast<int>(std::ceil(dt / kMaxStep)));
  const float h = dt / static_cast<float>(steps);
  for (int step = 0; step < steps; ++step) {
    for (State::Agent& a : w.agents) {
      if (!a.used) continue;
      w.Steer(a, *w.CrowdAgent(a));
    }
    for (State::Agent& a : w.agents)
      if (a.used) a.before = V(w.CrowdAgent(a)->npos);
    w.crowd->update(h, nullptr);
    w.ResolveStandoffs(h);
    for (State::Agent& a : w.agents)
      if (a.used) w.Unstick(a, *w.CrowdAgent(a), h);
    for (State::Agent& a : w.agents)
      if (a.used) w.FinishStep(a);
  }
}

// After the crowd moved the agent: its last known position, and its destination planned (or,
// when a newer one waited for the plan in flight, requested now).
void NavWorld::State::FinishStep(Agent& a) {
  dtCrowdAgent* ca = CrowdAgent(a);
  a.position = V(ca->npos);
  a.distanceValid = false;
  if (a.deferred) {
    if (!InFlight(ca->targetState)) {
      a.deferred = false;
      Request(a, a.requested, false);  // stays pending until the next update
    }
    return;
  }
  if (a.pending && !InFlight(ca->targetState)) a.pending = false;
}

// m, along the path from the agent to its end; see NavWorld::DistanceLeft.
float NavWorld::State::Remaining(const Agent& a) const {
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
void NavWorld::State::Steer(const Agent& a, dtCrowdAgent& ca) const {
  constexpr unsigned char kAvoidFlags = DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
  const AgentParams& p = a.params;
  ca.params.updateFlags = kFollowFlags;
  // With the right of way the agent sees no neighbours: it neither steers round nor is pushed
  // by the others, while they still give way to it.
  ca.params.collisionQueryRange = a.rightOfWay > 0 ? 0.0f : NeighbourRange(p);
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
  const float bound = CornerLength(ca);
  const float farEnough = p.stopDistance + brakeDistance + 1.0f;
  const float length = !endInCorners && bound > farEnough ? bound : Remaining(a);
  if (mayAvoid && length > farEnough) ca.params.updateFlags |= kAvoidFlags;
  const float left = length - p.stopDistance;
  ca.params.maxSpeed = left > 0.0f ? std::min(p.speed, std::sqrt(2.0f * p.acceleration * left))
                                   : 0.0f;
}

void NavWorld::State::ResolveStandoffs(float h) {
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
void NavWorld::State::Unstick(const Agent& a, dtCrowdAgent& ca, float h) const {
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
  if (ca.corridor.getPathCount() < 2) return;
  Vec3 centre;
  if (!PolygonCentre(*mesh, ca.corridor.getPath()[1], centre)) return;
  const Vec3 here = V(ca.npos);
  const Vec3 d{centre.x - here.x, 0, centre.z - here.z};
  const float len = std::hypot(d.x, d.z);
  if (len < 1e-4f) return;
  const float nudge = std::min(0.05f, 0.5f * len);
  const Vec3 to = here + d * (nudge / len);
  if (!ca.corridor.movePosition(F(to), query.get(), &filter)) return;
  dtVcopy(ca.npos, ca.corridor.getPos());
}

}  // namespace dh::nav
