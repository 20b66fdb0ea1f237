// Cost of one headless frame (1/60 s of game time) of a whole scene as the game ships it:
// every script, physics and its contact reports, the character mover, navigation, animation.
// Each scene first plays 10 s untimed (openings, title cards and first adverts go by), then
// its frames are timed as they come: the player standing where the scene put them, the rest
// of the scene doing what it does on its own.
//
// Target: 3000x real time or more on one core, a frame <= 5.5 us. Run pinned to one core:
//   taskset -c 3 build/bench/scene_bench
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "GameRegistry.h"
#include "engine/core/Engine.h"
#include "engine/setup/EngineSetup.h"
#include "platform/Log.h"
#include "platform/Stores.h"

namespace {

using namespace dh;

struct Scene {
  std::unique_ptr<Engine> engine;
  std::unique_ptr<EngineServices> services;
  bool open = false;

  explicit Scene(const std::string& name) {
    static std::filesystem::path data = std::filesystem::temp_directory_path() / "dreadhouse-scene-bench";
    std::filesystem::create_directories(data);
    DataFolder::Set(data.string());
    RegisterGameClasses();
    engine = std::make_unique<Engine>(EngineConfig{DREADHOUSE_SOURCE_ROOT, true});
    services = std::make_unique<EngineServices>(*engine);
    open = engine->OpenScene(name);
    if (open) engine->RunFor(10, 60);
  }
  ~Scene() {
    if (engine) engine->Shutdown();
    services.reset();
    engine.reset();
    Stores::Close();
  }
};

void Run(benchmark::State& state, const char* name) {
  Scene s(name);
  if (!s.open) {
    state.SkipWithError("the scene did not load");
    return;
  }
  for (auto _ : state) s.engine->Frame(1.0f / 60);
  state.counters["x_real_time"] = benchmark::Counter(double(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}

void CoreTestFrame(benchmark::State& state) { Run(state, "CoreTest"); }
void WorldTestFrame(benchmark::State& state) { Run(state, "WorldTest"); }
void NavTestFrame(benchmark::State& state) { Run(state, "NavTest"); }
BENCHMARK(CoreTestFrame)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(WorldTestFrame)->Unit(benchmark::kMicrosecond)->MinTime(2);
BENCHMARK(NavTestFrame)->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace
