// The shipped motion data on the real engine: a door of parts/DoorTemplate.json blocks a walker
// while closed and lets it through once its clip has swung it open; the enemies' graphs of
// parts/Figures.json reach their attack and land the blow; the rigs of parts/Rigs.json move;
// FiguresTest runs clean.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/audio/AudioLog.h"
#include "engine/core/TestAccess.h"
#include "platform/Animator.h"
#include "platform/Character.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Physics.h"
#include "platform/Script.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::Sim;

namespace {

// Holds the templates a test copies.
class Templates : public Script {
 public:
  // The references are filled from the {"template": ...} entries in the scene's JSON, which gives
  // a test a handle on templates that Obj passes over.
  std::vector<Ref<SceneObject>> list;
  static void Describe(ClassBuilder<Templates>& c) { c.Field("list", &Templates::list); }
};

// Shared by the whole test run, so SetUp clears it, and a test that loops over several figures
// clears it again on each pass.
std::vector<double>& Hits() {
  static std::vector<double> h;
  return h;
}

// Stands in for the enemy's behaviour: takes the blow the attack clip lands.
class HitRecorder : public Script {
 public:
  // Called by name from the attack clip's event. The stored game time is later compared with the
  // time the attack was entered.
  void OnPlayerHit() { Hits().push_back(Clock::GameTime()); }
  static void Describe(ClassBuilder<HitRecorder>& c) { c.Method("OnPlayerHit", &HitRecorder::OnPlayerHit); }
};

// Templates are skipped because a copy is looked up by the same name as its template: without the
// check, "Door" could give the template instead of the door standing in the scene.
SceneObject* Obj(const std::string& name) {
  for (SceneObject* g : TestAccess::LiveObjects(true))
    if (g->name == name && !g->isTemplate()) return g;
  return nullptr;
}

class AnimSceneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Registry::Register<Templates>("Templates");
    Registry::Register<HitRecorder>("HitRecorder");
  }
  void SetUp() override { Hits().clear(); }
  // The joystick is static state, so a test that fails while walking would otherwise leave the
  // stick pushed for the next one.
  void TearDown() override { Controls::SetJoystick({0, 0}); }

  // Loads the parts with `objects` beside them and copies template `name` to `at`.
  SceneObject* LoadAndCopy(const std::string& objects, const std::string& name, Vec3 at) {
    // `objects` is a piece of JSON, one or more objects parted by commas, and is joined after the
    // store with a comma of its own only when it is not empty. The scene is loaded again on each
    // call, so callers look up their pointers afterwards.
    std::string scene = R"({"include": ["parts/DoorTemplate.json", "parts/Figures.json", "parts/Rigs.json"], "objects": [
      {"name": "Store", "components": [{"type": "Templates", "list": [
        {"template": "Door"}, {"template": "ZorvaFigure"}, {"template": "KettorFigure"}, {"template": "AttackCamRig"},
        {"template": "Boat"}, {"template": "Helicopter"}, {"template": "PictureFrame"}]}]})" +
                        (objects.empty() ? "" : ", " + objects) + "]}";
    if (!sim.Load(scene)) {
      // The fatal ASSERT macros cannot be used in a function that returns a value, so the failure
      // is recorded and null is returned for the caller to check.
      ADD_FAILURE() << sim.lastError();
      return nullptr;
    }
    for (const Ref<SceneObject>& t : Obj("Store")->Get<Templates>()->list)
      if (t->name == name) return Spawn(t.get(), at, Quat::Identity());
    ADD_FAILURE() << "no template " << name;
    return nullptr;
  }

  Sim sim;
};

// The walls are 3 m wide and centred at x -2 and 2, so their inner edges lie at -0.5 and 0.5. The
// walker is 0.7 m across and fits the gap with 0.15 m to spare on each side. The floor's top is at
// y 0.
const char* kRoom = R"(
  {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [12, 1, 12]}]},
  {"name": "WallLeft", "position": [-2.0, 1.2, 2], "components": [{"type": "BoxCollider", "size": [3, 2.4, 0.2]}]},
  {"name": "WallRight", "position": [2.0, 1.2, 2], "components": [{"type": "BoxCollider", "size": [3, 2.4, 0.2]}]},
  {"name": "Player", "position": [0, 0, 0], "components": [
    {"type": "CharacterMover", "speed": 2, "radius": 0.35, "height": 1.6, "stepOffset": 0.3}]})";

TEST_F(AnimSceneTest, AClosedDoorBlocksTheWalkerAndItsSwungLeafLetsItPass) {
  SceneObject* door = LoadAndCopy(kRoom, "Door", {0, 0, 2});
  ASSERT_NE(door, nullptr);
  Transform* player = Obj("Player")->transform();
  Transform* leaf = door->transform()->Find("Leaf");
  ASSERT_NE(leaf, nullptr);
  auto* anim = leaf->sceneObject()->Get<Animator>();
  ASSERT_NE(anim, nullptr) << "the game's Door finds the animator on the object the ray hits";
  sim.RunFor(0.2f);

  // Closed: the leaf fills the 1 m gap between the walls.
  Controls::SetJoystick({0, 1});
  // At 2 m/s the walker could cover 5 m in this time, well past the door at z 2, so its final
  // position shows where it was stopped.
  sim.RunFor(2.5f);
  // The leaf's near face is at 2 - 0.03 and the walker's centre stays a radius of 0.35 behind it,
  // at 1.62; 0.02 is tolerance. The lower bound of 1.2 proves that it did walk up to the door.
  EXPECT_LT(player->position().z, 2 - 0.03f - 0.35f + 0.02f) << "stopped by the leaf";
  EXPECT_GT(player->position().z, 1.2f);
  RayHit hit;  // over the walker's head, under the lintel
  ASSERT_TRUE(CastRay({0, 1.9f, 0.5f}, {0, 0, 1}, hit, 3));
  EXPECT_EQ(hit.sceneObject->name, "Leaf");

  // Opened: the leaf turns 90 degrees on its hinge, away from the walker, over 0.9 s.
  Controls::SetJoystick({0, 0});
  // The walker is put back at z 0.5, which also fixes the distance for the timed walk through the
  // doorway later.
  player->SetPosition({0, 0, 0.5f});
  anim->SetBool("IsOpen", true);
  anim->SetBool("Activate", true);
  sim.RunFor(0.45f);
  // The middle of the swing is checked against a wide band and not against 45 degrees, so the clip
  // may ease in and out.
  float mid = Angle(leaf->localRotation(), Quat::Identity());
  EXPECT_GT(mid, 30.0f) << "swinging";
  EXPECT_LT(mid, 85.0f);
  sim.RunFor(0.7f);
  EXPECT_NEAR(Angle(leaf->localRotation(), Quat::Identity()), 90.0f, 0.01f);
  EXPECT_FALSE(CastRay({0, 1.9f, 0.5f}, {0, 0, 1}, hit, 3)) << "the doorway is clear";
  // The open leaf lies along z at the hinge side, x -0.5. A ray going toward -x from inside the
  // far room meets its face half a thickness earlier, at -0.47.
  ASSERT_TRUE(CastRay({0.3f, 1, 2.5f}, {-1, 0, 0}, hit, 2)) << "the collider swung with the leaf";
  EXPECT_EQ(hit.sceneObject->name, "Leaf");
  EXPECT_NEAR(hit.point.x, -0.5f + 0.03f, 0.02f);

  Controls::SetJoystick({0, 1});
  // 1.6 s at 2 m/s is 3.2 m, which takes the walker from z 0.5 to about 3.7.
  sim.RunFor(1.6f);
  EXPECT_GT(player->position().z, 3.5f) << "through the doorway";

  // Closed again from the far side: the leaf swings back and blocks the way back.
  Controls::SetJoystick({0, 0});
  anim->SetBool("IsOpen", false);
  sim.RunFor(1);
  EXPECT_EQ(anim->currentStateName(), "Closing");
  Controls::SetJoystick({0, -1});
  // Unblocked, 4 m of walking would carry it back past the doorway. The closed leaf holds its
  // centre at 2 + 0.03 + 0.35 = 2.38 instead.
  sim.RunFor(2);
  EXPECT_GT(player->position().z, 2 + 0.03f + 0.35f - 0.02f) << "stopped by the closed leaf";
}

TEST_F(AnimSceneTest, ADoorTurnedBackMidSwingEasesIntoClosingWithoutAJump) {
  SceneObject* door = LoadAndCopy("", "Door", {0, 0, 0});
  ASSERT_NE(door, nullptr);
  Transform* leaf = door->transform()->Find("Leaf");
  auto* anim = leaf->sceneObject()->Get<Animator>();
  anim->SetBool("IsOpen", true);
  sim.RunFor(0.3f);
  anim->SetBool("IsOpen", false);
  // The pose is stored before the first frame after the reversal, so the step in which the state
  // changes is measured too. That is where a jump would appear.
  Quat last = leaf->localRotation();
  float worst = 0;
  for (int i = 0; i < 90; ++i) {
    sim.Frame();
    worst = std::max(worst, Angle(last, leaf->localRotation()));
    last = leaf->localRotation();
  }
  // A 90 degree swing over 0.9 s averages about 1.7 degrees a frame, so 8 leaves room for easing
  // yet catches a snap to the start of the closing clip.
  EXPECT_LT(worst, 8.0f) << "degrees in one frame";
  EXPECT_LT(Angle(leaf->localRotation(), Quat::Identity()), 0.01f) << "shut";
}

TEST_F(AnimSceneTest, TheEnemyGraphWalksSearchesAttacksLandsTheBlowAndFalls) {
  for (const char* name : {"ZorvaFigure", "KettorFigure"}) {
    SCOPED_TRACE(name);
    Hits().clear();
    SceneObject* enemy = LoadAndCopy(R"({"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [12, 1, 12]}]})", name, {0, 0, 0});
    ASSERT_NE(enemy, nullptr);
    // The recorder is added to the copy at run time, so the attack event has to find a component
    // that the template does not list.
    enemy->Add<HitRecorder>();
    auto* anim = enemy->Get<Animator>();
    Transform* leg = enemy->transform()->Find("Body/LeftLeg");
    Transform* body = enemy->transform()->Find("Body");
    ASSERT_TRUE(leg && body);
    for (const char* p : {"Speed", "IsWandering", "Start", "Attack", "Chock"}) EXPECT_TRUE(anim->HasParameter(p)) << p;

    anim->SetTrigger("Start");
    sim.Frame();
    EXPECT_EQ(anim->currentStateName(), "Idle");
    anim->SetFloat("Speed", 1);
    sim.Frame();
    ASSERT_EQ(anim->currentStateName(), "Walk");
    AudioLog::Clear();
    // The swing is the largest departure from the pose at this moment, not the full span from one
    // extreme of the stride to the other.
    Quat a = leg->localRotation();
    float swing = 0;
    for (int i = 0; i < 72; ++i) {  // a stride of either build
      sim.Frame();
      swing = std::max(swing, Angle(a, leg->localRotation()));
    }
    EXPECT_GT(swing, 20.0f) << "the legs stride";
    // Cutting the six letters of "Figure" leaves the prefix of the sound names, so KettorFigure is
    // expected to play "KettorStep" and "KettorChase".
    const std::string who = std::string(name).substr(0, std::string(name).size() - 6);  // "Zorva"
    auto steps = AudioLog::Of(enemy->path());
    ASSERT_GE(steps.size(), 2u) << "a step as each foot lands";
    for (const AudioLog::Entry& e : steps) {
      EXPECT_EQ(e.clip, who + "Step");
      EXPECT_TRUE(e.oneShot);
    }
    anim->SetBool("IsWandering", true);
    anim->SetFloat("Speed", 0);
    sim.Frame();
    EXPECT_EQ(anim->currentStateName(), "Search");
    anim->SetBool("IsWandering", false);
    sim.Frame();
    EXPECT_EQ(anim->currentStateName(), "Idle");

    // The attack: the blow lands once, at the clip's event, and the enemy stands again later.
    anim->SetTrigger("Attack");
    sim.Frame();
    ASSERT_EQ(anim->currentStateName(), "Attack");
    AudioLog::Clear();
    double entered = Clock::GameTime();
    // The time is read from the clip, so the checks follow the data if the blow is moved. Without
    // such an event the value stays at -1 and the assertion below fails.
    float blow = -1;
    for (const ClipEvent& e : anim->controller.states[size_t(anim->currentState())].motion->events)
      if (e.method == "OnPlayerHit") blow = e.time;
    ASSERT_GT(blow, 0.3f) << "the blow comes after the wind-up";
    // The entry frame has already run, so this stops about 0.033 s before the blow; the 0.1 s that
    // follows carries the clip across it.
    sim.RunFor(blow - 0.05f);
    EXPECT_TRUE(Hits().empty()) << "not before the blow";
    sim.RunFor(0.1f);
    ASSERT_EQ(Hits().size(), 1u);
    EXPECT_NEAR(Hits()[0] - entered, blow, 1.0 / 60 + 1e-4);
    auto roar = AudioLog::Of(enemy->path());
    ASSERT_EQ(roar.size(), 1u) << "a roar as it rears up";
    EXPECT_EQ(roar[0].clip, who + "Chase");
    sim.RunFor(4);
    EXPECT_EQ(Hits().size(), 1u);
    EXPECT_EQ(anim->currentStateName(), "Idle");

    // Stunned: it falls onto its back; a second hit while it lies does not stand it up.
    anim->SetTrigger("Chock");
    sim.RunFor(1.5f);
    EXPECT_EQ(anim->currentStateName(), "Down");
    EXPECT_GT(Angle(body->localRotation(), Quat::Identity()), 75.0f) << "lying";
    EXPECT_LT(body->localPosition().y, 0.3f);
    anim->SetTrigger("Chock");
    // The pose is checked on each frame, since a restarted fall would stand the figure up for a
    // moment and be over by the end.
    for (int i = 0; i < 20; ++i) {
      sim.Frame();
      ASSERT_GT(Angle(body->localRotation(), Quat::Identity()), 75.0f) << "frame " << i;
    }
    // A trigger still set here could fire later, once the figure is back in a state that accepts
    // it, and knock it down again.
    EXPECT_FALSE(anim->GetBool("Chock")) << "used up";
    anim->SetTrigger("Start");
    sim.Frame();
    EXPECT_EQ(anim->currentStateName(), "Idle");
    // The state changes at once, but the body needs this time to rise to the new pose.
    sim.RunFor(0.5f);
    EXPECT_LT(Angle(body->localRotation(), Quat::Identity()), 5.0f) << "standing again";
  }
}

TEST_F(AnimSceneTest, TheRigsMoveOnTheirTriggers) {
  // An empty `path` means the rig's own transform. `moved` is measured from the rest position, and
  // a `turned` of 0 demands nothing because an angle is never negative.
  struct Case {
    const char* rig;
    const char* trigger;
    const char* path;
    float after;       // s
    Vec3 moved;        // the local position expected then (checked within `within`)
    float within;
    float turned;      // degrees it has turned at least
  };
  const Case cases[] = {
      {"AttackCamRig", "DeathFall", "", 1.3f, {0.17f, -1.4f, 0.27f}, 0.01f, 60},
      {"Boat", "Leave", "Body", 7.2f, {0, 0, 45}, 0.5f, 0},
      {"Helicopter", "Leave", "Body", 8.2f, {0, 16, 26}, 0.5f, 5},
      {"PictureFrame", "Fall", "Picture", 0.8f, {0, 0, 0}, 0.01f, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rig);
    // Placed away from the origin: the clips move each rig from where it stands.
    const Vec3 at{3, 2, -1};
    SceneObject* rig = LoadAndCopy("", c.rig, at);
    ASSERT_NE(rig, nullptr);
    Transform* t = *c.path ? rig->transform()->Find(c.path) : rig->transform();
    ASSERT_NE(t, nullptr);
    // The rest position is read from the copy and subtracted later, so the same expected offsets
    // serve for a root placed at (3, 2, -1) and for a child with a position of its own.
    const Vec3 rest = t->localPosition();
    sim.RunFor(1);
    EXPECT_EQ(t->localPosition(), rest) << "at rest until triggered";
    EXPECT_LT(Angle(t->localRotation(), Quat::Identity()), 0.01f);
    rig->Get<Animator>()->SetTrigger(c.trigger);
    sim.RunFor(c.after);
    Vec3 p = t->localPosition() - rest;
    EXPECT_NEAR(p.x, c.moved.x, c.within);
    EXPECT_NEAR(p.y, c.moved.y, c.within);
    EXPECT_NEAR(p.z, c.moved.z, c.within);
    EXPECT_GE(Angle(t->localRotation(), Quat::Identity()), c.turned);
  }
  // The attack camera's rig stands up again once the screen is dark, ready for the next capture.
  SceneObject* rig = LoadAndCopy("", "AttackCamRig", {1, 1.6f, 0.8f});
  rig->Get<Animator>()->SetTrigger("DeathFall");
  sim.RunFor(4);
  EXPECT_EQ(rig->Get<Animator>()->currentStateName(), "Ready");
  // The comparison is exact: returning to Ready must restore the placement itself and keep no
  // remainder of the fall.
  EXPECT_EQ(rig->transform()->localPosition(), (Vec3{1, 1.6f, 0.8f}));
}

TEST_F(AnimSceneTest, FiguresTestWalksBothFiguresAndOpensItsDoorWithoutAnError) {
  ASSERT_TRUE(sim.OpenScene("FiguresTest")) << sim.lastError();
  Transform* zorva = Obj("ZorvaTrack")->transform();
  Transform* kettor = Obj("KettorTrack")->transform();
  sim.Frame();  // the tracks' clips place them
  // The starting points are taken after one frame; read earlier, the jump to the first key would
  // count as walking.
  Vec3 z0 = zorva->position(), k0 = kettor->position();
  sim.RunFor(3);
  EXPECT_LT(zorva->position().z, z0.z - 2) << "toward the camera";
  EXPECT_LT(kettor->position().z, k0.z - 1.5f);
  EXPECT_TRUE(Obj("ZorvaFigure")->Get<Animator>()->IsInState("Walk"));
  EXPECT_TRUE(Obj("KettorFigure")->Get<Animator>()->IsInState("Walk"));
  EXPECT_NEAR(Angle(Obj("Door")->transform()->Find("Leaf")->localRotation(), Quat::Identity()), 90.0f, 0.5f);
  EXPECT_EQ(sim.log().Count("", true), 0) << "no error lines";
}

TEST_F(AnimSceneTest, FiguresPosesHoldsTheStrikeAndTheFallWithoutAnError) {
  ASSERT_TRUE(sim.OpenScene("FiguresPoses")) << sim.lastError();
  sim.RunFor(3);
  // The arm is looked up below the figure because both figures may use the same part names. It is
  // read after 3 s, so the raised pose must be held and not just passed through.
  Transform* arm = Obj("ZorvaFigure")->transform()->Find("Body/Torso/RightArm");
  EXPECT_GT(Angle(arm->localRotation(), Quat::Identity()), 120.0f) << "Zorva's claws raised";
  EXPECT_TRUE(Obj("KettorFigure")->Get<Animator>()->IsInState("Down"));
  EXPECT_EQ(sim.log().Count("", true), 0) << "no error lines";
}

TEST_F(AnimSceneTest, FiguresCaptureDropsTheAttackCameraToTheFloor) {
  ASSERT_TRUE(sim.OpenScene("FiguresCapture")) << sim.lastError();
  Transform* cam = Obj("AttackCamera")->transform();
  // The height is read before any frame runs, so it is the camera's standing height. Checking that
  // it exceeds 1.4 keeps the test from passing with a camera that began near the floor.
  float start = cam->position().y;
  sim.RunFor(1.5f);
  EXPECT_GT(start, 1.4f);
  EXPECT_LT(cam->position().y, 0.3f) << "on the floor";
  EXPECT_GT(cam->position().y, 0.0f) << "not through it";
  EXPECT_EQ(sim.log().Count("", true), 0) << "no error lines";
}

}  // namespace
