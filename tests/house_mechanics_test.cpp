// The house's last mechanics, played in GameScene: hiding in its wardrobes and under its beds
// (and being found there), the boathouse loft with its ladder, the switch shot to lower the boat
// ramp, and the security room's monitor that shows the boathouse camera.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Scripts/Bullet.h"
#include "Scripts/CameraMonitor.h"
#include "Scripts/EnemyAI.h"
#include "Scripts/GameManager.h"
#include "Scripts/HidingPlace.h"
#include "Scripts/Item.h"
#include "Scripts/Player.h"
#include "Scripts/UIManager.h"
#include "Scripts/Variables.h"
#include "engine/core/TestAccess.h"
#include "engine/nav/NavigationSystem.h"
#include "platform/Animator.h"
#include "platform/Character.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Physics.h"
#include "platform/Render.h"
#include "platform/TouchControls.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::Sim;

namespace {

SceneObject* At(std::string_view path) { return TestAccess::ObjectAt(path); }

/// Plays the house at a difficulty (at 0 the enemies stay away); put back whatever happens.
struct AtDifficulty {
  explicit AtDifficulty(int level) { Variables::difficulty = level; }
  ~AtDifficulty() { Variables::difficulty = 0; }
};

/// Turns the player's view onto a point.
void TurnToward(Player* player, Vec3 point) {
  Vec3 d = point - player->CameraControl->position();
  float pitch = -std::atan2(d.y, std::hypot(d.x, d.z)) * kRadToDeg;
  player->CameraControl->Get<CameraController>()->SetLookAngles(pitch, std::atan2(d.x, d.z) * kRadToDeg);
}

/// Walks the player forward (the joystick) for a while.
Vec3 Walk(Sim& sim, Player* player, float seconds) {
  Vec3 before = player->transform()->position();
  Controls::SetJoystick({0, 1});
  sim.RunFor(seconds);
  Controls::SetJoystick({0, 0});
  return player->transform()->position() - before;
}

/// The eye's height on the boathouse loft (its floor at 2.45 m).
constexpr float kLoftTop = 2.45f;
float LoftEye() { return kLoftTop + 1.4f; }

// ---- hiding places ----

struct Hide {
  const char* name;
  const char* place;  // the object with the HidingPlace
  Vec3 chaser;        // where Kettor stands, in the same room, with the place's front in view
};

const Hide kHides[] = {
    {"BedroomWardrobe", "House/Upper/PlayerBedroom/Wardrobe/Door", {-7.0f, 3, -3.3f}},
    {"MasterWardrobe", "House/Upper/MasterBedroom/Wardrobe/Door", {4.2f, 3, 0.0f}},
    {"ChildBed", "House/Upper/ChildRoom/Bed", {-1.5f, 3, 3.0f}},
    {"MasterBed", "House/Upper/MasterBedroom/Bed", {7.75f, 3, 1.5f}},
};

void PrintTo(const Hide& h, std::ostream* os) { *os << h.name; }

class HouseHiding : public ::testing::TestWithParam<Hide> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.OpenScene("GameScene")) << sim.lastError();
    sim.RunFor(4);  // the title card and the fade-in
    gm = GameManager::Instance();
    player = gm->player.get();
    SceneObject* o = At(GetParam().place);
    ASSERT_NE(o, nullptr) << GetParam().place;
    place = o->Get<HidingPlace>();
    ASSERT_NE(place, nullptr) << GetParam().place;
    kettor = At("Enemies/Kettor/Kettor")->Get<EnemyAI>();
    At("Enemies/Zorva/Zorva")->SetActivated(false);  // upstairs it is Kettor's round
  }
  void TearDown() override { Controls::SetJoystick({0, 0}); }

  /// The player on the OutSpot, looking at the hiding place.
  void StandInFront() {
    player->transform()->SetPosition(place->OutSpot->position());
    Vec3 spot = place->HidingSpot->position();
    Vec3 front = place->OutSpot->position();
    // Aim a little below the spot's height outside (the door at chest height, the bed's side).
    TurnToward(player, {spot.x, std::min(spot.y, front.y) - 0.1f, spot.z});
    sim.RunFor(0.1f);
  }
  void PutKettor(Vec3 at, Vec3 facing) {
    Vec3 d = facing - at;
    kettor->transform()->SetPosition(at);
    kettor->transform()->SetRotation(Quat::FromAxisAngle(std::atan2(d.x, d.z) * kRadToDeg, Vec3::Up()));
    kettor->Get<NavAgent>()->Warp(at);
  }
  Vec3 Eye() const { return player->CameraControl->position(); }

  AtDifficulty level{1};
  Sim sim;
  GameManager* gm = nullptr;
  Player* player = nullptr;
  HidingPlace* place = nullptr;
  EnemyAI* kettor = nullptr;
};

// E from in front gets the player in: the player's own camera looks out from the hiding spot, no
// walking; Kettor right in front of it does not see them (his ray stops at the wardrobe's shut
// door, at the bed's frame); E gets them out in front again.
TEST_P(HouseHiding, EGetsThePlayerInOutOfKettorsSightAndOutAgain) {
  StandInFront();
  ASSERT_TRUE(player->CanInteract) << "the ray finds the " << GetParam().name;
  EXPECT_EQ(gm->DescriptionText->text, "Hide");
  Camera* own = player->CamPos->Get<Camera>();
  sim.PressKey(Keys::E);
  sim.RunFor(0.1f);
  ASSERT_TRUE(place->PlayerInside());
  EXPECT_LT((Eye() - place->HidingSpot->position()).Length(), 0.02f) << "the view from inside";
  EXPECT_EQ(Camera::Shown(), own);
  EXPECT_TRUE(player->CanInteract) << "from inside the ray finds the door or the frame";
  EXPECT_LT(Walk(sim, player, 0.5f).Length(), 0.001f) << "no walking inside";

  // Kettor stands in front of it, facing it, close enough to strike a player he could see.
  Vec3 front = place->OutSpot->position() + place->OutSpot->forward() * 0.3f;
  front.y = 3;
  PutKettor(front, place->HidingSpot->position());
  bool noticed = false;
  for (int i = 0; i < 90; ++i) {
    sim.Frame();
    noticed |= kettor->currentstate == EnemyAI::State::Chase || kettor->currentstate == EnemyAI::State::Attack;
  }
  EXPECT_FALSE(noticed) << "Kettor saw into the " << GetParam().name;
  EXPECT_TRUE(place->PlayerInside());
  Vec3 head = kettor->ZorvasHead->position();
  RayHit hit;
  ASSERT_TRUE(CastRay(head, (Eye() - head).Normalized(), hit, (Eye() - head).Length()));
  EXPECT_TRUE(hit.sceneObject == place->sceneObject() || hit.sceneObject->transform()->IsBelow(place->transform()->parent()))
      << "his gaze stops at '" << hit.sceneObject->path() << "'";

  kettor->sceneObject()->SetActivated(false);
  sim.PressKey(Keys::E);
  sim.RunFor(0.1f);
  EXPECT_FALSE(place->PlayerInside());
  Vec3 out = place->OutSpot->position(), now = player->transform()->position();
  EXPECT_LT(std::hypot(now.x - out.x, now.z - out.z), 0.05f) << "out in front";
  player->CameraControl->Get<CameraController>()->SetLookAngles(0, std::atan2(place->OutSpot->forward().x, place->OutSpot->forward().z) * kRadToDeg);
  EXPECT_GT(Walk(sim, player, 0.4f).Length(), 0.6f) << "walking again, away from it";
  EXPECT_EQ(sim.log().Count("", true), 0) << "no errors";
}

// Kettor sees the player and runs at them; they hide before he arrives. He saw where: he opens
// it, pulls them out and the capture ends the day.
TEST_P(HouseHiding, KettorWhoSawThePlayerGoInOpensItAndTheCaptureEndsTheDay) {
  StandInFront();
  PutKettor(GetParam().chaser, place->OutSpot->position());
  for (int i = 0; i < 60 && kettor->currentstate != EnemyAI::State::Chase; ++i) sim.Frame();
  ASSERT_EQ(kettor->currentstate, EnemyAI::State::Chase) << "he saw the player";
  ASSERT_TRUE(player->CanInteract);
  sim.PressKey(Keys::E);
  sim.Frame();
  ASSERT_TRUE(place->PlayerInside());
  EXPECT_EQ(kettor->hidingPlaceSeen.get(), place) << "he saw the player go in";

  bool opened = false, day2 = false;
  for (int i = 0; i < 60 * 16 && !day2; ++i) {
    sim.Frame();
    opened |= !place->PlayerInside();
    day2 = UIManager::Instance()->DayCounter == 2;
  }
  EXPECT_TRUE(opened);
  EXPECT_TRUE(sim.log().Contains("enemy 'Kettor' opens '" + place->sceneObject()->path() + "'"));
  EXPECT_EQ(sim.log().Count("enemy 'Kettor' captured the player"), 1);
  EXPECT_TRUE(day2) << "the capture ends the day";
  EXPECT_EQ(HidingPlace::Occupied(), nullptr);
  EXPECT_EQ(sim.log().Count("", true), 0) << "no errors";
}

INSTANTIATE_TEST_SUITE_P(InTheHouse, HouseHiding, ::testing::ValuesIn(kHides),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// ---- the security room's monitor ----

class HouseMonitor : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.OpenScene("GameScene")) << sim.lastError();
    sim.RunFor(4);
    player = GameManager::Instance()->player.get();
    monitor = At("House/Basement/SecurityRoom/Monitor")->Get<CameraMonitor>();
    ASSERT_NE(monitor, nullptr);
    own = player->CamPos->Get<Camera>();
    boathouse = At("Lake/Boathouse/SecurityCam")->Get<Camera>();
    ASSERT_TRUE(own && boathouse);
    // In the security room, in front of the desk, looking at the screen.
    player->transform()->SetPosition({2.5f, -1.6f, 3.3f});
    TurnToward(player, monitor->transform()->position());
    sim.RunFor(0.2f);
    ASSERT_TRUE(player->CanInteract) << "the ray finds the monitor";
    ASSERT_EQ(Camera::Shown(), own);
  }
  void TearDown() override { Controls::SetJoystick({0, 0}); }
  bool Overlay() const { return At("MonitorCanvas/MonitorPanel")->activeOwn(); }

  Sim sim;
  Player* player = nullptr;
  CameraMonitor* monitor = nullptr;
  Camera* own = nullptr;
  Camera* boathouse = nullptr;
};

// E shows the boathouse camera (the player stands still meanwhile); E, or Escape without opening
// the pause panel, gives the player's own view back, and walking works again.
TEST_F(HouseMonitor, EShowsTheBoathouseCameraAndEOrEscapeBringsThePlayersViewBack) {
  EXPECT_EQ(GameManager::Instance()->DescriptionText->text, "Watch the boathouse camera");
  for (int back : {int(Keys::E), int(Keys::Escape)}) {
    SCOPED_TRACE(back == Keys::E ? "E" : "Escape");
    sim.PressKey(Keys::E);
    sim.RunFor(0.2f);
    ASSERT_TRUE(monitor->watching());
    EXPECT_EQ(Camera::Shown(), boathouse) << "the view is the boathouse camera's";
    EXPECT_TRUE(Overlay());
    EXPECT_FALSE(At("Canvas/TouchControls")->activeOwn()) << "the overlay in place of the controls";
    EXPECT_LT(Walk(sim, player, 0.5f).Length(), 0.01f) << "the player stands still at the desk";

    sim.PressKey(back);
    sim.RunFor(0.2f);
    EXPECT_FALSE(monitor->watching());
    EXPECT_EQ(Camera::Shown(), own) << "the player's own view again";
    EXPECT_FALSE(Overlay());
    EXPECT_FALSE(At("Canvas/PausePanel")->activeOwn()) << "Escape leaves the monitor, it does not pause";
    EXPECT_EQ(Clock::Scale(), 1.0f);
    EXPECT_TRUE(At("Canvas/TouchControls")->activeOwn());
    TurnToward(player, monitor->transform()->position());
    sim.RunFor(0.1f);
  }
  EXPECT_EQ(sim.log().Count("the monitor 'House/Basement/SecurityRoom/Monitor' shows 'Lake/Boathouse/SecurityCam'"), 2);
  // Walking works again (turned away from the desk).
  player->CameraControl->Get<CameraController>()->SetLookAngles(0, 180);
  EXPECT_GT(Walk(sim, player, 0.4f).Length(), 0.6f);
  EXPECT_EQ(sim.log().Count("", true), 0) << "no errors";
}

// Another view taking over (an enemy's attack camera) ends the watching; so does a new day.
TEST_F(HouseMonitor, AnotherViewTakingOverOrANewDayEndsTheWatching) {
  sim.PressKey(Keys::E);
  sim.RunFor(0.2f);
  ASSERT_TRUE(monitor->watching());
  At("AttackCamera")->SetActivated(true);
  sim.RunFor(0.1f);
  EXPECT_FALSE(monitor->watching());
  EXPECT_FALSE(Overlay());
  EXPECT_NE(Camera::Shown(), boathouse);
  At("AttackCamera")->SetActivated(false);
  EXPECT_EQ(Camera::Shown(), own);

  TurnToward(player, monitor->transform()->position());
  sim.RunFor(0.1f);
  sim.PressKey(Keys::E);
  sim.RunFor(0.2f);
  ASSERT_TRUE(monitor->watching());
  UIManager::Instance()->OnRespawn.Fire();
  sim.RunFor(0.1f);
  EXPECT_FALSE(monitor->watching());
  EXPECT_EQ(Camera::Shown(), own);
  EXPECT_GT(player->mover->speed, 0) << "the player can walk on the new day";
}

// ---- the boathouse: the loft, its ladder, the switch and the ramp ----

// L at the ladder's foot climbs onto the loft and L at the hatch climbs down; a stun-gun dart shot
// from the loft into the high switch lowers the ramp, which the player then walks down to the dock.
TEST(HouseBoathouse, TheLadderClimbsToTheLoftAndAShotIntoTheSwitchLowersTheRampDownToTheDock) {
  Sim sim;
  ASSERT_TRUE(sim.OpenScene("GameScene")) << sim.lastError();
  sim.RunFor(4);
  GameManager* gm = GameManager::Instance();
  Player* player = gm->player.get();
  Transform* body = player->transform();

  Vec3 foot = At("Lake/Boathouse/LoftLadder")->transform()->position();
  body->SetPosition({foot.x + 0.3f, 1.4f, foot.z});
  sim.RunFor(0.3f);
  sim.PressKey(Keys::L);
  sim.RunFor(0.5f);
  EXPECT_GT(body->position().y, 3.5f) << "up on the loft";
  EXPECT_TRUE(player->mover->isGrounded()) << "standing on its floor";
  sim.PressKey(Keys::L);
  sim.RunFor(0.5f);
  EXPECT_LT(body->position().y, 1.8f) << "back down by the ladder";
  sim.PressKey(Keys::L);
  sim.RunFor(0.5f);
  ASSERT_GT(body->position().y, 3.5f);

  // The ramp hangs up under the roof; walking off the loft's east end is barred.
  Transform* ramp = At("Lake/Boathouse/BoatRamp")->transform();
  Vec3 raised = ramp->forward();
  // The drawn layout's stun gun, loaded with its darts.
  Item* gun = nullptr;
  for (Item* i : FindAll<Item>(false))
    if (i->itemtype == Item::ItemType::StunGun) gun = i;
  ASSERT_NE(gun, nullptr);
  gm->HoldItem(gun);
  for (Bullet* b : FindAll<Bullet>(false))
    if (b->WeaponType == Bullet::Weapon::StunGun) b->Interact();
  ASSERT_GT(gun->Amo, 0);

  // From the loft's east end, aim at the switch a little above its middle and fire.
  body->SetPosition({3.3f, LoftEye(), 17.05f});
  Vec3 sw = At("Lake/Boathouse/RampSwitch")->transform()->position();
  TurnToward(player, {sw.x, sw.y + 0.25f, sw.z});
  sim.RunFor(0.2f);
  sim.PressKey(Keys::F);
  sim.RunFor(1.0f);
  EXPECT_EQ(sim.log().Count("hit the shootable button 'Lake/Boathouse/RampSwitch/Target'"), 1);
  EXPECT_EQ(gm->DescriptionText->text, "The boat ramp comes down");
  EXPECT_FALSE(At("Lake/Boathouse/RampBar")->activeOwn());
  sim.RunFor(2.5f);
  float turned = std::acos(std::min(1.0f, Dot(raised, ramp->forward()))) * kRadToDeg;
  EXPECT_NEAR(turned, 59.2f, 1.5f) << "the ramp swung down onto the dock";

  // Down the ramp on foot, to the east dock.
  Vec3 top = ramp->position();
  body->SetPosition({top.x, top.y + 1.4f, top.z - 0.3f});
  player->CameraControl->Get<CameraController>()->SetLookAngles(0, 0);
  sim.RunFor(0.2f);
  Walk(sim, player, 0.7f);
  Vec3 mid = body->position();
  float surface = kLoftTop * (21.2f - mid.z) / 3.6f;  // the ramp's top there (its foot at z 21.2)
  EXPECT_GT(mid.z, 18.5f) << "walking down the ramp over the east dock";
  EXPECT_NEAR(mid.y, surface + 1.4f, 0.3f) << "on the ramp, well above the dock: " << mid.y << " at z " << mid.z;
  EXPECT_GT(mid.y, 2.2f);
  EXPECT_EQ(sim.log().Count("", true), 0) << "no errors";
}

// The loft is walkable floor of its own on the navigation mesh, out of walking reach of the
// boathouse floor: only its ladder's NavLink joins the two, which is how the checker (and a bot)
// find it. The ramp, lowered only by a shot, is no part of any route.
TEST(HouseBoathouse, TheLoftIsOnTheNavigationMeshJoinedToTheFloorOnlyByItsLadder) {
  Sim sim;
  ASSERT_TRUE(sim.OpenScene("GameScene")) << sim.lastError();
  nav::NavWorld& mesh = NavigationSystem::Current()->world();
  for (int d = 0; d < mesh.DoorCount(); ++d) mesh.SetDoorPassable(d, true);  // the gate's bars off
  Vec3 foot = At("Lake/Boathouse/LoftLadder")->transform()->position();
  Vec3 top = At("Lake/Boathouse/LoftHatch")->transform()->position();
  ASSERT_NE(At("Lake/Boathouse/LoftLadder")->Get<NavLink>(), nullptr);
  EXPECT_EQ(At("Lake/Boathouse/LoftLadder")->Get<NavLink>()->end.get(), At("Lake/Boathouse/LoftHatch")->transform());
  auto onFloor = [&](Vec3 p, float floorY) {
    auto near = mesh.NearestPoint(p);
    return near && std::abs(near->y - floorY) < 0.3f && std::hypot(near->x - p.x, near->z - p.z) < 0.8f;
  };
  EXPECT_TRUE(onFloor(foot, 0)) << "the ladder's foot on the boathouse floor";
  EXPECT_TRUE(onFloor(top, kLoftTop)) << "its top on the loft";
  EXPECT_TRUE(onFloor({2.5f, kLoftTop, 16.85f}, kLoftTop)) << "the loft's east end";
  std::vector<Vec3> corners;
  Vec3 dock{3.0f, 0, 19.5f};
  EXPECT_EQ(mesh.FindPath(foot, dock, corners), nav::PathStatus::Complete) << "the foot is on the way to the docks";
  nav::PathStatus up = mesh.FindPath(foot, top, corners);
  bool arrived = up == nav::PathStatus::Complete && !corners.empty() && std::abs(corners.back().y - kLoftTop) < 0.3f;
  EXPECT_FALSE(arrived) << "no walk from the floor onto the loft";
}

}  // namespace
