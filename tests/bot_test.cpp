// The bot: its plans from the house's reachability graph, and whole play-throughs of the house
// through the input layer (the program itself, headless) by each route in each layout.
//
// [SECTION] index
//   the plan      routes in each layout, the rules file's names
//   the senses    sight and hearing as a player has them; the game's verdict
//   the chase     an enemy's speed over the ground
//   the program   runs ended by the game's verdict, hiding, the stun gun, the naive skill, the command line
#include <gtest/gtest.h>


#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "GameRegistry.h"
#include "wiring/EngineStage.h"
#include "wiring/Tools.h"
#include "Scripts/Item.h"
#include "Scripts/EnemyAI.h"
#include "Scripts/Variables.h"
#include "check/SceneCheck.h"
#include "engine/core/TestAccess.h"
#include "platform/Character.h"
#include "platform/Clock.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "wiring/GameReaders.h"
#include "support/Command.h"
#include "support/Sim.h"

namespace fs = std::filesystem;
using namespace dh;
using dh::test::Sim;
using dh::test::CommandResult;
using dh::test::ProgramLine;
using dh::test::RunCommand;
using dh::test::TempDir;

namespace {

using Act = check::PlanStep::Act;

const char* kVehicles[][2] = {{"boat", "Lake/Boathouse/Boat"}, {"helicopter", "Garage/Terrace/Helicopter"}};

class BotPlan : public ::testing::Test {
 protected:
  void SetUp() override { RegisterGameClasses(); }
  Sim sim;  // the registry and the asset loaders
  check::Rules rules = GameCheckRules(Sim::RepoRoot());
};

int IndexOf(const check::Plan& plan, Act act, const std::string& pathPart) {
  for (size_t i = 0; i < plan.steps.size(); ++i)
    if (plan.steps[i].act == act && plan.steps[i].path.find(pathPart) != std::string::npos) return int(i);
  return -1;
}

// Every plan of the house: the route's key taken last and the vehicle boarded; each gate used
// right after its item is taken (one item in the hand); every item of the drawn layout; what
// lies behind a lock taken after the lock; the basement entered only once the cellar's planks
// are off (the vent is a way down only).
TEST_F(BotPlan, EachRouteInEachLayoutTakesItemsBeforeTheirLocksAndEndsInTheVehicle) {
  for (auto& [route, vehicle] : kVehicles)
    for (int layout = 0; layout < 3; ++layout) {
      SCOPED_TRACE(std::string(route) + " in layout " + std::to_string(layout));
      check::Plan plan = check::PlanRoute(EngineStage(), Sim::RepoRoot(), "GameScene", rules, layout, vehicle);
      ASSERT_TRUE(plan.error.empty()) << plan.error;
      ASSERT_GE(plan.steps.size(), 3u);
      EXPECT_EQ(plan.steps.back().act, Act::Board);
      EXPECT_NE(plan.steps.back().path.find(vehicle), std::string::npos);
      const check::PlanStep& key = plan.steps[plan.steps.size() - 2];
      EXPECT_EQ(key.act, Act::Take);
      EXPECT_EQ(key.kind, int(std::string(route) == "boat" ? Item::ItemType::BoatKey : Item::ItemType::HelicopterKey));
      for (size_t i = 0; i < plan.steps.size(); ++i) {
        const check::PlanStep& s = plan.steps[i];
        if (s.act == Act::Take) {
          bool contained = s.path.find("/Inside/") != std::string::npos || s.path.find("/Compartment/") != std::string::npos;
          EXPECT_TRUE(contained || s.path.find("Layout" + std::to_string(layout) + "/") != std::string::npos) << s.path;
        }
        if (s.act != Act::Use || s.kind < 0) continue;
        ASSERT_GT(i, 0u);
        EXPECT_EQ(plan.steps[i - 1].act, Act::Take) << "the item for " << s.path << " is taken just before";
        EXPECT_EQ(plan.steps[i - 1].kind, s.kind) << s.path;
      }
      // The helicopter's key is in the safe, the special key behind the painting.
      int safe = IndexOf(plan, Act::Use, "MasterBedroom/Safe/Dial"), heliKey = IndexOf(plan, Act::Take, "Safe/Inside");
      if (heliKey >= 0) {
        EXPECT_LT(safe, heliKey);
      }
      int painting = IndexOf(plan, Act::Use, "Storage/TornPainting"), special = IndexOf(plan, Act::Take, "TornPainting/Compartment");
      if (special >= 0) {
        EXPECT_LT(painting, special);
      }
      int planks = IndexOf(plan, Act::Use, "Hall/CellarDoor/PlanksLock");
      for (size_t i = 0; i < plan.steps.size(); ++i)
        if (plan.steps[i].path.find("House/Basement") != std::string::npos) {
          EXPECT_GE(planks, 0);
          EXPECT_LT(planks, int(i)) << plan.steps[i].path << " before the cellar is open";
        }
      // The helicopter's route: its manual opens its lock as it is taken.
      if (std::string(route) == "helicopter") {
        EXPECT_GE(IndexOf(plan, Act::Take, "HelicopterManual"), 0);
        EXPECT_EQ(IndexOf(plan, Act::Use, "HelicopterLock"), -1);
      }
    }
}

// One checker plans every layout as separate checkers do, in any order: each plan begins from
// the scene as it starts, whatever the one before it opened in its head.
TEST_F(BotPlan, AllLayoutsPlannedAtOnceAreEachPlannedAlone) {
  auto same = [](const check::Plan& a, const check::Plan& b) {
    if (a.error != b.error || a.steps.size() != b.steps.size()) return false;
    for (size_t i = 0; i < a.steps.size(); ++i)
      if (a.steps[i].act != b.steps[i].act || a.steps[i].path != b.steps[i].path || a.steps[i].kind != b.steps[i].kind) return false;
    return true;
  };
  for (auto& [route, vehicle] : kVehicles) {
    SCOPED_TRACE(route);
    std::vector<check::Plan> alone;
    for (int layout = 0; layout < 3; ++layout) alone.push_back(check::PlanRoute(EngineStage(), Sim::RepoRoot(), "GameScene", rules, layout, vehicle));
    std::vector<check::Plan> together = check::PlanRoutes(EngineStage(), Sim::RepoRoot(), "GameScene", rules, {2, 0, 1, 2}, vehicle);
    ASSERT_EQ(together.size(), 4u);
    EXPECT_TRUE(same(together[0], alone[2]));
    EXPECT_TRUE(same(together[1], alone[0]));
    EXPECT_TRUE(same(together[2], alone[1]));
    EXPECT_TRUE(same(together[3], alone[2])) << "planned again after the others";
    EXPECT_FALSE(same(alone[0], alone[1]) && same(alone[1], alone[2])) << "the layouts' plans differ";
  }
}

TEST_F(BotPlan, ARouteThatCannotBeDoneIsNamedAndAnUnknownVehicleToo) {
  TempDir dir;
  fs::copy(fs::path(Sim::RepoRoot()) / "scenes", fs::path(dir.path()) / "scenes", fs::copy_options::recursive);
  fs::create_directory_symlink(fs::path(Sim::RepoRoot()) / "assets", fs::path(dir.path()) / "assets");
  // Layout 0 without its boat steering wheel: the boat's wheel mount stays empty.
  fs::path items = fs::path(dir.path()) / "scenes" / "parts" / "house" / "Items.json";
  std::ifstream in(items);
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  size_t at = text.find("\"itemtype\": \"BoatSteeringWheel\"");
  ASSERT_NE(at, std::string::npos);
  size_t comb = text.rfind("\"combination\": 0", at);
  ASSERT_NE(comb, std::string::npos);
  text.replace(comb, 16, "\"combination\": 7");
  std::ofstream(items) << text;

  check::Plan boat = check::PlanRoute(EngineStage(), dir.path(), "GameScene", rules, 0, "Lake/Boathouse/Boat");
  EXPECT_TRUE(boat.steps.empty());
  EXPECT_NE(boat.error.find("layout 0"), std::string::npos) << boat.error;
  EXPECT_NE(boat.error.find("Lake/Boathouse/Boat"), std::string::npos) << boat.error;
  check::Plan heli = check::PlanRoute(EngineStage(), dir.path(), "GameScene", rules, 0, "Garage/Terrace/Helicopter");
  EXPECT_TRUE(heli.error.empty()) << "the helicopter needs no wheel: " << heli.error;
  check::Plan none = check::PlanRoute(EngineStage(), dir.path(), "GameScene", rules, 0, "Lake/Raft");
  EXPECT_NE(none.error.find("no vehicle at 'Lake/Raft'"), std::string::npos) << none.error;
}

// The bot's names are the scene's rules file's "bot" part: the house's give its routes, hand,
// panels and the interaction ray's layers; a member of the wrong kind is named, and nothing of
// the file is taken.
TEST_F(BotPlan, TheBotsNamesComeFromTheScenesRulesFile) {
  bot::BotRules house = GameBotRules(Sim::RepoRoot());
  EXPECT_EQ(house.routes.at("boat"), "Lake/Boathouse/Boat");
  EXPECT_EQ(house.routes.at("helicopter"), "Garage/Terrace/Helicopter");
  EXPECT_EQ(house.handPath, "PlayerSpawn/Player/CameraControl/CamPos/Hand");
  EXPECT_EQ(house.interactMask, (1 << 8) | (1 << 9));
  EXPECT_EQ(house.steps.at("ZorvaStep"), "Zorva");
  EXPECT_EQ(house.weapon, "StunGun");
  EXPECT_EQ(house.check.gates.size(), 4u);
  ASSERT_EQ(house.lookouts.size(), 1u);
  EXPECT_EQ(house.lookouts[0].enemy, "Zorva");
  EXPECT_EQ(house.lookouts[0].door, "House/Ground/Doors/LivingBathDoor");
  struct Case {
    const char* text;
    std::string error;
  };
  const std::vector<Case> cases = {
      {R"({"bot": []})", "bot: is an array, not an object"},
      {R"({"bot": {"routes": {"boat": 3}}})", "bot.routes.boat: is 3, not an object path"},
      {R"({"bot": {"routes": {}, "interactLayers": [8, 40]}})", "bot.interactLayers[1]: is 40, not a layer 0..31"},
      {R"({"bot": {"routes": {}, "rayLength": -1}})", "bot.rayLength: is -1, not a number above 0"},
      {R"({"bot": {"routes": {}, "hand": false}})", "bot.hand: is a boolean, not a string"},
      {R"({"bot": {"routes": {}, "steps": {"ZorvaStep": 3}}})", "bot.steps.ZorvaStep: is 3, not an enemy's name"},
      {R"({"bot": {"routes": {}, "sight": 0}})", "bot.sight: is 0, not a number above 0"},
      {R"({"bot": {"routes": {}, "lookouts": [{"enemy": "Zorva", "door": "D", "wait": [1, 2]}]}})",
       R"(bot.lookouts[0]: is {"enemy":"Zorva","door":"D","wait":[1,2]}, not {"enemy": name, "door": path, "wait": [x, y, z]})"},
  };
  for (const Case& c : cases) {
    bot::BotRules out = house;
    std::string error;
    EXPECT_FALSE(bot::ReadBotRules(JsonValue::Parse(c.text), rules, out, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_EQ(out.handPath, house.handPath) << "left as it was: " << c.text;
  }
}

// ---- the senses ----

// The world test's scene with the bot's senses on it, looking through the player's view; Zorva
// is the enemy there.
struct SensesOnWorldTest {
  Sim sim;
  bot::BotRules rules = GameBotRules(Sim::RepoRoot());
  HidingReaders hiding = GameHidingReaders();
  FigureReaders figures = GameFigureReaders();
  LiveSenses senses{rules, hiding, figures};
  SceneObject* player = nullptr;
  SceneObject* zorva = nullptr;
  bool Open() {
    RegisterGameClasses();
    if (!sim.OpenScene("WorldTest")) return false;
    sim.RunFor(0.2f);
    player = TestAccess::ObjectAt("PlayerSpawn/Player");
    zorva = TestAccess::ObjectAt("Enemies/ZorvaSpawn/Zorva");
    return player && zorva && senses.TakeView(player);
  }
};

// What the bot reads of the live game is what a player can know: the enemies are named by
// nothing but sight and hearing; one shows only inside the view with nothing solid between;
// the steps come as a sound with a direction and a loudness that falls with distance.
TEST(BotSenses, AnEnemyShowsOnlyInViewAndIsHeardButNeverNamed) {
  SensesOnWorldTest stage;
  ASSERT_TRUE(stage.Open()) << stage.sim.lastError();
  Sim& sim = stage.sim;
  LiveSenses& senses = stage.senses;
  SceneObject *player = stage.player, *zorva = stage.zorva;

  // Nothing of the layout names an enemy or a part of its body.
  EXPECT_TRUE(senses.ThingsWith("EnemyAI", true).empty());
  EXPECT_EQ(senses.Find("Enemies/ZorvaSpawn/Zorva"), nullptr);
  EXPECT_EQ(senses.Find("Enemies/ZorvaSpawn/Zorva/Body"), nullptr);
  for (bot::Thing t : senses.Children(senses.Find("Enemies/ZorvaSpawn"))) EXPECT_NE(t, zorva);

  // Held still (no agent), the player placed a few metres from her: in view facing her, not
  // with the back turned, and not through the wall between the rooms.
  zorva->Get<EnemyAI>()->set_enabled(false);
  if (auto* agent = zorva->Get<NavAgent>()) agent->set_enabled(false);
  Vec3 her = zorva->transform()->position();
  auto* camera = player->FindBelow<CameraController>();
  struct Case {
    const char* what;
    Vec3 from;        // m, where the player's object stands
    float yaw;        // degrees, which way it looks
    bool shows;
  };
  const std::vector<Case> cases = {
      {"facing her 4 m off", her + Vec3{0, 1.4f, -4}, 0, true},
      {"her to one side, beyond the edge of the view", her + Vec3{0, 1.4f, -4}, 90, false},
      {"the back turned", her + Vec3{0, 1.4f, -4}, 180, false},
      {"facing her from the hall, the wall between", Vec3{her.x, 1.4f, 8}, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player->transform()->SetPosition(c.from);
    camera->SetLookAngles(0, c.yaw);
    sim.Frames(2);
    std::vector<bot::Sighting> seen = senses.EnemiesInView();
    bool zorvaShows = false;
    for (const bot::Sighting& s : seen)
      if (s.name == "Zorva") {
        zorvaShows = true;
        EXPECT_NEAR(s.distance, 4.0f, 0.6f);
      }
    EXPECT_EQ(zorvaShows, c.shows);
  }

  // Her steps: heard as her step's sound, from the right when she is to the right, and
  // fainter from farther off.
  zorva->Get<EnemyAI>()->set_enabled(true);
  if (auto* agent = zorva->Get<NavAgent>()) agent->set_enabled(true);
  // The player kept at one place beside her as she goes her round, looking north (+z).
  auto firstStep = [&](Vec3 offset, std::string* direction) {
    camera->SetLookAngles(0, 0);
    senses.Sounds();  // what came before
    for (int i = 0; i < 60 * 40; ++i) {
      player->transform()->SetPosition(zorva->transform()->position() + offset);
      sim.Frame();
      for (const bot::Sound& s : senses.Sounds())
        if (stage.rules.steps.count(s.clip) && stage.rules.steps.at(s.clip) == "Zorva") {
          *direction = s.direction;
          return s.loudness;
        }
    }
    return 0.0f;
  };
  std::string near, far;
  float nearLoud = firstStep({-2.5f, 1.4f, 0}, &near);
  float farLoud = firstStep({-8, 1.4f, 0}, &far);
  EXPECT_GT(nearLoud, 0) << "her steps are heard close by";
  EXPECT_EQ(near, "right") << "she is to the right of a player looking north";
  EXPECT_GT(nearLoud, farLoud * 2) << "fainter from farther off";
  EXPECT_GT(farLoud, 0);
}

// The bot's rays are a player's: from the eyes along the view or toward a point on the screen,
// from the feet no farther than an arm's length; whether walls stand between two places is the
// layout's, where a figure never counts.
TEST(BotSenses, TheRaysStartAtTheEyesOrTheFeetAndSeeOnlyWhatAPlayerDoes) {
  SensesOnWorldTest stage;
  ASSERT_TRUE(stage.Open()) << stage.sim.lastError();
  Sim& sim = stage.sim;
  LiveSenses& senses = stage.senses;
  SceneObject *player = stage.player, *zorva = stage.zorva;
  zorva->Get<EnemyAI>()->set_enabled(false);
  if (auto* agent = zorva->Get<NavAgent>()) agent->set_enabled(false);
  Vec3 her = zorva->transform()->position(), chest = her + Vec3{0, 1.1f, 0}, head = her + Vec3{0, 1.6f, 0};
  auto* camera = player->FindBelow<CameraController>();
  auto place = [&](Vec3 at, float pitch, float yaw) {
    player->transform()->SetPosition(at);
    camera->SetLookAngles(pitch, yaw);
    sim.Frames(2);
  };
  auto firstSolid = [](const std::vector<bot::RayThing>& hits) {
    for (const bot::RayThing& h : hits)
      if (h.solid) return std::optional<bot::RayThing>(h);
    return std::optional<bot::RayThing>();
  };

  // Toward a point: only one on the screen; the figure is met as "a figure", the wall first.
  struct Toward {
    const char* what;
    Vec3 from;
    float yaw;
    int first;  // 0: nothing at all, 1: the figure first, 2: a fixed part of the house first
  };
  const std::vector<Toward> towards = {
      {"facing her 4 m off", her + Vec3{0, 1.4f, -4}, 0, 1},
      {"her beyond the edge of the view", her + Vec3{0, 1.4f, -4}, 90, 0},
      {"her behind", her + Vec3{0, 1.4f, -4}, 180, 0},
      {"facing her from the hall, the wall between", Vec3{her.x, 1.4f, 8}, 0, 2},
  };
  for (const Toward& c : towards) {
    SCOPED_TRACE(c.what);
    place(c.from, 0, c.yaw);
    std::vector<bot::RayThing> hits = senses.RayToward(chest);
    std::optional<bot::RayThing> first = firstSolid(hits);
    switch (c.first) {
      case 0: EXPECT_TRUE(hits.empty()); break;
      case 1: EXPECT_TRUE(first && first->figure && !first->thing); break;
      default: EXPECT_TRUE(first && first->fixed && !first->figure); break;
    }
  }

  // Between two places: the wall counts, the figure does not.
  EXPECT_TRUE(senses.Blocked(Vec3{her.x, 1.4f, 8}, head));
  EXPECT_FALSE(senses.Blocked(her + Vec3{0, 1.4f, -4}, head));
  EXPECT_FALSE(senses.Blocked(her + Vec3{0, 1.4f, -4}, her + Vec3{0, 1.0f, 2})) << "through her body";

  // Ahead of the feet: her body 0.6 m in front is met, 1.6 m in front is beyond the body's
  // reach whatever length is asked; behind the back, nothing.
  struct Ahead {
    const char* what;
    float off;  // m from her
    Vec3 direction;
    bool meets;
  };
  const std::vector<Ahead> aheads = {
      {"0.6 m from her, toward her", 0.6f, {0, 0, 1}, true},
      {"1.6 m from her, toward her", 1.6f, {0, 0, 1}, false},
      {"0.6 m from her, away from her", 0.6f, {0, 0, -1}, false},
  };
  for (const Ahead& c : aheads) {
    SCOPED_TRACE(c.what);
    place(her + Vec3{0, 1.4f, -c.off}, 0, 0);
    bool figure = false;
    for (const bot::RayThing& h : senses.RayAhead(c.direction, 5.0f, 0.9f)) figure = figure || h.figure;
    EXPECT_EQ(figure, c.meets);
  }

  // The crosshair: along the view. Looking down, the floor under the feet; level, along the
  // open room, nothing within a metre; and never her, looking right at her.
  place(her + Vec3{0, 1.4f, -4}, 80, 0);
  EXPECT_NE(senses.RayHit(2, ~0), nullptr) << "the floor";
  place(her + Vec3{0, 1.4f, -4}, 0, 0);
  EXPECT_EQ(senses.RayHit(1, ~0), nullptr);
  place(her + Vec3{0, 1.4f, -1.2f}, 0, 0);
  EXPECT_EQ(senses.RayHit(3, ~0), nullptr) << "her body is no thing to name";
  EXPECT_TRUE(firstSolid(senses.RayToward(chest)).value_or(bot::RayThing{}).figure) << "yet the view meets it";
}

// The game's verdict is read from the game: none while it plays.
TEST(BotSenses, TheGamesVerdictIsNoneWhileItPlays) {
  Sim sim;
  RegisterGameClasses();
  ASSERT_TRUE(sim.OpenScene("WorldTest")) << sim.lastError();
  sim.RunFor(0.5f);
  GameVerdict v = ReadGameVerdict();
  EXPECT_FALSE(v.over);
  EXPECT_EQ(v.day, 1);
}

// ---- the chase ----

// A chasing enemy covers the ground at its RunSpeed: the player stands in its view across the
// room and waits; from the chase's first half second until it is at arm's reach, the enemy's
// path over the ground per second of game time is its run speed (at difficulty 1, and at 2 with
// the faster enemies' factor applied).
TEST(EnemyChase, AChasingEnemyCoversTheGroundAtItsRunSpeed) {
  struct Case {
    const char* enemy;
    int difficulty;
  };
  const std::vector<Case> cases = {{"Enemies/ZorvaSpawn/Zorva", 1}, {"Enemies/KettorSpawn/Kettor", 1}, {"Enemies/KettorSpawn/Kettor", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.enemy) + " at difficulty " + std::to_string(c.difficulty));
    Variables::difficulty = c.difficulty;
    Sim sim;
    RegisterGameClasses();
    ASSERT_TRUE(sim.OpenScene("WorldTest")) << sim.lastError();
    sim.RunFor(0.1f);
    SceneObject* e = TestAccess::ObjectAt(c.enemy);
    SceneObject* player = TestAccess::ObjectAt("PlayerSpawn/Player");
    ASSERT_TRUE(e && player);
    EnemyAI* ai = e->Get<EnemyAI>();
    // The player's place: ahead of the enemy, as far off as a clear line from its head allows.
    Vec3 at = e->transform()->position(), f = e->transform()->forward();
    f.y = 0;
    f = f * (1 / f.Length());
    std::optional<Vec3> spot;
    for (float d : {8.0f, 7.0f, 6.0f, 5.0f, 4.0f})
      for (float turn : {0.0f, 25.0f, -25.0f, 45.0f, -45.0f}) {
        if (spot) break;
        float r = turn * kPi / 180;
        Vec3 dir{f.x * std::cos(r) + f.z * std::sin(r), 0, -f.x * std::sin(r) + f.z * std::cos(r)};
        Vec3 head = at + Vec3{0, 1.6f, 0}, there = at + dir * d + Vec3{0, 1.4f, 0}, ray = there - head;
        bool clear = true;
        for (const RayHit& h : CastRayAll(head, ray * (1 / ray.Length()), ray.Length() + 0.5f))
          if (h.collider && !h.collider->isVolume && !(h.sceneObject && h.sceneObject->transform()->IsBelow(e->transform())) &&
              !(h.sceneObject && h.sceneObject->transform()->IsBelow(player->transform())))
            clear = false;
        if (clear) spot = there;
      }
    ASSERT_TRUE(spot) << "no clear place ahead of it";
    player->transform()->SetPosition(*spot);
    double chaseFrom = -1, from = 0, to = 0;
    float path = 0;
    Vec3 last = at;
    for (int i = 0; i < 60 * 12; ++i) {
      sim.Frame();
      Vec3 now = e->transform()->position();
      bool chasing = ai->currentstate == EnemyAI::State::Chase;
      float left = std::hypot(now.x - player->transform()->position().x, now.z - player->transform()->position().z);
      if (chasing && chaseFrom < 0) chaseFrom = Clock::GameTime();
      if (chasing && Clock::GameTime() - chaseFrom > 0.5 && left > 2.5f) {
        if (from == 0) from = Clock::GameTime();
        else path += std::hypot(now.x - last.x, now.z - last.z);
        to = Clock::GameTime();
      }
      if (chaseFrom >= 0 && (left <= 2.5f || !chasing) && to > 0) break;
      last = now;
    }
    Variables::difficulty = 0;
    ASSERT_GE(chaseFrom, 0) << "it never chased";
    ASSERT_GT(to - from, 0.4) << "too short a chase to measure";
    float speed = float(path / (to - from));
    EXPECT_NEAR(speed, ai->RunSpeed, 0.1f * ai->RunSpeed) << "over " << (to - from) << " s";
  }
}

// ---- the program ----

struct Played {
  int code = -1;
  std::string output;
  std::string Lines(const std::string& prefix) const {  // the lines that start with `prefix`
    std::istringstream in(output);
    std::string line, out;
    while (std::getline(in, line))
      if (line.find(prefix) != std::string::npos) out += line + "\n";
    return out;
  }
};

Played Play(const std::string& args) {
  TempDir data;
  CommandResult run = RunCommand(ProgramLine("--headless --scene GameScene --data-dir '" + data.path() + "' " + args));
  Played r;
  r.code = run.code;
  r.output = std::move(run.output);
  return r;
}

struct Game {
  const char* route;
  int layout;
};

void PrintTo(const Game& g, std::ostream* os) { *os << g.route << ", layout " << g.layout; }

class BotWins : public ::testing::TestWithParam<Game> {};

// With the enemies away (difficulty 0), the bot escapes by each route in each layout: a step
// line for each item and lock, and the summary.
TEST_P(BotWins, ByItsRouteInItsLayout) {
  const Game& g = GetParam();
  Played r = Play(std::string("--bot ") + g.route + " --layout " + std::to_string(g.layout) + " --seed 5");
  std::string bot = r.Lines("bot: ");
  // The game's own win, its verdict ending the run, and the bot repeating it.
  EXPECT_EQ(r.Lines("[I] win: "), "[I] win: the player escaped on day 1\n") << bot;
  EXPECT_NE(r.Lines("run: the game's verdict: won on day 1"), "") << bot;
  EXPECT_EQ(r.code, 0) << bot;
  EXPECT_NE(bot.find("bot: the game says \"win: the player escaped on day 1\""), std::string::npos) << bot;
  EXPECT_NE(bot.find("bot: layout " + std::to_string(g.layout) + ", escape by " + g.route), std::string::npos) << bot;
  EXPECT_NE(bot.find(std::string("bot: won by ") + g.route + " in "), std::string::npos) << bot;
  EXPECT_NE(bot.find("s game time, 0 captures"), std::string::npos) << bot;
  EXPECT_NE(bot.find("bot: took "), std::string::npos);
  EXPECT_NE(bot.find("bot: unlocked "), std::string::npos);
  EXPECT_NE(bot.find(std::string("bot: got in the ") + g.route), std::string::npos);
  EXPECT_EQ(bot.find("bot: gave up"), std::string::npos);
  EXPECT_EQ(r.Lines("[E]"), "") << "no errors";
}

INSTANTIATE_TEST_SUITE_P(House, BotWins,
                         ::testing::Values(Game{"boat", 0}, Game{"boat", 1}, Game{"boat", 2}, Game{"helicopter", 0},
                                           Game{"helicopter", 1}, Game{"helicopter", 2}),
                         [](const auto& info) { return std::string(info.param.route) + "Layout" + std::to_string(info.param.layout); });

TEST(Bot, TheSameSeedPlaysTheSameGame) {
  Played a = Play("--bot boat --seed 11"), b = Play("--bot boat --seed 11");
  EXPECT_FALSE(a.Lines("bot: ").empty());
  EXPECT_EQ(a.Lines("bot: "), b.Lines("bot: "));
  EXPECT_EQ(a.Lines("end state: "), b.Lines("end state: ")) << "where everything ends up";
  EXPECT_EQ(a.code, b.code);
}

// Seeded runs that used to get stuck, each where a player would get round: the keys lying
// together in the painting's compartment (the crosshair on another of them), a dart that went
// off on the head of the figure it stunned (looked for where it was seen, then forgotten), the
// days after a capture (the stick moves nothing until the game lets go of the player, which is
// no sign of being stuck).
TEST(Bot, SeededRunsThatGotStuckGetRound) {
  struct Case {
    const char* args;
    const char* shows;  // the game's line that shows the place came up
    const char* stuck;  // the bot's line it got stuck with there
  };
  for (const Case& c : {Case{"--bot helicopter --seed 1", "picked up 'SpecialKey'", "bot: stuck trying to take SpecialKey"},
                        Case{"--bot boat --difficulty 1 --seed 22", "hit enemy '", "bot: stuck trying to take Dart2"},
                        Case{"--bot boat --difficulty 1 --seed 11", "capture: the player is caught on day 2", "bot: stuck walking to "}}) {
    SCOPED_TRACE(c.args);
    Played r = Play(c.args);
    std::string bot = r.Lines("bot: ");
    EXPECT_NE(r.Lines(c.shows), "") << bot;
    EXPECT_EQ(r.Lines(c.stuck), "") << bot;
    EXPECT_EQ(r.Lines("bot: gave up"), "") << bot;
    EXPECT_NE(r.Lines("run: the game's verdict: "), "") << "the game ends the run, not the bot: " << bot;
  }
}

// Both enemies on: the run ends cleanly within its time, a win or a loss with the summary, and
// every capture is a line of its own that the bot goes on after.
TEST(Bot, WithBothEnemiesOnTheRunEndsWithItsSummary) {
  Played r = Play("--bot helicopter --difficulty 1 --seed 3 --seconds 120");
  std::string bot = r.Lines("bot: ");
  bool gameWon = !r.Lines("[I] win: the player escaped on day ").empty();
  bool won = bot.find("bot: won by helicopter in ") != std::string::npos;
  bool lost = bot.find("bot: lost by helicopter after ") != std::string::npos;
  EXPECT_TRUE(won != lost) << bot;
  EXPECT_EQ(won, gameWon) << "the bot's summary repeats the game's verdict: " << bot;
  EXPECT_EQ(r.code, gameWon ? 0 : 1);
  // Either the game said so, or the run ended without its word.
  EXPECT_TRUE(bot.find("bot: the game says ") != std::string::npos || bot.find("bot: no word from the game") != std::string::npos) << bot;
  size_t captured = bot.find("bot: captured (day 2)");
  if (captured != std::string::npos) {
    EXPECT_NE(bot.find("bot: walking to", captured), std::string::npos) << "the next day goes on";
  }
  EXPECT_NE(r.Lines("headless run ended"), "");
}

// At difficulty 1 the bot gets into a wardrobe or under a bed when an enemy comes its way, stays
// still inside while the steps are heard, and gets out again with E (or is pulled out by an enemy
// that saw it go in) before it walks on.
TEST(Bot, AtDifficultyOneItHidesFromAnEnemyAndGetsOutBeforeWalkingOn) {
  int hidden = 0;
  for (int seed : {5, 3, 6}) {
    Played r = Play("--bot helicopter --difficulty 1 --seconds 240 --seed " + std::to_string(seed));
    std::istringstream in(r.Lines("bot: "));
    std::string line, inside;  // the place it is in, if any
    bool goingIn = false;
    while (std::getline(in, line)) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ": " + line);
      if (line.find("bot: gave up") != std::string::npos || line.find("bot: the game says") != std::string::npos) break;  // the run's end
      if (line.find("bot: captured") != std::string::npos) {
        goingIn = false;
        inside.clear();
        continue;
      }
      if (size_t at = line.find(" coming, hiding in "); at != std::string::npos) {
        EXPECT_TRUE(inside.empty());
        goingIn = true;
        continue;
      }
      if (size_t at = line.find("bot: hid in "); at != std::string::npos) {
        EXPECT_TRUE(goingIn) << "it said where it went first";
        inside = line.substr(at + 12);
        EXPECT_TRUE(inside.rfind("Wardrobe in ", 0) == 0 || inside.rfind("Bed in ", 0) == 0) << inside;
        ++hidden;
        continue;
      }
      if (!inside.empty()) {
        if (line.find("has passed, getting out") != std::string::npos) continue;
        // Out with E, or pulled out by an enemy that saw it go in.
        if (line.find("bot: out of " + inside + " at ") != std::string::npos ||
            line.find("bot: found in " + inside + ", out at ") != std::string::npos) {
          inside.clear();
          goingIn = false;
          continue;
        }
        ADD_FAILURE() << "while hidden in " << inside;
      }
    }
    if (hidden > 0) break;
  }
  EXPECT_GT(hidden, 0) << "no run hid";
}

// Armed with the stun gun and its darts (steps of its plan), the bot fires at an enemy that comes
// on; each stun it claims is the game's hit on that enemy, and it goes on with the plan after.
TEST(Bot, AtDifficultyOneItArmsItselfAndStunsAnEnemyTheGameSaysItHit) {
  Played r = Play("--bot helicopter --difficulty 1 --seconds 240 --seed 10");
  std::string bot = r.Lines("bot: "), all = r.Lines("[I] ");
  EXPECT_NE(bot.find("bot: arming first: the StunGun at "), std::string::npos) << bot;
  EXPECT_NE(bot.find("bot: took StunGun"), std::string::npos) << bot;
  size_t stunned = all.find("bot: stunned ");
  ASSERT_NE(stunned, std::string::npos) << bot;
  std::string name = all.substr(stunned + 13, all.find(' ', stunned + 13) - stunned - 13);
  size_t hit = all.rfind("hit enemy '" + name + "'", stunned);
  size_t fired = all.rfind("bot: fired at " + name, stunned);
  ASSERT_NE(hit, std::string::npos) << "the game's hit comes before the bot's word:\n" << all;
  ASSERT_NE(fired, std::string::npos);
  EXPECT_LT(fired, hit);
  EXPECT_NE(bot.find("bot: walking to ", bot.find("bot: stunned ")), std::string::npos) << "on with the plan";
}

// At a day's start, the gun loaded in the hand, the bot waits where Zorva's walk out of her
// room comes into view (Kettor keeps to the attic) and stuns her as she shows: the game's hit on
// her comes between the bot's shot and its word.
TEST(Bot, WithTheGunLoadedItLiesInWaitForAnEnemysWalkOutOfItsRoom) {
  Played r = Play("--bot boat --difficulty 1 --seconds 200 --seed 1");
  std::string all = r.Lines("[I] ");
  size_t wait = all.find("bot: lying in wait for Zorva at ");
  ASSERT_NE(wait, std::string::npos) << r.Lines("bot: ");
  EXPECT_LT(all.rfind("loaded 'Dart", wait), wait) << "only with a dart in the gun";
  size_t fired = all.find("bot: fired at Zorva", wait), hit = all.find("hit enemy 'Zorva'", wait),
         stunned = all.find("bot: stunned Zorva", wait);
  ASSERT_NE(stunned, std::string::npos) << all.substr(wait, 600);
  EXPECT_LT(fired, hit);
  EXPECT_LT(hit, stunned);
}

// What follows each shot, in the game's words and the bot's: a hit the game logs is the bot's
// stun of that enemy, even when the figure drops out of sight behind a corner as it falls (as
// Zorva once turned into the pantry as the dart struck), and a stun the bot claims is a hit
// the game logged after the shot. A "missed" after a game's hit, or a stun with no hit, fails.
TEST(Bot, EachShotTheGameSaysHitIsAStunAndNoOtherIs) {
  int hits = 0;
  for (const char* args : {"--bot boat --difficulty 1 --seed 5 --seconds 200", "--bot boat --difficulty 1 --seed 7",
                           "--bot helicopter --difficulty 1 --seed 7 --seconds 240", "--bot boat --difficulty 1 --seed 2",
                           "--bot boat --difficulty 1 --seed 10 --seconds 300"}) {
    SCOPED_TRACE(args);
    Played r = Play(args);
    std::istringstream in(r.Lines("[I] "));
    std::string line, hitOn;  // the enemy the last shot hit, by the game's word
    bool fired = false;
    while (std::getline(in, line)) {
      auto after = [&](const std::string& what) {
        size_t at = line.find(what);
        return at == std::string::npos ? std::string() : line.substr(at + what.size(), line.find_first_of(" '", at + what.size()) - at - what.size());
      };
      if (line.find("bot: fired at ") != std::string::npos) {
        EXPECT_TRUE(hitOn.empty()) << "a hit on " << hitOn << " the bot never called a stun";
        fired = true;
        hitOn.clear();
      } else if (std::string who = after("hit enemy '"); !who.empty()) {
        EXPECT_TRUE(fired) << line;
        hitOn = who;
        ++hits;
      } else if (std::string stunned = after("bot: stunned "); !stunned.empty()) {
        EXPECT_EQ(stunned, hitOn) << "a stun the game did not log as a hit: " << line;
        hitOn.clear();
        fired = false;
      } else if (line.find("bot: missed ") != std::string::npos || line.find("bot: lost sight of ") != std::string::npos) {
        EXPECT_TRUE(hitOn.empty()) << line << " after the game's hit on " << hitOn;
        fired = false;
      }
    }
    EXPECT_TRUE(hitOn.empty()) << "the run ended on a hit the bot never called a stun";
  }
  EXPECT_GE(hits, 3);
}

// The gun thrown down when a route item took the hand is taken back after a lock when it lies
// near the way on, and fired again. Over a few seeded runs: the bot goes back for it, at least
// one run fires the gun so taken back (the game's own pick-up, then its shot), and a hit the game
// logs after it is the bot's stun.
TEST(Bot, AfterALockItGoesBackForTheGunItThrewDownAndFiresItAgain) {
  int backs = 0, shotsAfter = 0;
  for (const char* run : {"--bot boat --seed 2", "--bot boat --seed 7", "--bot boat --seed 1"}) {
    SCOPED_TRACE(run);
    Played r = Play(std::string(run) + " --difficulty 1 --seconds 400");
    std::string all = r.Lines("[I] ");
    for (size_t back = all.find("bot: back for the StunGun at "); back != std::string::npos;
         back = all.find("bot: back for the StunGun at ", back + 1)) {
      ++backs;
      EXPECT_LT(all.rfind("dropped 'StunGun'", back), back) << "it was thrown down before";
      size_t picked = all.find("picked up 'StunGun'", back);
      if (picked == std::string::npos) continue;  // the run ended on the way
      size_t next = all.find("bot: back for the StunGun at ", back + 1);
      size_t shot = all.find("' from 'StunGun'", picked);
      if (shot == std::string::npos || shot > next) continue;
      ++shotsAfter;
      size_t hit = all.find("StunGun shot '", shot);
      if (hit != std::string::npos && hit < all.find("' from 'StunGun'", shot + 1)) {
        EXPECT_NE(all.find("bot: stunned ", hit), std::string::npos) << all.substr(hit, 400);
      }
    }
  }
  EXPECT_GT(backs, 0) << "the bot went back for its gun";
  EXPECT_GT(shotsAfter, 0) << "and fired it again";
}

// A spare item (the crowbar once its planks are done) is thrown on the way, where the bot says:
// the game drops it from the hand first and it lands about there with its noise (a throw onto a
// bed or a table makes none); the bot never
// needs it again without taking it first, and its summary counts the throws. Over a few seeded
// runs, at least one throws.
TEST(Bot, AtDifficultyOneItThrowsASpareItemWhereTheGameSeesItLand) {
  int all = 0, landings = 0;
  for (const char* run : {"--bot boat --seed 5", "--bot helicopter --seed 1", "--bot boat --seed 2", "--bot helicopter --seed 4"}) {
    SCOPED_TRACE(run);
    Played r = Play(std::string(run) + " --difficulty 1 --seconds 240");
    std::istringstream in(r.Lines("[I] "));
    std::string line, thrown, last;
    float x = 0, y = 0, z = 0;
    int throws = 0;
    bool dropped = false, landed = true;
    while (std::getline(in, line)) {
      if (line.find("bot: threw ") != std::string::npos) {
        char kind[32] = {};
        ASSERT_EQ(std::sscanf(line.c_str(), "[I] bot: threw %31s toward (%f, %f, %f)", kind, &x, &y, &z), 4) << line;
        thrown = kind;
        EXPECT_TRUE(dropped && last == thrown) << "the game dropped " << thrown << " from the hand first: " << line;
        ++throws;
        landed = false;
      } else if (size_t at = line.find("dropped '"); at != std::string::npos) {
        dropped = true;
        last = line.substr(at + 9, line.find('\'', at + 9) - at - 9);
        continue;
      } else if (!landed && line.find("item '" + thrown + "' landed on ") != std::string::npos) {
        float lx = 0, ly = 0, lz = 0;
        ASSERT_EQ(std::sscanf(line.substr(line.find("noise at (")).c_str(), "noise at (%f, %f, %f)", &lx, &ly, &lz), 3) << line;
        // About there: it may bounce on, or roll down a step.
        EXPECT_LT(std::hypot(lx - x, lz - z), 2.5f) << "it lands about where the bot said: " << line;
        EXPECT_LT(std::fabs(ly - y), 2.5f) << line;
        landed = true;
        ++landings;
      } else if (!thrown.empty() && line.find("bot: took " + thrown) != std::string::npos) {
        thrown.clear();  // taken back: it may be used again
      } else if (!thrown.empty()) {
        EXPECT_EQ(line.find(" with " + thrown), std::string::npos) << "a thrown item was spare: " << line;
      }
      if (line.find("bot: ") != std::string::npos) dropped = false;
    }
    EXPECT_NE(r.Lines("bot: ").find(", " + std::to_string(throws) + " decoys, "), std::string::npos) << r.Lines("bot: ");
    all += throws;
  }
  EXPECT_GT(all, 0) << "some run threw a spare item";
  EXPECT_GT(landings, 0) << "and the game heard one land (a throw onto a bed or a table makes no noise)";
}

// The naive bot plays the same plan and never hides, shoots or throws.
TEST(Bot, TheNaiveBotPlaysThePlanWithoutHidingOrWeapons) {
  Played r = Play("--bot helicopter --bot-skill naive --difficulty 1 --seconds 240 --seed 5");
  std::string bot = r.Lines("bot: ");
  EXPECT_NE(bot.find("bot: walking to "), std::string::npos) << bot;
  for (const char* never : {" hiding ", "bot: hid in ", "bot: stunned ", "bot: shot ", "bot: threw "})
    EXPECT_EQ(bot.find(never), std::string::npos) << never << "\n" << bot;
  EXPECT_NE(bot.find("bot: 0 stuns, 0 decoys, 0 hides"), std::string::npos) << bot;
}

// Each switch of --bot-without takes away what it names, and only that: a seeded run at
// difficulty 1 that hides, arms itself, fires and shuts a door behind it against steps it heard
// (the first such seed) shows none of the switched-off tool's lines, and goes on playing its plan.
TEST(Bot, EachSwitchTakesAwayWhatItNames) {
  struct Case {
    const char* without;           // --bot-without
    std::vector<const char*> gone;  // lines of the run with everything on that it has none of
    std::vector<const char*> kept;  // ... and lines it still has
  };
  const std::vector<Case> cases = {
      {"hiding", {"bot: hid in ", ", hiding at ", " coming, hiding in "}, {"bot: arming first", "bot: took StunGun"}},
      {"weapons", {"bot: arming first", "bot: took StunGun", "bot: fired at "}, {"bot: hid in "}},
      {"decoys", {"bot: threw "}, {"bot: arming first"}},
      {"shutdoors", {" behind it"}, {"bot: hid in "}},
      // The door is shut against steps heard in the room left behind: deaf, it never is.
      {"hearing", {" behind it"}, {"bot: arming first"}},
  };
  // Shown and checked: every case but the two that need a door shut against steps, which play
  // seldom meets (each is checked when a run of the list shows one).
  int checked = 0;
  // For each switch, the first of some seeded runs that shows its tool at work (the house and the
  // bot change, and with them which seed meets an enemy when; a door shut against steps is rare).
  std::vector<std::string> runs;
  for (int seed = 1; seed <= 12; ++seed) runs.push_back("--bot boat --difficulty 1 --seconds 240 --seed " + std::to_string(seed));
  runs.push_back("--bot helicopter --difficulty 1 --seed 33");
  runs.push_back("--bot helicopter --difficulty 1 --seed 11");
  runs.push_back("--bot boat --difficulty 1 --seed 21");
  std::map<std::string, std::string> played;  // run -> its bot lines with everything on
  auto linesOf = [&](const std::string& run) -> const std::string& {
    auto it = played.find(run);
    if (it != played.end()) return it->second;
    Played all = Play(run);
    EXPECT_EQ(all.Lines("bot: playing without"), "") << "everything on by default";
    return played[run] = all.Lines("bot: ");
  };
  for (const Case& c : cases) {
    std::string run;
    for (const std::string& candidate : runs) {
      const std::string& lines = linesOf(candidate);
      bool every = true;
      for (const char* line : c.gone) every = every && lines.find(line) != std::string::npos;
      for (const char* line : c.kept) every = every && lines.find(line) != std::string::npos;
      if (every) {
        run = candidate;
        break;
      }
    }
    SCOPED_TRACE(std::string("without ") + c.without + " (" + run + ")");
    bool rare = std::string(c.gone.front()) == " behind it";
    if (rare && run.empty()) continue;
    ASSERT_FALSE(run.empty()) << "no seeded run shows what the switch takes away";
    ++checked;
    Played off = Play(run + " --bot-without " + c.without);
    std::string bot = off.Lines("bot: ");
    EXPECT_NE(bot.find(std::string("bot: playing without ") + c.without + "\n"), std::string::npos) << bot;
    for (const char* line : c.gone) EXPECT_EQ(bot.find(line), std::string::npos) << line << "\n" << bot;
    for (const char* line : c.kept) EXPECT_NE(bot.find(line), std::string::npos) << line << "\n" << bot;
    EXPECT_NE(bot.find("bot: walking to "), std::string::npos);
    EXPECT_NE(bot.find("bot: lost by "), std::string::npos) << bot;
  }
  EXPECT_GE(checked, 3) << "hiding, weapons and decoys at least";
  const std::string run = runs.front();
  // Several at once; the naive bot is the skilled one with its four tools off.
  Played two = Play(run + " --bot-without hiding,hearing");
  EXPECT_NE(two.Lines("bot: playing without ").find("without hiding,hearing"), std::string::npos) << two.Lines("bot: ");
  Played naive = Play(run + " --bot-skill naive"), fourOff = Play(run + " --bot-without hiding,weapons,decoys,shutdoors");
  EXPECT_NE(naive.Lines("bot: playing without hiding,weapons,decoys,shutdoors"), "") << naive.Lines("bot: ");
  EXPECT_EQ(naive.Lines("end state: "), fourOff.Lines("end state: ")) << "the same play";
  EXPECT_EQ(naive.Lines("bot: "), fourOff.Lines("bot: "));
}

TEST(Bot, TheCommandLineRefusesAnUnknownRouteAndAWindow) {
  Played route = Play("--bot raft");
  EXPECT_EQ(route.code, 2);
  EXPECT_NE(route.output.find("--bot"), std::string::npos) << route.output;
  Played skill = Play("--bot boat --bot-skill clever");
  EXPECT_EQ(skill.code, 2);
  EXPECT_NE(skill.output.find("--bot-skill"), std::string::npos) << skill.output;
  for (const char* without : {"courage", "hiding,", "hiding,,hearing"}) {
    Played off = Play(std::string("--bot boat --bot-without '") + without + "'");
    EXPECT_EQ(off.code, 2) << without;
    EXPECT_NE(off.output.find("--bot-without: '"), std::string::npos) << off.output;
    EXPECT_NE(off.output.find("is not a switch of the bot (hiding, weapons, decoys, shutdoors, hearing)"), std::string::npos) << off.output;
  }
  TempDir data;
  CommandResult window = RunCommand(ProgramLine("--scene GameScene --bot boat --data-dir '" + data.path() + "'"));
  const std::string& out = window.output;
  EXPECT_EQ(window.code, 2);
  EXPECT_NE(out.find("--bot plays headless"), std::string::npos) << out;
}

}  // namespace

namespace {

// With the loaded gun in the hand the bot stands its ground: it neither goes into a hiding place
// nor falls back along its trail, by the game's own account of the gun (taken, dropped, loaded,
// fired) over a few seeded runs; with the hand free or full of something else it still does.
TEST(Bot, WithTheLoadedGunInTheHandItNeitherHidesNorFallsBack) {
  int armedMoments = 0, hidesUnarmed = 0;
  for (const char* run : {"--bot boat --seed 1", "--bot boat --seed 2", "--bot helicopter --seed 3", "--bot boat --seed 4"}) {
    SCOPED_TRACE(run);
    Played r = Play(std::string(run) + " --difficulty 1");
    std::istringstream in(r.Lines("[I] "));
    std::string line;
    bool holding = false;
    int loaded = 0;
    while (std::getline(in, line)) {
      if (line.find("picked up 'StunGun'") != std::string::npos) holding = true;
      if (line.find("picked up '") != std::string::npos && line.find("picked up 'StunGun'") == std::string::npos) holding = false;
      if (line.find("dropped 'StunGun'") != std::string::npos) holding = false;
      if (size_t at = line.find("' into 'StunGun' ("); at != std::string::npos) loaded = std::atoi(line.c_str() + at + 18);
      if (line.find("' from 'StunGun'") != std::string::npos) loaded = std::max(0, loaded - 1);
      bool hides = line.find(" coming, hiding in ") != std::string::npos || line.find(" in sight, hiding at ") != std::string::npos;
      if (holding && loaded > 0 && line.find("bot: walking to ") != std::string::npos) ++armedMoments;
      if (!hides) continue;
      EXPECT_FALSE(holding && loaded > 0) << "armed with " << loaded << " darts: " << line;
      if (!holding || loaded == 0) ++hidesUnarmed;
    }
  }
  EXPECT_GT(armedMoments, 0) << "the runs carried the loaded gun";
  EXPECT_GT(hidesUnarmed, 0) << "and hid without it";
}

}  // namespace
