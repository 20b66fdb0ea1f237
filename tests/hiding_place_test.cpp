// Hiding places on the real WorldTest scene: the wardrobe by the west doorway and the bed in the
// hall. E gets the player in and out; inside, the view sits on the hiding spot and walking stops;
// a closed door (or the bed's frame) stops an enemy's sight; an enemy that chased the player in
// opens it and captures them, one that did not walks past; a new day brings the player out.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Scripts/EnemyAI.h"
#include "Scripts/GameManager.h"
#include "Scripts/HidingPlace.h"
#include "Scripts/Player.h"
#include "Scripts/UIManager.h"
#include "engine/core/TestAccess.h"
#include "platform/Animator.h"
#include "platform/Character.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Physics.h"
#include "platform/TouchControls.h"
#include "platform/UI.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::Sim;

namespace {

SceneObject* Obj(std::string_view path) { return TestAccess::ObjectAt(path); }

struct Kind {
  const char* name;
  const char* leaf;   // the object the HidingPlace sits on
  Vec3 enemyAt;       // in front of it, on the floor
  float enemyYaw;     // facing it
};

const Kind kWardrobe{"Wardrobe", "HidingPlaces/Wardrobe/Door", {-9.5f, 0, 9.2f}, 0};
const Kind kBed{"Bed", "HidingPlaces/Bed/Frame", {11, 0, -0.5f}, 180};

void PrintTo(const Kind& k, std::ostream* os) { *os << k.name; }

class HidingPlaceTest : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.OpenScene("WorldTest")) << sim.lastError();
    sim.RunFor(0.2f);
    gm = GameManager::Instance();
    player = gm->player.get();
    place = Obj(GetParam().leaf)->Get<HidingPlace>();
    kettor = Obj("Enemies/KettorSpawn/Kettor")->Get<EnemyAI>();
    zorva = Obj("Enemies/ZorvaSpawn/Zorva")->Get<EnemyAI>();
    ASSERT_TRUE(place && kettor && zorva);
    camera = player->CameraControl->Get<CameraController>();
  }
  void TearDown() override { Controls::SetJoystick({0, 0}); }

  /// The player on the hiding place's OutSpot, looking at it (the ray finds it next step).
  void StandInFront() {
    Vec3 out = place->OutSpot->position();
    player->transform()->SetPosition(out);
    Vec3 back = -place->OutSpot->forward();
    Vec3 to = (place->HidingSpot->position() - out);
    float pitch = -std::atan2(to.y, std::hypot(to.x, to.z)) * kRadToDeg;
    camera->SetLookAngles(pitch, std::atan2(back.x, back.z) * kRadToDeg);
    sim.RunFor(0.1f);
  }
  void HideWithE() {
    StandInFront();
    ASSERT_TRUE(player->CanInteract) << "the ray finds the " << GetParam().name;
    sim.PressKey(Keys::E);
    sim.RunFor(0.1f);
    ASSERT_EQ(HidingPlace::Occupied(), place);
  }
  void PutEnemyInFront(EnemyAI* e) {
    e->transform()->SetPosition(GetParam().enemyAt);
    e->transform()->SetRotation(Quat::FromAxisAngle(GetParam().enemyYaw, Vec3::Up()));
    if (auto* agent = e->Get<NavAgent>()) agent->Warp(GetParam().enemyAt);
  }
  Vec3 Eye() const { return player->CameraControl->position(); }
  bool DoorOpen() const { return place->DoorAnimator && place->DoorAnimator->GetBool("IsOpen"); }
  std::string Prompt() const { return gm->DescriptionText->text; }

  Sim sim;
  GameManager* gm = nullptr;
  Player* player = nullptr;
  HidingPlace* place = nullptr;
  EnemyAI* kettor = nullptr;
  EnemyAI* zorva = nullptr;
  CameraController* camera = nullptr;
};

TEST_P(HidingPlaceTest, EGetsThePlayerInWithTheViewOnTheSpotAndNoWalkingAndEGetsThemOutInFront) {
  zorva->sceneObject()->SetActivated(false);
  kettor->sceneObject()->SetActivated(false);
  StandInFront();
  EXPECT_TRUE(player->CanInteract);
  EXPECT_EQ(Prompt(), "Hide");
  sim.PressKey(Keys::E);
  sim.RunFor(0.1f);
  ASSERT_TRUE(place->PlayerInside());
  EXPECT_LT((Eye() - place->HidingSpot->position()).Length(), 0.02f) << "the view on the hiding spot";
  EXPECT_NEAR(camera->horizontal(), std::atan2(place->HidingSpot->forward().x, place->HidingSpot->forward().z) * kRadToDeg, 0.5f);
  EXPECT_FALSE(player->mover->enabled());
  EXPECT_FALSE(player->JoystickBtn->activeOwn());
  EXPECT_EQ(player->InteractBtn->Get<TouchButton>()->hint, "Get out");
  EXPECT_EQ(Prompt(), "Get out");
  EXPECT_TRUE(player->CanInteract) << "from inside the ray finds the door or the frame";
  EXPECT_FALSE(DoorOpen());

  // Walking does nothing inside.
  Vec3 inside = player->transform()->position();
  Controls::SetJoystick({0, 1});
  sim.RunFor(1);
  Controls::SetJoystick({0, 0});
  EXPECT_LT((player->transform()->position() - inside).Length(), 0.001f);
  // Nor does crouching: the view stays on the spot (under the bed it would sink into the floor).
  sim.PressKey(Keys::C);
  sim.RunFor(0.5f);
  EXPECT_FALSE(player->IsCrouching);
  EXPECT_LT((Eye() - place->HidingSpot->position()).Length(), 0.02f);

  sim.PressKey(Keys::E);
  sim.RunFor(0.1f);
  EXPECT_FALSE(place->PlayerInside());
  EXPECT_EQ(HidingPlace::Occupied(), nullptr);
  Vec3 out = place->OutSpot->position();
  EXPECT_LT(std::hypot(player->transform()->position().x - out.x, player->transform()->position().z - out.z), 0.05f);
  EXPECT_TRUE(player->mover->enabled());
  EXPECT_TRUE(player->JoystickBtn->activeOwn());
  EXPECT_EQ(player->InteractBtn->Get<TouchButton>()->hint, "");
  if (place->DoorAnimator) {
    EXPECT_TRUE(DoorOpen()) << "the door opens to let the player out";
    sim.RunFor(1.2f);
    EXPECT_FALSE(DoorOpen()) << "and swings shut behind";
  }
  // Walking again, away from it.
  Vec3 before = player->transform()->position();
  camera->SetLookAngles(0, std::atan2(place->OutSpot->forward().x, place->OutSpot->forward().z) * kRadToDeg);
  Controls::SetJoystick({0, 1});
  sim.RunFor(0.5f);
  Controls::SetJoystick({0, 0});
  EXPECT_GT((player->transform()->position() - before).Length(), 0.8f);
}

TEST_P(HidingPlaceTest, AnEnemyInFrontDoesNotSeeTheHiddenPlayerTheDoorOrTheFrameTakesItsRay) {
  zorva->sceneObject()->SetActivated(false);
  HideWithE();
  PutEnemyInFront(kettor);
  bool noticed = false;
  for (int i = 0; i < 60; ++i) {
    sim.Frame();
    noticed |= kettor->currentstate == EnemyAI::State::Chase || kettor->currentstate == EnemyAI::State::Attack;
  }
  EXPECT_FALSE(noticed);
  EXPECT_TRUE(place->PlayerInside());
  Vec3 head = kettor->ZorvasHead->position();
  RayHit hit;
  ASSERT_TRUE(CastRay(head, (Eye() - head).Normalized(), hit, (Eye() - head).Length()));
  EXPECT_EQ(hit.sceneObject, place->sceneObject()) << "the ray stops at '" << hit.sceneObject->path() << "'";

  if (!place->DoorAnimator) return;
  // With the door swung open by hand, the same enemy sees into the wardrobe and takes the player.
  place->DoorAnimator->SetBool("IsOpen", true);
  bool attacked = false;
  for (int i = 0; i < 240 && !attacked; ++i) {
    sim.Frame();
    attacked = kettor->currentstate == EnemyAI::State::Attack;
  }
  EXPECT_TRUE(attacked);
  EXPECT_FALSE(place->PlayerInside()) << "a capture brings the player out first";
  EXPECT_TRUE(player->mover->enabled());
}

TEST_P(HidingPlaceTest, AnEnemyThatChasedThePlayerInOpensItAndCapturesThemAndTheDayStartsAgain) {
  zorva->sceneObject()->SetActivated(false);
  StandInFront();
  // Kettor 5 m behind the player, facing them: he sees the player and runs.
  Vec3 out = place->OutSpot->position();
  Vec3 from = out + place->OutSpot->forward() * 4.5f;
  from.y = 0;
  kettor->transform()->SetPosition(from);
  Vec3 back = -place->OutSpot->forward();
  kettor->transform()->SetRotation(Quat::FromAxisAngle(std::atan2(back.x, back.z) * kRadToDeg, Vec3::Up()));
  kettor->Get<NavAgent>()->Warp(from);
  for (int i = 0; i < 30 && kettor->currentstate != EnemyAI::State::Chase; ++i) sim.Frame();
  ASSERT_EQ(kettor->currentstate, EnemyAI::State::Chase);
  ASSERT_TRUE(player->CanInteract);
  sim.PressKey(Keys::E);
  sim.Frame();
  ASSERT_TRUE(place->PlayerInside());
  EXPECT_EQ(kettor->hidingPlaceSeen.get(), place) << "he saw the player go in";

  double opened = -1, attack = -1;
  bool day2 = false;
  double end = Clock::RealTime() + 14;
  while (Clock::RealTime() < end && !day2) {
    sim.Frame();
    if (opened < 0 && !place->PlayerInside()) opened = Clock::RealTime();
    if (attack < 0 && kettor->currentstate == EnemyAI::State::Attack) attack = Clock::RealTime();
    day2 = UIManager::Instance()->DayCounter == 2;
  }
  ASSERT_GT(opened, 0) << "he opened the " << GetParam().name;
  ASSERT_GT(attack, 0) << "and attacked";
  EXPECT_GE(attack, opened);
  EXPECT_LT(attack - opened, 1.0);
  EXPECT_TRUE(sim.log().Contains("enemy 'Kettor' opens '" + place->sceneObject()->path() + "'"));
  EXPECT_TRUE(sim.log().Contains("enemy 'Kettor' captured the player"));
  EXPECT_TRUE(day2) << "the capture ends the day";
}

TEST_P(HidingPlaceTest, AnEnemyThatDidNotSeeThePlayerHideWalksPastItAndTheyStayHidden) {
  zorva->sceneObject()->SetActivated(false);
  HideWithE();
  // Kettor, called by a noise right in front of it, walks there, pauses and patrols on.
  Vec3 noise = place->OutSpot->position() + place->OutSpot->forward() * 0.3f;
  noise.y = 0;
  Vec3 start = noise + Vec3{4, 0, -3};
  if (GetParam().enemyYaw == 180) start = noise + Vec3{-4, 0, 1};
  kettor->transform()->SetPosition(start);
  kettor->Get<NavAgent>()->Warp(start);
  sim.Frame();
  kettor->AIHearingSound(noise);
  float closest = 100;
  bool noticed = false;
  for (int i = 0; i < 60 * 7; ++i) {
    sim.Frame();
    Vec3 p = kettor->transform()->position();
    closest = std::min(closest, std::hypot(p.x - noise.x, p.z - noise.z));
    noticed |= kettor->currentstate == EnemyAI::State::Chase || kettor->currentstate == EnemyAI::State::Attack;
  }
  EXPECT_LT(closest, 0.8f) << "he came right up to it";
  EXPECT_FALSE(noticed);
  EXPECT_EQ(kettor->hidingPlaceSeen.get(), nullptr);
  EXPECT_TRUE(place->PlayerInside());
}

TEST_P(HidingPlaceTest, ANewDayWhileHiddenBringsThePlayerOutToTheSpawn) {
  zorva->sceneObject()->SetActivated(false);
  kettor->sceneObject()->SetActivated(false);
  HideWithE();
  UIManager::Instance()->OnRespawn.Fire();
  sim.RunFor(0.2f);
  EXPECT_EQ(HidingPlace::Occupied(), nullptr);
  Vec3 spawn = player->transform()->parent()->position();
  EXPECT_LT((player->transform()->position() - spawn).Length(), 0.1f);
  EXPECT_TRUE(player->mover->enabled());
  EXPECT_TRUE(player->JoystickBtn->activeOwn());
  EXPECT_EQ(player->InteractBtn->Get<TouchButton>()->hint, "");
  Vec3 before = player->transform()->position();
  Controls::SetJoystick({0, 1});
  sim.RunFor(0.5f);
  Controls::SetJoystick({0, 0});
  EXPECT_GT((player->transform()->position() - before).Length(), 0.8f) << "walking again";
}

// An enemy that starts chasing within SeenTime of the player going in (here: it sees into the
// wardrobe through the door swung open by hand) saw where they went; one that starts later did not.
TEST(HidingPlaceWitness, AnEnemyThatStartsChasingWithinSeenTimeOfTheEntrySawItOneThatStartsLaterDidNot) {
  for (float delay : {0.5f, 2.5f}) {
    SCOPED_TRACE("the door opened " + std::to_string(delay) + " s after going in");
    Sim sim;
    ASSERT_TRUE(sim.OpenScene("WorldTest")) << sim.lastError();
    sim.RunFor(0.2f);
    auto* place = Obj(kWardrobe.leaf)->Get<HidingPlace>();
    EnemyAI* kettor = Obj("Enemies/KettorSpawn/Kettor")->Get<EnemyAI>();
    Obj("Enemies/ZorvaSpawn/Zorva")->SetActivated(false);
    place->GetIn();
    ASSERT_TRUE(place->PlayerInside());
    kettor->transform()->SetPosition(kWardrobe.enemyAt);
    kettor->transform()->SetRotation(Quat::FromAxisAngle(kWardrobe.enemyYaw, Vec3::Up()));
    kettor->Get<NavAgent>()->Warp(kWardrobe.enemyAt);
    sim.RunFor(delay);
    EXPECT_NE(kettor->currentstate, EnemyAI::State::Chase) << "the shut door hid the player";
    place->DoorAnimator->SetBool("IsOpen", true);
    sim.RunFor(1);
    EXPECT_TRUE(sim.log().Contains("Idle -> Chase")) << "he sees into the open wardrobe";
    EXPECT_EQ(sim.log().Contains("enemy 'Kettor' saw the player hide"), delay < place->SeenTime);
  }
}

INSTANTIATE_TEST_SUITE_P(EachKind, HidingPlaceTest, ::testing::Values(kWardrobe, kBed),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
