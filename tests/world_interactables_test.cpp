// Picture frames, ladders, teleports and the octopus on the headless engine.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Scripts/EnemyAI.h"
#include "Scripts/GameManager.h"
#include "Scripts/Ladder.h"
#include "Scripts/OctopusDeath.h"
#include "Scripts/PictureFrame.h"
#include "Scripts/Teleport.h"
#include "Scripts/UIManager.h"
#include "platform/Character.h"
#include "platform/Clock.h"
#include "platform/Physics.h"
#include "support/EnemyFixture.h"

using namespace dh;
using namespace dh::test;

namespace {

// A frame on an (imagined) wall 3 m ahead, its volume reaching 0.6 m out toward the player.
const char* kFrame = R"({"name": "Frame", "layer": 9, "position": [0, 1.6, 3], "components": [
    {"type": "PhysicsBody", "mass": 2}, {"type": "BoxCollider", "size": [0.8, 0.6, 0.06]},
    {"type": "BoxCollider", "isVolume": true, "size": [0.84, 0.64, 1.2]},
    {"type": "AudioSource", "playOnActivate": false}, {"type": "PictureFrame"}]})";

// Shared setup for the picture frame tests. Load subscribes a lambda that captures this, so the
// struct must stay at the same address once loaded; noises then grows by one position for each
// OnSoundTrigger, whoever raised it.
struct FrameScene {
  Sim sim;
  PictureFrame* frame = nullptr;
  std::vector<Vec3> noises;
  // Returns void because ASSERT_TRUE leaves the function with a plain return. If the scene fails
  // to load, frame stays null and nothing is subscribed.
  void Load(const std::string& extra = "") {
    CoreScene s;
    // The separator goes in only when there is a second object, so an empty extra leaves no
    // dangling comma in the JSON.
    s.extra = kFrame + (extra.empty() ? "" : ",\n" + extra);
    ASSERT_TRUE(s.Load(sim)) << sim.lastError();
    frame = Obj("Frame")->Get<PictureFrame>();
    GameManager::Instance()->OnSoundTrigger.Subscribe([this](Vec3 p) { noises.push_back(p); });
  }
  // One enter-and-leave. The hanging volume is 1.2 deep around z = 3, so it starts at z = 2.4 and
  // a player at 2.6 is inside. Time has to run before the step back, or the overlap would never be
  // simulated; ending at z = 0 lets the next call count as a new entry.
  void Touch() {
    ThePlayer()->transform()->SetPosition({0, 1.4f, 2.6f});
    sim.RunFor(0.1f);
    ThePlayer()->transform()->SetPosition({0, 1.4f, 0});
  }
};

TEST(PictureFrame, ThePlayersTouchDropsItOneNoiseAtTheLandingAndItHangsAgainAfterWaitTimeOfGameTime) {
  FrameScene f;
  f.Load();
  Obj("Frame")->transform()->SetRotation(Quat::FromAxisAngle(10, Vec3::Forward()));  // a tilt, so it lands askew
  EXPECT_TRUE(Obj("Frame")->Get<PhysicsBody>()->kinematic()) << "it hangs still";
  f.sim.RunFor(1);
  EXPECT_NEAR(Obj("Frame")->transform()->position().y, 1.6f, 1e-4f);
  f.Touch();
  EXPECT_TRUE(f.frame->isFalling());
  f.Touch();  // a second touch while falling changes nothing
  while (!f.frame->isGrounded() && Clock::GameTime() < 10) f.sim.Frame();
  // The loop above also stops at 10 s of game time, so this tells a landing from a timeout.
  ASSERT_TRUE(f.frame->isGrounded());
  double landing = Clock::GameTime();
  // Fatal on purpose, since noises[0] is indexed just below.
  ASSERT_EQ(f.noises.size(), 1u) << "exactly one noise";
  Vec3 landed = Obj("Frame")->transform()->position();
  EXPECT_LT(landed.y, 0.6f) << "on the floor";
  EXPECT_LT((f.noises[0] - landed).Length(), 0.01f) << "at the landing point, not the hanging one";
  Quat lying = Obj("Frame")->transform()->rotation();
  f.Touch();
  f.sim.RunFor(1);
  EXPECT_EQ(f.noises.size(), 1u) << "a touch while it lies changes nothing";
  // At scale 0 game time stands still, so the 20 s run adds nothing to the wait. A reset timed by
  // any other clock would already have fired by the next check.
  Clock::SetScale(0);
  f.sim.RunFor(20);  // a pause delays the reset
  Clock::SetScale(1);
  EXPECT_TRUE(f.frame->isGrounded());
  // Runs to 9.9 s after landing however much time the steps above used. With a landing at 1.7 and
  // the clock at 2.8, that is 11.6 - 2.8 = 8.8 s. The 0.2 s run that follows then crosses the 10 s
  // mark.
  f.sim.RunFor(float(landing + 9.9 - Clock::GameTime()));
  EXPECT_TRUE(f.frame->isGrounded());
  f.sim.RunFor(0.2f);
  EXPECT_FALSE(f.frame->isGrounded()) << "10 s of game time after landing";
  EXPECT_LT((Obj("Frame")->transform()->position() - Vec3{0, 1.6f, 3}).Length(), 1e-3f);
  EXPECT_LT(Angle(Obj("Frame")->transform()->rotation(), lying), 0.5f) << "it keeps its landed orientation";
  f.Touch();
  f.sim.RunFor(2);
  EXPECT_EQ(f.noises.size(), 2u) << "and falls again on the next touch";
}

TEST(PictureFrame, ATouchByAnythingButThePlayerDoesNotStartAFall) {
  FrameScene f;
  // The volume's top is at 1.6 + 0.32 = 1.92, so a key starting at 1.9 overlaps it from the
  // beginning.
  f.Load(ItemJson("Key", "PadlockKey", {0, 1.9f, 3}));
  f.sim.RunFor(1.5f);  // the key falls through the frame's volume
  EXPECT_FALSE(f.frame->isFalling());
  // One noise is tolerated because the list records every sound trigger, not just the frame's.
  EXPECT_TRUE(f.noises.size() <= 1u);
  EXPECT_NEAR(Obj("Frame")->transform()->position().y, 1.6f, 1e-4f);
}

// Two ladders sharing key L, and a teleport.
const char* kLadders = R"({"name": "LadderA", "layer": 2, "position": [5, 1, 0], "components": [
    {"type": "BoxCollider", "isVolume": true, "size": [1.5, 2, 1.5]},
    {"type": "Ladder", "Target": {"ref": "TopA"}, "Xrotation": 20, "Yrotation": 90}]},
  {"name": "TopA", "position": [5, 4.4, 3], "rotation": [0, 45, 0]},
  {"name": "LadderB", "layer": 2, "position": [-5, 1, 0], "components": [
    {"type": "BoxCollider", "isVolume": true, "size": [1.5, 2, 1.5]},
    {"type": "Ladder", "Target": {"ref": "TopB"}, "Xrotation": -10, "Yrotation": 270}]},
  {"name": "TopB", "position": [-5, 4.4, 3]},
  {"name": "Pad", "components": [{"type": "Teleport", "Target": {"ref": "Far"}, "Xrotation": 5, "Yrotation": 180}]},
  {"name": "Far", "position": [8, 1.4, 8], "rotation": [0, 90, 0]},
  {"name": "Shelf", "position": [5, 2.5, 3], "components": [{"type": "BoxCollider", "size": [3, 0.2, 3]}]})";

// The tests read the view angles here: vertical is compared with Xrotation, horizontal with
// Yrotation.
CameraController* View() { return ThePlayer()->FindBelow<CameraController>(); }

TEST(Ladder, LInsideALaddersVolumeMovesThePlayerToItsTargetAndSetsTheViewOnlyThatLadderAnswers) {
  Sim sim;
  CoreScene s;
  s.extra = kLadders;
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  Transform* body = ThePlayer()->transform();
  sim.PressKey(Keys::L);
  sim.Frame();
  // Flat leaves height out, as the body stands well above the y = 0 used in the expected point.
  EXPECT_LT(Flat(body->position(), {0, 0, 0}), 0.1f) << "outside every ladder's volume L does nothing";
  body->SetPosition({5, 1.4f, 0});
  // The entry must be simulated before L is pressed, because the ladder answers only while the
  // player is inside.
  sim.RunFor(0.1f);
  EXPECT_TRUE(Shown("Canvas/TouchControls/LadderBtn"));
  EXPECT_TRUE(Obj("LadderA")->Get<Ladder>()->playerInside());
  sim.PressKey(Keys::L);
  sim.Frame();
  // TopA is at x = 5 and TopB at x = -5, so the position shows which ladder answered.
  EXPECT_LT(Flat(body->position(), {5, 0, 3}), 0.05f) << "LadderB, sharing the key, did not answer";
  EXPECT_NEAR(View()->vertical(), 20, 1e-3);
  EXPECT_NEAR(View()->horizontal(), 90, 1e-3) << "the target's own rotation is ignored";
  // LadderA's volume ends at z = 0.75 and the target is at z = 3, so the exit registers during
  // this run.
  sim.RunFor(0.2f);
  EXPECT_FALSE(Shown("Canvas/TouchControls/LadderBtn")) << "the move took the player out of the volume";
  body->SetPosition({-5, 1.4f, 0});
  sim.RunFor(0.1f);
  EXPECT_TRUE(Shown("Canvas/TouchControls/LadderBtn")) << "entering again shows it";
}

TEST(Teleport, DoTeleportationMovesThePlayerAndSetsTheViewIgnoringTheTargetsRotation) {
  Sim sim;
  CoreScene s;
  s.extra = kLadders;
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  Obj("Pad")->Get<Teleport>()->DoTeleportation();
  // Checked in all three axes with no frame run in between, so the move must happen within the
  // call itself.
  EXPECT_LT((ThePlayer()->transform()->position() - Vec3{8, 1.4f, 8}).Length(), 1e-4f);
  EXPECT_NEAR(View()->vertical(), 5, 1e-3);
  EXPECT_NEAR(View()->horizontal(), 180, 1e-3);
  sim.RunFor(0.5f);
  EXPECT_LT(Flat(ThePlayer()->transform()->position(), {8, 0, 8}), 0.05f) << "the body stays where it was put";
}

// The octopus with its cut-scene camera; the scene switches the player off and the camera on.
const char* kOctopus = R"({"name": "Octopus", "components": [{"type": "OctopusDeath"}],
  "children": [{"name": "Cam", "active": false, "components": [{"type": "Camera"}]}]})";

TEST(OctopusDeath, ControlsHideAtOnceTheCameraGoesAndThePlayerReturnsAtTwoSecondsAndTheDayEndsAtTwoPointOne) {
  Sim sim(64);
  CoreScene s = EnemyScene({}, {}, kOctopus);
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  sim.RunFor(4);  // the first day's fade-in has shown the controls
  ASSERT_TRUE(Shown("Canvas/TouchControls"));
  UIManager* ui = UIManager::Instance();
  double t0 = Clock::GameTime();
  // The test plays the scene's part after PlayerGot: the player goes off and the camera on, which
  // gives the timed steps something to undo.
  Obj("Octopus")->Get<OctopusDeath>()->PlayerGot();
  ThePlayer()->sceneObject()->SetActivated(false);
  Obj("Octopus/Cam")->SetActivated(true);
  EXPECT_FALSE(Shown("Canvas/TouchControls"));
  // Holds the first time each event is seen; the count checks keep later frames from overwriting
  // it. An event that never happens reads as 0 below and fails.
  std::map<std::string, double> at;
  while (Clock::GameTime() - t0 < 3) {
    sim.Frame();
    double t = Clock::GameTime() - t0;
    if (!at.count("camera off") && !Obj("Octopus/Cam")->activeOwn()) at["camera off"] = t;
    if (!at.count("player back") && ThePlayer()->sceneObject()->activeOwn()) at["player back"] = t;
    if (!at.count("next day") && ui->DayCounter == 2) at["next day"] = t;
    if (t < 2.5) {
      EXPECT_FALSE(Shown("Canvas/TouchControls")) << "hidden until the play flow shows them again, t=" << t;
    }
  }
  EXPECT_NEAR(at["camera off"], 2.0, 0.02);
  EXPECT_NEAR(at["player back"], 2.0, 0.02);
  // With a tolerance of 0.02 the return falls by 2.02 and the new day no earlier than 2.08, so the
  // order is proved as well as the times.
  EXPECT_NEAR(at["next day"], 2.1, 0.02) << "the player is back before the respawn event";
}

TEST(OctopusDeath, WithoutACameraOnlyThePlayerComesBack) {
  Sim sim;
  CoreScene s = EnemyScene({}, {}, R"({"name": "Octopus", "components": [{"type": "OctopusDeath"}]})");
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  Obj("Octopus")->Get<OctopusDeath>()->PlayerGot();
  ThePlayer()->sceneObject()->SetActivated(false);
  // 2.05 lies between the return at 2.0 and the day's end at 2.1, so the respawn cannot be what
  // switched the player on.
  sim.RunFor(2.05f);
  EXPECT_TRUE(ThePlayer()->sceneObject()->activeOwn());
}

TEST(OctopusDeath, TheHazardAndAnEnemyCapturingAtOnceEndOneDayNotTwo) {
  Sim sim;
  CoreScene s = EnemyScene({EnemyJson("Zorva", {-10, 0, 12})}, {"Zorva"}, kOctopus);
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  // Both captures land with no frame between them, so the second arrives while the first is still
  // waiting out its delay.
  Obj("Octopus")->Get<OctopusDeath>()->PlayerGot();
  Enemy("Zorva")->OnPlayerHit();
  sim.RunFor(6);
  EXPECT_EQ(UIManager::Instance()->DayCounter, 2);
  // The counter shows only the final day; the log would also reveal day 2 being started twice.
  EXPECT_EQ(sim.log().Count("day 2 begins"), 1);
  EXPECT_FALSE(sim.log().Contains("day 3"));
}

}  // namespace
