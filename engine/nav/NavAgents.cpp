// Agents of the navigation world: slots with generational handles, their settings, putting them
// into the crowd, destinations (requested, slid along or deferred) and what they read back.
//
// [SECTION] index
//   Parameters    sanitised agent settings and the crowd's own
//   Crowd         putting an agent in, destination requests, re-seating after a bake
//   Handles       adding and removing agents
//   Settings      speed, stopping distance, parameters
//   Paths         destinations, path status and corners, stopping, warping
//   Motion        position and velocities
#include <DetourCommon.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/nav/NavWorld.h"
#include "engine/nav/NavWorldState.h"
#include "platform/Log.h"

namespace dh::nav {
namespace {

//-----------------------------------------------------------------------------------------------
// [SECTION] Parameters
//-----------------------------------------------------------------------------------------------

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
  p.collisionQueryRange = NeighbourRange(a);
  p.pathOptimizationRange = a.radius * 30.0f;
  p.separationWeight = 2.0f;
  // Avoidance and separation are switched per step, see State::Steer.
  p.updateFlags = kFollowFlags;
  p.obstacleAvoidanceType = 0;
  p.queryFilterType = 0;
  return p;
}

std::string Where(Vec3 p) {
  return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ", " + std::to_string(p.z) + ")";
}

}  // namespace

//-----------------------------------------------------------------------------------------------
// [SECTION] Crowd
//-----------------------------------------------------------------------------------------------

bool NavWorld::State::PutInCrowd(Agent& a, Vec3 position) {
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

// Asks the crowd for a path to `target`. `replan` forces a fresh plan (doors changed);
// otherwise a destination that moved only a little is slid along the mesh in place, and a
// request made while a plan is in flight waits for it, so a destination set every frame still
// gets planned.
bool NavWorld::State::Request(Agent& a, Vec3 target, bool replan) {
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
bool NavWorld::State::SlideTarget(Agent& a, dtCrowdAgent& ca) {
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

// Puts the agents back on the new mesh, with their destinations planned afresh; an agent with
// no mesh under it any more is removed.
void NavWorld::State::ReseatAgents() {
  for (size_t i = 0; i < agents.size(); ++i) {
    Agent& a = agents[i];
    if (!a.used) continue;
    a.crowd = -1;
    a.pending = a.deferred = false;
    if (!PutInCrowd(a, a.position)) {
      Log::Error("navigation bake: agent at " + Where(a.position) +
                 " has no mesh under it any more and was removed");
      a.used = false;
      ++a.generation;
      continue;
    }
    if (a.hasTarget && !Request(a, a.requested, true)) a.hasTarget = false;
  }
}

//-----------------------------------------------------------------------------------------------
// [SECTION] Handles
//-----------------------------------------------------------------------------------------------

AgentId NavWorld::AddAgent(Vec3 position, const AgentParams& params) {
  State& w = *state_;
  if (!w.crowd) {
    Log::Error("navigation: cannot add an agent before the navigation mesh is baked");
    return {};
  }
  size_t slot = 0;
  while (slot < w.agents.size() && w.agents[slot].used) ++slot;
  if (slot == w.agents.size()) w.agents.emplace_back();
  State::Agent& a = w.agents[slot];
  const uint32_t generation = a.generation;
  a = State::Agent{};
  a.generation = generation;
  a.params = Sanitized(params, w.crowdSettings.maxAgentRadius);
  if (!w.PutInCrowd(a, position)) {
    Log::Error("navigation: no room for an agent at " + Where(position) +
               ": no mesh near it, or the crowd is full");
    return {};
  }
  a.used = true;
  return {static_cast<uint32_t>(slot), a.generation};
}

bool NavWorld::RemoveAgent(AgentId id) {
  State::Agent* a = state_->Find(id);
  if (!a) return false;
  if (state_->crowd && a->crowd >= 0) state_->crowd->removeAgent(a->crowd);
  a->used = false;
  a->crowd = -1;
  ++a->generation;
  return true;
}

bool NavWorld::IsValid(AgentId id) const { return state_->Find(id) != nullptr; }

int NavWorld::AgentCount() const {
  return static_cast<int>(std::count_if(state_->agents.begin(), state_->agents.end(),
                                        [](const State::Agent& a) { return a.used; }));
}

int NavWorld::MaxAgents() const { return state_->crowdSettings.maxAgents; }

//-----------------------------------------------------------------------------------------------
// [SECTION] Settings
//-----------------------------------------------------------------------------------------------

bool NavWorld::SetParams(AgentId id, const AgentParams& params) {
  State::Agent* a = state_->Find(id);
  if (!a) return false;
  a->params = Sanitized(params, state_->crowdSettings.maxAgentRadius);
  const dtCrowdAgentParams cp = CrowdParams(a->params);
  state_->crowd->updateAgentParameters(a->crowd, &cp);
  return true;
}

AgentParams NavWorld::Params(AgentId id) const {
  const State::Agent* a = state_->Find(id);
  return a ? a->params : AgentParams{};
}

bool NavWorld::SetSpeed(AgentId id, float speed) {
  State::Agent* a = state_->Find(id);
  if (!a) return false;
  a->params.speed = Finite(speed) ? std::clamp(speed, 0.0f, 1000.0f) : a->params.speed;
  return true;
}

float NavWorld::Speed(AgentId id) const {
  const State::Agent* a = state_->Find(id);
  return a ? a->params.speed : 0.0f;
}

bool NavWorld::SetStoppingDistance(AgentId id, float metres) {
  State::Agent* a = state_->Find(id);
  if (!a) return false;
  if (Finite(metres)) a->params.stopDistance = std::clamp(metres, 0.0f, 1000.0f);
  return true;
}

//-----------------------------------------------------------------------------------------------
// [SECTION] Paths
//-----------------------------------------------------------------------------------------------

bool NavWorld::SetDestination(AgentId id, Vec3 target) {
  State::Agent* a = state_->Find(id);
  return a && state_->Request(*a, target, false);
}

void NavWorld::ClearPath(AgentId id) {
  State::Agent* a = state_->Find(id);
  if (!a) return;
  state_->crowd->resetMoveTarget(a->crowd);
  a->hasTarget = a->pending = a->deferred = false;
  a->distanceValid = false;
}

bool NavWorld::Planning(AgentId id) const {
  const State::Agent* a = state_->Find(id);
  return a && a->pending;
}

PathStatus NavWorld::GetPathStatus(AgentId id) const {
  const State::Agent* a = state_->Find(id);
  if (!a || !a->hasTarget) return PathStatus::None;
  if (a->pending) return PathStatus::Pending;
  const dtCrowdAgent* ca = state_->CrowdAgent(*a);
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
  const State::Agent* a = state_->Find(id);
  return a ? state_->Remaining(*a) : kInfinity;
}

Vec3 NavWorld::Destination(AgentId id) const {
  const State::Agent* a = state_->Find(id);
  return a && a->hasTarget ? a->target : Vec3{};
}

std::vector<Vec3> NavWorld::PathCorners(AgentId id) const {
  std::vector<Vec3> out;
  if (!HasPath(id)) return out;
  const dtCrowdAgent* ca = state_->CrowdAgent(*state_->Find(id));
  StraightPath(*state_->query, V(ca->corridor.getPos()), V(ca->corridor.getTarget()),
               ca->corridor.getPath(), ca->corridor.getPathCount(), &out);
  return out;
}

bool NavWorld::SetStopped(AgentId id, bool stopped) {
  State::Agent* a = state_->Find(id);
  if (!a) return false;
  a->stopped = stopped;
  return true;
}

bool NavWorld::IsStopped(AgentId id) const {
  const State::Agent* a = state_->Find(id);
  return a && a->stopped;
}

bool NavWorld::Warp(AgentId id, Vec3 position) {
  State& w = *state_;
  State::Agent* a = w.Find(id);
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

//-----------------------------------------------------------------------------------------------
// [SECTION] Motion
//-----------------------------------------------------------------------------------------------

Vec3 NavWorld::Position(AgentId id) const {
  const State::Agent* a = state_->Find(id);
  if (!a) return {};
  const dtCrowdAgent* ca = state_->CrowdAgent(*a);
  return ca ? V(ca->npos) : a->position;
}

Vec3 NavWorld::Velocity(AgentId id) const {
  const State::Agent* a = state_->Find(id);
  const dtCrowdAgent* ca = a ? state_->CrowdAgent(*a) : nullptr;
  return ca ? V(ca->vel) : Vec3{};
}

Vec3 NavWorld::DesiredVelocity(AgentId id) const {
  const State::Agent* a = state_->Find(id);
  const dtCrowdAgent* ca = a ? state_->CrowdAgent(*a) : nullptr;
  return ca ? V(ca->nvel) : Vec3{};
}

}  // namespace dh::nav
