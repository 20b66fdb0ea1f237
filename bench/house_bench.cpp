// The game scene, the house: loading it (reading and staging every part, waking the scene,
// baking the navigation mesh over all its storeys) up to its first frame, and the scene check.
//
// Targets (one core): GameScene load to the first frame under 150 ms; a headless frame under 15 µs
// (measured here before the enemies walk it).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "wiring/EngineStage.h"
#include "wiring/Tools.h"
#include "GameRegistry.h"
#include "Scripts/EnemyAI.h"
#include "Scripts/GameManager.h"
#include "Scripts/Player.h"
#include "Scripts/UIManager.h"
#include "Scripts/Variables.h"
#include "engine/core/Engine.h"
#include "engine/setup/EngineSetup.h"
#include "check/SceneCheck.h"
#include "platform/Log.h"

namespace {

using namespace dh;

std::string Root() {
  if (const char* env = std::getenv("DREADHOUSE_ROOT"); env && *env) return env;
  return DREADHOUSE_SOURCE_ROOT;
}

void BM_GameSceneLoadToFirstFrame(benchmark::State& state) {
  RegisterGameClasses();
  LogCapture quiet;  // the load's log lines stay out of the report
  Engine engine(EngineConfig{Root(), true});
  EngineServices services(engine);
  for (auto _ : state) {
    if (!engine.OpenScene("GameScene")) state.SkipWithError("GameScene did not load");
    engine.Frame(1.0f / 60);
  }
  engine.Shutdown();
}
BENCHMARK(BM_GameSceneLoadToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

// One frame of the running game scene (no enemies yet): the player, the items, the lights, physics.
void BM_GameSceneHeadlessFrame(benchmark::State& state) {
  RegisterGameClasses();
  LogCapture quiet;
  Engine engine(EngineConfig{Root(), true});
  EngineServices services(engine);
  if (!engine.OpenScene("GameScene")) state.SkipWithError("GameScene did not load");
  engine.RunFor(5, 60);  // past the title card
  for (auto _ : state) engine.Frame(1.0f / 60);
  engine.Shutdown();
}
BENCHMARK(BM_GameSceneHeadlessFrame)->Unit(benchmark::kMicrosecond);

// The same at level 1: both enemies walk their rounds (the player waits in the shut attic, where
// no round leads and no one sees him, so the frames are of play, not of a capture).
void BM_GameSceneHeadlessFrameEnemiesWalking(benchmark::State& state) {
  RegisterGameClasses();
  LogCapture quiet;
  Variables::difficulty = 1;
  Engine engine(EngineConfig{Root(), true});
  EngineServices services(engine);
  if (!engine.OpenScene("GameScene")) state.SkipWithError("GameScene did not load");
  engine.RunFor(4, 60);  // past the title card
  if (GameManager* gm = GameManager::Instance(); gm && gm->player) gm->player->transform()->SetPosition({-6, 7.4f, 1});
  engine.RunFor(11, 60);  // the enemies' first idle is over: they walk
  int walking = 0;
  for (EnemyAI* e : FindAll<EnemyAI>())
    if (e->currentstate == EnemyAI::State::Patrol) ++walking;
  if (walking != 2) state.SkipWithError("the enemies are not both on their rounds");
  for (auto _ : state) engine.Frame(1.0f / 60);
  state.counters["captures"] = double(UIManager::Instance() ? UIManager::Instance()->DayCounter - 1 : -1);
  engine.Shutdown();
  Variables::difficulty = 0;
}
BENCHMARK(BM_GameSceneHeadlessFrameEnemiesWalking)->Unit(benchmark::kMicrosecond);

void BM_GameSceneCheck(benchmark::State& state) {
  RegisterGameClasses();
  Engine engine(EngineConfig{Root(), true});
  EngineServices services(engine);
  check::Rules rules = GameCheckRules(Root());
  for (auto _ : state) benchmark::DoNotOptimize(check::CheckScene(EngineStage(), Root(), "GameScene", rules));
  engine.Shutdown();
}
BENCHMARK(BM_GameSceneCheck)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
