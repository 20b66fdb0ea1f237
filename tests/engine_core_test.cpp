// The engine contract every component relies on: lifecycle order, time, scheduled methods
// and timed sequences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/TestAccess.h"
#include "engine/core/World.h"
#include "platform/Script.h"
#include "platform/Registry.h"
#include "platform/Clock.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::Sim;

namespace {

// The log is one list shared by all Recorders, so the index of an entry is its place in the order
// the engine made the calls across objects. It outlives a single test, which is why
// CoreTest::SetUp empties it.
std::vector<std::string>& Events() {
  static std::vector<std::string> e;
  return e;
}

// Writes "<object>.<step>" for every lifecycle step it gets.
class Recorder : public Script {
 public:
  // A label set in the scene replaces the object's name in the log; left empty, an entry reads
  // like "B1.OnCreate".
  std::string label;
  // These counters rise on each call, while the log gets just the first OnFrame and the first
  // OnFixedStep. Tests that measure a rate read the counters, tests of order read the log.
  int updates = 0, fixeds = 0;
  void Note(const std::string& step) { Events().push_back((label.empty() ? name() : label) + "." + step); }
  void OnCreate() override { Note("OnCreate"); }
  void OnActivated() override { Note("OnActivated"); }
  void OnFirstFrame() override { Note("OnFirstFrame"); }
  // The post-increment compares the old value, so the entry is written when updates goes from 0 to
  // 1 and the count still moves on later calls.
  void OnFrame() override {
    if (updates++ == 0) Note("OnFrame");
  }
  void OnFixedStep() override {
    if (fixeds++ == 0) Note("OnFixedStep");
  }
  void OnDeactivated() override { Note("OnDeactivated"); }
  void OnDestroyed() override { Note("OnDestroyed"); }
  void OnQuit() override { Note("Quit"); }
  void Ping() { Note("Ping"); }
  static void Describe(ClassBuilder<Recorder>& c) { c.Field("label", &Recorder::label).Method("Ping", &Recorder::Ping); }
};

// Activates another object from its OnCreate, and destroys things on request.
class Activator : public Script {
 public:
  Ref<SceneObject> target;
  // An unset reference tests false and is skipped. A set one is activated from inside OnCreate, so
  // the target's own wake steps run nested within this call.
  void OnCreate() override {
    if (target) target->SetActivated(true);
  }
  static void Describe(ClassBuilder<Activator>& c) { c.Field("target", &Activator::target); }
};

// Counts scheduled calls and runs sequences on demand.
class Clockwork : public Script {
 public:
  int ticks = 0, tocks = 0;
  std::vector<std::string> trail;
  void Tick() { ++ticks; }
  void Tock() { ++tocks; }
  // Stores the game time of the call, so the length of trail is the number of times it ran.
  void Mark() { trail.push_back("mark@" + std::to_string(Clock::GameTime())); }

  // The flag belongs to the caller and is written after the wait, so it must outlive the sequence.
  // A sequence stopped while waiting leaves it untouched.
  Routine GameWait(float s, int* flag) {
    co_await Wait{s};
    *flag = 1;
  }
  Routine RealWait(float s, int* flag) {
    co_await WaitReal{s};
    *flag = 1;
  }
  Routine Child(std::vector<std::string>* out) {
    out->push_back("child-begin");
    co_await Wait{0.5f};
    out->push_back("child-end");
  }
  // Awaiting Child runs it as part of this sequence: "child-begin" follows "parent-begin" without
  // a frame between them, and "parent-end" has to wait for the child's half second.
  Routine Parent(std::vector<std::string>* out) {
    out->push_back("parent-begin");
    co_await Child(out);
    out->push_back("parent-end");
  }
  // The co_return is what makes this function a coroutine although it never waits. Awaiting it
  // covers the case of a child that is finished before its parent could be suspended.
  Routine Instant(std::vector<std::string>* out) {
    out->push_back("instant");
    co_return;
  }
  Routine ParentOfInstant(std::vector<std::string>* out) {
    co_await Instant(out);
    out->push_back("after-instant");
  }
  // There is no exit from this loop, so the sequence lasts until it is stopped from outside.
  // Counting before the wait makes the count 1 as soon as it starts.
  Routine Frames(int* count) {
    for (;;) {
      ++*count;
      co_await NextFrame{};
    }
  }
  // The operation is taken by value and so lives in the coroutine's frame. The caller completes
  // its own object later and the value still arrives here, so copies must share one state.
  Routine Await(AsyncOp<int> op, int* out) { *out = co_await op; }

  // Schedule, Unschedule and IsScheduled take a method's name as a string; these entries tie the
  // names to the methods. A name that is not listed, such as "NoSuchMethod", ends in a log entry.
  static void Describe(ClassBuilder<Clockwork>& c) {
    c.Method("Tick", &Clockwork::Tick).Method("Tock", &Clockwork::Tock).Method("Mark", &Clockwork::Mark);
  }
};

// Holds a local whose destructor tells when the sequence's frame dies.
struct Sentinel {
  bool* dead;
  ~Sentinel() { *dead = true; }
};
class Holder : public Script {
 public:
  // The two flags tell the endings apart: a sequence stopped during its 10 s wait sets dead alone,
  // one that runs to its end sets finished and then dead. Both must outlive the frame.
  Routine Hold(bool* dead, bool* finished) {
    Sentinel s{dead};
    co_await Wait{10};
    *finished = true;
  }
};

// The component types are registered once for the suite, before the first scene names them.
// GoogleTest builds a new fixture for each test, so sim starts afresh, while the static event log
// has to be cleared by hand.
class CoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Registry::Register<Recorder>("Recorder");
    Registry::Register<Activator>("Activator");
    Registry::Register<Clockwork>("Clockwork");
    Registry::Register<Holder>("Holder");
  }
  void SetUp() override { Events().clear(); }
  Sim sim;

  // FindObject leaves out inactive objects, so this gives null for them too. The tests use the
  // result without a check, hence the object must be active when it is looked up.
  template <class T> T* Find(const std::string& name) {
    SceneObject* go = FindObject(name);
    return go ? go->Get<T>() : nullptr;
  }
  // Gives the first match, or -1 when the step never happened. As -1 lies below every real index,
  // an EXPECT_LT on two results also proves that the right-hand step took place.
  int IndexOf(const std::string& e) {
    auto& v = Events();
    for (size_t i = 0; i < v.size(); ++i)
      if (v[i] == e) return static_cast<int>(i);
    return -1;
  }
};

// Two roots, one with a child, is the smallest scene that shows both the order among roots and the
// order from parent to child.
const char* kTwoObjects = R"({"objects": [
  {"name": "A", "components": [{"type": "Recorder"}]},
  {"name": "B", "components": [{"type": "Recorder"}], "children": [
    {"name": "B1", "components": [{"type": "Recorder"}]}]}
]})";

TEST_F(CoreTest, EveryAwakeOfASceneRunsBeforeAnyStart) {
  ASSERT_TRUE(sim.Load(kTwoObjects));
  // Loading wakes the scene at once; OnFirstFrame waits for the first frame.
  EXPECT_EQ(Events(), (std::vector<std::string>{"A.OnCreate", "A.OnActivated", "B.OnCreate", "B.OnActivated", "B1.OnCreate",
                                                 "B1.OnActivated"}));
  // Fixed steps are 0.02 s apart. One frame adds 0.0167 s, two add 0.0333 s, so the second frame
  // brings the first step.
  sim.Frames(2);  // the first 1/60 s frame is too short for a fixed step
  for (const char* o : {"A", "B", "B1"}) {
    std::string n = o;
    // B1.OnActivated is the last entry made by loading, so anything after it comes after the whole
    // scene woke. This check also proves that OnFirstFrame happened, which the next two rely on.
    EXPECT_LT(IndexOf("B1.OnActivated"), IndexOf(n + ".OnFirstFrame")) << n;
    EXPECT_LT(IndexOf(n + ".OnFirstFrame"), IndexOf(n + ".OnFixedStep")) << n;
    EXPECT_LT(IndexOf(n + ".OnFirstFrame"), IndexOf(n + ".OnFrame")) << n;
  }
}

TEST_F(CoreTest, AnInactiveObjectWakesOnItsFirstActivationOnly) {
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "Sleeper", "active": false, "components": [{"type": "Recorder"}],
     "children": [{"name": "Kid", "components": [{"type": "Recorder"}]}]}]})"));
  sim.Frames(3);
  EXPECT_TRUE(Events().empty());
  SceneObject* s = FindObject("Sleeper");
  EXPECT_EQ(s, nullptr) << "inactive objects are not found";
  // Passing true includes inactive objects, which FindObject cannot reach. The first result has to
  // be the parent's Recorder, because the child is then reached through its transform.
  auto* rec = FindAll<Recorder>(true).at(0);
  SceneObject* sleeper = rec->sceneObject();
  // The child has no "active": false of its own; it is inactive in the tree because its parent is.
  EXPECT_FALSE(sleeper->transform()->Child(0)->sceneObject()->activeInTree());

  sleeper->SetActivated(true);
  EXPECT_EQ(Events(), (std::vector<std::string>{"Sleeper.OnCreate", "Sleeper.OnActivated", "Kid.OnCreate", "Kid.OnActivated"}));
  sim.Frame();
  EXPECT_GE(IndexOf("Kid.OnFirstFrame"), 0);

  Events().clear();
  // Switching off and on again without a frame between must still report both changes, parent
  // before child each time.
  sleeper->SetActivated(false);
  sleeper->SetActivated(true);
  EXPECT_EQ(Events(), (std::vector<std::string>{"Sleeper.OnDeactivated", "Kid.OnDeactivated", "Sleeper.OnActivated", "Kid.OnActivated"}))
      << "no second OnCreate; OnDeactivated/OnActivated for the whole subtree";
  sim.Frame();
  EXPECT_EQ(IndexOf("Sleeper.OnFirstFrame"), -1) << "OnFirstFrame runs once in a component's life";
}

TEST_F(CoreTest, ActivationFromAnAwakeWakesTheTargetDuringSceneLoad) {
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "Switch", "components": [{"type": "Activator", "target": {"ref": "Lamp"}}]},
    {"name": "Lamp", "active": false, "components": [{"type": "Recorder"}]}]})"));
  // Lamp comes after Switch in the scene, so its reference must be resolved before any OnCreate
  // runs. The exact list also shows that loading, on reaching Lamp afterwards, does not wake it a
  // second time.
  EXPECT_EQ(Events(), (std::vector<std::string>{"Lamp.OnCreate", "Lamp.OnActivated"}));
  EXPECT_TRUE(FindObject("Lamp")->activeInTree());
}

TEST_F(CoreTest, DestructionTakesEffectAtTheEndOfTheFrame) {
  ASSERT_TRUE(sim.Load(kTwoObjects));
  sim.Frame();
  Events().clear();
  SceneObject* b = FindObject("B");
  // A Ref turns false once its object is destroyed, which the plain pointer b cannot show. After
  // the next frame b must not be used any more.
  Ref<SceneObject> bRef = b;
  Ref<Recorder> kid = FindObject("B1")->Get<Recorder>();
  RemoveAtFrameEnd(b);
  EXPECT_TRUE(bRef) << "still there until the frame ends";
  EXPECT_TRUE(Events().empty());
  sim.Frame();
  EXPECT_FALSE(bRef);
  EXPECT_FALSE(kid) << "children go with their parent";
  EXPECT_EQ(FindObject("B1"), nullptr);
  EXPECT_GE(IndexOf("B.OnDeactivated"), 0);
  // The child's deactivation is compared with the parent's destruction: the subtree is switched
  // off as a whole first, so OnDestroyed code never meets a still active relative.
  EXPECT_LT(IndexOf("B1.OnDeactivated"), IndexOf("B.OnDestroyed")) << "every OnDeactivated before the OnDestroyed calls";
  EXPECT_GE(IndexOf("B1.OnDestroyed"), 0);
  EXPECT_EQ(IndexOf("A.OnDestroyed"), -1);
}

// Notes, when it goes, the objects it still finds (FindAll leaves out what is going) and the
// live scene (which still holds it): OnDestroyed code may look while other roots of the same
// frame are going.
class Census : public Script {
 public:
  // Static, because the component that writes the entry is itself being destroyed and the test
  // reads the lists afterwards.
  static std::vector<std::vector<std::string>>& Found() {
    static std::vector<std::vector<std::string>> s;
    return s;
  }
  static std::vector<std::vector<std::string>>& Live() {
    static std::vector<std::vector<std::string>> s;
    return s;
  }
  static std::vector<std::string> LiveNames() {
    std::vector<std::string> names;
    for (SceneObject* g : TestAccess::LiveObjects(true)) names.push_back(g->name);
    return names;
  }
  // Adds one entry to each list per call, so the position in the outer list is the order of
  // destruction and the two lists can be compared entry by entry.
  void OnDestroyed() override {
    std::vector<std::string> names;
    for (Census* c : FindAll<Census>(true)) names.push_back(c->sceneObject()->name);
    Found().push_back(names);
    Live().push_back(LiveNames());
  }
};

TEST_F(CoreTest, RootsRemovedInOneFrameGoInOrderOfRemovalAndTheRestKeepTheirOrder) {
  Registry::Register<Census>("Census");
  std::string scene = R"({"objects": [)";
  for (int i = 0; i < 6; ++i) scene += std::string(i ? "," : "") + R"({"name": "R)" + std::to_string(i) + R"(", "components": [{"type": "Census"}]})";
  ASSERT_TRUE(sim.Load(scene + "]}"));
  sim.Frame();
  // The removal order 3, 1, 4 differs from the scene order on purpose: destroying by position in
  // the scene would give 1, 3, 4 and fail the lists below.
  for (const char* n : {"R3", "R1", "R4"}) RemoveAtFrameEnd(FindObject(n));
  sim.Frame();
  using Lists = std::vector<std::vector<std::string>>;
  // When R3 goes, it is missing from what FindAll gives, yet R1 and R4 are still there although
  // their removal is already requested. R1 is missing from the second entry, R4 from the third.
  EXPECT_EQ(Census::Found(), (Lists{{"R0", "R1", "R2", "R4", "R5"}, {"R0", "R2", "R4", "R5"}, {"R0", "R2", "R5"}}));
  // The same moments seen in the live scene: each root is still listed during its own OnDestroyed
  // and is gone by the next one's. The others close up without changing places.
  EXPECT_EQ(Census::Live(), (Lists{{"R0", "R1", "R2", "R3", "R4", "R5"}, {"R0", "R1", "R2", "R4", "R5"}, {"R0", "R2", "R4", "R5"}}));
  EXPECT_EQ(Census::LiveNames(), (std::vector<std::string>{"R0", "R2", "R5"}));
  CreateObject("R6");
  EXPECT_EQ(Census::LiveNames(), (std::vector<std::string>{"R0", "R2", "R5", "R6"})) << "a new root comes last";
}

TEST_F(CoreTest, DisablingAComponentStopsItsUpdatesButNotItsObject) {
  ASSERT_TRUE(sim.Load(kTwoObjects));
  sim.Frame();
  auto* a = Find<Recorder>("A");
  int before = a->updates;
  a->set_enabled(false);
  sim.Frames(3);
  EXPECT_EQ(a->updates, before);
  EXPECT_GE(IndexOf("A.OnDeactivated"), 0);
  a->set_enabled(true);
  sim.Frames(2);
  // Exactly two more updates for two frames: the component takes part again from the first frame
  // after it is enabled, with nothing made up for the three it missed.
  EXPECT_EQ(a->updates, before + 2);
}

TEST_F(CoreTest, AComponentThatStartsDisabledWakesButDoesNotStartUntilEnabled) {
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "A", "components": [{"type": "Recorder", "enabled": false}]}]})"));
  sim.Frames(2);
  // OnCreate depends on the object being active, not on the component being enabled; the other
  // steps wait for both.
  EXPECT_EQ(Events(), (std::vector<std::string>{"A.OnCreate"}));
  Find<Recorder>("A")->set_enabled(true);
  sim.Frame();
  // The third frame brings game time to 0.05 s and passes the step due at 0.04 s, so one frame
  // shows the full order: first frame, fixed step, then the per-frame step.
  EXPECT_EQ(Events(), (std::vector<std::string>{"A.OnCreate", "A.OnActivated", "A.OnFirstFrame", "A.OnFixedStep", "A.OnFrame"}));
}

TEST_F(CoreTest, QuittingRunsEveryQuitStepAndEndsTheRun) {
  ASSERT_TRUE(sim.Load(kTwoObjects));
  sim.Frame();
  App::Quit();
  EXPECT_EQ(IndexOf("A.Quit"), -1) << "quitting waits for the end of the frame";
  sim.Frame();
  EXPECT_TRUE(sim.engine().quitRequested());
  for (const char* o : {"A.Quit", "B.Quit", "B1.Quit", "A.OnDestroyed"}) EXPECT_GE(IndexOf(o), 0) << o;
  // B1 is the last object of the scene and A the first, so this order means that quit steps are
  // finished before the teardown starts.
  EXPECT_LT(IndexOf("B1.Quit"), IndexOf("A.OnDestroyed"));
  size_t n = Events().size();
  sim.Frame();
  EXPECT_EQ(Events().size(), n) << "nothing runs after quitting";
}

// ---- time ----

TEST_F(CoreTest, FixedStepsFollowGameTimeWithAnAccumulator) {
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "A", "components": [{"type": "Recorder"}]}]})"));
  auto* a = Find<Recorder>("A");
  struct Case { float frame; int frames; int fixedSteps; };
  // 60 fps: 0.0166 s frames give 5 fixed steps in 6 frames; 30 fps: 0.0333 s give 5 in 3.
  for (Case c : {Case{1 / 60.f, 6, 5}, Case{1 / 30.f, 3, 5}, Case{0.02f, 10, 10}}) {
    // A frame of length 0 runs the per-frame steps without adding game time, so the measurement
    // begins with a started component.
    sim.engine().Frame(0);  // settle
    int before = a->fixeds;
    double t0 = Clock::GameTime();
    for (int i = 0; i < c.frames; ++i) sim.engine().Frame(c.frame);
    // Six frames of 1/60 s make 0.1 s, or 5 steps of 0.02 s. The remainder carried over from
    // earlier frames can shift the count by one.
    EXPECT_NEAR(a->fixeds - before, c.fixedSteps, 1) << c.frame;
    EXPECT_NEAR(Clock::GameTime() - t0, c.frame * c.frames, 1e-5);
  }
}

TEST_F(CoreTest, FrameTimeIsClampedAtAThirdOfASecond) {
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "A", "components": [{"type": "Recorder"}]}]})"));
  sim.Frame();
  auto* a = Find<Recorder>("A");
  int before = a->fixeds;
  double t0 = Clock::GameTime();
  sim.engine().Frame(5.0f);
  EXPECT_FLOAT_EQ(Clock::FrameTime(), 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(Clock::RealFrameTime(), 1.0f / 3.0f);
  EXPECT_NEAR(Clock::GameTime() - t0, 1.0 / 3.0, 1e-6);
  // A third of a second holds 16.67 steps of 0.02 s, so 16 or 17 run depending on the remainder
  // carried in. Without the clamp 5 s would bring 250.
  EXPECT_NEAR(a->fixeds - before, 16, 1);
}

TEST_F(CoreTest, TimeScaleZeroFreezesGameTimeButNotRealTime) {
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "C", "components": [{"type": "Clockwork"}, {"type": "Recorder"}]}]})"));
  sim.Frame();
  auto* c = Find<Clockwork>("C");
  auto* r = Find<Recorder>("C");
  int gameDone = 0, realDone = 0;
  // The call and both waits begin at scale 1 with the same 0.5 s, so what differs after the freeze
  // comes from the clock each one follows.
  c->Schedule("Tick", 0.5f);
  c->StartSequence(c->GameWait(0.5f, &gameDone));
  c->StartSequence(c->RealWait(0.5f, &realDone));
  Clock::SetScale(0);
  int fixedBefore = r->fixeds, updatesBefore = r->updates;
  double t0 = Clock::GameTime();
  sim.Frames(60);  // one real second
  EXPECT_EQ(r->fixeds, fixedBefore) << "no fixed step at time scale 0";
  EXPECT_EQ(r->updates, updatesBefore + 60) << "per-frame steps go on";
  EXPECT_EQ(Clock::GameTime(), t0);
  EXPECT_EQ(Clock::FrameTime(), 0.0f);
  EXPECT_EQ(c->ticks, 0) << "scheduled methods wait";
  EXPECT_EQ(gameDone, 0) << "game-time waits stand still";
  EXPECT_EQ(realDone, 1) << "real-time waits go on";

  Clock::SetScale(1);
  // No game time passed during the freeze, so the full 0.5 s is still to run; the extra 0.05 s is
  // room for whole frames.
  sim.RunFor(0.55f);
  EXPECT_EQ(c->ticks, 1);
  EXPECT_EQ(gameDone, 1);
}

TEST_F(CoreTest, ANegativeTimeScaleIsRefusedAndLogged) {
  ASSERT_TRUE(sim.Load(R"({"objects": []})"));
  Clock::SetScale(-1);
  // The refused value leaves the former scale in place rather than being clamped to 0, which would
  // have paused the game.
  EXPECT_EQ(Clock::Scale(), 1.0f);
  EXPECT_EQ(sim.log().Count("time scale", true), 1);
}

// ---- scheduled methods ----

TEST_F(CoreTest, InvokeRunsOnceAfterItsDelayAndCancelByNameStopsOnlyThatName) {
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "C", "components": [{"type": "Clockwork"}]}]})"));
  sim.Frame();
  auto* c = Find<Clockwork>("C");
  c->Schedule("Tick", 1.0f);
  // The same name is scheduled twice, so the later Unschedule has to remove both entries; one left
  // over would show up as a tick.
  c->Schedule("Tick", 1.0f);
  c->Schedule("Tock", 1.0f);
  EXPECT_TRUE(c->IsScheduled("Tick"));
  sim.RunFor(0.9f);
  EXPECT_EQ(c->ticks + c->tocks, 0);
  c->Unschedule("Tick");
  EXPECT_FALSE(c->IsScheduled("Tick"));
  EXPECT_TRUE(c->IsScheduled("Tock"));
  // This brings the time to 1.1 s, past the delay of all three calls; just the one not cancelled
  // may run.
  sim.RunFor(0.2f);
  EXPECT_EQ(c->ticks, 0);
  EXPECT_EQ(c->tocks, 1);
  sim.RunFor(2);
  EXPECT_EQ(c->tocks, 1) << "once only";
}

TEST_F(CoreTest, ANewerMessageRestartsItsDelayWhenCancelledAndScheduledAgain) {
  // The message-line pattern: cancel "Mark", schedule "Mark" after 5 s, again 3 s later.
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "C", "components": [{"type": "Clockwork"}]}]})"));
  sim.Frame();
  auto* c = Find<Clockwork>("C");
  // Nothing is scheduled yet: cancelling first must be harmless, since the pattern does it without
  // asking.
  c->Unschedule("Mark");
  c->Schedule("Mark", 5);
  sim.RunFor(3);
  c->Unschedule("Mark");
  c->Schedule("Mark", 5);
  // The second schedule, made at 3 s, is due at 8 s. At 7.9 s the trail must be empty, which fails
  // if the first one, due at 5 s, survived; at 8.1 s there is one mark.
  sim.RunFor(4.9f);
  EXPECT_TRUE(c->trail.empty());
  sim.RunFor(0.2f);
  ASSERT_EQ(c->trail.size(), 1u);
}

TEST_F(CoreTest, ScheduleRepeatingKeepsItsPeriodAndAnUnknownNameIsLogged) {
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "C", "components": [{"type": "Clockwork"}]}]})"));
  sim.Frame();
  auto* c = Find<Clockwork>("C");
  // The first number is the delay before the first call, the second the period after it.
  c->ScheduleRepeating("Tick", 0.5f, 1.0f);
  sim.RunFor(3.6f);
  EXPECT_EQ(c->ticks, 4);  // 0.5, 1.5, 2.5, 3.5
  c->Schedule("NoSuchMethod", 0.1f);
  // No frame runs between the call and this check, so the unknown name is reported when
  // scheduling, not when the delay is over.
  EXPECT_EQ(sim.log().Count("NoSuchMethod", true), 1);
}

TEST_F(CoreTest, ScheduledMethodsDieWithTheirObjectButOutliveDeactivation) {
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "C", "components": [{"type": "Clockwork"}]},
    {"name": "D", "components": [{"type": "Clockwork"}]}]})"));
  sim.Frame();
  auto* c = Find<Clockwork>("C");
  auto* d = Find<Clockwork>("D");
  c->Schedule("Tick", 0.5f);
  d->Schedule("Tick", 0.5f);
  c->sceneObject()->SetActivated(false);
  // The object goes at the end of the next frame, long before its call is due at 0.5 s. From then
  // on d points at a destroyed component and may not be read.
  RemoveAtFrameEnd(d->sceneObject());
  sim.RunFor(1);
  EXPECT_EQ(c->ticks, 1);
  EXPECT_EQ(sim.log().Count("", true), 0) << "no error for a dead owner";
}

// ---- sequences ----

TEST_F(CoreTest, ASequenceAwaitingAnotherResumesWhenItEnds) {
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "C", "components": [{"type": "Clockwork"}]}]})"));
  sim.Frame();
  auto* c = Find<Clockwork>("C");
  std::vector<std::string> out;
  c->StartSequence(c->Parent(&out));
  EXPECT_EQ(out, (std::vector<std::string>{"parent-begin", "child-begin"})) << "runs at once up to the first wait";
  // Stops short of the child's 0.5 s; the next run brings the total to 0.55 s, where child and
  // parent both finish.
  sim.RunFor(0.45f);
  EXPECT_EQ(out.size(), 2u);
  sim.RunFor(0.1f);
  EXPECT_EQ(out, (std::vector<std::string>{"parent-begin", "child-begin", "child-end", "parent-end"}));

  out.clear();
  c->StartSequence(c->ParentOfInstant(&out));
  EXPECT_EQ(out, (std::vector<std::string>{"instant", "after-instant"})) << "a child that never waits";
}

TEST_F(CoreTest, AwaitingARunningSequenceByItsHandle) {
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "C", "components": [{"type": "Clockwork"}]}]})"));
  sim.Frame();
  auto* c = Find<Clockwork>("C");
  int done = 0;
  // The handle names the running sequence, so another one can wait for it without having started
  // it or being its parent.
  Sequence running = c->StartSequence(c->GameWait(1.0f, &done));
  ASSERT_TRUE(running);
  std::vector<std::string> out;
  struct Local {
    // A sequence's body need not be a member of the component that runs it. The handle is passed
    // by value and is kept in the coroutine's frame across the wait.
    static Routine WaitFor(Sequence r, std::vector<std::string>* o) {
      co_await r;
      o->push_back("joined");
    }
  };
  c->StartSequence(Local::WaitFor(running, &out));
  sim.RunFor(0.9f);
  EXPECT_TRUE(out.empty());
  sim.RunFor(0.2f);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(out, std::vector<std::string>{"joined"});
}

TEST_F(CoreTest, NextFrameResumesOncePerFrame) {
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "C", "components": [{"type": "Clockwork"}]}]})"));
  sim.Frame();
  auto* c = Find<Clockwork>("C");
  int count = 0;
  c->StartSequence(c->Frames(&count));
  // The start itself runs the loop once up to its first wait; five frames then make 6, and two
  // more at time scale 0 make 8.
  EXPECT_EQ(count, 1);
  sim.Frames(5);
  EXPECT_EQ(count, 6);
  Clock::SetScale(0);
  sim.Frames(2);
  EXPECT_EQ(count, 8) << "frames go on while paused";
}

TEST_F(CoreTest, AnAsyncOperationResumesItsWaiterWithTheValue) {
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "C", "components": [{"type": "Clockwork"}]}]})"));
  sim.Frame();
  auto* c = Find<Clockwork>("C");
  AsyncOp<int> op;
  int got = 0;
  c->StartSequence(c->Await(op, &got));
  sim.Frames(3);
  EXPECT_EQ(got, 0);
  op.Complete(42);
  op.Complete(7);  // a second completion is ignored
  sim.Frame();
  EXPECT_EQ(got, 42);

  // Completed before anyone waits: the value must be kept for a later waiter, which then goes on
  // without being suspended, as no frame runs before the check.
  AsyncOp<int> ready;
  ready.Complete(5);
  c->StartSequence(c->Await(ready, &got));
  EXPECT_EQ(got, 5) << "a completed operation returns at once";
}

TEST_F(CoreTest, SequencesDieWithTheirObjectOnDestructionAndDeactivation) {
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "Doomed", "components": [{"type": "Holder"}]},
    {"name": "Sleepy", "components": [{"type": "Holder"}]},
    {"name": "Waiter", "components": [{"type": "Clockwork"}]}]})"));
  sim.Frame();
  bool dead1 = false, done1 = false, dead2 = false, done2 = false;
  auto* doomed = Find<Holder>("Doomed");
  auto* sleepy = Find<Holder>("Sleepy");
  doomed->StartSequence(doomed->Hold(&dead1, &done1));
  sleepy->StartSequence(sleepy->Hold(&dead2, &done2));
  AsyncOp<int> op;
  int got = 0;
  auto* waiter = Find<Clockwork>("Waiter");
  waiter->StartSequence(waiter->Await(op, &got));

  // The removal is requested before the other object is switched off, yet its sequence outlasts
  // that one: a removal is queued, a deactivation acts during the call.
  RemoveAtFrameEnd(doomed->sceneObject());
  sleepy->sceneObject()->SetActivated(false);
  EXPECT_TRUE(dead2) << "deactivation stops the sequence at once";
  EXPECT_FALSE(dead1) << "destruction waits for the end of the frame";
  // The operation itself lives on in the test after its waiter has been stopped, so completing it
  // below must not resume a destroyed frame.
  waiter->sceneObject()->SetActivated(false);
  sim.Frame();
  EXPECT_TRUE(dead1);
  op.Complete(1);  // its waiter is gone: nothing may run
  sleepy->sceneObject()->SetActivated(true);
  // Longer than the 10 s of Hold, so a sequence that had survived or come back would have set its
  // flag by now.
  sim.RunFor(11);
  EXPECT_FALSE(done1);
  EXPECT_FALSE(done2) << "a stopped sequence does not come back with its object";
  EXPECT_EQ(got, 0);

  // A start on the reactivated object yields a handle with a nonzero id: having been inactive does
  // not bar it from new sequences.
  EXPECT_FALSE(sleepy->StartSequence(sleepy->Hold(&dead2, &done2)).id == 0);
  sleepy->sceneObject()->SetActivated(false);
  bool d3 = false, f3 = false;
  EXPECT_FALSE(sleepy->StartSequence(sleepy->Hold(&d3, &f3))) << "cannot start on an inactive object";
  EXPECT_EQ(sim.log().Count("inactive", true), 1);
}

TEST_F(CoreTest, ASequenceThatSwitchesOffItsOwnObjectStopsAtItsNextWait) {
  struct Self : Script {
    int after = 0;
    Routine Run() {
      // This call comes from inside the running sequence, whose frame cannot be destroyed under
      // its own feet. The stop therefore takes hold at the co_await that follows.
      sceneObject()->SetActivated(false);
      co_await Wait{0.1f};
      ++after;
    }
  };
  Registry::Register<Self>("SelfStopper");
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "S", "components": [{"type": "SelfStopper"}]}]})"));
  sim.Frame();
  auto* s = FindObject("S")->Get<Self>();
  s->StartSequence(s->Run());
  // Switched on again before any frame runs, so an engine that merely looked at the object's state
  // at the next frame would wrongly let the sequence continue to ++after.
  s->sceneObject()->SetActivated(true);
  sim.RunFor(1);
  EXPECT_EQ(s->after, 0);
}

TEST_F(CoreTest, StopSequenceEndsOnlyThatSequence) {
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "C", "components": [{"type": "Clockwork"}]}]})"));
  sim.Frame();
  auto* c = Find<Clockwork>("C");
  int a = 0, b = 0;
  Sequence ra = c->StartSequence(c->GameWait(0.5f, &a));
  c->StartSequence(c->GameWait(0.5f, &b));
  // Both sequences come from the same method with the same wait, so nothing but the handle can
  // tell which one to end.
  c->StopSequence(ra);
  sim.RunFor(1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 1);
}

// ---- per-frame dispatch is opt-in ----

TEST_F(CoreTest, ComponentsWithoutUpdateAreDroppedFromTheFrameLists) {
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "C", "components": [{"type": "Clockwork"}, {"type": "Recorder"}]}]})"));
  sim.Frames(3);
  auto* r = Find<Recorder>("C");
  EXPECT_EQ(r->updates, 3);
  auto* c = Find<Clockwork>("C");
  EXPECT_FALSE(TestAccess::InFrameList(c)) << "Clockwork has no OnFrame and left the list";
  EXPECT_TRUE(TestAccess::InFrameList(r));
}

// The engine's list of transforms touched since it last looked (what the physics scene
// re-places static colliders from): each transform once, in the order first touched; one
// destroyed meanwhile reads as null, and a list nobody empties stays as long as the live ones.
TEST_F(CoreTest, TheTouchedListNamesEachMovedTransformOnceAndForgetsDestroyedOnes) {
  using detail::EngineAccess;
  ASSERT_TRUE(sim.Load(kTwoObjects));
  sim.Frame();
  // Drops what loading and the first frame may have entered, so the list below holds the test's
  // own changes alone.
  EngineAccess::ClearTouched();
  Transform* a = FindObject("A")->transform();
  Transform* b = FindObject("B")->transform();
  Transform* b1 = FindObject("B1")->transform();
  b->SetPosition({1, 0, 0});
  a->SetLocalRotation(Quat::FromAxisAngle(30, Vec3::Up()));
  // The second change to b adds no entry and does not move the first one, hence b stays ahead of
  // a.
  b->SetLocalScale({2, 2, 2});
  EXPECT_EQ(EngineAccess::Touched(), (std::vector<Transform*>{b, a}));
  EXPECT_FALSE(EngineAccess::IsTouched(*b1)) << "moved with its parent, but not touched itself";

  b1->SetPosition({0, 1, 0});
  // DestroyNow acts during the call. The entry of b1 becomes null in its place instead of being
  // erased, so the entries before it keep their positions.
  detail::World().DestroyNow(b1->sceneObject());
  EXPECT_EQ(EngineAccess::Touched(), (std::vector<Transform*>{b, a, nullptr}));
  EngineAccess::ClearTouched();
  EXPECT_TRUE(EngineAccess::Touched().empty());
  // Emptying the list must also reset each transform's mark; otherwise a later move of a would be
  // taken as already listed and be lost.
  EXPECT_FALSE(EngineAccess::IsTouched(*a));

  // Nobody empties the list during this loop. If the null entries were merely kept, it would reach
  // 1000.
  for (int i = 0; i < 1000; ++i) {
    SceneObject* go = CreateObject("Spark");
    go->transform()->SetPosition({float(i), 0, 0});
    detail::World().DestroyNow(go);
  }
  EXPECT_LT(EngineAccess::Touched().size(), 200u) << "holes of destroyed transforms are closed";
  for (Transform* t : EngineAccess::Touched()) EXPECT_TRUE(t == nullptr || t->sceneObject()->name == "Spark");
}

}  // namespace
