// The game scene's house: what it holds, and a player finding the way out of the bedroom.
//
// [SECTION] index
//   the layouts' items and ammunition; waking in the bedroom and walking out of it
//   the enemies' rounds on the navigation mesh; the vehicles' rigs; the doors and their locks
//   the enemies at their spawns: a capture near each; the way down unseen at a day's start
//   no picture frame by the way down; the escapes by boat and by helicopter
//   the torn painting, the attic ladder, the crawl vent and the frames; the octopus
//   an enemy leaving the bathroom through its door
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "Scripts/Bullet.h"
#include "Scripts/Door.h"
#include "Scripts/EnemyAI.h"
#include "Scripts/EngineTrigger.h"
#include "Scripts/ExitManager.h"
#include "Scripts/UIManager.h"
#include "Scripts/Variables.h"
#include "Scripts/Lock.h"
#include "Scripts/MultiLock.h"
#include "Scripts/PictureFrame.h"
#include "Scripts/SimpleInteractable.h"
#include "engine/core/TestAccess.h"
#include "Scripts/GameManager.h"
#include "Scripts/Item.h"
#include "Scripts/Player.h"
#include "platform/Animator.h"
#include "platform/Character.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Scene.h"
#include "engine/nav/NavigationSystem.h"
#include "support/Sim.h"
#include <cmath>

using namespace dh;
using dh::test::Sim;

namespace {

// The level of play of the scene opened next (at 0 the enemies stay away), put back after.
struct AtDifficulty {
  explicit AtDifficulty(int level) { Variables::difficulty = level; }
  ~AtDifficulty() { Variables::difficulty = 0; }
};

SceneObject* At(const std::string& path) {
  for (SceneObject* g : TestAccess::LiveObjects(true))
    if (g->path() == path) return g;
  return nullptr;
}

TEST(House, EachLayoutHoldsEveryItemKindAndItsAmmunition) {
  Sim sim;
  ASSERT_TRUE(sim.OpenScene("GameScene")) << sim.lastError();
  std::map<int, std::set<int>> kinds;
  std::map<int, int> items, shells, darts;
  for (Item* i : FindAll<Item>(true)) {
    kinds[i->combination].insert(int(i->itemtype));
    ++items[i->combination];
  }
  for (Bullet* b : FindAll<Bullet>(true)) ++(b->sceneObject()->name.rfind("Shell", 0) == 0 ? shells : darts)[b->combination];
  for (int layout = 0; layout < 3; ++layout) {
    EXPECT_EQ(kinds[layout].size(), size_t(Item::kItemTypeCount)) << "layout " << layout;
    EXPECT_EQ(items[layout], Item::kItemTypeCount) << "one of each kind in layout " << layout;
    EXPECT_EQ(shells[layout], 2) << layout;
    EXPECT_EQ(darts[layout], 3) << layout;
  }
  EXPECT_EQ(kinds.size(), 3u);
  int bags = 0;
  for (int layout = 0; layout < 4; ++layout)
    for (int b = 1; b <= 3; ++b) bags += At("CoinBags/Layout" + std::to_string(layout) + "/Bag" + std::to_string(b)) != nullptr;
  EXPECT_EQ(bags, 12) << "three coin-bag spots in each of the four coin layouts";
  // The hand holds a model of every kind, so any item can be carried.
  GameManager* gm = GameManager::Instance();
  ASSERT_NE(gm, nullptr);
  sim.Frame();
  std::set<std::string> models;
  for (auto& m : gm->player->Holdeditems)
    if (m) models.insert(m->name);
  for (int k = 0; k < Item::kItemTypeCount; ++k)
    EXPECT_TRUE(models.count(Item::TypeName(Item::ItemType(k)))) << Item::TypeName(Item::ItemType(k));
}

TEST(House, ThePlayerWakesInTheUpperBedroomOpensItsDoorAndWalksIntoTheCorridor) {
  Sim sim;
  ASSERT_TRUE(sim.OpenScene("GameScene")) << sim.lastError();
  sim.RunFor(6);  // the title card and the fade in
  Vec3 start = At("PlayerSpawn/Player")->transform()->position();
  EXPECT_TRUE(start.x > -10 && start.x < -5 && start.z > -4.5f && start.z < 1.5f && start.y > 3 && start.y < 5)
      << "in the upper bedroom: " << start.x << " " << start.y << " " << start.z;

  auto walk = [&](float seconds) {
    for (int i = 0; i < int(seconds * 60); ++i) {
      Controls::SetJoystick({0, 1});
      sim.Frame();
    }
    Controls::SetJoystick({0, 0});
    sim.Frame();
  };
  // Face the door (south) and walk up to it.
  At("PlayerSpawn/Player/CameraControl")->Get<CameraController>()->SetLookAngles(0, 180);
  walk(1.5f);
  Vec3 atDoor = At("PlayerSpawn/Player")->transform()->position();
  EXPECT_GT(atDoor.z, -4.5f) << "the closed door stops the player";

  sim.PressKey(Keys::E);
  sim.RunFor(1.5f);
  EXPECT_TRUE(At("House/Upper/Corridor/BedroomDoor/Leaf")->Get<Door>()->IsOpen()) << "E swung the door open";
  walk(2);
  Vec3 out = At("PlayerSpawn/Player")->transform()->position();
  EXPECT_LT(out.z, -5.0f) << "through the doorway into the corridor";
  EXPECT_NEAR(out.y, start.y, 0.3f) << "on the upper floor";
  EXPECT_EQ(sim.log().Count("", true), 0) << "no errors";
}

}  // namespace

namespace {

// The enemies' spawns and every waypoint of their rounds stand on the navigation mesh, and each
// round can be walked from its spawn (all the doors of the house open).
TEST(House, TheEnemiesRoundsLieOnTheNavigationMesh) {
  Sim sim;
  ASSERT_TRUE(sim.OpenScene("GameScene")) << sim.lastError();
  nav::NavWorld& mesh = NavigationSystem::Current()->world();
  for (int d = 0; d < mesh.DoorCount(); ++d) mesh.SetDoorPassable(d, true);
  for (const char* enemy : {"Enemies/Zorva", "Enemies/Kettor"}) {
    Vec3 spawn = At(enemy)->transform()->position();
    int points = 0;
    for (Transform* w : At(std::string(enemy) + "/Waypoints")->transform()->children()) {
      ++points;
      Vec3 p = w->position();
      auto near = mesh.NearestPoint(p);
      ASSERT_TRUE(near.has_value()) << w->sceneObject()->path();
      EXPECT_LT(std::hypot(near->x - p.x, near->z - p.z), 0.5f) << w->sceneObject()->path() << " is off the mesh (nearest " << near->x << " " << near->y << " " << near->z << ")";
      std::vector<Vec3> corners;
      EXPECT_EQ(mesh.FindPath(spawn, p, corners), nav::PathStatus::Complete) << w->sceneObject()->path() << " cannot be walked to";
    }
    EXPECT_GE(points, 6) << enemy;
    EXPECT_LE(points, 10) << enemy;
  }
}

}  // namespace

namespace {

// The house's vehicles carry the rigs' animators: "Leave" drives each Body away from where it
// was placed, and the seat goes with it.
TEST(House, TheBoatAndTheHelicopterLeaveWhenTheirRigsAreTold) {
  for (const char* vehicle : {"Lake/Boathouse/Boat", "Garage/Terrace/Helicopter"}) {
    Sim sim;  // each in its own play: 2.5 s into "Leaving" the game is won and stops
    ASSERT_TRUE(sim.OpenScene("GameScene")) << sim.lastError();
    Transform* body = At(std::string(vehicle) + "/Body")->transform();
    Transform* seat = At(std::string(vehicle) + "/Body/Seat")->transform();
    Vec3 was = body->position(), seatWas = seat->position();
    At(vehicle)->Get<Animator>()->SetTrigger("Leave");
    sim.RunFor(4);
    Vec3 now = body->position();
    EXPECT_GT(std::hypot(now.x - was.x, now.y - was.y, now.z - was.z), 3.0f) << vehicle << " moved off";
    Vec3 seatNow = seat->position();
    EXPECT_NEAR(seatNow.x - seatWas.x, now.x - was.x, 0.5f) << vehicle << ": the seat rides along";
  }
}

}  // namespace

namespace {

// Every doorway of the house holds a Door; the locked ones refuse E until their lock's hook
// unlocks them, and then open like the rest.
TEST(House, EveryDoorIsADoorAndTheLockedOnesWaitForTheirLocks) {
  Sim sim;
  ASSERT_TRUE(sim.OpenScene("GameScene")) << sim.lastError();
  sim.Frame();
  const std::map<std::string, std::string> locked = {
      {"House/Ground/Kitchen/GarageDoor/Door", "House/Ground/Kitchen/GarageDoor/HandleLock"},
      {"House/Upper/Corridor/RoofDoor/Door", "House/Upper/Corridor/RoofDoor/RoofLock"},
      {"House/Basement/SecurityRoom/Door/Door", "House/Basement/SecurityRoom/Door/Lock"}};
  const char* unlocked[] = {"House/Ground/Doors/LivingBathDoor", "House/Ground/Doors/PantryDoor", "House/Ground/Hall/DiningDoor",
                            "House/Ground/Hall/StudyDoor", "House/Ground/Hall/CellarDoor/Door",
                            "House/Upper/Corridor/BedroomDoor", "House/Upper/Corridor/ChildDoor",
                            "House/Upper/Corridor/MasterDoor", "House/Basement/Corridor/FuseDoor",
                            "House/Basement/Corridor/StorageDoor"};
  EXPECT_EQ(FindAll<Door>(true).size(), locked.size() + std::size(unlocked)) << "a Door on every door spot, and no other";
  for (const char* path : unlocked) {
    SceneObject* leaf = At(std::string(path) + "/Leaf");
    ASSERT_NE(leaf, nullptr) << path;
    Door* door = leaf->Get<Door>();
    ASSERT_NE(door, nullptr) << path;
    EXPECT_FALSE(door->Islocked()) << path;
    door->Interact();
    EXPECT_TRUE(door->IsOpen()) << path;
  }
  for (auto& [path, lockPath] : locked) {
    Door* door = At(path + "/Leaf")->Get<Door>();
    ASSERT_NE(door, nullptr) << path;
    EXPECT_TRUE(door->Islocked()) << path;
    door->Interact();
    EXPECT_FALSE(door->IsOpen()) << path << " stays shut while locked";
    Lock* lock = At(lockPath)->Get<Lock>();
    ASSERT_NE(lock, nullptr) << lockPath;
    lock->OnUnlock.Fire();
    EXPECT_FALSE(door->Islocked()) << path << ": its lock's hook unlocks it";
    EXPECT_TRUE(At(path + "/Leaf")->activeInTree()) << path << ": the leaf stays, it swings";
    door->Interact();
    EXPECT_TRUE(door->IsOpen()) << path;
  }
  sim.RunFor(1.5f);
  EXPECT_EQ(sim.log().Count("", true), 0) << "no errors";
}

}  // namespace

namespace {

// The real figures walk the house with their EnemyAI: standing in front of either one's spawn,
// the player is seen, caught, and the day ends with both enemies back at their spawns.
TEST(House, EachEnemySeesThePlayerNearItsSpawnAndTheCaptureEndsTheDay) {
  struct Case {
    const char* enemy;
    Vec3 player;
  } cases[] = {{"Zorva", {7.5f, 1.4f, -6.3f}}, {"Kettor", {-7.0f, 7.4f, -1.2f}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enemy);
    Sim sim;
    AtDifficulty difficulty(1);
    ASSERT_TRUE(sim.OpenScene("GameScene")) << sim.lastError();
    GameManager* gm = GameManager::Instance();
    ASSERT_EQ(gm->enemies.size(), 2u);
    for (auto& e : gm->enemies) ASSERT_TRUE(e) << "the game manager knows both enemies";
    EnemyAI* enemy = At(std::string("Enemies/") + c.enemy + "/" + c.enemy)->Get<EnemyAI>();
    ASSERT_NE(enemy, nullptr);
    ASSERT_TRUE(enemy->AtackCamTarget) << "the attack camera's rig";
    sim.RunFor(4);  // the title card and the fade in
    bool caught = false;
    for (int i = 0; i < 60 * 40 && !caught; ++i) {
      if (enemy->currentstate != EnemyAI::State::Attack) gm->player->transform()->SetPosition(c.player);
      sim.Frame();
      caught = UIManager::Instance()->DayCounter == 2;
    }
    ASSERT_TRUE(caught) << c.enemy << " caught the player and day 2 began; enemy at " << enemy->transform()->position().x << " "
                        << enemy->transform()->position().y << " " << enemy->transform()->position().z << " state "
                        << int(enemy->currentstate) << "; player at " << gm->player->transform()->position().x << " "
                        << gm->player->transform()->position().y << " " << gm->player->transform()->position().z
                        << " clock " << Clock::GameTime() << " scale " << Clock::Scale();
    EXPECT_EQ(sim.log().Count(std::string("enemy '") + c.enemy + "' captured the player"), 1);
    sim.Frame();
    for (auto& e : gm->enemies) {
      Vec3 here = e->transform()->position(), spawn = e->transform()->parent()->position();
      EXPECT_LT(std::hypot(here.x - spawn.x, here.z - spawn.z), 0.7f) << e->sceneObject()->name << " starts day 2 at its spawn";
    }
    EXPECT_EQ(sim.log().Count("", true), 0) << "no errors";
  }
}

}  // namespace

namespace {

// A day begins with both enemies idling at their spawns for 10 s, then walking to their first
// stop: a player who leaves the bedroom, walks the upper corridor or stands at the foot of the
// stairs in the first 13 s is seen by neither, even with every door of the house standing open and
// whichever way they face (a day after a capture begins with them turned as they were): their
// spawns keep them blind to the way down, and their first walk does not cross it (Zorva's
// bathroom opens off the living room, Kettor's corner is 5 s from his door).
TEST(House, AtTheStartNeitherEnemySeesTheWayFromTheBedroomDownTheStairs) {
  const Vec3 places[] = {{-7.5f, 4.4f, -2.5f},   // the start, in the bedroom
                         {-7.5f, 4.4f, -5.6f},   // outside the bedroom door
                         {-1.0f, 4.4f, -5.75f},  // the upper corridor, half way along
                         {-4.2f, 4.4f, -5.9f},   // the head of the stairs
                         {-4.2f, 1.4f, -0.6f}};  // the foot of the stairs, in the hall
  for (Vec3 at : places)
  for (float facing : {0.0f, 90.0f, 180.0f, 270.0f}) {
    SCOPED_TRACE(std::to_string(at.x) + " " + std::to_string(at.y) + " " + std::to_string(at.z) + " facing " + std::to_string(facing));
    Sim sim;
    AtDifficulty difficulty(1);
    ASSERT_TRUE(sim.OpenScene("GameScene")) << sim.lastError();
    int doors = 0;
    for (SceneObject* o : TestAccess::LiveObjects(false))
      if (Door* d = o->Get<Door>(); d && !d->Islocked()) d->OpenDoor(), ++doors;
    ASSERT_GT(doors, 5);
    GameManager* gm = GameManager::Instance();
    for (auto& e : gm->enemies) e->transform()->SetRotation(Quat::FromAxisAngle(facing, Vec3::Up()));
    sim.Frame();
    for (int i = 0; i < 60 * 13; ++i) {
      gm->player->transform()->SetPosition(at);
      sim.Frame();
    }
    EXPECT_EQ(sim.log().Count("saw the player"), 0);
    for (auto& e : gm->enemies) {
      EXPECT_EQ(e->currentstate, EnemyAI::State::Patrol) << e->sceneObject()->name << " on its way to its first stop";
      EXPECT_FALSE(e->PlayerInSight) << e->sceneObject()->name;
    }
    EXPECT_EQ(UIManager::Instance()->DayCounter, 1);
  }
}

}  // namespace

namespace {

// No picture frame hangs within reach of the way a player takes in the first minute of a day
// (out of the bedroom, along the corridor's west end, down the stairs to their foot): a frame
// brushed there would call an enemy before the player could choose anything. The way is the eye's
// line at 1.4 m over the floor; a frame's catch reaches 0.6 m out from its wall and the player is
// 0.4 m wide, so 1.5 m from the line keeps it out of a player's way.
TEST(House, NoPictureFrameHangsWithinReachOfTheWayDownFromTheBedroom) {
  Sim sim;
  ASSERT_TRUE(sim.OpenScene("GameScene")) << sim.lastError();
  const Vec3 way[] = {{-7.5f, 4.4f, -2.5f},   // the start, in the bedroom
                      {-7.5f, 4.4f, -5.75f},  // out of its door
                      {-4.2f, 4.4f, -5.75f},  // the head of the stairs
                      {-4.2f, 4.4f, -5.5f},   // the top tread
                      {-4.2f, 1.4f, -1.0f},   // the bottom tread
                      {-4.2f, 1.4f, -0.2f}};  // the foot of the stairs, in the hall
  auto distanceToWay = [&](Vec3 p) {
    float best = 1e9f;
    for (size_t i = 0; i + 1 < std::size(way); ++i) {
      Vec3 a = way[i], ab = way[i + 1] - way[i];
      float t = std::clamp(Dot(p - a, ab) / Dot(ab, ab), 0.0f, 1.0f);
      best = std::min(best, (a + ab * t - p).Length());
    }
    return best;
  };
  std::vector<PictureFrame*> frames = FindAll<PictureFrame>(true);
  ASSERT_EQ(frames.size(), 5u);
  for (PictureFrame* f : frames) {
    Vec3 p = f->transform()->position();
    EXPECT_GE(distanceToWay(p), 1.5f) << f->sceneObject()->path() << " at " << p.x << " " << p.y << " " << p.z;
  }
}

}  // namespace

namespace {

// Both escapes: with every lock of the route opened and the route's key in the hand, the player
// steps into the vehicle's get-in volume, gets in (I), and K in the engine volume starts it: the
// rig leaves and the game is won.
TEST(House, WithTheRouteOpenAndTheKeyInHandKStartsTheEngineAndWinsByBoatAndByHelicopter) {
  struct Case {
    const char* vehicle;
    Item::ItemType key;
    size_t locks;
  } cases[] = {{"Lake/Boathouse/Boat", Item::ItemType::BoatKey, 4}, {"Garage/Terrace/Helicopter", Item::ItemType::HelicopterKey, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vehicle);
    Sim sim;
    ASSERT_TRUE(sim.OpenScene("GameScene")) << sim.lastError();
    const std::string v = c.vehicle;
    sim.RunFor(4);  // the title card and the fade in
    ExitManager* route = At(v + "/Locks")->Get<ExitManager>();
    EngineTrigger* engine = At(v + "/EngineVolume")->Get<EngineTrigger>();
    ASSERT_TRUE(route && engine);
    ASSERT_EQ(route->Locks.size(), c.locks) << "the route gathers its locks";
    EXPECT_FALSE(engine->CanEscape);
    for (auto& lock : route->Locks) {
      EXPECT_FALSE(route->IsPlayerAbleToEscape) << "not before the last lock";
      lock->helicopterManualUnlock();
    }
    EXPECT_TRUE(route->IsPlayerAbleToEscape);
    EXPECT_TRUE(engine->CanEscape) << "the cleared route arms the engine";

    GameManager* gm = GameManager::Instance();
    Item* key = nullptr;
    for (Item* i : FindAll<Item>(true))
      if (i->itemtype == c.key) key = i;
    ASSERT_NE(key, nullptr) << "the drawn layout's key";
    gm->HoldItem(key);
    ASSERT_EQ(gm->GetCurrentItem(), key);

    Vec3 in = At(v + "/InOutVolume")->transform()->position();
    gm->player->transform()->SetPosition({in.x, in.y + 0.4f, in.z});
    sim.RunFor(0.3f);
    sim.PressKey(Keys::K);
    sim.RunFor(0.2f);
    EXPECT_FALSE(At("Canvas/GameWinPanel")->activeOwn()) << "K outside the vehicle starts nothing";
    sim.PressKey(Keys::I);
    sim.RunFor(0.3f);
    EXPECT_TRUE(At(v + "/Body/Seat/SeatCam")->activeOwn()) << "aboard: the seat's view";
    EXPECT_TRUE(engine->isthistrigger) << "getting in puts the player in the engine volume";
    Vec3 was = At(v + "/Body")->transform()->position();
    sim.PressKey(Keys::K);
    bool won = false;
    for (int i = 0; i < 60 * 6 && !won; ++i) {
      sim.Frame();
      won = At("Canvas/GameWinPanel")->activeOwn();
    }
    EXPECT_TRUE(won) << "the win shows as the vehicle leaves";
    Vec3 now = At(v + "/Body")->transform()->position();
    EXPECT_GT(std::hypot(now.x - was.x, now.y - was.y, now.z - was.z), 0.5f) << "the vehicle is leaving (the helicopter lifts slowly at first)";
    EXPECT_EQ(sim.log().Count("engine started at '" + v + "/EngineVolume'"), 1);
    EXPECT_EQ(sim.log().Count("", true), 0) << "no errors";
  }
}

}  // namespace

namespace {

Item* DrawnItem(Item::ItemType kind) {
  Item* found = nullptr;
  for (Item* i : FindAll<Item>(true))
    if (i->itemtype == kind) found = i;
  return found;
}

// The torn painting takes the three pieces of the picture, one slot each, and only the whole
// picture opens the compartment with the special key.
TEST(House, TheTornPaintingTakesTheThreePiecesAndOpensItsCompartment) {
  Sim sim;
  ASSERT_TRUE(sim.OpenScene("GameScene")) << sim.lastError();
  sim.RunFor(4);
  MultiLock* painting = At("House/Basement/Storage/TornPainting")->Get<MultiLock>();
  ASSERT_NE(painting, nullptr);
  SceneObject* compartment = At("House/Basement/Storage/TornPainting/Compartment");
  EXPECT_FALSE(compartment->activeOwn()) << "shut at the start";
  GameManager* gm = GameManager::Instance();
  const Item::ItemType pieces[] = {Item::ItemType::PieceOfAPicture, Item::ItemType::APieceOfPicture, Item::ItemType::PieceOfPicture};
  for (size_t n = 0; n < std::size(pieces); ++n) {
    EXPECT_FALSE(compartment->activeOwn()) << "not before the last piece";
    Item* piece = DrawnItem(pieces[n]);
    ASSERT_NE(piece, nullptr);
    gm->HoldItem(piece);
    painting->Interact();
  }
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(At("House/Basement/Storage/TornPainting/Slot" + std::to_string(i))->activeOwn()) << "slot " << i << " shows its piece";
  EXPECT_TRUE(painting->CheckIfAllUnlocked());
  EXPECT_TRUE(compartment->activeOwn());
  Item* key = DrawnItem(Item::ItemType::SpecialKey);
  ASSERT_NE(key, nullptr);
  EXPECT_TRUE(key->sceneObject()->activeInTree()) << "the special key lies in the open compartment";
  EXPECT_EQ(sim.log().Count("", true), 0) << "no errors";
}

// The ways between floors: the attic ladder once its padlock drops (L up, L down), the crawl vent
// from the pantry to the basement (E), and the five picture frames of the corridor and stairs.
TEST(House, TheAtticLadderTheCrawlVentAndThePictureFramesWork) {
  Sim sim;
  ASSERT_TRUE(sim.OpenScene("GameScene")) << sim.lastError();
  sim.RunFor(4);
  EXPECT_EQ(FindAll<PictureFrame>(true).size(), 5u) << "Frame1..4 of the corridor and the hall's frame";
  Transform* player = GameManager::Instance()->player->transform();

  SceneObject* ladder = At("House/Upper/Corridor/AtticHatch/Ladder");
  EXPECT_FALSE(ladder->activeOwn()) << "no ladder before the padlock drops";
  At("House/Upper/Corridor/AtticHatch/Padlock")->Get<Lock>()->helicopterManualUnlock();
  ASSERT_TRUE(ladder->activeOwn());
  Vec3 foot = ladder->transform()->position();
  player->SetPosition({foot.x, foot.y + 1.4f, foot.z});
  sim.RunFor(0.3f);
  sim.PressKey(Keys::L);
  sim.RunFor(0.3f);
  EXPECT_GT(player->position().y, 6.5f) << "up in the attic";
  sim.RunFor(0.5f);
  Vec3 top = At("House/Attic/HatchTop")->transform()->position();
  player->SetPosition({top.x, top.y + 1.4f, top.z});
  sim.RunFor(0.3f);
  sim.PressKey(Keys::L);
  sim.RunFor(0.3f);
  EXPECT_LT(player->position().y, 5.5f) << "back down in the corridor";
  EXPECT_GT(player->position().y, 3.5f);

  At("House/Ground/Pantry/CrawlVent")->Get<SimpleInteractable>()->Interact();
  sim.RunFor(0.3f);
  EXPECT_LT(player->position().y, 0.0f) << "through the vent into the basement";
  EXPECT_EQ(sim.log().Count("", true), 0) << "no errors";
}

// Wading into the deep water east of the boathouse, the octopus seizes the player once and the
// next day begins.
TEST(House, TheOctopusSeizesThePlayerInTheDeepWater) {
  Sim sim;
  ASSERT_TRUE(sim.OpenScene("GameScene")) << sim.lastError();
  sim.RunFor(4);
  Player* player = GameManager::Instance()->player.get();
  player->transform()->SetPosition({10, -1.4f, 26});
  sim.RunFor(0.5f);
  EXPECT_FALSE(player->sceneObject()->activeOwn()) << "the cut-scene plays";
  EXPECT_TRUE(At("Lake/OctopusLair/Octopus/OctopusCam")->activeOwn());
  sim.RunFor(6);
  EXPECT_EQ(sim.log().Count("seized the player"), 1);
  EXPECT_EQ(UIManager::Instance()->DayCounter, 2);
  EXPECT_TRUE(player->sceneObject()->activeOwn());
  EXPECT_EQ(sim.log().Count("", true), 0) << "no errors";
}

}  // namespace

namespace {

// Zorva leaving the downstairs bathroom for the living room opens its door and rounds the
// doorway's west jamb, her path running on along the jamb's edge: she walks through to the
// living room and arrives, where she once stood in the doorway, walking on the spot, for the
// rest of the day.
TEST(House, AnEnemyLeavingTheBathroomRoundsTheDoorJambAndArrivesBeyond) {
  Sim sim;
  AtDifficulty difficulty(1);
  ASSERT_TRUE(sim.OpenScene("GameScene")) << sim.lastError();
  GameManager* gm = GameManager::Instance();
  sim.RunFor(4);  // the title card and the fade in
  EnemyAI* zorva = At("Enemies/Zorva/Zorva")->Get<EnemyAI>();
  At("Enemies/Kettor/Kettor")->SetActivated(false);
  gm->player->transform()->SetPosition({-7.5f, 4.4f, -2.5f});  // in the upper bedroom, out of sight
  Door* door = At("House/Ground/Doors/LivingBathDoor/Leaf")->Get<Door>();
  ASSERT_FALSE(door->IsOpen());
  // Her spawn in the bathroom, facing the tub; her next waypoint in the living room.
  Transform* spawn = zorva->transform()->parent();
  spawn->SetPose({8.0f, 0, -3.0f}, Quat::FromAxisAngle(180, Vec3::Up()));
  ASSERT_FALSE(zorva->waypoints.empty());
  const Vec3 goal{2.1f, 0, 5.7f};
  zorva->waypoints[0]->SetPosition(goal);
  zorva->waypointIndex = 0;
  zorva->respawn();
  bool through = false;
  float arrivedAt = -1;
  for (int i = 0; i < 60 * 30 && arrivedAt < 0; ++i) {
    sim.Frame();
    Vec3 p = zorva->transform()->position();
    through = through || p.z > 1.0f;
    if (std::hypot(p.x - goal.x, p.z - goal.z) < 0.5f) arrivedAt = i / 60.0f;
  }
  Vec3 p = zorva->transform()->position();
  EXPECT_TRUE(door->IsOpen()) << "her door ray opened the bathroom door";
  EXPECT_TRUE(through) << "through the doorway; she stands at " << p.x << " " << p.z;
  EXPECT_GE(arrivedAt, 0) << "at her waypoint within 30 s; she stands at " << p.x << " " << p.z;
}

}  // namespace

namespace {

// An enemy that walks up to a wall and faces it has its head over the wall (the heads hang ahead
// of the bodies, Kettor's by 0.75 m, further than the agent keeps from a wall); its sight still
// stops at the wall. The case found in play: Kettor coming up the stairs, beside the bedroom's
// wall, saw the player standing at the start. Each case has a control: the player just behind the
// enemy (or down the stairs), within its close range, is seen.
TEST(House, AnEnemyFacingAWallFromCloseBySeesNothingBehindIt) {
  struct Case {
    const char* where;
    Vec3 stand;
    float facing;  // degrees about up; 270 faces west
    Vec3 behindTheWall, behindTheEnemy;
  } cases[] = {
      {"on the stairs, by the bedroom's wall", {-4.2f, 1.9f, -3.85f}, 270, {-7.5f, 4.4f, -2.5f}, {-4.3f, 1.55f, -1.7f}},
      {"in the upper corridor, by the child's room", {1.6f, 3.0f, -5.0f}, 0, {1.6f, 4.4f, -3.0f}, {1.6f, 4.4f, -6.8f}},
  };
  for (const Case& c : cases)
  for (const char* name : {"Zorva", "Kettor"}) {
    SCOPED_TRACE(std::string(name) + " " + c.where);
    Sim sim;
    AtDifficulty difficulty(1);
    ASSERT_TRUE(sim.OpenScene("GameScene")) << sim.lastError();
    GameManager* gm = GameManager::Instance();
    sim.RunFor(4);  // the title card and the fade in
    for (const char* other : {"Zorva", "Kettor"})
      if (std::string(other) != name) At(std::string("Enemies/") + other + "/" + other)->SetActivated(false);
    EnemyAI* enemy = At(std::string("Enemies/") + name + "/" + name)->Get<EnemyAI>();
    // Its spawn where it stands: a respawn puts it there, idling; turned to face the wall.
    enemy->transform()->parent()->SetPosition(c.stand);
    enemy->respawn();
    enemy->transform()->SetRotation(Quat::FromAxisAngle(c.facing, Vec3::Up()));
    for (int i = 0; i < 60 * 3; ++i) {
      gm->player->transform()->SetPosition(c.behindTheWall);
      sim.Frame();
    }
    Vec3 at = enemy->transform()->position();
    EXPECT_LT(std::hypot(at.x - c.stand.x, at.z - c.stand.z), 0.5f) << "it stands where it was put: " << at.x << " " << at.z;
    EXPECT_EQ(sim.log().Count("saw the player"), 0) << "not through the wall";
    for (int i = 0; i < 30; ++i) {
      gm->player->transform()->SetPosition(c.behindTheEnemy);
      sim.Frame();
    }
    EXPECT_EQ(sim.log().Count("saw the player"), 1) << "but close behind it";
  }
}

}  // namespace

namespace {

// Kettor keeps to the attic: he starts there, shut in behind the hatch's padlock, and walks his
// round up there (a player who climbs up for an item meets him). That a day after a capture
// begins with him back at his spawn is House.EachEnemySeesThePlayerNearItsSpawnAndTheCaptureEndsTheDay.
TEST(House, KettorStartsInTheAtticAndWalksHisRoundThere) {
  Sim sim;
  AtDifficulty difficulty(1);
  ASSERT_TRUE(sim.OpenScene("GameScene")) << sim.lastError();
  GameManager* gm = GameManager::Instance();
  At("Enemies/Zorva/Zorva")->SetActivated(false);
  EnemyAI* kettor = At("Enemies/Kettor/Kettor")->Get<EnemyAI>();
  ASSERT_GT(kettor->transform()->position().y, 5.5f) << "he starts in the attic";
  float lowest = 100, west = 100, east = -100;
  for (int i = 0; i < 60 * 60; ++i) {
    gm->player->transform()->SetPosition({-7.5f, 4.4f, -2.5f});  // in the bedroom
    sim.Frame();
    Vec3 at = kettor->transform()->position();
    lowest = std::min(lowest, at.y), west = std::min(west, at.x), east = std::max(east, at.x);
  }
  EXPECT_GT(lowest, 5.5f) << "a minute of his round, and he is still up there";
  EXPECT_GE(sim.log().Count("enemy 'Kettor': patrolling to waypoint"), 3) << "walking his round";
  EXPECT_GT(east - west, 8.0f) << "from one end of the attic toward the other";
}

}  // namespace
