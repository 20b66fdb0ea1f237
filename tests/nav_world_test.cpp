// Navigation world on the real Recast/Detour/DetourCrowd: baking, doors, walking agents, queries.
//
// The test level, built in code (metres, +Y up):
//
//   z=6 +--------------+               +--------------+
//       |      .       |               |              |
//       |  A   .       +---------------+      B       |   corridor 1.2 m wide, z 2.4..3.6;
//       |      .          flat   ramp                 |   door box across it at x = 7;
//       |      .       +---------------+              |   a ramp from y 0 to 0.4 at x 8..10;
//       |      .       |               |  (floor 0.4) |   room B floor at y = 0.4
//   z=0 +--------------+               +--------------+
//       x=0  x=3      x=6            x=10           x=16
//
// Room A has a dividing wall at x = 3 from z = 0 to 4.5, so going from its south-west corner to
// the corridor means walking round the wall's north end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/nav/NavWorld.h"
#include "platform/Log.h"

namespace {

using namespace dh;
using namespace dh::nav;

constexpr float kStep = 1.0f / 60.0f;
constexpr float kWallHeight = 2.5f;

struct Soup {
  std::vector<Vec3> vertices;
  std::vector<int32_t> indices;

  void Quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
    const int32_t base = static_cast<int32_t>(vertices.size());
    vertices.insert(vertices.end(), {a, b, c, d});
    indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
  void Box(Vec3 lo, Vec3 hi) {
    const Vec3 p[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z},
                       {lo.x, lo.y, hi.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z},
                       {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
    Quad(p[4], p[7], p[6], p[5]);  // top, facing up
    Quad(p[0], p[1], p[2], p[3]);  // bottom
    Quad(p[0], p[4], p[5], p[1]);
    Quad(p[1], p[5], p[6], p[2]);
    Quad(p[2], p[6], p[7], p[3]);
    Quad(p[3], p[7], p[4], p[0]);
  }
  void Wall(float x0, float z0, float x1, float z1, float floorY) {
    Box({x0, floorY - 0.2f, z0}, {x1, floorY + kWallHeight, z1});
  }
};

Soup TwoRooms() {
  Soup s;
  // Floors.
  s.Box({0, -0.2f, 0}, {6, 0, 6});                   // room A
  s.Box({6, -0.2f, 2.4f}, {8, 0, 3.6f});             // corridor, flat part
  s.Quad({8, 0, 2.4f}, {8, 0, 3.6f}, {10, 0.4f, 3.6f}, {10, 0.4f, 2.4f});  // ramp
  s.Box({10, 0.2f, 0}, {16, 0.4f, 6});               // room B
  // Room A walls, with the opening to the corridor on the east side.
  s.Wall(-0.2f, -0.2f, 6.2f, 0, 0);
  s.Wall(-0.2f, 6, 6.2f, 6.2f, 0);
  s.Wall(-0.2f, 0, 0, 6, 0);
  s.Wall(6, 0, 6.2f, 2.4f, 0);
  s.Wall(6, 3.6f, 6.2f, 6, 0);
  s.Wall(2.9f, 0, 3.1f, 4.5f, 0);  // the dividing wall
  // Corridor walls.
  s.Wall(6.2f, 2.2f, 9.8f, 2.4f, 0);
  s.Wall(6.2f, 3.6f, 9.8f, 3.8f, 0);
  // Room B walls.
  s.Wall(9.8f, -0.2f, 16.2f, 0, 0.4f);
  s.Wall(9.8f, 6, 16.2f, 6.2f, 0.4f);
  s.Wall(16, 0, 16.2f, 6, 0.4f);
  s.Wall(9.8f, 0, 10, 2.4f, 0.4f);
  s.Wall(9.8f, 3.6f, 10, 6, 0.4f);
  return s;
}

// An 8 m square room with a second floor 3 m up, reached by a straight stair of 15 steps
// (0.2 m rise, 0.3 m run) at x 1..2.6, z 1..5.5 that climbs through a hole in the upper slab.
Soup TwoStoreys() {
  Soup s;
  s.Box({0, -0.2f, 0}, {8, 0, 8});
  s.Box({0, 2.8f, 5.5f}, {8, 3.0f, 8});       // upper slab, north of the hole
  s.Box({2.6f, 2.8f, 0}, {8, 3.0f, 5.5f});    // ... east of it
  s.Box({0, 2.8f, 0}, {1, 3.0f, 5.5f});       // ... west of it
  for (int i = 0; i < 15; ++i) s.Box({1, 0, 1 + 0.3f * i}, {2.6f, 0.2f * (i + 1), 1 + 0.3f * (i + 1)});
  for (float y : {0.0f, 3.0f}) {
    s.Wall(-0.2f, -0.2f, 8.2f, 0, y);
    s.Wall(-0.2f, 8, 8.2f, 8.2f, y);
    s.Wall(-0.2f, 0, 0, 8, y);
    s.Wall(8, 0, 8.2f, 8, y);
  }
  return s;
}

// A 40 m square hall with a pillar every 2 m: a mesh of over a thousand polygons, big enough
// that planning across it takes the crowd more than one update.
Soup PillarHall() {
  Soup s;
  s.Box({0, -0.2f, 0}, {40, 0, 40});
  for (int i = 1; i < 20; ++i)
    for (int j = 1; j < 20; ++j)
      s.Box({2.0f * i - 0.25f, 0, 2.0f * j - 0.25f}, {2.0f * i + 0.25f, 2.5f, 2.0f * j + 0.25f});
  return s;
}

// A door leaf 1.2 m wide and 0.2 m thick standing across the corridor; its width runs along
// world Z because it is turned 90 degrees.
const DoorVolume kCorridorDoor{{7.0f, 1.0f, 3.0f}, {0.6f, 1.0f, 0.1f}, 90.0f};
constexpr float kDoorNearX = 6.8f;  // the door box's face towards room A

const Vec3 kStartA{1.5f, 0.0f, 1.0f};
const Vec3 kGoalB{14.0f, 0.4f, 1.0f};

bool Bake(NavWorld& world) {
  const Soup s = TwoRooms();
  return world.Bake(s.vertices, s.indices);
}

float Horizontal(Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Steps the world until `done` holds or `seconds` pass; returns the time taken (or infinity).
template <class Done>
float RunUntil(NavWorld& world, float seconds, Done done) {
  for (float t = 0; t < seconds; t += kStep) {
    if (done()) return t;
    world.Step(kStep);
  }
  return done() ? seconds : kInfinity;
}

// ---- Baking ----------------------------------------------------------------------------------

TEST(NavBake, TwoRoomsBakeGivesAMeshWithTheDoorCarvedIn) {
  NavWorld world;
  const int door = world.AddDoor(kCorridorDoor);
  ASSERT_TRUE(Bake(world));
  EXPECT_TRUE(world.IsBaked());
  EXPECT_GT(world.PolygonCount(), 4);
  EXPECT_GT(world.DoorPolygonCount(door), 0);

  // Both floors are there, at their heights: room A at 0, room B (up the ramp) at 0.4.
  auto a = world.NearestPoint({4.5f, 0.0f, 1.0f});
  auto b = world.NearestPoint({13.0f, 0.4f, 3.0f});
  ASSERT_TRUE(a && b);
  EXPECT_NEAR(a->y, 0.0f, 0.1f);
  EXPECT_NEAR(b->y, 0.4f, 0.1f);
  // Walls keep the agent radius away: the point nearest the dividing wall is 0.4 m off it.
  auto nearWall = world.NearestPoint({3.0f, 0.0f, 2.0f});
  ASSERT_TRUE(nearWall);
  EXPECT_GE(std::abs(nearWall->x - 3.0f), 0.1f + 0.4f - 0.15f);
}

TEST(NavBake, PathFromRoomToRoomGoesRoundTheWallAndUpTheRamp) {
  NavWorld world;
  ASSERT_TRUE(Bake(world));
  std::vector<Vec3> corners;
  ASSERT_EQ(world.FindPath(kStartA, kGoalB, corners), PathStatus::Complete);
  ASSERT_GE(corners.size(), 3u);
  EXPECT_LT(Horizontal(corners.back(), kGoalB), 0.05f);
  EXPECT_NEAR(corners.back().y, 0.4f, 0.1f);
  float maxZ = 0;
  for (Vec3 c : corners) maxZ = std::max(maxZ, c.z);
  EXPECT_GT(maxZ, 4.5f) << "the path must turn round the north end of the dividing wall";
  EXPECT_GT(PathLength(corners), Horizontal(kStartA, kGoalB) + 3.0f);
}

TEST(NavBake, StairsJoinTwoStoreysAndPointsSnapToTheFloorTheyAreOn) {
  NavWorld world;
  const Soup s = TwoStoreys();
  ASSERT_TRUE(world.Bake(s.vertices, s.indices));
  struct Case {
    Vec3 point;
    float floorY;
  };
  const Case cases[] = {
      {{6, 0.0f, 6}, 0.0f},  // on the ground floor
      {{6, 1.7f, 6}, 0.0f},  // eye height downstairs, 1.3 m under the upper floor
      {{6, 3.0f, 6}, 3.0f},  // on the upper floor
      {{6, 4.6f, 6}, 3.0f},  // eye height upstairs
  };
  for (const Case& c : cases) {
    auto p = world.NearestPoint(c.point);
    ASSERT_TRUE(p) << c.point.y;
    EXPECT_NEAR(p->y, c.floorY, 0.1f) << c.point.y;
  }
  // Up the stairs: the path climbs them from their foot (south) to their head (north).
  std::vector<Vec3> corners;
  ASSERT_EQ(world.FindPath({6, 0, 2}, {6, 3, 2}, corners), PathStatus::Complete);
  EXPECT_NEAR(corners.back().y, 3.0f, 0.1f);
  const auto onStairs = std::count_if(corners.begin(), corners.end(), [](Vec3 c) {
    return c.x > 0.9f && c.x < 2.7f && c.y > -0.1f && c.y < 3.1f;
  });
  EXPECT_GE(onStairs, 2) << "the path should turn onto the stair at its foot and off at its head";
  const AgentId agent = world.AddAgent({6, 0, 2});
  ASSERT_TRUE(world.SetDestination(agent, {6, 3, 2}));
  EXPECT_NE(RunUntil(world, 20.0f, [&] { return world.DistanceLeft(agent) < 0.05f; }),
            kInfinity);
  EXPECT_NEAR(world.Position(agent).y, 3.0f, 0.1f);
}

TEST(NavBake, BrokenInputFailsWithOneClearLogLineAndKeepsThePreviousMesh) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Vec3> floor = {{0, 0, 0}, {0, 0, 4}, {4, 0, 4}, {4, 0, 0}};
  struct Case {
    const char* what;
    std::vector<Vec3> vertices;
    std::vector<int32_t> indices;
    BakeSettings settings;
    const char* logged;
  };
  const Case cases[] = {
      {"no triangles", {}, {}, {}, "no triangles"},
      {"vertices but no indices", floor, {}, {}, "no triangles"},
      {"a stray index", floor, {0, 1, 2, 0}, {}, "multiple of 3"},
      {"index out of range", floor, {0, 1, 7}, {}, "outside"},
      {"negative index", floor, {0, -1, 2}, {}, "outside"},
      {"NaN vertex", {{0, 0, 0}, {0, nan, 4}, {4, 0, 4}}, {0, 1, 2}, {}, "not a finite"},
      {"only a 70 degree slope", {{0, 0, 0}, {0, 3, 1.1f}, {4, 3, 1.1f}, {4, 0, 0}}, {0, 1, 2, 0, 2, 3}, {}, "no walkable"},
      {"zero cell size", floor, {0, 1, 2, 0, 2, 3}, BakeSettings{.cellSize = 0}, "settings"},
  };
  NavWorld world;
  ASSERT_TRUE(Bake(world));
  const int polys = world.PolygonCount();
  const AgentId agent = world.AddAgent(kStartA);
  for (const Case& c : cases) {
    LogCapture log;
    EXPECT_FALSE(world.Bake(c.vertices, c.indices, c.settings)) << c.what;
    EXPECT_EQ(log.Count("navigation bake failed", true), 1) << c.what;
    EXPECT_TRUE(log.Contains(c.logged)) << c.what;
    EXPECT_TRUE(world.IsBaked()) << c.what;
    EXPECT_EQ(world.PolygonCount(), polys) << c.what;
  }
  // The world still works on the old mesh.
  ASSERT_TRUE(world.IsValid(agent));
  EXPECT_TRUE(world.SetDestination(agent, kGoalB));
  world.Step(kStep);
  EXPECT_EQ(world.GetPathStatus(agent), PathStatus::Complete);
}

TEST(NavBake, FirstBakeThatFailsLeavesNoMeshAndAgentsCannotBeAdded) {
  NavWorld world;
  LogCapture log;
  EXPECT_FALSE(world.Bake({}, {}));
  EXPECT_FALSE(world.IsBaked());
  EXPECT_EQ(world.PolygonCount(), 0);
  EXPECT_TRUE(world.AddAgent(kStartA).IsNull());
  EXPECT_FALSE(world.NearestPoint(kStartA).has_value());
  std::vector<Vec3> corners;
  EXPECT_EQ(world.FindPath(kStartA, kGoalB, corners), PathStatus::Invalid);
  world.Step(kStep);  // nothing to do, nothing to crash
}

// ---- Walking ---------------------------------------------------------------------------------

TEST(NavAgent, WalksFromRoomToRoomAndArrivesWithinStoppingDistanceInTime) {
  NavWorld world;
  ASSERT_TRUE(Bake(world));
  AgentParams params;
  params.speed = 3.5f;
  params.stopDistance = 0.5f;
  const AgentId agent = world.AddAgent(kStartA, params);
  ASSERT_FALSE(agent.IsNull());
  EXPECT_NEAR(world.Position(agent).y, 0.0f, 0.1f);
  EXPECT_EQ(world.GetPathStatus(agent), PathStatus::None);
  EXPECT_EQ(world.DistanceLeft(agent), 0.0f);

  // Pending from the request until the next update; distance unknown meanwhile.
  ASSERT_TRUE(world.SetDestination(agent, kGoalB));
  EXPECT_TRUE(world.Planning(agent));
  EXPECT_EQ(world.GetPathStatus(agent), PathStatus::Pending);
  EXPECT_EQ(world.DistanceLeft(agent), kInfinity);
  EXPECT_TRUE(world.PathCorners(agent).empty());
  world.Step(kStep);
  EXPECT_FALSE(world.Planning(agent));
  EXPECT_EQ(world.GetPathStatus(agent), PathStatus::Complete);

  std::vector<Vec3> planned;
  ASSERT_EQ(world.FindPath(world.Position(agent), kGoalB, planned), PathStatus::Complete);
  const float pathLength = PathLength(planned);
  const float initial = world.DistanceLeft(agent);
  EXPECT_NEAR(initial, pathLength, 0.05f * pathLength);
  EXPECT_NEAR(PathLength(world.PathCorners(agent)), initial, 0.01f);

  // Walk, watching the distance shrink and the route round the wall.
  float last = initial, maxZNearWall = 0;
  int grew = 0;
  const float arrival = RunUntil(world, 30.0f, [&] {
    const Vec3 p = world.Position(agent);
    if (std::abs(p.x - 3.0f) < 0.6f) maxZNearWall = std::max(maxZNearWall, p.z);
    const float r = world.DistanceLeft(agent);
    if (r > last + 0.02f) ++grew;
    last = r;
    return r <= params.stopDistance && world.Velocity(agent).Length() < 0.05f;
  });
  EXPECT_EQ(grew, 0) << "remaining distance went up while walking";
  ASSERT_NE(arrival, kInfinity) << "did not arrive; " << world.DistanceLeft(agent) << " m left";
  EXPECT_GT(maxZNearWall, 4.5f);
  const float fastest = (pathLength - params.stopDistance) / params.speed;
  EXPECT_GE(arrival, 0.95f * fastest);
  EXPECT_LE(arrival, 1.2f * pathLength / params.speed);
  const float gap = Horizontal(world.Position(agent), kGoalB);
  EXPECT_LE(gap, params.stopDistance + 0.05f);
  EXPECT_GE(gap, params.stopDistance - 0.25f) << "it should stop short, not walk on to the goal";
  EXPECT_NEAR(world.Position(agent).y, 0.4f, 0.1f);

  // It stays put afterwards.
  const Vec3 rest = world.Position(agent);
  RunUntil(world, 1.0f, [] { return false; });
  EXPECT_LT(Horizontal(world.Position(agent), rest), 0.02f);
}

TEST(NavAgent, DestinationAtItsOwnPositionCountsAsArrivedAfterOneUpdate) {
  NavWorld world;
  ASSERT_TRUE(Bake(world));
  const AgentId agent = world.AddAgent(kStartA);
  ASSERT_TRUE(world.SetDestination(agent, world.Position(agent)));
  EXPECT_TRUE(world.Planning(agent));
  world.Step(kStep);
  EXPECT_FALSE(world.Planning(agent));
  EXPECT_LT(world.DistanceLeft(agent), 0.01f);
}

TEST(NavAgent, DestinationFarOffTheMeshIsRefusedAndTheOldPathStays) {
  NavWorld world;
  ASSERT_TRUE(Bake(world));
  const AgentId agent = world.AddAgent(kStartA);
  ASSERT_TRUE(world.SetDestination(agent, kGoalB));
  world.Step(kStep);
  const Vec3 offMesh[] = {
      {100.0f, 0.0f, 100.0f},  // far outside the level
      {8.0f, 0.0f, -5.0f},     // beyond the outer wall
      {1.5f, 20.0f, 1.0f},     // high above room A
      {1.5f, -6.0f, 1.0f},     // below it
  };
  for (Vec3 p : offMesh) {
    EXPECT_FALSE(world.SetDestination(agent, p)) << p.x << ", " << p.y << ", " << p.z;
    EXPECT_FALSE(world.Planning(agent));
    EXPECT_EQ(world.GetPathStatus(agent), PathStatus::Complete);
    EXPECT_LT(Horizontal(world.Destination(agent), kGoalB), 0.05f);
  }
}

TEST(NavAgent, EyeHeightDestinationSnapsToTheFloorUnderIt) {
  NavWorld world;
  ASSERT_TRUE(Bake(world));
  const AgentId agent = world.AddAgent(kStartA);
  ASSERT_TRUE(world.SetDestination(agent, {4.5f, 1.7f, 1.0f}));
  EXPECT_NEAR(world.Destination(agent).y, 0.0f, 0.1f);
  EXPECT_LT(Horizontal(world.Destination(agent), {4.5f, 0, 1.0f}), 0.05f);
}

TEST(NavAgent, StoppedAgentBrakesKeepsItsPathAndWalksOnWhenReleased) {
  NavWorld world;
  ASSERT_TRUE(Bake(world));
  AgentParams params;
  params.stopDistance = 0.3f;
  const AgentId agent = world.AddAgent(kStartA, params);
  ASSERT_TRUE(world.SetDestination(agent, kGoalB));
  RunUntil(world, 1.5f, [] { return false; });
  ASSERT_GT(world.Velocity(agent).Length(), 3.0f);

  world.SetStopped(agent, true);
  EXPECT_TRUE(world.IsStopped(agent));
  // 3.5 m/s at 8 m/s² is gone in under half a second.
  RunUntil(world, 0.6f, [] { return false; });
  EXPECT_LT(world.Velocity(agent).Length(), 0.01f);
  const Vec3 held = world.Position(agent);
  const float left = world.DistanceLeft(agent);
  RunUntil(world, 2.0f, [] { return false; });
  EXPECT_LT(Horizontal(world.Position(agent), held), 0.01f);
  EXPECT_TRUE(world.HasPath(agent));
  EXPECT_NEAR(world.DistanceLeft(agent), left, 0.05f);

  world.SetStopped(agent, false);
  EXPECT_NE(RunUntil(world, 15.0f, [&] { return world.DistanceLeft(agent) <= 0.3f; }),
            kInfinity);
}

TEST(NavAgent, SpeedChangesTakeEffectOnTheNextUpdate) {
  NavWorld world;
  ASSERT_TRUE(Bake(world));
  AgentParams params;
  params.speed = 1.0f;
  const AgentId agent = world.AddAgent(kStartA, params);
  ASSERT_TRUE(world.SetDestination(agent, kGoalB));
  RunUntil(world, 1.0f, [] { return false; });
  EXPECT_NEAR(world.Velocity(agent).Length(), 1.0f, 0.05f);
  EXPECT_TRUE(world.SetSpeed(agent, 2.5f));
  EXPECT_EQ(world.Speed(agent), 2.5f);
  RunUntil(world, 1.0f, [] { return false; });
  EXPECT_NEAR(world.Velocity(agent).Length(), 2.5f, 0.1f);
  EXPECT_LE(world.DesiredVelocity(agent).Length(), 2.5f + 1e-3f);
}

TEST(NavAgent, DestinationMovedEveryFrameIsFollowedAllTheWay) {
  // Like a chase: the target walks from room A through the corridor into room B while the
  // agent re-targets it every frame.
  NavWorld world;
  ASSERT_TRUE(Bake(world));
  const AgentId agent = world.AddAgent(kStartA);
  const std::vector<Vec3> route = {{4.5f, 0, 5.2f}, {7.0f, 0, 3.0f}, {11.0f, 0.4f, 3.0f},
                                   {14.0f, 0.4f, 5.0f}};
  Vec3 target = route[0];
  size_t leg = 1;
  bool everPlanned = false;
  for (float t = 0; t < 20.0f; t += kStep) {
    if (leg < route.size()) {
      const Vec3 to = route[leg] - target;
      const float step = 1.5f * kStep;
      if (to.Length() <= step) target = route[leg++];
      else target += to.Normalized() * step;
    }
    EXPECT_TRUE(world.SetDestination(agent, target));
    world.Step(kStep);
    everPlanned = everPlanned || !world.Planning(agent);
  }
  EXPECT_TRUE(everPlanned);
  EXPECT_LT(Horizontal(world.Position(agent), route.back()), 0.3f);
}

TEST(NavAgent, FarDestinationMovedEveryFrameStillGetsPlanned) {
  // A chase across a big mesh: a fresh request every frame must not keep restarting a plan
  // that needs several updates, or the path would stay pending (and the distance unknown)
  // for as long as the chase lasts.
  NavWorld world;
  const Soup hall = PillarHall();
  ASSERT_TRUE(world.Bake(hall.vertices, hall.indices));
  const AgentId agent = world.AddAgent({1, 0, 1});
  Vec3 target{39, 0, 39};
  int planned = 0, frames = 0;
  for (float t = 0; t < 5.0f; t += kStep, ++frames) {
    target += Vec3{-1.5f * kStep, 0, 0};
    ASSERT_TRUE(world.SetDestination(agent, target));
    world.Step(kStep);
    if (!world.Planning(agent)) {
      ++planned;
      EXPECT_LT(world.DistanceLeft(agent), 80.0f);
      EXPECT_LT(Horizontal(world.PathCorners(agent).back(), target), 0.05f);
    }
  }
  EXPECT_GT(planned, frames / 2);
  EXPECT_GT(Horizontal(world.Position(agent), {1, 0, 1}), 8.0f) << "it should be on its way";
}

TEST(NavAgent, TwoAgentsCrossingARoomSteerRoundEachOtherAndBothArrive) {
  NavWorld world;
  ASSERT_TRUE(Bake(world));
  const Vec3 west{10.8f, 0.4f, 3.0f}, east{15.2f, 0.4f, 3.0f};
  const AgentId a = world.AddAgent(west);
  const AgentId b = world.AddAgent(east + Vec3{0, 0, 0.05f});
  ASSERT_TRUE(world.SetDestination(a, east));
  ASSERT_TRUE(world.SetDestination(b, west));
  float closest = kInfinity;
  const float t = RunUntil(world, 10.0f, [&] {
    closest = std::min(closest, Horizontal(world.Position(a), world.Position(b)));
    return world.DistanceLeft(a) < 0.05f && world.DistanceLeft(b) < 0.05f;
  });
  EXPECT_LT(t, 4.0f);
  // Radii 0.4 each: touching is 0.8 m; steering keeps a clear gap beyond that.
  EXPECT_GT(closest, 1.0f);
}

// Head-on in the 1.2 m corridor, too narrow for two agents of radius 0.4 side by side: they
// take turns and both go on, whichever way round.
TEST(NavAgent, TwoAgentsMeetingHeadOnInACorridorTooNarrowForBothTakeTurnsAndBothArrive) {
  NavWorld world;
  ASSERT_TRUE(Bake(world));
  const Vec3 inA{4.5f, 0.0f, 3.0f}, inB{11.5f, 0.4f, 3.0f};
  const AgentId a = world.AddAgent(inA);
  const AgentId b = world.AddAgent(inB);
  ASSERT_TRUE(world.SetDestination(a, inB));
  ASSERT_TRUE(world.SetDestination(b, inA));
  bool aDone = false, bDone = false;
  float closest = kInfinity;
  const float t = RunUntil(world, 60.0f, [&] {
    closest = std::min(closest, Horizontal(world.Position(a), world.Position(b)));
    aDone = aDone || Horizontal(world.Position(a), inB) < 0.3f;
    bDone = bDone || Horizontal(world.Position(b), inA) < 0.3f;
    return aDone && bDone;
  });
  EXPECT_TRUE(aDone) << "a stuck at " << world.Position(a).x << ", " << world.Position(a).z;
  EXPECT_TRUE(bDone) << "b stuck at " << world.Position(b).x << ", " << world.Position(b).z;
  EXPECT_LT(t, 20.0f);
  EXPECT_GT(closest, 0.6f) << "one gives way to the other rather than walking through it";
}

TEST(NavAgent, TwoAgentsMeetingOnTheStairsOneGoingUpOneDownBothArrive) {
  NavWorld world;
  const Soup s = TwoStoreys();
  ASSERT_TRUE(world.Bake(s.vertices, s.indices));
  const Vec3 down{6, 0, 2}, up{6, 3, 2};
  const AgentId a = world.AddAgent(down);
  const AgentId b = world.AddAgent(up);
  ASSERT_TRUE(world.SetDestination(a, up));
  ASSERT_TRUE(world.SetDestination(b, down));
  const float t = RunUntil(world, 60.0f, [&] {
    return Horizontal(world.Position(a), up) < 0.3f && std::abs(world.Position(a).y - 3) < 0.2f &&
           Horizontal(world.Position(b), down) < 0.3f && std::abs(world.Position(b).y) < 0.2f;
  });
  EXPECT_LT(t, 25.0f) << "a at " << world.Position(a).y << ", b at " << world.Position(b).y;
}

TEST(NavAgent, WarpMovesAtOnceDropsThePathAndRefusesOffMeshPoints) {
  NavWorld world;
  ASSERT_TRUE(Bake(world));
  const AgentId agent = world.AddAgent(kStartA);
  ASSERT_TRUE(world.SetDestination(agent, kGoalB));
  RunUntil(world, 1.0f, [] { return false; });

  ASSERT_TRUE(world.Warp(agent, {13.0f, 0.4f, 4.0f}));
  EXPECT_TRUE(world.IsValid(agent));
  EXPECT_LT(Horizontal(world.Position(agent), {13.0f, 0, 4.0f}), 0.01f);
  EXPECT_NEAR(world.Position(agent).y, 0.4f, 0.1f);
  EXPECT_EQ(world.Velocity(agent), Vec3{});
  EXPECT_EQ(world.GetPathStatus(agent), PathStatus::None);
  RunUntil(world, 0.5f, [] { return false; });
  EXPECT_LT(Horizontal(world.Position(agent), {13.0f, 0, 4.0f}), 0.01f);

  EXPECT_FALSE(world.Warp(agent, {100.0f, 0, 100.0f}));
  EXPECT_TRUE(world.IsValid(agent));
  EXPECT_LT(Horizontal(world.Position(agent), {13.0f, 0, 4.0f}), 0.01f);
}

TEST(NavAgent, ResetPathBringsTheAgentToRest) {
  NavWorld world;
  ASSERT_TRUE(Bake(world));
  const AgentId agent = world.AddAgent(kStartA);
  ASSERT_TRUE(world.SetDestination(agent, kGoalB));
  RunUntil(world, 1.0f, [] { return false; });
  world.ClearPath(agent);
  EXPECT_EQ(world.GetPathStatus(agent), PathStatus::None);
  EXPECT_EQ(world.DistanceLeft(agent), 0.0f);
  RunUntil(world, 0.6f, [] { return false; });
  EXPECT_LT(world.Velocity(agent).Length(), 0.01f);
}

TEST(NavAgent, HandlesGoStaleOnRemovalAndTheCrowdHasAFixedCapacity) {
  NavWorld world(CrowdSettings{.maxAgents = 8});
  ASSERT_TRUE(Bake(world));
  std::vector<AgentId> ids;
  for (int i = 0; i < 8; ++i) {
    ids.push_back(world.AddAgent({1.0f + 0.9f * (i % 2), 0, 1.0f + 0.9f * (i / 2)}));
    ASSERT_FALSE(ids.back().IsNull()) << i;
  }
  EXPECT_EQ(world.AgentCount(), 8);
  {
    LogCapture log;
    EXPECT_TRUE(world.AddAgent({13, 0.4f, 3}).IsNull());
    EXPECT_EQ(log.Count("navigation", true), 1);
  }
  const AgentId gone = ids[3];
  ASSERT_TRUE(world.SetDestination(gone, kGoalB));
  EXPECT_TRUE(world.RemoveAgent(gone));
  EXPECT_FALSE(world.RemoveAgent(gone));
  EXPECT_FALSE(world.IsValid(gone));
  EXPECT_FALSE(world.SetDestination(gone, kGoalB));
  EXPECT_FALSE(world.Planning(gone));
  EXPECT_EQ(world.DistanceLeft(gone), kInfinity);
  EXPECT_EQ(world.Position(gone), Vec3{});
  EXPECT_EQ(world.GetPathStatus(gone), PathStatus::None);

  const AgentId reused = world.AddAgent({13, 0.4f, 3});
  ASSERT_FALSE(reused.IsNull());
  EXPECT_EQ(reused.slot, gone.slot);
  EXPECT_FALSE(world.IsValid(gone)) << "a new agent in the same slot must not revive the old id";
  EXPECT_TRUE(world.IsValid(reused));
  EXPECT_TRUE(world.AddAgent({100, 0, 100}).IsNull());  // off the mesh
}

TEST(NavAgent, RebakeKeepsAgentsWhereTheyAreAndTheyPlanAgain) {
  NavWorld world;
  ASSERT_TRUE(Bake(world));
  const AgentId agent = world.AddAgent(kStartA);
  ASSERT_TRUE(world.SetDestination(agent, kGoalB));
  RunUntil(world, 1.0f, [] { return false; });
  const Vec3 before = world.Position(agent);
  ASSERT_TRUE(Bake(world));
  ASSERT_TRUE(world.IsValid(agent));
  EXPECT_LT(Horizontal(world.Position(agent), before), 0.05f);
  EXPECT_TRUE(world.Planning(agent));
  EXPECT_NE(RunUntil(world, 15.0f, [&] { return world.DistanceLeft(agent) < 0.1f; }),
            kInfinity);
}

// ---- Doors -----------------------------------------------------------------------------------

TEST(NavDoor, ShutDoorStopsAgentsInFrontOfItAndOpeningLetsThemThrough) {
  struct Case {
    const char* what;
    bool shutAtBake;    // shut before the bake (and before the request)
    float shutWhenXAbove;  // else shut once the agent walks past this x, already on its path
  };
  const Case cases[] = {
      {"shut from the start", true, 0},
      {"shut while the agent walks towards it", false, 4.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavWorld world;
    const int door = world.AddDoor(kCorridorDoor, !c.shutAtBake);
    ASSERT_TRUE(Bake(world));
    AgentParams params;
    params.stopDistance = 0.2f;
    const AgentId agent = world.AddAgent(kStartA, params);
    ASSERT_TRUE(world.SetDestination(agent, kGoalB));
    world.Step(kStep);

    if (c.shutAtBake) {
      EXPECT_EQ(world.GetPathStatus(agent), PathStatus::Partial);
      const std::vector<Vec3> corners = world.PathCorners(agent);
      ASSERT_FALSE(corners.empty());
      EXPECT_LT(corners.back().x, kDoorNearX + 0.05f) << "the path must end before the door";
      EXPECT_GT(corners.back().x, 5.0f) << "... as close to the goal as it can get";
      EXPECT_NEAR(world.DistanceLeft(agent), PathLength(corners), 0.01f);
    } else {
      EXPECT_EQ(world.GetPathStatus(agent), PathStatus::Complete);
      ASSERT_NE(RunUntil(world, 10.0f, [&] { return world.Position(agent).x > c.shutWhenXAbove; }),
                kInfinity);
      ASSERT_TRUE(world.SetDoorPassable(door, false));
      EXPECT_TRUE(world.Planning(agent)) << "shutting a door makes walking agents plan again";
      world.Step(kStep);
      EXPECT_EQ(world.GetPathStatus(agent), PathStatus::Partial);
    }

    // Ample time: it never gets past the door, and comes to rest in front of it.
    float maxX = 0;
    RunUntil(world, 15.0f, [&] {
      maxX = std::max(maxX, world.Position(agent).x);
      return false;
    });
    EXPECT_LT(maxX, kDoorNearX + 0.05f);
    EXPECT_GT(world.Position(agent).x, 5.5f);
    EXPECT_LT(world.Velocity(agent).Length(), 0.01f);
    EXPECT_LT(world.DistanceLeft(agent), 0.3f);
    EXPECT_FALSE(world.IsDoorPassable(door));
    std::vector<Vec3> corners;
    EXPECT_EQ(world.FindPath(kStartA, kGoalB, corners), PathStatus::Partial);
    EXPECT_FALSE(world.CastRay({6.0f, 0, 3.0f}, {8.0f, 0, 3.0f}));

    // Opened: the waiting agent plans the full path and walks into room B.
    ASSERT_TRUE(world.SetDoorPassable(door, true));
    EXPECT_TRUE(world.Planning(agent));
    world.Step(kStep);
    EXPECT_EQ(world.GetPathStatus(agent), PathStatus::Complete);
    EXPECT_NE(RunUntil(world, 10.0f, [&] { return world.DistanceLeft(agent) <= 0.2f; }),
              kInfinity);
    EXPECT_GT(world.Position(agent).x, 10.0f);
    EXPECT_TRUE(world.CastRay({6.0f, 0, 3.0f}, {8.0f, 0, 3.0f}));
  }
}

// Planks nailed across a doorway: a second, larger box over the door's own. The way is shut
// while either is, whichever was added first, and open only once both are.
TEST(NavDoor, OverlappingDoorsShutTheWayWhileEitherIsShut) {
  const DoorVolume planks{{7.0f, 1.1f, 3.0f}, {0.75f, 1.05f, 0.3f}, 90.0f};
  for (bool planksFirst : {false, true}) {
    SCOPED_TRACE(planksFirst ? "planks added first" : "door added first");
    NavWorld world;
    int door = -1, board = -1;
    if (planksFirst) board = world.AddDoor(planks, false), door = world.AddDoor(kCorridorDoor, true);
    else door = world.AddDoor(kCorridorDoor, true), board = world.AddDoor(planks, false);
    ASSERT_TRUE(Bake(world));
    EXPECT_GT(world.DoorPolygonCount(board), 0) << "the planks own the polygons they cover";
    std::vector<Vec3> corners;
    EXPECT_EQ(world.FindPath(kStartA, kGoalB, corners), PathStatus::Partial) << "the open door does not open the planks";
    ASSERT_TRUE(world.SetDoorPassable(door, false));
    ASSERT_TRUE(world.SetDoorPassable(board, true));
    EXPECT_EQ(world.FindPath(kStartA, kGoalB, corners), PathStatus::Partial) << "planks off, the door still shut";
    ASSERT_TRUE(world.SetDoorPassable(door, true));
    EXPECT_EQ(world.FindPath(kStartA, kGoalB, corners), PathStatus::Complete);
  }
}

TEST(NavDoor, DoorStateSetBeforeTheBakeIsAppliedAndUnknownDoorsAreRefused) {
  NavWorld world;
  const int door = world.AddDoor(kCorridorDoor);
  EXPECT_EQ(world.DoorCount(), 1);
  EXPECT_EQ(world.DoorPolygonCount(door), 0);
  EXPECT_TRUE(world.SetDoorPassable(door, false));
  ASSERT_TRUE(Bake(world));
  std::vector<Vec3> corners;
  EXPECT_EQ(world.FindPath(kStartA, kGoalB, corners), PathStatus::Partial);
  EXPECT_FALSE(world.SetDoorPassable(1, true));
  EXPECT_FALSE(world.SetDoorPassable(-1, true));
  EXPECT_FALSE(world.IsDoorPassable(7));
  EXPECT_EQ(world.DoorPolygonCount(7), 0);
}

TEST(NavDoor, DestinationInsideAShutDoorSnapsToItsSide) {
  NavWorld world;
  world.AddDoor(kCorridorDoor, false);
  ASSERT_TRUE(Bake(world));
  const AgentId agent = world.AddAgent(kStartA);
  ASSERT_TRUE(world.SetDestination(agent, {7.0f, 0, 3.0f}));
  const Vec3 d = world.Destination(agent);
  EXPECT_TRUE(d.x < kDoorNearX + 0.05f || d.x > 7.15f) << d.x;
}

// ---- Queries ---------------------------------------------------------------------------------

TEST(NavQuery, RaycastIsClearInsideARoomAndBlockedByAWall) {
  NavWorld world;
  ASSERT_TRUE(Bake(world));
  Vec3 stop;
  EXPECT_TRUE(world.CastRay({1.0f, 0, 1.0f}, {2.0f, 0, 5.0f}, &stop));
  EXPECT_EQ(stop, (Vec3{2.0f, 0, 5.0f}));
  EXPECT_FALSE(world.CastRay({1.0f, 0, 1.0f}, {5.0f, 0, 1.0f}, &stop));
  EXPECT_NEAR(stop.x, 2.9f - 0.4f, 0.15f) << "the ray stops at the mesh edge before the wall";
  EXPECT_FALSE(world.CastRay({100, 0, 100}, {1, 0, 1}));
}

}  // namespace
