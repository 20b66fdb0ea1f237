// Doors of the navigation mesh: each door box is carved into the mesh at bake time as a band of
// polygons of its own (door area), handed to its door after the bake, and flagged shut while the
// door is not passable, so that every path search leaves those polygons out.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/nav/NavWorld.h"
#include "engine/nav/NavWorldState.h"

namespace dh::nav {
namespace {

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

// Where a door-area polygon of a baked tile lies: the mean of its corners.
Vec3 DoorPolygonCentre(const dtMeshTile& tile, const dtPoly& poly) {
  Vec3 centre;
  for (int j = 0; j < poly.vertCount; ++j) centre += V(tile.verts + 3 * poly.verts[j]);
  return centre / static_cast<float>(poly.vertCount);
}

}  // namespace

// A polygon inside several door boxes (planks nailed across a door) is shut while any of them is.
void NavWorld::State::ApplyDoorFlags(const Door& d) {
  if (!mesh) return;
  for (dtPolyRef ref : d.polys) {
    bool shut = !d.passable;
    for (const Door& other : doors)
      if (!shut && &other != &d && !other.passable &&
          std::find(other.polys.begin(), other.polys.end(), ref) != other.polys.end())
        shut = true;
    mesh->setPolyFlags(ref, kFlagWalk | kFlagDoor | (shut ? kFlagShut : 0));
  }
}

void MarkDoorAreas(rcContext& ctx, rcCompactHeightfield& open, std::span<const Door> doors, float cellSize,
                   float climb) {
  for (const Door& d : doors) {
    const DoorFootprint f = Footprint(d.volume, cellSize, climb);
    rcMarkConvexPolyArea(&ctx, f.corners, 4, f.hmin, f.hmax, kAreaDoor, open);
  }
}

// Each door polygon of the new mesh goes to every door whose box holds its centre, else to the
// nearest door.
void NavWorld::State::AssignDoorPolygons(float cellSize) {
  for (Door& d : doors) d.polys.clear();
  const dtNavMesh& constMesh = *mesh;
  for (int t = 0; t < constMesh.getMaxTiles() && !doors.empty(); ++t) {
    const dtMeshTile* tile = constMesh.getTile(t);
    if (!tile || !tile->header) continue;
    const dtPolyRef tileBase = constMesh.getPolyRefBase(tile);
    for (int i = 0; i < tile->header->polyCount; ++i) {
      const dtPoly& poly = tile->polys[i];
      if (poly.getArea() != kAreaDoor) continue;
      const Vec3 centre = DoorPolygonCentre(*tile, poly);
      const dtPolyRef ref = tileBase | static_cast<dtPolyRef>(i);
      size_t best = 0;
      float bestOut = FLT_MAX;
      bool inside = false;
      for (size_t k = 0; k < doors.size(); ++k) {
        const float out = OutsideDoor(doors[k].volume, cellSize, centre);
        if (out <= 0) {
          doors[k].polys.push_back(ref);
          inside = true;
        }
        if (out < bestOut) {
          bestOut = out;
          best = k;
        }
      }
      if (!inside) doors[best].polys.push_back(ref);
    }
  }
  for (const Door& d : doors) ApplyDoorFlags(d);
}

int NavWorld::AddDoor(const DoorVolume& volume, bool passable) {
  state_->doors.push_back({volume, passable, {}});
  return static_cast<int>(state_->doors.size()) - 1;
}

bool NavWorld::SetDoorPassable(int door, bool passable) {
  State& w = *state_;
  if (door < 0 || door >= static_cast<int>(w.doors.size())) return false;
  State::Door& d = w.doors[door];
  if (d.passable == passable) return true;
  d.passable = passable;
  w.ApplyDoorFlags(d);
  if (d.polys.empty()) return true;
  for (State::Agent& a : w.agents)
    if (a.used && a.hasTarget) w.Request(a, a.requested, true);
  return true;
}

bool NavWorld::IsDoorPassable(int door) const {
  return door >= 0 && door < static_cast<int>(state_->doors.size()) && state_->doors[door].passable;
}

int NavWorld::DoorCount() const { return static_cast<int>(state_->doors.size()); }

int NavWorld::DoorPolygonCount(int door) const {
  if (door < 0 || door >= static_cast<int>(state_->doors.size())) return 0;
  return static_cast<int>(state_->doors[door].polys.size());
}

}  // namespace dh::nav
