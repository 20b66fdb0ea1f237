// References that outlive their objects, the scene singletons, hooks and callback lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "_Scripts/Utilities/StaticInstance.h"
#include "platform/Events.h"
#include "platform/Script.h"
#include "platform/Registry.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::Sim;
using dh::test::TempDir;

namespace {

// One list shared by the component classes and the tests, so a test can compare the exact order in
// which callbacks ran. It lives as long as the process and keeps its entries between tests, so
// each user has to clear it first. Being a function-local static, it is built on first use.
std::vector<std::string>& Trail() {
  static std::vector<std::string> t;
  return t;
}

// Leaves a mark in the trail when it is destroyed, which is how the tests see that a whole object
// went and in what order. The label comes from the scene text, so two counters can be told apart.
class Counter : public Script {
 public:
  std::string label;
  void OnDestroyed() override { Trail().push_back(label + ".OnDestroyed"); }
  static void Describe(ClassBuilder<Counter>& c) { c.Field("label", &Counter::label); }
};
// Has no behaviour of its own. It sits beside a Counter so that a test can destroy one component
// and see that its neighbour stays.
class Spare : public Component {};

// The three kinds of scene singleton, each counting the creation steps that ran past the base.
class Boss : public Singleton<Boss> {
 public:
  // Static, so it counts over all Boss components and all scene loads of a test, destroyed ones
  // included. The fixture sets it back to zero.
  static inline int afterBase = 0;
  std::string label;
  // The base call comes first, because that is where the component registers or is found to be a
  // duplicate. It returns normally in both cases, so the lines after it run for a duplicate too:
  // two Boss objects in a scene give afterBase == 2 and two trail entries.
  void OnCreate() override {
    Singleton<Boss>::OnCreate();
    ++afterBase;
    Trail().push_back(label + ".OnCreate");
  }
  static void Describe(ClassBuilder<Boss>& c) { c.Field("label", &Boss::label); }
};

// Registered by name but put into no scene, so its Instance() has to stay null even while a Boss
// is registered.
class Lonely : public Singleton<Lonely> {};

// Unlike Boss, a second one is not removed: the newest takes over Instance() and the older ones
// live on. Only destruction is recorded, so an empty trail means that none was lost.
class Latest : public StaticInstance<Latest> {
 public:
  std::string label;
  void OnDestroyed() override { Trail().push_back(label + ".OnDestroyed"); }
  static void Describe(ClassBuilder<Latest>& c) { c.Field("label", &Latest::label); }
};

class Keeper : public PersistentSingleton<Keeper> {
 public:
  static inline int afterBase = 0;
  std::string label;
  // Counts in the same way as Boss, so a newcomer that is about to be removed still raises the
  // number.
  void OnCreate() override {
    PersistentSingleton<Keeper>::OnCreate();
    ++afterBase;
  }
  static void Describe(ClassBuilder<Keeper>& c) { c.Field("label", &Keeper::label); }
};

// Owns a hook and offers the calls a hook makes in the game: notes, self-destruction, a scene
// load, firing the hook again.
class Relay : public Script {
 public:
  SceneHook hook;
  // The name LoadNext passes on, without folder or extension: "Next" stands for scenes/Next.json
  // in the scene load test.
  std::string next;
  // Not listed in Describe, so scene text cannot set it; a test sets it in code to have the hook
  // fired from inside a frame.
  bool fireInUpdate = false;

  void Note(std::string s) { Trail().push_back(s); }
  // Only marks the object. The component stays usable until the frame ends, so later calls in the
  // same walk still reach it.
  void Kill() {
    Trail().push_back("kill");
    RemoveAtFrameEnd(sceneObject());
  }
  void LoadNext() {
    Trail().push_back("load");
    Scenes::Load(next);
  }
  // Meant to be called by this component's own hook, so the inner Fire() arrives while the outer
  // walk is still under way.
  void Refire() {
    Trail().push_back("refire");
    hook.Fire();
  }
  // The flag is cleared before firing, so one setting gives exactly one firing, even if a call in
  // the walk led back here.
  void OnFrame() override {
    if (fireInUpdate) {
      fireInUpdate = false;
      hook.Fire();
    }
  }
  // These strings are the keys and method names that the scene texts below use. Renaming one here
  // without changing the JSON breaks the tests that name it.
  static void Describe(ClassBuilder<Relay>& c) {
    c.Field("hook", &Relay::hook)
        .Field("next", &Relay::next)
        .Method("Note", &Relay::Note)
        .Method("Kill", &Relay::Kill)
        .Method("LoadNext", &Relay::LoadNext)
        .Method("Refire", &Relay::Refire);
  }
};

// The names are the "type" values of the scene texts, so this has to run before any scene is
// loaded. Both suites call it, so in a full run each name is registered twice in one process, and
// Register has to accept that.
void RegisterAll() {
  Registry::Register<Counter>("Counter");
  Registry::Register<Spare>("Spare");
  Registry::Register<Boss>("Boss");
  Registry::Register<Lonely>("Lonely");
  Registry::Register<Latest>("Latest");
  Registry::Register<Keeper>("Keeper");
  Registry::Register<Relay>("Relay");
}

class RefsTest : public ::testing::Test {
 protected:
  // Runs once, before the first fixture object and therefore before the first Sim exists.
  static void SetUpTestSuite() { RegisterAll(); }
  // The trail and the counters are static and outlive the fixture, which GoogleTest builds anew
  // for each test. Without this, a count such as afterBase == 2 would depend on which tests ran
  // before.
  void SetUp() override {
    Trail().clear();
    Boss::afterBase = 0;
    Keeper::afterBase = 0;
  }
  Sim sim;

  // Gives null both when there is no such object and when the object lacks the component. An
  // object already marked for removal counts as not there, because FindObject passes over it.
  template <class T> static T* On(const std::string& name) {
    SceneObject* go = FindObject(name);
    return go ? go->Get<T>() : nullptr;
  }
};

// ---------------------------------------------------------------------------------------------
// References
// ---------------------------------------------------------------------------------------------

TEST_F(RefsTest, ReferencesReadAsAbsentFromTheEndOfTheFrameOfDestroy) {
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "A", "components": [{"type": "Counter", "label": "a"}]},
    {"name": "B", "components": [{"type": "Counter", "label": "b"}, {"type": "Spare"}]}]})"));
  sim.Frame();
  // References of several kinds are taken before anything is destroyed: to an object, to a
  // component through its base type, and to a component through its own type. Each has to turn
  // absent by itself later, with nobody resetting it.
  Ref<SceneObject> a = FindObject("A");
  Ref<Component> aCounter = On<Counter>("A");
  Ref<Counter> bCounter = On<Counter>("B");
  Ref<Component> bAsBase = bCounter;  // converted from the derived reference
  Ref<Spare> spare = On<Spare>("B");
  ASSERT_TRUE(a && aCounter && bCounter && bAsBase && spare);

  // Two kinds of removal in one frame: all of object A, but only the Counter of object B.
  RemoveAtFrameEnd(a.get());
  RemoveAtFrameEnd(bCounter.get());
  EXPECT_TRUE(a && aCounter && bCounter && bAsBase) << "nothing goes before the end of the frame";
  EXPECT_TRUE(a->pendingDestroy());
  // Lookup and references differ while removal is pending: the name no longer finds A, yet the
  // reference taken earlier still reaches it.
  EXPECT_EQ(FindObject("A"), nullptr) << "but a pending object is no longer found";

  sim.Frame();
  EXPECT_FALSE(a);
  EXPECT_FALSE(aCounter) << "a component goes with its object";
  EXPECT_FALSE(bCounter);
  EXPECT_FALSE(bAsBase);
  EXPECT_EQ(a.get(), nullptr);
  EXPECT_TRUE(a == nullptr);
  EXPECT_TRUE(bCounter == Ref<Counter>()) << "every absent reference equals every other";
  EXPECT_TRUE(spare) << "destroying one component leaves the others and the object";
  EXPECT_EQ(On<Counter>("B"), nullptr);
  EXPECT_EQ(spare->sceneObject()->components().size(), 2u);  // Transform and Spare
  // Sorted because the order of these two destructions is not what this test is about.
  std::sort(Trail().begin(), Trail().end());
  EXPECT_EQ(Trail(), (std::vector<std::string>{"a.OnDestroyed", "b.OnDestroyed"}));
}

TEST_F(RefsTest, AReusedHandleSlotNeverRevivesAnOldReference) {
  ASSERT_TRUE(sim.Load(R"({"objects": []})"));
  SceneObject* go = CreateObject("Old");
  // The handle is copied out now, as go must not be used once the frame below has destroyed the
  // object.
  HandleId oldId = go->handle();
  // Kept as an integer, so it can be compared later without touching a pointer to a destroyed
  // object.
  auto oldAddress = reinterpret_cast<std::uintptr_t>(go);
  Ref<SceneObject> old = go;
  Ref<Transform> oldTransform = go->transform();
  RemoveAtFrameEnd(go);
  sim.Frame();
  ASSERT_FALSE(old);

  // Slots are reused; make objects until one lands on the old slot.
  SceneObject* reused = nullptr;
  // The objects made here are all kept, so each takes a slot of its own and the freed one should
  // come up. The loop stops at the first match, and the bound of 64 makes the test fail instead of
  // running on.
  for (int i = 0; i < 64 && !reused; ++i) {
    SceneObject* g = CreateObject("New" + std::to_string(i));
    if (g->handle().index == oldId.index) reused = g;
  }
  ASSERT_NE(reused, nullptr) << "the freed slot was never reused";
  // A handle is a slot index together with a generation. The index is equal here, so the
  // generation is all that separates the old reference from the new object.
  EXPECT_NE(reused->handle().gen, oldId.gen);
  EXPECT_FALSE(old) << "same slot, new generation: the old reference stays absent";
  EXPECT_FALSE(oldTransform);
  EXPECT_FALSE(old == Ref<SceneObject>(reused));
  // Whether the allocator hands out the same memory again is not certain, so this is checked only
  // when it happens.
  if (reinterpret_cast<std::uintptr_t>(reused) == oldAddress) {
    EXPECT_EQ(old.get(), nullptr) << "even at the very same address";
  }
  EXPECT_TRUE(Ref<SceneObject>(reused));
}

// ---------------------------------------------------------------------------------------------
// Scene singletons
// ---------------------------------------------------------------------------------------------

const char* kTwoBosses = R"({"objects": [
  {"name": "First", "components": [{"type": "Boss", "label": "first"}]},
  {"name": "Second", "components": [{"type": "Boss", "label": "second"}, {"type": "Counter", "label": "second"}]}]})";

TEST_F(RefsTest, OfTwoSingletonsTheFirstStaysAndTheDuplicateObjectGoesAtTheEndOfTheFrame) {
  ASSERT_TRUE(sim.Load(kTwoBosses));
  Boss* first = On<Boss>("First");
  EXPECT_EQ(FindObject("Second"), nullptr) << "a pending duplicate is no longer found";
  // FindAll, unlike FindObject, still returns components of an object that is pending removal.
  // That is the way to reach the duplicate here; the first Boss has index 0 and the duplicate
  // index 1.
  std::vector<Boss*> bosses = FindAll<Boss>();
  ASSERT_EQ(bosses.size(), 2u);
  Ref<SceneObject> second = bosses[1]->sceneObject();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(second->name, "Second");
  EXPECT_EQ(Boss::Instance(), first);
  EXPECT_EQ(Boss::afterBase, 2) << "the duplicate's own creation step still ran past the base call";
  EXPECT_EQ(Trail(), (std::vector<std::string>{"first.OnCreate", "second.OnCreate"}));
  EXPECT_TRUE(second->pendingDestroy());

  sim.Frame();
  EXPECT_FALSE(second) << "the duplicate's whole object is gone";
  // Boss writes nothing when destroyed. This entry comes from the Counter on the same object,
  // which shows that the whole object went and not just the extra Boss.
  EXPECT_EQ(Trail().back(), "second.OnDestroyed");
  EXPECT_EQ(Boss::Instance(), first);
  EXPECT_TRUE(first->alive());

  // A copy made later is a duplicate too.
  SceneObject* copy = Spawn(first->sceneObject());
  Ref<SceneObject> copyRef = copy;
  // The copy's creation step has already run inside Spawn, with no frame in between: two from the
  // scene and one for the copy make three.
  EXPECT_EQ(Boss::afterBase, 3);
  sim.Frame();
  EXPECT_FALSE(copyRef);
  EXPECT_EQ(Boss::Instance(), first);
}

TEST_F(RefsTest, InstanceIsNoneBeforeAnyExists) {
  EXPECT_EQ(Lonely::Instance(), nullptr);
  ASSERT_TRUE(sim.Load(kTwoBosses));
  EXPECT_EQ(Lonely::Instance(), nullptr);
  EXPECT_NE(Boss::Instance(), nullptr) << "each type has its own registration";
}

TEST_F(RefsTest, LeavingTheSceneAndLoadingItAgainRegistersTheNewSingleton) {
  const char* game = R"({"objects": [{"name": "Hub", "components": [{"type": "Boss", "label": "hub"}]}]})";
  ASSERT_TRUE(sim.Load(game, "GameScene.json"));
  sim.Frame();
  // Held as a reference, since the next load destroys this Boss and a plain pointer could not be
  // asked whether it is still alive.
  Ref<Boss> oldBoss = Boss::Instance();
  ASSERT_TRUE(oldBoss);

  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Menu"}]})", "MainMenu.json"));
  EXPECT_FALSE(oldBoss);
  EXPECT_EQ(Boss::Instance(), nullptr) << "the registration of a destroyed component reads as none";

  ASSERT_TRUE(sim.Load(game, "GameScene.json"));
  Boss* fresh = On<Boss>("Hub");
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(Boss::Instance(), fresh);
  // A duplicate goes at the end of a frame, so frames have to pass before survival means anything.
  sim.Frames(3);
  EXPECT_TRUE(fresh->alive()) << "not taken for a duplicate";
  EXPECT_EQ(Boss::Instance(), fresh);

  // Loading the scene straight over itself: the old hub still exists while the new scene is
  // read, but is gone before the new one wakes.
  ASSERT_TRUE(sim.Load(game, "GameScene.json"));
  Boss* again = On<Boss>("Hub");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(Boss::Instance(), again);
  sim.Frames(2);
  EXPECT_TRUE(again->alive());
  // One for each of the three loads of the game scene; the menu scene adds none.
  EXPECT_EQ(Boss::afterBase, 3);
}

TEST_F(RefsTest, StaticInstanceLastCreatedWinsAndNoneIsDestroyed) {
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "L1", "components": [{"type": "Latest", "label": "l1"}]},
    {"name": "L2", "components": [{"type": "Latest", "label": "l2"}]}]})"));
  Latest* l1 = On<Latest>("L1");
  Latest* l2 = On<Latest>("L2");
  EXPECT_EQ(Latest::Instance(), l2);
  // The copy is made from l1, which is no longer the instance, so it is the time of creation that
  // decides and not the object copied.
  SceneObject* l3 = Spawn(l1->sceneObject());
  EXPECT_EQ(Latest::Instance(), l3->Get<Latest>());
  sim.Frames(2);
  EXPECT_TRUE(l1->alive() && l2->alive() && l3->alive());
  EXPECT_TRUE(Trail().empty());
}

TEST_F(RefsTest, TheQuitStepClearsInstanceAndDestroysTheObject) {
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "Plain", "components": [{"type": "Counter", "label": "plain"}]},
    {"name": "L", "components": [{"type": "Latest", "label": "latest"}]}]})"));
  sim.Frame();
  ASSERT_NE(Latest::Instance(), nullptr);

  // The quit step on its own, as the engine calls it.
  Ref<SceneObject> obj = Latest::Instance()->sceneObject();
  // Called through the Component base, which is how the engine sees it. Instance() is empty as
  // soon as the call returns, while the object itself waits for the end of the frame.
  static_cast<Component*>(Latest::Instance())->OnQuit();
  EXPECT_EQ(Latest::Instance(), nullptr);
  EXPECT_TRUE(obj && obj->pendingDestroy());
  sim.Frame();
  EXPECT_FALSE(obj);
  EXPECT_EQ(Trail(), (std::vector<std::string>{"latest.OnDestroyed"}));

  // A real quit: the singleton's object goes in the quit step, before the scene is torn down.
  Trail().clear();
  // Created after Plain, so the order of creation alone would not explain why "late" comes first
  // in the trail below.
  CreateObject("Late")->Add<Latest>()->label = "late";
  ASSERT_NE(Latest::Instance(), nullptr);
  App::Quit();
  sim.Frame();
  EXPECT_TRUE(sim.engine().quitRequested());
  EXPECT_EQ(Latest::Instance(), nullptr);
  EXPECT_EQ(Trail(), (std::vector<std::string>{"late.OnDestroyed", "plain.OnDestroyed"}))
      << "destroyed by its quit step, ahead of the rest of the scene";
}

TEST_F(RefsTest, APersistentSingletonSurvivesSceneLoadsAndADuplicateThereGoes) {
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Music", "components": [{"type": "Keeper", "label": "original"}]}]})",
                       "one.json"));
  // A plain pointer is enough across the loads below, because a persistent object is not destroyed
  // by them.
  Keeper* keeper = On<Keeper>("Music");
  ASSERT_EQ(Keeper::Instance(), keeper);
  EXPECT_TRUE(keeper->sceneObject()->persistent());

  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Other"}]})", "two.json"));
  EXPECT_TRUE(keeper->alive());
  EXPECT_EQ(Keeper::Instance(), keeper);

  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Music", "components": [{"type": "Keeper", "label": "newcomer"}]}]})",
                       "one.json"));
  // One for the original and one for the newcomer, whose creation step ran to its end although it
  // is to be removed.
  EXPECT_EQ(Keeper::afterBase, 2);
  std::vector<Keeper*> both = FindAll<Keeper>();
  ASSERT_EQ(both.size(), 2u);
  // Picks whichever is not the original, so the test does not depend on the order in which FindAll
  // lists persistent and scene objects.
  Ref<Keeper> newcomer = both[0] == keeper ? both[1] : both[0];
  sim.Frame();
  EXPECT_FALSE(newcomer) << "the newcomer is a duplicate";
  EXPECT_TRUE(keeper->alive());
  EXPECT_EQ(Keeper::Instance(), keeper);
  EXPECT_EQ(FindAll<Keeper>().size(), 1u);
}

// ---------------------------------------------------------------------------------------------
// Hooks, events and guarded callbacks
// ---------------------------------------------------------------------------------------------

TEST_F(RefsTest, HookCallsFireInOrderThenCodeListeners) {
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "Panel", "components": [{"type": "Relay", "hook": [
      {"target": "A", "component": "Relay", "method": "Note", "arg": "one"},
      {"target": "B", "method": "SetActivated", "arg": false},
      {"target": "A", "component": "Relay", "method": "Note", "arg": "two"}]}]},
    {"name": "A", "components": [{"type": "Relay"}]},
    {"name": "B", "components": [{"type": "Counter"}]}]})"));
  Relay* panel = On<Relay>("Panel");
  Counter* b = On<Counter>("B");
  // The first listener has no owner and stays for good; the second is tied to b and lapses with
  // it.
  panel->hook.Subscribe([] { Trail().push_back("three"); });
  panel->hook.Subscribe([] { Trail().push_back("four"); }, b);
  // Three calls from the scene text and two code listeners: size() counts both kinds.
  EXPECT_EQ(panel->hook.size(), 5u);

  panel->hook.Fire();
  // The SetActivated call leaves no entry, so its effect is checked separately below. It has
  // switched B off before "four" is reached, so an inactive owner does not silence its listener;
  // only a destroyed one does.
  EXPECT_EQ(Trail(), (std::vector<std::string>{"one", "two", "three", "four"}));
  EXPECT_FALSE(b->sceneObject()->activeOwn());

  // Listeners tied to a destroyed component lapse; the others stay.
  RemoveAtFrameEnd(b);
  sim.Frame();
  // Drops the entry that b's own OnDestroyed wrote during the frame.
  Trail().clear();
  panel->hook.Fire();
  EXPECT_EQ(Trail(), (std::vector<std::string>{"one", "two", "three"}));
}

TEST_F(RefsTest, AHookCallThatDestroysItsOwnTargetStillCompletesTheWalk) {
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "Panel", "components": [{"type": "Relay", "hook": [
      {"target": "A", "component": "Relay", "method": "Kill"},
      {"target": "A", "component": "Relay", "method": "Note", "arg": "a-after-kill"},
      {"target": "Panel", "component": "Relay", "method": "Kill"},
      {"target": "B", "component": "Relay", "method": "Note", "arg": "b"}]}]},
    {"name": "A", "components": [{"type": "Relay"}]},
    {"name": "B", "components": [{"type": "Relay"}]}]})"));
  Relay* panel = On<Relay>("Panel");
  Relay* b = On<Relay>("B");
  // The third call marks the object that owns the hook being walked. The fourth must still run, so
  // the hook has to stay valid until the walk is over.
  panel->hook.Fire();
  EXPECT_EQ(Trail(), (std::vector<std::string>{"kill", "a-after-kill", "kill", "b"}))
      << "destruction waits for the end of the frame, so the walk goes on";
  // Has to be done before the frame runs, while panel still exists.
  b->hook.calls = panel->hook.calls;  // the same calls, kept on an object that stays
  sim.Frame();
  EXPECT_EQ(FindObject("A"), nullptr);
  EXPECT_EQ(FindObject("Panel"), nullptr);

  // Calls whose targets are gone are skipped quietly; the rest still run.
  sim.log().Clear();
  Trail().clear();
  b->hook.Fire();
  // Of the four copied calls two aim at A and one at Panel, both gone, which leaves the one aimed
  // at B.
  EXPECT_EQ(Trail(), (std::vector<std::string>{"b"}));
  EXPECT_EQ(sim.log().Count("", true), 0);
}

TEST_F(RefsTest, AReentrantFireIsSkippedWithAnErrorLine) {
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "A", "components": [{"type": "Relay", "hook": [
      {"target": "A", "component": "Relay", "method": "Refire"},
      {"target": "A", "component": "Relay", "method": "Note", "arg": "x"}]}]}]})"));
  Relay* a = On<Relay>("A");
  sim.log().Clear();
  a->hook.Fire();
  // The outer walk calls Refire, which writes "refire" and fires again; that inner firing is
  // turned away, and the outer walk goes on to "x". If it were let through, it would call Refire
  // again without end.
  EXPECT_EQ(Trail(), (std::vector<std::string>{"refire", "x"}));
  EXPECT_EQ(sim.log().Count("", true), 1);
  EXPECT_EQ(sim.log().Count("fired again", true), 1);

  // The hook is not stuck afterwards.
  Trail().clear();
  a->hook.Fire();
  EXPECT_EQ(Trail(), (std::vector<std::string>{"refire", "x"}));
  EXPECT_EQ(sim.log().Count("", true), 1);  // the same line again is counted, not repeated
}

TEST_F(RefsTest, ACallbackOfADestroyedSubscriberIsSkipped) {
  ASSERT_TRUE(sim.Load(R"({"objects": [
    {"name": "Ear1", "components": [{"type": "Counter"}]},
    {"name": "Ear2", "components": [{"type": "Counter"}]}]})"));
  Counter* ear1 = On<Counter>("Ear1");
  Counter* ear2 = On<Counter>("Ear2");
  Event<Vec3> noise;
  std::vector<std::string> heard;
  noise.Subscribe([&](Vec3 p) { heard.push_back("ear1:" + std::to_string(int(p.x))); }, ear1);
  noise.Subscribe([&](Vec3 p) { heard.push_back("free:" + std::to_string(int(p.x))); });
  // Adds a listener while the list is being walked. The list has to bear that, and the newcomer
  // must not be called in the same walk.
  noise.Subscribe([&](Vec3 p) {
    heard.push_back("ear2:" + std::to_string(int(p.x)));
    noise.Subscribe([&](Vec3) { heard.push_back("late"); });  // joins from the next firing
  }, ear2);

  RemoveAtFrameEnd(ear1->sceneObject());
  noise.Fire({1, 0, 0});
  EXPECT_EQ(heard, (std::vector<std::string>{"ear1:1", "free:1", "ear2:1"})) << "still there until the frame ends";
  sim.Frame();
  heard.clear();
  noise.Fire({2, 0, 0});
  // The "late" heard here was added by the first firing. The second firing adds another one, which
  // would be heard only from a third.
  EXPECT_EQ(heard, (std::vector<std::string>{"free:2", "ear2:2", "late"}));

  // A guarded callback for an asynchronous service does nothing once its owner is gone.
  int got = 0;
  std::function<void(int)> done = Guarded<int>(ear2, std::function<void(int)>([&](int v) { got += v; }));
  std::function<void()> ping = Guarded<>(ear2, std::function<void()>([&] { got += 100; }));
  done(5);
  ping();
  EXPECT_EQ(got, 105);
  RemoveAtFrameEnd(ear2);  // the component alone
  done(1);
  EXPECT_EQ(got, 106) << "alive until the end of the frame";
  sim.Frame();
  done(7);
  ping();
  EXPECT_EQ(got, 106);
}

// A hook that loads a scene needs a scene folder of its own.
TEST(HookSceneLoadTest, AHookCallThatLoadsASceneStillCompletesItsWalk) {
  // This test does not use the RefsTest fixture and may be run alone, so it registers the types
  // and clears the trail itself.
  RegisterAll();
  Trail().clear();
  namespace fs = std::filesystem;
  // Declared before the engine, and so destroyed after it: the folder is there for as long as the
  // engine may read from it.
  TempDir root;
  fs::create_directories(fs::path(root.path()) / "scenes");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the engine looks for it.
  std::ofstream(fs::path(root.path()) / "scenes" / "Next.json")
      << R"({"objects": [{"name": "Arrival", "components": [{"type": "Counter", "label": "arrival"}]}]})";
  LogCapture log;
  Engine engine(EngineConfig{root.path(), true});
  ASSERT_TRUE(engine.LoadSceneText(R"({"objects": [
    {"name": "Door", "components": [{"type": "Relay", "next": "Next", "hook": [
      {"target": "Door", "component": "Relay", "method": "LoadNext"},
      {"target": "Door", "component": "Relay", "method": "Note", "arg": "after-load"},
      {"target": "Lamp", "method": "SetActivated", "arg": false}]}]},
    {"name": "Lamp", "components": [{"type": "Counter", "label": "lamp"}]}]})",
                                   "Start.json"))
      << engine.lastLoadError();
  Relay* door = FindObject("Door")->Get<Relay>();
  // Makes the hook fire from OnFrame, so the load is requested in the middle of a frame and not
  // between two frames.
  door->fireInUpdate = true;
  engine.Frame(1 / 60.f);
  // The Lamp was switched off by the last call and still gets its OnDestroyed when the old scene
  // goes.
  EXPECT_EQ(Trail(), (std::vector<std::string>{"load", "after-load", "lamp.OnDestroyed"}))
      << "the walk completes; the load takes effect at the end of the frame";
  EXPECT_EQ(Scenes::Current(), "Next");
  EXPECT_NE(FindObject("Arrival"), nullptr);
  EXPECT_EQ(FindObject("Door"), nullptr);
  EXPECT_EQ(log.Count("", true), 0);
}

}  // namespace
