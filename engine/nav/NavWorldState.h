#pragma once
// What the parts of a NavWorld share: its Recast/Detour objects, its doors and its agent slots,
// and the small conversions between Vec3 and Detour's float triples. Only the world's own files
// include it (NavWorld.cpp, NavBake.cpp, NavDoors.cpp, NavAgents.cpp, NavSteering.cpp,
// NavQueries.cpp), so the Recast/Detour headers stay out of NavWorld.h.
//
// [SECTION] index
//   Constants and conversions   polygon areas and flags, limits, Vec3 <-> float triples
//   Owning pointers             the Detour objects a world keeps
//   NavWorld::State             the mesh, the crowd, doors and agent slots; which file does what

#include <DetourCrowd.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>

#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "engine/nav/NavWorld.h"

namespace dh::nav {

//-----------------------------------------------------------------------------------------------
// [SECTION] Constants and conversions
//-----------------------------------------------------------------------------------------------

static_assert(sizeof(Vec3) == 3 * sizeof(float), "Vec3 is handed to Recast as float triples");

// Polygon areas and flags of the baked mesh.
constexpr unsigned char kAreaGround = RC_WALKABLE_AREA;
constexpr unsigned char kAreaDoor = 1;
constexpr unsigned short kFlagWalk = 0x01;  // every polygon
constexpr unsigned short kFlagDoor = 0x02;  // a door's polygon
constexpr unsigned short kFlagShut = 0x04;  // a door's polygon while the door is not passable

constexpr int kMaxPathPolys = 256;  // longest corridor / query path, polygons

// How a crowd agent follows its path; avoidance and separation are added per step (see Steer).
constexpr unsigned char kFollowFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO;
// m; how far an agent looks for neighbours to steer round.
inline float NeighbourRange(const AgentParams& a) { return a.radius * 12.0f; }

inline const float* F(const Vec3& v) { return &v.x; }
inline Vec3 V(const float* f) { return {f[0], f[1], f[2]}; }

inline bool Finite(float f) { return std::isfinite(f); }
inline bool Finite(Vec3 v) { return Finite(v.x) && Finite(v.y) && Finite(v.z); }

inline float Horizontal(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Walkable polygons, leaving out the shut doors'.
inline void SetupFilter(dtQueryFilter& f) {
  f.setIncludeFlags(kFlagWalk);
  f.setExcludeFlags(kFlagShut);
}

// Sums a straight path (Detour's corner list) into a length and, optionally, a polyline
// (NavQueries.cpp). Infinity when there is no straight path.
float StraightPath(const dtNavMeshQuery& q, Vec3 from, Vec3 to, const dtPolyRef* path, int n,
                   std::vector<Vec3>* out);

//-----------------------------------------------------------------------------------------------
// [SECTION] Owning pointers
//-----------------------------------------------------------------------------------------------

// A Recast or Detour object, let go of with the library's own `Free` function.
template <auto Free>
struct FreeWith {
  template <typename T>
  void operator()(T* p) const { Free(p); }
};

using NavMeshPtr = std::unique_ptr<dtNavMesh, FreeWith<dtFreeNavMesh>>;
using QueryPtr = std::unique_ptr<dtNavMeshQuery, FreeWith<dtFreeNavMeshQuery>>;
using CrowdPtr = std::unique_ptr<dtCrowd, FreeWith<dtFreeCrowd>>;

//-----------------------------------------------------------------------------------------------
// [SECTION] NavWorld::State
//-----------------------------------------------------------------------------------------------

// A door of the world: its box, whether agents may pass, and the polygons the last bake gave it.
struct Door {
  DoorVolume volume;
  bool passable = true;
  std::vector<dtPolyRef> polys;  // of the current mesh
};

// Marks every door box in a tile's open space as door area, before its regions are built
// (NavDoors.cpp).
void MarkDoorAreas(rcContext& ctx, rcCompactHeightfield& open, std::span<const Door> doors, float cellSize,
                   float climb);

struct NavWorld::State {
  using Door = nav::Door;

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
  const Agent* Find(AgentId id) const { return const_cast<State*>(this)->Find(id); }

  dtCrowdAgent* CrowdAgent(const Agent& a) const {
    return crowd && a.crowd >= 0 ? crowd->getEditableAgent(a.crowd) : nullptr;
  }

  // ---- Queries (NavQueries.cpp) ----------------------------------------------------------------
  // The polygon `p` stands on and the point on it (see SnapQuery); false when none is near.
  bool Snap(Vec3 p, dtPolyRef* ref, Vec3* point) const;

  // ---- Doors (NavDoors.cpp) --------------------------------------------------------------------
  void ApplyDoorFlags(const Door& d);
  void AssignDoorPolygons(float cellSize);

  // ---- Agents (NavAgents.cpp) ------------------------------------------------------------------
  bool PutInCrowd(Agent& a, Vec3 position);
  bool Request(Agent& a, Vec3 target, bool replan);
  bool SlideTarget(Agent& a, dtCrowdAgent& ca);
  void ReseatAgents();

  // ---- Steering (NavSteering.cpp) --------------------------------------------------------------
  float Remaining(const Agent& a) const;
  void Steer(const Agent& a, dtCrowdAgent& ca) const;
  void ResolveStandoffs(float h);
  void Unstick(const Agent& a, dtCrowdAgent& ca, float h) const;
  void FinishStep(Agent& a);
};

}  // namespace dh::nav
