// Doors on the headless engine: the player's commands, the lock, the operations scene hooks call,
// the agents' obstacle, the enemies' door ray, and the leaf blocking the player's body.
#include <gtest/gtest.h>

#include "Scripts/Door.h"
#include "Scripts/EnemyAI.h"
#include "Scripts/GameManager.h"
#include "platform/Animator.h"
#include "platform/Navigation.h"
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

// The object found at the path is dereferenced at once, so a scene must be loaded and hold a door
// there before this is called.
Door* TheDoor(const std::string& path = "Door") { return Obj(path)->Get<Door>(); }

// Three uses in a row take a closed, unlocked door to open, closed and open again. That makes two
// openings and one closing, the counts the log must show at the end.
TEST(Door, InteractingAlternatesOpenAndClosedAndActivateStaysSet) {
  Sim sim;
  CoreScene s;
  s.extra = DoorJson("Door", {0, 1.1f, 5}, false);
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  Door* d = TheDoor();
  Animator* a = d->Get<Animator>();
  EXPECT_FALSE(d->IsOpen());
  EXPECT_FALSE(a->GetBool("Activate"));
  for (bool expected : {true, false, true}) {
    d->Interact();
    EXPECT_EQ(d->IsOpen(), expected) << "answered from the parameter at once";
    EXPECT_TRUE(a->GetBool("Activate"));
  }
  // No frame has run since the first Interact, so the checks in the loop cannot lean on the
  // animator having moved. Its state machine gets this frame before the test asks for the state
  // "Open".
  sim.Frame();
  EXPECT_TRUE(a->IsInState("Open"));
  EXPECT_EQ(sim.log().Count("door 'Door' opened"), 2);
  EXPECT_EQ(sim.log().Count("door 'Door' closed"), 1);
}

// The last argument of DoorJson sets the lock. The player's Interact respects it, while OpenDoor
// goes past it without clearing it, so the door ends up open and locked at once.
TEST(Door, ALockedDoorOnlyLogsAndOpenDoorOpensItAnywayButKeepsItLocked) {
  Sim sim;
  CoreScene s;
  s.extra = DoorJson("Door", {0, 1.1f, 5}, true);
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  Door* d = TheDoor();
  d->Interact();
  EXPECT_FALSE(d->IsOpen());
  EXPECT_FALSE(d->Get<Animator>()->GetBool("Activate")) << "the animator is not touched";
  EXPECT_EQ(sim.log().Count("Door is locked"), 1);
  d->OpenDoor();
  EXPECT_TRUE(d->IsOpen());
  EXPECT_TRUE(d->Islocked());
  // Interact on an unlocked open door would close it, so IsOpen staying true here shows that the
  // lock is tested before the direction of the flip matters.
  d->Interact();
  EXPECT_TRUE(d->IsOpen()) << "the player still cannot close it";
}

// Unlocking and opening are separate steps: UnlockDoor clears the lock and leaves the leaf as it
// was, and it takes a further Interact to open it.
TEST(Door, UnlockDoorAloneLeavesItClosedAndTheNextInteractOpensIt) {
  Sim sim;
  CoreScene s;
  s.extra = DoorJson("Door", {0, 1.1f, 5}, true);
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  Door* d = TheDoor();
  d->UnlockDoor();
  EXPECT_FALSE(d->Islocked());
  EXPECT_FALSE(d->IsOpen());
  d->Interact();
  EXPECT_TRUE(d->IsOpen());
}

// The door stands at z = 1.5, nearer than in the cases above. The last check needs that, because a
// door out of reach would leave CanInteract false whatever its layer.
TEST(Door, OpenAndDeactivateFlipsUnlocksLeavesTheInteractionLayersAndSwitchesTheDoorOff) {
  Sim sim;
  CoreScene s;
  s.extra = DoorJson("Door", {0, 1.1f, 1.5f}, true);
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  Door* d = TheDoor();
  d->OpenDoor();
  // OpenDoor ran first so that the flip has an open door to close. From a closed door the same
  // call would be expected to leave it open.
  d->OpenAndDeactivate();
  EXPECT_FALSE(d->IsOpen()) << "a flip: the open door closes";
  EXPECT_FALSE(d->Islocked());
  EXPECT_EQ(d->sceneObject()->layer, 0);
  EXPECT_FALSE(d->enabled());
  sim.RunFor(0.1f);
  EXPECT_FALSE(ThePlayer()->CanInteract) << "layer 0 is outside the player's mask";
}

// The final false leaves the animator out of the scene's JSON. The complaint is counted right
// after loading, before any operation is called. The door starts locked so that UnlockDoor has
// something to change, and the closing frame shows the engine still runs with such a door.
TEST(Door, ADoorWithoutAnAnimatorLogsOnceAndDoesNothingWhenUsedButStillUnlocks) {
  Sim sim;
  CoreScene s;
  s.extra = DoorJson("Door", {0, 1.1f, 5}, true, false);
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  Door* d = TheDoor();
  EXPECT_EQ(sim.log().Count("Attach an animtor to the door", true), 1);
  d->UnlockDoor();
  d->Interact();
  d->OpenDoor();
  d->OpenAndDeactivate();
  EXPECT_FALSE(d->IsOpen());
  EXPECT_FALSE(d->Islocked());
  sim.Frame();
}

// Three of the four combinations are covered: locked and closed gives on, unlocked and closed
// gives off, locked and open gives off. No frame runs after OpenDoor, so the obstacle has to be
// switched within that call.
TEST(Door, TheAgentsObstacleIsOnExactlyWhileTheDoorIsLockedAndClosed) {
  Sim sim;
  CoreScene s;
  s.extra = DoorJson("Locked", {0, 1.1f, 5}, true) + ",\n" + DoorJson("Free", {3, 1.1f, 5}, false);
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  EXPECT_TRUE(Obj("Locked")->Get<NavObstacle>()->enabled());
  EXPECT_FALSE(Obj("Free")->Get<NavObstacle>()->enabled());
  TheDoor("Locked")->OpenDoor();
  EXPECT_FALSE(Obj("Locked")->Get<NavObstacle>()->enabled()) << "open, though locked";
}

// The door ray: 1 m from the head along its facing. The player is far off, so sight sees nothing.
class EnemyDoorRay : public ::testing::TestWithParam<State> {};

// The enemy stands at z = 14 and the door at 14.8, so the leaf is 0.8 m ahead and inside the ray's
// 1 m. Each pass builds its own Sim, which keeps one pass's door and log out of the other.
TEST_P(EnemyDoorRay, AClosedUnlockedDoorAheadIsOpenedInEveryStateAndALockedOneStaysShut) {
  for (bool locked : {false, true}) {
    Sim sim;
    CoreScene s = EnemyScene({EnemyJson("Zorva", {0, 0, 14}, R"(, "MaxSightDistance": 4)")}, {"Zorva"},
                             DoorJson("Door", {0, 1.1f, 14.8f}, locked));
    ASSERT_TRUE(s.Load(sim)) << sim.lastError();
    EnemyAI* e = Enemy("Zorva");
    // Chocked is entered through the enemy's own hit handler. The other states are written
    // straight into both state fields, so that the two agree when the frames start.
    if (GetParam() == State::Chocked) e->OnEnemyHit();
    else e->state = e->currentstate = GetParam();
    sim.Frames(3);
    EXPECT_EQ(TheDoor()->IsOpen(), !locked) << (locked ? "locked" : "unlocked");
    EXPECT_EQ(sim.log().Contains("enemy 'Zorva' opens door 'Door'"), !locked);
  }
}
// The state's name becomes the suffix of the test's name, so it must be unique and made of
// letters, digits or underscores, as GoogleTest requires. A new state is covered once it is added
// to this list.
INSTANTIATE_TEST_SUITE_P(States, EnemyDoorRay,
                         ::testing::Values(State::Idle, State::Chase, State::ChaseAfterLostSight, State::Wander, State::Patrol,
                                           State::Chocked, State::Attack),
                         [](const auto& info) { return std::string(EnemyAI::StateName(info.param)); });

// A wall across the floor at z = 8 with one doorway at x = 0 holding the door; the enemy on the
// far side hears a noise on the near side.
const char* kWall = R"({"name": "WallWest", "position": [-10.7, 1.5, 8], "components": [{"type": "BoxCollider", "size": [20, 3, 0.2], "navigationStatic": true}]},
  {"name": "WallEast", "position": [10.7, 1.5, 8], "components": [{"type": "BoxCollider", "size": [20, 3, 0.2], "navigationStatic": true}]})";

class DoorForAgents : public ::testing::TestWithParam<bool> {};

TEST_P(DoorForAgents, AnAgentStopsAtALockedClosedDoorAndPassesAnUnlockedOneWhichItsRayOpens) {
  bool locked = GetParam();
  Sim sim;
  CoreScene s = EnemyScene({EnemyJson("Zorva", {0, 0, 13}, R"(, "MaxSightDistance": 3)", {}, 180)}, {"Zorva"},
                           std::string(kWall) + ",\n" + DoorJson("Door", {0, 1.1f, 8}, locked));
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  EnemyAI* e = Enemy("Zorva");
  // Firing the event directly spares the test a thrown item.
  GameManager::Instance()->OnSoundTrigger.Fire({0, 0, 5});
  sim.RunFor(8);
  float z = e->transform()->position().z;
  if (locked) {
    EXPECT_GT(z, 8.2f) << "it stays on its side of the locked door";
    EXPECT_FALSE(TheDoor()->IsOpen());
  } else {
    EXPECT_LT(z, 5.8f) << "it walked through to the noise";
    EXPECT_TRUE(TheDoor()->IsOpen()) << "its door ray opened the door";
  }
}
INSTANTIATE_TEST_SUITE_P(Doors, DoorForAgents, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Locked" : "Unlocked"); });

TEST(Door, AClosedDoorBlocksThePlayersBodyAndAnOpenedOneLetsItPass) {
  Sim sim;
  CoreScene s;
  s.floorFields = R"(, "navigationStatic": true)";
  s.extra = std::string(kWall) + ",\n" + DoorJson("Door", {0, 1.1f, 8}, false);
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  Transform* body = ThePlayer()->transform();
  // The stick keeps its value until it is set again, so each walk in this test ends by putting it
  // back to zero.
  Controls::SetJoystick({0, 1});
  sim.RunFor(4);
  EXPECT_LT(body->position().z, 7.8f) << "the closed leaf stops the player";
  Controls::SetJoystick({0, 0});
  TheDoor()->Interact();
  ASSERT_TRUE(TheDoor()->IsOpen());
  // What the door's clip does at the end of its swing: the leaf stands aside, its collider with it.
  Transform* leaf = Obj("Door")->transform();
  // The pose is set by hand, so the passage depends on the collider following its transform and
  // not on how the clip plays.
  leaf->SetRotation(Quat::FromAxisAngle(90, Vec3::Up()));
  leaf->SetPosition({0.65f, 1.1f, 8.6f});
  Controls::SetJoystick({0, 1});
  sim.RunFor(2);
  Controls::SetJoystick({0, 0});
  EXPECT_GT(body->position().z, 9.0f) << "through the open doorway";
}

}  // namespace
