// The enemy's state machine on the headless engine: a real navigation mesh, real rays, the real
// play flow. The player stands at the origin (eye 1.4 m up); enemies stand around it.
//
// Index
//  [SECTION] Idling, patrol and hearing
//  [SECTION] Sight
//  [SECTION] Attack, stun and speed
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "Scripts/EnemyAI.h"
#include "Scripts/GameManager.h"
#include "Scripts/UIManager.h"
#include "platform/Animator.h"
#include "platform/Clock.h"
#include "platform/Physics.h"
#include "support/EnemyFixture.h"

using namespace dh;
using namespace dh::test;
using State = EnemyAI::State;

namespace dh {
// A failing case names the enemy's state, not its bytes.
static void PrintTo(EnemyAI::State s, std::ostream* os) { *os << EnemyAI::StateName(s); }
}  // namespace dh

namespace {

// [SECTION] Idling, patrol and hearing

/// Waypoint indices in the order the enemy chose them (from its log lines).
std::vector<int> PatrolOrder(const LogCapture& log, const std::string& name) {
  // The name goes into the pattern as it stands, so it must hold no regex metacharacters. The one
  // capture group is the index, and lines about other enemies fail to match on the quoted name.
  std::vector<int> order;
  std::regex re("enemy '" + name + "': patrolling to waypoint ([0-9]+)");
  for (const LogLine& l : log.Lines()) {
    std::smatch m;
    if (std::regex_search(l.text, m, re)) order.push_back(std::stoi(m[1]));
  }
  return order;
}

// Checks the first idle, the fixed first target and the draws that follow. The two runs straddle
// the 10 s limit: 9.8 s is still idle, and 0.4 s more makes 10.2 s, which is past it.
TEST(EnemyAI, AFreshEnemyIdlesTenSecondsThenWalksToWaypointZeroAndThenPicksOthersNeverTheSameTwice) {
  Sim sim;
  // Far from the player: its 8 m sight ray reaches nothing.
  CoreScene s = EnemyScene({EnemyJson("Zorva", {12, 0, 12}, R"(, "WaypointPauseDuration": 0.2)",
                                      {{12, 0, 15}, {15, 0, 12}, {9, 0, 12}, {12, 0, 9}})},
                           {"Zorva"});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  EnemyAI* e = Enemy("Zorva");
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->currentstate, State::Idle);
  EXPECT_NEAR(e->idletime, 10.0f, 0.05f) << "twice maxIdleTime (5 by default), one frame run";
  sim.RunFor(9.8f);
  EXPECT_EQ(e->currentstate, State::Idle);
  sim.RunFor(0.4f);
  ASSERT_EQ(e->currentstate, State::Patrol);
  EXPECT_EQ(e->waypointIndex, 0);
  EXPECT_LT(Flat(e->navMeshAgent->destination(), {12, 0, 15}), 0.01f) << "waypoint 0 first";
  sim.RunFor(40);
  std::vector<int> order = PatrolOrder(sim.log(), "Zorva");
  // At least eight draws are required before the loops below mean anything: with an empty list
  // they would pass without checking a value, and order[0] would read out of bounds. The assertion
  // therefore has to stop the test, not just record a failure.
  ASSERT_GE(order.size(), 8u);
  EXPECT_NE(order[0], 0) << "after waypoint 0 the draw differs from it";
  for (size_t i = 1; i < order.size(); ++i) EXPECT_NE(order[i], order[i - 1]) << "draw " << i;
  for (int i : order) EXPECT_TRUE(i >= 0 && i < 4);
}

// The two patrol lists too short for the rule that a waypoint is never drawn twice running: no
// entries, and a single one.
struct FewWaypoints {
  const char* name;
  std::vector<Vec3> waypoints;
};
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the same
// namespace as the struct.
void PrintTo(const FewWaypoints& c, std::ostream* os) { *os << c.name; }
class EnemyFewWaypoints : public ::testing::TestWithParam<FewWaypoints> {};

// With one waypoint the draw has to repeat index 0 instead of searching for a different one, and
// with none the enemy still enters Patrol but stays where it is.
TEST_P(EnemyFewWaypoints, NoWaypointStandsGuardAndOneIsVisitedAgainAndAgain) {
  Sim sim;
  // The first idle lasts twice maxIdleTime, here 2 x 0.5 = 1 s, which leaves about 14 of the 15
  // seconds for patrolling.
  CoreScene s = EnemyScene({EnemyJson("Zorva", {12, 0, 12}, R"(, "maxIdleTime": 0.5, "WaypointPauseDuration": 0.3)", GetParam().waypoints)},
                           {"Zorva"});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  EnemyAI* e = Enemy("Zorva");
  sim.RunFor(15);
  EXPECT_EQ(e->currentstate, State::Patrol);
  std::vector<int> order = PatrolOrder(sim.log(), "Zorva");
  if (GetParam().waypoints.empty()) {
    // Exactly one log line in 15 s: the empty list is reported once and not on every frame.
    EXPECT_EQ(sim.log().Count("No wayPoints Found", true), 1);
    EXPECT_LT(Flat(e->transform()->position(), {12, 0, 12}), 0.2f) << "it stands guard at its spawn";
    EXPECT_TRUE(order.empty());
  } else {
    EXPECT_GE(order.size(), 5u) << "it keeps returning to its one waypoint";
    for (int i : order) EXPECT_EQ(i, 0);
    // The waypoint lies 4 m from the spawn point, so a distance under 0.6 m shows that the enemy
    // really walked there. Indexing waypoints[0] is valid only in this branch, where the list is
    // not empty.
    EXPECT_LT(Flat(e->transform()->position(), GetParam().waypoints[0]), 0.6f);
  }
}
// The lambda turns each case's name into the test's suffix, such as "/None". GoogleTest needs
// these suffixes to be unique within the suite and made of characters it allows in a test name.
INSTANTIATE_TEST_SUITE_P(Cases, EnemyFewWaypoints,
                         ::testing::Values(FewWaypoints{"None", {}}, FewWaypoints{"One", {{12, 0, 16}}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Noise {
  const char* name;
  float distance;  // from the enemy, along +X
  bool heard;
};
void PrintTo(const Noise& c, std::ostream* os) { *os << c.name; }
class EnemyHearing : public ::testing::TestWithParam<Noise> {};

// Fires one noise and checks the result with no frame in between: the enemy's handler runs inside
// Fire, so state, timers and destination have already changed when the call returns.
TEST_P(EnemyHearing, ANoiseExactlyAtTheHearingDistanceIsIgnoredAndOneInsideRedirects) {
  Sim sim;
  CoreScene s = EnemyScene({EnemyJson("Zorva", {-10, 0, 12})}, {"Zorva"});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  EnemyAI* e = Enemy("Zorva");
  // Offset from where the enemy really stands after loading, not from the position in the JSON, so
  // the distance under test is the parameter itself.
  Vec3 noise = e->transform()->position() + Vec3{GetParam().distance, 0, 0};
  // Cleared so that the checks below see only what this one noise wrote.
  sim.log().Clear();
  GameManager::Instance()->OnSoundTrigger.Fire(noise);
  char d2[32];
  // %g has to give the same text as the game's log line: 10 m becomes "100" and 9.99 m becomes
  // "99.8001".
  std::snprintf(d2, sizeof d2, "%g", double(GetParam().distance * GetParam().distance));
  EXPECT_TRUE(sim.log().Contains(std::string("sound heard from distance : ") + d2)) << "the squared distance is logged";
  if (GetParam().heard) {
    EXPECT_EQ(e->currentstate, State::Patrol);
    // A heard noise resets both timers to their full values. The idle timer gets maxIdleTime once,
    // not the doubled value that a fresh enemy starts with.
    EXPECT_FLOAT_EQ(e->idletime, e->maxIdleTime);
    EXPECT_FLOAT_EQ(e->waypointpause, e->WaypointPauseDuration);
    EXPECT_LT(Flat(e->navMeshAgent->destination(), noise), 0.01f);
    // The spelling and the double space are those of the game's log text. The match is literal, so
    // correcting them here alone would break the test.
    EXPECT_TRUE(sim.log().Contains("Zorva is hearing vois at positin  ("));
  } else {
    EXPECT_EQ(e->currentstate, State::Idle);
    EXPECT_FALSE(sim.log().Contains("is hearing vois"));
  }
}
// The 10 m and 9.99 m cases pin the comparison as strict: at exactly the hearing distance a noise
// is not heard.
INSTANTIATE_TEST_SUITE_P(Cases, EnemyHearing,
                         ::testing::Values(Noise{"AtTheRadius", 10.0f, false}, Noise{"JustInside", 9.99f, true},
                                           Noise{"Near", 3.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The second noise arrives while the enemy is still in Patrol because of the first, which shows
// that Patrol, unlike the states in EnemyBusy, stays open to new noises.
TEST(EnemyAI, ANoiseHeardOnTheWayToAnEarlierNoiseMovesTheDestinationAndRestartsThePause) {
  Sim sim;
  CoreScene s = EnemyScene({EnemyJson("Zorva", {-10, 0, 12}, R"(, "WaypointPauseDuration": 1)")}, {"Zorva"});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  EnemyAI* e = Enemy("Zorva");
  GameManager::Instance()->OnSoundTrigger.Fire({-10, 0, 14});
  sim.RunFor(2.5f);  // there and half through the pause
  ASSERT_EQ(e->currentstate, State::Patrol);
  // Proves that the pause has begun to count down. Otherwise the check for 1.0 after the second
  // noise would hold even if nothing had restarted it.
  ASSERT_LT(e->waypointpause, 1.0f);
  GameManager::Instance()->OnSoundTrigger.Fire({-6, 0, 14});
  EXPECT_FLOAT_EQ(e->waypointpause, 1.0f) << "the pause restarts";
  EXPECT_LT(Flat(e->navMeshAgent->destination(), {-6, 0, 14}), 0.01f);
  sim.RunFor(4);
  EXPECT_LT(Flat(e->transform()->position(), {-6, 0, 14}), 0.6f) << "it walked to the second noise";
}

class EnemyBusy : public ::testing::TestWithParam<State> {};

// The noise is only 2 m away, well inside the hearing distance, so the enemy's state is the only
// reason left for ignoring it.
TEST_P(EnemyBusy, AChasingHomingStunnedOrAttackingEnemyIgnoresEveryNoise) {
  Sim sim;
  CoreScene s = EnemyScene({EnemyJson("Zorva", {-10, 0, 12})}, {"Zorva"});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  EnemyAI* e = Enemy("Zorva");
  // The stun is entered through OnEnemyHit because it involves more than the state value: the hit
  // also starts outTime and turns the collider off. The other states are simply written in.
  if (GetParam() == State::Chocked) {
    e->OnEnemyHit();
  } else {
    // Both fields are set together so that they agree. No frame runs before the checks, so the
    // state machine has no chance to move on from the forced state.
    e->state = e->currentstate = GetParam();
  }
  Vec3 before = e->navMeshAgent->destination();
  sim.log().Clear();
  GameManager::Instance()->OnSoundTrigger.Fire(e->transform()->position() + Vec3{2, 0, 0});
  EXPECT_TRUE(sim.log().Contains("sound invoked but can't Go"));
  // The missing distance line shows that a busy enemy turns the noise down before its distance is
  // reported.
  EXPECT_FALSE(sim.log().Contains("sound heard from distance"));
  EXPECT_EQ(e->currentstate, GetParam());
  EXPECT_EQ(e->navMeshAgent->destination(), before);
}
INSTANTIATE_TEST_SUITE_P(States, EnemyBusy,
                         ::testing::Values(State::Chase, State::ChaseAfterLostSight, State::Chocked, State::Attack),
                         [](const auto& info) { return std::string(EnemyAI::StateName(info.param)); });

// [SECTION] Sight

struct Sighting {
  const char* name;
  float distance;  // horizontal, from the player at the origin to the enemy on +Z
  float yaw;       // the enemy's heading: 0 looks away from the player, 180 toward it
  State expected;
};
void PrintTo(const Sighting& c, std::ostream* os) { *os << c.name; }
class EnemySight : public ::testing::TestWithParam<Sighting> {};

// WithinDistance 3 and AttackDistance 2 are measured from the enemy's feet to the player's eye
// (1.4 m up): 1.0 m apart is 1.72 m, 2.4 m apart is 2.77 m, 3.0 m apart is 3.31 m.
TEST_P(EnemySight, ThePlayerInLineOfSightIsChasedOrAttackedByDistanceAndAngle) {
  Sim sim;
  CoreScene s = EnemyScene({EnemyJson("Zorva", {0, 0, GetParam().distance}, "", {}, GetParam().yaw)}, {"Zorva"});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  EnemyAI* e = Enemy("Zorva");
  // Three frames are enough for sight to act but far too short for the 10 s idle to run out, so an
  // Idle result means that the player was not noticed.
  sim.Frames(3);
  EXPECT_EQ(e->currentstate, GetParam().expected);
  if (GetParam().expected == State::Attack) {
    EXPECT_TRUE(Shown("AttackCam")) << "the attack camera takes the view";
    EXPECT_FALSE(Shown("Canvas/TouchControls")) << "the on-screen controls hide";
    EXPECT_TRUE(e->isinAttack);
    sim.RunFor(0.4f);
    // Read after the run, not before it, so the camera is compared with where its target is now,
    // even if the target has moved meanwhile.
    Vec3 goal = e->AtackCamTarget->position();
    EXPECT_LT((Obj("AttackCam")->transform()->position() - goal).Length(), 0.05f) << "the camera closes on its target";
    EXPECT_LT(Angle(Obj("AttackCam")->transform()->rotation(), e->AtackCamTarget->rotation()), 1.0f);
  }
}
// The "Behind" cases show that closeness alone is enough: 2.77 m is under WithinDistance and gives
// Chase, 1.72 m is under AttackDistance and gives Attack, and 3.31 m gives nothing. The "Ahead"
// cases need the sight ray, which covers 6 m but not 9 m.
INSTANTIATE_TEST_SUITE_P(Cases, EnemySight,
                         ::testing::Values(Sighting{"BehindWithinDistance", 2.4f, 0, State::Chase},
                                           Sighting{"BehindBeyondWithinDistance", 3.0f, 0, State::Idle},
                                           Sighting{"BehindWithinAttackDistance", 1.0f, 0, State::Attack},
                                           Sighting{"AheadInTheViewCone", 6.0f, 180, State::Chase},
                                           Sighting{"AheadBeyondSight", 9.0f, 180, State::Idle}),
                         [](const auto& info) { return std::string(info.param.name); });

/// The heading (degrees) at which the head of an enemy standing at `feet` sees `eye` `angle`
/// degrees off its facing, turned to one side (+1) or the other (-1). The head sits 1.7 m up
/// and 0.1 m ahead of the feet, so it moves as the enemy turns: solved by a few refinements.
float YawSeeingAt(Vec3 feet, Vec3 eye, float angle, float side) {
  // Starts at 180 degrees, which faces the origin from +Z. Each pass recomputes the head position
  // from the latest yaw; the head moves by only 0.1 m, so the corrections shrink quickly.
  float yaw = kPi;
  for (int i = 0; i < 50; ++i) {
    Vec3 head = feet + Vec3{0.1f * std::sin(yaw), 1.7f, 0.1f * std::cos(yaw)};
    Vec3 d = eye - head;
    float flat = std::sqrt(d.x * d.x + d.z * d.z);
    // The facing is horizontal but the eye is 0.3 m below the head, so the turn needed is slightly
    // less than the angle wanted: cos(off) = |d| cos(angle) / flat. At 4 m and 44.5 degrees,
    // leaving out the 0.1 m head offset, that is 4.011 x 0.7133 / 4 = 0.7153, or about 44.3
    // degrees. For angles near zero the ratio can pass 1, where acos would return NaN, hence the
    // clamp.
    float off = std::acos(std::clamp(d.Length() * std::cos(angle * kDegToRad) / flat, -1.0f, 1.0f));
    // atan2 takes x first because heading 0 points along +Z. It gives the heading straight at the
    // eye, and side chooses which way to turn off it.
    yaw = std::atan2(d.x, d.z) + side * off;
  }
  return yaw * kRadToDeg;
}

// Measures the angle in three dimensions from the live head and target, independently of the
// arithmetic in YawSeeingAt, so it can check that function's result. The clamp keeps rounding from
// pushing the dot product outside the domain of acos.
float DegreesOffFacing(EnemyAI* e) {
  Vec3 d = e->target->position() - e->ZorvasHead->position();
  return std::acos(std::clamp(Dot(d.Normalized(), e->ZorvasHead->forward()), -1.0f, 1.0f)) * kRadToDeg;
}

// FieldOfView 90 is the full opening: the edge of the cone lies 45 degrees off the head's
// facing. Every case is beyond WithinDistance (3 m to the feet) and within MaxSightDistance (8 m).
TEST(EnemyAI, ThePlayerJustInsideTheViewConesEdgeIsChasedAndJustOutsideIsNot) {
  struct Case {
    float distance;  // m from the player at the origin to the enemy on +Z
    float angle;     // degrees between the head's facing and the player's eye
    float side;      // which way the enemy is turned off the player
    State expected;
  };
  // Pairs half a degree either side of the 45 degree edge, at three distances and with turns to
  // both sides, plus one pair well clear of the edge. The 0.2 degree tolerance on the setup is
  // smaller than that half degree, so a case that passes it cannot be on the wrong side.
  const Case cases[] = {
      {4.0f, 44.5f, 1, State::Chase},  {4.0f, 45.5f, 1, State::Idle},
      {6.0f, 44.5f, -1, State::Chase}, {6.0f, 45.5f, -1, State::Idle},
      {7.5f, 44.5f, 1, State::Chase},  {7.5f, 45.5f, -1, State::Idle},
      {6.0f, 30.0f, 1, State::Chase},  {6.0f, 60.0f, -1, State::Idle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << " m, " << c.angle << " degrees off, side " << c.side);
    // A new Sim for each case, so no enemy, timer or log line carries over from the one before.
    Sim sim;
    float yaw = YawSeeingAt({0, 0, c.distance}, {0, 1.4f, 0}, c.angle, c.side);
    CoreScene s = EnemyScene({EnemyJson("Zorva", {0, 0, c.distance}, "", {}, yaw)}, {"Zorva"});
    ASSERT_TRUE(s.Load(sim)) << sim.lastError();
    EnemyAI* e = Enemy("Zorva");
    // The case is what it claims: the player stands that far off the facing when sight starts.
    EXPECT_NEAR(DegreesOffFacing(e), c.angle, 0.2f);
    sim.Frames(3);
    EXPECT_EQ(e->currentstate, c.expected);
    EXPECT_EQ(e->PlayerInSight, c.expected == State::Chase);
    // Checked again after the frames have run: if the head had turned into the cone meanwhile, the
    // case would no longer test what it claims.
    if (c.expected == State::Idle) {
      EXPECT_GT(DegreesOffFacing(e), 45.0f) << "still outside the cone";
    }
  }
}

// The player is 14 m away and the ray only 5 m long, so it hits nothing at all. That must not
// count as losing the player; the wall test that follows covers a ray that is blocked.
TEST(EnemyAI, ASightRayThatReachesNothingDoesNotEndAChase) {
  Sim sim;
  CoreScene s = EnemyScene({EnemyJson("Zorva", {0, 0, 14}, R"(, "MaxSightDistance": 5)", {}, 180)}, {"Zorva"});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  EnemyAI* e = Enemy("Zorva");
  e->state = e->currentstate = State::Chase;
  sim.RunFor(0.5f);
  EXPECT_EQ(e->currentstate, State::Chase);
  EXPECT_TRUE(e->PlayerInSight);
  EXPECT_LT(e->transform()->position().z, 13.5f) << "it runs to the player";
}

// Follows the whole chain after sight is lost: ChaseAfterLostSight for 2 s, Wander for maxIdleTime
// (1 s), then Patrol. Each run is 0.1 to 0.2 s longer than its stage so that the change has
// happened by the time it is checked.
TEST(EnemyAI, AWallBetweenEndsTheChaseWithHomingThenASearchThenAPatrol) {
  Sim sim;
  // The wall stands halfway between the two, 16 m wide and reaching from the ground to 3 m, so it
  // hides the player's eye at 1.4 m from the enemy's head at 1.7 m.
  CoreScene s = EnemyScene({EnemyJson("Zorva", {0, 0, 6}, R"(, "maxIdleTime": 1)", {}, 180)}, {"Zorva"},
                           R"({"name": "Wall", "position": [0, 1.5, 3], "components": [{"type": "BoxCollider", "size": [16, 3, 0.2], "navigationStatic": true}]})");
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  EnemyAI* e = Enemy("Zorva");
  e->state = e->currentstate = State::Chase;
  e->PlayerInSight = true;
  sim.Frames(2);
  EXPECT_EQ(e->currentstate, State::ChaseAfterLostSight);
  EXPECT_FALSE(e->PlayerInSight);
  sim.RunFor(2.1f);
  EXPECT_EQ(e->currentstate, State::Wander) << "after lostChasingtime (2 s) of homing";
  EXPECT_TRUE(e->Get<Animator>()->GetBool("IsWandering"));
  sim.RunFor(1.2f);
  EXPECT_EQ(e->currentstate, State::Patrol) << "after maxIdleTime of searching";
  EXPECT_FALSE(e->Get<Animator>()->GetBool("IsWandering"));
}

// [SECTION] Attack, stun and speed

TEST(EnemyAI, WhileOneEnemyAttacksTheOthersSightIsSuspendedForItsAttackTime) {
  Sim sim;
  // Zorva is close enough to attack at once, while Kettor stands 6 m off on the other side of the
  // player, a distance at which a facing enemy normally starts a chase, as EnemySight shows.
  CoreScene s = EnemyScene({EnemyJson("Zorva", {0, 0, 1}), EnemyJson("Kettor", {0, 0, -6}, "", {}, 0)}, {"Zorva", "Kettor"});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  EnemyAI* zorva = Enemy("Zorva");
  EnemyAI* kettor = Enemy("Kettor");
  sim.Frames(2);
  ASSERT_EQ(zorva->currentstate, State::Attack);
  EXPECT_EQ(zorva->otherEnemy.get(), kettor);
  // The flag is set on the enemy that is not attacking as well: on Kettor it means that his sight
  // is suspended, not that he has begun an attack.
  EXPECT_TRUE(kettor->isinAttack);
  // Kettor faces the player 6 m off: with sight suspended he does not notice.
  kettor->transform()->SetRotation(Quat::FromAxisAngle(0, Vec3::Up()));
  // 2.8 s is still inside the 3 s AttackTime, and the next 0.3 s brings the total to 3.1 s, just
  // past it.
  sim.RunFor(2.8f);
  EXPECT_TRUE(kettor->isinAttack);
  EXPECT_NE(kettor->currentstate, State::Chase);
  sim.RunFor(0.3f);
  EXPECT_FALSE(kettor->isinAttack) << "AttackTime is 3 s";
}

// Steps along one timeline counted from the start of the attack: no animation at 0.45 s, playing
// at 0.55 s, player captured by 1.25 s, and a new day with the enemy back at its spawn point by
// 3.45 s.
TEST(EnemyAI, TheAttackAnimationStartsHalfASecondLaterAndItsBlowCapturesThePlayer) {
  Sim sim;
  // The camera stays where the attack put it (CamRotSpeed 0).
  CoreScene s = EnemyScene({EnemyJson("Zorva", {0, 0, 1}, R"(, "CamRotSpeed": 0)")}, {"Zorva"});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  EnemyAI* e = Enemy("Zorva");
  sim.Frames(2);
  ASSERT_EQ(e->currentstate, State::Attack);
  Vec3 eye = ThePlayer()->CameraControl->position();
  EXPECT_LT((Obj("AttackCam")->transform()->position() - eye).Length(), 0.01f) << "it starts at the player's viewpoint";
  sim.RunFor(0.45f);
  EXPECT_FALSE(e->Get<Animator>()->IsInState("Attack"));
  sim.RunFor(0.1f);
  EXPECT_TRUE(e->Get<Animator>()->IsInState("Attack"));
  sim.RunFor(0.7f);
  EXPECT_TRUE(sim.log().Contains("enemy 'Zorva' captured the player"));
  EXPECT_TRUE(Obj("Spawn/Player/Camera") != nullptr);
  EXPECT_FALSE(ThePlayer()->Get<Collider>()->enabled()) << "the play flow took over: the player's collider is off";
  EXPECT_TRUE(e->AtackCamTarget->Get<Animator>()->IsInState("Fall")) << "DeathFall";
  sim.RunFor(2.2f);
  EXPECT_EQ(UIManager::Instance()->DayCounter, 2);
  EXPECT_TRUE(sim.log().Contains("enemy 'Zorva' back at its spawn point"));
}

// The 120 s stun is checked at 60 s, 119.8 s and 120.2 s. The second hit lands at the halfway
// point, so a restarted timer would read 120 there instead of 60.
TEST(EnemyAI, AHitStunsForMaxOutTimeNotLengthenedByASecondHitThenTheEnemyIsBackAtItsSpawn) {
  Sim sim;
  CoreScene s = EnemyScene({EnemyJson("Zorva", {-10, 0, 12})}, {"Zorva"});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  EnemyAI* e = Enemy("Zorva");
  // The noise draws the enemy more than 3 m from its spawn point first. Otherwise "down where it
  // stood" and "back at its spawn" would be the same place and the test could not tell them apart.
  GameManager::Instance()->OnSoundTrigger.Fire({-6, 0, 12});
  sim.RunFor(3);
  Vec3 struck = e->transform()->position();
  ASSERT_GT(Flat(struck, {-10, 0, 12}), 3.0f);
  e->OnEnemyHit();
  EXPECT_EQ(e->currentstate, State::Chocked);
  EXPECT_FLOAT_EQ(e->outTime, 120.0f);
  EXPECT_FALSE(e->Get<Collider>()->enabled()) << "shots and the player pass through";
  sim.RunFor(60);
  EXPECT_LT(Flat(e->transform()->position(), struck), 0.3f) << "down where it stood";
  e->OnEnemyHit();
  EXPECT_NEAR(e->outTime, 60.0f, 0.1f) << "a second hit does not lengthen the stun";
  EXPECT_TRUE(e->Get<Animator>()->IsInState("Stunned"));
  sim.RunFor(59.8f);
  EXPECT_EQ(e->currentstate, State::Chocked);
  sim.RunFor(0.4f);
  EXPECT_EQ(e->currentstate, State::Idle);
  EXPECT_LT(Flat(e->transform()->position(), {-10, 0, 12}), 0.1f) << "back at its spawn point";
  EXPECT_TRUE(e->Get<Collider>()->enabled());
  // The tolerance is wide because the enemy may already have idled for about 0.2 s of the last
  // run.
  EXPECT_NEAR(e->idletime, 10.0f, 0.4f) << "twice maxIdleTime";
}

// The factor 1.5 turns the default speeds of 2 and 4 into 3 and 6. The agent keeps its old 2 until
// a state hands it a speed again, which the noise brings about by sending the enemy walking.
TEST(EnemyAI, SetSpeedScalesBothSpeedsAndTheAgentFollowsOnlyWhenAStateNextSetsIt) {
  Sim sim;
  CoreScene s = EnemyScene({EnemyJson("Zorva", {-10, 0, 12})}, {"Zorva"});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  EnemyAI* e = Enemy("Zorva");
  e->SetSpeed(1.5f);
  EXPECT_FLOAT_EQ(e->WalkSpeed, 3.0f);
  EXPECT_FLOAT_EQ(e->RunSpeed, 6.0f);
  EXPECT_FLOAT_EQ(e->navMeshAgent->speed, 2.0f);
  GameManager::Instance()->OnSoundTrigger.Fire({-6, 0, 12});
  sim.RunFor(0.2f);
  EXPECT_FLOAT_EQ(e->navMeshAgent->speed, 3.0f) << "walking to the noise";
}

// The parameter is (actual / commanded) squared: 1 / 1 gives 1, and 1 / 2 gives 0.25. The noise is
// 9 m away, so at 1 m/s Zorva is still walking after 2 s.
TEST(EnemyAI, TheSpeedParameterIsTheSquaredRatioOfActualToCommandedSpeedAndZeroWithoutASpeed) {
  Sim sim;
  CoreScene s = EnemyScene({EnemyJson("Zorva", {-15, 0, 12}, R"(, "WalkSpeed": 1)"), EnemyJson("Kettor", {10, 0, 12}, R"(, "WalkSpeed": 0)")},
                           {"Zorva", "Kettor"});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  EnemyAI* e = Enemy("Zorva");
  GameManager::Instance()->OnSoundTrigger.Fire({-6, 0, 12});
  sim.RunFor(2);
  EXPECT_NEAR(e->Get<Animator>()->GetFloat("Speed"), 1.0f, 0.02f) << "at full speed";
  e->WalkSpeed = 2;  // commanded twice as fast: this frame it still walks at 1 m/s
  // Exactly one frame, because with more of them the agent would speed up towards 2 m/s and the
  // ratio would climb back to 1.
  sim.Frame();
  EXPECT_NEAR(e->Get<Animator>()->GetFloat("Speed"), 0.25f, 0.02f) << "half of the commanded speed";
  // Kettor's commanded speed is 0. An unguarded 0 / 0 would give NaN, which compares unequal to
  // everything and so would fail the check below.
  float still = Enemy("Kettor")->Get<Animator>()->GetFloat("Speed");
  EXPECT_EQ(still, 0.0f) << "no division by a zero speed";
}

// The noise is 2 m away, well within hearing, and the respawn event normally sends enemies home,
// so being switched off is what has to stop both. The respawn must not switch the enemy on again
// either.
TEST(EnemyAI, AnEnemySwitchedOffIgnoresNoiseAndRespawnAndStaysOff) {
  Sim sim;
  CoreScene s = EnemyScene({EnemyJson("Zorva", {-10, 0, 12})}, {"Zorva"});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  EnemyAI* e = Enemy("Zorva");
  e->sceneObject()->SetActivated(false);  // what difficulty 0 does
  sim.log().Clear();
  GameManager::Instance()->OnSoundTrigger.Fire({-8, 0, 12});
  UIManager::Instance()->OnRespawn.Fire();
  sim.RunFor(1);
  EXPECT_FALSE(e->sceneObject()->activeOwn());
  EXPECT_EQ(e->currentstate, State::Idle);
  EXPECT_FALSE(sim.log().Contains("sound heard"));
  EXPECT_FALSE(sim.log().Contains("back at its spawn point"));
}

TEST(EnemyAI, AnEmptyEntryInTheEnemiesListIsSkipped) {
  Sim sim;
  CoreScene s = EnemyScene({EnemyJson("Zorva", {0, 0, 1})}, {"Zorva"});
  // Set before Load, which builds the scene from these fields. Empty entries stand on both sides
  // of the real one, so skipping is tested before and after a valid enemy.
  s.managerFields = R"(, "enemies": [null, {"ref": "ZorvaSpawn/Zorva"}, null])";
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  EnemyAI* e = Enemy("Zorva");
  // An empty entry must not be taken for a partner: otherEnemy stays null, and the attack that
  // follows has to cope with that.
  EXPECT_EQ(e->otherEnemy.get(), nullptr);
  sim.Frames(2);
  EXPECT_EQ(e->currentstate, State::Attack) << "the attack starts with no other enemy";
}

}  // namespace
