// Firearms and ammunition on the headless engine: loading, the stack, firing toward the point
// under the view's centre, shells that vanish, darts that stick to an enemy and come back.
#include <gtest/gtest.h>

#include <string>

#include "Scripts/Bullet.h"
#include "Scripts/EnemyAI.h"
#include "Scripts/GameManager.h"
#include "Scripts/Item.h"
#include "Scripts/Player.h"
#include "platform/Physics.h"
#include "platform/UI.h"
#include "support/EnemyFixture.h"

using namespace dh;
using namespace dh::test;

namespace {

// The text is one complete JSON object without a trailing comma, so callers join several with
// ",\n". `weapon` becomes the bullet's WeaponType, which decides the gun it loads into; name and
// weapon are pasted in unescaped and must hold no quotes.
std::string BulletJson(const std::string& name, const std::string& weapon, Vec3 pos) {
  return R"({"name": ")" + name + R"(", "layer": 8, "position": )" + Vec(pos) + R"(, "components": [
    {"type": "PhysicsBody", "mass": 0.05}, {"type": "SphereCollider", "radius": 0.05},
    {"type": "Bullet", "WeaponType": ")" + weapon + R"(", "BulletForce": 20}]})";
}
// The hand models of CoreScene: "Gun" and "Dart" have a muzzle.
std::string Weapons() {
  // Object names and weapon types differ here: the object "Gun" is the StunGun and takes darts,
  // while the object "Dart" is the Shotgun and takes shells. Tests pass the object name to Hold
  // and the type to BulletJson.
  return ItemJson("Gun", "StunGun", {3, 0.2f, -3}, 0, R"(, "IsWeapon": true, "MaxAmo": 2)") + ",\n" +
         ItemJson("Dart", "Shotgun", {-3, 0.2f, -3}, 0, R"(, "IsWeapon": true, "MaxAmo": 2)");
}
// The object must exist in the loaded scene, since the result of Obj is used without a check.
Item* Weapon(const std::string& name) { return Obj(name)->Get<Item>(); }
Bullet* Ammo(const std::string& name) { return Obj(name)->Get<Bullet>(); }
GameManager* Hub() { return GameManager::Instance(); }
void Hold(Sim& sim, const std::string& name) {
  Hub()->HoldItem(Weapon(name));
  sim.RunFor(0.3f);
}
// Runs a single frame after the key press, so a caller sees the bullet just as it leaves: still in
// flight and with its launch velocity.
void Fire(Sim& sim) {
  sim.PressKey(Keys::F);
  sim.Frame();
}

TEST(Weapons, DartsFlyLastInFirstOutAndTheLoadedBulletShowsWhileAnyIsLeft) {
  Sim sim;
  CoreScene s;
  s.extra = Weapons() + ",\n" + BulletJson("D1", "StunGun", {1, 0.1f, 2}) + ",\n" + BulletJson("D2", "StunGun", {-1, 0.1f, 2});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  Hold(sim, "Gun");
  Item* gun = Weapon("Gun");
  Ammo("D1")->Interact();
  Ammo("D2")->Interact();
  Ammo("D2")->Interact();  // the same dart again: not a second entry
  EXPECT_EQ(gun->Amo, 2);
  ASSERT_EQ(gun->bullets.size(), 2u);
  EXPECT_FALSE(Obj("D1")->activeOwn() || Obj("D2")->activeOwn()) << "loaded bullets are inactive";
  // A loaded bullet is switched off but not hung under the gun; it stays a root object.
  EXPECT_EQ(Obj("D1")->transform()->parent(), nullptr);
  sim.Frame();
  EXPECT_TRUE(Shown("Canvas/TouchControls/ShootBtn"));
  EXPECT_TRUE(Shown("Spawn/Player/Camera/CamPos/Hand/Gun/Muzzle"));
  Fire(sim);
  EXPECT_TRUE(Obj("D2")->activeOwn()) << "the last loaded flies first";
  EXPECT_FALSE(Obj("D1")->activeOwn());
  EXPECT_EQ(gun->Amo, 1);
  EXPECT_TRUE(Shown("Spawn/Player/Camera/CamPos/Hand/Gun/Muzzle"));
  EXPECT_TRUE(Ammo("D2")->inFlight());
  Fire(sim);
  EXPECT_TRUE(Obj("D1")->activeOwn());
  EXPECT_EQ(gun->Amo, 0);
  // The muzzle follows the count: shown at 2 and at 1, hidden once the second shot brings Amo to
  // 0.
  EXPECT_FALSE(Shown("Spawn/Player/Camera/CamPos/Hand/Gun/Muzzle"));
  Fire(sim);
  EXPECT_EQ(gun->Amo, 0) << "an empty gun fires nothing";
}

TEST(Weapons, AmmunitionAsksForItsOwnWeaponWhateverElseIsHeld) {
  Sim sim;
  CoreScene s;
  s.extra = Weapons() + ",\n" + BulletJson("D1", "StunGun", {1, 0.1f, 2}) + ",\n" + BulletJson("S1", "Shotgun", {-1, 0.1f, 2});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  Hold(sim, "Dart");  // the shotgun
  Ammo("D1")->Interact();
  // The message spells the type "StunGun" as two words, whereas "Shotgun" reads the same in both
  // places.
  EXPECT_EQ(Obj("Canvas/HUD/DescriptionText")->Get<Text>()->text, "I need a Stun Gun");
  // A refused bullet stays active in the scene, so it can still be picked up with the right
  // weapon.
  EXPECT_TRUE(Obj("D1")->activeOwn());
  Hold(sim, "Gun");
  Ammo("S1")->Interact();
  EXPECT_EQ(Obj("Canvas/HUD/DescriptionText")->Get<Text>()->text, "I need a Shotgun");
}

TEST(Weapons, AShotAtOpenSkyFliesTowardThePointAHundredMetresAheadOfTheView) {
  Sim sim;
  CoreScene s;
  s.extra = Weapons() + ",\n" + BulletJson("D1", "StunGun", {1, 0.1f, 2});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  Hold(sim, "Gun");
  Ammo("D1")->Interact();
  Face({0, 30, 40});  // up into the empty sky
  sim.Frame();
  // Muzzle and aim point are read before the shot, from the pose it starts from. The expected
  // direction runs from the muzzle, not from the camera, to the point 100 m along the view, so the
  // offset of the hand is part of the result.
  Vec3 muzzle = Obj("Spawn/Player/Camera/CamPos/Hand/Gun/Muzzle")->transform()->position();
  Transform* cam = ThePlayer()->CamPos.get();
  Vec3 aim = cam->position() + cam->forward() * 100.0f;
  Fire(sim);
  Vec3 v = Ammo("D1")->rgbody->velocity();
  Vec3 want = (aim - muzzle).Normalized();
  // A dot product above 0.999 allows about 2.5 degrees between the two directions.
  EXPECT_GT(Dot(v.Normalized(), want), 0.999f);
}

TEST(Weapons, AFiredShellVanishesOnAGroundFloorALyingOneStaysAndAMissedDartLiesReadyAgain) {
  Sim sim;
  CoreScene s;
  s.extra = Weapons() + ",\n" + BulletJson("S1", "Shotgun", {1, 0.1f, 2}) + ",\n" + BulletJson("S2", "Shotgun", {1.5f, 0.1f, 2}) + ",\n" +
            BulletJson("D1", "StunGun", {-1, 0.1f, 2});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  // The shells start with their centre at 0.1 and a radius of 0.05, so they drop about 0.05 m;
  // half a second is ample for S2 to touch the floor without having been fired.
  sim.RunFor(0.5f);
  EXPECT_TRUE(Obj("S2")->activeOwn()) << "a shell lying on the floor is ammunition, not a shot";
  Hold(sim, "Dart");
  Ammo("S1")->Interact();
  Face({0, 0, 4});  // at the floor
  sim.Frame();
  Fire(sim);
  sim.RunFor(1);
  EXPECT_FALSE(Obj("S1")->activeOwn()) << "the fired shell is gone";
  Hold(sim, "Gun");
  Ammo("D1")->Interact();
  // The view has not been turned since the shell was fired, so the dart goes at the same spot on
  // the floor.
  Fire(sim);
  sim.RunFor(1.5f);
  ASSERT_TRUE(Obj("D1")->activeOwn()) << "the dart lies where it landed";
  EXPECT_FALSE(Ammo("D1")->inFlight());
  Ammo("D1")->Interact();
  EXPECT_EQ(Weapon("Gun")->Amo, 1) << "and loads again";
}

TEST(Weapons, ADartStunsTheEnemyRidesOnItsHeadAndDropsAtTheSpawnPointWhenItGetsUp) {
  Sim sim;
  // Zorva stands 3 m ahead, 2 m from its spawn; its sight is short so it does not notice.
  CoreScene s = EnemyScene({EnemyJson("Zorva", {2, 0, 3}, R"(, "MaxSightDistance": 0.5, "MaxOutTime": 3)")}, {"Zorva"},
                           Weapons() + ",\n" + BulletJson("D1", "StunGun", {1, 0.1f, 2}));
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  EnemyAI* e = Enemy("Zorva");
  // Moved after loading so that its spawn point stays at x = 2. The 2 m between the two places let
  // the last checks tell a drop at the spawn point from one where it was hit.
  e->transform()->SetPosition({0, 0, 3});
  sim.Frame();
  Hold(sim, "Gun");
  Bullet* d1 = Ammo("D1");
  d1->Interact();
  Face({0, 1.2f, 3});
  sim.Frame();
  Fire(sim);
  sim.RunFor(0.6f);
  ASSERT_EQ(e->currentstate, EnemyAI::State::Chocked) << "the dart stunned it";
  // The transform is kept because the dart later leaves this path, and looking it up there again
  // would find nothing.
  Transform* dart = Obj("ZorvaSpawn/Zorva/D1") ? Obj("ZorvaSpawn/Zorva/D1")->transform() : nullptr;
  ASSERT_NE(dart, nullptr) << "the dart rides on the parent of the enemy's head";
  // While it rides along, the dart is kinematic, so gravity does not pull it off; it becomes
  // dynamic again when the enemy gets up and then falls.
  EXPECT_TRUE(d1->rgbody->kinematic());
  EXPECT_FALSE(e->Get<Collider>()->enabled());
  // The hit came within the 0.6 s already run, so 3 s more outlasts the MaxOutTime of 3 wherever
  // in that span it landed.
  sim.RunFor(3);
  EXPECT_EQ(e->currentstate, EnemyAI::State::Idle);
  EXPECT_EQ(dart->parent(), nullptr) << "it fell off";
  EXPECT_FALSE(d1->rgbody->kinematic());
  sim.RunFor(1.5f);
  // The limit of 0.8 m leaves room for the dart to roll or bounce, yet is well short of the 2 m to
  // where the enemy was struck.
  EXPECT_LT(Flat(dart->position(), {2, 0, 3}), 0.8f) << "at the spawn point, not where the enemy was struck";
  EXPECT_LT(dart->position().y, 0.3f) << "on the floor";
}

TEST(Weapons, ADartOnAStunnedEnemyCanBeTakenBackAndThenNothingDropsWhenItGetsUp) {
  Sim sim;
  CoreScene s = EnemyScene({EnemyJson("Zorva", {0, 0, 1.8f}, R"(, "MaxSightDistance": 0.5, "MaxOutTime": 3)")}, {"Zorva"},
                           Weapons() + ",\n" + BulletJson("D1", "StunGun", {1, 0.1f, -1}));
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  EnemyAI* e = Enemy("Zorva");
  Hold(sim, "Gun");
  Bullet* d1 = Ammo("D1");
  d1->Interact();
  Face({0, 1.1f, 1.8f});
  sim.Frame();
  Fire(sim);
  sim.RunFor(0.3f);
  ASSERT_EQ(e->currentstate, EnemyAI::State::Chocked);
  // IsBelow asks about the object tree, not about height: the dart now hangs somewhere under the
  // enemy's transform.
  ASSERT_TRUE(d1->transform()->IsBelow(e->transform()));
  Face(d1->transform()->position());
  sim.RunFor(0.1f);
  ASSERT_EQ(ThePlayer()->CurrentInteractableInsight.get(), d1) << "the stuck dart is still a pick-up";
  sim.PressKey(Keys::E);
  sim.Frame();
  EXPECT_EQ(Weapon("Gun")->Amo, 1);
  EXPECT_FALSE(d1->transform()->IsBelow(e->transform())) << "it left the enemy";
  // Long enough for the stun of 3 s to end while the dart is back in the gun; the enemy getting up
  // must not pull it out again.
  sim.RunFor(3);
  EXPECT_EQ(e->currentstate, EnemyAI::State::Idle);
  EXPECT_FALSE(sim.log().Contains("a dart drops"));
  EXPECT_FALSE(d1->sceneObject()->activeOwn()) << "still loaded";
}

TEST(Weapons, AShellStunsTheEnemyAsLongAsADartAndVanishes) {
  Sim sim;
  // MaxOutTime is left out here, unlike in the dart tests, so the enemy's default stun time
  // applies.
  CoreScene s = EnemyScene({EnemyJson("Zorva", {0, 0, 3}, R"(, "MaxSightDistance": 0.5)")}, {"Zorva"},
                           Weapons() + ",\n" + BulletJson("S1", "Shotgun", {1, 0.1f, 2}));
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  EnemyAI* e = Enemy("Zorva");
  Hold(sim, "Dart");
  Ammo("S1")->Interact();
  Face({0, 1.2f, 3});
  sim.Frame();
  Fire(sim);
  sim.RunFor(0.6f);
  EXPECT_EQ(e->currentstate, EnemyAI::State::Chocked);
  EXPECT_FALSE(Obj("S1")->activeOwn());
  // The tolerance of 1 is wider than the 0.6 s played since the shot, so time already taken off
  // the stun would still pass.
  EXPECT_NEAR(e->outTime, 120.0f, 1.0f) << "both weapons stun alike";
}

}  // namespace
