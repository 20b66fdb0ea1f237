// The key hints a desktop shows in place of the touch buttons say what each key does now: E what
// it does to what the crosshair holds (a door, a wardrobe, an item, a lock with or without its
// item, the nailed front door), C crouch or stand up (marked while crouching, gone while hidden),
// Q only with something in hand, L at a ladder. On the real WorldTest and GameScene scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Scripts/Door.h"
#include "Scripts/EnemyAI.h"
#include "Scripts/GameManager.h"
#include "Scripts/HidingPlace.h"
#include "Scripts/Item.h"
#include "Scripts/Player.h"
#include "engine/core/TestAccess.h"
#include "engine/ui/TouchMode.h"
#include "platform/Character.h"
#include "platform/Controls.h"
#include "platform/Physics.h"
#include "platform/TouchControls.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::Sim;

namespace {

SceneObject* Obj(std::string_view path) { return TestAccess::ObjectAt(path); }

constexpr float kStandingEye = 1.4f;  // m above the floor

/// The hint drawn for a touch button's object: "" while the game hides the button.
std::string HintOf(SceneObject* button) {
  if (!button || !button->activeInTree()) return "";
  TouchButton* b = button->FindBelow<TouchButton>(true);
  return b ? ui::KeyHintText(*b) : "";
}

class KeyHints : public ::testing::Test {
 protected:
  void Open(const char* scene) {
    ASSERT_TRUE(sim.OpenScene(scene)) << sim.lastError();
    for (EnemyAI* e : FindAll<EnemyAI>()) e->sceneObject()->SetActivated(false);
    sim.RunFor(5);  // the title card and the fade-in are over: the controls show
    gm = GameManager::Instance();
    player = gm->player.get();
    camera = player->CameraControl->Get<CameraController>();
  }
  /// The player standing on the floor (y 0) with the eye `distance` m from the middle of `path`'s
  /// collider along `from` (level), looking at it; the ray finds it on the next physics step.
  void Face(std::string_view path, Vec3 from, float distance = 1.2f) {
    SceneObject* target = Obj(path);
    ASSERT_TRUE(target) << path;
    Collider* collider = target->FindBelow<Collider>();
    ASSERT_TRUE(collider) << path;
    Vec3 lo, hi;
    collider->WorldBounds(lo, hi);
    Vec3 middle = (lo + hi) * 0.5f;
    Vec3 offset = player->CameraControl->position() - player->transform()->position();
    Vec3 eye = middle + Vec3{from.x, 0, from.z}.Normalized() * distance;
    eye.y = kStandingEye;
    player->transform()->SetPosition(eye - offset);
    Vec3 to = middle - eye;
    camera->SetLookAngles(-std::atan2(to.y, std::hypot(to.x, to.z)) * kRadToDeg, std::atan2(to.x, to.z) * kRadToDeg);
    sim.RunFor(0.1f);
  }
  /// Takes the first active item of `type` into the hand.
  void Hold(Item::ItemType type) {
    Item* found = nullptr;
    for (Item* item : FindAll<Item>())
      if (item->itemtype == type && item->sceneObject()->activeInTree()) found = item;
    ASSERT_TRUE(found) << Item::TypeName(type);
    gm->HoldItem(found);
    sim.RunFor(0.5f);
    ASSERT_EQ(gm->CurrentItem.get(), found);
  }
  std::string E() { return HintOf(player->InteractBtn.get()); }
  std::string C() { return HintOf(gm->CrouchBtn.get()); }
  std::string Q() { return HintOf(gm->DropBtn.get()); }
  TouchButton* CrouchButton() { return gm->CrouchBtn->FindBelow<TouchButton>(true); }

  Sim sim;
  GameManager* gm = nullptr;
  Player* player = nullptr;
  CameraController* camera = nullptr;
};

// What the crosshair holds, in the order a player meets them, and what E's hint reads.
TEST_F(KeyHints, EsHintSaysWhatTheKeyDoesToWhatTheCrosshairHolds) {
  ASSERT_NO_FATAL_FAILURE(Open("WorldTest"));
  EXPECT_EQ(E(), "") << "nothing in view: no E";
  struct Case {
    const char* what;
    const char* path;
    Vec3 from;     // the side the player looks from
    int hold;      // an item type to hold first, or -1 for an empty hand
    const char* hint;
  };
  const int none = -1;
  const Case cases[] = {
      {"a closed door", "Doors/EastDoor/Leaf", {0, 0, -1}, none, "E  Open"},
      {"a locked door (E would do nothing)", "Doors/WestDoor/Leaf", {0, 0, -1}, none, ""},
      {"a wardrobe", "HidingPlaces/Wardrobe/Door", {0, 0, -1}, none, "E  Hide"},
      {"a bed", "HidingPlaces/Bed/Frame", {0, 0, 1}, none, "E  Hide"},
      {"a lever", "Lever", {0, 0, -1}, none, "E  Pull"},
      {"a lock without its item", "BoatRoute/SteeringColumn", {0, 0, 1}, none, "E  Try"},
      {"a lock with the wrong item", "BoatRoute/SteeringColumn", {0, 0, 1}, int(Item::ItemType::Wrench), "E  Try"},
      {"a lock with its item", "BoatRoute/SteeringColumn", {0, 0, 1}, int(Item::ItemType::BoatSteeringWheel), "E  Unlock"},
      {"the fuse box without a part", "FuseBox", {0, 0, -1}, none, "E  Try"},
      {"the fuse box with a part", "FuseBox", {0, 0, -1}, int(Item::ItemType::Fuse), "E  Put in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.hold != none) {
      ASSERT_NO_FATAL_FAILURE(Hold(Item::ItemType(c.hold)));
    }
    ASSERT_NO_FATAL_FAILURE(Face(c.path, c.from));
    ASSERT_TRUE(player->CanInteract) << "the ray finds " << c.what;
    EXPECT_TRUE(player->InteractBtn->activeInTree()) << "the interact button shows for every target";
    EXPECT_EQ(E(), c.hint);
    if (c.hold != none) {
      gm->DropItem();
      sim.RunFor(0.2f);
    }
  }
}

// A door's word follows the door; an item's is Take; ammunition loads only into its weapon.
TEST_F(KeyHints, ADoorReadsCloseOnceOpenAndAnItemTakeAndAmmunitionLoadOnlyWithItsWeapon) {
  ASSERT_NO_FATAL_FAILURE(Open("WorldTest"));
  ASSERT_NO_FATAL_FAILURE(Face("Doors/EastDoor/Leaf", {0, 0, -1}));
  ASSERT_EQ(E(), "E  Open");
  sim.PressKey(Keys::E);
  sim.RunFor(0.1f);
  EXPECT_TRUE(Obj("Doors/EastDoor/Leaf")->Get<Door>()->IsOpen());
  EXPECT_EQ(E(), "E  Close") << "the open door, still in view as it starts to swing";
  sim.PressKey(Keys::E);
  sim.RunFor(0.1f);
  EXPECT_EQ(E(), "E  Open");

  Item* wrench = nullptr;
  for (Item* item : FindAll<Item>())
    if (item->itemtype == Item::ItemType::Wrench && item->sceneObject()->activeInTree()) wrench = item;
  ASSERT_TRUE(wrench);
  ASSERT_NO_FATAL_FAILURE(Face(wrench->sceneObject()->path(), {0, 0, -1}, 0.7f));
  ASSERT_TRUE(player->CanInteract);
  EXPECT_EQ(E(), "E  Take");

  std::string shell;
  for (SceneObject* o : {Obj("Items/Ammo/Layout0/Shell1"), Obj("Items/Ammo/Layout1/Shell1"), Obj("Items/Ammo/Layout2/Shell1")})
    if (o && o->activeInTree()) shell = o->path();
  ASSERT_FALSE(shell.empty());
  ASSERT_NO_FATAL_FAILURE(Face(shell, {0, 0, -1}, 0.7f));
  EXPECT_EQ(E(), "E  Try") << "a cartridge without its gun";
  ASSERT_NO_FATAL_FAILURE(Hold(Item::ItemType::Shotgun));
  ASSERT_NO_FATAL_FAILURE(Face(shell, {0, 0, -1}, 0.7f));
  EXPECT_EQ(E(), "E  Load");
}

// Q shows only with something in hand; L only at a ladder.
TEST_F(KeyHints, DropShowsOnlyWithSomethingInHandAndClimbOnlyAtALadder) {
  ASSERT_NO_FATAL_FAILURE(Open("WorldTest"));
  EXPECT_EQ(Q(), "") << "an empty hand";
  ASSERT_NO_FATAL_FAILURE(Hold(Item::ItemType::Wrench));
  EXPECT_EQ(Q(), "Q  Drop");
  gm->DropItem();
  sim.RunFor(0.2f);
  EXPECT_EQ(Q(), "") << "dropped";

  EXPECT_EQ(HintOf(gm->LadderBtn.get()), "");
  Vec3 foot = Obj("Ladder")->transform()->position();
  player->transform()->SetPosition({foot.x, foot.y + 0.4f, foot.z});
  sim.RunFor(0.2f);
  EXPECT_EQ(HintOf(gm->LadderBtn.get()), "L  Climb");
}

// Crouching turns C's hint into "Stand up" with the crouch mark; hidden, E gets out and C is gone.
TEST_F(KeyHints, CrouchingShowsItsStateAndHiddenThereIsGetOutAndNoCrouch) {
  ASSERT_NO_FATAL_FAILURE(Open("WorldTest"));
  EXPECT_EQ(C(), "C  Crouch");
  EXPECT_FALSE(CrouchButton()->latched);
  sim.PressKey(Keys::C);
  sim.RunFor(0.3f);
  ASSERT_TRUE(player->IsCrouching);
  EXPECT_EQ(C(), "C  Stand up");
  EXPECT_TRUE(CrouchButton()->latched) << "the crouch mark";

  for (const char* place : {"HidingPlaces/Wardrobe/Door", "HidingPlaces/Bed/Frame"}) {
    SCOPED_TRACE(place);
    HidingPlace* hiding = Obj(place)->Get<HidingPlace>();
    player->transform()->SetPosition(hiding->OutSpot->position());
    Vec3 to = hiding->HidingSpot->position() - hiding->OutSpot->position();
    camera->SetLookAngles(-std::atan2(to.y, std::hypot(to.x, to.z)) * kRadToDeg, std::atan2(to.x, to.z) * kRadToDeg);
    sim.RunFor(0.1f);
    ASSERT_EQ(E(), "E  Hide");
    sim.PressKey(Keys::E);
    sim.RunFor(0.2f);
    ASSERT_TRUE(hiding->PlayerInside());
    EXPECT_EQ(E(), "E  Get out") << "from inside the ray finds the door or the frame";
    EXPECT_EQ(C(), "") << "no crouching while hidden";
    EXPECT_TRUE(gm->CrouchBtn->activeInTree()) << "the button itself stays (the scene's)";
    sim.PressKey(Keys::E);
    sim.RunFor(0.2f);
    ASSERT_FALSE(hiding->PlayerInside());
    EXPECT_EQ(C(), player->IsCrouching ? "C  Stand up" : "C  Crouch") << "out again, C is back";
  }
}

// The front door is nailed shut: E only tries it (and says so).
TEST_F(KeyHints, TheNailedFrontDoorReadsTry) {
  ASSERT_NO_FATAL_FAILURE(Open("GameScene"));
  ASSERT_NO_FATAL_FAILURE(Face("House/Ground/Hall/FrontDoor/FrontDoorLock", {0, 0, 1}));
  ASSERT_TRUE(player->CanInteract);
  EXPECT_EQ(E(), "E  Try");
  sim.PressKey(Keys::E);
  sim.RunFor(0.1f);
  EXPECT_EQ(gm->DescriptionText->text, "It is nailed shut from outside");
}

}  // namespace
