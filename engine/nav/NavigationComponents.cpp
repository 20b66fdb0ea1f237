// The navigation components: NavAgent (an agent walking the mesh), NavObstacle (a door box cut
// out of it), NavLink, WaypointPatrol, and their registration. They reach the crowd through the
// running NavigationSystem (NavigationSystem.cpp); with none running they do nothing.
#include <string>

#include "engine/nav/NavigationSystem.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/Navigation.h"

namespace dh {
namespace {

// The running navigation system's world and the agent's id in it; a null world when no system
// runs (the id reads as invalid when the agent is not on the mesh).
struct OnMesh {
  nav::NavWorld* world = nullptr;
  nav::AgentId id;
};
OnMesh Find(const NavAgent* a) {
  NavigationSystem* n = NavigationSystem::Current();
  // Looked up anew on each call: SceneUnloading replaces the world object, so a kept pointer would
  // dangle.
  return n ? OnMesh{&n->world(), n->IdOf(a)} : OnMesh{};
}

}  // namespace

// Without a navigation system this fails quietly; an agent off the mesh is logged. destination_
// changes only when the world accepts the target, so a refused one leaves the previous value.
bool NavAgent::SetDestination(Vec3 target) {
  auto [world, id] = Find(this);
  if (!world) return false;
  if (id.IsNull()) {
    Log::Error("SetDestination on '" + sceneObject()->path() + "': the agent is not on a navigation mesh");
    return false;
  }
  bool ok = world->SetDestination(id, target);
  if (ok) destination_ = target;
  return ok;
}
bool NavAgent::planning() const {
  auto [world, id] = Find(this);
  return world && world->Planning(id);
}
// Infinity without a system, so that an arrival test such as the one in WaypointPatrol::OnFrame
// does not pass.
float NavAgent::distanceLeft() const {
  auto [world, id] = Find(this);
  return world ? world->DistanceLeft(id) : kInfinity;
}
Vec3 NavAgent::velocity() const {
  auto [world, id] = Find(this);
  return world ? world->Velocity(id) : Vec3{};
}
bool NavAgent::hasPath() const {
  auto [world, id] = Find(this);
  return world && world->HasPath(id);
}
void NavAgent::ClearPath() {
  if (auto [world, id] = Find(this); world) world->ClearPath(id);
}
// Goes through the system, not the world, because WarpAgent also records the position it writes to
// the object. Without that record the next BeginFrame would take the jump for a move by code and
// warp the agent again.
bool NavAgent::Warp(Vec3 position) {
  NavigationSystem* n = NavigationSystem::Current();
  return n && n->WarpAgent(this, position);
}
// Before the first bake the agent only gets a slot; SceneLoaded places it once there is a mesh.
void NavAgent::OnActivated() {
  if (NavigationSystem* n = NavigationSystem::Current()) n->AgentEnabled(this);
}
void NavAgent::OnDeactivated() {
  if (NavigationSystem* n = NavigationSystem::Current()) n->AgentDisabled(this);
}
// The slot stays in agents_ after the agent leaves the world, because the other agents' handles
// are indices into that list.
void NavAgent::OnDestroyed() {
  if (NavigationSystem* n = NavigationSystem::Current()) n->AgentDisabled(this);
}
void NavAgent::Describe(ClassBuilder<NavAgent>& c) {
  c.Field("speed", &NavAgent::speed)
      .Field("turnSpeed", &NavAgent::turnSpeed)
      .Field("acceleration", &NavAgent::acceleration)
      .Field("stopDistance", &NavAgent::stopDistance)
      .Field("radius", &NavAgent::radius)
      .Field("height", &NavAgent::height)
      .Field("halted", &NavAgent::halted)
      .Field("drivesPosition", &NavAgent::drivesPosition)
      .Field("drivesRotation", &NavAgent::drivesRotation);
}

// Adds the door as passable, so that a bake can give it polygons; if the mesh is already baked,
// this bakes it again.
void NavObstacle::OnCreate() {
  if (NavigationSystem* n = NavigationSystem::Current()) n->ObstacleAwake(this);
}
void NavObstacle::OnActivated() {
  if (NavigationSystem* n = NavigationSystem::Current()) n->ObstacleEnabled(this);
}
void NavObstacle::OnDeactivated() {
  if (NavigationSystem* n = NavigationSystem::Current()) n->ObstacleDisabled(this);
}
void NavObstacle::OnDestroyed() {
  if (NavigationSystem* n = NavigationSystem::Current()) n->ObstacleDisabled(this);
}
void NavObstacle::Describe(ClassBuilder<NavObstacle>& c) {
  c.Field("size", &NavObstacle::size).Field("center", &NavObstacle::center);
}

void NavLink::Describe(ClassBuilder<NavLink>& c) { c.Field("end", &NavLink::end).Field("bothWays", &NavLink::bothWays); }

void RegisterNavigationClasses() {
  Registry::Register<NavAgent>("NavAgent");
  Registry::Register<NavLink>("NavLink");
  Registry::Register<NavObstacle>("NavObstacle");
  Registry::Register<WaypointPatrol>("WaypointPatrol");
}

void WaypointPatrol::OnFirstFrame() {
  if (waypoints.empty()) Log::Error("patrol on '" + sceneObject()->path() + "' has no waypoints");
  else GoTo(0);
}

void WaypointPatrol::GoTo(size_t i) {
  auto* agent = Get<NavAgent>();
  Transform* wp = i < waypoints.size() ? waypoints[i].get() : nullptr;
  if (!agent || !wp) {
    going_ = false;
    return;
  }
  // Set before the request, so when SetDestination refuses, going_ is false and OnFrame tries the
  // same waypoint again.
  next_ = i;
  going_ = agent->SetDestination(wp->position());
}

void WaypointPatrol::OnFrame() {
  auto* agent = Get<NavAgent>();
  if (!agent || waypoints.empty()) return;
  if (!going_) {
    GoTo(next_);
    return;
  }
  // A request still being planned counts as not arrived, whatever distance is reported for it.
  if (agent->planning() || agent->distanceLeft() > arriveDistance) return;
  ++arrivals_;
  Transform* wp = waypoints[next_].get();
  Log::Info("patrol: " + name() + " reached " + (wp ? wp->name() : std::string("?")) + " at " +
            std::to_string(Clock::GameTime()) + " s");
  // Wraps round: with three waypoints, index 2 leads to (2 + 1) % 3 = 0. With a single one the
  // index stays 0, so the same point is requested again after each arrival. The early return on an
  // empty list keeps the modulo from dividing by zero.
  GoTo((next_ + 1) % waypoints.size());
}

void WaypointPatrol::Describe(ClassBuilder<WaypointPatrol>& c) {
  c.Field("waypoints", &WaypointPatrol::waypoints).Field("arriveDistance", &WaypointPatrol::arriveDistance);
}

}  // namespace dh
