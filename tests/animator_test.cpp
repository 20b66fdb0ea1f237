// The animator on the headless engine: parameters, the state graph, exit times and animation
// events on game time.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/TestAccess.h"
#include "platform/Animator.h"
#include "platform/Script.h"
#include "platform/Clock.h"
#include "platform/UI.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::Sim;

namespace {

// What animation events reach: each call with its argument and the game time.
struct Call {
  // The method name, then a space and the argument if there is one: "Step 7", "Blow", "Amount
  // 3.000000".
  std::string what;
  // Game time in seconds, so calls made while the clock's scale is 0 would show an unchanged time.
  double at;
};
// The list is a static shared by every test in the process, because the components that fill it
// are created by the scene loader and hold no reference to a test. A test has to clear it before
// it counts calls.
std::vector<Call>& Calls() {
  static std::vector<Call> c;
  return c;
}

// Sits on the same object as the Animator and stands in for game code. Its four methods cover the
// argument kinds an event can carry: an integer, none, a float and a string.
class Relay : public Script {
 public:
  void Step(int32_t i) { Calls().push_back({"Step " + std::to_string(i), Clock::GameTime()}); }
  void Blow() { Calls().push_back({"Blow", Clock::GameTime()}); }
  // std::to_string writes six decimals, so an argument of 3 is recorded as "Amount 3.000000".
  void Amount(float f) { Calls().push_back({"Amount " + std::to_string(f), Clock::GameTime()}); }
  void Say(const std::string& s) { Calls().push_back({"Say " + s, Clock::GameTime()}); }
  // Events find a method by the name given here, not by its C++ name. A name that is not
  // registered is logged when its event comes due, as "Vanish" shows in the event argument test.
  static void Describe(ClassBuilder<Relay>& c) {
    c.Method("Step", &Relay::Step).Method("Blow", &Relay::Blow).Method("Amount", &Relay::Amount).Method("Say", &Relay::Say);
  }
};

// An enemy-like graph: idle and walk on a float, attack on a trigger (back at its exit time),
// a door-like open state on a bool, a hit from any state, a count on an int.
const char* kGraph = R"({
  "parameters": [{"name": "Speed", "type": "float"}, {"name": "IsOpen", "type": "bool"},
                 {"name": "Hits", "type": "int"}, {"name": "Attack", "type": "trigger"},
                 {"name": "Chock", "type": "trigger"}],
  "states": [{"name": "Idle", "length": 2, "loop": true},
             {"name": "Walk", "length": 1, "loop": true, "events": [{"time": 0.5, "method": "Step", "arg": 7}]},
             {"name": "Attack", "length": 1.2, "events": [{"time": 0.6, "method": "Blow"}]},
             {"name": "Open", "length": 0.5},
             {"name": "Hit", "length": 0.4},
             {"name": "Rage", "length": 1, "loop": true}],
  "transitions": [
    {"from": "any", "to": "Hit", "conditions": [{"param": "Chock"}]},
    {"from": "Idle", "to": "Walk", "conditions": [{"param": "Speed", "greater": 0.1}]},
    {"from": "Walk", "to": "Idle", "conditions": [{"param": "Speed", "less": 0.1}]},
    {"from": "Idle", "to": "Attack", "conditions": [{"param": "Attack"}]},
    {"from": "Attack", "to": "Idle", "exitTime": 1.0},
    {"from": "Idle", "to": "Open", "conditions": [{"param": "IsOpen", "equals": true}]},
    {"from": "Open", "to": "Idle", "conditions": [{"param": "IsOpen", "equals": false}]},
    {"from": "Hit", "to": "Idle", "exitTime": 1.0},
    {"from": "Idle", "to": "Rage", "conditions": [{"param": "Hits", "greater": 2}]}]})";

// Loads one object carrying both the Relay and an Animator with the graph above, so each test
// starts in Idle at time 0 with its parameters unset and the call list empty.
class AnimatorTest : public ::testing::Test {
 protected:
  // Must come before any scene is loaded, since the loader has to know the type name "Relay" when
  // it meets it in the JSON.
  static void SetUpTestSuite() { Registry::Register<Relay>("Relay"); }
  void SetUp() override {
    // Calls left by an earlier test would otherwise be counted in this one.
    Calls().clear();
    // The scene text is three pieces joined: the opening up to "controller", the graph itself, and
    // the brackets that close the component, its list, the object, the object list and the root. A
    // fatal assertion here ends the setup before anim is looked up.
    ASSERT_TRUE(sim.Load(std::string(R"({"objects": [{"name": "Zorva", "components": [
      {"type": "Relay"}, {"type": "Animator", "controller": )") + kGraph + "}]}]}"))
        << sim.lastError();
    for (SceneObject* g : TestAccess::LiveObjects(true))
      if (g->name == "Zorva") anim = g->Get<Animator>();
    ASSERT_NE(anim, nullptr);
  }
  Sim sim;
  // Points into the loaded scene and is not owned. A test that loads another scene must look its
  // animator up again.
  Animator* anim = nullptr;
};

// Follows a trigger through its three fates: used by a transition, reset before a frame runs, and
// kept while the current state has no transition for it.
TEST_F(AnimatorTest, ATriggerTakesItsTransitionOnceAndIsUsedUp) {
  EXPECT_EQ(anim->currentStateName(), "Idle") << "the first state is the default";
  anim->SetTrigger("Attack");
  anim->SetTrigger("Attack");  // setting it twice is still one trigger
  EXPECT_TRUE(anim->GetBool("Attack"));
  // Setting a trigger only marks it. The state changes when the next frame evaluates the
  // transitions.
  sim.Frame();
  EXPECT_EQ(anim->currentStateName(), "Attack");
  EXPECT_FALSE(anim->GetBool("Attack")) << "used up by the transition";
  // An exit time is a fraction of the clip, so 1.0 on the 1.2 s attack means 1.2 s. The frame
  // above plus 1.3 s passes it, and passes the Blow event at 0.6 s as well.
  sim.RunFor(1.3f);
  EXPECT_EQ(anim->currentStateName(), "Idle") << "back at the exit time";
  // Had the second SetTrigger been queued, Idle would have started another attack within this
  // second and recorded a second Blow.
  sim.RunFor(1);
  EXPECT_EQ(anim->currentStateName(), "Idle") << "no second attack";
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].what, "Blow");

  // Cleared before a frame could use it: nothing happens.
  anim->SetTrigger("Attack");
  anim->ResetTrigger("Attack");
  sim.Frames(3);
  EXPECT_EQ(anim->currentStateName(), "Idle");

  // Set where no transition uses it, it waits until one can.
  anim->SetFloat("Speed", 1);
  sim.Frame();
  ASSERT_EQ(anim->currentStateName(), "Walk");
  // Walk leads only to Idle, and the any-state transition wants Chock, so nothing consumes the
  // trigger here and it stays set through the five frames.
  anim->SetTrigger("Attack");
  sim.Frames(5);
  EXPECT_EQ(anim->currentStateName(), "Walk");
  EXPECT_TRUE(anim->GetBool("Attack"));
  anim->SetFloat("Speed", 0);
  // One frame takes one transition: Walk to Idle now, with the waiting trigger used on the frame
  // after. Taking both in a single frame would fail the check for Idle.
  sim.Frame();
  EXPECT_EQ(anim->currentStateName(), "Idle");
  sim.Frame();
  EXPECT_EQ(anim->currentStateName(), "Attack");
}

// The steps form one continuous walk through the graph. Each starts in the state the previous one
// left and with the parameters set so far, so their order matters.
TEST_F(AnimatorTest, BoolFloatAndIntConditionsMoveBetweenStates) {
  // A label for the failure trace, the parameter change to make, and the state expected once it
  // has settled.
  struct Step {
    const char* what;
    std::function<void()> set;
    const char* state;
  };
  // Both speed transitions use 0.1 with strict comparisons, so exactly 0.1 satisfies neither and
  // the current state holds. In the same way Hits above 2 needs 3.
  const Step steps[] = {
      {"speed below the threshold", [&] { anim->SetFloat("Speed", 0.05f); }, "Idle"},
      {"speed above it", [&] { anim->SetFloat("Speed", 0.2f); }, "Walk"},
      {"speed exactly at it is not above", [&] { anim->SetFloat("Speed", 0.1f); }, "Walk"},
      {"speed below again", [&] { anim->SetFloat("Speed", 0); }, "Idle"},
      {"door bool on", [&] { anim->SetBool("IsOpen", true); }, "Open"},
      {"door bool stays on", [] {}, "Open"},
      {"door bool off", [&] { anim->SetBool("IsOpen", false); }, "Idle"},
      {"two hits are not above two", [&] { anim->SetInteger("Hits", 2); }, "Idle"},
      {"three are", [&] { anim->SetInteger("Hits", 3); }, "Rage"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.set();
    // A second frame shows that the state is settled: conditions that sent it straight back would
    // be caught here.
    sim.Frames(2);
    EXPECT_EQ(anim->currentStateName(), s.state);
  }
  // Rage has no transition of its own leading out, so the run ends there.
  EXPECT_TRUE(anim->IsInState("Rage"));
  // Unlike a trigger, a number keeps its value after the transition that tested it.
  EXPECT_EQ(anim->GetInteger("Hits"), 3);
  EXPECT_FLOAT_EQ(anim->GetFloat("Speed"), 0);
}

// Attack can end in two ways: at its exit time, or earlier through the any-state transition to
// Hit.
TEST_F(AnimatorTest, AnAnyStateTransitionInterruptsAndTheExitTimeWaitsForTheClip) {
  anim->SetTrigger("Attack");
  sim.Frame();
  ASSERT_EQ(anim->currentStateName(), "Attack");
  sim.RunFor(1.1f);
  EXPECT_EQ(anim->currentStateName(), "Attack") << "1.1 s of a 1.2 s clip: not yet";
  // The frame that took the transition already counts as clip time, so 1.1 s more gives about
  // 1.117 s, a progress of about 0.93. The tolerance allows for roughly one frame.
  EXPECT_NEAR(anim->progress(), (1.1f + 1 / 60.f) / 1.2f, 0.02f);
  anim->SetTrigger("Chock");
  sim.Frame();
  EXPECT_EQ(anim->currentStateName(), "Hit") << "from any state, before the clip ends";
  // The new state's clock starts again from 0 and includes the frame that entered it. The 1.1 s
  // spent in Attack are not carried over.
  EXPECT_NEAR(anim->stateTime(), 1 / 60.f, 1e-4);
  // Hit lasts 0.4 s: this brings it to about 0.367 s, still inside, and the next 0.1 s to about
  // 0.467 s, past its exit time.
  sim.RunFor(0.35f);
  EXPECT_EQ(anim->currentStateName(), "Hit");
  sim.RunFor(0.1f);
  EXPECT_EQ(anim->currentStateName(), "Idle");
}

// Walk is a 1 s loop with its event at 0.5 s, so calls are due at clip times 0.5, 1.5, 2.5 and so
// on. The counts below follow from which of these each run crosses.
TEST_F(AnimatorTest, AnEventCallsItsMethodWithItsArgumentOncePerPassAtItsTime) {
  anim->SetFloat("Speed", 1);
  sim.RunFor(2.2f);  // Walk from the first frame: passes end at 1 s and 2 s
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_EQ(Calls()[0].what, "Step 7");
  EXPECT_NEAR(Calls()[0].at, 0.5, 0.02);
  EXPECT_NEAR(Calls()[1].at, 1.5, 0.02);

  // Standing still at time scale 0: no calls, no clip time.
  float before = anim->stateTime();
  // The frames go on for 3 s but add no scaled time. The scale is put back to 1 before the next
  // run, or its event would not come due.
  Clock::SetScale(0);
  sim.RunFor(3);
  EXPECT_EQ(Calls().size(), 2u);
  EXPECT_FLOAT_EQ(anim->stateTime(), before);
  Clock::SetScale(1);
  sim.RunFor(0.4f);  // clip time 2.2 -> 2.6: the third pass's event
  ASSERT_EQ(Calls().size(), 3u);

  // The animator's speed runs the clip faster: two passes in one second.
  anim->speed = 2;
  // Two seconds of clip time pass, from about 2.6 to 4.6, crossing the events at 3.5 and 4.5 and
  // raising the count from 3 to 5.
  sim.RunFor(1);
  EXPECT_EQ(Calls().size(), 5u);
}

// Checks both ways of being off: the whole object deactivated with the default reset, then the
// component alone disabled with its state kept.
TEST_F(AnimatorTest, SwitchingTheAnimatorOffAndOnStartsItAfreshUnlessToldToKeepItsState) {
  anim->SetFloat("Speed", 1);
  sim.Frame();
  ASSERT_EQ(anim->currentStateName(), "Walk");
  anim->sceneObject()->SetActivated(false);
  anim->sceneObject()->SetActivated(true);
  // No frame has run since the object came back, so the reset belongs to the switching itself. It
  // covers the parameters as well as the state.
  EXPECT_EQ(anim->currentStateName(), "Idle");
  EXPECT_FLOAT_EQ(anim->GetFloat("Speed"), 0);

  anim->keepStateWhenOff = true;
  // The reset above cleared Speed, so it has to be set again to get back to Walk.
  anim->SetFloat("Speed", 1);
  sim.RunFor(0.3f);
  anim->set_enabled(false);
  sim.RunFor(1);
  anim->set_enabled(true);
  EXPECT_EQ(anim->currentStateName(), "Walk");
  EXPECT_NEAR(anim->stateTime(), 0.3, 0.02) << "the clock stood still while it was off";
}

// A button's hook calls an animator method by name with a string argument, just as a clip event
// does. Play changes the state directly, without a transition.
TEST_F(AnimatorTest, AHookSetsATriggerAndPlayJumpsToAState) {
  ASSERT_TRUE(sim.Load(std::string(R"({"objects": [
    {"name": "Zorva", "components": [{"type": "Relay"}, {"type": "Animator", "controller": )") + kGraph + R"(}]},
    {"name": "Bell", "components": [{"type": "Button", "clicked": [
      {"target": "Zorva", "component": "Animator", "method": "SetTrigger", "arg": "Attack"}]}]}]})"))
      << sim.lastError();
  // The fixture's anim belonged to the scene this load replaced, so the animator is found afresh.
  Animator* a = nullptr;
  for (SceneObject* g : TestAccess::LiveObjects(true)) {
    if (g->name == "Zorva") a = g->Get<Animator>();
    // The click only sets the trigger through the hook. The frame after the loop takes the
    // transition, so it does not matter which of the two objects is visited first.
    if (g->name == "Bell") UI::Click(g);
  }
  ASSERT_NE(a, nullptr);
  sim.Frame();
  EXPECT_EQ(a->currentStateName(), "Attack");

  // Open cannot be reached from Attack in the graph, yet Play enters it at once, with no frame in
  // between and its clock at exactly 0.
  a->Play("Open");
  EXPECT_EQ(a->currentStateName(), "Open");
  EXPECT_EQ(a->stateTime(), 0);
  // An unknown state name leaves the current state as it was and logs one message.
  a->Play("Nowhere");
  EXPECT_EQ(a->currentStateName(), "Open");
  EXPECT_EQ(sim.log().Count("Nowhere", true), 1);
}

TEST_F(AnimatorTest, UnknownOrMistypedParametersAreLoggedOnceAndIgnored) {
  LogCapture& log = sim.log();
  // Games tend to set parameters every frame, so a wrong name repeated three times must still give
  // one message rather than three.
  for (int i = 0; i < 3; ++i) {
    anim->SetFloat("Sped", 1);
    anim->SetFloat("IsOpen", 1);
  }
  // Reading an unknown parameter gives 0. This call comes before the count below, so it must not
  // add a second message either.
  EXPECT_EQ(anim->GetFloat("Sped"), 0);
  // The float 1 is not converted to true: a call of the wrong type leaves the value alone.
  EXPECT_FALSE(anim->GetBool("IsOpen"));
  EXPECT_EQ(log.Count("no parameter named 'Sped'", true), 1);
  EXPECT_EQ(log.Count("'IsOpen' is a bool, not a float", true), 1);
  EXPECT_TRUE(anim->HasParameter("Speed"));
  // Setting an unknown name does not create a parameter.
  EXPECT_FALSE(anim->HasParameter("Sped"));
}

// A second object for the event argument rules.
TEST(AnimatorEventTest, ArgumentsSuitTheMethodOrTheEventIsLogged) {
  // This test is outside the AnimatorTest suite and may run without it, so it registers the type
  // itself. In a full run the registration is therefore repeated.
  Registry::Register<Relay>("Relay");
  Calls().clear();
  Sim sim;
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Rig", "components": [{"type": "Relay"}, {"type": "Animator",
    "controller": {"states": [{"name": "Clip", "length": 1, "loop": true, "events": [
      {"time": 0.0, "method": "Amount", "arg": 3},
      {"time": 0.1, "method": "Say", "arg": "hi"},
      {"time": 0.2, "method": "Step", "arg": "seven"},
      {"time": 0.3, "method": "Vanish"},
      {"time": 0.4, "method": "SetTrigger", "arg": "Nothing"},
      {"time": 1.0, "method": "Step", "arg": 2.0}]}]}}]}]})"))
      << sim.lastError();
  LogCapture& log = sim.log();
  // Events at 0.0 to 0.4 s have come due, while the one at 1.0 s has not.
  sim.RunFor(0.95f);  // 57 frames: just short of the clip's end
  std::vector<std::string> what;
  for (const Call& c : Calls()) what.push_back(c.what);
  EXPECT_EQ(what, (std::vector<std::string>{"Amount 3.000000", "Say hi"})) << "an integer serves a float method";
  EXPECT_EQ(log.Count("'Step' at", true), 1) << "a string for an int method";
  EXPECT_EQ(log.Count("'Vanish'", true), 1);
  EXPECT_TRUE(log.Contains("no component of the object has a registered method"));
  EXPECT_EQ(log.Count("no parameter named 'Nothing'", true), 1) << "the animator's own methods are reachable too";
  // Six more frames reach 1.05 s. The event at 1.0 s is refused and logged, then the second pass
  // calls Amount again at its time 0. Say, due at 1.1 s, is not reached, so the calls number
  // three.
  sim.RunFor(0.1f);
  EXPECT_EQ(log.Count("'Step' at", true), 2) << "2.0 is a number, not an integer";
  EXPECT_EQ(Calls().size(), 3u) << "time 0 of the second pass";
}

// Each case is a small graph with one fault. Loading must fail with a message that names the
// object, the component's field and the spot inside the graph.
TEST(AnimatorSceneTest, AFaultyGraphIsRefusedWithItsPlace) {
  struct Bad {
    const char* what;
    const char* controller;
    // A part of the expected message, often with the index and name of the faulty entry, such as
    // "states[1] 'A'" for the second of two states called A.
    const char* says;
  };
  // The state name "any" is refused because transitions use that word for every state.
  const Bad cases[] = {
      {"unknown key", R"({"states": [], "layers": []})", "unknown key 'layers'"},
      {"unknown parameter type", R"({"parameters": [{"name": "A", "type": "vector"}]})", "parameters[0] 'A'"},
      {"two states of a name", R"({"states": [{"name": "A"}, {"name": "A"}]})", "states[1] 'A': a second state"},
      {"length zero", R"({"states": [{"name": "A", "length": 0}]})", "length must be above 0"},
      {"event beyond the clip", R"({"states": [{"name": "A", "length": 1, "events": [{"time": 1.5, "method": "X"}]}]})",
       "states[0] 'A': events[0]: time must lie within the clip"},
      {"transition to nowhere", R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "exitTime": 1}]})",
       "transitions[0]: to: no state named 'B'"},
      {"no conditions, no exit time", R"({"states": [{"name": "A"}, {"name": "B"}], "transitions": [{"from": "A", "to": "B"}]})",
       "needs conditions or an exit time"},
      {"a trigger compared", R"({"parameters": [{"name": "T", "type": "trigger"}], "states": [{"name": "A"}],
        "transitions": [{"from": "any", "to": "A", "conditions": [{"param": "T", "equals": true}]}]})", "'T' is a trigger"},
      {"a float tested for equality", R"({"parameters": [{"name": "F", "type": "float"}], "states": [{"name": "A"}],
        "transitions": [{"from": "any", "to": "A", "conditions": [{"param": "F", "equals": 1}]}]})", "\"greater\" or \"less\""},
      {"an unknown parameter", R"({"states": [{"name": "A"}],
        "transitions": [{"from": "any", "to": "A", "conditions": [{"param": "G"}]}]})", "no parameter named 'G'"},
      {"a missing default state", R"({"states": [{"name": "A"}], "defaultState": "B"})", "defaultState: no state named 'B'"},
      {"a state called any", R"({"states": [{"name": "any"}]})", "cannot name one"},
  };
  // One Sim serves all cases, so a refused load must leave it able to take the next one.
  Sim sim;
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.what);
    std::string scene = std::string(R"({"objects": [{"name": "Door", "components": [{"type": "Animator", "controller": )") +
                        b.controller + "}]}]}";
    EXPECT_FALSE(sim.Load(scene, "graph.json"));
    // The place is checked apart from the reason: this half is the same for all cases, the next
    // one belongs to the case.
    EXPECT_NE(sim.lastError().find("object 'Door': Animator.controller"), std::string::npos) << sim.lastError();
    EXPECT_NE(sim.lastError().find(b.says), std::string::npos) << sim.lastError();
  }
}

}  // namespace
