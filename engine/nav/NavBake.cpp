// Baking the navigation mesh with Recast: the triangles are checked, bucketed into square tiles,
// each tile is voxelised, shrunk by the agent radius, cut into regions (door boxes as door area)
// and turned into polygons, and Detour packs the tiles into one mesh. The new mesh then takes
// the old one's place: the doors get their polygons and the agents are put back on it.
//
// [SECTION] index
//   Recast plumbing   the log bridge and owning pointers of the build products
//   Planning          input checks, the tile grid, triangles by tile, the Detour mesh and crowd
//   Tiles             one tile: voxels, open space, polygons, packing
//   Bake              the whole bake and its commit
#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>

#include "engine/nav/NavWorld.h"
#include "engine/nav/NavWorldState.h"
#include "platform/Log.h"

namespace dh::nav {
namespace {

//-----------------------------------------------------------------------------------------------
// [SECTION] Recast plumbing
//-----------------------------------------------------------------------------------------------

constexpr int kQueryNodes = 4096;    // search nodes of the world's own query object
constexpr int kMaxGridCells = 2048;  // per side of the bake grid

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

// Owning pointers of the Recast build products.
using HeightfieldPtr = std::unique_ptr<rcHeightfield, FreeWith<rcFreeHeightField>>;
using CompactPtr = std::unique_ptr<rcCompactHeightfield, FreeWith<rcFreeCompactHeightfield>>;
using ContourPtr = std::unique_ptr<rcContourSet, FreeWith<rcFreeContourSet>>;
using PolyMeshPtr = std::unique_ptr<rcPolyMesh, FreeWith<rcFreePolyMesh>>;
using DetailPtr = std::unique_ptr<rcPolyMeshDetail, FreeWith<rcFreePolyMeshDetail>>;

//-----------------------------------------------------------------------------------------------
// [SECTION] Planning
//-----------------------------------------------------------------------------------------------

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

// Refuses (with a log line) triangles the bake cannot use.
bool CheckTriangles(std::span<const Vec3> vertices, std::span<const int32_t> indices) {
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
  return true;
}

// Refuses (with a log line) settings the bake cannot use.
bool CheckSettings(const BakeSettings& s) {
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

// The Recast configuration, in cells, shared by every tile.
rcConfig BaseConfig(const BakeSettings& s) {
  rcConfig base;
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
  return base;
}

// The shared configuration and the tile grid over the bounds of the geometry.
bool PlanTiles(std::span<const Vec3> vertices, const BakeSettings& s, TileGrid& g) {
  g.base = BaseConfig(s);
  const rcConfig& base = g.base;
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

//-----------------------------------------------------------------------------------------------
// [SECTION] Tiles
//-----------------------------------------------------------------------------------------------

// One tile being built: its place in the grid, its Recast configuration (the shared one moved
// over the tile and its border) and the words log lines name it by.
struct Tile {
  int tx, tz;
  rcConfig cfg;
  std::string where;
};

Tile TileAt(const TileGrid& g, int tx, int tz) {
  Tile t{tx, tz, g.base, "tile (" + std::to_string(tx) + ", " + std::to_string(tz) + "): "};
  rcConfig& cfg = t.cfg;
  cfg.bmin[0] = g.bmin[0] + tx * g.tileWorld - g.border;
  cfg.bmin[1] = g.bmin[1];
  cfg.bmin[2] = g.bmin[2] + tz * g.tileWorld - g.border;
  cfg.bmax[0] = g.bmin[0] + (tx + 1) * g.tileWorld + g.border;
  cfg.bmax[1] = g.bmax[1];
  cfg.bmax[2] = g.bmin[2] + (tz + 1) * g.tileWorld + g.border;
  return t;
}

// Voxelises the tile's triangles and drops the spans nobody can stand on. Null (after a log
// line) on failure.
HeightfieldPtr Voxelise(BuildContext& ctx, const Tile& tile, const BakeInput& in,
                        const std::vector<int32_t>& list) {
  const rcConfig& cfg = tile.cfg;
  HeightfieldPtr solid(rcAllocHeightfield());
  if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                     cfg.cs, cfg.ch)) {
    LogBakeError(tile.where + "out of memory for the height field");
    return nullptr;
  }
  std::vector<int32_t> tris;
  std::vector<unsigned char> triAreas;
  for (int32_t t : list) {
    tris.insert(tris.end(), {in.indices[3 * t], in.indices[3 * t + 1], in.indices[3 * t + 2]});
    triAreas.push_back(in.areas[t]);
  }
  if (!rcRasterizeTriangles(&ctx, F(in.vertices[0]), static_cast<int>(in.vertices.size()), tris.data(),
                            triAreas.data(), static_cast<int>(list.size()), *solid, cfg.walkableClimb)) {
    LogBakeError(tile.where + "could not rasterise the triangles");
    return nullptr;
  }
  rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
  rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
  rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);
  return solid;
}

// The open space over the voxels, shrunk by the agent radius (when there is any). Null (after a
// log line) on failure.
CompactPtr OpenSpace(BuildContext& ctx, const Tile& tile, rcHeightfield& solid) {
  const rcConfig& cfg = tile.cfg;
  CompactPtr chf(rcAllocCompactHeightfield());
  if (!chf ||
      !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, solid, *chf)) {
    LogBakeError(tile.where + "could not build the compact height field");
    return nullptr;
  }
  if (chf->spanCount > 0 && !rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) {
    LogBakeError(tile.where + "could not shrink the walkable area by the agent radius");
    return nullptr;
  }
  return chf;
}

// Regions, contours, polygons (door area flagged as door) and detail heights. False (after a
// log line) on failure; `pmesh` stays null when the tile has no polygons.
bool Polygonise(BuildContext& ctx, const Tile& tile, int maxPolys, rcCompactHeightfield& chf,
                PolyMeshPtr& pmesh, DetailPtr& dmesh) {
  const rcConfig& cfg = tile.cfg;
  if (!rcBuildDistanceField(&ctx, chf) ||
      !rcBuildRegions(&ctx, chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) {
    LogBakeError(tile.where + "could not partition the walkable area into regions");
    return false;
  }
  ContourPtr cset(rcAllocContourSet());
  if (!cset || !rcBuildContours(&ctx, chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
    LogBakeError(tile.where + "could not trace the region contours");
    return false;
  }
  if (cset->nconts == 0) return true;
  PolyMeshPtr polys(rcAllocPolyMesh());
  if (!polys || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *polys)) {
    LogBakeError(tile.where + "could not build the polygon mesh");
    return false;
  }
  if (polys->npolys == 0) return true;
  if (polys->nverts >= 0xffff || polys->npolys > maxPolys) {
    LogBakeError(tile.where + "too many polygons for one tile (" + std::to_string(polys->npolys) +
                 "; lower tileSize)");
    return false;
  }
  dmesh.reset(rcAllocPolyMeshDetail());
  if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *polys, chf, cfg.detailSampleDist,
                                       cfg.detailSampleMaxError, *dmesh)) {
    LogBakeError(tile.where + "could not build the detail mesh");
    return false;
  }
  for (int i = 0; i < polys->npolys; ++i)
    polys->flags[i] = polys->areas[i] == kAreaDoor ? (kFlagWalk | kFlagDoor) : kFlagWalk;
  pmesh = std::move(polys);
  return true;
}

// Packs the tile's polygons for Detour and adds them to `into`. False (after a log line) on
// failure.
bool PackTile(const Tile& tile, const BakeSettings& s, rcPolyMesh& pmesh, rcPolyMeshDetail& dmesh,
              dtNavMesh& into) {
  const rcConfig& cfg = tile.cfg;
  dtNavMeshCreateParams params;
  std::memset(&params, 0, sizeof params);
  params.verts = pmesh.verts;
  params.vertCount = pmesh.nverts;
  params.polys = pmesh.polys;
  params.polyAreas = pmesh.areas;
  params.polyFlags = pmesh.flags;
  params.polyCount = pmesh.npolys;
  params.nvp = pmesh.nvp;
  params.detailMeshes = dmesh.meshes;
  params.detailVerts = dmesh.verts;
  params.detailVertsCount = dmesh.nverts;
  params.detailTris = dmesh.tris;
  params.detailTriCount = dmesh.ntris;
  params.walkableHeight = s.agentHeight;
  params.walkableRadius = s.agentRadius;
  params.walkableClimb = s.maxClimb;
  params.tileX = tile.tx;
  params.tileY = tile.tz;
  params.tileLayer = 0;
  rcVcopy(params.bmin, pmesh.bmin);
  rcVcopy(params.bmax, pmesh.bmax);
  params.cs = cfg.cs;
  params.ch = cfg.ch;
  params.buildBvTree = true;
  // Voxel tops lie up to one cell height above the real floor; lower the tile by half a
  // cell so agents stand on the floor give or take cellHeight / 2.
  params.bmin[1] -= 0.5f * cfg.ch;
  params.bmax[1] -= 0.5f * cfg.ch;
  for (int i = 0; i < dmesh.nverts; ++i) dmesh.verts[3 * i + 1] -= 0.5f * cfg.ch;
  unsigned char* data = nullptr;
  int dataSize = 0;
  if (!dtCreateNavMeshData(&params, &data, &dataSize)) {
    LogBakeError(tile.where + "Detour could not pack the polygons");
    return false;
  }
  if (dtStatusFailed(into.addTile(data, dataSize, DT_TILE_FREE_DATA, 0, nullptr))) {
    dtFree(data);
    LogBakeError(tile.where + "Detour could not take the tile");
    return false;
  }
  return true;
}

// Builds one tile's polygons into `into`; a tile with nothing walkable adds nothing. False
// (after a log line) when a step fails.
bool BuildTile(BuildContext& ctx, const TileGrid& g, const BakeInput& in, const BakeSettings& s,
               std::span<const Door> doors, int tx, int tz, dtNavMesh& into, int& polyCount) {
  const std::vector<int32_t>& list = in.tileTris[static_cast<size_t>(tz) * g.tilesX + tx];
  if (list.empty()) return true;
  const Tile tile = TileAt(g, tx, tz);
  HeightfieldPtr solid = Voxelise(ctx, tile, in, list);
  if (!solid) return false;
  CompactPtr chf = OpenSpace(ctx, tile, *solid);
  if (!chf) return false;
  solid.reset();
  if (chf->spanCount == 0) return true;
  MarkDoorAreas(ctx, *chf, doors, tile.cfg.cs, s.maxClimb);
  PolyMeshPtr pmesh;
  DetailPtr dmesh;
  if (!Polygonise(ctx, tile, g.maxPolysPerTile, *chf, pmesh, dmesh)) return false;
  if (!pmesh) return true;
  if (!PackTile(tile, s, *pmesh, *dmesh, into)) return false;
  polyCount += pmesh->npolys;
  return true;
}

}  // namespace

//-----------------------------------------------------------------------------------------------
// [SECTION] Bake
//-----------------------------------------------------------------------------------------------

bool NavWorld::Bake(std::span<const Vec3> vertices, std::span<const int32_t> indices,
                    const BakeSettings& s) {
  State& w = *state_;
  if (!CheckTriangles(vertices, indices) || !CheckSettings(s)) return false;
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
      if (!BuildTile(ctx, grid, in, s, w.doors, tx, tz, *mesh, polyCount)) return false;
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

bool NavWorld::IsBaked() const { return state_->mesh != nullptr; }
const BakeSettings& NavWorld::Settings() const { return state_->settings; }
int NavWorld::PolygonCount() const { return state_->polyCount; }

}  // namespace dh::nav
