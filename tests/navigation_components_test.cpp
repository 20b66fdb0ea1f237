// Navigation agents and doorway obstacles as components, on the engine's two-room test scene.
#include <gtest/gtest.h>

#include "engine/nav/NavigationSystem.h"
#include "platform/Navigation.h"
#include "platform/Clock.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::Sim;

namespace {

// Each test gets its own fixture, and SetUp opens the scene again with the patrol switched off, so
// the walker goes only where a test sends it. The ASSERTs stop a test before it uses a walker that
// was not found.
class NavigationComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.OpenScene("NavTest"));
    walker = FindObject("Walker");
    ASSERT_NE(walker, nullptr);
    agent = walker->Get<NavAgent>();
    walker->Get<WaypointPatrol>()->set_enabled(false);  // these tests steer it themselves
    sim.Frame();
  }
  SceneObject* Obstacle() {
    // Returns in the first pass of the loop, so the caller gets the first obstacle found, or null
    // when the scene has none.
    for (auto* o : FindAll<NavObstacle>(true)) return o->sceneObject();
    return nullptr;
  }
  Sim sim;
  SceneObject* walker = nullptr;
  NavAgent* agent = nullptr;
};

TEST_F(NavigationComponentsTest, APathIsPendingUntilTheNextCrowdUpdateThenShrinks) {
  ASSERT_TRUE(agent->SetDestination({8, 0, -3}));
  EXPECT_TRUE(agent->planning());
  EXPECT_EQ(agent->distanceLeft(), kInfinity);
  sim.Frame();
  EXPECT_FALSE(agent->planning());
  float first = agent->distanceLeft();
  EXPECT_GT(first, 16.0f) << "round the divider and through the corridor, longer than the straight line";
  float last = first;
  // Samples the remaining distance every half second for 2.5 s. It must fall at every sample, so a
  // pause or a detour along the way fails here.
  for (int i = 0; i < 5; ++i) {
    sim.RunFor(0.5f);
    float now = agent->distanceLeft();
    EXPECT_LT(now, last);
    last = now;
  }
}

TEST_F(NavigationComponentsTest, AnAgentWalksRoomToRoomInATimeThatMatchesItsSpeed) {
  ASSERT_TRUE(agent->SetDestination({8, 0, -3}));
  sim.Frame();
  float length = agent->distanceLeft();
  double t0 = Clock::GameTime();
  // The 30 s limit on game time ends the loop for an agent that gets stuck, and the expectations
  // below then report it. The 0.05 m of slack counts an agent that settles just outside
  // stopDistance as arrived.
  while (Clock::GameTime() - t0 < 30 && (agent->planning() || agent->distanceLeft() > agent->stopDistance + 0.05f))
    sim.Frame();
  double took = Clock::GameTime() - t0;
  Vec3 p = walker->transform()->position();
  EXPECT_LT(Distance(p, {8, 0, -3}), agent->stopDistance + 0.3f);
  // The allowance is a quarter of the ideal time: a 16 m path at 2 m/s would have to take between
  // 6 and 10 s.
  EXPECT_NEAR(took, length / agent->speed, 0.25 * length / agent->speed);
  EXPECT_GT(walker->transform()->forward().x, 0.5f) << "turned toward its motion";
}

TEST_F(NavigationComponentsTest, AClosedLockedDoorwayStopsAgentsAndOpeningItLetsThemThrough) {
  SceneObject* door = Obstacle();
  ASSERT_NE(door, nullptr);
  door->Get<NavObstacle>()->set_enabled(true);  // shut
  ASSERT_TRUE(agent->SetDestination({8, 0, -3}));
  sim.RunFor(15);
  EXPECT_LT(walker->transform()->position().x, 0.0f) << "stays on the near side of the doorway";

  // No second SetDestination follows: the agent must have kept its destination while blocked and
  // go on by itself once the obstacle is off.
  door->Get<NavObstacle>()->set_enabled(false);  // unlocked and open
  sim.RunFor(15);
  EXPECT_LT(Distance(walker->transform()->position(), {8, 0, -3}), 0.5f);
}

TEST_F(NavigationComponentsTest, AnUnreachableDestinationIsRefusedAndStoppingKeepsThePath) {
  EXPECT_FALSE(agent->SetDestination({50, 0, 50}));
  ASSERT_TRUE(agent->SetDestination({8, 0, -3}));
  sim.RunFor(1);
  agent->halted = true;
  // This second lets the agent come to a standstill before its position is taken, so the next one
  // measures only drift while halted.
  sim.RunFor(1);
  Vec3 held = walker->transform()->position();
  sim.RunFor(1);
  EXPECT_LT(Distance(held, walker->transform()->position()), 0.05f);
  EXPECT_TRUE(agent->hasPath());
  agent->halted = false;
  sim.RunFor(1);
  EXPECT_GT(Distance(held, walker->transform()->position()), 1.0f);
}

TEST_F(NavigationComponentsTest, MovingTheObjectInCodeMovesTheAgentAndDisablingTakesItOff) {
  walker->transform()->SetPosition({7, 0, -2});  // a respawn
  sim.Frame();
  EXPECT_LT(Distance(walker->transform()->position(), {7, 0, -2}), 0.3f);
  agent->set_enabled(false);
  EXPECT_FALSE(agent->SetDestination({-8, 0, -3}));
  agent->set_enabled(true);
  EXPECT_TRUE(agent->SetDestination({-8, 0, -3})) << "back on at its current position";
}

// At least two arrivals with exactly one at InRoomB means that the walker also reached another
// waypoint and that one arrival is not logged twice.
TEST_F(NavigationComponentsTest, ThePatrolWalksBetweenItsWaypoints) {
  walker->Get<WaypointPatrol>()->set_enabled(true);
  sim.RunFor(15);
  EXPECT_GE(walker->Get<WaypointPatrol>()->arrivals(), 2);
  EXPECT_EQ(sim.log().Count("patrol: Walker reached InRoomB"), 1);
}

TEST_F(NavigationComponentsTest, ASecondWalkerPatrollingTheOtherWayThroughTheCorridorAndTheFirstBothKeepArriving) {
  auto* patrol = walker->Get<WaypointPatrol>();
  patrol->set_enabled(true);
  SceneObject* second = Spawn(walker, {8, 0, -3}, Quat::Identity());
  second->name = "Walker2";
  auto* back = second->Get<WaypointPatrol>();
  // The copy starts in room B, so with the order reversed the two walkers head towards each other.
  // If they blocked one another in the corridor, the arrival counts would stall below four.
  back->waypoints = {patrol->waypoints[1], patrol->waypoints[0]};  // from room B to room A and back
  sim.RunFor(60);
  EXPECT_GE(patrol->arrivals(), 4);
  EXPECT_GE(back->arrivals(), 4);
}

}  // namespace
