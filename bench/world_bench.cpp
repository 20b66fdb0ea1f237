// Cost of one frame of WorldTest with both enemies chasing the player: their sight and door
// rays, the crowd update, the state behaviour, the animators, and the rest of the scene (the
// player, physics, the UI), at 60 frames per second.
//
// Target (one core): under 15 µs for the enemies' share of the frame. The whole frame is
// measured too (WorldFrame), and the same frame with both enemies switched off
// (WorldFrameNoEnemies); the enemies' share is the difference.
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "GameRegistry.h"
#include "Scripts/EnemyAI.h"
#include "Scripts/GameManager.h"
#include "Scripts/Player.h"
#include "engine/core/Engine.h"
#include "engine/setup/EngineSetup.h"
#include "platform/Log.h"
#include "platform/Stores.h"

namespace {

using namespace dh;

struct World {
  std::unique_ptr<Engine> engine;
  std::unique_ptr<EngineServices> services;
  EnemyAI* enemies[2] = {};
  Player* player = nullptr;
  float angle = 0;

  explicit World(bool withEnemies) {
    static std::filesystem::path data = std::filesystem::temp_directory_path() / "dreadhouse-bench";
    std::filesystem::create_directories(data);
    DataFolder::Set(data.string());
    RegisterGameClasses();
    engine = std::make_unique<Engine>(EngineConfig{DREADHOUSE_SOURCE_ROOT, true});
    services = std::make_unique<EngineServices>(*engine);
    if (!engine->OpenScene("WorldTest")) return;
    engine->RunFor(0.5f, 60);
    GameManager* gm = GameManager::Instance();
    player = gm->player.get();
    player->transform()->SetPosition({0, 1.4f, 6});
    for (int i = 0; i < 2; ++i) {
      EnemyAI* e = gm->enemies[size_t(i)].get();
      enemies[i] = e;
      // Into the hall and after the player, never close enough to attack.
      e->transform()->SetPosition({-4.0f + 8.0f * float(i), 0, 2});
      e->AttackDistance = 0;
      e->FieldOfView = 360;
      e->WithinDistance = 30;
      e->navMeshAgent->stopDistance = 2;  // they keep a little way off instead of walking into the player
      e->state = e->currentstate = EnemyAI::State::Chase;
      if (!withEnemies) e->sceneObject()->SetActivated(false);
    }
    engine->RunFor(0.2f, 60);
  }
  ~World() {
    services.reset();
    engine.reset();
    Stores::Close();
  }
  void Frame() {
    // The player circles the hall faster than the enemies run (6 m/s against 4), so the chase
    // never ends, the paths keep changing and the circle never runs through an enemy (whose
    // head would then be inside the player's capsule, the sight ray missing it).
    angle += 0.02f;
    player->transform()->SetPosition({5 * std::cos(angle), 1.4f, 2 + 5 * std::sin(angle)});
    // A sight line blocked for a moment (the other enemy in the way) would start the homing:
    // keep both in the chase, which is what this measures.
    for (EnemyAI* e : enemies)
      if (e && e->sceneObject()->activeInTree()) e->state = e->currentstate = EnemyAI::State::Chase;
    engine->Frame(1.0f / 60);
  }
};

void Run(benchmark::State& state, bool withEnemies) {
  World w(withEnemies);
  if (!w.player) {
    state.SkipWithError("WorldTest did not load");
    return;
  }
  for (auto _ : state) w.Frame();
}

void WorldFrame(benchmark::State& state) { Run(state, true); }
void WorldFrameNoEnemies(benchmark::State& state) { Run(state, false); }
BENCHMARK(WorldFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(WorldFrameNoEnemies)->Unit(benchmark::kMicrosecond);

}  // namespace
