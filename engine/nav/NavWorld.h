#pragma once
// Navigation for one scene: a navigation mesh baked from the scene's static geometry, doors that
// shut and reopen parts of it, a crowd of walking agents on it, and point queries.
//
// This is the layer the navigation agent component sits on. It knows nothing of objects or
// components: it takes world-space triangles and positions and hands positions and velocities
// back. The Recast/Detour types stay inside engine/nav (NavWorldState.h and the Nav*.cpp files:
// baking, doors, agents, steering, queries).
//
// Units: metres, seconds, degrees. Axes as in platform/Math.h: +X right, +Y up, +Z forward.
// Everything runs on the main thread; no call is thread-safe.
//
// Index of this file
//   [SECTION] Bake settings
//   [SECTION] Doors
//   [SECTION] Agents
//   [SECTION] NavWorld
//   [SECTION] Notes (how doors, path pending, remaining distance and stopping work)

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/Math.h"

namespace dh::nav {

//-----------------------------------------------------------------------------------------------
// [SECTION] Bake settings
//-----------------------------------------------------------------------------------------------

/// How the navigation mesh is built. The defaults suit a person-sized agent in a house.
struct BakeSettings {
  float agentRadius = 0.4f;   ///< m; walls are kept this far from the mesh edge. [Limit: >= 0]
  float agentHeight = 2.0f;   ///< m; lower ceilings are not walkable. [Limit: > 0]
  float maxClimb = 0.4f;      ///< m; highest step an agent walks up. [Limit: >= 0]
  float maxSlope = 45.0f;     ///< degrees; steeper surfaces are not walkable. [Limit: 0 <= x < 90]
  float cellSize = 0.2f;      ///< m; horizontal voxel size. [Limit: > 0]
  float cellHeight = 0.1f;    ///< m; vertical voxel size. [Limit: > 0]
  float minIslandArea = 0.5f; ///< m²; walkable islands smaller than this are dropped. [Limit: >= 0]
  float mergeArea = 4.0f;     ///< m²; smaller regions merge into a neighbour. [Limit: >= 0]
  float maxEdgeLength = 12.0f;   ///< m; longer mesh border edges are split. [Limit: >= 0, 0 = no limit]
  float maxEdgeError = 1.3f;     ///< cells; how far a simplified border may stray. [Limit: >= 0]
  float detailSampleDistance = 1.2f;  ///< m; height sampling step of the detail mesh (under 0.9 cells: off)
  float detailMaxError = 0.1f;        ///< m; how far the detail mesh may stray from the floor.
  /// m; the mesh is built in square tiles of about this size (rounded to whole cells, at least 8).
  /// Small tiles keep the build fast in cluttered rooms. [Limit: > 0]
  float tileSize = 6.4f;
};

//-----------------------------------------------------------------------------------------------
// [SECTION] Doors
//-----------------------------------------------------------------------------------------------

/// The box a door occupies, in world space. The mesh polygons inside it become the door's
/// polygons at the next bake. A thin door leaf is widened to at least one cell each way so it
/// always cuts a band of polygons across the passage.
struct DoorVolume {
  Vec3 center;              ///< m, world space
  Vec3 halfExtents{0.6f, 1.0f, 0.1f};  ///< m, along the door's own X (width), Y (height), Z (thickness)
  float yawDegrees = 0.0f;  ///< rotation about +Y, as in a transform's Euler angles
};

//-----------------------------------------------------------------------------------------------
// [SECTION] Agents
//-----------------------------------------------------------------------------------------------

/// A walking agent's settings. All can change while it walks (NavWorld::SetParams).
struct AgentParams {
  float radius = 0.4f;            ///< m; keeps agents apart. [Limit: > 0, <= CrowdSettings::maxAgentRadius]
  float height = 2.0f;            ///< m. [Limit: > 0]
  float speed = 3.5f;             ///< m/s; top speed along the path. [Limit: >= 0]
  float acceleration = 8.0f;      ///< m/s²; how fast the velocity may change. [Limit: > 0]
  float stopDistance = 0.0f;  ///< m; the agent brakes to stop this far before the path end. [Limit: >= 0]
  bool avoidOthers = true;        ///< steer around other agents
};

/// Handle to an agent. Generational: once the agent is removed every copy reads as invalid.
struct AgentId {
  uint32_t slot = UINT32_MAX;
  uint32_t generation = 0;
  bool IsNull() const { return slot == UINT32_MAX; }
  bool operator==(const AgentId&) const = default;
};

/// Where an agent's (or a query's) path stands.
enum class PathStatus {
  None,      ///< no destination
  Pending,   ///< asked for, not planned yet (until the next Step)
  Complete,  ///< the path reaches the destination
  Partial,   ///< the destination cannot be reached; the path ends at the nearest reachable point
  Invalid,   ///< planning failed (start or end off the mesh)
};

/// Capacities of the crowd, fixed when the world is made.
struct CrowdSettings {
  int maxAgents = 16;          ///< [Limit: >= 1]
  float maxAgentRadius = 1.0f; ///< m; largest AgentParams::radius. [Limit: > 0]
  /// m; box half-size searched around a position to find the mesh under it (AddAgent, Warp,
  /// SetDestination, NearestPoint). A point up to `y` above the floor (eye height, say) snaps
  /// to the floor under it rather than to the floor above.
  Vec3 snapHalfExtents{1.0f, 2.5f, 1.0f};
};

//-----------------------------------------------------------------------------------------------
// [SECTION] NavWorld
//-----------------------------------------------------------------------------------------------

class NavWorld {
 public:
  explicit NavWorld(const CrowdSettings& crowd = {});
  ~NavWorld();
  NavWorld(const NavWorld&) = delete;
  NavWorld& operator=(const NavWorld&) = delete;

  // ---- Baking ---------------------------------------------------------------------------------

  /// Builds the mesh from a triangle soup: `indices` holds three vertex indices per triangle.
  /// Give every static collider (floors, stairs, walls, furniture); walkability comes from the
  /// slope, so walls need no marking. Either winding works. The doors added so far are carved in.
  /// Existing agents are put back on the new mesh at their current positions and re-plan.
  /// On failure: one Log::Error line naming the problem, false, and the previous mesh stays.
  bool Bake(std::span<const Vec3> vertices, std::span<const int32_t> indices,
            const BakeSettings& settings = {});
  bool IsBaked() const;
  const BakeSettings& Settings() const;  ///< of the last successful bake
  int PolygonCount() const;              ///< 0 before the first bake

  // ---- Doors ----------------------------------------------------------------------------------

  /// Registers a door; it takes effect at the next Bake. Returns its id (0, 1, 2, ... in order).
  int AddDoor(const DoorVolume& volume, bool passable = true);
  /// Opens (true) or shuts (false) the door's polygons to agents; any time, also before a bake.
  /// Agents with a destination re-plan. False for an unknown id.
  bool SetDoorPassable(int door, bool passable);
  bool IsDoorPassable(int door) const;   ///< false for an unknown id
  int DoorCount() const;
  int DoorPolygonCount(int door) const;  ///< polygons the last bake gave the door (0 if none yet)

  // ---- Agents ---------------------------------------------------------------------------------

  /// Adds an agent at the mesh point nearest `position`. Null id (and a log line) when there is
  /// no mesh yet, no mesh near the point, or the crowd is full.
  AgentId AddAgent(Vec3 position, const AgentParams& params = {});
  bool RemoveAgent(AgentId id);  ///< false if already gone
  bool IsValid(AgentId id) const;
  int AgentCount() const;
  int MaxAgents() const;

  // Calls on an invalid id do nothing and read back as: false, zero vector, 0, None, infinity.

  bool SetParams(AgentId id, const AgentParams& params);
  AgentParams Params(AgentId id) const;
  bool SetSpeed(AgentId id, float speed);          ///< m/s, the top speed
  float Speed(AgentId id) const;                   ///< m/s, as set (not the current speed)
  bool SetStoppingDistance(AgentId id, float metres);

  /// Asks for a path to the mesh point nearest `target`. True when accepted; false when there is
  /// no mesh near the target (or the agent is off the mesh), and then the old path stays.
  /// Planning happens in the next Step; until then Planning() is true.
  bool SetDestination(AgentId id, Vec3 target);
  void ClearPath(AgentId id);            ///< drops the destination; the agent brakes to a halt
  bool Planning(AgentId id) const;    ///< a requested path not planned yet
  bool HasPath(AgentId id) const;        ///< planned and walkable (Complete or Partial)
  PathStatus GetPathStatus(AgentId id) const;
  /// m, along the path from the agent to its end (the nearest reachable point when the
  /// destination is unreachable). Infinity while pending or invalid; 0 with no destination.
  float DistanceLeft(AgentId id) const;
  /// The destination as snapped onto the mesh (zero vector with none).
  Vec3 Destination(AgentId id) const;
  /// The path as a polyline: the agent's position, then every corner to the path end.
  /// Empty while pending or with no path.
  std::vector<Vec3> PathCorners(AgentId id) const;

  /// A stopped agent keeps its path (and keeps planning) but brakes to a halt and stays.
  bool SetStopped(AgentId id, bool stopped);
  bool IsStopped(AgentId id) const;

  /// Moves the agent to the mesh point nearest `position` at once, at rest, with no path.
  /// False (agent unchanged) when no mesh is near.
  bool Warp(AgentId id, Vec3 position);

  Vec3 Position(AgentId id) const;         ///< m, on the mesh surface
  Vec3 Velocity(AgentId id) const;         ///< m/s, actual
  Vec3 DesiredVelocity(AgentId id) const;  ///< m/s, what the path and avoidance ask for this step

  /// Advances every agent by `dt` seconds (planning, steering, moving). dt <= 0 does nothing;
  /// long frames are split into steps of at most 0.05 s.
  void Step(float dt);

  // ---- Queries --------------------------------------------------------------------------------

  /// The mesh point nearest `point` within CrowdSettings::snapHalfExtents (closed doors excluded).
  std::optional<Vec3> NearestPoint(Vec3 point) const;
  /// Walks a straight line over the mesh surface from the mesh point under `from` towards `to`.
  /// True when nothing (mesh edge, wall, shut door) blocks it. `stop`, if given, receives where
  /// the line ends: `to` when clear, else the blocking edge.
  bool CastRay(Vec3 from, Vec3 to, Vec3* stop = nullptr) const;
  /// Plans a path between two points right away (no agent involved). `corners` receives the
  /// polyline from start to the path end. Complete, Partial or Invalid.
  PathStatus FindPath(Vec3 from, Vec3 to, std::vector<Vec3>& corners) const;

 private:
  struct State;  // NavWorldState.h
  std::unique_ptr<State> state_;
};

/// Length of a polyline, m.
float PathLength(std::span<const Vec3> corners);

}  // namespace dh::nav

//-----------------------------------------------------------------------------------------------
// [SECTION] Notes
//-----------------------------------------------------------------------------------------------
//
// Doors. Each door box is carved into the mesh at bake time as a band of polygons of their own
// (a separate area), so a door cuts its passage cleanly. A door that is not passable gets its
// polygons flagged shut and every path search leaves them out: paths stop in front of it and
// report Partial, destinations inside it snap to its sides. Changing a door's state makes every
// agent with a destination plan again, so agents already walking react at once. The game decides
// what "passable" means; for the house: passable unless the door is locked and closed.
//
// Path pending. SetDestination only files the request; the next Step plans it. Planning() is
// true from the request until the Step that has the full path, and DistanceLeft() is
// infinity meanwhile. The crowd's own periodic re-planning (along a partial path, or after the
// mesh changed under an agent) does not raise Planning.
// A destination set every frame (a chase) is still planned: a request made while a long plan is
// in flight waits for that plan, and a destination that moved only a little from a planned one
// is slid along the mesh instead of planned afresh; either way Planning() clears again.
//
// Remaining distance is measured along the path corners from the agent's current position.
// With an unreachable destination it runs to the end of the partial path.
//
// Stopping. Agents brake with their acceleration so they come to rest `stopDistance` before
// the end of the path (0: at the end). A stopped agent, an agent whose path was reset and an
// agent in front of a shut door brake the same way. Nothing here clears a path on arrival: the
// caller compares DistanceLeft() with its own tolerance.
//
// Avoidance. Agents steer round each other (velocity sampling and separation) only while another
// agent is near and the end of their path is not: the sampling also shies away from walls, which
// would slow agents down in corridors and leave them short of their goal.
//
// Standoffs. Two agents meeting where there is no room to pass (a doorway, a corridor or a
// stair narrower than both together) would stand facing each other for ever: neither finds a
// safe velocity. An agent that wants to walk but has stood for 0.6 s with another agent close
// hands the one of the pair with the lower slot the right of way for 4 s: it walks on as if
// alone, the other gives way (it still avoids, and the crowd's collision pass pushes it back
// until it can step aside). In a dead end they overlap for a moment and pass.
//
// Corners. An agent that comes to stand exactly on a corner of the mesh's outline (a door jamb
// it rounds) with its path running on along the outline's edge gets no step from the surface
// walk. One that was given a real velocity but moved less than a tenth of it in a step, with no
// agent touching it, is slid 5 cm toward the centre of its path's next polygon and walks on.
//
// Heights. The mesh surface follows the floor within cellHeight / 2.
//
// Limits. The level may span at most 2048 × 2048 cells (410 m at the default cell size) and
// 16384 tiles. Paths hold up to 256 polygons; a destination farther than that gets a Partial
// path towards it, re-planned as the agent walks.
