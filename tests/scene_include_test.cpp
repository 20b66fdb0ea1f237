// Scene files made of parts: "include" brings in the objects and templates of other files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/TestAccess.h"
#include "platform/Navigation.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "support/Sim.h"

using namespace dh;

namespace {

namespace fs = std::filesystem;

// Tests scenes put together from several files: parts included at the top level or as a child,
// links that cross from one file to another, templates placed as objects, and the error text when
// a part is at fault. A test writes its JSON under a temporary root with Write, then calls Load,
// which replaces the engine by a new one on that root and opens the scene. After a successful load
// it inspects the live objects, by path through At where needed; after a refused one it searches
// lastLoadError for a fragment.
class SceneIncludeTest : public ::testing::Test {
 protected:
  void Write(const std::string& rel, const std::string& text) {
    fs::path p = fs::path(dir.path()) / "scenes" / rel;
    // An ofstream does not create directories, so parts/ has to exist before the file is opened.
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  bool Load(const std::string& name) {
    // Ends the old engine before the next is built. With the assignment alone, the new engine
    // would be constructed while the old one was still alive.
    engine.reset();
    engine = std::make_unique<Engine>(EngineConfig{dir.path(), true});
    return engine->OpenScene(name);
  }
  test::TempDir dir;
  LogCapture log;
  // Declared last so that it is destroyed first, while the log capture and the temporary folder
  // still exist.
  std::unique_ptr<Engine> engine;
};

TEST_F(SceneIncludeTest, IncludedObjectsComeFirstAndReferencesCrossFiles) {
  // Hud.json itself lies in parts/ yet writes "parts/Deep.json": include paths count from scenes/,
  // not from the folder of the including file.
  Write("parts/Hud.json", R"({"include": ["parts/Deep.json"], "objects": [{"name": "Hud", "children": [{"name": "Label"}]}]})");
  Write("parts/Deep.json", R"({"objects": [{"name": "Deep"}], "templates": [{"name": "Spark"}]})");
  Write("Main.json", R"({"include": ["parts/Hud.json"], "objects": [
    {"name": "Main", "components": [{"type": "TouchButton", "key": 101}]}]})");
  ASSERT_TRUE(Load("Main")) << engine->lastLoadError();
  std::vector<std::string> names;
  // Keeps the roots only, so Label is left out. Spark is not expected either, since a template is
  // no live object.
  for (SceneObject* g : TestAccess::LiveObjects(false))
    if (!g->transform()->parent()) names.push_back(g->name);
  // Includes are followed depth first: Main brings in Hud, Hud first brings in Deep, and a file's
  // own objects come after those it includes.
  EXPECT_EQ(names, (std::vector<std::string>{"Deep", "Hud", "Main"}));
}

TEST_F(SceneIncludeTest, AFaultInAnIncludedFileNamesThatFile) {
  Write("parts/Bad.json", R"({"objects": [{"name": "Broken", "components": [{"type": "TouchButton", "key": "e"}]}]})");
  Write("Main.json", R"({"include": ["parts/Bad.json"], "objects": []})");
  Write("Loop.json", R"({"include": ["Loop.json"], "objects": []})");
  Write("Escape.json", R"({"include": ["../../etc/passwd"], "objects": []})");
  struct Case { const char* scene; const char* says; };
  for (Case c : {Case{"Main", "parts/Bad.json"}, Case{"Loop", "includes itself"}, Case{"Escape", "inside scenes/"},
                 Case{"Missing", "Missing.json"}}) {
    EXPECT_FALSE(Load(c.scene)) << c.scene;
    EXPECT_NE(engine->lastLoadError().find(c.says), std::string::npos) << engine->lastLoadError();
  }
  // Here the scene itself exists and its part does not, so the message has to name the part.
  Write("Gone.json", R"({"include": ["parts/Nowhere.json"], "objects": []})");
  EXPECT_FALSE(Load("Gone"));
  EXPECT_NE(engine->lastLoadError().find("Nowhere.json"), std::string::npos);
}

// Compares the full path from the root and gives null when nothing matches.
SceneObject* At(const std::string& path) {
  for (SceneObject* g : TestAccess::LiveObjects(true))
    if (g->path() == path) return g;
  return nullptr;
}

TEST_F(SceneIncludeTest, EachFloorInItsOwnFileUnderASharedParent) {
  RegisterAllEngineClasses();
  Write("parts/Ground.json", R"({"objects": [{"name": "Ground", "children": [{"name": "Hall"}]}], "templates": [{"name": "Lamp"}]})");
  // The ladder's link is written as a path from the scene's root, through House, which stands only
  // in Main.json. The part therefore depends on the parent it is included under.
  Write("parts/Upper.json", R"({"objects": [{"name": "Upper", "children": [
    {"name": "Ladder", "components": [{"type": "NavLink", "end": {"ref": "House/Ground/Hall"}}]},
    {"name": "Light", "instanceOf": "Lamp"}]}]})");
  // As a child entry, an include takes a single path and its objects take the entry's place. Roof
  // comes after both parts, which shows that they are not appended at the end.
  Write("Main.json", R"({"objects": [{"name": "House", "children": [
    {"include": "parts/Ground.json"}, {"include": "parts/Upper.json"}, {"name": "Roof"}]}]})");
  ASSERT_TRUE(Load("Main")) << engine->lastLoadError();
  SceneObject* house = At("House");
  ASSERT_NE(house, nullptr);
  std::vector<std::string> kids;
  for (Transform* t : house->transform()->children()) kids.push_back(t->sceneObject()->name);
  EXPECT_EQ(kids, (std::vector<std::string>{"Ground", "Upper", "Roof"})) << "in place, in order";
  ASSERT_NE(At("House/Upper/Ladder"), nullptr);
  EXPECT_EQ(At("House/Upper/Ladder")->Get<NavLink>()->end.get(), At("House/Ground/Hall")->transform()) << "references cross the files";
  EXPECT_NE(At("House/Upper/Light"), nullptr) << "a template of one part serves the others";

  Write("Bad.json", R"({"objects": [{"name": "House", "children": [{"include": "parts/Broken.json"}]}]})");
  Write("parts/Broken.json", R"({"objects": [{"name": "Ground", "tag": 3}]})");
  EXPECT_FALSE(Load("Bad"));
  EXPECT_NE(engine->lastLoadError().find("parts/Broken.json"), std::string::npos) << engine->lastLoadError();
}

TEST_F(SceneIncludeTest, APlacedTemplateIsACopyWhosePathsMeanItself) {
  RegisterAllEngineClasses();
  // Peek names its door through the template's own name, "Wardrobe/Door", and in a placed copy
  // that must lead to the copy's door. Bedroom holds a Wardrobe in turn, so the same is tried one
  // template deeper.
  Write("Main.json", R"({"templates": [{"name": "Wardrobe", "position": [9, 9, 9], "children": [{"name": "Door"},
      {"name": "Peek", "components": [{"type": "NavLink", "end": {"ref": "Wardrobe/Door"}}]}]},
    {"name": "Bedroom", "children": [{"name": "Closet", "instanceOf": "Wardrobe", "position": [0, 0, 5]}]}],
    "objects": [{"name": "Room", "children": [
      {"name": "W1", "instanceOf": "Wardrobe", "position": [1, 0, 0]},
      {"name": "W2", "instanceOf": "Wardrobe", "position": [3, 0, 0], "rotation": [0, 90, 0], "children": [{"name": "Coat"}],
       "components": [{"type": "BoxCollider", "size": [1, 2, 1]}]},
      {"name": "Spare", "instanceOf": "Bedroom"}]}]})");
  ASSERT_TRUE(Load("Main")) << engine->lastLoadError();
  for (const char* w : {"Room/W1", "Room/W2", "Room/Spare/Closet"}) {
    SceneObject* peek = At(std::string(w) + "/Peek");
    ASSERT_NE(peek, nullptr) << w;
    EXPECT_EQ(peek->Get<NavLink>()->end.get(), At(std::string(w) + "/Door")->transform()) << w << " points at its own door";
  }
  // The instance's position replaces the template's 9; adding the two would give 12.
  EXPECT_FLOAT_EQ(At("Room/W2")->transform()->position().x, 3) << "the instance places it";
  EXPECT_NE(At("Room/W2/Coat"), nullptr) << "its own children come after the template's";
  EXPECT_NE(At("Room/W2")->Get<BoxCollider>(), nullptr);
  EXPECT_EQ(At("Room/W1")->Get<BoxCollider>(), nullptr) << "one instance's additions stay its own";

  struct Case { const char* text; const char* says; };
  // T contains itself, so unfolding it would never end; the load must stop with a message instead.
  for (Case c : {Case{R"({"objects": [{"name": "A", "instanceOf": "Nothing"}]})", "object 'A': instanceOf: no template named 'Nothing'"},
                 Case{R"({"templates": [{"name": "T", "children": [{"name": "Again", "instanceOf": "T"}]}], "objects": []})", "nested too deeply"},
                 Case{R"({"objects": [{"name": "A", "instanceOf": 7}]})", "expected a template name"}}) {
    Write("Bad.json", c.text);
    EXPECT_FALSE(Load("Bad")) << c.text;
    EXPECT_NE(engine->lastLoadError().find(c.says), std::string::npos) << engine->lastLoadError();
  }
}

}  // namespace
