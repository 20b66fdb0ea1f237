// End to end on the real WorldTest scene: a scripted capture (a thrown wrench calls Kettor, who
// comes through the east door, sees the player and attacks) and a scripted boat escape, played
// in process and as the headless program.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <string>

#include "Scripts/Door.h"
#include "engine/core/TestAccess.h"
#include "Scripts/FadeScreen.h"
#include "Scripts/EnemyAI.h"
#include "Scripts/EngineTrigger.h"
#include "Scripts/ExitManager.h"
#include "Scripts/GameManager.h"
#include "Scripts/Lock.h"
#include "Scripts/Player.h"
#include "Scripts/UIManager.h"
#include "engine/audio/AudioLog.h"
#include "engine/input/InputScript.h"
#include "platform/Animator.h"
#include "platform/Clock.h"
#include "platform/Controls.h"
#include "platform/Physics.h"
#include "support/Command.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::Sim;

namespace {

// Most callers dereference the result straight away, so the path must exist in the loaded scene.
// The watches look their objects up again on every call.
SceneObject* Obj(std::string_view path) { return TestAccess::ObjectAt(path); }

/// Runs frames until `seconds` of real (simulated) time pass, noting when each watch first holds.
std::map<std::string, double> Watch(Sim& sim, double seconds, const std::map<std::string, std::function<bool()>>& watches) {
  // A watch that did not hold in time gets no entry. Callers test for the name with count first,
  // because operator[] on a missing name would insert a time of 0.
  std::map<std::string, double> first;
  double end = Clock::RealTime() + seconds;
  while (Clock::RealTime() < end) {
    // The frame runs before the watches are asked, so times are exact to one frame and two watches
    // that come true in the same frame get the same time. The watches sit in a std::map, so they
    // are asked in order of their names, not in the order they are written. One that has held is
    // not asked again.
    sim.Frame();
    for (auto& [name, holds] : watches)
      if (!first.count(name) && holds()) first[name] = Clock::RealTime();
  }
  return first;
}

// The script supplies the player's input and the test then only observes. One Watch call records
// when each stage first holds, and the checks after it compare those times for order and spacing.
TEST(EndToEndWorld, ANoiseCallsKettorThroughTheDoorAndHisAttackEndsTheDayWithBothEnemiesBackAtTheirSpawns) {
  Sim sim;
  ASSERT_TRUE(sim.OpenScene("WorldTest")) << sim.lastError();
  InputScript script;
  ASSERT_TRUE(script.Load(Sim::RepoRoot() + "/tests/scripts/world_capture.txt"));
  sim.engine().AddSystem(&script);
  EnemyAI* kettor = Obj("Enemies/KettorSpawn/Kettor")->Get<EnemyAI>();
  EnemyAI* zorva = Obj("Enemies/ZorvaSpawn/Zorva")->Get<EnemyAI>();
  Door* eastDoor = Obj("Doors/EastDoor/Leaf")->Get<Door>();
  UIManager* ui = UIManager::Instance();
  ASSERT_TRUE(kettor && zorva && eastDoor && ui);
  Animator* kettorAnim = kettor->Get<Animator>();
  // For each enemy, the flat distance from its spawn and its state, filled in by the "day 2" watch
  // below. It must outlive the Watch call, since the watch captures it by reference.
  std::map<EnemyAI*, std::pair<float, EnemyAI::State>> atDay2;

  auto at = Watch(sim, 24, {
      {"heard", [&] { return kettor->currentstate == EnemyAI::State::Patrol && Clock::RealTime() < 10; }},
      {"door open", [&] { return eastDoor->IsOpen(); }},
      {"chase", [&] { return kettor->currentstate == EnemyAI::State::Chase; }},
      {"chase voice", [&] { return kettor->ChaseVoice->isPlaying(); }},
      {"quiet at the attack", [&] { return kettor->currentstate == EnemyAI::State::Attack && !kettor->ChaseVoice->isPlaying(); }},
      {"attack", [&] { return kettor->currentstate == EnemyAI::State::Attack; }},
      {"attack camera", [&] { return Obj("AttackCamera")->activeOwn(); }},
      {"controls hidden", [&] { return kettor->currentstate == EnemyAI::State::Attack && !Obj("Canvas/TouchControls")->activeOwn(); }},
      {"zorva's sight paused", [&] { return zorva->isinAttack; }},
      {"blow", [&] { return kettorAnim->IsInState("Attack"); }},
      {"blood", [&] { return Obj("Canvas/BloodFx")->activeOwn(); }},
      {"rig falls", [&] { return kettor->AtackCamTarget->Get<Animator>()->IsInState("DeathFall"); }},
      {"view on the floor", [&] { return Obj("AttackCamera")->activeOwn() && Obj("AttackCamera")->transform()->position().y < 0.6f; }},
      {"fade out", [&] { auto* f = Obj("Canvas/FadeScreen")->Get<FadeScreen>(); return f->fade && f->EndValue == 1; }},
      {"day 2", [&] {
         // Before day 2 this returns without recording. On the first frame of day 2 it fills the
         // map and returns true, after which Watch stops calling it, so later movement cannot
         // overwrite the values.
         if (ui->DayCounter != 2) return false;
         // As day 2 begins (the first frame it holds): where each enemy is and what it does.
         for (EnemyAI* e : {kettor, zorva}) {
           if (atDay2.count(e)) continue;
           // The spawn point is the enemy's parent object. Height is dropped before measuring: a
           // spawn at (5, 0, 8) and an enemy at (5.3, 0.1, 8.4) are 0.5 m apart.
           Vec3 spawn = e->transform()->parent()->position(), here = e->transform()->position();
           atDay2[e] = {(Vec3{here.x, 0, here.z} - Vec3{spawn.x, 0, spawn.z}).Length(), e->currentstate};
         }
         return true;
       }},
  });
  // These names must all be present before their times are read below, otherwise a stage that did
  // not happen would count as time 0.
  for (const char* step : {"heard", "door open", "chase", "attack", "attack camera", "controls hidden", "zorva's sight paused", "blow", "blood",
                           "rig falls", "view on the floor", "fade out", "day 2"})
    ASSERT_TRUE(at.count(step)) << step << " never happened";
  EXPECT_LT(at["heard"], at["door open"]);
  EXPECT_LT(at["door open"], at["chase"]);
  EXPECT_LT(at["chase"], at["attack"]);
  // The two voice watches are not in the list above. If one were missing, its time would read as 0
  // and fall outside the tolerance, so the check still fails.
  EXPECT_NEAR(at["chase voice"], at["chase"], 0.05) << "the chase voice starts with the chase";
  EXPECT_NEAR(at["quiet at the attack"], at["attack"], 0.05) << "and stops as the attack starts";
  EXPECT_FALSE(zorva->ChaseVoice->isPlaying()) << "Zorva never chased";
  // Heard on the way: his footsteps (events of his walk clip) and the looping chase voice, which
  // began with the chase and was stopped at the attack.
  int steps = 0;
  // Footsteps count when they are one-shot sounds that began after the noise was heard and before
  // the attack, which leaves out steps from other parts of the day.
  for (const AudioLog::Entry& e : AudioLog::Of("Enemies/KettorSpawn/Kettor"))
    if (e.clip == "KettorStep" && e.oneShot && e.start > at["heard"] && e.start < at["attack"]) ++steps;
  EXPECT_GE(steps, 4) << "a step as each foot lands while he walks and runs";
  auto voice = AudioLog::Of("Enemies/KettorSpawn/Kettor/ChaseVoice");
  // The checks below read the first entry, and front() on an empty list is undefined, so the test
  // stops here if the voice was not logged.
  ASSERT_FALSE(voice.empty());
  EXPECT_EQ(voice.front().clip, "KettorChase");
  EXPECT_TRUE(voice.front().loop);
  EXPECT_TRUE(voice.front().stopped);
  // A tolerance of 0.02 s lets two events lie one frame of 1/60 s apart (about 0.017 s) but not
  // two (about 0.033 s).
  EXPECT_NEAR(at["attack camera"], at["attack"], 0.02) << "the attack camera takes the view as the attack starts";
  // With the attack at time T, the chain checked from here on is: blow at T + 0.5, blood at T +
  // 1.2, fade at T + 1.3 and day 2 at T + 3.3. Each gap is measured from the stage before it, so a
  // failure points to the link that moved.
  EXPECT_NEAR(at["blow"] - at["attack"], 0.5, 0.05) << "the attack clip starts 0.5 s later";
  EXPECT_NEAR(at["blood"] - at["blow"], 0.7, 0.05) << "Kettor's attack clip strikes at 0.7 s";
  EXPECT_NEAR(at["rig falls"], at["blood"], 0.02) << "the blow drops the attack camera's rig";
  // The two bounds work together: a view that dropped at once would fail the first, and one that
  // lagged far behind the rig would fail the second.
  EXPECT_GT(at["view on the floor"] - at["rig falls"], 0.5) << "the rig falls over its clip, not at once";
  EXPECT_LT(at["view on the floor"] - at["rig falls"], 1.3) << "the attack camera follows the rig down";
  EXPECT_NEAR(at["fade out"] - at["blood"], 0.1, 0.03) << "the fade starts 0.1 s after the blow";
  EXPECT_NEAR(at["day 2"] - at["fade out"], 2.0, 0.03) << "the day is decided 2 s after the fade starts";
  EXPECT_EQ(sim.log().Count("capture: the player is caught on day 1"), 1);
  for (EnemyAI* e : {kettor, zorva}) {
    EXPECT_LT(atDay2[e].first, 0.7f) << e->name() << " starts day 2 at its spawn";
    EXPECT_EQ(atDay2[e].second, EnemyAI::State::Idle) << e->name();
  }
  sim.engine().RemoveSystem(&script);
}

// The stages depend on one another: the wheel opens the steering column, the open lock clears the
// route, the clear route arms the engine, and the key then starts it.
TEST(EndToEndWorld, TheBoatEscapeTakesTheWheelClearsTheRouteStartsTheEngineAndWins) {
  Sim sim;
  ASSERT_TRUE(sim.OpenScene("WorldTest")) << sim.lastError();
  InputScript script;
  ASSERT_TRUE(script.Load(Sim::RepoRoot() + "/tests/scripts/world_escape.txt"));
  sim.engine().AddSystem(&script);
  Lock* column = Obj("BoatRoute/SteeringColumn")->Get<Lock>();
  ExitManager* route = Obj("BoatRoute")->Get<ExitManager>();
  EngineTrigger* engine = Obj("Boat/Engine")->Get<EngineTrigger>();
  ASSERT_TRUE(column && route && engine);
  // The route collects its locks as the scene runs, so a few frames pass before their number is
  // checked.
  sim.RunFor(0.1f);
  ASSERT_EQ(route->Locks.size(), 1u) << "the route gathers the lock below it";

  auto at = Watch(sim, 14.0, {
      {"wheel", [&] { auto* i = GameManager::Instance()->GetCurrentItem(); return i && i->itemtype == Item::ItemType::BoatSteeringWheel; }},
      {"unlocked", [&] { return column->IsUnLocked; }},
      {"route clear", [&] { return route->IsPlayerAbleToEscape && engine->CanEscape; }},
      {"key", [&] { auto* i = GameManager::Instance()->GetCurrentItem(); return i && i->itemtype == Item::ItemType::BoatKey; }},
      {"aboard", [&] { return Obj("Boat/Body/Seat/BoatCam")->activeOwn() && engine->isthistrigger; }},
      // The boat drives off west through the boathouse opening, the seat's camera with it.
      {"boat leaving", [&] { return Obj("Boat/Body")->transform()->position().x < -12.5f; }},
      {"view outside", [&] { return Obj("Boat/Body/Seat/BoatCam")->transform()->position().x < -15.2f; }},
      {"win", [&] { return Obj("Canvas/GameWinPanel")->activeOwn(); }},
  });
  // One list serves both loops below, first to require that every stage happened and then to
  // compare neighbours.
  const char* order[] = {"wheel", "unlocked", "route clear", "key", "aboard", "boat leaving", "view outside", "win"};
  for (const char* step : order) ASSERT_TRUE(at.count(step)) << step << " never happened";
  // Equal times are allowed because neighbouring stages may fall in the same frame, as the
  // unlocking and the clearing of the route can.
  for (size_t i = 1; i < std::size(order); ++i) EXPECT_LE(at[order[i - 1]], at[order[i]]) << order[i];
  EXPECT_NEAR(at["unlocked"], at["route clear"], 0.02) << "the route is re-checked as the lock opens";
  // The player is aboard about 0.7 s before K is pressed at 10.5 s, and the win follows 2.5 s
  // after it, near 13.0 s. That fits inside the 14 s that are watched.
  EXPECT_NEAR(at["win"] - at["aboard"], 0.7 + 2.5, 0.3) << "the win shows 2.5 s into the boat's drive (K at 10.5 s)";
  // This wait crosses a scene change. The pointers taken from WorldTest above are not used after
  // it.
  sim.RunFor(2.5f);
  EXPECT_EQ(Scenes::Current(), "MainMenu") << "the main menu follows the win";
  sim.engine().RemoveSystem(&script);
}

// Two enemies are sent through one narrow doorway in opposite directions. The test passes when
// both get to the far side, whichever of them goes first.
TEST(EndToEndWorld, ZorvaAndKettorMeetingInTheEastDoorwayTakeTurnsAndBothGoOn) {
  Sim sim;
  ASSERT_TRUE(sim.OpenScene("WorldTest")) << sim.lastError();
  sim.RunFor(0.5f);
  EnemyAI* kettor = Obj("Enemies/KettorSpawn/Kettor")->Get<EnemyAI>();
  EnemyAI* zorva = Obj("Enemies/ZorvaSpawn/Zorva")->Get<EnemyAI>();
  // The player far off in the hall's corner, out of sight; Kettor waits in the hall, Zorva in
  // the room, both in line with the 1.2 m doorway.
  GameManager::Instance()->player->transform()->SetPosition({-14, 1.4f, -14});
  // Kettor goes from z = 8 to z = 17 and Zorva from z = 16 to z = 7, both along x = 5, so their
  // paths overlap and neither can finish without passing the other.
  kettor->transform()->SetPosition({5, 0, 8});
  zorva->transform()->SetPosition({5, 0, 16});
  sim.Frame();
  const Vec3 hall{5, 0, 7}, room{5, 0, 17};
  // Both are told of their sound directly, in the same frame, so neither gets a head start from
  // the way a noise travels through the game.
  kettor->AIHearingSound(room);
  zorva->AIHearingSound(hall);
  auto flat = [](Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); };
  float t = 0;
  // The time is counted by hand at 60 frames a second. The loop leaves early on success, so
  // reaching 25 means the enemies did not get through.
  for (; t < 25; t += 1.0f / 60) {
    sim.Frame();
    // Both must be within 0.7 m of their goals in the same frame. An enemy that arrived and
    // wandered off before the other came would not count.
    if (flat(kettor->transform()->position(), room) < 0.7f && flat(zorva->transform()->position(), hall) < 0.7f) break;
  }
  EXPECT_LT(t, 25.0f) << "Kettor at " << kettor->transform()->position().z << ", Zorva at " << zorva->transform()->position().z;
  EXPECT_TRUE(Obj("Doors/EastDoor/Leaf")->Get<Door>()->IsOpen());
}

// The parts share one scene and build on each other: the east door opened by the player stays open
// and gives Zorva her way round, and the west door must be seen to hold before the lever unlocks
// it.
TEST(EndToEndWorld, TheDoorsLeafSwingsOpenOverItsClipAndBlocksThePlayerAndTheEnemiesOnlyWhileShut) {
  Sim sim;
  ASSERT_TRUE(sim.OpenScene("WorldTest")) << sim.lastError();
  sim.RunFor(0.5f);
  Player* player = GameManager::Instance()->player.get();
  Transform* body = player->transform();
  Transform* eastLeaf = Obj("Doors/EastDoor/Leaf")->transform();
  Door* east = eastLeaf->sceneObject()->Get<Door>();
  Door* west = Obj("Doors/WestDoor/Leaf")->Get<Door>();
  EnemyAI* zorva = Obj("Enemies/ZorvaSpawn/Zorva")->Get<EnemyAI>();
  EnemyAI* kettor = Obj("Enemies/KettorSpawn/Kettor")->Get<EnemyAI>();
  ASSERT_TRUE(east && west && zorva && kettor);
  kettor->sceneObject()->SetActivated(false);  // out of the way

  // The player walks north into the shut east door and stops at its leaf.
  body->SetPosition({5.2f, 1.4f, 10});
  // The stick is held for the walk and released before the checks, so the player stands still at
  // the door while the leaf swings.
  Controls::SetJoystick({0, 1});
  sim.RunFor(2);
  Controls::SetJoystick({0, 0});
  // The upper bound works out at 11.62, short of the door's plane at z = 12. With the lower bound
  // of 11.2 it shows that the player did walk up to the leaf and was stopped there.
  EXPECT_LT(body->position().z, 12 - 0.03f - 0.4f + 0.05f) << "stopped by the closed leaf";
  EXPECT_GT(body->position().z, 11.2f);

  // E on the door: the leaf turns on its hinge over the clip, its collider with it.
  sim.PressKey(Keys::E);
  sim.RunFor(0.45f);
  EXPECT_TRUE(east->IsOpen());
  // A leaf that snapped open would stand at 0 or 90 degrees. An angle between 25 and 85 at 0.45 s
  // shows that it turns gradually, and by 1.15 s it must have arrived at 90.
  float mid = Angle(eastLeaf->localRotation(), Quat::Identity());
  EXPECT_GT(mid, 25.0f) << "half way through its swing";
  EXPECT_LT(mid, 85.0f);
  sim.RunFor(0.7f);
  EXPECT_NEAR(Angle(eastLeaf->localRotation(), Quat::Identity()), 90.0f, 0.5f);
  RayHit hit;
  // The ray starts at x = 5.2 beyond the doorway and runs 1 m towards -x, as far as 4.2. It should
  // meet the leaf at about 4.53, which shows that the collider turned with the leaf.
  ASSERT_TRUE(CastRay({5.2f, 1, 12.6f}, {-1, 0, 0}, hit, 1)) << "the swung leaf stands along the doorway's side";
  EXPECT_EQ(hit.sceneObject->name, "Leaf");
  EXPECT_NEAR(hit.point.x, 4.5f + 0.03f, 0.03f) << "at its hinge";
  Controls::SetJoystick({0, 1});
  sim.RunFor(1.5f);
  Controls::SetJoystick({0, 0});
  EXPECT_GT(body->position().z, 13.0f) << "through the open doorway";
  // A player in view could draw Zorva into a chase and spoil the walks that follow.
  body->SetPosition({-14, 1.4f, -14});  // out of sight again

  // The west door is locked: Zorva, called from the hall in front of it, never walks through
  // its doorway (she goes round by the open east one)...
  zorva->transform()->SetPosition({-5, 0, 15});
  sim.Frame();
  // From z = 15 to z = 9 along x = -5 the straight way leads through the west doorway at z = 12,
  // so keeping out of it takes a real detour.
  zorva->AIHearingSound({-5, 0, 9});
  // The box covers 0.8 m to either side of the doorway's middle and 0.3 m before and behind it. A
  // point at (-5.2, 12.1) is inside, while the open east doorway at x = 5 is far outside.
  auto crossedWest = [&] {
    Vec3 p = zorva->transform()->position();
    return std::fabs(p.x + 5) < 0.8f && std::fabs(p.z - 12) < 0.3f;
  };
  bool crossed = false;
  // All 480 frames, 8 s, are run without an early exit, since the claim is that she keeps out for
  // the whole time. The flag holds on to a crossing even if it lasts a single frame.
  for (int i = 0; i < 60 * 8; ++i) {
    sim.Frame();
    crossed = crossed || crossedWest();
  }
  EXPECT_FALSE(crossed) << "a locked door bars its doorway";
  EXPECT_FALSE(west->IsOpen());

  // ...and once the lever has unlocked it, her door ray opens it and she walks through.
  Obj("Lever")->Get<Lock>()->Interact();
  // No frame runs between the lever's Interact and this check, so the door has to be unlocked
  // within that call.
  EXPECT_FALSE(west->Islocked());
  zorva->transform()->SetPosition({-5, 0, 15});
  sim.Frame();
  // Zorva still carries the state of her first errand. Both fields are put back to Idle so that
  // the second sound meets her as a fresh one would.
  zorva->currentstate = zorva->state = EnemyAI::State::Idle;
  zorva->AIHearingSound({-5, 0, 9});
  // Here one crossing is enough, so the loop ends at the first. It relies on the flag still being
  // false from the part before.
  for (int i = 0; i < 60 * 8 && !crossed; ++i) {
    sim.Frame();
    crossed = crossedWest();
  }
  EXPECT_TRUE(west->IsOpen()) << "her door ray opened it";
  EXPECT_TRUE(crossed) << "Zorva at " << zorva->transform()->position().x << ", " << zorva->transform()->position().z;
  // The log is counted over the whole test, so this also says that she did not open the door
  // during the locked part.
  EXPECT_EQ(sim.log().Count("enemy 'Zorva' opens door 'Doors/WestDoor/Leaf'"), 1);
}

TEST(EndToEndWorld, TheFrameDropsWithItsPictureTippingAndHangsAgainUprightAfterWaitTime) {
  Sim sim;
  ASSERT_TRUE(sim.OpenScene("WorldTest")) << sim.lastError();
  sim.RunFor(0.5f);
  SceneObject* frame = Obj("PictureFrame");
  Transform* picture = frame->transform()->Find("Picture");
  ASSERT_NE(picture, nullptr);
  Animator* rig = frame->Get<Animator>();
  // The position is copied before the player comes near, so it can be compared with both the
  // fallen and the restored frame.
  const Vec3 hanging = frame->transform()->position();
  // Moving the player next to the frame is what sets off the fall; no input is needed.
  GameManager::Instance()->player->transform()->SetPosition({14.3f, 1.4f, 4});
  sim.RunFor(0.3f);
  EXPECT_TRUE(rig->IsInState("Falling")) << "the touch plays \"Fall\"";
  sim.RunFor(1.2f);
  EXPECT_EQ(sim.log().Count("picture frame 'PictureFrame' crashed on 'Floor'"), 1);
  // The rotation is local, so it measures the picture tipping against its frame, apart from any
  // movement of the frame itself.
  EXPECT_GT(Angle(picture->localRotation(), Quat::Identity()), 60.0f) << "the picture tipped off its hook";
  EXPECT_LT(frame->transform()->position().y, hanging.y - 0.8f) << "the frame lies on the floor";
  // The player is taken away first, so that the frame is not touched again while it waits and goes
  // back up. The 10 s cover both.
  GameManager::Instance()->player->transform()->SetPosition({0, 1.4f, 0});
  sim.RunFor(10);
  EXPECT_TRUE(rig->IsInState("Hanging")) << "\"Hang\" as it is back";
  EXPECT_LT((frame->transform()->position() - hanging).Length(), 0.01f);
  EXPECT_LT(Angle(picture->localRotation(), Quat::Identity()), 0.5f) << "the picture hangs upright again";
}

// The player is put straight into the water. The checks then come in two groups, one during the
// cut-scene and one after the day has changed.
TEST(EndToEndWorld, WadingIntoThePondTheOctopusSeizesThePlayerOnceAndTheNextDayStartsOnDryLand) {
  Sim sim;
  ASSERT_TRUE(sim.OpenScene("WorldTest")) << sim.lastError();
  sim.RunFor(4);
  Player* player = GameManager::Instance()->player.get();
  player->transform()->SetPosition({-9, 1.4f, -10});
  sim.RunFor(0.5f);
  // During the cut-scene the player's object is off and the octopus camera is on. The second group
  // expects both to be switched back.
  EXPECT_FALSE(player->sceneObject()->activeOwn()) << "the cut-scene plays";
  EXPECT_TRUE(Obj("Octopus/OctopusCam")->activeOwn());
  sim.RunFor(6);
  // A single log entry after 6 s shows that the seizure did not repeat while the cut-scene ran or
  // after the player returned.
  EXPECT_EQ(sim.log().Count("seized the player"), 1);
  EXPECT_EQ(UIManager::Instance()->DayCounter, 2);
  EXPECT_TRUE(player->sceneObject()->activeOwn());
  EXPECT_FALSE(Obj("Octopus/OctopusCam")->activeOwn());
  // The spawn is at x = 2, z = 0, and height is left out of the distance.
  EXPECT_LT(std::hypot(player->transform()->position().x - 2, player->transform()->position().z), 0.5f) << "back at the spawn";
}

// One headless run: the name of a file in tests/scripts and the pieces of text its output must
// contain.
struct ProgramRun {
  const char* script;
  std::vector<const char*> lines;  // in the order they must appear
};

// GoogleTest finds this through the argument's type, so it has to stay in the same namespace as
// ProgramRun. Without it a failing case would be described by raw bytes.
void PrintTo(const ProgramRun& r, std::ostream* os) { *os << r.script; }

class WorldProgram : public ::testing::TestWithParam<ProgramRun> {};

// The whole program runs as its own process, so the story can be judged only from its exit code
// and its output.
TEST_P(WorldProgram, TheHeadlessProgramPlaysTheScriptExitsZeroAndLogsTheStory) {
  test::TempDir data;
  auto run = test::RunCommand(test::ProgramLine("--headless --scene WorldTest --script '" + Sim::RepoRoot() + "/tests/scripts/" +
                                                GetParam().script + "' --seconds 40 --data-dir '" + data.path() + "'"));
  const std::string& out = run.output;
  EXPECT_EQ(run.code, 0) << out;
  size_t from = 0;
  // Each search begins where the previous piece was found, so other output may lie between two
  // pieces, but one that occurs only earlier fails. Because it begins at the start of that match,
  // two pieces of the same log line can be listed one after the other.
  for (const char* line : GetParam().lines) {
    size_t at = out.find(line, from);
    // The test stops at the first missing piece, since there would be no position to search from
    // after it.
    ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << line << "\n" << out;
    from = at;
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, WorldProgram,
                         ::testing::Values(
                             ProgramRun{"world_capture.txt",
                                        {"picked up 'Wrench'", "dropped 'Wrench'", "Kettor is hearing vois at positin",
                                         "enemy 'Kettor': Idle -> Patrol (heard a noise", "door 'Doors/EastDoor/Leaf' opened",
                                         "enemy 'Kettor': Patrol -> Chase (saw the player", "enemy 'Kettor': Chase -> Attack",
                                         "enemy 'Kettor' captured the player", "capture: the player is caught on day 1",
                                         "day 2 begins", "back at its spawn point", "script: done"}},
                             ProgramRun{"world_escape.txt",
                                        {"picked up 'BoatSteeringWheel'", "unlocked 'BoatRoute/SteeringColumn'",
                                         "used up 'BoatSteeringWheel'", "escape route 'BoatRoute' is clear",
                                         "engine at 'Boat/Engine' is armed", "picked up 'BoatKey'", "boarded the vehicle",
                                         "engine started at 'Boat/Engine'", "win: the player escaped on day 1",
                                         "scene 'MainMenu' loaded", "script: done"}}),
                         [](const auto& info) {  // world_capture.txt -> capture
                           // Six characters are cut from the front and four from the end:
                           // world_capture.txt has 17, so 7 remain, "capture". New scripts in this
                           // list need the same form of name for the result to be a valid test
                           // name.
                           std::string s = info.param.script;
                           return s.substr(6, s.size() - 6 - 4);
                         });

}  // namespace
