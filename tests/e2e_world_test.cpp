// End to end on the real WorldTest scene: a scripted capture (a thrown wrench calls Kettor, who
// comes through the east door, sees the player and attacks) and a scripted boat escape, played
// in process and as the headless program.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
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
#include "engine/setup/InputScript.h"
#include "platform/Animator.h"
#include "platform/Clock.h"
#include "support/Sim.h"

using namespace dh;
using dh::test::Sim;

namespace {

SceneObject* Obj(std::string_view path) {
  for (SceneObject* g : TestAccess::LiveObjects(true))
    if (g->path() == path) return g;
  return nullptr;
}

/// Runs frames until `seconds` of real (simulated) time pass, noting when each watch first holds.
std::map<std::string, double> Watch(Sim& sim, double seconds, const std::map<std::string, std::function<bool()>>& watches) {
  std::map<std::string, double> first;
  double end = Clock::RealTime() + seconds;
  while (Clock::RealTime() < end) {
    sim.Frame();
    for (auto& [name, holds] : watches)
      if (!first.count(name) && holds()) first[name] = Clock::RealTime();
  }
  return first;
}

TEST(EndToEndWorld, ANoiseCallsKettorThroughTheDoorAndHisAttackEndsTheDayWithBothEnemiesBackAtTheirSpawns) {
  Sim sim;
  ASSERT_TRUE(sim.OpenScene("WorldTest")) << sim.lastError();
  InputScript script;
  ASSERT_TRUE(script.Load(Sim::RepoRoot() + "/tests/scripts/world_capture.txt"));
  sim.engine().AddSystem(&script);
  EnemyAI* kettor = Obj("Enemies/KettorSpawn/Kettor")->Get<EnemyAI>();
  EnemyAI* zorva = Obj("Enemies/ZorvaSpawn/Zorva")->Get<EnemyAI>();
  Door* eastDoor = Obj("Doors/EastDoor")->Get<Door>();
  UIManager* ui = UIManager::Instance();
  ASSERT_TRUE(kettor && zorva && eastDoor && ui);
  Animator* kettorAnim = kettor->Get<Animator>();

  auto at = Watch(sim, 24, {
      {"heard", [&] { return kettor->currentstate == EnemyAI::State::Patrol && Clock::RealTime() < 10; }},
      {"door open", [&] { return eastDoor->IsOpen(); }},
      {"chase", [&] { return kettor->currentstate == EnemyAI::State::Chase; }},
      {"attack", [&] { return kettor->currentstate == EnemyAI::State::Attack; }},
      {"attack camera", [&] { return Obj("AttackCamera")->activeOwn(); }},
      {"controls hidden", [&] { return kettor->currentstate == EnemyAI::State::Attack && !Obj("Canvas/TouchControls")->activeOwn(); }},
      {"zorva's sight paused", [&] { return zorva->isinAttack; }},
      {"blow", [&] { return kettorAnim->IsInState("Attack"); }},
      {"blood", [&] { return Obj("Canvas/BloodFx")->activeOwn(); }},
      {"fade out", [&] { auto* f = Obj("Canvas/FadeScreen")->Get<FadeScreen>(); return f->fade && f->EndValue == 1; }},
      {"day 2", [&] { return ui->DayCounter == 2; }},
  });
  for (const char* step : {"heard", "door open", "chase", "attack", "attack camera", "controls hidden", "zorva's sight paused", "blow", "blood",
                           "fade out", "day 2"})
    ASSERT_TRUE(at.count(step)) << step << " never happened";
  EXPECT_LT(at["heard"], at["door open"]);
  EXPECT_LT(at["door open"], at["chase"]);
  EXPECT_LT(at["chase"], at["attack"]);
  EXPECT_NEAR(at["attack camera"], at["attack"], 0.02) << "the attack camera takes the view as the attack starts";
  EXPECT_NEAR(at["blow"] - at["attack"], 0.5, 0.05) << "the attack clip starts 0.5 s later";
  EXPECT_NEAR(at["blood"] - at["blow"], 0.6, 0.05) << "the clip's event at 0.6 s is the blow";
  EXPECT_NEAR(at["fade out"] - at["blood"], 0.1, 0.03) << "the fade starts 0.1 s after the blow";
  EXPECT_NEAR(at["day 2"] - at["fade out"], 2.0, 0.03) << "the day is decided 2 s after the fade starts";
  EXPECT_EQ(sim.log().Count("capture: the player is caught on day 1"), 1);
  for (EnemyAI* e : {kettor, zorva}) {
    Vec3 spawn = e->transform()->parent()->position();
    Vec3 here = e->transform()->position();
    EXPECT_LT((Vec3{here.x, 0, here.z} - Vec3{spawn.x, 0, spawn.z}).Length(), 0.7f) << e->name() << " starts day 2 at its spawn";
    EXPECT_EQ(e->currentstate, EnemyAI::State::Idle) << e->name();
  }
  sim.engine().RemoveSystem(&script);
}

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
  sim.RunFor(0.1f);
  ASSERT_EQ(route->Locks.size(), 1u) << "the route gathers the lock below it";

  auto at = Watch(sim, 11.5, {
      {"wheel", [&] { auto* i = GameManager::Instance()->GetCurrentItem(); return i && i->itemtype == Item::ItemType::BoatSteeringWheel; }},
      {"unlocked", [&] { return column->IsUnLocked; }},
      {"route clear", [&] { return route->IsPlayerAbleToEscape && engine->CanEscape; }},
      {"key", [&] { auto* i = GameManager::Instance()->GetCurrentItem(); return i && i->itemtype == Item::ItemType::BoatKey; }},
      {"aboard", [&] { return Obj("Boat/BoatCam")->activeOwn() && engine->isthistrigger; }},
      {"win", [&] { return Obj("Canvas/GameWinPanel")->activeOwn(); }},
  });
  const char* order[] = {"wheel", "unlocked", "route clear", "key", "aboard", "win"};
  for (const char* step : order) ASSERT_TRUE(at.count(step)) << step << " never happened";
  for (size_t i = 1; i < std::size(order); ++i) EXPECT_LE(at[order[i - 1]], at[order[i]]) << order[i];
  EXPECT_NEAR(at["unlocked"], at["route clear"], 0.02) << "the route is re-checked as the lock opens";
  sim.RunFor(2.5f);
  EXPECT_EQ(Scenes::Current(), "MainMenu") << "the main menu follows the win";
  sim.engine().RemoveSystem(&script);
}

TEST(EndToEndWorld, ZorvaAndKettorMeetingInTheEastDoorwayTakeTurnsAndBothGoOn) {
  Sim sim;
  ASSERT_TRUE(sim.OpenScene("WorldTest")) << sim.lastError();
  sim.RunFor(0.5f);
  EnemyAI* kettor = Obj("Enemies/KettorSpawn/Kettor")->Get<EnemyAI>();
  EnemyAI* zorva = Obj("Enemies/ZorvaSpawn/Zorva")->Get<EnemyAI>();
  // The player far off in the hall's corner, out of sight; Kettor waits in the hall, Zorva in
  // the room, both in line with the 1.2 m doorway.
  GameManager::Instance()->player->transform()->SetPosition({-14, 1.4f, -14});
  kettor->transform()->SetPosition({5, 0, 8});
  zorva->transform()->SetPosition({5, 0, 16});
  sim.Frame();
  const Vec3 hall{5, 0, 7}, room{5, 0, 17};
  kettor->AIHearingSound(room);
  zorva->AIHearingSound(hall);
  auto flat = [](Vec3 a, Vec3 b) { return std::hypot(a.x - b.x, a.z - b.z); };
  float t = 0;
  for (; t < 25; t += 1.0f / 60) {
    sim.Frame();
    if (flat(kettor->transform()->position(), room) < 0.7f && flat(zorva->transform()->position(), hall) < 0.7f) break;
  }
  EXPECT_LT(t, 25.0f) << "Kettor at " << kettor->transform()->position().z << ", Zorva at " << zorva->transform()->position().z;
  EXPECT_TRUE(Obj("Doors/EastDoor")->Get<Door>()->IsOpen());
}

TEST(EndToEndWorld, WadingIntoThePondTheOctopusSeizesThePlayerOnceAndTheNextDayStartsOnDryLand) {
  Sim sim;
  ASSERT_TRUE(sim.OpenScene("WorldTest")) << sim.lastError();
  sim.RunFor(4);
  Player* player = GameManager::Instance()->player.get();
  player->transform()->SetPosition({-9, 1.4f, -10});
  sim.RunFor(0.5f);
  EXPECT_FALSE(player->sceneObject()->activeOwn()) << "the cut-scene plays";
  EXPECT_TRUE(Obj("Octopus/OctopusCam")->activeOwn());
  sim.RunFor(6);
  EXPECT_EQ(sim.log().Count("seized the player"), 1);
  EXPECT_EQ(UIManager::Instance()->DayCounter, 2);
  EXPECT_TRUE(player->sceneObject()->activeOwn());
  EXPECT_FALSE(Obj("Octopus/OctopusCam")->activeOwn());
  EXPECT_LT(std::hypot(player->transform()->position().x - 2, player->transform()->position().z), 0.5f) << "back at the spawn";
}

struct ProgramRun {
  const char* script;
  std::vector<const char*> lines;  // in the order they must appear
};

class WorldProgram : public ::testing::TestWithParam<ProgramRun> {};

TEST_P(WorldProgram, TheHeadlessProgramPlaysTheScriptExitsZeroAndLogsTheStory) {
  test::TempDir data;
  std::string cmd = "'" + Sim::BinaryDir() + "/dreadhouse' --headless --scene WorldTest --script '" + Sim::RepoRoot() +
                    "/tests/scripts/" + GetParam().script + "' --seconds 40 --data-dir '" + data.path() + "' 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  int status = pclose(p);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << out;
  size_t from = 0;
  for (const char* line : GetParam().lines) {
    size_t at = out.find(line, from);
    ASSERT_NE(at, std::string::npos) << "missing, or out of order: " << line << "\n" << out;
    from = at;
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, WorldProgram,
                         ::testing::Values(
                             ProgramRun{"world_capture.txt",
                                        {"picked up 'Wrench'", "dropped 'Wrench'", "Kettor is hearing vois at positin",
                                         "enemy 'Kettor': Idle -> Patrol (heard a noise", "door 'Doors/EastDoor' opened",
                                         "enemy 'Kettor': Patrol -> Chase (saw the player", "enemy 'Kettor': Chase -> Attack",
                                         "enemy 'Kettor' captured the player", "capture: the player is caught on day 1",
                                         "day 2 begins", "back at its spawn point", "script: done"}},
                             ProgramRun{"world_escape.txt",
                                        {"picked up 'BoatSteeringWheel'", "unlocked 'BoatRoute/SteeringColumn'",
                                         "used up 'BoatSteeringWheel'", "escape route 'BoatRoute' is clear",
                                         "engine at 'Boat/Engine' is armed", "picked up 'BoatKey'", "boarded the vehicle",
                                         "engine started at 'Boat/Engine'", "win: the player escaped on day 1",
                                         "scene 'MainMenu' loaded", "script: done"}}),
                         [](const auto& info) { return std::string(info.param.script).substr(6, info.param.script[6] == 'c' ? 7 : 6); });

}  // namespace
