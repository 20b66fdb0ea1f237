// The touch-input layer and scripted input replay.
#include <gtest/gtest.h>

#include "engine/input/InputScript.h"
#include "platform/Character.h"
#include "platform/TouchControls.h"
#include "platform/Script.h"
#include "platform/Clock.h"
#include "platform/UI.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::Sim;

namespace {

// Records, per frame, which keys went down.
class KeyWatcher : public Script {
 public:
  // Pairs of frame number and key code, in the order the frames ran. Tests that reuse the watcher
  // for several cases clear it in between.
  std::vector<std::pair<long, int>> downs;
  void OnFrame() override {
    // Just these four keys are recorded, so a test that presses another one has to add it here
    // before it can look for it in downs.
    for (int k : {int(Keys::E), int(Keys::C), int(Keys::L), int(Keys::Escape)})
      if (Keys::Pressed(k)) downs.push_back({Clock::Frames(), k});
  }
};

class InputTest : public ::testing::Test {
 protected:
  // Runs once, ahead of the first SetUp, because the scene text there asks for a component of type
  // "KeyWatcher" by name.
  static void SetUpTestSuite() { Registry::Register<KeyWatcher>("KeyWatcher"); }
  void SetUp() override {
    // The tests lean on these numbers: speed 2 gives the distance walked, and key codes 108 and 99
    // are 'l' and 'c', both among the keys the watcher records.
    ASSERT_TRUE(sim.Load(R"({"objects": [
      {"name": "Floor", "position": [0, -0.5, 0], "components": [{"type": "BoxCollider", "size": [40, 1, 40]}]},
      {"name": "Player", "components": [{"type": "CharacterMover", "speed": 2}, {"type": "KeyWatcher"}],
       "children": [{"name": "Eyes", "position": [0, 1.4, 0], "components": [{"type": "CameraController"}]}]},
      {"name": "LadderBtn", "components": [{"type": "TouchButton", "key": 108}, {"type": "PictureSwitcher"}]},
      {"name": "HiddenBtn", "active": false, "components": [{"type": "TouchButton", "key": 99}]}
    ]})"));
    // Points into the scene loaded just above. A test that loads another scene, as the dropdown
    // one does, should fetch its components afresh.
    watcher = FindObject("Player")->Get<KeyWatcher>();
  }
  Sim sim;
  KeyWatcher* watcher = nullptr;
};

TEST_F(InputTest, AKeyIsDownForExactlyTheFrameAfterItWasPressed) {
  sim.Frame();
  // If the count is 1 here, the single recorded press must carry frame 2. Running three frames
  // rather than one shows that the press does not repeat.
  long pressedBefore = Clock::Frames();
  sim.PressKey(Keys::E);
  EXPECT_FALSE(Keys::Pressed(Keys::E)) << "not before the next frame";
  sim.Frames(3);
  ASSERT_EQ(watcher->downs.size(), 1u);
  EXPECT_EQ(watcher->downs[0], (std::pair<long, int>{pressedBefore + 1, Keys::E}));
  EXPECT_FALSE(Keys::Held(Keys::E)) << "a press is not a hold";
}

// What the window feeds the input layer between two frames, and whether the next frame sees a
// press of E and a hold after it.
struct BetweenFrames {
  const char* name;
  // Sets up the state that the changes start from.
  bool heldBefore;                    // E held down over the frame before
  std::vector<bool> changes;          // SetHeld(E, ...) calls, in order
  bool pressed, heldAfter;
};

// The cases share one simulation, so each must leave E up and its press used up before the next
// begins.
TEST_F(InputTest, APressCountsInTheNextFrameEvenWhenLetGoBeforeIt) {
  // In "held: up and down again" E is down both before and after the changes, so comparing the
  // state at the two frames would find nothing new; the press has to be noted as the change
  // happens. In "down, up, down, up" the two presses merge into one.
  const BetweenFrames cases[] = {
      {"down and up", false, {true, false}, true, false},
      {"down, up, down, up", false, {true, false, true, false}, true, false},
      {"held: up and down again", true, {false, true}, true, true},
      {"held: up, down and up", true, {false, true, false}, true, false},
      {"held: up", true, {false}, false, false},
      {"held on", true, {}, false, true},
  };
  for (const BetweenFrames& c : cases) {
    SCOPED_TRACE(c.name);
    Keys::SetHeld(Keys::E, c.heldBefore);
    sim.Frame();
    ASSERT_EQ(Keys::Held(Keys::E), c.heldBefore);
    // Going from up to held is itself a press, which the frame above delivered; it is dropped so
    // that just the changes of this case are counted.
    watcher->downs.clear();
    for (bool down : c.changes) Keys::SetHeld(Keys::E, down);
    sim.Frame();
    EXPECT_EQ(Keys::Pressed(Keys::E), c.pressed);
    EXPECT_EQ(watcher->downs.size(), c.pressed ? 1u : 0u) << "seen by the frame's components";
    sim.Frame();
    EXPECT_EQ(Keys::Held(Keys::E), c.heldAfter) << "in the frame after";
    EXPECT_FALSE(Keys::Pressed(Keys::E)) << "a press lasts one frame";
    Keys::SetHeld(Keys::E, false);
    sim.Frame();
  }
}

TEST_F(InputTest, AnOnScreenButtonEmitsItsKeyOnlyWhileShown) {
  sim.Frame();
  FindObject("LadderBtn")->Get<TouchButton>()->Press();
  // The search includes inactive objects, since HiddenBtn is one. Its key 'c' is watched, so if it
  // got through, downs would hold two entries.
  for (auto* b : FindAll<TouchButton>(true))
    if (b->sceneObject()->name == "HiddenBtn") b->Press();
  sim.Frame();
  ASSERT_EQ(watcher->downs.size(), 1u);
  EXPECT_EQ(watcher->downs[0].second, 'l');
  EXPECT_EQ(watcher->downs[0].second, 108);
}

// The look and the move both start at 1.0, so the walk runs along +X: one second at speed 2 ends
// near x = 2, z = 0. Key c is held from 2.6 to 3.1, many frames but one entry in downs.
TEST_F(InputTest, AScriptReplaysKeysHoldsMovesLooksAndClicksOnTime) {
  InputScript script;
  ASSERT_TRUE(script.Parse(R"(
    # a short walk
    at 0.5 key e
    at 1.0 move 0 1 for 1      # forward for a second
    at 1.0 look 0 90           # facing +X
    at 2.5 click LadderBtn
    at 2.6 hold c for 0.5
    at 3.0 log done
  )", "walk.txt"));
  // The engine is given the address of a local while sim outlives the test body, so the script
  // must be removed again before it goes out of scope.
  sim.engine().AddSystem(&script);
  sim.RunFor(4);
  sim.engine().RemoveSystem(&script);
  std::vector<int> keys;
  for (auto& [frame, k] : watcher->downs) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<int>{'e', 'l', 'c'})) << "held c goes down once";
  // Half a second is frame 30 at 60 frames a second, with two frames of leeway.
  EXPECT_NEAR(watcher->downs[0].first / 60.0, 0.5, 2.0 / 60);
  Vec3 p = FindObject("Player")->transform()->position();
  EXPECT_NEAR(p.x, 2.0f, 0.15f) << "walked one second at 2 m/s along the camera's heading";
  EXPECT_NEAR(p.z, 0.0f, 0.1f);
  EXPECT_TRUE(sim.log().Contains("script: done"));
  EXPECT_TRUE(script.finished());
}

TEST_F(InputTest, AMalformedScriptIsRefusedWithTheLineNamed) {
  struct Case { const char* text; const char* says; };
  for (Case c : {Case{"at 1 key", "walk.txt:1"}, Case{"at 1 fly away", "unknown command"},
                 Case{"key e", "expected 'at"}, Case{"at 1 move 0 1", "move X Y"},
                 Case{"\n\nat 1 hold e for", "walk.txt:3"}, Case{"at -1 key e", "expected 'at"},
                 Case{"at 1 key e extra", "unexpected"}, Case{"at 1 key ~", "unknown key"},
                 Case{"seed -4", "seed N"}, Case{"seed 4294967296", "seed N"}, Case{"seed 12x", "seed N"},
                 Case{"scene", "scene VALUE"}, Case{"at 1 set Volume", "set OBJECT VALUE"}}) {
    InputScript script;
    sim.log().Clear();
    EXPECT_FALSE(script.Parse(c.text, "walk.txt")) << c.text;
    EXPECT_EQ(sim.log().Count(c.says, true), 1) << c.text;
    // A refused script keeps no commands, so nothing of it can be replayed by mistake.
    EXPECT_TRUE(script.commands().empty());
  }
}

TEST_F(InputTest, ClickingSomethingThatIsNotThereIsLogged) {
  InputScript script;
  ASSERT_TRUE(script.Parse("at 0 click Nowhere", "t.txt"));
  sim.engine().AddSystem(&script);
  // Two frames run but one message is expected: a click that fails is not tried again.
  sim.Frames(2);
  sim.engine().RemoveSystem(&script);
  EXPECT_EQ(sim.log().Count("nothing to click on 'Nowhere'", true), 1);
}

TEST_F(InputTest, AScriptChoosesAnOptionOfADropdownAndSaysWhenItCannot) {
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Level", "components": [
    {"type": "Dropdown", "options": ["Easy", "Normal", "Hard"], "value": 1}]}]})")) << sim.lastError();
  InputScript script;
  // Options count from 0, so 2 is "Hard" and 3 is past the end. The parser accepts 3 because the
  // number of options is known only when the command runs; a missing or negative index is refused
  // at once.
  ASSERT_TRUE(script.Parse("at 0 choose Level 2\nat 0.1 choose Level 3\nat 0.2 choose Nowhere 0", "t.txt"));
  EXPECT_FALSE(InputScript().Parse("at 0 choose Level", "t.txt"));
  EXPECT_FALSE(InputScript().Parse("at 0 choose Level -1", "t.txt"));
  sim.engine().AddSystem(&script);
  sim.RunFor(0.5f);
  sim.engine().RemoveSystem(&script);
  // Still 2 after the refused choice of 3, which leaves the value alone.
  EXPECT_EQ(FindObject("Level")->Get<Dropdown>()->value(), 2);
  EXPECT_EQ(sim.log().Count("cannot take option 3", true), 1);
  EXPECT_EQ(sim.log().Count("no dropdown named 'Nowhere'", true), 1);
}

TEST_F(InputTest, ARecordingNamesItsSeedAndSceneAndReachesObjectsByPath) {
  InputScript script;
  // This seed is the largest that 32 bits hold. The comment, seed and scene lines add no commands,
  // which leaves just the key press.
  ASSERT_TRUE(script.Parse("# a recording\nseed 4294967295\nscene CoreTest\nat 0.5 key up\n", "r.txt"));
  EXPECT_EQ(script.seed(), 4294967295u);
  EXPECT_EQ(script.scene(), "CoreTest");
  ASSERT_EQ(script.commands().size(), 1u);
  EXPECT_EQ(script.commands()[0].key, Keys::Up);
  ASSERT_TRUE(script.Parse("at 0 click Player/Eyes\nat 0 click Eyes/Nowhere", "p.txt"));
  EXPECT_FALSE(script.seed().has_value()) << "a new script forgets the last one's seed";
  sim.engine().AddSystem(&script);
  sim.Frames(2);
  sim.engine().RemoveSystem(&script);
  // The eyes have nothing to click, but they are found by their path; the second path is not there.
  EXPECT_EQ(sim.log().Count("nothing to click on 'Player/Eyes'", true), 1);
  EXPECT_EQ(sim.log().Count("nothing to click on 'Eyes/Nowhere'", true), 1);
}

}  // namespace
