// Keyframed clips on the headless engine: what the animator's states write to the transforms,
// when clip events fire, and how a broken clip file is refused.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/Animator.h"
#include "engine/core/TestAccess.h"
#include "platform/Clock.h"
#include "platform/Script.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::Sim;
using dh::test::TempDir;

namespace {

// The list outlives a single test because it is a function-local static, so the fixture clears it
// before loading a figure. A count of 1 therefore means one event since that test's SetUp.
std::vector<double>& Blows() {
  static std::vector<double> b;
  return b;
}

// The clip event in the figure's JSON reaches this component by the method name given as a string,
// so the name bound in Describe has to match the event's "method". Each call stores the game time,
// which lets a test check both how often and when the event fired.
class BlowLog : public Script {
 public:
  void OnPlayerHit() { Blows().push_back(Clock::GameTime()); }
  static void Describe(ClassBuilder<BlowLog>& c) { c.Method("OnPlayerHit", &BlowLog::OnPlayerHit); }
};

// Returns the first object whose name matches, or null when there is none. The callers dereference
// the result at once, so names in the test scenes must exist, and a name shared by two objects
// gives whichever is listed first.
SceneObject* Obj(const std::string& name) {
  for (SceneObject* g : TestAccess::LiveObjects(true))
    if (g->name == name) return g;
  return nullptr;
}

// A figure with a moving root, an arm below a shoulder and a head; one looping clip, one that
// plays once, one state with no clip and one whose clip moves a path that is not there.
const char* kFigure = R"({"objects": [{"name": "Figure", "position": [5, 0, 0], "components": [
  {"type": "BlowLog"},
  {"type": "Animator",
   "clips": {
     "Swing": {"tracks": {"Shoulder/Arm": {"rotation": [[0, [0, 0, 0]], [1, [90, 0, 0]], [2, [0, 0, 0]]]},
                          "":             {"position": [[0, [0, 0, 0]], [2, [0, 0, 4]]]}}},
     "Strike": {"length": 1.5,
                "tracks": {"Head": {"position": [[0.5, [0, 2, 0]], [1, [0, 1, 0]]], "scale": [[0, [1, 1, 1]], [1, [2, 2, 2]]]}},
                "events": [{"time": 0.75, "method": "OnPlayerHit"}]},
     "Lost": {"tracks": {"Tail": {"position": [[0, [0, 0, 0]], [1, [1, 1, 1]]]},
                         "Head": {"position": [[0, [0, 3, 0]]]}}}},
   "controller": {
     "parameters": [{"name": "Go", "type": "trigger"}, {"name": "Hit", "type": "trigger"},
                    {"name": "Stop", "type": "trigger"}, {"name": "Lost", "type": "trigger"}],
     "states": [{"name": "Rest"},
                {"name": "Swing", "loop": true},
                {"name": "Strike"},
                {"name": "Lost"}],
     "transitions": [{"from": "any", "to": "Swing", "conditions": [{"param": "Go"}]},
                     {"from": "any", "to": "Strike", "conditions": [{"param": "Hit"}]},
                     {"from": "any", "to": "Rest", "conditions": [{"param": "Stop"}]},
                     {"from": "any", "to": "Lost", "conditions": [{"param": "Lost"}]}]}}],
  "children": [{"name": "Shoulder", "position": [0.3, 1.5, 0], "children": [{"name": "Arm", "position": [0, -0.3, 0]}]},
               {"name": "Head", "position": [0, 1.7, 0]}]}]})";

// Each test gets its own Sim with the figure loaded anew. The raw pointers are borrowed from that
// scene and are looked up once, before a test spawns a copy with the same names, so they keep
// pointing at the original figure.
class AnimClipTest : public ::testing::Test {
 protected:
  // Registration comes before the first SetUp because the figure's JSON names the type "BlowLog",
  // and it is needed just once for the whole suite.
  static void SetUpTestSuite() { Registry::Register<BlowLog>("BlowLog"); }
  void SetUp() override {
    Blows().clear();
    // A fatal failure here leaves SetUp early and keeps the test body from running, so the lookups
    // below never dereference a null result after a failed load.
    ASSERT_TRUE(sim.Load(kFigure)) << sim.lastError();
    anim = Obj("Figure")->Get<Animator>();
    root = Obj("Figure")->transform();
    arm = Obj("Arm")->transform();
    head = Obj("Head")->transform();
  }
  // Enters a state through its trigger on the next frame of 1/60 s.
  void Enter(const char* trigger) {
    // Setting the trigger only requests the change; the frame that follows takes the transition.
    // That frame also counts as clip time, which is why tests needing an exact time subtract 1/60
    // from their next run.
    anim->SetTrigger(trigger);
    sim.Frame();
  }
  // The angle to the identity is in degrees and has no sign, so a swing of +45 and one of -45 look
  // alike. A test that cares about direction has to check the axis as well.
  float ArmAngle() const { return Angle(arm->localRotation(), Quat::Identity()); }

  Sim sim;
  Animator* anim = nullptr;
  Transform *root = nullptr, *arm = nullptr, *head = nullptr;
};

// Rest is the first state listed and so the one entered without a trigger. The comparisons are
// exact because no write should happen at all: a root track would have replaced the placed x of 5.
TEST_F(AnimClipTest, AStateWithoutAClipMovesNothing) {
  sim.RunFor(1);
  EXPECT_EQ(anim->currentStateName(), "Rest");
  EXPECT_EQ(root->localPosition(), (Vec3{5, 0, 0}));
  EXPECT_EQ(head->localPosition(), (Vec3{0, 1.7f, 0}));
  EXPECT_EQ(arm->localRotation(), Quat::Identity());
}

TEST_F(AnimClipTest, KeysAreInterpolatedLinearlyAndRotationsTheShortWayRound) {
  Enter("Go");
  ASSERT_EQ(anim->currentStateName(), "Swing");
  // The Swing clip gives no "length", so it comes from the last key, at 2 s. Index 1 is Swing's
  // place in the controller's list of states.
  EXPECT_FLOAT_EQ(anim->controller.states[1].length, 2.0f) << "the state takes its clip's length";
  // The transition frame also advanced the clock: 1/60 s in.
  sim.RunFor(0.5f - 1.0f / 60);
  ASSERT_NEAR(anim->stateTime(), 0.5f, 1e-4f);
  // The first segment turns 90 degrees in 1 s, so at 0.5 s the arm stands at 45.
  EXPECT_NEAR(ArmAngle(), 45.0f, 0.05f);
  // The x, y and z parts of a rotation quaternion point along its axis, scaled by the sine of half
  // the angle; normalizing removes that scale. The arm must be turned at this moment, as the
  // identity has no axis to normalize.
  Vec3 axis = Vec3{arm->localRotation().x, arm->localRotation().y, arm->localRotation().z}.Normalized();
  EXPECT_NEAR(axis.x, 1.0f, 1e-4f) << "about the arm's x axis";
  // The root track runs from z 0 to z 4 over 2 s, so a quarter of the way in gives 1.
  EXPECT_NEAR(root->localPosition().z, 1.0f, 1e-4f) << "the root track moves the object itself";
  EXPECT_NEAR(root->localPosition().x, 0.0f, 1e-6f) << "a position key is the local position, not an offset";
  sim.RunFor(0.5f);
  EXPECT_NEAR(ArmAngle(), 90.0f, 0.05f);
  // This brings the clip to 1.75 s, three quarters through the segment from 90 back to 0: 90 *
  // 0.25 = 22.5.
  sim.RunFor(0.75f);
  EXPECT_NEAR(ArmAngle(), 22.5f, 0.05f) << "back down from the middle key";
  EXPECT_EQ(head->localPosition(), (Vec3{0, 1.7f, 0})) << "untracked transforms stay";
}

TEST_F(AnimClipTest, ALoopingStateWrapsItsClipAndTimeScaleZeroFreezesIt) {
  Enter("Go");
  sim.RunFor(2.5f - 1.0f / 60);
  // The state's time keeps counting past the clip's 2 s length; it is the sampling that wraps, so
  // 2.5 s reads the keys at 0.5 s and gives the same 45 degrees and z of 1 as the first pass.
  ASSERT_NEAR(anim->stateTime(), 2.5f, 1e-4f);
  EXPECT_NEAR(ArmAngle(), 45.0f, 0.05f) << "half a second into the second pass";
  EXPECT_NEAR(root->localPosition().z, 1.0f, 1e-4f);
  // Frames still run at scale 0 but add no game time, so thirty of them must leave the arm where
  // it was. The scale is set through a static call rather than on this test's Sim, hence the reset
  // to 1 at the end.
  Clock::SetScale(0);
  sim.Frames(30);
  EXPECT_NEAR(ArmAngle(), 45.0f, 0.05f);
  Clock::SetScale(1);
}

TEST_F(AnimClipTest, AClipPlayedOnceHoldsItsEndsAndStopsWritingOnceSettled) {
  Enter("Hit");
  // Before the first key of the head's position the first key holds.
  EXPECT_NEAR(head->localPosition().y, 2.0f, 1e-5f);
  sim.RunFor(0.75f - 1.0f / 60);
  // At 0.75 s the position is halfway between its keys at 0.5 s and 1 s, so y is 1.5. The scale
  // track starts at 0 s instead and is three quarters through: 1 + 0.75 = 1.75. Each track is
  // sampled by its own keys.
  EXPECT_NEAR(head->localPosition().y, 1.5f, 1e-4f);
  EXPECT_NEAR(head->localScale().x, 1.75f, 1e-4f);
  // The time is now 1.75 s, beyond the last keys at 1 s and also beyond the declared length of 1.5
  // s.
  sim.RunFor(1.0f);
  EXPECT_NEAR(head->localPosition().y, 1.0f, 1e-5f) << "the last key holds";
  EXPECT_NEAR(head->localScale().y, 2.0f, 1e-5f);
  // Past the end the pose is left alone: code may move the head and it stays moved.
  uint64_t v = head->worldVersion();
  // The version is compared rather than the position, since rewriting the same pose every frame
  // would leave the position equal and go unnoticed.
  sim.Frames(10);
  EXPECT_EQ(head->worldVersion(), v) << "a settled clip writes nothing";
  head->SetLocalPosition({0, 9, 0});
  sim.Frames(10);
  EXPECT_EQ(head->localPosition().y, 9.0f);
  // Entering the state again plays it again.
  Enter("Hit");
  EXPECT_NEAR(head->localPosition().y, 2.0f, 1e-5f);
}

TEST_F(AnimClipTest, ClipEventsFireAtTheirTimeOncePerEntry) {
  double start = Clock::GameTime();
  Enter("Hit");
  // With the entry frame the clip stands at about 0.717 s, just short of the event at 0.75 s; the
  // next 0.1 s carries it across.
  sim.RunFor(0.7f);
  EXPECT_TRUE(Blows().empty());
  sim.RunFor(0.1f);
  ASSERT_EQ(Blows().size(), 1u);
  // The allowed range is one frame either side of 0.75 s plus a frame, so rounding may put the
  // event in the frame that reaches 0.75 s or in the one after it.
  EXPECT_NEAR(Blows()[0] - start, 0.75 + 1.0 / 60, 1.0 / 60 + 1e-6) << "in the frame that passes 0.75 s of clip time";
  sim.RunFor(2);
  EXPECT_EQ(Blows().size(), 1u) << "a state that does not loop fires its events once";
  // Going through Rest makes the next Hit a fresh entry, which arms the event again and brings the
  // total to 2.
  Enter("Stop");
  Enter("Hit");
  sim.RunFor(1);
  EXPECT_EQ(Blows().size(), 2u);
}

TEST_F(AnimClipTest, ATrackWhosePathNamesNothingIsSkippedAndTheRestPlays) {
  // The log is cleared first so that the count covers this state alone. A count of exactly 1 after
  // half a second also shows that the missing path is reported once and not on every frame.
  sim.log().Clear();
  Enter("Lost");
  sim.RunFor(0.5f);
  // The head's track has a single key, so its y of 3 holds for any time in the clip.
  EXPECT_NEAR(head->localPosition().y, 3.0f, 1e-5f);
  EXPECT_EQ(sim.log().Count("no object at path 'Tail'"), 1);
}

TEST_F(AnimClipTest, ASpawnedCopyPlaysItsOwnClipOnItsOwnTransforms) {
  SceneObject* copy = Spawn(Obj("Figure"), {0, 0, 0}, Quat::Identity());
  ASSERT_NE(copy, nullptr);
  auto* a2 = copy->Get<Animator>();
  a2->SetTrigger("Go");
  // The trigger is taken in the first of these frames, so the half second includes the entry
  // frame. The path is looked up below the copy's own transform, because a search by name could
  // return the original's arm.
  sim.RunFor(0.5f);
  EXPECT_NEAR(Angle(copy->transform()->Find("Shoulder/Arm")->localRotation(), Quat::Identity()), 45.0f, 1.0f);
  EXPECT_EQ(arm->localRotation(), Quat::Identity()) << "the original stays at rest";
}

// Both clips have a single rotation key, so any movement seen between them comes from the blend
// alone. The empty track path stands for the object that carries the animator.
TEST(ClipBlend, ABlendFadesTheNewClipInFromThePoseItFound) {
  Sim sim;
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Arm", "components": [{"type": "Animator",
    "clips": {"Down": {"tracks": {"": {"rotation": [[0, [0, 0, 0]]]}}}, "Up": {"tracks": {"": {"rotation": [[0, [90, 0, 0]]]}}}},
    "controller": {"parameters": [{"name": "Raise", "type": "trigger"}, {"name": "Drop", "type": "trigger"}],
      "states": [{"name": "Down"}, {"name": "Up"}],
      "transitions": [{"from": "Down", "to": "Up", "conditions": [{"param": "Raise"}], "blend": 0.5},
                      {"from": "Up", "to": "Down", "conditions": [{"param": "Drop"}]}]}}]}]})"))
      << sim.lastError();
  auto* anim = Obj("Arm")->Get<Animator>();
  Transform* arm = Obj("Arm")->transform();
  sim.RunFor(0.5f);
  anim->SetTrigger("Raise");
  sim.Frame();
  // The blend lasts 0.5 s, or 30 frames, so the first frame covers 1/30 of 90 degrees, which is 3.
  // At 0.25 s it is half done and gives 45.
  EXPECT_NEAR(Angle(arm->localRotation(), Quat::Identity()), 90.0f / 30, 0.05f) << "a thirtieth of the way after one frame";
  sim.RunFor(0.25f - 1.0f / 60);
  EXPECT_NEAR(Angle(arm->localRotation(), Quat::Identity()), 45.0f, 0.2f);
  sim.RunFor(0.5f);
  EXPECT_NEAR(Angle(arm->localRotation(), Quat::Identity()), 90.0f, 0.01f);
  anim->SetTrigger("Drop");
  sim.Frame();
  EXPECT_NEAR(Angle(arm->localRotation(), Quat::Identity()), 0.0f, 0.01f) << "without a blend the new pose is taken at once";
  // A blend into a clip that holds still still reaches the clip's pose and then settles.
  anim->SetTrigger("Raise");
  // One second outlasts the 0.5 s blend, so the five frames after it should find nothing left to
  // write. Settling too early, on the ground that the clip itself is still, would leave the arm
  // short of 90 degrees.
  sim.RunFor(1);
  uint64_t v = arm->worldVersion();
  sim.Frames(5);
  EXPECT_EQ(arm->worldVersion(), v);
  EXPECT_NEAR(Angle(arm->localRotation(), Quat::Identity()), 90.0f, 0.01f);
}

// The placement has both an offset and a 90 degree turn so that mistakes show: an absolute clip
// would drop the 5 and the 1, and an offset turned with the object would move it along x instead
// of z.
TEST(RelativeClips, ARelativeClipMovesAnObjectFromWhereItWasPlaced) {
  Sim sim;
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Rig", "position": [5, 1, 0], "rotation": [0, 90, 0], "components": [{"type": "Animator",
    "clips": {"Drop": {"relative": true, "tracks": {"": {"position": [[0, [0, 0, 0]], [1, [0, -1, 2]]],
                                                       "rotation": [[0, [0, 0, 0]], [1, [0, 0, 90]]]}}},
              "Rest": {"relative": true, "tracks": {"": {"position": [[0, [0, 0, 0]]], "rotation": [[0, [0, 0, 0]]]}}}},
    "controller": {"parameters": [{"name": "Fall", "type": "trigger"}, {"name": "Up", "type": "trigger"}],
      "states": [{"name": "Rest"}, {"name": "Drop"}],
      "transitions": [{"from": "any", "to": "Drop", "conditions": [{"param": "Fall"}]},
                      {"from": "any", "to": "Rest", "conditions": [{"param": "Up"}]}]}}]}]})"))
      << sim.lastError();
  SceneObject* rig = Obj("Rig");
  Transform* t = rig->transform();
  auto* anim = rig->Get<Animator>();
  sim.RunFor(0.5f);
  EXPECT_EQ(t->localPosition(), (Vec3{5, 1, 0})) << "resting where the scene placed it";
  anim->SetTrigger("Fall");
  sim.Frame();
  sim.RunFor(0.5f - 1.0f / 60);
  Vec3 p = t->localPosition();
  EXPECT_NEAR(p.x, 5.0f, 1e-4f);
  // Half of the offset (0, -1, 2) added to the placement (5, 1, 0) gives (5, 0.5, 1).
  EXPECT_NEAR(p.y, 0.5f, 1e-4f);
  EXPECT_NEAR(p.z, 1.0f, 1e-4f);
  // The roll turns it further in its own frame: its forward (+X after the placement's turn) stays.
  EXPECT_NEAR(t->forward().x, 1.0f, 1e-3f);
  EXPECT_NEAR(Angle(t->localRotation(), Quat::FromEuler({0, 90, 0})), 45.0f, 0.1f);
  // Back to rest: the placement, not the origin.
  anim->SetTrigger("Up");
  sim.Frame();
  // The Rest clip's zero offset is added to the remembered placement. Were it added to the pose
  // found on entry, the rig would stay at y 0.5.
  EXPECT_EQ(t->localPosition(), (Vec3{5, 1, 0}));
  EXPECT_NEAR(Angle(t->localRotation(), Quat::FromEuler({0, 90, 0})), 0.0f, 0.01f);
}

// ---- clip files ----

class ClipFileTest : public ::testing::Test {
 protected:
  // The variable is set before the Sim is built and TearDown destroys the Sim before restoring it,
  // so the engine lives entirely with the temporary root. An unset variable is kept as an empty
  // string, which TearDown answers by unsetting it.
  void SetUp() override {
    std::filesystem::create_directories(std::filesystem::path(root.path()) / "scenes" / "clips");
    const char* was = std::getenv("DREADHOUSE_ROOT");
    saved = was ? was : "";
    setenv("DREADHOUSE_ROOT", root.path().c_str(), 1);
    sim = std::make_unique<Sim>();
  }
  void TearDown() override {
    sim.reset();
    if (saved.empty()) unsetenv("DREADHOUSE_ROOT");
    else setenv("DREADHOUSE_ROOT", saved.c_str(), 1);
  }
  void Write(const std::string& name, const std::string& text) {
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before a load reads it.
    std::ofstream(std::filesystem::path(root.path()) / "scenes" / "clips" / name) << text;
  }
  // The clip path is pasted into the JSON as it is, so it must not contain quotes or backslashes.
  // The second argument to Load is the scene name that error messages begin with.
  bool LoadDoor(const std::string& clip) {
    return sim->Load(R"({"objects": [{"name": "Door", "children": [{"name": "Hinge"}], "components": [{"type": "Animator",
      "controller": {"states": [{"name": "Open", "clip": ")" + clip + R"("}]}}]}]})", "House.json");
  }

  TempDir root;
  std::string saved;
  std::unique_ptr<Sim> sim;
};

TEST_F(ClipFileTest, AClipFileIsReadOnceAndPlayed) {
  Write("Swing.json", R"({"tracks": {"Hinge": {"rotation": [[0, [0, 0, 0]], [0.8, [0, -90, 0]]]}}})");
  ASSERT_TRUE(LoadDoor("clips/Swing.json")) << sim->lastError();
  sim->RunFor(0.4f);  // the default state plays from the first frame
  Transform* hinge = Obj("Hinge")->transform();
  EXPECT_NEAR(Angle(hinge->localRotation(), Quat::Identity()), 45.0f, 0.1f) << "at " << Obj("Door")->Get<Animator>()->stateTime();
  sim->RunFor(1);
  // After 1.4 s the clip of 0.8 s has ended and its last key holds; a turn of -90 degrees about y
  // takes forward from +z to -x.
  EXPECT_NEAR(hinge->forward().x, -1.0f, 1e-4f) << "turned -90 degrees about up";
  EXPECT_FLOAT_EQ(Obj("Door")->Get<Animator>()->controller.states[0].length, 0.8f);
}

TEST_F(ClipFileTest, ABrokenClipFileIsRefusedNamingTheFileAndTheField) {
  // A null text means that no file is written, which is how the missing file case is made.
  struct Case {
    const char* file;
    const char* text;
    const char* says;
  };
  // The last key sets the clip's length when none is given, so in Event.json the clip ends at 1 s
  // and the event at 2 s is out of range. Length.json is the reverse: a stated 0.5 s is shorter
  // than its key at 1 s.
  const Case cases[] = {
      {"Missing.json", nullptr, "scenes/clips/Missing.json: cannot open the clip file"},
      {"NotJson.json", "{\"tracks\": ", "scenes/clips/NotJson.json: not valid JSON"},
      {"Order.json", R"({"tracks": {"Hinge": {"rotation": [[0.5, [0, 0, 0]], [0.2, [0, 90, 0]]]}}})",
       "scenes/clips/Order.json: tracks 'Hinge': rotation[1]: keys must be in time order"},
      {"Short.json", R"({"tracks": {"Hinge": {"position": [[0, [0, 0]]]}}})",
       "scenes/clips/Short.json: tracks 'Hinge': position[0]: expected [time, [x, y, z]]"},
      {"Key.json", R"({"tracks": {"Hinge": {"turn": [[0, [0, 0, 0]]]}}})",
       "scenes/clips/Key.json: tracks 'Hinge': unknown key 'turn'"},
      {"Length.json", R"({"length": 0.5, "tracks": {"": {"position": [[0, [0, 0, 0]], [1, [0, 0, 1]]]}}})",
       "scenes/clips/Length.json: length: a key lies at 1 s, past the clip's end"},
      {"Event.json", R"({"tracks": {"": {"position": [[0, [0, 0, 0]], [1, [0, 0, 1]]]}}, "events": [{"time": 2, "method": "Blow"}]})",
       "scenes/clips/Event.json: clip: events[0]: time must lie within the clip (0 to 1 s)"},
      {"Value.json", R"({"tracks": {"Hinge": {"scale": [[0, [1, "big", 1]]]}}})",
       "scenes/clips/Value.json: tracks 'Hinge': scale[0]: value: expected a number"},
  };
  // One Sim serves all the cases, so a refused load must replace the previous error. The message
  // is checked in two pieces: where the scene refers to the clip, then what is wrong in the file.
  for (const Case& c : cases) {
    if (c.text) Write(c.file, c.text);
    EXPECT_FALSE(LoadDoor(std::string("clips/") + c.file)) << c.file;
    const std::string& e = sim->lastError();
    EXPECT_NE(e.find("House.json: object 'Door': Animator.controller: states[0] 'Open': clip: "), std::string::npos) << e;
    EXPECT_NE(e.find(c.says), std::string::npos) << e;
  }
  // This is refused for its path alone; the expected message is about the location and not about a
  // file that cannot be opened.
  EXPECT_FALSE(LoadDoor("../Outside.json"));
  EXPECT_NE(sim->lastError().find("must be a path inside scenes/"), std::string::npos) << sim->lastError();
}

// An inline clip has no file to name, so the error gives the clip's key in "clips" and then the
// track, the channel and the index of the key at -1 s.
TEST(InlineClips, AFaultInAnInlineClipNamesTheClip) {
  Sim sim;
  EXPECT_FALSE(sim.Load(R"({"objects": [{"name": "Door", "components": [{"type": "Animator",
    "clips": {"Open": {"tracks": {"Hinge": {"rotation": [[-1, [0, 0, 0]]]}}}}}]}]})", "House.json"));
  EXPECT_NE(sim.lastError().find("House.json: object 'Door': Animator.clips: 'Open': tracks 'Hinge': rotation[0]: time may not be negative"),
            std::string::npos)
      << sim.lastError();
}

}  // namespace
