// Loading a scene of N roots (each with a renderer and a child) and letting it go again, as a
// very large scene file would. Both must stay linear in N: the time per object should not grow
// from 2,000 to 100,000 roots (a 50 MB scene is about 200,000).
#include <benchmark/benchmark.h>

#include <string>

#include "GameRegistry.h"
#include "engine/core/Engine.h"
#include "engine/setup/EngineSetup.h"
#include "platform/Stores.h"

namespace {

using namespace dh;

std::string SceneOf(int roots) {
  std::string s = R"({"objects": [)";
  for (int i = 0; i < roots; ++i) {
    if (i) s += ",";
    s += R"({"name": "Crate)" + std::to_string(i) + R"(", "position": [)" + std::to_string(i % 100) + ", 0.5, " +
         std::to_string(i / 100) +
         R"(], "components": [{"type": "MeshView"}], "children": [{"name": "Lid", "position": [0, 0.5, 0]}]})";
  }
  return s + "]}";
}

void BM_SceneLoadAndUnload(benchmark::State& state) {
  const int roots = static_cast<int>(state.range(0));
  const std::string text = SceneOf(roots);
  RegisterGameClasses();
  for (auto _ : state) {
    Engine engine(EngineConfig{DREADHOUSE_SOURCE_ROOT, true});
    EngineServices services(engine);
    if (!engine.LoadSceneText(text, "big.json")) state.SkipWithError("the scene did not load");
    if (!engine.LoadSceneText(R"({"objects": []})", "empty.json")) state.SkipWithError("no empty scene");
  }
  state.SetItemsProcessed(state.iterations() * roots);
}
BENCHMARK(BM_SceneLoadAndUnload)->Arg(2000)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
