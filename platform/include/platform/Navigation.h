#pragma once
// Navigation: a navigation mesh baked when a scene loads from the colliders marked
// navigationStatic, and agents that walk it (on Detour's crowd).
//
// NavObstacle marks a box (a doorway) that agents cannot cross while the obstacle is
// enabled: a closed locked door keeps its obstacle on; opening or unlocking it switches it off.
#include "platform/Registry.h"
#include "platform/Scene.h"

namespace dh {

class NavAgent final : public Component {
 public:
  float speed = 3.5f;             // m/s
  float turnSpeed = 120.0f;    // degrees/s of turning when drivesRotation is on
  float acceleration = 8.0f;      // m/s²
  float stopDistance = 0.0f;  // m: the agent stops this close to its destination
  float radius = 0.4f;            // m
  float height = 2.0f;            // m
  bool halted = false;         // keeps the path but does not move
  bool drivesPosition = true;     // the agent drives its object's position
  bool drivesRotation = true;     // the agent turns its object toward its motion

  /// Requests a path; false when the destination is not near the mesh (or no mesh).
  bool SetDestination(Vec3 target);
  /// True from a request until the crowd update that plans it.
  bool planning() const;
  /// Distance along the path to its end; kInfinity while unknown.
  float distanceLeft() const;
  Vec3 velocity() const;
  Vec3 destination() const { return destination_; }
  bool hasPath() const;
  /// Moves the agent (and its object) to a position on the mesh; clears the path.
  bool Warp(Vec3 position);
  void ClearPath();

  void OnActivated() override;
  void OnDeactivated() override;
  void OnDestroyed() override;
  static void Describe(ClassBuilder<NavAgent>& c);

 private:
  Vec3 destination_{};
};

class NavObstacle final : public Component {
 public:
  Vec3 size{1, 2, 1};  // m, box in the object's frame
  Vec3 center;         // m
  void OnCreate() override;
  void OnActivated() override;
  void OnDeactivated() override;
  void OnDestroyed() override;
  static void Describe(ClassBuilder<NavObstacle>& c);
};

/// A way between this object and `end` that the navigation mesh does not walk: a ladder up
/// through a hatch, a crawl vent. The scene checker follows it (while its object is active) as
/// it works out what the player can reach; agents do not take it.
class NavLink final : public Component {
 public:
  Ref<Transform> end;
  bool bothWays = true;  // false: only from this object to `end`
  static void Describe(ClassBuilder<NavLink>& c);
};

}  // namespace dh

namespace dh {

/// Walks its NavAgent from waypoint to waypoint in a loop, logging each arrival
/// ("patrol: <object> reached <waypoint>"). Used by the engine's test scene and benchmarks.
class WaypointPatrol final : public Component {
 public:
  std::vector<Ref<Transform>> waypoints;
  float arriveDistance = 0.3f;  // m
  int arrivals() const { return arrivals_; }
  void OnFirstFrame() override;
  void OnFrame() override;
  static void Describe(ClassBuilder<WaypointPatrol>& c);

 private:
  void GoTo(size_t i);
  size_t next_ = 0;
  int arrivals_ = 0;
  bool going_ = false;
};

}  // namespace dh
