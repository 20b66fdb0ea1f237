// Scene files made of parts: "include" brings in the objects and templates of other files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/TestAccess.h"
#include "platform/Scene.h"
#include "support/Sim.h"

using namespace dh;

namespace {

namespace fs = std::filesystem;

class SceneIncludeTest : public ::testing::Test {
 protected:
  void Write(const std::string& rel, const std::string& text) {
    fs::path p = fs::path(dir.path()) / "scenes" / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p) << text;
  }
  bool Load(const std::string& name) {
    engine.reset();
    engine = std::make_unique<Engine>(EngineConfig{dir.path(), true});
    return engine->OpenScene(name);
  }
  test::TempDir dir;
  LogCapture log;
  std::unique_ptr<Engine> engine;
};

TEST_F(SceneIncludeTest, IncludedObjectsComeFirstAndReferencesCrossFiles) {
  Write("parts/Hud.json", R"({"include": ["parts/Deep.json"], "objects": [{"name": "Hud", "children": [{"name": "Label"}]}]})");
  Write("parts/Deep.json", R"({"objects": [{"name": "Deep"}], "templates": [{"name": "Spark"}]})");
  Write("Main.json", R"({"include": ["parts/Hud.json"], "objects": [
    {"name": "Main", "components": [{"type": "TouchButton", "key": 101}]}]})");
  ASSERT_TRUE(Load("Main")) << engine->lastLoadError();
  std::vector<std::string> names;
  for (SceneObject* g : TestAccess::LiveObjects(false))
    if (!g->transform()->parent()) names.push_back(g->name);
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
  Write("Gone.json", R"({"include": ["parts/Nowhere.json"], "objects": []})");
  EXPECT_FALSE(Load("Gone"));
  EXPECT_NE(engine->lastLoadError().find("Nowhere.json"), std::string::npos);
}

}  // namespace
