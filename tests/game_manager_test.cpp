// The hub: the scene singleton, the layout draw, the message line, the music, the hand (taking,
// dropping, shooting, consuming), the helicopter manual and the vehicle keys.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Scripts/Bullet.h"
#include "Scripts/InOutManager.h"
#include "Scripts/Lock.h"
#include "engine/audio/AudioLog.h"
#include "platform/Random.h"
#include "platform/Clock.h"
#include "support/CoreFixture.h"

using namespace dh;
using namespace dh::test;

namespace {

// Asks for the instance at each call instead of keeping a pointer, because loading another scene
// replaces the manager or leaves none.
GameManager* GM() { return GameManager::Instance(); }
// The path must name an object that exists: Obj gives null for a missing one, and the result is
// dereferenced at once.
Item* ItemOf(const std::string& path) { return Obj(path)->Get<Item>(); }
// Hand models lie under this path and bear the name of their world item, so "Key" is the item in
// the world and kHand + "Key" its model in the hand.
const std::string kHand = "Spawn/Player/Camera/CamPos/Hand/";


// Counts matching entries since the log was last cleared. A test that expects an exact number
// therefore calls AudioLog::Clear() before it loads its scene.
int Plays(const std::string& source, const std::string& clip) {
  int n = 0;
  for (const AudioLog::Entry& e : AudioLog::Of(source))
    if (e.clip == clip) ++n;
  return n;
}

// ---- the scene singleton ----

const char* kTwoManagers = R"({"objects": [
  {"name": "First", "components": [{"type": "GameManager"}]},
  {"name": "Second", "components": [{"type": "GameManager"}]}]})";

// Loading creates both managers, and the duplicate lives on until the frame ends. Its ItemIndex is
// therefore read before the first Frame, and the pointer is not used after it.
TEST(GameManagerSingleton, TheFirstOfTwoStaysAndTheOthersObjectIsGoneAtTheEndOfTheFrame) {
  Sim sim;
  ASSERT_TRUE(sim.Load(kTwoManagers)) << sim.lastError();
  ASSERT_TRUE(GM());
  EXPECT_EQ(GM()->sceneObject()->name, "First");
  GameManager* second = Obj("Second")->Get<GameManager>();
  EXPECT_GE(second->ItemIndex, 0) << "the duplicate's own creation step still ran";
  EXPECT_LE(second->ItemIndex, 2);
  sim.Frame();
  EXPECT_EQ(Obj("Second"), nullptr);
  EXPECT_EQ(GM()->sceneObject()->name, "First");
  ASSERT_TRUE(Obj("First"));
}

TEST(GameManagerSingleton, AbsentWithoutOneAndANewSceneRegistersAfresh) {
  Sim sim;
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "Nothing"}]})"));
  EXPECT_EQ(GM(), nullptr) << "an earlier scene's manager reads as absent once destroyed";
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "GameManager", "components": [{"type": "GameManager"}]}]})"));
  GameManager* first = GM();
  ASSERT_TRUE(first);
  // Loads over a scene whose manager is still registered. A duplicate is removed at the end of a
  // frame, so the two frames below give a wrong removal time to show.
  ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "GameManager", "components": [{"type": "GameManager"}]}]})"));
  sim.Frames(2);
  ASSERT_TRUE(GM()) << "the new scene's manager is not taken for a duplicate";
  EXPECT_TRUE(Obj("GameManager"));
  EXPECT_EQ(Obj("GameManager")->Get<GameManager>(), GM());
}

// Repeats the manager's draw in the test: seed with the low 32 bits of the ticks, then draw from 0
// to 2, the upper bound 3 being excluded.
TEST(GameManagerLayout, TheLayoutIsDrawnFromTheClockOnCreation) {
  std::vector<int> seen(3, 0);
  for (int64_t ticks : {638400000000000000LL, 638400000000000001LL, 638400000000012345LL, 1234LL, 99999999999LL,
                        77LL, 638400000123456789LL, 5LL}) {
    LocalClock::SetFixedTicks(ticks);
    // The mask matters for ticks beyond 32 bits: 99999999999 is 23 times 2^32 plus 1215752191, so
    // the seed is 1215752191.
    Random::Seed(static_cast<int32_t>(static_cast<uint32_t>(ticks & 0xffffffff)));
    // This draw moves the generator on, so the manager is expected to reach the same number by
    // seeding afresh from the fixed ticks, not by drawing on from here.
    int expected = Random::Between(0, 3);
    Sim sim;
    ASSERT_TRUE(sim.Load(R"({"objects": [{"name": "GameManager", "components": [{"type": "GameManager"}]}]})"));
    EXPECT_EQ(GM()->ItemIndex, expected) << "ticks " << ticks;
    ASSERT_GE(GM()->ItemIndex, 0);
    ASSERT_LE(GM()->ItemIndex, 2);
    ++seen[size_t(GM()->ItemIndex)];
    sim.RunFor(1);
    EXPECT_EQ(GM()->ItemIndex, expected) << "it does not change during the play-through";
  }
  // The fixed ticks are not tied to a Sim, so they are released here for the tests that run later
  // in the same process.
  LocalClock::ClearFixedTicks();
}

// ---- message line and music ----

TEST(GameManagerMessages, AMessageShowsForFiveSecondsAndANewerOneGetsItsFullFive) {
  // The two messages overlap on purpose. The first would end at 5 s, which is 2 s into the second;
  // if its timer still ran, the line would be gone by the check at 7.9 s.
  Sim sim;
  CoreScene s;
  // A target in view, so the ray leaves the message line alone.
  s.extra = R"({"name": "Lamp", "layer": 8, "position": [0, 1.4, 1.2], "components": [
    {"type": "BoxCollider", "size": [0.3, 0.3, 0.3]}, {"type": "SimpleInteractable"}]})";
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  sim.RunFor(0.1f);
  // Confirms that the view ray has found the lamp; otherwise the ray could change the message line
  // and the timings below would prove nothing.
  ASSERT_TRUE(ThePlayer()->CanInteract);
  Text* line = GM()->DescriptionText.get();
  GM()->ShowDescriptiontext("I need a Fuse");
  EXPECT_TRUE(Shown("Canvas/HUD/DescriptionText"));
  EXPECT_EQ(line->text, "I need a Fuse");
  sim.RunFor(3);
  GM()->ShowDescriptiontext("Hand Wheel");
  sim.RunFor(4.9f);
  EXPECT_TRUE(Shown("Canvas/HUD/DescriptionText")) << "7.9 s after the first, 4.9 s after the second";
  EXPECT_EQ(line->text, "Hand Wheel");
  sim.RunFor(0.2f);
  EXPECT_FALSE(Shown("Canvas/HUD/DescriptionText"));
  EXPECT_EQ(line->text, "");
}

// Each start is bracketed: silent at 4.9 s and playing at 5.1 s, first after the scene loads and
// then after a request.
TEST(GameManagerMusic, TheAmbientMusicStartsFiveSecondsAfterTheSceneAndOnEveryRequest) {
  AudioLog::Clear();
  Sim sim;
  CoreScene s;
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  sim.RunFor(4.9f);
  EXPECT_FALSE(GM()->AmbientMusicAS->isPlaying());
  sim.RunFor(0.2f);
  EXPECT_TRUE(GM()->AmbientMusicAS->isPlaying());
  ASSERT_EQ(Plays("Music", "AmbientMusic"), 1);
  // The music must be stopped first, or isPlaying would stay true from the first start and hide a
  // missing delay.
  GM()->AmbientMusicAS->Stop();
  GM()->PlayAmbientMusic();
  sim.RunFor(4.9f);
  EXPECT_FALSE(GM()->AmbientMusicAS->isPlaying());
  sim.RunFor(0.2f);
  EXPECT_TRUE(GM()->AmbientMusicAS->isPlaying());
  EXPECT_EQ(Plays("Music", "AmbientMusic"), 2);
}

// ---- the hand ----

struct HandTest : ::testing::Test {
  Sim sim;
  CoreScene s;
  // Only describes the scene; each test loads it itself and can clear logs or add objects first.
  // Key and Wheel lie ahead, 0.4 to either side, so a test can turn from one to the other, while
  // Crate lies behind.
  void SetUp() override {
    s.extra = ItemJson("Key", "PadlockKey", {-0.4f, 0.1f, 1.2f}) + "," + ItemJson("Wheel", "HandWheel", {0.4f, 0.1f, 1.2f}) +
              "," + ItemJson("Crate", "Wrench", {0, 0.1f, -1.2f});  // no hand model
  }
};

// Being held and being in the hand are two steps: CurrentItem changes with the pick-up, while the
// hand model appears and the world item hides only when the take ends.
TEST_F(HandTest, APickUpIsHeldAtOnceAndReachesTheHandAfterTwoTenthsOfASecond) {
  AudioLog::Clear();
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  PickUp(sim, "Key");
  Item* key = ItemOf("Key");
  EXPECT_EQ(GM()->CurrentItem.get(), key) << "held at once";
  EXPECT_EQ(GM()->GetCurrentItem(), key);
  EXPECT_EQ(Plays("GameManager", "ItemPickup"), 1);
  double taken = Clock::GameTime();
  // Checks before each frame, so the last check falls before 0.18 s and keeps a margin to the 0.2
  // s mark.
  while (Clock::GameTime() - taken < 0.18) {
    EXPECT_FALSE(Shown(kHand + "Key")) << "not before 0.2 s";
    EXPECT_TRUE(Shown("Key"));
    sim.Frame();
  }
  // The loop ends at 0.18 s or just after, so this reaches at least 0.23 s, past the end of the
  // take.
  sim.RunFor(0.05f);
  EXPECT_TRUE(Shown(kHand + "Key"));
  EXPECT_FALSE(Shown("Key"));
  EXPECT_TRUE(key->Rb->kinematic());
  EXPECT_TRUE(Shown("Canvas/TouchControls/DropBtn"));
  EXPECT_FALSE(Shown("Canvas/TouchControls/ShootBtn"));
}

TEST_F(HandTest, ASecondPickUpInsideTheTakeKeepsTheFirstOutOfTheHand) {
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  PickUp(sim, "Key");
  double taken = Clock::GameTime();
  PickUp(sim, "Wheel");
  // Guards the setup: had the second pick-up come after 0.2 s, the key would already be in the
  // hand and the test would check another case.
  ASSERT_LT(Clock::GameTime() - taken, 0.2);
  EXPECT_EQ(GM()->CurrentItem.get(), ItemOf("Wheel"));
  // Looks at every frame because a model that appeared briefly and was hidden again would escape a
  // single check at the end.
  for (int i = 0; i < 30; ++i) {
    sim.Frame();
    EXPECT_FALSE(Shown(kHand + "Key")) << "the first item's hand model never shows";
  }
  EXPECT_TRUE(Shown("Key")) << "the first item stays in the world";
  EXPECT_FALSE(ItemOf("Key")->Rb->kinematic());
  EXPECT_TRUE(Shown(kHand + "Wheel"));
  EXPECT_FALSE(Shown("Wheel"));
}

// Q comes right after the pick-up, while the take is still pending. The hand empties in that
// frame, and the 0.5 s that follow outlast the 0.2 s, so a take that was not called off would
// show.
TEST_F(HandTest, DroppingInsideTheTakeKeepsTheItemOutOfTheHand) {
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  PickUp(sim, "Key");
  sim.PressKey(Keys::Q);
  sim.Frame();
  EXPECT_EQ(GM()->CurrentItem.get(), nullptr);
  sim.RunFor(0.5f);
  EXPECT_FALSE(Shown(kHand + "Key"));
  EXPECT_TRUE(Shown("Key"));
  EXPECT_FALSE(Shown("Canvas/TouchControls/DropBtn"));
}

TEST_F(HandTest, TakingASecondItemThrowsTheFirstFromTheHandAlongTheView) {
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  PickUp(sim, "Key");
  // Unlike in the two tests before, the take is allowed to finish, so the key is really in the
  // hand when the wheel is taken.
  sim.RunFor(0.5f);
  Face(Obj("Wheel")->transform()->position());
  sim.RunFor(0.1f);
  // The hand's position and the view direction are read before E, because the same frame hides the
  // hand model and puts the key back into the world.
  Vec3 hand = Obj(kHand + "Key")->transform()->position();
  Vec3 forward = ThePlayer()->CamPos->forward();
  sim.PressKey(Keys::E);
  sim.Frame();
  EXPECT_EQ(GM()->CurrentItem.get(), ItemOf("Wheel"));
  Item* key = ItemOf("Key");
  EXPECT_TRUE(Shown("Key"));
  EXPECT_FALSE(Shown(kHand + "Key"));
  EXPECT_LT(Distance(key->transform()->position(), hand), 0.05f);
  // One step of known length before the velocity is read. The throw is twice the forward vector,
  // so a forward.x of 0.3 should give 0.6, within 0.05; the vertical part is not compared.
  sim.engine().Frame(0.02f);
  Vec3 v = key->Rb->velocity();
  EXPECT_NEAR(v.x, forward.x * 2, 0.05f);
  EXPECT_NEAR(v.z, forward.z * 2, 0.05f);
  sim.RunFor(0.3f);
  EXPECT_TRUE(Shown(kHand + "Wheel"));
}

TEST_F(HandTest, AnItemWithoutHandModelIsLoggedStaysInTheWorldAndCanBeLetGo) {
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  Vec3 where = Obj("Crate")->transform()->position();
  PickUp(sim, "Crate");
  // Clears what loading and picking up logged, so the single message counted below must come from
  // the end of the take.
  sim.log().Clear();
  sim.RunFor(0.3f);
  // The name and "Couldn't" stand together without a space in the logged text, and the match
  // depends on that.
  EXPECT_EQ(sim.log().Count("The item CrateCouldn't be found in player hand, check the names or parent the item to the hand",
                            true),
            1);
  EXPECT_EQ(GM()->CurrentItem.get(), ItemOf("Crate")) << "still named as held";
  EXPECT_TRUE(Shown("Crate"));
  EXPECT_FALSE(ItemOf("Crate")->Rb->kinematic());
  EXPECT_FALSE(Shown("Canvas/TouchControls/DropBtn"));
  // Both buttons are switched on by hand, since the drop button was already hidden and a drop that
  // hides nothing would otherwise pass.
  GM()->DropBtn->SetActivated(true);  // as if shown by an earlier item
  GM()->ShootBtn->SetActivated(true);
  sim.PressKey(Keys::Q);
  sim.Frame();
  EXPECT_EQ(GM()->CurrentItem.get(), nullptr) << "the hand empties all the same";
  EXPECT_FALSE(Shown("Canvas/TouchControls/DropBtn"));
  EXPECT_FALSE(Shown("Canvas/TouchControls/ShootBtn"));
  sim.RunFor(0.5f);
  EXPECT_LT(Distance(Obj("Crate")->transform()->position(), where), 0.02f) << "it stays where it lies";
}

TEST_F(HandTest, GetRideOfItemConsumesOnlyTheHeldItem) {
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  PickUp(sim, "Key");
  sim.RunFor(0.5f);
  // The wheel was never picked up, so this call must leave the held key and its hand model as they
  // are.
  GM()->GetRideOfItem(ItemOf("Wheel"));
  EXPECT_EQ(GM()->CurrentItem.get(), ItemOf("Key")) << "not the held item: nothing";
  EXPECT_TRUE(Shown(kHand + "Key"));
  GM()->GetRideOfItem(ItemOf("Key"));
  EXPECT_EQ(GM()->CurrentItem.get(), nullptr);
  EXPECT_FALSE(Shown(kHand + "Key"));
  EXPECT_FALSE(Shown("Canvas/TouchControls/DropBtn"));
  // Were the consumed key still held, Q would put it back into the world; the second that follows
  // gives it time to appear.
  sim.PressKey(Keys::Q);
  sim.RunFor(1);
  EXPECT_FALSE(Shown("Key")) << "the world item stays hidden";
}

TEST_F(HandTest, TheHelicopterManualOpensTheLockShowsTheIconAndNeverEntersTheHand) {
  for (bool withLock : {true, false}) {
    SCOPED_TRACE(withLock ? "with a helicopter lock" : "without one");
    Sim sim;
    // Works on a copy of the fixture's description, so the lock added in the first round does not
    // carry over into the second.
    CoreScene s = this->s;
    s.extra += "," + ItemJson("Manual", "HelicopterManual", {0, 0.1f, 1.2f});
    if (withLock)
      s.extra += R"(,{"name": "HeliLock", "position": [10, 1, 10], "components": [{"type": "BoxCollider"},
          {"type": "Lock", "UnlockerItem": "HelicopterManual",
           "OnUnlock": [{"target": "Hatch", "method": "SetActivated", "arg": false}]}]},
        {"name": "Hatch"})";
    ASSERT_TRUE(s.Load(sim)) << sim.lastError();
    EXPECT_EQ(bool(GM()->HelicopterLock), withLock) << "the lock registers itself";
    // Fills the hand first, so the checks below can show that the manual neither replaces nor
    // drops the held item.
    PickUp(sim, "Key");
    sim.RunFor(0.5f);
    sim.log().Clear();
    PickUp(sim, "Manual");
    EXPECT_FALSE(Shown("Manual"));
    EXPECT_TRUE(Shown("Canvas/HUD/HelicopterIcon"));
    EXPECT_EQ(GM()->CurrentItem.get(), ItemOf("Key")) << "the hand keeps what it held";
    sim.RunFor(0.5f);
    EXPECT_TRUE(Shown(kHand + "Key"));
    EXPECT_FALSE(Shown("Key"));
    EXPECT_EQ(sim.log().Count("", true), 0) << "no error";
    if (withLock) {
      Lock* lock = Obj("HeliLock")->Get<Lock>();
      EXPECT_TRUE(lock->IsUnLocked);
      EXPECT_FALSE(Obj("HeliLock")->Get<Collider>()->enabled());
      EXPECT_FALSE(Shown("Hatch")) << "its OnUnlock ran";
    }
  }
}

// ---- weapons in the hand ----

struct WeaponRig {
  Sim sim;
  CoreScene s;
  Item* gun = nullptr;
  // handModel sets the case: a model with a muzzle, one without, or one under another name. An
  // ASSERT that fails here returns from Load only, not from the calling test, and it needs the
  // void return type.
  void Load(const std::string& type, const std::string& handModel) {
    s.hand = handModel;
    s.extra = ItemJson("Gun", type, {0, 0.1f, 1.2f}, 0, R"(, "IsWeapon": true, "MaxAmo": 3)") + "," +
              R"({"name": "Dart", "position": [5, 0.1, 5], "components": [
                {"type": "PhysicsBody"}, {"type": "BoxCollider", "size": [0.05, 0.05, 0.2]},
                {"type": "Bullet", "WeaponType": "StunGun", "BulletForce": 20}]},
              {"name": "Target", "layer": 9, "position": [0, 1.5, 6], "components": [{"type": "BoxCollider", "size": [4, 4, 0.2]}]})";
    ASSERT_TRUE(s.Load(sim)) << sim.lastError();
    gun = ItemOf("Gun");
    PickUp(sim, "Gun");
    // Outlasts the 0.2 s take, so the gun's hand model, if there is one, is in place before the
    // test goes on.
    sim.RunFor(0.5f);
    ASSERT_EQ(GM()->CurrentItem.get(), gun);
  }
  // Loads the gun directly, without picking up the dart. The gun must be empty beforehand, as
  // exactly one round is expected afterwards.
  void LoadDart() {
    gun->AddBullet(Obj("Dart")->Get<Bullet>());
    ASSERT_EQ(gun->Amo, 1);
  }
};

// The muzzle visual changes within AddBullet, so it is checked at once, while the button is
// refreshed by the frame and needs a Frame before each check.
TEST(Weapon, TheShootButtonFollowsTheAmmunitionAndFWithoutAmmunitionDoesNothing) {
  WeaponRig r;
  AudioLog::Clear();
  r.Load("StunGun", HandModel("Gun", true));
  r.sim.Frame();
  EXPECT_FALSE(Shown("Canvas/TouchControls/ShootBtn"));
  r.sim.PressKey(Keys::F);
  r.sim.Frame();
  EXPECT_EQ(Plays("GameManager", "StunGunSFX"), 0);
  r.LoadDart();
  EXPECT_TRUE(Shown(kHand + "Gun/Muzzle")) << "the loaded bullet shows in the hand";
  r.sim.Frame();
  EXPECT_TRUE(Shown("Canvas/TouchControls/ShootBtn"));
  // Zeroes the count without a shot, so the button must follow Amo itself and not the act of
  // firing.
  r.gun->Amo = 0;
  r.sim.Frame();
  EXPECT_FALSE(Shown("Canvas/TouchControls/ShootBtn")) << "hidden every frame while Amo is 0";
}

// The drop must win over the shot: the round stays in the gun, the dart stays hidden and neither
// weapon sound plays.
TEST(Weapon, QAndFInOneFrameDropTheWeaponWithoutAShot) {
  WeaponRig r;
  AudioLog::Clear();
  r.Load("StunGun", HandModel("Gun", true));
  r.LoadDart();
  r.sim.Frame();
  r.sim.PressKey(Keys::Q);
  r.sim.PressKey(Keys::F);
  r.sim.Frame();
  EXPECT_EQ(GM()->CurrentItem.get(), nullptr);
  EXPECT_TRUE(Shown("Gun"));
  EXPECT_EQ(r.gun->Amo, 1) << "no shot";
  EXPECT_FALSE(Shown("Dart"));
  EXPECT_EQ(Plays("GameManager", "StunGunSFX") + Plays("GameManager", "ShotgunSFX"), 0);
  EXPECT_FALSE(Shown("Canvas/TouchControls/ShootBtn"));
  EXPECT_FALSE(Shown("Canvas/TouchControls/DropBtn"));
}

TEST(Weapon, FFiresTheLoadedBulletFromTheMuzzleTowardTheViewAndPlaysTheWeaponsSound) {
  struct Case {
    const char* type;
    const char* sound;
    const char* other;
  };
  for (const Case& c : {Case{"StunGun", "StunGunSFX", "ShotgunSFX"}, Case{"Shotgun", "ShotgunSFX", "StunGunSFX"}}) {
    SCOPED_TRACE(c.type);
    // Cleared for each weapon, since the counts below expect exactly one play of its own sound and
    // none of the other's.
    AudioLog::Clear();
    WeaponRig t;  // one scene per weapon
    t.Load(c.type, HandModel("Gun", true));
    t.LoadDart();
    // Look level at the target wall 6 m ahead.
    ThePlayer()->CameraControl->Get<CameraController>()->SetLookAngles(0, 0);
    t.sim.Frame();
    Transform* muzzle = Obj(kHand + "Gun/Muzzle")->transform();
    // Taken before the shot, because firing the last bullet hides the muzzle and the launch point
    // is compared with this position.
    Vec3 from = muzzle->position();
    // The wall is centred at z = 6 and 0.2 thick, so the view meets its near face at 5.9, at
    // camera height.
    Vec3 aim = {0, ThePlayer()->CamPos->position().y, 5.9f};
    t.sim.PressKey(Keys::F);
    t.sim.Frame();
    SceneObject* dart = Obj("Dart");
    EXPECT_TRUE(dart->activeOwn());
    EXPECT_LT(Distance(dart->transform()->position(), from), 0.05f) << "leaves from the muzzle";
    EXPECT_EQ(t.gun->Amo, 0);
    EXPECT_TRUE(t.gun->bullets.empty());
    EXPECT_FALSE(Shown(kHand + "Gun/Muzzle")) << "the last bullet is gone from the hand";
    EXPECT_EQ(Plays("GameManager", c.sound), 1);
    EXPECT_EQ(Plays("GameManager", c.other), 0);
    t.sim.engine().Frame(0.02f);
    Vec3 v = dart->Get<Bullet>()->rgbody->velocity();
    // The expected speed is the BulletForce of 20 over one step of 0.02 s, which is 0.4. The
    // direction runs from the muzzle to the aim point, as the muzzle need not lie on the view's
    // line.
    Vec3 want = (aim - from).Normalized() * (20 * 0.02f);
    EXPECT_NEAR(v.x, want.x, 0.02f) << "toward the point under the view's centre";
    EXPECT_NEAR(v.z, want.z, 0.02f);
  }
}

// Both places that need the muzzle report it: loading the dart logs the first message and the shot
// the second. The log is not cleared in between, so the count goes from 1 to 2.
TEST(Weapon, WithoutAMuzzleChildTheShotIsSkippedAndLogged) {
  WeaponRig r;
  AudioLog::Clear();
  r.Load("StunGun", HandModel("Gun", false));
  r.sim.log().Clear();
  r.LoadDart();
  EXPECT_EQ(r.sim.log().Count("has no first child", true), 1) << "the loaded-bullet visual cannot show";
  r.sim.Frame();
  r.sim.PressKey(Keys::F);
  r.sim.Frame();
  EXPECT_EQ(r.gun->Amo, 1) << "nothing fired";
  EXPECT_FALSE(Shown("Dart"));
  EXPECT_EQ(Plays("GameManager", "StunGunSFX"), 0);
  EXPECT_EQ(r.sim.log().Count("has no first child", true), 2);
  EXPECT_EQ(GM()->CurrentItem.get(), r.gun);
  r.sim.PressKey(Keys::Q);
  r.sim.Frame();
  EXPECT_EQ(GM()->CurrentItem.get(), nullptr) << "it can still be dropped";
  EXPECT_TRUE(Shown("Gun"));
}

TEST(Weapon, WithoutAHandModelShootingAndTheVisualAreSkipped) {
  WeaponRig r;
  AudioLog::Clear();
  // The only hand model is named "Other", so the take finds none for Gun and logs that during
  // Load.
  r.Load("Shotgun", HandModel("Other", true));
  EXPECT_EQ(r.sim.log().Count("The item GunCouldn't be found in player hand", true), 1);
  // Clearing the log does not make the message new again: the failed shot below must add no
  // further line.
  r.sim.log().Clear();
  r.LoadDart();  // the bullet's kind does not matter to the gun
  r.sim.Frame();
  r.sim.PressKey(Keys::F);
  r.sim.Frame();
  EXPECT_EQ(r.gun->Amo, 1);
  EXPECT_EQ(Plays("GameManager", "ShotgunSFX"), 0);
  // Said once, not at every shot: the repeats are counted.
  EXPECT_EQ(r.sim.log().Count("The item GunCouldn't be found in player hand", true), 0);
}

// ---- the test scene ----

TEST(CoreTestScene, EachLayoutHoldsOneItemOfEveryKindWithItsHandModelAndTheKeyLiesAheadInAll) {
  for (int layout = 0; layout < 3; ++layout) {
    SCOPED_TRACE("layout " + std::to_string(layout));
    Sim sim;
    ASSERT_TRUE(sim.OpenScene("CoreTest")) << sim.lastError();
    // Replaces the drawn layout before the first frame; after that frame only the items of the
    // chosen layout are left.
    GM()->ItemIndex = layout;
    sim.Frame();
    std::vector<std::string> kinds;
    for (Item* item : FindAll<Item>()) {
      EXPECT_EQ(item->combination, layout) << item->sceneObject()->path();
      kinds.push_back(Item::TypeName(item->itemtype));
    }
    // Sorted because the order in which FindAll returns items does not matter here; the expected
    // list is alphabetical.
    std::sort(kinds.begin(), kinds.end());
    EXPECT_EQ(kinds, (std::vector<std::string>{"CrowBar", "Fuse", "HandWheel", "HelicopterManual", "PadlockKey",
                                               "StunGun", "Wrench"}));
    EXPECT_EQ(FindAll<Bullet>().size(), 1u);
    ASSERT_TRUE(GM()->HelicopterLock) << "the helicopter lock registers itself";
    ASSERT_TRUE(GM()->audioSource);
    // From here the log covers only the hand lookups, so one error means that an item has no hand
    // model.
    sim.log().Clear();
    for (Item* item : FindAll<Item>()) {
      if (item->itemtype == Item::ItemType::HelicopterManual) continue;  // never held
      EXPECT_TRUE(GM()->GetHandItem(item)) << item->sceneObject()->name;
      item->sceneObject()->SetActivated(true);  // GetHandItem hid it
    }
    GM()->clearHand();
    EXPECT_EQ(sim.log().Count("", true), 0) << "every item has its hand model";
    Item* key = nullptr;
    for (Item* item : FindAll<Item>())
      if (item->itemtype == Item::ItemType::PadlockKey) key = item;
    ASSERT_TRUE(key);
    sim.RunFor(1);
    // The key's position is read after the second has passed, so the view turns to where the key
    // lies now.
    Face(key->transform()->position());
    sim.RunFor(0.1f);
    EXPECT_EQ(ThePlayer()->CurrentInteractableInsight.get(), key) << "the key lies within reach ahead of the spawn";
  }
}

// ---- vehicles ----

struct VehicleTest : ::testing::Test {
  Sim sim;
  CoreScene s;
  int in = 0, out = 0;
  // The boat's volume is 3 wide around (8, 1, 0), so x runs from 6.5 to 9.5: Walk to x = 8 is
  // inside and to x = 0 outside. BoatCam starts hidden, so seeing it means that someone got in.
  void SetUp() override {
    s.extra = ItemJson("Key", "PadlockKey", {-0.4f, 0.1f, 1.2f}) + "," + R"(
      {"name": "Boat", "position": [8, 1, 0], "components": [
        {"type": "BoxCollider", "isVolume": true, "size": [3, 3, 3]}, {"type": "InOutManager",
         "CameraControl": {"ref": "BoatCam"}}]},
      {"name": "BoatCam", "active": false})";
    ASSERT_TRUE(s.Load(sim)) << sim.lastError();
    InOutManager* boat = Obj("Boat")->Get<InOutManager>();
    // Two separate sprites, so that comparing pointers later tells which one each button received.
    boat->SpriteIn = std::make_shared<Sprite>();
    boat->SpriteOut = std::make_shared<Sprite>();
    boat->OnGettingIn.Subscribe([this] { ++in; });
    boat->OnGettingOut.Subscribe([this] { ++out; });
  }
  // Moves the player in one jump, then runs 0.2 s so that entering or leaving a volume is noticed
  // before the next check.
  void Walk(Vec3 to) {
    ThePlayer()->mover->Warp(to);
    sim.RunFor(0.2f);
  }
  // Runs exactly one frame, so the checks after a key press see what that frame did.
  void Press(int key) {
    sim.PressKey(key);
    sim.Frame();
  }
};

TEST_F(VehicleTest, GettingInAndOutSwitchesCameraBodyButtonsAndHooks) {
  PickUp(sim, "Key");
  sim.RunFor(0.5f);
  Press(Keys::I);
  EXPECT_EQ(in, 0) << "no vehicle volume registered: I does nothing";
  Walk({8, 1.5f, 0});
  InOutManager* boat = Obj("Boat")->Get<InOutManager>();
  ASSERT_EQ(GM()->CurrentInOutManager.get(), boat);
  EXPECT_TRUE(Shown("Canvas/TouchControls/GetInBtn"));
  EXPECT_EQ(Obj("Canvas/TouchControls/GetInBtn")->Get<PictureSwitcher>()->neutral, boat->SpriteIn);
  EXPECT_EQ(Obj("Canvas/TouchControls/GetOutBtn")->Get<PictureSwitcher>()->neutral, boat->SpriteOut);

  Press(Keys::I);
  EXPECT_EQ(in, 1);
  EXPECT_TRUE(Shown("BoatCam"));
  EXPECT_FALSE(Shown("Spawn/Player"));
  EXPECT_FALSE(Shown("Canvas/TouchControls/JoystickBtn"));
  EXPECT_FALSE(Shown("Canvas/TouchControls/InteractBtn"));
  EXPECT_FALSE(Shown("Canvas/TouchControls/GetInBtn"));
  EXPECT_TRUE(Shown("Canvas/TouchControls/GetOutBtn"));
  EXPECT_FALSE(Shown("Canvas/TouchControls/DropBtn"));
  EXPECT_EQ(GM()->CurrentItem.get(), ItemOf("Key")) << "the item stays held";
  // Getting in hides the player's body inside the volume. The manager must keep its vehicle all
  // the same, since the O below needs it to get out.
  sim.RunFor(0.5f);
  EXPECT_EQ(GM()->CurrentInOutManager.get(), boat) << "hiding the body is not leaving the volume";

  Press(Keys::O);
  EXPECT_EQ(out, 1);
  EXPECT_FALSE(Shown("BoatCam"));
  EXPECT_TRUE(Shown("Spawn/Player"));
  EXPECT_TRUE(Shown("Canvas/TouchControls/JoystickBtn"));
  EXPECT_TRUE(Shown("Canvas/TouchControls/GetInBtn"));
  EXPECT_FALSE(Shown("Canvas/TouchControls/GetOutBtn"));
  EXPECT_TRUE(Shown("Canvas/TouchControls/DropBtn")) << "an item is held";

  Press(Keys::O);
  EXPECT_EQ(out, 2) << "O in the volume without getting in still runs GetOut";

  Walk({0, 1.5f, -4});
  EXPECT_EQ(GM()->CurrentInOutManager.get(), nullptr);
  EXPECT_FALSE(Shown("Canvas/TouchControls/GetInBtn"));
  Press(Keys::I);
  Press(Keys::O);
  EXPECT_EQ(in, 1);
  EXPECT_EQ(out, 2);
}

}  // namespace
