// Locks, multi-part locks, escape routes and engines on the headless engine, with the player of
// CoreScene holding items the way the game gives them (HoldItem, then the 0.2 s take).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scripts/EngineTrigger.h"
#include "Scripts/ExitManager.h"
#include "Scripts/GameManager.h"
#include "Scripts/Lock.h"
#include "Scripts/MultiLock.h"
#include "platform/Clock.h"
#include "platform/Physics.h"
#include "platform/UI.h"
#include "support/CoreFixture.h"

using namespace dh;
using namespace dh::test;

namespace {

// Builds small scenes as JSON text, loads them beside CoreScene's own objects and works the locks,
// routes and engines in them by direct calls, key presses or moving the player. What is checked is
// the state left behind, the message on the HUD and the order in which hooks fire. LockJson
// splices `fields` in straight after the component type, so a non-empty one must begin with a
// comma, while `children` must be a whole JSON array. Each test fills `extra` before Load and
// looks objects up only after it, then subscribes to hooks before the action that fires them.
std::string LockJson(const std::string& name, Vec3 pos, const std::string& fields, const std::string& children = "[]") {
  return R"({"name": ")" + name + R"(", "layer": 8, "position": )" + Vec(pos) +
         R"(, "components": [{"type": "BoxCollider", "size": [0.3, 0.3, 0.3]}, {"type": "Lock")" + fields + R"(}], "children": )" +
         children + "}";
}

GameManager* Hub() { return GameManager::Instance(); }
Item* ItemAt(const std::string& path) { return Obj(path)->Get<Item>(); }
std::string Message() { return Obj("Canvas/HUD/DescriptionText")->Get<Text>()->text; }

// Runs 0.3 s because the take lasts 0.2 s; checked sooner, the item might not be in hand yet. A
// failed ASSERT returns from this helper only, not from the test that called it.
void Hold(Sim& sim, const std::string& path) {
  Hub()->HoldItem(ItemAt(path));
  sim.RunFor(0.3f);
  ASSERT_EQ(Hub()->GetCurrentItem(), ItemAt(path));
}

// One row of the table below. `handEmptyAfter` is also true when nothing was held to begin with,
// and an empty `prompt` means that no message may appear.
struct LockUse {
  const char* name;
  std::string lockFields;
  std::string held;  // item type in hand ("" for none)
  bool singleUse;
  bool opens;
  bool handEmptyAfter;
  const char* prompt;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in failure
// output in place of its raw bytes.
void PrintTo(const LockUse& c, std::ostream* os) { *os << c.name; }
class LockUses : public ::testing::TestWithParam<LockUse> {};

TEST_P(LockUses, ALockOpensWithItsItemOrAsALeverAndOtherwiseNamesWhatItNeeds) {
  const LockUse& c = GetParam();
  Sim sim;
  CoreScene s;
  s.extra = LockJson("Lock", {0, 1.2f, 3}, c.lockFields);
  // The field is written only for a reusable item; without it an item counts as single-use, which
  // the RightItemUsedUp row relies on.
  if (!c.held.empty())
    s.extra += ",\n" + ItemJson("Key", c.held, {2, 0.2f, 2}, 0, c.singleUse ? "" : R"(, "UnlockOnlyOnce": false)");
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  if (!c.held.empty()) Hold(sim, "Key");
  Lock* lock = Obj("Lock")->Get<Lock>();
  int fired = 0;
  lock->OnUnlock.Subscribe([&] { ++fired; });
  lock->Interact();
  EXPECT_EQ(lock->IsUnLocked, c.opens);
  EXPECT_EQ(fired, c.opens ? 1 : 0);
  // An opened lock loses its collider, so the player's ray can no longer find it; a refused one
  // keeps it and can be tried again.
  EXPECT_EQ(lock->Get<Collider>()->enabled(), !c.opens);
  EXPECT_EQ(Hub()->GetCurrentItem() == nullptr, c.handEmptyAfter);
  // The drop button is checked only where an item was really used up, since with nothing held at
  // the start it would prove nothing.
  if (c.handEmptyAfter && !c.held.empty()) {
    EXPECT_FALSE(Shown("Canvas/TouchControls/DropBtn"));
  }
  EXPECT_EQ(Message(), c.prompt);
}
// LeverWithAnItem holds a single-use key and still keeps it, because a lever asks for no item and
// so uses none up. RightItemKept and RightItemUsedUp differ only in `singleUse`, which alone
// decides whether the hand is empty afterwards. The prompt splits the type name into words:
// HelicopterManual becomes "Helicopter Manual".
INSTANTIATE_TEST_SUITE_P(
    Cases, LockUses,
    ::testing::Values(LockUse{"LeverEmptyHand", R"(, "IsLever": true)", "", true, true, true, ""},
                      LockUse{"LeverWithAnItem", R"(, "IsLever": true)", "PadlockKey", true, true, false, ""},
                      LockUse{"RightItemKept", R"(, "UnlockerItem": "PadlockKey")", "PadlockKey", false, true, false, ""},
                      LockUse{"RightItemUsedUp", R"(, "UnlockerItem": "PadlockKey")", "PadlockKey", true, true, true, ""},
                      LockUse{"WrongItem", R"(, "UnlockerItem": "HelicopterManual")", "CrowBar", true, false, false, "I need a Helicopter Manual"},
                      LockUse{"EmptyHand", R"(, "UnlockerItem": "APieceOfPicture")", "", true, false, true, "I need a A Piece Of Picture"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Lock, OpeningSetsTheFlagThenTheColliderThenTakesTheItemThenFiresTheHookThenRechecksTheRoute) {
  Sim sim;
  CoreScene s;
  s.extra = R"({"name": "Route", "components": [{"type": "ExitManager"}], "children": [)" +
            LockJson("Lock", {0, 1.2f, 3}, R"(, "UnlockerItem": "PadlockKey")") + "]},\n" + ItemJson("Key", "PadlockKey", {2, 0.2f, 2});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  Hold(sim, "Key");
  Lock* lock = Obj("Route/Lock")->Get<Lock>();
  ExitManager* route = Obj("Route")->Get<ExitManager>();
  // The scene text gives the lock no reference to its route. Being a child of the route object is
  // enough to link the two during loading.
  ASSERT_EQ(lock->Exitmanager.get(), route);
  std::vector<std::string> order;
  // The checks sit inside the hook because the order can be seen only from there: once Interact
  // returns, all the steps are done and the end state would look the same in any order.
  lock->OnUnlock.Subscribe([&] {
    order.push_back("hook");
    EXPECT_TRUE(lock->IsUnLocked);
    EXPECT_FALSE(lock->Get<Collider>()->enabled());
    EXPECT_EQ(Hub()->GetCurrentItem(), nullptr) << "the item is gone before the hook";
    EXPECT_FALSE(route->IsPlayerAbleToEscape) << "the route is checked after the hook";
  });
  route->OnAllLocksUnlocked.Subscribe([&] { order.push_back("route"); });
  lock->Interact();
  EXPECT_EQ(order, (std::vector<std::string>{"hook", "route"}));
  EXPECT_TRUE(route->IsPlayerAbleToEscape);
}

// The lever stands where the player's ray meets it, and the 0.1 s run lets the ray find it before
// the clock stops. With the scale at 0 the key must still act, as it is handled per frame and not
// by elapsed game time.
TEST(Lock, TheInteractKeyWhileTimeStandsStillOpensALeverOnce) {
  Sim sim;
  CoreScene s;
  s.extra = LockJson("Lever", {0, 1.4f, 1.2f}, R"(, "IsLever": true)");
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  Lock* lever = Obj("Lever")->Get<Lock>();
  int fired = 0;
  lever->OnUnlock.Subscribe([&] { ++fired; });
  sim.RunFor(0.1f);
  ASSERT_TRUE(ThePlayer()->CanInteract);
  Clock::SetScale(0);
  sim.PressKey(Keys::E);
  sim.Frame();
  sim.PressKey(Keys::E);
  sim.Frame();
  // The scale is set through a static call and not on this test's Sim, so it is put back before
  // the test ends.
  Clock::SetScale(1);
  EXPECT_EQ(fired, 1) << "its collider went off: the second press finds nothing to act on";
}

// Slots pair up by index: itemTypes[i] fills Unlocks[i] and shows ObjectToActivate[i]. The one
// Fuse fills slots 0 and 1 together and leaves slot 2, which the Wrench then fills to complete the
// lock.
TEST(MultiLock, OneItemFillsEverySlotOfItsTypeAndTheLastPartCompletesTheLockOnce) {
  Sim sim;
  CoreScene s;
  std::string slots = R"([{"name": "P0", "active": false}, {"name": "P1", "active": false}, {"name": "P2", "active": false}])";
  // The pictures start inactive, so seeing one shown proves that its slot was filled. "Key" and
  // "Wheel" are only object names here; the types that matter to the lock are Fuse and Wrench.
  s.extra = R"({"name": "Box", "layer": 8, "position": [0, 1.2, 3], "components": [{"type": "BoxCollider"},
      {"type": "MultiLock", "itemTypes": ["Fuse", "Fuse", "Wrench"], "ObjectToActivate": [{"ref": "Box/P0"}, {"ref": "Box/P1"}, {"ref": "Box/P2"}]}],
      "children": )" + slots + "},\n" + ItemJson("Key", "Fuse", {2, 0.2f, 2}) + ",\n" + ItemJson("Wheel", "Wrench", {-2, 0.2f, 2});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  MultiLock* box = Obj("Box")->Get<MultiLock>();
  ASSERT_EQ(box->Unlocks.size(), 3u);
  int fired = 0;
  box->OnAllUnlocked.Subscribe([&] {
    ++fired;
    EXPECT_TRUE(Shown("Box/P2")) << "the last part shows before the hook";
    EXPECT_EQ(Hub()->GetCurrentItem(), nullptr) << "the part is used up before the hook";
    EXPECT_FALSE(box->Get<Collider>()->enabled()) << "the collider goes off before the hook";
  });
  // With an empty hand the lock only gives its message. No slot changes, and the collider stays on
  // for the next try.
  box->Interact();
  EXPECT_EQ(Message(), "Something is missing here!") << "empty hand";
  Hold(sim, "Key");
  box->Interact();
  EXPECT_TRUE(box->Unlocks[0] && box->Unlocks[1]);
  EXPECT_FALSE(box->Unlocks[2]);
  EXPECT_TRUE(Shown("Box/P0") && Shown("Box/P1"));
  EXPECT_EQ(Hub()->GetCurrentItem(), nullptr) << "the single-use fuse is used up";
  EXPECT_EQ(fired, 0);
  EXPECT_TRUE(box->Get<Collider>()->enabled()) << "usable again until complete";
  Hold(sim, "Wheel");
  box->Interact();
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(box->CheckIfAllUnlocked());
  EXPECT_FALSE(box->Get<Collider>()->enabled());
}

// Two item types share a single ObjectToActivate entry, so slot 1 has no picture. Putting in the
// Fuse logs that once and still sets Unlocks[1]; otherwise the Wrench in slot 0 could never
// complete the lock.
TEST(MultiLock, ASlotWithoutItsObjectToActivateLogsAndSkipsOnlyThatPicture) {
  Sim sim;
  CoreScene s;
  s.extra = R"({"name": "Box", "layer": 8, "position": [0, 1.2, 3], "components": [{"type": "BoxCollider"},
      {"type": "MultiLock", "itemTypes": ["Wrench", "Fuse"], "ObjectToActivate": [{"ref": "Box/P0"}]}],
      "children": [{"name": "P0", "active": false}]},)" + ItemJson("Key", "Fuse", {2, 0.2f, 2}) + ",\n" +
            ItemJson("Wheel", "Wrench", {-2, 0.2f, 2});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  MultiLock* box = Obj("Box")->Get<MultiLock>();
  int fired = 0;
  box->OnAllUnlocked.Subscribe([&] { ++fired; });
  Hold(sim, "Key");
  box->Interact();
  EXPECT_EQ(sim.log().Count("slot 1 has no ObjectToActivate entry", true), 1);
  EXPECT_TRUE(box->Unlocks[1]);
  Hold(sim, "Wheel");
  box->Interact();
  EXPECT_TRUE(Shown("Box/P0"));
  EXPECT_EQ(fired, 1) << "the lock still completes";
}

TEST(Lock, PickingUpTheHelicopterManualOpensTheHelicopterLockAndItsRouteAndTheHandKeepsItsItem) {
  Sim sim;
  CoreScene s;
  s.extra = R"({"name": "HeliRoute", "components": [{"type": "ExitManager"}], "children": [)" +
            LockJson("HeliLock", {0, 1.2f, 6}, R"(, "UnlockerItem": "HelicopterManual")") + "]},\n" +
            ItemJson("Manual", "HelicopterManual", {2, 0.2f, 2}) + ",\n" + ItemJson("Key", "PadlockKey", {-2, 0.2f, 2});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  Lock* lock = Obj("HeliRoute/HeliLock")->Get<Lock>();
  ExitManager* route = Obj("HeliRoute")->Get<ExitManager>();
  // The test interacts with the manual and never with the lock, so the hub has to point at this
  // lock already when the manual is picked up.
  ASSERT_EQ(Hub()->HelicopterLock.get(), lock);
  int hook = 0, cleared = 0;
  lock->OnUnlock.Subscribe([&] { ++hook; });
  route->OnAllLocksUnlocked.Subscribe([&] { ++cleared; });
  Hold(sim, "Key");
  // The manual does not pass through the hand: it is switched off in the scene, its HUD icon
  // appears and the lock opens, all within this call.
  ItemAt("Manual")->Interact();
  EXPECT_TRUE(lock->IsUnLocked);
  EXPECT_EQ(hook, 1);
  EXPECT_EQ(cleared, 1) << "its route is re-evaluated";
  EXPECT_FALSE(Obj("Manual")->activeOwn());
  EXPECT_TRUE(Shown("Canvas/HUD/HelicopterIcon"));
  // Longer than the 0.2 s take, so a delayed swap of the held item would show up in the next
  // check.
  sim.RunFor(0.3f);
  EXPECT_EQ(Hub()->GetCurrentItem(), ItemAt("Key"));
}

// An empty list of locks would pass a plain "all are open" test, so a route without locks has to
// be treated as not clear. Of locks A, B and C the second route gathers A and C, because B sits
// under the inactive object; B staying shut therefore cannot block the route.
TEST(ExitManager, ARouteWithNoLocksIsNeverClearedAndOneWithAnInactiveLockDoesNotGatherIt) {
  Sim sim;
  CoreScene s;
  s.extra = R"({"name": "Empty", "components": [{"type": "ExitManager"}]},
    {"name": "Route", "components": [{"type": "ExitManager"}], "children": [)" +
            LockJson("A", {0, 1.2f, 6}, R"(, "IsLever": true)") + R"(, {"name": "Off", "active": false, "children": [)" +
            LockJson("B", {1, 1.2f, 6}, R"(, "IsLever": true)") + "]}, " + LockJson("C", {2, 1.2f, 6}, R"(, "IsLever": true)") + "]}";
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  ExitManager* empty = Obj("Empty")->Get<ExitManager>();
  int emptyFired = 0;
  empty->OnAllLocksUnlocked.Subscribe([&] { ++emptyFired; });
  empty->CanEscape();
  EXPECT_FALSE(empty->IsPlayerAbleToEscape);
  EXPECT_EQ(emptyFired, 0);
  ExitManager* route = Obj("Route")->Get<ExitManager>();
  ASSERT_EQ(route->Locks.size(), 2u) << "the lock under an inactive object is left out";
  int fired = 0;
  route->OnAllLocksUnlocked.Subscribe([&] { ++fired; });
  Obj("Route/C")->Get<Lock>()->Interact();
  EXPECT_FALSE(route->IsPlayerAbleToEscape);
  EXPECT_EQ(fired, 0);
  Obj("Route/A")->Get<Lock>()->Interact();
  EXPECT_TRUE(route->IsPlayerAbleToEscape) << "in any order, the last lock clears it";
  EXPECT_EQ(fired, 1);
  // CanEscape does not remember having fired, so a subscriber must cope with being called more
  // than once.
  route->CanEscape();
  EXPECT_EQ(fired, 2) << "every check that finds all open fires again";
}

// One row: where the player stands, what is in hand and whether ExitClear has been called, then
// the number of escapes and whether the trigger's message shows.
struct EngineStart {
  const char* name;
  bool inside;
  std::string held;  // item type in hand, "" for none
  bool cleared;
  int escapes;       // after two presses of K
  bool message;
};
void PrintTo(const EngineStart& c, std::ostream* os) { *os << c.name; }
class EngineStarts : public ::testing::TestWithParam<EngineStart> {};

TEST_P(EngineStarts, KStartsTheEngineOnlyInsideWithTheKeyOnceTheRouteIsClear) {
  const EngineStart& c = GetParam();
  Sim sim;
  CoreScene s;
  s.extra = R"({"name": "Engine", "layer": 2, "position": [0, 1, 10], "components": [{"type": "BoxCollider", "isVolume": true, "size": [2, 2, 2]},
      {"type": "EngineTrigger", "Message": "It needs its key", "Key": "BoatKey"}]})";
  if (!c.held.empty()) s.extra += ",\n" + ItemJson("Key", c.held, {2, 0.2f, 2});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  EngineTrigger* engine = Obj("Engine")->Get<EngineTrigger>();
  if (!c.held.empty()) Hold(sim, "Key");
  if (c.cleared) engine->ExitClear();
  if (c.inside) {
    // The volume is 2 m wide around (0, 1, 10), so it spans z 9 to 11 and y 0 to 2, and the player
    // lands well inside. The short run gives physics time to report the entry.
    ThePlayer()->transform()->SetPosition({0, 1.4f, 10});
    sim.RunFor(0.1f);
    EXPECT_TRUE(engine->isthistrigger);
    EXPECT_TRUE(Shown("Canvas/TouchControls/StartEngineBtn"));
  }
  int escapes = 0;
  engine->OnCanEscape.Subscribe([&] { ++escapes; });
  // Two presses show that starting is not a one-time event: TwiceWithTheKey expects 2 escapes, and
  // the refused rows stay at 0 both times.
  for (int i = 0; i < 2; ++i) {
    sim.PressKey(Keys::K);
    sim.Frame();
  }
  EXPECT_EQ(escapes, c.escapes);
  EXPECT_EQ(Message() == "It needs its key", c.message);
}
// Outside holds the right key on a cleared route and still gets neither a start nor a message,
// since K does nothing away from the volume. BeforeExitClear has the right key too, but gets the
// same message as a wrong item.
INSTANTIATE_TEST_SUITE_P(Cases, EngineStarts,
                         ::testing::Values(EngineStart{"Outside", false, "BoatKey", true, 0, false},
                                           EngineStart{"EmptyHand", true, "", true, 0, true},
                                           EngineStart{"WrongItem", true, "PadlockKey", true, 0, true},
                                           EngineStart{"BeforeExitClear", true, "BoatKey", false, 0, true},
                                           EngineStart{"TwiceWithTheKey", true, "BoatKey", true, 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The engine is armed in two ways, by the Simulate calls and by the player really entering the
// volume. Both set the same flag, so each is switched on and off in turn. Moving back to z 0 puts
// the player 9 m short of the volume's near face.
TEST(EngineTrigger, LeavingTheVolumeOrSimulatedExitDisarmsTheEngine) {
  Sim sim;
  CoreScene s;
  s.extra = R"({"name": "Engine", "layer": 2, "position": [0, 1, 10], "components": [{"type": "BoxCollider", "isVolume": true, "size": [2, 2, 2]},
      {"type": "EngineTrigger", "Key": "BoatKey"}]})";
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  EngineTrigger* engine = Obj("Engine")->Get<EngineTrigger>();
  engine->SimulateEnterTrigger();
  EXPECT_TRUE(engine->isthistrigger && Shown("Canvas/TouchControls/StartEngineBtn"));
  engine->SimulateExitTrigger();
  EXPECT_FALSE(engine->isthistrigger || Shown("Canvas/TouchControls/StartEngineBtn"));
  ThePlayer()->transform()->SetPosition({0, 1.4f, 10});
  sim.RunFor(0.1f);
  EXPECT_TRUE(engine->isthistrigger);
  ThePlayer()->transform()->SetPosition({0, 1.4f, 0});
  sim.RunFor(0.1f);
  EXPECT_FALSE(engine->isthistrigger);
}

}  // namespace
