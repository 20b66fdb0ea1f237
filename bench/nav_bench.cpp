// Navigation costs on a generated 40 m × 40 m two-storey floor plan: the bake, the crowd update
// with two walking agents, and one long path query.
//
// Targets (one core): bake under 250 ms, crowd update under 50 µs.
//
// The plan: each storey is a 5 × 5 grid of 8 m rooms with 0.2 m walls, 2.8 m high, and a 1.2 m
// doorway in the middle of every inner wall; a table in every room; a straight stair (15 steps of
// 0.2 m × 0.3 m) in room (2, 1) climbs through a hole in the upper floor slab.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/nav/NavWorld.h"

namespace {

using namespace dh;
using namespace dh::nav;

struct Soup {
  std::vector<Vec3> vertices;
  std::vector<int32_t> indices;

  void Box(Vec3 lo, Vec3 hi) {
    const int32_t b = static_cast<int32_t>(vertices.size());
    vertices.insert(vertices.end(), {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z},
                                     {lo.x, lo.y, hi.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z},
                                     {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}});
    const int32_t q[6][4] = {{4, 7, 6, 5}, {0, 1, 2, 3}, {0, 4, 5, 1},
                             {1, 5, 6, 2}, {2, 6, 7, 3}, {3, 7, 4, 0}};
    for (const auto& f : q)
      indices.insert(indices.end(), {b + f[0], b + f[1], b + f[2], b + f[0], b + f[2], b + f[3]});
  }
};

constexpr float kSize = 40.0f, kRoom = 8.0f, kWall = 0.2f, kStorey = 3.0f, kSlab = 0.2f;
constexpr float kDoor = 1.2f;
// Stair footprint (room (2, 1)) and the slab hole above it.
constexpr float kStairX0 = 17.0f, kStairX1 = 18.6f, kStairZ0 = 9.0f;
constexpr int kSteps = 15;
constexpr float kRise = 0.2f, kRun = 0.3f;
constexpr float kStairZ1 = kStairZ0 + kSteps * kRun;

// A wall along X (at z) or along Z (at x) from a to b, with a doorway in the middle if asked.
void WallRun(Soup& s, bool alongX, float at, float a, float b, float y0, float y1, bool doorway) {
  auto piece = [&](float from, float to) {
    if (to - from < 1e-3f) return;
    if (alongX) s.Box({from, y0, at - kWall / 2}, {to, y1, at + kWall / 2});
    else s.Box({at - kWall / 2, y0, from}, {at + kWall / 2, y1, to});
  };
  if (!doorway) return piece(a, b);
  const float mid = (a + b) / 2;
  piece(a, mid - kDoor / 2);
  piece(mid + kDoor / 2, b);
}

Soup HousePlan() {
  Soup s;
  for (int storey = 0; storey < 2; ++storey) {
    const float floorY = storey * kStorey;
    if (storey == 0) {
      s.Box({0, -kSlab, 0}, {kSize, 0, kSize});
    } else {  // the upper slab, around the stair hole
      const float y0 = floorY - kSlab;
      s.Box({0, y0, 0}, {kSize, floorY, kStairZ0});
      s.Box({0, y0, kStairZ1}, {kSize, floorY, kSize});
      s.Box({0, y0, kStairZ0}, {kStairX0, floorY, kStairZ1});
      s.Box({kStairX1, y0, kStairZ0}, {kSize, floorY, kStairZ1});
    }
    const float top = floorY + kStorey - kSlab;
    const int rooms = static_cast<int>(kSize / kRoom);
    for (int i = 0; i <= rooms; ++i) {
      const float at = i * kRoom;
      const bool outer = i == 0 || i == rooms;
      for (int j = 0; j < rooms; ++j) {
        WallRun(s, true, at, j * kRoom, (j + 1) * kRoom, floorY, top, !outer);
        WallRun(s, false, at, j * kRoom, (j + 1) * kRoom, floorY, top, !outer);
      }
    }
    for (int rx = 0; rx < rooms; ++rx)
      for (int rz = 0; rz < rooms; ++rz) {
        const float x = rx * kRoom + 5.5f, z = rz * kRoom + 5.0f;
        s.Box({x, floorY, z}, {x + 1.6f, floorY + 0.8f, z + 0.9f});  // a table
      }
  }
  for (int i = 0; i < kSteps; ++i)
    s.Box({kStairX0, 0, kStairZ0 + i * kRun}, {kStairX1, (i + 1) * kRise, kStairZ0 + (i + 1) * kRun});
  return s;
}

const Vec3 kDownstairsCorner{2.0f, 0.0f, 2.0f};
const Vec3 kUpstairsCorner{38.0f, kStorey, 38.0f};

void BM_NavBake_TwoStoreyHouse(benchmark::State& state) {
  const Soup house = HousePlan();
  NavWorld world;
  for (auto _ : state) {
    if (!world.Bake(house.vertices, house.indices)) {
      state.SkipWithError("bake failed");
      return;
    }
  }
  state.counters["triangles"] = static_cast<double>(house.indices.size() / 3);
  state.counters["polygons"] = world.PolygonCount();
}
BENCHMARK(BM_NavBake_TwoStoreyHouse)->Unit(benchmark::kMillisecond);

void BM_NavCrowdUpdate_TwoAgentsWalking(benchmark::State& state) {
  const Soup house = HousePlan();
  NavWorld world;
  if (!world.Bake(house.vertices, house.indices)) return state.SkipWithError("bake failed");
  std::vector<Vec3> corners;
  if (world.FindPath(kDownstairsCorner, kUpstairsCorner, corners) != PathStatus::Complete)
    return state.SkipWithError("the stairs do not connect the storeys");
  // Two agents walking across the house, back and forth, one of them up and down the stairs.
  struct Walker {
    AgentId id;
    Vec3 a, b;
    bool toB = true;
  };
  Walker walkers[2] = {{{}, kDownstairsCorner, kUpstairsCorner},
                       {{}, {38.0f, 0.0f, 2.0f}, {2.0f, 0.0f, 38.0f}}};
  for (Walker& w : walkers) {
    w.id = world.AddAgent(w.a);
    if (w.id.IsNull() || !world.SetDestination(w.id, w.b)) return state.SkipWithError("no agent");
  }
  int turns = 0;
  for (auto _ : state) {
    world.Step(1.0f / 60.0f);
    for (Walker& w : walkers) {
      if (!world.Planning(w.id) && world.DistanceLeft(w.id) < 0.5f) {
        w.toB = !w.toB;
        world.SetDestination(w.id, w.toB ? w.b : w.a);
        ++turns;
      }
    }
  }
  state.counters["turns"] = turns;
}
BENCHMARK(BM_NavCrowdUpdate_TwoAgentsWalking)->Unit(benchmark::kMicrosecond);

void BM_NavFindPath_AcrossBothStoreys(benchmark::State& state) {
  const Soup house = HousePlan();
  NavWorld world;
  if (!world.Bake(house.vertices, house.indices)) return state.SkipWithError("bake failed");
  std::vector<Vec3> corners;
  for (auto _ : state) {
    benchmark::DoNotOptimize(world.FindPath(kDownstairsCorner, kUpstairsCorner, corners));
  }
  state.counters["length_m"] = PathLength(corners);
}
BENCHMARK(BM_NavFindPath_AcrossBothStoreys)->Unit(benchmark::kMicrosecond);

}  // namespace
