// The scene checker: every scene of the game clean; broken copies of the house's rooms with each
// kind of problem found and named; the command line's exit codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "wiring/EngineStage.h"
#include "wiring/Tools.h"
#include "GameRegistry.h"
#include "check/RulesFile.h"
#include "check/SceneCheck.h"
#include "platform/Script.h"
#include "support/Sim.h"

namespace fs = std::filesystem;
using namespace dh;
using dh::test::Sim;
using dh::test::TempDir;

namespace {

std::string ReadAll(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (auto& l : lines) s += l + "\n";
  return s;
}

int Count(const std::vector<std::string>& lines, const std::string& part) {
  int n = 0;
  for (auto& l : lines) n += l.find(part) != std::string::npos;
  return n;
}

class SceneCheck : public ::testing::Test {
 protected:
  void SetUp() override { RegisterGameClasses(); }
  Sim sim;  // a headless engine: the registry and the asset loaders
  check::Rules rules = GameCheckRules(Sim::RepoRoot());
};

// A copy of the repository's scenes (assets shared) whose files a test may break.
class BrokenCopy {
 public:
  BrokenCopy() {
    fs::copy(fs::path(Sim::RepoRoot()) / "scenes", fs::path(dir_.path()) / "scenes", fs::copy_options::recursive);
    fs::create_directory_symlink(fs::path(Sim::RepoRoot()) / "assets", fs::path(dir_.path()) / "assets");
  }
  const std::string& root() const { return dir_.path(); }
  /// Replaces the one occurrence of `from` in scenes/<file>.
  void Edit(const std::string& file, const std::string& from, const std::string& to) {
    fs::path p = fs::path(dir_.path()) / "scenes" / file;
    std::string text = ReadAll(p);
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from << " not in " << file;
    ASSERT_EQ(text.find(from, at + 1), std::string::npos) << from << " is not unique in " << file;
    text.replace(at, from.size(), to);
    std::ofstream(p) << text;
  }

 private:
  TempDir dir_;
};

TEST_F(SceneCheck, EveryGameSceneIsClean) {
  for (auto& e : fs::directory_iterator(fs::path(Sim::RepoRoot()) / "scenes")) {
    if (e.path().extension() != ".json") continue;
    std::string name = e.path().stem().string();
    auto problems = check::CheckScene(EngineStage(), Sim::RepoRoot(), name, rules);
    EXPECT_TRUE(problems.empty()) << name << ":\n" << Joined(problems);
  }
}

TEST_F(SceneCheck, AnItemRemovedFromALayoutShowsTheLockItOpensAndWhatLiesBehind) {
  BrokenCopy copy;
  // Layout 1 loses its crowbar: the cellar planks and the pantry window stay nailed.
  std::string items = ReadAll(fs::path(copy.root()) / "scenes/parts/house/Items.json");
  size_t start = items.find("\"itemtype\": \"CrowBar\"", items.find("\"name\": \"Layout1\""));
  ASSERT_NE(start, std::string::npos);
  copy.Edit("parts/house/Items.json", items.substr(start - 40, 40) + "\"itemtype\": \"CrowBar\"",
            items.substr(start - 40, 40) + "\"itemtype\": \"Wrench\"");
  auto problems = check::CheckScene(EngineStage(), copy.root(), "GameScene", rules);
  std::string all = Joined(problems);
  EXPECT_EQ(Count(problems, "layout 1: Lock 'House/Ground/Hall/CellarDoor/PlanksLock' needs a CrowBar, and the layout has none"), 1) << all;
  EXPECT_EQ(Count(problems, "layout 1: Lock 'House/Ground/Pantry/Window/PlanksLock' needs a CrowBar"), 1) << all;
  // The yard is out of reach now, and what its items open (the fuse lies in the yard, the
  // security key at the boathouse); the basement is not: the pantry's crawl vent leads there.
  EXPECT_EQ(Count(problems, "layout 1: Item 'Items/Layout1/Fuse' (Fuse) cannot be reached from the start (still shut: "), 1) << all;
  EXPECT_EQ(Count(problems, "layout 1: Item 'Items/Layout1/SecurityKey' (SecurityKey) cannot be reached"), 1) << all;
  EXPECT_EQ(Count(problems, "layout 1: Item 'Items/Layout1/PadlockKey'"), 0) << all;
  EXPECT_EQ(Count(problems, "layout 0:"), 0) << "the other layouts are untouched\n" << all;
  EXPECT_EQ(Count(problems, "layout 2:"), 0) << all;
}

TEST_F(SceneCheck, AnItemBehindItsOwnLockIsFound) {
  BrokenCopy copy;
  // Layout 0's padlock key moved up into the attic, which only that key opens.
  std::string items = ReadAll(fs::path(copy.root()) / "scenes/parts/house/Items.json");
  size_t kind = items.find("\"itemtype\": \"PadlockKey\"");
  size_t pos = items.rfind("\"position\"", kind);
  size_t end = items.find(']', pos);
  copy.Edit("parts/house/Items.json", items.substr(pos, end - pos + 1) + items.substr(end + 1, kind - end - 1) + "\"itemtype\": \"PadlockKey\"",
            "\"position\": [-3, 6.1, 0.5]" + items.substr(end + 1, kind - end - 1) + "\"itemtype\": \"PadlockKey\"");
  auto problems = check::CheckScene(EngineStage(), copy.root(), "GameScene", rules);
  std::string all = Joined(problems);
  EXPECT_EQ(Count(problems, "layout 0: Item 'Items/Layout0/PadlockKey' (PadlockKey) cannot be reached from the start"), 1) << all;
  EXPECT_NE(all.find("House/Upper/Corridor/AtticHatch/Padlock"), std::string::npos) << "the line names the locks still shut\n" << all;
  // In layout 0 the security key lies in the attic too, and behind it the security room.
  EXPECT_EQ(Count(problems, "layout 0: Item 'Items/Layout0/SecurityKey'"), 1) << all;
  EXPECT_EQ(Count(problems, "layout 1:"), 0) << all;
}

TEST_F(SceneCheck, ALockOutOfArmsReachIsFoundThoughItsItemIsNot) {
  BrokenCopy copy;
  // The boat's wheel mount moved amidships, 2.6 m from either dock.
  copy.Edit("parts/house/Lake.json", "\"name\": \"WheelMount\",\n           \"layer\": 8,\n           \"position\": [\n            0.0,\n            0.8,\n            -1.55\n",
            "\"name\": \"WheelMount\",\n           \"layer\": 8,\n           \"position\": [\n            0.0,\n            0.8,\n            0.6\n");
  auto problems = check::CheckScene(EngineStage(), copy.root(), "GameScene", rules);
  std::string all = Joined(problems);
  for (int layout = 0; layout < 3; ++layout)
    EXPECT_EQ(Count(problems, "layout " + std::to_string(layout) +
                                  ": Lock 'Lake/Boathouse/Boat/Locks/WheelMount' cannot be reached from the start, though what opens it can"),
              1)
        << all;
  EXPECT_EQ(problems.size(), 3u) << "the rest of the house is as it was\n" << all;
}

TEST_F(SceneCheck, RenamedHooksAndReferencesAreEachReportedWithTheirRoom) {
  BrokenCopy copy;
  copy.Edit("parts/house/Basement.json", "\"target\": \"Garage/Lever\"", "\"target\": \"Garage/Levr\"");
  copy.Edit("parts/house/Garage.json", "\"method\": \"ShowDescriptiontext\",\n         \"arg\": \"The lever will not move: no power\"",
            "\"method\": \"ShowDescription\",\n         \"arg\": \"The lever will not move: no power\"");
  copy.Edit("parts/house/Lake.json", "\"ref\": \"Lake/DrySpot\"", "\"ref\": \"Lake/WetSpot\"");
  auto problems = check::CheckScene(EngineStage(), copy.root(), "GameScene", rules);
  std::string all = Joined(problems);
  EXPECT_EQ(Count(problems, "(included parts/house/Basement.json) object 'House/Basement/FuseRoom/FuseBox': Lock.OnUnlock[2]: no object at path 'Garage/Levr'"), 1) << all;
  EXPECT_EQ(Count(problems, "(included parts/house/Garage.json) object 'Garage/LeverDead': SimpleInteractable.OnInteract[0]: 'ShowDescription' is not a public method of GameManager"), 1) << all;
  EXPECT_EQ(Count(problems, "(included parts/house/Lake.json) object 'Lake/Water': ItemRespawnInWater.RespawnTarget: no object at path 'Lake/WetSpot'"), 1) << all;
  // The fuse box no longer switches the lever on: in layout 1 (the fuse lies in the yard, reached
  // through the pantry window) the garage stays shut, and that is all.
  EXPECT_EQ(problems.size(), 3u) << all;

  // The command line says the same, one line each, and fails.
  std::string cmd = Sim::BinaryDir() + "/dreadhouse --check-scene GameScene --root " + copy.root() + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int status = pclose(p);
  EXPECT_EQ(WEXITSTATUS(status), 1) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 3) << out;
  EXPECT_NE(out.find("no object at path 'Garage/Levr'"), std::string::npos) << out;
}

TEST_F(SceneCheck, TheCommandLinePassesACleanScene) {
  std::string cmd = Sim::BinaryDir() + "/dreadhouse --check-scene GameScene --root " + Sim::RepoRoot() + " 2>/dev/null";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  EXPECT_EQ(WEXITSTATUS(pclose(p)), 0) << out;
  EXPECT_EQ(out, "GameScene: clean\n");
}

// The house's rules are data beside the scene (scenes/rules/GameScene.json). A bad rules file is
// one error line naming the file and what is wrong; the scene is still checked, for its
// references only: a broken one is still found, and nothing is made of the table.
TEST_F(SceneCheck, ABadRulesFileIsOneLineAndTheReferencesAreStillChecked) {
  struct Case {
    const char* what;
    std::string text, line;
  };
  const std::vector<Case> cases = {
      {"not JSON", "{\"check\": ", "rules/GameScene.json: not valid JSON"},
      {"not an object", "[1, 2]", "rules/GameScene.json: the rules file holds an array, not an object"},
      {"a gate the game cannot read", R"({"check": {"gates": [{"type": "Lock"}, {"type": "Drawbridge"}]}})",
       "rules/GameScene.json: check.gates[1]: the game has no gate reader for 'Drawbridge'"},
      {"a kind that does not exist", R"({"check": {"opensWhenTaken": ["Unobtainium"]}})",
       "check.opensWhenTaken[0]: no item kind is called 'Unobtainium'"},
      {"layouts of the wrong kind", R"({"check": {"layouts": "three"}})", "check.layouts: is \"three\", not a whole number of at least 1"},
  };
  BrokenCopy copy;
  copy.Edit("parts/house/Lake.json", "\"ref\": \"Lake/DrySpot\"", "\"ref\": \"Lake/WetSpot\"");
  for (const Case& c : cases) {
    std::ofstream(fs::path(copy.root()) / "scenes" / "rules" / "GameScene.json") << c.text;
    sim.log().Clear();
    check::Rules r = GameCheckRules(copy.root());
    EXPECT_EQ(sim.log().Count("rules: ", true), 1) << c.what;
    EXPECT_EQ(sim.log().Count(c.line, true), 1) << c.what << ": expected '" << c.line << "'";
    EXPECT_TRUE(r.gates.empty() && r.collectables.empty() && r.layoutSets.empty()) << c.what;
    auto problems = check::CheckScene(EngineStage(), copy.root(), "GameScene", r);
    ASSERT_EQ(problems.size(), 1u) << c.what << "\n" << Joined(problems);
    EXPECT_NE(problems[0].find("no object at path 'Lake/WetSpot'"), std::string::npos) << problems[0];
  }
  // A scene with no rules file of its own is checked with the house's.
  EXPECT_EQ(RulesFileFor(Sim::RepoRoot(), "WorldTest"), check::RulesPath(Sim::RepoRoot(), "GameScene"));
}

// Two rooms on one floor, a wall between them with a doorway that planks bar (a crowbar's lock
// takes them off), and a loft over the east room reached by a ladder (a NavLink) that is only
// there once a lever is pulled. The crowbar and the key lie where each case puts them.
std::string TwoRooms(const std::string& crowbarAt, const std::string& keyAt, bool ladderOn) {
  std::string s = R"({"objects": [
    {"name": "Floor", "position": [0, -0.25, 0], "components": [{"type": "BoxCollider", "size": [16, 0.5, 6], "navigationStatic": true}]},
    {"name": "Loft", "position": [5, 2.75, 0], "components": [{"type": "BoxCollider", "size": [6, 0.5, 6], "navigationStatic": true}]},
    {"name": "WallN", "position": [0, 1.5, 1.8], "components": [{"type": "BoxCollider", "size": [0.2, 3, 2.4], "navigationStatic": true}]},
    {"name": "WallS", "position": [0, 1.5, -1.8], "components": [{"type": "BoxCollider", "size": [0.2, 3, 2.4], "navigationStatic": true}]},
    {"name": "Doorway", "children": [
      {"name": "Planks", "position": [0, 1, 0], "components": [{"type": "NavObstacle", "size": [0.6, 2, 1.2]}]},
      {"name": "PlanksLock", "position": [-0.3, 1, 0], "components": [{"type": "Lock", "UnlockerItem": "CrowBar",
        "OnUnlock": [{"target": "Doorway/Planks", "method": "SetActivated", "arg": false}]}]}]},
    {"name": "Lever", "position": [-6, 1, 2], "components": [{"type": "Lock", "IsLever": true,
      "OnUnlock": [{"target": "Ladder", "method": "SetActivated", "arg": true}]}]},
    {"name": "Ladder", "active": LADDER, "position": [-1.5, 0, 2.2], "components": [{"type": "NavLink", "end": {"ref": "LoftTop"}}]},
    {"name": "LoftTop", "position": [3.0, 3.0, 0]},
    {"name": "Player", "position": [-6, 1, 0], "components": [{"type": "Player"}]},
    {"name": "CrowBar", "position": [CROWBAR], "components": [{"type": "Item", "itemtype": "CrowBar"}]},
    {"name": "Key", "position": [KEY], "components": [{"type": "Item", "itemtype": "PadlockKey"}]}]})";
  auto put = [&](const std::string& mark, const std::string& value) { s.replace(s.find(mark), mark.size(), value); };
  put("CROWBAR", crowbarAt);
  put("KEY", keyAt);
  put("LADDER", ladderOn ? "true" : "false");
  return s;
}

TEST_F(SceneCheck, GatesLinksAndWallsDecideWhatIsReached) {
  check::Rules r = rules;
  r.layouts = 1;
  struct Case {
    const char* what;
    std::string crowbar, key;
    bool ladder;
    std::vector<std::string> unreached;  // the items reported
  };
  const std::vector<Case> cases = {
      {"both in the west room", "-4, 0.1, 0", "-3, 0.1, -1", false, {}},
      {"the key behind the planks, the crowbar at hand", "-4, 0.1, 0", "4, 0.1, 0", false, {}},
      {"the crowbar behind its own planks", "4, 0.1, 0", "-3, 0.1, 0", false, {"'CrowBar'"}},
      {"the key just behind the wall is not reached through it", "6, 0.1, 2.5", "0.6, 0.1, 1.8", false, {"'CrowBar'", "'Key'"}},
      {"the key on the loft, its ladder off until the lever", "-4, 0.1, 0", "5, 3.1, 1", false, {}},
      {"the key on the loft, the ladder already there", "-4, 0.1, 0", "5, 3.1, 1", true, {}},
  };
  for (const Case& c : cases) {
    auto problems = check::CheckSceneText(EngineStage(), Sim::RepoRoot(), TwoRooms(c.crowbar, c.key, c.ladder), "TwoRooms.json", r);
    std::string all = Joined(problems);
    EXPECT_EQ(problems.size(), c.unreached.size()) << c.what << "\n" << all;
    for (const std::string& item : c.unreached) EXPECT_EQ(Count(problems, "Item " + item), 1) << c.what << "\n" << all;
  }
  // A ladder whose top is nowhere near a floor is a line of its own.
  std::string adrift = TwoRooms("-4, 0.1, 0", "-3, 0.1, 0", true);
  adrift.replace(adrift.find("[3.0, 3.0, 0]"), 13, "[3.0, 9.0, 0]");
  auto lines = check::CheckSceneText(EngineStage(), Sim::RepoRoot(), adrift, "TwoRooms.json", r);
  ASSERT_EQ(lines.size(), 1u) << Joined(lines);
  EXPECT_EQ(lines[0], "TwoRooms.json: NavLink 'Ladder' ends off the navigation mesh");

  // Without the lever's hook the ladder never comes: the loft stays out of reach.
  std::string noLever = TwoRooms("-4, 0.1, 0", "5, 3.1, 1", false);
  noLever.replace(noLever.find("\"arg\": true"), 11, "\"arg\": false");
  auto problems = check::CheckSceneText(EngineStage(), Sim::RepoRoot(), noLever, "TwoRooms.json", r);
  ASSERT_EQ(problems.size(), 1u) << Joined(problems);
  EXPECT_EQ(problems[0], "TwoRooms.json: Item 'Key' (PadlockKey) cannot be reached from the start");
}

// Layout sets (coin bags): each layout needs its pieces. A small scene with a bag class of its own.
class Bag : public Script {
 public:
  int32_t combination = 0;
  static void Describe(ClassBuilder<Bag>& c) { c.Field("combination", &Bag::combination); }
};

TEST_F(SceneCheck, ALayoutSetWithoutItsPiecesIsReported) {
  Registry::Register<Bag>("CheckTestBag");
  check::Rules r;
  r.layoutSets.push_back({"CheckTestBag", [](const Component* c) { return int(static_cast<const Bag*>(c)->combination); }, 4, 3, "bags", ""});
  std::string bag = R"({"name": "B", "components": [{"type": "CheckTestBag", "combination": %d}]})";
  std::string objects;
  for (int layout : {0, 0, 0, 1, 1, 1, 2, 2, 3, 3, 3}) {
    char b[200];
    std::snprintf(b, sizeof b, bag.c_str(), layout);
    objects += (objects.empty() ? "" : ", ") + std::string(b);
  }
  auto problems = check::CheckSceneText(EngineStage(), Sim::RepoRoot(), "{\"objects\": [" + objects + "]}", "Bags.json", r);
  ASSERT_EQ(problems.size(), 1u) << Joined(problems);
  EXPECT_EQ(problems[0], "Bags.json: CheckTestBag layout 2 has 2 of its 3 bags");
}

}  // namespace
