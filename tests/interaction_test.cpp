// The interaction contract's small members and the presence triggers: SimpleInteractable,
// SimpleTrigger (projectiles), VellTrigger (the player), and the locks and ammunition pick-ups
// as far as the hub relies on them.
#include <gtest/gtest.h>

#include "Scripts/Bullet.h"
#include "Scripts/Lock.h"
#include "Scripts/SimpleInteractable.h"
#include "engine/audio/AudioLog.h"
#include "support/CoreFixture.h"

using namespace dh;
using namespace dh::test;

namespace {

// Counts the hook calls it receives.
class Tally : public Script {
 public:
  int enter = 0, exit = 0, hit = 0;
  void Enter() { ++enter; }
  void Exit() { ++exit; }
  void Hit() { ++hit; }
  // Scene hooks find these methods by text, as in "method": "Hit", so the names registered here
  // must stay equal to the ones written in the scene strings below.
  static void Describe(ClassBuilder<Tally>& c) {
    c.Method("Enter", &Tally::Enter).Method("Exit", &Tally::Exit).Method("Hit", &Tally::Hit);
  }
};

GameManager* GM() { return GameManager::Instance(); }
// Looked up afresh on each call and used unchecked: the loaded scene must hold an object named
// Tally, which Load puts first in the extra objects.
Tally* TheTally() { return Obj("Tally")->Get<Tally>(); }
Item* ItemOf(const std::string& path) { return Obj(path)->Get<Item>(); }

// gtest builds a new fixture object for each test, so simulator, scene and Tally counts start
// over; within one test the counts add up and are never reset.
struct InteractionTest : ::testing::Test {
  static void SetUpTestSuite() {
    // SetUpTestSuite runs again when gtest repeats the tests in one process. The static flag
    // outlives the suite and keeps the class from being registered a second time.
    static bool registered = false;
    if (!registered) Registry::Register<Tally>("Tally");
    registered = true;
  }
  Sim sim;
  CoreScene s;
  // Replaces s.extra as a whole. A comma follows the Tally object, so the argument must hold at
  // least one further object and neither begin nor end with a comma. A failed ASSERT here leaves
  // only this helper; the calling test goes on.
  void Load(const std::string& extra) {
    s.extra = R"({"name": "Tally", "components": [{"type": "Tally"}]},)" + extra;
    ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  }
  // Aims at the object's own position and then lets time pass, because what the player can
  // interact with is worked out while the simulation runs, not when the view is set.
  void Look(const std::string& path, float seconds = 0.1f) {
    Face(Obj(path)->transform()->position());
    sim.RunFor(seconds);
  }
  // The key only has an effect in a simulated frame, so one runs before the caller checks the
  // result.
  void Press(int key) {
    sim.PressKey(key);
    sim.Frame();
  }
  // Checking CanInteract before the key separates "not in reach" from "in reach but not taken".
  // The 0.3 s let the pick-up play out before the test looks elsewhere.
  void PickUp(const std::string& path) {
    Look(path);
    ASSERT_TRUE(ThePlayer()->CanInteract) << path;
    Press(Keys::E);
    sim.RunFor(0.3f);
  }
};

// The two hook entries take different forms: a method of a component, and SetActivated on the
// object itself with an argument. Bulb starts inactive, so its showing proves that the second
// entry ran too.
TEST_F(InteractionTest, ASimpleInteractableShowsTheIconAndFiresItsHookOnE) {
  Load(R"({"name": "Switch", "layer": 8, "position": [0, 1.4, 1.2], "components": [
      {"type": "BoxCollider", "size": [0.3, 0.3, 0.3]},
      {"type": "SimpleInteractable", "OnInteract": [{"target": "Tally", "component": "Tally", "method": "Hit"},
                                                    {"target": "Bulb", "method": "SetActivated", "arg": true}]}]},
    {"name": "Bulb", "active": false})");
  Look("Switch");
  EXPECT_TRUE(Shown("Canvas/HUD/InteractionImage"));
  EXPECT_FALSE(Shown("Canvas/HUD/DescriptionText")) << "no text";
  EXPECT_EQ(TheTally()->hit, 0) << "announcing changes nothing";
  Press(Keys::E);
  EXPECT_EQ(TheTally()->hit, 1);
  EXPECT_TRUE(Shown("Bulb"));
  // Both operations are public: a hook elsewhere may call them by name.
  EXPECT_TRUE(CallMethod(Obj("Switch")->Get<SimpleInteractable>(), "Interact"));
  // One count from the key and one from the call by name, which needs neither a look nor a key
  // press.
  EXPECT_EQ(TheTally()->hit, 2);
}

// A shootable button and a presence volume side by side, a dart and a crate to throw at them.
const char* kVolumes = R"(
  {"name": "Button", "position": [4, 1, 0], "components": [{"type": "BoxCollider", "isVolume": true, "size": [1, 2, 1]},
    {"type": "SimpleTrigger", "OnButtonHit": [{"target": "Tally", "component": "Tally", "method": "Hit"}]}]},
  {"name": "Porch", "position": [-4, 1, 0], "components": [{"type": "BoxCollider", "isVolume": true, "size": [2, 2, 2]},
    {"type": "VellTrigger", "OnEnter": [{"target": "Tally", "component": "Tally", "method": "Enter"}],
                            "OnExit": [{"target": "Tally", "component": "Tally", "method": "Exit"}]}]},
  {"name": "Dart", "position": [0, 1, 8], "components": [{"type": "PhysicsBody", "affectedByGravity": false},
    {"type": "BoxCollider", "size": [0.05, 0.05, 0.2]}, {"type": "Bullet", "WeaponType": "StunGun"}]},
  {"name": "Shell", "position": [2, 1, 8], "components": [{"type": "PhysicsBody", "affectedByGravity": false}, {"type": "Bullet"}],
   "children": [{"name": "Case", "components": [{"type": "BoxCollider", "size": [0.05, 0.05, 0.1]}]}]},
  {"name": "Crate", "position": [4, 1, 8], "components": [{"type": "PhysicsBody", "affectedByGravity": false},
    {"type": "BoxCollider", "size": [0.3, 0.3, 0.3]}, {"type": "Item", "itemtype": "Wrench"}]})";

TEST_F(InteractionTest, AShootableButtonFiresForEveryProjectileEntryAndForNothingElse) {
  Load(kVolumes);
  // Moves a body by hand from outside the button's box to its middle and out again. The box is 1
  // deep around z 0, so it ends at z 0.5 and z 3 is clear of it. Each stop needs simulated time,
  // or the physics would not see the overlap begin and end. Finishing outside is what makes a
  // second call a new entry.
  auto through = [&](const std::string& body, float x) {
    Transform* t = Obj(body)->transform();
    t->SetPosition({x, 1, 3});
    sim.RunFor(0.1f);
    t->SetPosition({x, 1, 0});
    sim.RunFor(0.1f);
    t->SetPosition({x, 1, 3});
    sim.RunFor(0.1f);
  };
  through("Dart", 4);
  EXPECT_EQ(TheTally()->hit, 1);
  through("Dart", 4);
  EXPECT_EQ(TheTally()->hit, 2) << "twice in, twice fired; leaving does nothing";
  through("Crate", 4);
  through("Shell", 4);
  EXPECT_EQ(TheTally()->hit, 2) << "an item, and a bullet whose collider sits on a child, fire nothing";
  // x 4 is inside the button's box but far from the porch, which spans x -5 to -3, so neither hook
  // may count anything.
  ThePlayer()->mover->Warp({4, 1.4f, 0});
  sim.RunFor(0.3f);
  EXPECT_EQ(TheTally()->hit, 2) << "the player walking in fires nothing";
  EXPECT_EQ(TheTally()->enter + TheTally()->exit, 0);
}

TEST_F(InteractionTest, APresenceVolumeFiresOnThePlayersBodyEnteringAndLeavingOnly) {
  Load(kVolumes);
  // Both bodies go into the middle of the porch and back out to z 8, so a wrong reaction to either
  // edge would show in enter or exit.
  for (const char* body : {"Dart", "Crate"}) {
    Obj(body)->transform()->SetPosition({-4, 1, 0});
    sim.RunFor(0.1f);
    Obj(body)->transform()->SetPosition({-4, 1, 8});
    sim.RunFor(0.1f);
  }
  EXPECT_EQ(TheTally()->enter, 0) << "other bodies fire nothing";
  EXPECT_EQ(TheTally()->exit, 0);
  ThePlayer()->mover->Warp({-4, 1.4f, 0});
  sim.RunFor(0.2f);
  EXPECT_EQ(TheTally()->enter, 1);
  EXPECT_EQ(TheTally()->exit, 0);
  // A whole second covers many physics steps; a trigger that fired per step instead of per entry
  // would push the count above 1.
  sim.RunFor(1);
  EXPECT_EQ(TheTally()->enter, 1) << "standing inside fires nothing more";
  ThePlayer()->mover->Warp({0, 1.4f, 0});
  sim.RunFor(0.2f);
  EXPECT_EQ(TheTally()->exit, 1);
  EXPECT_EQ(TheTally()->hit, 0);
}

// ---- locks ----

const char* kLocks = R"(
  {"name": "Padlock", "layer": 8, "position": [-0.5, 1.4, 1.2], "components": [{"type": "BoxCollider", "size": [0.3, 0.3, 0.3]},
    {"type": "Lock", "UnlockerItem": "CrowBar", "OnUnlock": [{"target": "Tally", "component": "Tally", "method": "Hit"}]}]},
  {"name": "Lever", "layer": 8, "position": [0.5, 1.4, 1.2], "components": [{"type": "BoxCollider", "size": [0.3, 0.3, 0.3]},
    {"type": "Lock", "IsLever": true, "OnUnlock": [{"target": "Tally", "component": "Tally", "method": "Enter"}]}]})";

// The object names do not give the kinds: Wheel is of kind CrowBar, the one Padlock's UnlockerItem
// asks for, while Key is a PadlockKey and has to be refused. Both lie behind the player, at
// negative z, away from the locks.
TEST_F(InteractionTest, ALockAsksForItsItemThenOpensWithItAndASingleUseItemLeavesTheHand) {
  Load(std::string(kLocks) + "," + ItemJson("Key", "PadlockKey", {-0.4f, 0.1f, -1.2f}) + "," +
       ItemJson("Wheel", "CrowBar", {0.4f, 0.1f, -1.2f}));
  Look("Padlock");
  EXPECT_TRUE(Shown("Canvas/HUD/InteractionImage"));
  Press(Keys::E);
  EXPECT_EQ(GM()->DescriptionText->text, "I need a Crow Bar") << "empty hand";
  PickUp("Key");
  Look("Padlock");
  Press(Keys::E);
  EXPECT_EQ(GM()->DescriptionText->text, "I need a Crow Bar") << "the wrong item";
  EXPECT_EQ(GM()->CurrentItem.get(), ItemOf("Key")) << "stays in the hand";
  // Picked up with Key still in the hand, so this also goes through taking an item while holding
  // another.
  PickUp("Wheel");
  Look("Padlock");
  Press(Keys::E);
  Lock* lock = Obj("Padlock")->Get<Lock>();
  EXPECT_TRUE(lock->IsUnLocked);
  EXPECT_EQ(TheTally()->hit, 1);
  EXPECT_EQ(GM()->CurrentItem.get(), nullptr) << "used up";
  EXPECT_FALSE(Shown("Canvas/TouchControls/DropBtn"));
  EXPECT_FALSE(Shown("Spawn/Player/Camera/CamPos/Hand/Wheel"));
  // The view still points at the padlock; the time lets CanInteract be worked out again now that
  // the lock is open.
  sim.RunFor(0.1f);
  EXPECT_FALSE(ThePlayer()->CanInteract) << "its collider is off: out of the ray's reach";
}

// The two locks report to different counters, the lever to enter and the padlock to hit, so one
// Tally can tell them apart. The lever comes first because the wheel must still be in the hand for
// the padlock.
TEST_F(InteractionTest, AKeptItemStaysInTheHandAndALeverOpensWithAnything) {
  Load(std::string(kLocks) + "," + ItemJson("Wheel", "CrowBar", {0.4f, 0.1f, -1.2f}, 0, R"(, "UnlockOnlyOnce": false)"));
  PickUp("Wheel");
  Look("Lever");
  Press(Keys::E);
  EXPECT_EQ(TheTally()->enter, 1);
  EXPECT_TRUE(Obj("Lever")->Get<Lock>()->IsUnLocked);
  EXPECT_EQ(GM()->CurrentItem.get(), ItemOf("Wheel")) << "a lever uses up nothing";
  Look("Padlock");
  Press(Keys::E);
  EXPECT_EQ(TheTally()->hit, 1);
  EXPECT_EQ(GM()->CurrentItem.get(), ItemOf("Wheel")) << "not single-use: kept";
  EXPECT_TRUE(Shown("Spawn/Player/Camera/CamPos/Hand/Wheel"));
}

// ---- ammunition pick-ups ----

TEST_F(InteractionTest, APickUpLoadsOnlyItsOwnWeaponAndAsksForItOtherwise) {
  AudioLog::Clear();
  Load(ItemJson("Gun", "StunGun", {-0.4f, 0.1f, 1.2f}, 0, R"(, "IsWeapon": true, "MaxAmo": 1)") + "," +
       ItemJson("Key", "Shotgun", {-0.4f, 0.1f, -1.2f}, 0, R"(, "IsWeapon": true, "MaxAmo": 2)") + "," + R"(
    {"name": "Dart", "layer": 8, "position": [0.4, 0.1, 1.2], "components": [{"type": "PhysicsBody"},
      {"type": "BoxCollider", "size": [0.2, 0.2, 0.2]}, {"type": "Bullet", "WeaponType": "StunGun"}]},
    {"name": "Dart2", "layer": 8, "position": [0.8, 0.1, 1.0], "components": [{"type": "PhysicsBody"},
      {"type": "BoxCollider", "size": [0.2, 0.2, 0.2]}, {"type": "Bullet", "WeaponType": 1}]})");
  Look("Dart");
  EXPECT_EQ(GM()->DescriptionText->text, "Stun Gun Bullet");
  Press(Keys::E);
  EXPECT_EQ(GM()->DescriptionText->text, "I need a Stun Gun") << "empty hand";
  PickUp("Key");  // the shotgun (named Key: its hand model)
  Look("Dart");
  Press(Keys::E);
  EXPECT_EQ(GM()->DescriptionText->text, "I need a Stun Gun") << "the other weapon";
  EXPECT_EQ(ItemOf("Key")->Amo, 0);
  PickUp("Gun");
  // Taken once both weapons are picked up, so the checks below measure growth only: one more sound
  // for Dart, and none for Dart2.
  int pickups = int(AudioLog::Of("GameManager").size());
  Look("Dart");
  Press(Keys::E);
  Item* gun = ItemOf("Gun");
  EXPECT_EQ(gun->Amo, 1);
  // Fatal, because the next line reads element 0, which an empty list would not have.
  ASSERT_EQ(gun->bullets.size(), 1u);
  // Compares addresses: the gun refers to the very Bullet component of the scene object, which can
  // still be found by name after it is hidden.
  EXPECT_EQ(gun->bullets[0].get(), Obj("Dart")->Get<Bullet>());
  EXPECT_FALSE(Shown("Dart"));
  EXPECT_TRUE(Shown("Spawn/Player/Camera/CamPos/Hand/Gun/Muzzle")) << "the loaded bullet shows in the hand";
  EXPECT_EQ(int(AudioLog::Of("GameManager").size()), pickups + 1) << "the pick-up sound";
  // MaxAmo is 1 and Dart filled it, so this second dart meets a full gun.
  Look("Dart2");
  Press(Keys::E);
  EXPECT_EQ(gun->Amo, 1) << "full: nothing stored";
  EXPECT_TRUE(Shown("Dart2")) << "a dart picked up by a full stun gun stays where it lies";
  EXPECT_EQ(int(AudioLog::Of("GameManager").size()), pickups + 1) << "and nothing plays";
}

}  // namespace
