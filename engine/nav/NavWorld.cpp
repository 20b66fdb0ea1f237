// A navigation world: its crowd's capacities and the query filter every search shares. The rest
// of NavWorld lives beside this file, one concern each: NavBake.cpp (building the mesh),
// NavDoors.cpp, NavAgents.cpp, NavSteering.cpp (the per-step walk) and NavQueries.cpp.
#include "engine/nav/NavWorld.h"

#include <algorithm>

#include "engine/nav/NavWorldState.h"

namespace dh::nav {

NavWorld::NavWorld(const CrowdSettings& crowd) : state_(std::make_unique<State>()) {
  CrowdSettings c = crowd;
  c.maxAgents = std::max(1, c.maxAgents);
  if (!(c.maxAgentRadius > 0)) c.maxAgentRadius = CrowdSettings{}.maxAgentRadius;
  c.snapHalfExtents = {std::max(0.01f, std::abs(c.snapHalfExtents.x)),
                       std::max(0.01f, std::abs(c.snapHalfExtents.y)),
                       std::max(0.01f, std::abs(c.snapHalfExtents.z))};
  state_->crowdSettings = c;
  SetupFilter(state_->filter);
}

NavWorld::~NavWorld() = default;

}  // namespace dh::nav
