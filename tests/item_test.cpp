// Items: their kinds and prompts, the layout variants, throwing, the landing noise and the
// recovery from water, on the real engine (Bullet physics, the headless audio recorder).
#include <gtest/gtest.h>

#include <vector>

#include "Scripts/Bullet.h"
#include "engine/audio/AudioLog.h"
#include "support/CoreFixture.h"

using namespace dh;
using namespace dh::test;

namespace {

GameManager* GM() { return GameManager::Instance(); }
// Uses the lookup's result unchecked, so the path must name an object of the scene loaded last.
Item* ItemOf(const std::string& path) { return Obj(path)->Get<Item>(); }


// Looks level along +Z and presses Q.
void ThrowForward(Sim& sim, float vertical = 0) {
  // The horizontal angle is fixed at 0; only the vertical one varies. A frame runs before Q so
  // that the camera has turned by the time the throw reads its direction.
  ThePlayer()->CameraControl->Get<CameraController>()->SetLookAngles(vertical, 0);
  sim.Frame();
  sim.PressKey(Keys::Q);
  sim.Frame();
}

// Counts over everything recorded since the last AudioLog::Clear, so callers clear first. Entries
// carry the bare clip name, "GroundHit", although the scenes give "Audio/GroundHit.wav".
int GroundHitPlays(const std::string& source) {
  int n = 0;
  for (const AudioLog::Entry& e : AudioLog::Of(source))
    if (e.clip == "GroundHit" && e.oneShot) ++n;
  return n;
}

// ---------------------------------------------------------------------------------------------

TEST(ItemTypes, EveryKindPromptsItsNameAsWordsOnTheMessageLine) {
  struct Case {
    Item::ItemType type;
    const char* name;
    const char* prompt;
  };
  // The rows stand in the order of the enum, since the loop compares each index with the enum
  // value: StunGun is row 20 and must have the value 20. A new kind goes in at its enum position.
  const Case cases[] = {
      {Item::ItemType::BoatKey, "BoatKey", "Boat Key"},
      {Item::ItemType::BoatSteeringWheel, "BoatSteeringWheel", "Boat Steering Wheel"},
      {Item::ItemType::CrowBar, "CrowBar", "Crow Bar"},
      {Item::ItemType::CuttingPlier, "CuttingPlier", "Cutting Plier"},
      {Item::ItemType::DoorHandle, "DoorHandle", "Door Handle"},
      {Item::ItemType::DuctTape, "DuctTape", "Duct Tape"},
      {Item::ItemType::Fuse, "Fuse", "Fuse"},
      {Item::ItemType::Gasoline, "Gasoline", "Gasoline"},
      {Item::ItemType::HandWheel, "HandWheel", "Hand Wheel"},
      {Item::ItemType::HelicopterKey, "HelicopterKey", "Helicopter Key"},
      {Item::ItemType::HelicopterManual, "HelicopterManual", "Helicopter Manual"},
      {Item::ItemType::PadlockKey, "PadlockKey", "Padlock Key"},
      {Item::ItemType::APieceOfPicture, "APieceOfPicture", "A Piece Of Picture"},
      {Item::ItemType::PieceOfPicture, "PieceOfPicture", "Piece Of Picture"},
      {Item::ItemType::PieceOfAPicture, "PieceOfAPicture", "Piece Of A Picture"},
      {Item::ItemType::SafeKey, "SafeKey", "Safe Key"},
      {Item::ItemType::SecurityKey, "SecurityKey", "Security Key"},
      {Item::ItemType::Shotgun, "Shotgun", "Shotgun"},
      {Item::ItemType::SparkPlug, "SparkPlug", "Spark Plug"},
      {Item::ItemType::SpecialKey, "SpecialKey", "Special Key"},
      {Item::ItemType::StunGun, "StunGun", "Stun Gun"},
      {Item::ItemType::WeaponKey, "WeaponKey", "Weapon Key"},
      {Item::ItemType::Wrench, "Wrench", "Wrench"},
  };
  // A kind added to the enum without a row here fails at this line instead of going untested.
  ASSERT_EQ(std::size(cases), size_t(Item::kItemTypeCount));
  Sim sim;
  CoreScene s;
  s.extra = ItemJson("Thing", "BoatKey", {3, 0.1f, 3});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  Item* item = ItemOf("Thing");
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(int32_t(c.type), int32_t(i)) << c.name;
    EXPECT_STREQ(Item::TypeName(c.type), c.name);
    item->itemtype = c.type;
    // Hidden again before each kind; otherwise the icon shown for the previous one would satisfy
    // the check below.
    GM()->InteractionImage->SetActivated(false);
    item->CanInteract();
    EXPECT_EQ(GM()->DescriptionText->text, c.prompt);
    EXPECT_TRUE(Shown("Canvas/HUD/DescriptionText"));
    EXPECT_TRUE(Shown("Canvas/HUD/InteractionImage"));
  }
}

// Names and numbers are both accepted in the scene text, and both must lead to the same enum.
TEST(ItemTypes, TheSceneNamesAKindByNameOrNumberAndRefusesOthers) {
  {
    Sim sim;
    CoreScene s;
    s.extra = ItemJson("ByName", "HelicopterManual", {3, 0.1f, 3}) + "," + ItemJson("ByNumber", "x", {4, 0.1f, 3});
    // The second item gives its kind as a number: replace the quoted placeholder.
    std::string json = s.Json();
    // The three characters replaced are the x and its two quotes, so the loader sees a bare number
    // and not a string. The find takes the first match, so no earlier part of the scene may
    // contain a quoted x.
    json.replace(json.find("\"x\""), 3, "20");
    ASSERT_TRUE(sim.Load(json)) << sim.lastError();
    EXPECT_EQ(ItemOf("ByName")->itemtype, Item::ItemType::HelicopterManual);
    EXPECT_EQ(ItemOf("ByNumber")->itemtype, Item::ItemType::StunGun);
  }
  // The numbers lie just outside the valid range of 0 to 22, one on either side; "crowBar" differs
  // from a valid name only in case.
  for (const char* bad : {"\"Hammer\"", "23", "-1", "\"crowBar\""}) {
    Sim sim;
    CoreScene s;
    s.extra = ItemJson("Bad", "x", {3, 0.1f, 3});
    std::string json = s.Json();
    json.replace(json.find("\"x\""), 3, bad);
    EXPECT_FALSE(sim.Load(json)) << bad;
    // The error has to name both the field and the object, so that a bad entry can be found in a
    // large scene.
    EXPECT_NE(sim.lastError().find("itemtype"), std::string::npos) << sim.lastError();
    EXPECT_NE(sim.lastError().find("Bad"), std::string::npos) << sim.lastError();
  }
}

TEST(ItemLayouts, OnlyTheDrawnVariantIsInTheHouseForTheWholePlayThrough) {
  for (int drawn = 0; drawn < 3; ++drawn) {
    Sim sim;
    CoreScene s;
    s.itemIndex = drawn;
    // The combinations run from -1 to 3 while the draws are 0 to 2, so Item0 and Item4 belong to
    // no layout and must stay out whatever is drawn. Names use c + 1 to avoid a minus sign.
    for (int c = -1; c <= 3; ++c)
      s.extra += (s.extra.empty() ? "" : ",") + ItemJson("Item" + std::to_string(c + 1), "Fuse", {float(c) * 2, 0.1f, 5}, c);
    for (int c = 0; c < 3; ++c)
      s.extra += R"(,{"name": "Shell)" + std::to_string(c) + R"(", "position": [)" + std::to_string(c * 2) +
                 R"(, 0.1, 8], "components": [{"type": "PhysicsBody"}, {"type": "BoxCollider", "size": [0.1, 0.1, 0.1]},
                   {"type": "Bullet", "combination": )" + std::to_string(c) + "}]}";
    ASSERT_TRUE(s.Load(sim)) << sim.lastError();
    // The states are checked after two seconds of play, so something that switched an item back on
    // later would be caught.
    sim.RunFor(2);
    for (int c = -1; c <= 3; ++c) {
      SceneObject* go = Obj("Item" + std::to_string(c + 1));
      // With drawn 1, for instance, Item2 is active and the other four are not.
      EXPECT_EQ(go->activeOwn(), c == drawn) << "drawn " << drawn << ", item of combination " << c;
      EXPECT_TRUE(go->Get<Item>()->Rb) << "the body is looked up in either case";
    }
    for (int c = 0; c < 3; ++c)
      EXPECT_EQ(Obj("Shell" + std::to_string(c))->activeOwn(), c == drawn) << "ammunition follows the layout too";
  }
}

// The item starts 1.0 up and really lands, and it has a landing clip, so the silence is not due to
// a missing fall or a missing sound.
TEST(ItemLanding, ItemsSettlingAtStartMakeNoNoiseEvenOnGround) {
  AudioLog::Clear();
  Sim sim;
  CoreScene s;
  s.extra = ItemJson("Falling", "Fuse", {2, 1.0f, 3}, 0, R"(, "GroundHitClip": "Audio/GroundHit.wav")");
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  int noises = 0;
  GM()->OnSoundTrigger.Subscribe([&](Vec3) { ++noises; });
  sim.RunFor(2);
  EXPECT_LT(Obj("Falling")->transform()->position().y, 0.2f) << "it has fallen onto the floor";
  EXPECT_EQ(noises, 0);
  EXPECT_EQ(GroundHitPlays("Falling"), 0);
  EXPECT_TRUE(ItemOf("Falling")->isGrounded);
}

TEST(ItemLanding, OneNoisePerThrowAtTheLandingSpotAndNoneForLaterBounces) {
  AudioLog::Clear();
  Sim sim;
  CoreScene s;
  s.extra = ItemJson("Key", "PadlockKey", {0, 0.1f, 1.2f}, 0, R"(, "GroundHitClip": "Audio/GroundHit.wav")");
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  std::vector<Vec3> noises;
  // The position is noted inside the callback, because the item bounces on afterwards and its
  // resting place would no longer match the noise.
  std::vector<Vec3> whereItWas;
  GM()->OnSoundTrigger.Subscribe([&](Vec3 p) {
    noises.push_back(p);
    whereItWas.push_back(Obj("Key")->transform()->position());
  });
  Item* key = ItemOf("Key");
  // The counts add up over the rounds: round - 1 before the landing and round after it. The second
  // round shows that a new pick-up makes the next landing audible again, with isGrounded going
  // from true to false and back.
  for (int round = 1; round <= 2; ++round) {
    PickUp(sim, "Key");
    EXPECT_FALSE(key->isGrounded);
    sim.RunFor(0.5f);
    // Fatal, because without the item in the hand the throw would do nothing and the later counts
    // would mislead.
    ASSERT_EQ(GM()->CurrentItem.get(), key);
    ThrowForward(sim);
    EXPECT_EQ(noises.size(), size_t(round - 1)) << "nothing while in flight";
    sim.RunFor(3);  // lands, bounces, comes to rest
    ASSERT_EQ(noises.size(), size_t(round)) << "one noise per throw";
    EXPECT_EQ(noises.back(), whereItWas.back()) << "raised at the item's position";
    EXPECT_LT(noises.back().y, 0.4f) << "on the floor";
    EXPECT_GT(noises.back().z, 0.8f) << "thrown forward from the hand";
    EXPECT_EQ(GroundHitPlays("Key"), round) << "the landing sound on the item's own source";
    EXPECT_EQ(sim.log().Count("item 'Key' landed on 'Floor': noise at"), round) << "and a line in the log";
    EXPECT_TRUE(key->isGrounded);
  }
}

// Nothing subscribes to OnSoundTrigger here, so the landing has to get through with no one to
// tell.
TEST(ItemLanding, WithNoListenerTheLandingIsOnlyTheSound) {
  AudioLog::Clear();
  Sim sim;
  CoreScene s;
  s.extra = ItemJson("Key", "PadlockKey", {0, 0.1f, 1.2f}, 0, R"(, "GroundHitClip": "Audio/GroundHit.wav")");
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  PickUp(sim, "Key");
  sim.RunFor(0.5f);
  ThrowForward(sim);
  sim.RunFor(2);
  EXPECT_EQ(GroundHitPlays("Key"), 1);
}

// A water volume in front of the player, its dry spot off to the side.
std::string Water(const std::string& tag) {
  // The box spans x -1.5 to 1.5 and z 1.2 to 3.2, with its top at y 1. The dry spot at x 6 is well
  // clear of it, so x alone tells whether an item has been moved. The tag goes into the JSON as it
  // is.
  return R"({"name": "Pond", "layer": 2, "tag": ")" + tag + R"(", "position": [0, 0.5, 2.2], "components": [
      {"type": "BoxCollider", "isVolume": true, "size": [3, 1, 2]},
      {"type": "ItemRespawnInWater", "RespawnTarget": {"ref": "DrySpot"}}]},
    {"name": "DrySpot", "position": [6, 2, 0]})";
}

// The key starts at z 0.6, short of the water's edge at z 1.2, so it cannot be moved before it is
// picked up.
TEST(ItemWater, AnItemFallingIntoWaterGoesToTheDrySpotKeepingItsFlightAndStillLandsWithANoise) {
  Sim sim;
  CoreScene s;
  s.extra = ItemJson("Key", "PadlockKey", {-0.8f, 0.1f, 0.6f}, 0, R"(, "GroundHitClip": "Audio/GroundHit.wav")") + "," +
            Water("");
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  std::vector<Vec3> noises;
  GM()->OnSoundTrigger.Subscribe([&](Vec3 p) { noises.push_back(p); });
  PickUp(sim, "Key");
  sim.RunFor(0.5f);
  ThrowForward(sim, 10);
  Transform* key = Obj("Key")->transform();
  // Follow it until it jumps to the dry spot.
  bool moved = false;
  // Stepped frame by frame to stop as soon as the item has jumped; a longer run would let it fly
  // on and spoil the position check. The limit of 120 frames keeps a failed move from looping
  // forever.
  for (int i = 0; i < 120 && !moved; ++i) {
    sim.Frame();
    moved = key->position().x > 5;
  }
  ASSERT_TRUE(moved) << "the item should be moved to the dry spot";
  EXPECT_TRUE(noises.empty()) << "the water is no floor";
  EXPECT_FALSE(ItemOf("Key")->isGrounded) << "not re-armed, still waiting for a floor";
  // Up to a frame of flight may already have followed the move, hence the tolerances here and the
  // comparison with this position, not with z 0, further down.
  Vec3 atSpot = key->position();
  EXPECT_NEAR(atSpot.x, 6, 0.1f);
  EXPECT_NEAR(atSpot.y, 2, 0.2f);
  Vec3 v = ItemOf("Key")->Rb->velocity();
  EXPECT_GT(v.z, 1.0f) << "it keeps the forward speed of the throw";
  sim.RunFor(2);
  ASSERT_EQ(noises.size(), 1u) << "the next floor makes the landing noise";
  EXPECT_NEAR(noises[0].x, 6, 0.3f);
  EXPECT_GT(noises[0].z, atSpot.z + 0.3f) << "it flew on forward from the dry spot";
}

// Calls the operation directly, with no frame in between, so no physics step can blur what it
// changes and what it leaves alone.
TEST(ItemWater, RespawnItemMovesOnlyThePosition) {
  Sim sim;
  CoreScene s;
  s.extra = ItemJson("Key", "PadlockKey", {-2, 3, 1}) + "," + Water("");
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  Item* key = ItemOf("Key");
  key->transform()->SetRotation(Quat::FromEuler({0, 30, 0}));
  // Three different speeds, so a zeroed or swapped axis would show.
  key->Rb->SetVelocity({1, 2, 3});
  Obj("Pond")->Get<ItemRespawnInWater>()->RespawnItem(key);
  EXPECT_EQ(key->transform()->position(), Obj("DrySpot")->transform()->position());
  EXPECT_LT(Angle(key->transform()->rotation(), Quat::FromEuler({0, 30, 0})), 0.01f);
  Vec3 v = key->Rb->velocity();
  EXPECT_NEAR(v.x, 1, 1e-4f);
  EXPECT_NEAR(v.y, 2, 1e-4f);
  EXPECT_NEAR(v.z, 3, 1e-4f);
  EXPECT_FALSE(key->Rb->kinematic());
  // Only x is compared after the step, since gravity changes y.
  sim.engine().Frame(0.02f);
  EXPECT_NEAR(key->Rb->velocity().x, 1, 0.01f) << "and the body flies on from there";
}

// Same throw as in the untagged case, but here the water itself counts as the landing. That uses
// up the one noise of the throw, so the floor at the dry spot stays silent.
TEST(ItemWater, AGroundTaggedWaterVolumeFirstMakesTheNoiseThenMovesTheItem) {
  Sim sim;
  CoreScene s;
  s.extra = ItemJson("Key", "PadlockKey", {-0.8f, 0.1f, 0.6f}) + "," + Water("Ground");
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  std::vector<Vec3> noises;
  GM()->OnSoundTrigger.Subscribe([&](Vec3 p) { noises.push_back(p); });
  PickUp(sim, "Key");
  sim.RunFor(0.5f);
  ThrowForward(sim, 10);
  sim.RunFor(3);
  ASSERT_EQ(noises.size(), 1u) << "one noise, and the floor by the dry spot makes none";
  // The order shows in x: the throw enters the water near x 0, while a noise raised after the move
  // would come from about x 6.
  EXPECT_LT(noises[0].x, 2) << "raised where it entered the water, before the move";
  EXPECT_GT(noises[0].z, 0.9f) << "at the edge of the water";
  EXPECT_NEAR(Obj("Key")->transform()->position().x, 6, 0.5f) << "then moved to the dry spot";
}

TEST(ItemThrow, TheLoadedBulletVisualFollowsTheAmmunitionAndAChildlessItemIgnoresIt) {
  Sim sim;
  CoreScene s;
  // The child starts active, so the first round, with Amo 0, has to hide it and not merely leave
  // it hidden.
  const std::string loaded = R"([{"name": "Loaded", "active": true}])";
  s.extra = ItemJson("Gun", "StunGun", {3, 0.1f, 3}, 0, R"(, "IsWeapon": true, "MaxAmo": 2)", loaded) + "," +
            ItemJson("Key", "PadlockKey", {4, 0.1f, 3});
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  Item* gun = ItemOf("Gun");
  SceneObject* visual = Obj("Gun/Loaded");
  // The sequence covers both changes: hidden at 0, shown at 1, still shown at 2, hidden again at
  // 0. Amo is set by hand, which shows that the visual goes by the number and needs no stored
  // bullets.
  for (int amo : {0, 1, 2, 0}) {
    gun->Amo = amo;
    gun->ThrowItem({0, 0, 1});
    EXPECT_EQ(visual->activeOwn(), amo > 0) << "Amo " << amo;
  }
  Item* key = ItemOf("Key");
  // Amo above 0 would call for a visual, but this item has no child to show, and the throw must
  // still happen.
  key->Amo = 3;
  key->ThrowItem({0, 0, 1});  // no child: only the throw
  sim.engine().Frame(0.02f);
  // The default force of 100 over one 0.02 s step gives a mass of 1 a speed of 2, so 1.5 leaves
  // some margin.
  EXPECT_GT(key->Rb->velocity().z, 1.5f);
}

TEST(ItemThrow, AThrowIsOneStepOfThrowForceAlongTheCameraAndLeavesTheBodyDynamic) {
  Sim sim;
  CoreScene s;
  s.extra = ItemJson("Key", "PadlockKey", {0, 0.1f, 1.2f}, 0, R"(, "ThrowForce": 150)") + "," +
            R"({"name": "Heavy", "layer": 8, "position": [1, 0.1, 1.2], "components": [
              {"type": "PhysicsBody", "mass": 3}, {"type": "BoxCollider", "size": [0.2, 0.2, 0.2]},
              {"type": "Item", "itemtype": "Wrench"}]})";
  // The hand needs a model for each item that is picked up, so Heavy gets its own. The leading
  // comma relies on the list already holding entries.
  s.hand += "," + HandModel("Heavy");
  ASSERT_TRUE(s.Load(sim)) << sim.lastError();
  EXPECT_FLOAT_EQ(ItemOf("Heavy")->throwForce(), 100) << "the default";
  struct Case {
    const char* item;
    float force, mass;
  };
  // Force and mass both differ, so each has to enter the result: Key gets 150 * 0.02 / 1 = 3 and
  // Heavy 100 * 0.02 / 3, about 0.67.
  for (const Case& c : {Case{"Key", 150, 1}, Case{"Heavy", 100, 3}}) {
    PickUp(sim, c.item);
    sim.RunFor(0.5f);
    // Turned sideways as well as tilted, so the push has both an x and a z part to compare.
    ThePlayer()->CameraControl->Get<CameraController>()->SetLookAngles(-20, 30);
    sim.Frame();
    // Direction and hand position are read before Q, because the next frame already takes the item
    // out of the hand.
    Vec3 forward = ThePlayer()->CamPos->forward();
    Vec3 handPos = Obj("Spawn/Player/Camera/CamPos/Hand/" + std::string(c.item))->transform()->position();
    sim.PressKey(Keys::Q);
    sim.Frame();  // the drop: the world item at the hand, pushed
    Item* item = ItemOf(c.item);
    EXPECT_FALSE(item->Rb->kinematic());
    EXPECT_LT(Distance(item->transform()->position(), handPos), 0.05f) << c.item << " leaves from the hand";
    sim.engine().Frame(0.02f);  // one physics step applies the push
    Vec3 v = item->Rb->velocity();
    float expected = c.force * 0.02f / c.mass;
    // The y part is left out, as gravity acts on it in the same step.
    EXPECT_NEAR(v.x, forward.x * expected, 0.05f) << c.item;
    EXPECT_NEAR(v.z, forward.z * expected, 0.05f) << c.item;
    // Lets the thrown item come down before the next one is picked up.
    sim.RunFor(2);
  }
}

}  // namespace
